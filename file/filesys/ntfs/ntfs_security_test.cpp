// The descriptor store of $Secure: placement in the 256 KiB blocks as a table, the hash, and an
// mkntfs/ntfs-3g volume's descriptors read as ntfs-3g gives them (system.ntfs_acl), found again
// by content, and a new one added where the stream and its mirror hold it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_security.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;
using Store = ntfs::SecurityStore;

TEST(NtfsSecurity, PlacementInTheBlocks) {
    struct Case {
        uint64_t dataSize;
        uint32_t length;
        uint64_t start, offset, fillEnd;
    };
    const Case cases[] = {
        {0x1234, 0x78, 0x1234, 0x1240, 0x1240},      // padded to 16 in the same block
        {0x41234, 0x78, 0x1234, 0x1240, 0x1240},     // the size counts the mirror block
        {0x3FFF0, 0x78, 0x3FFF0, 0x80000, 0x40000},  // past the block: the next even one
        {0x3FF00, 0xEC, 0x3FF00, 0x3FF00, 0x3FF00},  // exactly fits: 0x3FF00 + 0xEC + 20
        {0x3FF00, 0xED, 0x3FF00, 0x80000, 0x40000},  // one byte more does not
        {0xC0078, 0x78, 0x80078, 0x80080, 0x80080},  // in the third block pair
    };
    for (const Case& c : cases) {
        const Store::Placement p = Store::Place(c.dataSize, c.length);
        EXPECT_EQ(p.start, c.start) << std::hex << c.dataSize;
        EXPECT_EQ(p.offset, c.offset) << std::hex << c.dataSize;
        EXPECT_EQ(p.fillEnd, c.fillEnd) << std::hex << c.dataSize;
    }
}

