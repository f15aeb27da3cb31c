/*
 * Checks the device facade against an image file in a sandbox, first through the C library and
 * then through a scripted seam that adds faults, limits and holds. Each sector of the image is
 * filled with its own letter, so the bytes read back show which sector they came from. Tests that
 * script a device install the seam before opening the node and close the handle while the seam is
 * still in force. The last test checks the installing and restoring of seams itself.
 */
#include "platform/devices.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"

namespace Platform {
namespace {
namespace CORVALEN_UNIT {

using Transfers = std::vector<DeviceTransfer>;

class DeviceFacade : public ::testing::Test {
protected:
    DeviceFacade() : root(box.path()) {
        std::string data(8 * 512, '\0');
        // Sector 0 holds 'a', sector 1 'b' and so on to 'h' in sector 7; byte 1536 gives 1536 /
        // 512 = 3, hence 'd'.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i / 512 + 'a');
        box.WriteFile("dev/disk0", data);
    }

    // Reads length bytes at offset through the facade; -1 and the error number on failure.
    static ssize_t ReadAt(int handle, std::string& out, size_t length, off_t offset) {
        // The string needs its full length before the read, because Pread writes straight into its
        // storage. A short read then trims it to the bytes that arrived; a failed one leaves
        // length zero bytes.
        out.assign(length, '\0');
        const ssize_t done = Devices::Pread(handle, out.data(), length, offset);
        if (done >= 0)
            out.resize(static_cast<size_t>(done));
        return done;
    }

