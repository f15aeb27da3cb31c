// The write test before a volume's first change: the sector written is the device's own, once per
// driver, and a device that refuses writes gives 0x4000c with nothing on it changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "common/file/file_object.h"
#include "file/file_system_driver.h"
#include "file/testing/bare_driver.h"
#include "file/testing/counting_disk.h"
#include "file/testing/image_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

constexpr uint32_t kSector = 512;
constexpr uint64_t kSectors = 2048;

// Members are destroyed in reverse order, so the driver goes before the counting device it uses,
// and that before the image.
class CheckWritableTest : public ::testing::Test {
protected:
    void SetUp() override {
        image = FileTesting::MakeImageDevice(box, "disk.img", kSectors * kSector);
        ASSERT_NE(image, nullptr);
        // Sectors the tests touch hold a pattern the device must keep.
        ASSERT_EQ(TestSupport::Shell("head -c 65536 /dev/urandom | dd of=" + box.File("disk.img") +
                                         " bs=512 seek=100 conv=notrunc status=none",
                                     nullptr),
                  0);
        // Taken after the pattern is in place, so a later equal hash means that the whole image is
        // unchanged.
        original = Sha("disk.img");
        device = std::make_unique<FileTesting::CountingDisk>(*image);
        // The volume starts at device sector 100, so block b is sector 100 + b. The pattern's
        // 65536 bytes fill sectors 100 to 227, which are blocks 0 to 127.
        driver = std::make_unique<FileTesting::BareDriver>(device.get(), 100, 1024);
    }

    // The file goes in through standard input, so its name is not part of the output that is
    // compared.
    std::string Sha(const std::string& name) {
        std::string out;
        EXPECT_EQ(TestSupport::Shell("sha256sum < " + box.File(name), &out), 0);
        return out;
    }

    TestSupport::Sandbox box;
    std::unique_ptr<Fdisk::ImageFileDisk> image;
    std::unique_ptr<FileTesting::CountingDisk> device;
    std::unique_ptr<FileTesting::BareDriver> driver;
    std::string original;
};

// Gives 0 when the action raises nothing; exceptions other than Common::Error pass through.
uint32_t CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Common::Error& error) {
        return error.GetCode();
    }
    return 0;
}

TEST_F(CheckWritableTest, ARunTakenWithoutReadingPutsTheDevicesOwnSectorBack) {
    // The third argument takes the run without reading it, so the single read counted below is the
    // write test's own.
    const FileSystemDriver::BlockRef block = driver->GetBlock(3, 8, true);
    // The caller has started filling the run: none of it may reach the device by the test.
    std::memset(block.Data(), 0xA5, 8 * kSector);
    driver->CheckWritable(block);
    EXPECT_TRUE(driver->write_tested());
    EXPECT_EQ(device->Reads(), 1u);
    EXPECT_EQ(device->Writes(), 1u);
    EXPECT_EQ(device->SectorsWritten(), 1u);
    ASSERT_EQ(device->Requests().size(), 2u);
    // Request 0 is the read and request 1 the write, at sector 100 + 3.
    EXPECT_EQ(device->Requests()[1].first, 103u);
    EXPECT_EQ(Sha("disk.img"), original);
    // Once per driver: later changes test nothing.
    driver->CheckWritable(driver->GetBlock(20, 1));
    // The second GetBlock may read, so only the writes are compared again.
    EXPECT_EQ(device->Writes(), 1u);
}

TEST_F(CheckWritableTest, ARefusingDeviceGivesReadOnlyAndIsAskedAgainAtTheNextChange) {
    device->FailRange(Fdisk::SimpleDisk::kWrite, 0, kSectors);
    const FileSystemDriver::BlockRef block = driver->GetBlock(7, 2);
    try {
        driver->CheckWritable(block);
        FAIL() << "the refused write passed";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), file_error::read_only);
        // The device's own error has to travel along as the cause.
        EXPECT_TRUE(static_cast<bool>(error.GetCause()));
    }
    EXPECT_FALSE(driver->write_tested());
    // A failed test is not remembered, so the same block is tested again and refused again until
    // the device accepts the write.
    EXPECT_EQ(CodeOf([&] { driver->CheckWritable(block); }), file_error::read_only);
    EXPECT_EQ(Sha("disk.img"), original);
    device->ClearFailures();
    EXPECT_EQ(CodeOf([&] { driver->CheckWritable(block); }), 0u);
    EXPECT_TRUE(driver->write_tested());
    EXPECT_EQ(Sha("disk.img"), original);
}

TEST_F(CheckWritableTest, AnUnreadableSectorIsNotWritten) {
    // Sector 109 is block 9. The block is taken without reading, so that the failure comes from
    // the write test and not from GetBlock.
    device->FailRange(Fdisk::SimpleDisk::kRead, 109, 1);
    const FileSystemDriver::BlockRef block = driver->GetBlock(9, 1, true);
    EXPECT_EQ(CodeOf([&] { driver->CheckWritable(block); }), file_error::read);
    // Without the sector's own contents there is nothing to put back, so the write must not be
    // tried.
    EXPECT_EQ(device->Writes(), 0u);
    EXPECT_FALSE(driver->write_tested());
}

}  // namespace CORVALEN_UNIT
}  // namespace
