#include "toolkit/testing/scoped_mount.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/testing/oracle.h"

namespace ToolkitTesting {

ScopedMount ScopedMount::Tmpfs(const TestSupport::Sandbox& box, const std::string& name,
                               unsigned kibibytes) {
    ScopedMount mount;
    box.MakeDir(name);
    mount.path_ = box.File(name);
    std::string output;
    const int status = TestSupport::Shell(
        TestSupport::ToolCommand("mount -t tmpfs -o size=" + std::to_string(kibibytes) +
                                 "k tmpfs " + ShellQuoted(mount.path_) + " 2>&1"),
        &output);
    EXPECT_EQ(status, 0) << "mount of a tmpfs: " << output;
    mount.mounted_ = status == 0;
    return mount;
}

ScopedMount ScopedMount::Ext2(const TestSupport::Sandbox& box, const std::string& name,
                              unsigned kibibytes) {
    ScopedMount mount;
    const std::string image = box.MakeImage(name + ".img", static_cast<uint64_t>(kibibytes) * 1024);
    std::string output;
    if (TestSupport::Shell(
            TestSupport::ToolCommand("mkfs.ext2 -q -F -m 0 " + ShellQuoted(image) + " 2>&1"),
            &output) != 0) {
        ADD_FAILURE() << "mkfs.ext2: " << output;
        return mount;
    }
    if (TestSupport::Shell(TestSupport::ToolCommand("losetup --find --show " + ShellQuoted(image)),
                           &output) != 0 ||
        output.empty()) {
        ADD_FAILURE() << "losetup --find --show gave no device";
        return mount;
    }
    mount.loopDevice_ = output.substr(0, output.find('\n'));
    box.MakeDir(name);
    mount.path_ = box.File(name);
    const int status =
        TestSupport::Shell(TestSupport::ToolCommand("mount " + ShellQuoted(mount.loopDevice_) +
                                                    " " + ShellQuoted(mount.path_) + " 2>&1"),
                           &output);
    EXPECT_EQ(status, 0) << "mount of " << mount.loopDevice_ << ": " << output;
    mount.mounted_ = status == 0;
    return mount;
}

ScopedMount ScopedMount::Bind(const TestSupport::Sandbox& box, const std::string& directory,
                              const std::string& name) {
    ScopedMount mount;
    box.MakeDir(name);
    mount.path_ = box.File(name);
    std::string output;
    const int status =
        TestSupport::Shell(TestSupport::ToolCommand("mount --bind " + ShellQuoted(directory) + " " +
                                                    ShellQuoted(mount.path_) + " 2>&1"),
                           &output);
    EXPECT_EQ(status, 0) << "mount --bind: " << output;
    mount.mounted_ = status == 0;
    return mount;
}

ScopedMount::ScopedMount(ScopedMount&& other) noexcept
    : path_(std::move(other.path_)),
      loopDevice_(std::move(other.loopDevice_)),
      mounted_(other.mounted_) {
    other.loopDevice_.clear();
    other.mounted_ = false;
}

ScopedMount::~ScopedMount() {
    if (mounted_) {
        EXPECT_EQ(TestSupport::Shell(TestSupport::ToolCommand("umount " + ShellQuoted(path_))), 0)
            << "umount " << path_;
    }
    if (!loopDevice_.empty()) {
        EXPECT_EQ(
            TestSupport::Shell(TestSupport::ToolCommand("losetup -d " + ShellQuoted(loopDevice_))),
            0)
            << "losetup -d " << loopDevice_;
    }
}

}  // namespace ToolkitTesting
