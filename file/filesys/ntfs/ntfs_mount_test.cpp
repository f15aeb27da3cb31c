// Mounting mkntfs images: the geometry, label and free space the ntfs-3g tools report, the
// boot-sector checks as byte patches, and a mount that changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "file/open_file_system_driver.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::NtfsImage;

// Each test formats a fresh image with mkntfs options, opens a device over it and mounts it
// through NtfsImage::Mount, which gives null when the volume is refused and then leaves the reason
// in the error passed to it. What the driver reports is compared with what the tools say about the
// same image, or with a fixed value. The image, the device and the driver are declared in that
// order, so the driver goes first and never outlives the device it reads from.
class NtfsMountTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfsinfo");
    }
};

// sectorSize is the sector size of the device opened over the image. It does not reach mkntfs, so
// a case with 4096 here must also carry "-s 4096" in its options.
struct GeometryCase {
    const char* options;
    uint32_t sectorSize;
    uint64_t bytes;
};

TEST_F(NtfsMountTest, GeometryLabelAndSpaceMatchTheTools) {
    const std::vector<GeometryCase> cases = {
        {"-c 512 -L small", 512, 32 << 20},
        {"-c 1024", 512, 32 << 20},
        {"-s 512 -c 2048", 512, 32 << 20},
        {"-c 4096 -L Daten", 512, 32 << 20},
        {"-c 8192", 512, 32 << 20},
        {"-c 16384", 512, 64 << 20},
        {"-c 32768 -L deep", 512, 64 << 20},
        {"-c 65536 -L big", 512, 128 << 20},
        {"-s 4096 -c 4096 -L four", 4096, 32 << 20},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.options);
        NtfsImage image(c.bytes, c.options);
        const auto info = image.MftInfo();
        // The tools run before the bytes are saved, so nothing they do to the image can be taken
        // for a change made by the mount.
        const uint64_t dfFree = image.DfFree();
        const std::string before = image.Bytes();
        {
            // The inner block ends the driver and the device before the final comparison, so
            // writes made while they shut down count as well.
            auto device = image.OpenDevice(c.sectorSize);
            ASSERT_NE(device, nullptr);
            Common::Error refusal;
            auto driver = NtfsImage::Mount(*device, &refusal);
            ASSERT_NE(driver, nullptr) << "code " << std::hex << refusal.GetCode();
            EXPECT_EQ(std::to_string(driver->bytes_per_cluster()), info.at("Cluster Size"));
            EXPECT_EQ(std::to_string(driver->bytes_per_record()), info.at("MFT Record Size"));
            EXPECT_EQ(std::to_string(driver->bytes_per_index()), info.at("Index Block Size"));
            EXPECT_EQ(std::to_string(driver->mft_cluster()),
                      info.at("LCN of Data Attribute for FILE_MFT"));
            EXPECT_EQ(driver->version(), 0x0301);
            char16_t label[64];
            driver->GetLabel(label, 64);
            std::string text;
            // Cutting each unit to a char is enough because the labels used here are ASCII. The
            // loop has no bound of its own and relies on GetLabel ending the text within the 64
            // units.
            for (const char16_t* p = label; *p != 0; ++p) {
                text += static_cast<char>(*p);
            }
            EXPECT_EQ(text, image.Label());
            uint64_t capacity = 0, free = 0, available = 0;
            driver->GetSpace(capacity, free, available);
            EXPECT_EQ(free, dfFree);
            EXPECT_EQ(available, free);
        }
        // Comparing to a bool keeps a failure short; handing both strings to EXPECT_EQ would print
        // images of 32 MiB and more.
        EXPECT_EQ(image.Bytes() == before, true) << "the mount changed the image";
    }
}

// The size given to GetLabel counts the terminator: 1 leaves room for the NUL alone, and 5 gives
// four letters of the ten-letter label and the NUL.
TEST_F(NtfsMountTest, LabelIsCutToTheBuffer) {
    NtfsImage image(16 << 20, "-L ABCDEFGHIJ");
    auto device = image.OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    // The x fill shows that the terminator is really written: buffer[0] would still be x if a size
    // of 1 were ignored.
    char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    driver->GetLabel(buffer, 1);
    EXPECT_EQ(buffer[0], 0);
    driver->GetLabel(buffer, 5);
    EXPECT_EQ(std::u16string(buffer), u"ABCD");
}

TEST_F(NtfsMountTest, SyprReadsAndSetsTheProtectFlag) {
    NtfsImage image(16 << 20, "");
    auto device = image.OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    // A request left at its defaults reads the flag, and a nonzero set field stores value instead.
    // The flag is 1 right after a mount.
    sypr_request get;
    driver->Control(&get);
    EXPECT_EQ(get.value, 1);
    sypr_request set;
    set.set = 1;
    set.value = 0;
    driver->Control(&set);
    EXPECT_FALSE(driver->protect_system_files());
    sypr_request again;
    driver->Control(&again);
    EXPECT_EQ(again.value, 0);
}

