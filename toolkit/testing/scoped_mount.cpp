/*
 * Each factory makes a directory in the sandbox, runs the system's mount tool on it through the
 * shell and returns an object that remembers whether this worked. A failed step marks the running
 * test as failed but does not stop it, so the caller has to ask mounted(). The object's destructor
 * undoes the mount, and a move passes that duty to the new object.
 */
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
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and so cannot stand in
    // a function that returns an object.
    EXPECT_EQ(status, 0) << "mount of a tmpfs: " << output;
    mount.mounted_ = status == 0;
    return mount;
}

ScopedMount ScopedMount::Ext2(const TestSupport::Sandbox& box, const std::string& name,
                              unsigned kibibytes) {
    ScopedMount mount;
    // Widened before the multiplication: 4194304 KiB times 1024 is 2^32, which would wrap to 0 in
    // 32 bits.
    const std::string image = box.MakeImage(name + ".img", static_cast<uint64_t>(kibibytes) * 1024);
    std::string output;
    if (TestSupport::Shell(
            TestSupport::ToolCommand("mkfs.ext2 -q -F -m 0 " + ShellQuoted(image) + " 2>&1"),
            &output) != 0) {
        ADD_FAILURE() << "mkfs.ext2: " << output;
        // mounted_ is still false here, so the destructor runs no umount.
        return mount;
    }
    mount.loop_ = TestSupport::AttachedLoop(image);
    if (mount.loop_.device().empty()) {
        ADD_FAILURE() << mount.loop_.error();
        return mount;
    }
    box.MakeDir(name);
    mount.path_ = box.File(name);
    const int status =
        TestSupport::Shell(TestSupport::ToolCommand("mount " + ShellQuoted(mount.loop_.device()) +
                                                    " " + ShellQuoted(mount.path_) + " 2>&1"),
                           &output);
    EXPECT_EQ(status, 0) << "mount of " << mount.loop_.device() << ": " << output;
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
    : path_(std::move(other.path_)), loop_(std::move(other.loop_)), mounted_(other.mounted_) {
    // The source of the move is destroyed too, and with the flag left set it would unmount the
    // file system under its new owner.
    other.mounted_ = false;
}

ScopedMount::~ScopedMount() {
    // The unmount comes before the detach, since a mounted file system keeps its loop device in
    // use.
    if (mounted_) {
        EXPECT_EQ(TestSupport::Shell(TestSupport::ToolCommand("umount " + ShellQuoted(path_))), 0)
            << "umount " << path_;
    }
    EXPECT_TRUE(loop_.Detach()) << loop_.error();
}

}  // namespace ToolkitTesting
