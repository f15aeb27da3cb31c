// Records of ntfs-3g-filled images opened by number: attributes, flags, sizes and run lists as
// ntfsinfo dumps them, and every plain stream as ntfscat gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_run_list.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::DumpedAttribute;
using NtfsTesting::NtfsImage;

// Two files grown by interleaved appends (fragmented), a named stream, and enough hard links
// with long names for an attribute list.
const char* const kFill = R"SH(
i=0
while [ $i -lt 24 ]; do
  head -c 5000 /dev/urandom >> frag_a
  head -c 7000 /dev/urandom >> frag_b
  sync
  i=$((i+1))
done
head -c 3000 /dev/urandom > small
printf 'tiny' > resident
head -c 20000 /dev/urandom > streams
setfattr -n user.second -v "$(head -c 300 /dev/urandom | base64 -w0)" streams
i=0
while [ $i -lt 40 ]; do
  ln frag_a "a_hard_link_with_a_rather_long_name_number_$i"
  i=$((i+1))
done
)SH";

// Decodes the mapping pairs of every non-resident attribute record in a raw record and encodes
// them again: mkntfs and ntfs-3g write each value in its shortest form, so the bytes must come
// back as they are on disk. Answers the number of attribute records compared.
uint32_t ExpectPairsReencode(const uint8_t* raw, uint32_t size) {
    using ntfs::Get;
    namespace attr = ntfs::attr;
    uint32_t compared = 0;
    uint32_t offset = Get<uint16_t>(raw, ntfs::record::kFirstAttribute);
    while (offset + 8 <= size && Get<uint32_t>(raw, offset) != ntfs::record::kEndMarker) {
        const uint8_t* a = raw + offset;
        const uint32_t length = Get<uint32_t>(a, attr::kLength);
        if (length == 0) {
            ADD_FAILURE() << "attribute record of length 0 at " << offset;
            break;
        }
        if (a[attr::kNonResident] != 0) {
            SCOPED_TRACE("attribute type " + std::to_string(Get<uint32_t>(a, attr::kType)));
            const uint16_t pairs = Get<uint16_t>(a, attr::kPairsOffset);
            ntfs::RunList list =
                ntfs::RunList::Decode(a + pairs, length - pairs, Get<uint64_t>(a, attr::kLowestVcn),
                                      Get<uint64_t>(a, attr::kHighestVcn));
            std::vector<uint8_t> out(list.EncodedSize(), 0xEE);
            EXPECT_EQ(list.Encode(out.data()), out.size());
            EXPECT_LE(pairs + out.size(), length);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), a + pairs))
                << "mapping pairs of " << list.size() << " runs";
            ++compared;
        }
        offset += length;
    }
    return compared;
}

class NtfsRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("setfattr");
    }
};

