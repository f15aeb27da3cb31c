// File names and index flags of ntfs-3g-filled images changed by record number, checked by
// ntfsinfo and ntfsfix: names added, a name removed with its Win32/DOS partner, refusals that
// leave the image as it was, the index flag of a directory, and the reading of every attribute.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "file/testing/counting_disk.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;

// Builds an image with known files through ntfs-3g, then changes file names and the index flag
// straight on the file records, without going through directory objects. SetUp leaves the record
// numbers that the tests open. Most tests mount inside a block, make their change and let the
// driver and device go, and only then look at the image from outside. That order matters, since a
// check made earlier could miss what is written on closing. The helpers below read and build raw
// $FILE_NAME values, which serve both as search keys and as expected results.
constexpr uint8_t kPosix = 0;
constexpr uint8_t kWin32 = 1;
constexpr uint8_t kDos = 2;

// The $FILE_NAME value of the record in the namespace.
std::vector<uint8_t> NameValue(ntfs::NTFSDriver& driver, uint64_t record, uint8_t space) {
    // Returns a copy of the first matching value, so it stays usable after the attribute is
    // removed. The value has a 66-byte fixed part, with the name length in units at byte 64 and
    // the namespace at byte 65, followed by the name in UTF-16.
    ntfs::FileRecordHandle file = driver.OpenFileRecord(record);
    ntfs::AttributeHandle current;
    for (ntfs::Attribute* a = file->NextAttribute(nullptr); a != nullptr;) {
        // The handle keeps the attribute until the next Set, which comes only after NextAttribute
        // has used it as its starting point.
        current.Set(a, true, file.get());
        if (a->GetType() == ntfs::kFileName) {
            std::vector<uint8_t> value(a->GetDataSize());
            EXPECT_EQ(a->Read(0, static_cast<uint32_t>(value.size()), value.data()), value.size());
            // More than 66 bytes means that the fixed part is complete, so byte 65 can be read,
            // and that some of the name follows.
            if (value.size() > 66 && value[65] == space) {
                return value;
            }
        }
        a = file->NextAttribute(a);
    }
    // An empty result means that the record has no name in this namespace. Ascii and WithName
    // index the fixed part and must not be given one.
    return {};
}

// Takes the low byte of each UTF-16 unit, so it suits ASCII names only. For "big", value[64] is 3
// and the bytes at 66, 68 and 70 are used.
std::string Ascii(const std::vector<uint8_t>& value) {
    std::string name;
    for (uint32_t i = 0; i < value[64]; ++i) {
        name += static_cast<char>(value[66 + 2 * i]);
    }
    return name;
}

// Works on a copy and keeps the fixed part, so parent, times, sizes and namespace stay those of
// the source. "second" gives 66 + 2 * 6 = 78 bytes. The length must fit in one byte, which limits
// a name to 255 units.
std::vector<uint8_t> WithName(std::vector<uint8_t> value, const std::string& name) {
    value.resize(66 + 2 * name.size());
    value[64] = static_cast<uint8_t>(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        value[66 + 2 * i] = static_cast<uint8_t>(name[i]);
        value[67 + 2 * i] = 0;
    }
    return value;
}

class NtfsNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("setfattr");
        image = std::make_unique<NtfsImage>(32 << 20, "-c 4096");
        // The random contents of "big" and of its user.side stream are far too large for a file
        // record, so both streams get clusters of their own.
        std::string out;
        // "Long File Name.txt": Win32 and DOS names in the root and a POSIX link in sub;
        // "Another Long Name.txt": only its Win32/DOS pair.
        ASSERT_EQ(image->Fill("mkdir sub\n"
                              "echo hello > 'Long File Name.txt'\n"
                              "setfattr -n system.ntfs_dos_name -v 'LONGFI~1.TXT' "
                              "'Long File Name.txt'\n"
                              "ln 'Long File Name.txt' sub/other\n"
                              "echo x > 'Another Long Name.txt'\n"
                              "setfattr -n system.ntfs_dos_name -v 'ANOTHE~1.TXT' "
                              "'Another Long Name.txt'\n"
                              "head -c 1000000 /dev/urandom > big\n"
                              "setfattr -n user.side -v 0x$(head -c 60000 /dev/urandom | "
                              "od -An -tx1 -v | tr -d ' \\n') big\n"
                              "stat -c %i sub 'Long File Name.txt' 'Another Long Name.txt' big\n",
                              &out),
                  0)
            << out;
        // ntfs-3g reports the MFT record number as the inode number, so stat yields the numbers
        // that OpenFileRecord takes, in the order the files are listed.
        std::istringstream in(out);
        in >> dirRecord >> linkedRecord >> pairRecord >> bigRecord;
        // Checking the last number covers all four: once one extraction fails, the later ones fail
        // too and bigRecord stays 0.
        ASSERT_GT(bigRecord, 0u) << out;
    }

    // ntfsinfo's link count and sorted namespaces of a record, as "count,ns,ns,...,".
    std::string Names(uint64_t record) {
        const std::string info =
            "ntfsinfo -i " + std::to_string(record) + " '" + image->path() + "' | grep -E ";
        // Strips everything up to the last colon, then white space, then anything from an opening
        // parenthesis on, which leaves the bare value of each line.
        const std::string value = " | sed -e 's/.*://' -e 's/[[:space:]]//g' -e 's/(.*//'";
        std::string out;
        // The sort belongs to the second pipeline only, so the link count stays in front whatever
        // the namespaces are. The record with three names gives "3,DOS,POSIX,Win32,".
        EXPECT_EQ(TestSupport::Shell("{ " + info + "'Hard Links'" + value + "; " + info +
                                         "Namespace" + value + " | sort; } | tr '\\n' ','",
                                     &out),
                  0);
        return out;
    }
    void ExpectConsistent() { NtfsTesting::ExpectConsistent(*image); }

    // Held by pointer because the image can be made only after SetUp has checked for the tools.
    std::unique_ptr<NtfsImage> image;
    uint64_t dirRecord = 0, linkedRecord = 0, pairRecord = 0, bigRecord = 0;
};