    // box comes before root because the constructor passes box.path() to root; destruction runs
    // the other way, so root goes while the sandbox still exists.
    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root;
};

// Boot-medium paths reach the files of the root and nothing outside it.
TEST_F(DeviceFacade, PathsGoThroughTheRoot) {
    struct stat status {};
    ASSERT_EQ(Devices::Stat("/dev/disk0", &status), 0);
    EXPECT_EQ(status.st_size, 8 * 512);
    const int handle = Devices::Open("/dev/disk0", O_RDWR);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(::fcntl(handle, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    std::string sector;
    ASSERT_EQ(ReadAt(handle, sector, 512, 3 * 512), 512);
    EXPECT_EQ(sector, std::string(512, 'd'));
    ASSERT_EQ(Devices::Pwrite(handle, "XY", 2, 512), 2);
    EXPECT_EQ(Devices::Fsync(handle), 0);
    ASSERT_EQ(Devices::Fstat(handle, &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // A regular file answers no block-device request.
    uint64_t bytes = 0;
    EXPECT_EQ(Devices::Ioctl(handle, BLKGETSIZE64, &bytes), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(Devices::Close(handle), 0);
    // Bytes 512 and 513 were overwritten; the 'b' after them shows that the write went no further.
    EXPECT_EQ(box.ReadFile("dev/disk0").substr(512, 3), "XYb");

    // The host's own files are out of reach.
    EXPECT_EQ(Devices::Open("/etc/passwd", O_RDONLY), -1);
    // The path is looked up under the sandbox root, where no such file was written.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Devices::Stat("/proc/partitions", &status), -1);
}

TEST_F(DeviceFacade, ScriptedControlRequestsAndStatus) {
    ScriptedDevices devices;
    // Declared after devices, so the seam is withdrawn before the object it points to is
    // destroyed.
    ScopedDeviceSeam seam(devices);
    const uint64_t size = 1ull << 40;
    const int sectorSize = 4096;
    devices.Script("/dev/disk0")
        .ReportAs(S_IFBLK, makedev(7, 3))
        .Answer(BLKGETSIZE64, size)
        .Answer(BLKSSZGET, sectorSize)
        .Refuse(BLKRRPART, EBUSY);

    struct stat status {};
    ASSERT_EQ(Devices::Stat("/dev/disk0", &status), 0);
    EXPECT_TRUE(S_ISBLK(status.st_mode));
    EXPECT_EQ(status.st_rdev, makedev(7, 3));
    // A block device has no st_size, so the 4096 bytes of the backing file must not show through;
    // the size comes from BLKGETSIZE64.
    EXPECT_EQ(status.st_size, 0);
    const int handle = Devices::Open("/dev/disk0", O_RDONLY);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(Devices::Fstat(handle, &status), 0);
    EXPECT_TRUE(S_ISBLK(status.st_mode));
    uint64_t bytes = 0;
    int reported = 0;
    EXPECT_EQ(Devices::Ioctl(handle, BLKGETSIZE64, &bytes), 0);
    EXPECT_EQ(bytes, size);
    EXPECT_EQ(Devices::Ioctl(handle, BLKSSZGET, &reported), 0);
    EXPECT_EQ(reported, 4096);
    EXPECT_EQ(Devices::Ioctl(handle, BLKRRPART), -1);
    EXPECT_EQ(errno, EBUSY);
    // What the script does not answer goes to the C library.
    EXPECT_EQ(Devices::Ioctl(handle, BLKROGET, &reported), -1);
    // The backing file is still a regular one, whatever ReportAs says, so the kernel refuses the
    // request.
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(Devices::Close(handle), 0);

    // An unscripted node stays what it is.
    box.WriteFile("dev/other", "x");
    ASSERT_EQ(Devices::Stat("/dev/other", &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

// Failing sectors fail every transfer that touches them, for the number of attempts given, and
// move nothing; other transfers pass; every attempt is logged.
TEST_F(DeviceFacade, FailingSectorsAndShortTransfers) {
    ScriptedDevices devices;
    ScopedDeviceSeam seam(devices);
    auto node = devices.Script("/dev/disk0");
    // Sector 2 fails reads without a limit and with the default error, EIO; sector 5 fails reads
    // and writes, but for one attempt and with EMEDIUMTYPE.
    node.FailSectors(512, {2}, kFaultOnReads).FailSectors(512, {5}, kFaultOnBoth, 1, EMEDIUMTYPE);
    const int handle = Devices::Open("/dev/disk0", O_RDWR);
    ASSERT_GE(handle, 0);

    std::string data;
    EXPECT_EQ(ReadAt(handle, data, 1024, 1024), -1);  // sectors 2 and 3
    EXPECT_EQ(errno, EIO);
    // Sector 3 reads well alone, so the failure above came from sector 2.
    EXPECT_EQ(ReadAt(handle, data, 512, 3 * 512), 512);
    EXPECT_EQ(ReadAt(handle, data, 1, 2 * 512 + 511), -1);  // the last byte of sector 2
    // Writes to sector 2 pass; sector 5 fails once, then heals.
    EXPECT_EQ(Devices::Pwrite(handle, std::string(512, 'W').data(), 512, 2 * 512), 512);
    EXPECT_EQ(Devices::Pwrite(handle, "Z", 1, 5 * 512 + 7), -1);
    EXPECT_EQ(errno, EMEDIUMTYPE);
    EXPECT_EQ(Devices::Pwrite(handle, "Z", 1, 5 * 512 + 7), 1);
    // Each entry holds whether it was a write, the offset, the length asked and the result: 2 *
    // 512 + 511 = 1535 and 5 * 512 + 7 = 2567.
    EXPECT_EQ(devices.Transfers("/dev/disk0"), (Transfers{{false, 1024, 1024, -1},
                                                          {false, 1536, 512, 512},
                                                          {false, 1535, 1, -1},
                                                          {true, 1024, 512, 512},
                                                          {true, 2567, 1, -1},
                                                          {true, 2567, 1, 1}}));
    std::string image = box.ReadFile("dev/disk0");
    EXPECT_EQ(image.substr(1024, 512), std::string(512, 'W'));
    // Sector 5 starts at 2560, so the 'Z' written at 2567 follows seven untouched letters.
    EXPECT_EQ(image.substr(2560, 9), "fffffffZf");

    node.HealSectors().LimitTransfers(100);
    devices.ClearLog("/dev/disk0");
    EXPECT_EQ(ReadAt(handle, data, 512, 0), 100);
    EXPECT_EQ(data, std::string(100, 'a'));
    // The log keeps the length asked, 512, beside the 100 bytes moved.
    EXPECT_EQ(devices.Transfers("/dev/disk0"), (Transfers{{false, 0, 512, 100}}));
    EXPECT_EQ(Devices::Close(handle), 0);
}

// A held write waits on its thread until the release; writes before the held sector and reads
// pass meanwhile, and the held write lands once released.
TEST_F(DeviceFacade, HeldTransfersWaitUntilReleased) {
    ScriptedDevices devices;
    ScopedDeviceSeam seam(devices);
    // Holds writes that touch sector 4 or a later one, that is, byte 2048 onwards.
    devices.Script("/dev/disk0").HoldFrom(512, 4, kFaultOnWrites);
    const int handle = Devices::Open("/dev/disk0", O_RDWR);
    ASSERT_GE(handle, 0);
    EXPECT_FALSE(devices.Holding("/dev/disk0"));
    std::atomic<bool> landed{false};
    std::thread writer([&] {
        // The last byte of sector 3 and the first of sector 4.
        EXPECT_EQ(Devices::Pwrite(handle, "HH", 2, 4 * 512 - 1), 2);
        landed = true;
    });
    // Without this wait, landed could be false below merely because the writer had not started.
    while (!devices.Holding("/dev/disk0"))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Byte 2046 lies in sector 3, before the held range, so this write must not block; if it did,
    // the test would hang, since the release comes later on this same thread.
    EXPECT_EQ(Devices::Pwrite(handle, "P", 1, 4 * 512 - 2), 1);
    std::string data;
    EXPECT_EQ(ReadAt(handle, data, 512, 4 * 512), 512);
    EXPECT_EQ(data, std::string(512, 'e'));
    // Gives a write that slipped past the hold time to land and be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(landed.load());
    devices.Release("/dev/disk0");
    writer.join();
    EXPECT_TRUE(landed.load());
    EXPECT_FALSE(devices.Holding("/dev/disk0"));
    // From byte 2046: the 'P', the two held bytes on either side of the sector boundary, then the
    // untouched 'e' at 2049.
    EXPECT_EQ(box.ReadFile("dev/disk0").substr(4 * 512 - 2, 4), "PHHe");
    EXPECT_EQ(Devices::Close(handle), 0);
}

TEST_F(DeviceFacade, AVanishedNodeFailsEveryCall) {
    ScriptedDevices devices;
    ScopedDeviceSeam seam(devices);
    const int handle = Devices::Open("/dev/disk0", O_RDWR);
    ASSERT_GE(handle, 0);
    std::string data;
    EXPECT_EQ(ReadAt(handle, data, 512, 0), 512);
    // The handle stays open across the loss: calls on it then answer ENODEV, while calls by path
    // find no node and answer ENOENT.
    devices.Script("/dev/disk0").Vanish();

    struct stat status {};
    EXPECT_EQ(ReadAt(handle, data, 512, 0), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(Devices::Pwrite(handle, "x", 1, 0), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(Devices::Fsync(handle), -1);
    EXPECT_EQ(Devices::Ioctl(handle, BLKFLSBUF), -1);
    EXPECT_EQ(Devices::Fstat(handle, &status), -1);
    EXPECT_EQ(Devices::Stat("/dev/disk0", &status), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Devices::Open("/dev/disk0", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    // Closing still works, so the descriptor can be given back after the device is gone.
    EXPECT_EQ(Devices::Close(handle), 0);
    // The backing file survives, and the refused write of 'x' did not reach it.
    EXPECT_EQ(box.ReadFile("dev/disk0")[0], 'a');
}

TEST_F(DeviceFacade, InstallingASeamReturnsThePreviousOne) {
    ScriptedDevices first;
    ScriptedDevices second;
    // Null stands for the default, so this also requires that no seam was left installed earlier.
    EXPECT_EQ(SetDeviceSeam(&first), nullptr);
    EXPECT_EQ(&GetDeviceSeam(), &first);
    {
        ScopedDeviceSeam scoped(second);
        EXPECT_EQ(&GetDeviceSeam(), &second);
    }
    EXPECT_EQ(&GetDeviceSeam(), &first);
    // Must happen before first goes out of scope, as SetDeviceSeam does not own what it installs.
    EXPECT_EQ(SetDeviceSeam(nullptr), &first);
    EXPECT_NE(dynamic_cast<SystemDevices*>(&GetDeviceSeam()), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Platform