TEST(NtfsSecurity, HashTakesWholeWordsOnly) {
    const uint8_t d[12] = {1, 0, 0, 0, 2, 0, 0, 0, 9, 9, 9, 9};
    EXPECT_EQ(Store::ComputeHash(d, 4), 1u);
    EXPECT_EQ(Store::ComputeHash(d, 8), (1u << 3) + 2);
    EXPECT_EQ(Store::ComputeHash(d, 9), Store::ComputeHash(d, 8));
    EXPECT_EQ(Store::ComputeHash(d, 11), Store::ComputeHash(d, 8));
    const uint8_t high[8] = {0, 0, 0, 0xE0, 0, 0, 0, 0};  // rotated, not shifted out
    EXPECT_EQ(Store::ComputeHash(high, 8), 7u);
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

uint32_t SecurityIdOf(ntfs::NTFSDriver& driver, uint64_t number) {
    ntfs::FileRecordHandle record = driver.OpenFileRecord(number);
    ntfs::AttributeHandle info(record->FindAttribute(ntfs::kStandardInformation, 0, {}), true,
                               record.get());
    uint8_t value[72] = {};
    EXPECT_EQ(info->Read(0, 72, value), 72u);
    return ntfs::Get<uint32_t>(value, 52);
}

TEST(NtfsSecurity, DescriptorsAsNtfs3gShowsThemFoundAndAdded) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("getfattr");
    CORVALEN_REQUIRE_TOOL("ntfssecaudit");
    NtfsImage image(16 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill("mkdir d && stat -c %i d && getfattr -e hex -n system.ntfs_acl d | "
                         "sed -n 's/^system.ntfs_acl=0x//p'",
                         &out, "permissions"),
              0)
        << out;
    std::istringstream in(out);
    uint64_t dir = 0;
    std::string hex;
    in >> dir >> hex;
    const std::vector<uint8_t> rootAcl = FromHex(hex);
    ASSERT_GT(rootAcl.size(), 20u);
    const std::string before = image.Bytes();
    std::vector<uint8_t> added = rootAcl;
    added[added.size() - 1] ^= 0x5A;  // another descriptor
    uint32_t addedId = 0;
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        Store* store = driver->GetSecurityStore();
        ASSERT_NE(store, nullptr);
        const uint32_t rootId = SecurityIdOf(*driver, dir);
        EXPECT_GE(rootId, Store::kFirstId);
        EXPECT_EQ(store->GetDescriptor(rootId), rootAcl);
        // The next id follows the highest one held.
        uint32_t highest = 0;
        ntfs::IndexTree::Iterator it(store->id_index());
        while (it.Advance()) {
            highest = ntfs::Get<uint32_t>(it.entry(), ntfs::indexentry::kKey);
        }
        EXPECT_EQ(store->next_id(), highest + 1);

        EXPECT_EQ(store->AddDescriptor(rootAcl.data(), static_cast<uint32_t>(rootAcl.size())),
                  rootId);
        EXPECT_EQ(store->AddDescriptor(rootAcl.data(), 0), 0u);
        EXPECT_EQ(CodeOf([&] { (void)store->GetDescriptor(highest + 100); }), 0x40011u);
    }
    EXPECT_TRUE(image.Bytes() == before);  // nothing written
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        Store* store = driver->GetSecurityStore();
        const uint32_t expected = store->next_id();
        addedId = store->AddDescriptor(added.data(), static_cast<uint32_t>(added.size()));
        EXPECT_EQ(addedId, expected);
        EXPECT_EQ(store->next_id(), expected + 1);
        EXPECT_EQ(store->GetDescriptor(addedId), added);
        EXPECT_EQ(store->AddDescriptor(added.data(), static_cast<uint32_t>(added.size())), addedId);
    }
    auto device = image.OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetSecurityStore()->GetDescriptor(addedId), added);
    EXPECT_EQ(driver->GetSecurityStore()->next_id(), addedId + 1);
    // The entry and its mirror copy as ntfscat reads the stream.
    std::string sds;
    ASSERT_TRUE(image.Cat(ntfs::kSecureRecord, ntfs::kData, "$SDS", sds));
    ntfs::IndexTree::Iterator it(driver->GetSecurityStore()->id_index());
    uint64_t offset = 0;
    while (it.Advance()) {
        if (ntfs::Get<uint32_t>(it.entry(), ntfs::indexentry::kKey) == addedId) {
            offset = ntfs::Get<uint64_t>(it.entry(), 0x14 + 8);
        }
    }
    ASSERT_GE(sds.size(), offset + Store::kBlock + 20 + added.size());
    const std::string copy(added.begin(), added.end());
    EXPECT_EQ(sds.substr(offset + 20, added.size()), copy);
    EXPECT_EQ(sds.substr(offset + Store::kBlock, 20 + added.size()),
              sds.substr(offset, 20 + added.size()));
    driver.reset();
    NtfsTesting::ExpectConsistent(image);
    // ntfssecaudit finds the new descriptor in "$SDS" and its mirror and in both indexes.
    EXPECT_EQ(TestSupport::Shell("ntfssecaudit -a '" + image.path() + "' 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("No errors were found"), std::string::npos) << out;
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

TEST(NtfsSecurity, AStoreWithoutItsStreamOrWithAnOversizedEntryIsRefused) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    NtfsImage image(16 << 20, "");
    uint64_t recordAt = 0;
    std::string header;  // an "$SDS" entry header as both indexes hold it
    uint32_t id = 0;
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        recordAt = driver->mft_cluster() * driver->bytes_per_cluster() +
                   ntfs::kSecureRecord * driver->bytes_per_record();
        ntfs::IndexTree::Iterator it(driver->GetSecurityStore()->id_index());
        ASSERT_TRUE(it.Advance());
        id = ntfs::Get<uint32_t>(it.entry(), ntfs::indexentry::kKey);
        header.assign(reinterpret_cast<const char*>(it.entry()) + 0x14, 20);
    }
    const std::string disk = image.Bytes();
    const std::string record = disk.substr(recordAt, 1024);

    // The length in every copy of the header beyond any block: bounded before a buffer.
    std::string oversized = header;
    oversized.replace(16, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    size_t copies = 0;
    for (size_t at = record.find(header); at != std::string::npos;
         at = record.find(header, at + 1)) {
        image.Patch(recordAt + at, oversized);
        ++copies;
    }
    ASSERT_GE(copies, 1u);
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(CodeOf([&] { (void)driver->GetSecurityStore()->GetDescriptor(id); }), 0x4000du);
    }
    image.Patch(recordAt, record);

    // The "$SII" entry's data offset beyond the entry: refused before its data is read.
    size_t first = record.find(header);
    while (first != std::string::npos &&
           (first < 0x14 || ntfs::Get<uint16_t>(reinterpret_cast<const uint8_t*>(record.data()),
                                                static_cast<uint32_t>(first - 0x14)) != 0x14)) {
        first = record.find(header, first + 1);  // the "$SDH" copy has its data at 0x18
    }
    ASSERT_NE(first, std::string::npos);
    image.Patch(recordAt + first - 0x14, std::string("\xF0\x7F", 2));
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(CodeOf([&] { (void)driver->GetSecurityStore()->GetDescriptor(id); }), 0x4000du);
    }
    image.Patch(recordAt, record);

    // "$SDS" renamed: every operation of the store is refused, nothing is written.
    const std::string name("$\0S\0D\0S\0", 8);
    const size_t at = record.find(name);
    ASSERT_NE(at, std::string::npos);
    image.Patch(recordAt + at, std::string("$\0S\0D\0X\0", 8));
    const std::string patched = image.Bytes();
    {
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::SecurityStore* store = driver->GetSecurityStore();
        EXPECT_EQ(CodeOf([&] { (void)store->GetDescriptor(id); }), 0x4000du);
        const uint8_t descriptor[24] = {1, 0, 4, 0x80};
        EXPECT_EQ(CodeOf([&] { (void)store->AddDescriptor(descriptor, sizeof descriptor); }),
                  0x4000du);
    }
    EXPECT_TRUE(image.Bytes() == patched);
}

}  // namespace CORVALEN_UNIT
}  // namespace