// Removing one name of the pair takes the link count from 3 to 1, because the DOS name counts as a
// link of its own. The POSIX link in sub has to survive.
TEST_F(NtfsNamesTest, AWin32NameGoesWithItsDosPartner) {
    ASSERT_EQ(Names(linkedRecord), "3,DOS,POSIX,Win32,");
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        // Both values are copied before the removal, as they are needed afterwards to check what
        // it returned.
        const std::vector<uint8_t> win32 = NameValue(*driver, linkedRecord, kWin32);
        const std::vector<uint8_t> dos = NameValue(*driver, linkedRecord, kDos);
        ASSERT_EQ(Ascii(win32), "Long File Name.txt");
        ntfs::FileRecordHandle file = driver->OpenFileRecord(linkedRecord);
        // The name is found through the upcase table.
        const ntfs::RemovedNames removed =
            file->RemoveFileName(WithName(win32, "LONG file NAME.TXT").data());
        // The result is the value as stored, "Long File Name.txt", and not the differently cased
        // key it was found by.
        EXPECT_EQ(removed.longName, win32);
        EXPECT_EQ(removed.shortName, dos);
        EXPECT_EQ(ntfs::Get<uint16_t>(file->GetRecordData(), ntfs::record::kLinkCount), 1u);
    }
    EXPECT_EQ(Names(linkedRecord), "1,POSIX,");
    ExpectConsistent();
}

TEST_F(NtfsNamesTest, ADosNameTakesItsWin32PartnerAndTheLastLinkFreesTheRecord) {
    std::string mftBitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftBitmap));
    // The $BITMAP of record 0 has one bit per file record, lowest bit first: record 70 would be
    // bit 6 of byte 8. Seeing the bit set first gives the later check its meaning.
    ASSERT_TRUE(mftBitmap[pairRecord / 8] & (1 << (pairRecord % 8)));
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        const std::vector<uint8_t> dos = NameValue(*driver, pairRecord, kDos);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(pairRecord);
        const ntfs::RemovedNames removed = file->RemoveFileName(dos.data());
        // Each name comes back in its own field whichever of the two was the key.
        EXPECT_EQ(Ascii(removed.shortName), "ANOTHE~1.TXT");
        EXPECT_EQ(Ascii(removed.longName), "Another Long Name.txt");
    }
    std::string after;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, after));
    EXPECT_FALSE(after[pairRecord / 8] & (1 << (pairRecord % 8)));
    EXPECT_TRUE(image->Attributes(pairRecord).empty());
    ExpectConsistent();
}