TEST_F(NtfsRecordsTest, EveryRecordMatchesNtfsinfoAndEveryStreamNtfscat) {
    bool sawFragments = false;
    for (const char* options : {"-c 4096", "-c 1024"}) {
        SCOPED_TRACE(options);
        NtfsImage image(32 << 20, options);
        std::string out;
        ASSERT_EQ(image.Fill(kFill, &out), 0) << out;
        auto device = image.OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        bool sawList = false;
        uint32_t streams = 0;
        for (uint64_t record = 0; record < 80; ++record) {
            SCOPED_TRACE("record " + std::to_string(record));
            const std::vector<DumpedAttribute> expected = image.Attributes(record);
            if (expected.empty()) {
                continue;  // not in use
            }
            const bool named =
                std::any_of(expected.begin(), expected.end(),
                            [](const DumpedAttribute& d) { return d.type == ntfs::kFileName; });
            if (!named && record != 0) {
                // The reserved records carry no name and no link: refused as no file.
                try {
                    (void)driver->OpenFileRecord(record);
                    ADD_FAILURE() << "a record without links opened";
                } catch (const Common::Error& e) {
                    EXPECT_EQ(e.GetCode(), 0x4000du);
                }
                continue;
            }
            const std::vector<DumpedAttribute> got = NtfsTesting::DriverAttributes(*driver, record);
            std::vector<std::string> a, b;
            for (const DumpedAttribute& d : expected) {
                a.push_back(NtfsTesting::Describe(d));
                sawList |= d.type == ntfs::kAttributeList;
                sawFragments |= d.type == ntfs::kData && d.runs.size() > 3;
            }
            for (const DumpedAttribute& d : got) {
                b.push_back(NtfsTesting::Describe(d));
            }
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(b, a);
            // Each plain $DATA stream (the unnamed one, and named ones) reads as ntfscat has it.
            ntfs::FileRecordHandle handle = driver->OpenFileRecord(record);
            for (ntfs::Attribute* attribute = handle->NextAttributeSkippingExtents(nullptr);
                 attribute != nullptr;) {
                ntfs::AttributeHandle hold(attribute, true, handle.get());
                const uint8_t* h = attribute->GetRecordHeader();
                const bool plain = (ntfs::Get<uint16_t>(h, ntfs::attr::kFlags) & 0xC0FF) == 0;
                // ntfscat hands $MFT and $MFTMirr out with their update sequences undone, and
                // $BadClus's stream is one run without clusters.
                if (attribute->GetType() == ntfs::kData && plain && record > 1 && record != 8) {
                    std::string name;
                    for (char16_t c : attribute->GetName()) {
                        name += static_cast<char>(c);
                    }
                    std::string want;
                    ASSERT_TRUE(image.Cat(record, ntfs::kData, name, want));
                    const uint64_t size = attribute->GetDataSize();
                    ASSERT_EQ(size, want.size());
                    std::string read(size, '\0');
                    EXPECT_EQ(attribute->Read(0, static_cast<uint32_t>(size), read.data()), size);
                    EXPECT_TRUE(read == want) << "Read of '" << name << "'";
                    const uint32_t ss = driver->sector_size();
                    const uint64_t whole = size / ss * ss;
                    std::string aligned(whole + ss, '\0');
                    EXPECT_EQ(
                        attribute->ReadAligned(0, static_cast<uint32_t>(whole), aligned.data()),
                        whole);
                    EXPECT_TRUE(aligned.compare(0, whole, want, 0, whole) == 0);
                    if (!attribute->IsResident() && size % ss != 0) {
                        std::string padded(whole + ss, '\0');
                        EXPECT_EQ(attribute->ReadPadded(0, static_cast<uint32_t>(whole + ss),
                                                        padded.data(), true),
                                  whole + ss);
                        EXPECT_TRUE(padded.compare(0, size, want) == 0);
                    }
                    ++streams;
                }
                ntfs::Attribute* next = handle->NextAttributeSkippingExtents(attribute);
                hold.Reset();
                attribute = next;
            }
        }
        EXPECT_TRUE(sawList);
        EXPECT_GE(streams, 12u);
        // Every record in use, base and extension records alike: the run lists re-encode to
        // the bytes they were read from.
        uint32_t lists = 0;
        for (uint64_t record = 0; record < 80; ++record) {
            SCOPED_TRACE("raw record " + std::to_string(record));
            uint8_t* raw = nullptr;
            try {
                raw = driver->GetRawRecord(record);
            } catch (const Common::Error&) {
                continue;  // never written: no update sequence
            }
            if ((ntfs::Get<uint16_t>(raw, ntfs::record::kFlags) & ntfs::record::kInUse) != 0) {
                lists += ExpectPairsReencode(raw, driver->bytes_per_record());
            }
            driver->ReleaseRawRecord(ntfs::MftReference{static_cast<uint32_t>(record), 0, 0});
        }
        EXPECT_GE(lists, 15u);
    }
    EXPECT_TRUE(sawFragments);
}

}  // namespace CORVALEN_UNIT
}  // namespace
