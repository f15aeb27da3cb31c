// Records of ntfs-3g-filled images opened by number: attributes, flags, sizes and run lists as
// ntfsinfo dumps them, and every plain stream as ntfscat gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/tools.h"

namespace {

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
    }
    EXPECT_TRUE(sawFragments);
}

}  // namespace