TEST_F(NtfsNamesTest, TheLastNameOfAFileWithClustersFreesThemAndItsRecord) {
    // The clusters of every non-resident attribute of "big" (its data and the named stream).
    std::vector<bool> owned;
    for (const NtfsTesting::DumpedAttribute& a : image->Attributes(bigRecord)) {
        for (const ntfs::Run& run : a.runs) {
            // A sparse run has a length but no clusters on the volume, so there is nothing to
            // mark.
            if (run.sparse()) {
                continue;
            }
            const uint64_t end = static_cast<uint64_t>(run.lcn) + run.length;
            // The maximum lets the vector only grow, since runs may come in any order. A run of 5
            // clusters at 100 needs 105 entries and marks 100 to 104.
            owned.resize(std::max<uint64_t>(owned.size(), end));
            std::fill(owned.begin() + run.lcn, owned.begin() + static_cast<int64_t>(end), true);
        }
    }
    // The data takes 245 clusters of 4096 bytes and the named stream 15, 260 together. A limit of
    // 250 therefore fails if either stream is missing.
    ASSERT_GE(std::count(owned.begin(), owned.end(), true), 250);
    std::string before, mftBefore;
    ASSERT_TRUE(image->Cat(ntfs::kBitmapRecord, ntfs::kData, {}, before));
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftBefore));
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        const std::vector<uint8_t> name = NameValue(*driver, bigRecord, kPosix);
        ASSERT_FALSE(name.empty());
        ASSERT_EQ(Ascii(name), "big");
        ntfs::FileRecordHandle file = driver->OpenFileRecord(bigRecord);
        (void)file->RemoveFileName(name.data());
        // The record can still be read through the handle after its last name has gone. The
        // bitmaps are compared only after the block, when the handle has been released.
        EXPECT_EQ(ntfs::Get<uint16_t>(file->GetRecordData(), ntfs::record::kLinkCount), 0u);
    }
    std::string after, mftAfter;
    ASSERT_TRUE(image->Cat(ntfs::kBitmapRecord, ntfs::kData, {}, after));
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftAfter));
    // Has to stop the test on failure, because the loop below indexes both bitmaps by the size of
    // the first.
    ASSERT_EQ(after.size(), before.size());
    for (uint64_t bit = 0; bit < before.size() * 8; ++bit) {
        const bool was = (before[bit / 8] >> (bit % 8) & 1) != 0;
        const bool is = (after[bit / 8] >> (bit % 8) & 1) != 0;
        // Clusters beyond the end of the vector lie behind the file's last run and were never its
        // own.
        const bool freed = bit < owned.size() && owned[bit];
        if (freed) {
            EXPECT_TRUE(was) << "cluster " << bit << " of the file was free";
        }
        // Works in both directions: a cluster of the file must now be free, and any other must be
        // as it was, so freeing too much fails just like freeing too little.
        EXPECT_EQ(is, was && !freed) << "cluster " << bit;
    }
    std::string expectedMft = mftBefore;
    // Clears the one bit of the file's record. Comparing the whole bitmap then also shows that no
    // other record was freed or taken.
    expectedMft[bigRecord / 8] =
        static_cast<char>(expectedMft[bigRecord / 8] & ~(1 << (bigRecord % 8)));
    EXPECT_EQ(mftAfter, expectedMft);
    ExpectConsistent();
}

TEST_F(NtfsNamesTest, RefusedRemovalsLeaveTheImageAsItWas) {
    const std::string before = image->Bytes();
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        const std::vector<uint8_t> win32 = NameValue(*driver, linkedRecord, kWin32);
        std::vector<uint8_t> otherParent = win32;
        // The value starts with the reference to the parent directory, and byte 0 is the lowest
        // byte of its record number. The root is record 5, so 64 names a different parent while
        // the name itself still matches.
        otherParent[0] = 64;
        struct Case {
            const char* what;
            std::vector<uint8_t> value;
            bool hold;
            uint32_t code;
        };
        const std::vector<Case> cases = {
            {"another parent", otherParent, false, 0x4000du},
            {"a name not there", WithName(win32, "Long File Name.tx"), false, 0x4000du},
            {"the POSIX namespace",
             [&] {
                 // Only the namespace differs. The record does have a POSIX name, but that is
                 // "other" in sub, so this key matches nothing.
                 std::vector<uint8_t> v = win32;
                 v[65] = kPosix;
                 return v;
             }(),
             false, 0x4000du},
            {"a name in use", win32, true, 0x40010u},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ntfs::FileRecordHandle file = driver->OpenFileRecord(linkedRecord);
            // Declared after the file handle, so the held attribute is let go before its record.
            ntfs::AttributeHandle held;
            if (c.hold) {
                // The first $FILE_NAME is the DOS partner: one of the pair in use stops both.
                held.Set(file->FindAttribute(ntfs::kFileName, 0, {}), true, file.get());
                ASSERT_TRUE(held);
            }
            EXPECT_EQ(CodeOf([&] { (void)file->RemoveFileName(c.value.data()); }), c.code);
            // The count in memory must be unchanged too; the byte comparison at the end sees only
            // what reached the image.
            EXPECT_EQ(ntfs::Get<uint16_t>(file->GetRecordData(), ntfs::record::kLinkCount), 3u);
        }
    }
    EXPECT_TRUE(image->Bytes() == before);
}

