/*
 * Attaches a loop device to a sandbox image and describes it in the form a partition scan reads.
 * The constructor makes the image if needed and attaches it, and the destructor detaches it;
 * failures of either are reported as test expectations, so the test runs on.
 */
#include "disk_admin/testing/loop_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "tests/support/shell.h"

namespace DaTesting {

using TestSupport::Shell;

LoopDevice::LoopDevice(const TestSupport::Sandbox& box, const std::string& image, uint64_t bytes,
                       int sector_size) {
    // An image that is already there keeps its content and size, and bytes is then ignored.
    if (!std::ifstream(box.File(image)).good()) {
        box.MakeImage(image, bytes);
    }
    const std::string options =
        sector_size == 512 ? "" : "--sector-size " + std::to_string(sector_size);
    loop_ = TestSupport::AttachedLoop(box.File(image), options);
    EXPECT_FALSE(loop_.device().empty()) << loop_.error();
}

LoopDevice::~LoopDevice() {
    EXPECT_TRUE(loop_.Detach()) << loop_.error();
}

uint64_t LoopDevice::Blockdev(const char* option) const {
    std::string out;
    EXPECT_EQ(Shell(std::string("blockdev ") + option + " " + device(), &out), 0);
    return std::stoull(out);
}

std::string ShowLoop(const TestSupport::Sandbox& box, const LoopDevice& loop) {
    box.MakeDir("dev");
    box.MakeDir("sys/class/block/" + loop.name());
    // Making a block node needs the privilege for mknod, so the test must run with it.
    EXPECT_EQ(::mknod(box.File("dev/" + loop.name()).c_str(), S_IFBLK | 0600, loop.rdev()), 0);
    // The size column counts blocks of 1024 bytes: a device of 1048576 bytes is listed as 1024.
    return std::to_string(major(loop.rdev())) + " " + std::to_string(minor(loop.rdev())) + " " +
           std::to_string(loop.Blockdev("--getsize64") / 1024) + " " + loop.name() + "\n";
}

}  // namespace DaTesting