TEST_F(NtfsMountTest, NamesFoldThroughTheUpcaseTable) {
    NtfsImage image(16 << 20, "");
    auto device = image.OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    // The accented letters show that folding goes beyond ASCII: U+00E9 becomes U+00C9. The path is
    // changed in place and its backslashes stay.
    UString path = u"\\dir\\\u00e9t\u00e9";
    driver->NormalizePath(path);
    EXPECT_EQ(path, u"\\DIR\\\u00c9T\u00c9");
    const the_identifier a(u"readme.txt");
    const the_identifier b(u"README.TXT");
    const the_identifier c(u"readme.txu");
    EXPECT_EQ(driver->CompareIdentifiers(&a, &b), 0);
    // After folding, the names differ only in the last letter, T against U, so the order is
    // decided there. The next check swaps the sides and mixes the case, and the sign turns.
    EXPECT_EQ(driver->CompareIdentifiers(&a, &c), -1);
    EXPECT_EQ(driver->CompareIdentifiers(&c, &b), 1);
}

struct BootPatch {
    const char* what;
    uint32_t offset;
    std::string bytes;
};

TEST_F(NtfsMountTest, BootSectorChecksRefuseEachPatch) {
    // Gives the n low bytes of v, lowest first: le(0xAA56, 2) is 56 AA, one bit pattern away from
    // the valid 55 AA.
    const auto le = [](uint64_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        return s;
    };
    // The unpatched image has 512-byte sectors, 8 sectors per cluster and its MFT at cluster 4.
    // The value 2^32 | 4 keeps that 4 in its low half, so a check that cut it to 32 bits would let
    // it pass. 0xFFFFFFFF sectors still fit in 32 bits, so that case reaches the comparison with
    // the partition, which has only 32768.
    const std::vector<BootPatch> cases = {
        {"no signature", 510, le(0xAA56, 2)},
        {"oem id", 3, "NTFS   X"},
        {"sectors per cluster 3", 13, le(3, 1)},
        {"sectors per cluster 0", 13, le(0, 1)},
        {"total sectors above 32 bits", 40, le(uint64_t{1} << 32, 8)},
        {"mft cluster 0", 48, le(0, 8)},
        {"mft cluster above 32 bits", 48, le((uint64_t{1} << 32) | 4, 8)},
        {"mirror equals mft", 56, le(4, 8)},
        {"clusters per record -8", 64, le(0xF8, 1)},
        {"clusters per record -17", 64, le(0xEF, 1)},
        {"clusters per index 0", 68, le(0, 1)},
        {"bytes per sector 4096 on a 512-byte device", 11, le(4096, 2)},
        {"larger than the partition", 40, le(0xFFFFFFFF, 8)},
    };
    for (const BootPatch& c : cases) {
        SCOPED_TRACE(c.what);
        // A new image for each case keeps the patches from adding up, so a refusal comes from the
        // one named in the trace.
        NtfsImage image(16 << 20, "-c 4096");
        image.Patch(c.offset, c.bytes);
        auto device = image.OpenDevice();
        Common::Error refusal;
        auto driver = NtfsImage::Mount(*device, &refusal);
        EXPECT_EQ(driver, nullptr);
        EXPECT_EQ(refusal.GetCode(), 0x4000du);
    }
}

TEST_F(NtfsMountTest, RecordsSmallerThanTheDeviceSectorAreRefused) {
    // mkntfs -s 512 on a 4096-byte device: 1024-byte records and 512-byte sectors per the boot
    // sector; both differ from what the device lays out.
    NtfsImage image(16 << 20, "-c 4096");
    auto device = image.OpenDevice(4096);
    Common::Error refusal;
    EXPECT_EQ(NtfsImage::Mount(*device, &refusal), nullptr);
    EXPECT_EQ(refusal.GetCode(), 0x4000du);
    // A boot sector claiming 4096-byte sectors over 1024-byte records.
    image.Patch(11, std::string("\x00\x10", 2));
    // One 4096-byte sector per cluster keeps the cluster size, and 0x0FFF = 4095 sectors stay
    // within the 16 MiB image. The record size is then what is left to refuse. The explicit string
    // lengths keep the zero bytes, which would otherwise end the literals.
    image.Patch(13, std::string("\x01", 1));
    image.Patch(40, std::string("\xff\x0f\0\0\0\0\0\0", 8));
    auto again = image.OpenDevice(4096);
    EXPECT_EQ(NtfsImage::Mount(*again, &refusal), nullptr);
    EXPECT_EQ(refusal.GetCode(), 0x4000du);
}

TEST_F(NtfsMountTest, TheRecognitionEntryYieldsTheDriver) {
    NtfsImage image(16 << 20, "");
    auto device = image.OpenDevice();
    Common::Error refusal;
    FileSystemDriver* driver =
        RecognizeNtfsVolume(device.get(), 0, device->GetLastSector() + 1, nullptr, &refusal);
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(dynamic_cast<ntfs::NTFSDriver*>(driver), nullptr);
    // The entry returns a plain pointer that the caller owns. It is deleted here while the device
    // still exists.
    delete driver;
}

}  // namespace CORVALEN_UNIT
}  // namespace