TEST_F(NtfsNamesTest, AnAddedNameIsALink) {
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        // Starting from the file's own name keeps the parent, so the new link lies in the same
        // directory as "big".
        std::vector<uint8_t> value = WithName(NameValue(*driver, bigRecord, kPosix), "second");
        value[65] = kPosix;
        ntfs::FileRecordHandle file = driver->OpenFileRecord(bigRecord);
        file->AddFileName(value.data(), static_cast<uint32_t>(value.size()));
    }
    EXPECT_EQ(Names(bigRecord), "2,POSIX,POSIX,");
    std::string out;
    ASSERT_EQ(TestSupport::Shell("ntfsinfo -i " + std::to_string(bigRecord) + " '" + image->path() +
                                     "' | grep Filename",
                                 &out),
              0);
    // The quotes make the match cover the whole name, so a longer name containing it would not do.
    EXPECT_NE(out.find("'second'"), std::string::npos) << out;
    ExpectConsistent();
}

TEST_F(NtfsNamesTest, TheIndexFlagFollowsTheIndexRoot) {
    // Clear the directory's flag in the image (offset 22 lies in the first stride).
    uint64_t recordAt = 0;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        // The byte position of the directory's record: with the MFT at cluster 4, 4096-byte
        // clusters and 1024-byte records, record 64 would start at 16384 + 65536 = 81920. This
        // counts on the record lying in the first run of the MFT.
        recordAt = driver->mft_cluster() * driver->bytes_per_cluster() +
                   dirRecord * driver->bytes_per_record();
    }
    std::string flags = image->Bytes().substr(recordAt + 22, 2);
    // Bit 0 marks a record in use and bit 1 a directory. Clearing only bit 1 turns 3 into 1, so
    // the record can still be opened.
    ASSERT_EQ(flags[0] & 0x03, 0x03);
    flags[0] = static_cast<char>(flags[0] & ~0x02);
    // Patched while nothing is mounted. The update sequence covers only the last two bytes of each
    // stride, so these flags can be changed without adjusting it.
    image->Patch(recordAt + 22, flags);
    const std::string cleared = image->Bytes();
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle dir = driver->OpenFileRecord(dirRecord);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(bigRecord);
        // Each of the three calls has one thing wrong: the indexed attribute type, the index name,
        // or a record that has no index at all. The flag is still clear here, so a call that
        // wrongly succeeded would show in the image.
        EXPECT_EQ(CodeOf([&] { dir->SetIndexFlag(u"$I30", ntfs::kData); }), 0x4000du);
        EXPECT_EQ(CodeOf([&] { dir->SetIndexFlag(u"$SDH", ntfs::kFileName); }), 0x4000du);
        EXPECT_EQ(CodeOf([&] { file->SetIndexFlag(u"$I30", ntfs::kFileName); }), 0x4000du);
    }
    EXPECT_TRUE(image->Bytes() == cleared);
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle dir = driver->OpenFileRecord(dirRecord);
        // With the name and type of the directory's real index the flag comes back, and the in-use
        // bit is kept: 1 becomes 3.
        dir->SetIndexFlag(u"$I30", ntfs::kFileName);
        EXPECT_EQ(ntfs::Get<uint16_t>(dir->GetRecordData(), ntfs::record::kFlags), 0x0003u);
    }
    std::string out;
    ASSERT_EQ(TestSupport::Shell("ntfsinfo -i " + std::to_string(dirRecord) + " '" + image->path() +
                                     "' | grep 'Record Flags'",
                                 &out),
              0);
    EXPECT_NE(out.find("DIRECTORY"), std::string::npos) << out;
    ExpectConsistent();
    // A flag already set is not written again (a write would raise the update sequence).
    const std::string set = image->Bytes();
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle dir = driver->OpenFileRecord(dirRecord);
        dir->SetIndexFlag(u"$I30", ntfs::kFileName);
    }
    EXPECT_TRUE(image->Bytes() == set);
}

TEST_F(NtfsNamesTest, ReadingEveryAttributeLeavesTheUnnamedStreamAlone) {
    auto image_device = image->OpenDevice();
    // The driver is mounted on the counting wrapper, so its reads pass through the counter on
    // their way to the image.
    FileTesting::CountingDisk device(*image_device);
    auto driver = NtfsImage::Mount(device);
    ASSERT_NE(driver, nullptr);
    ntfs::FileRecordHandle file = driver->OpenFileRecord(bigRecord);
    // Reset after the mount and the opening of the record, so that only the reads of
    // ReadAllAttributes are counted.
    device.ResetCounts();
    file->ReadAllAttributes(nullptr);
    const uint64_t read = device.SectorsRead() * driver->sector_size();
    EXPECT_GE(read, 60000u);    // the named stream
    // Reading both streams would come to at least 1,060,000 bytes, so this limit leaves ample room
    // for records and whole-cluster reads of the named stream.
    EXPECT_LT(read, 1000000u);  // not the unnamed one
}

}  // namespace CORVALEN_UNIT
}  // namespace
