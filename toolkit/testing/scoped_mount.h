// File systems of their own for the tests of moves, links and failed writes: a small tmpfs, or
// an ext2 image made by mkfs.ext2 and mounted from the loop device that `losetup --find --show`
// names. Both are mounted on a directory of the test's sandbox and unmounted at scope end (the
// loop device detached by its name, or with the test process however it ends). They need root,
// as CI runs the tests.
//
//     ToolkitTesting::ScopedMount disk = ToolkitTesting::ScopedMount::Ext2(box, "disk", 2048);
//     ASSERT_TRUE(disk.mounted());
#pragma once

#include <string>

#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"

namespace ToolkitTesting {

class ScopedMount {
public:
    // A tmpfs of the size in KiB at the name below the sandbox.
    static ScopedMount Tmpfs(const TestSupport::Sandbox& box, const std::string& name,
                             unsigned kibibytes);
    // An ext2 image of the size in KiB (the image file beside the mount point) on a loop device.
    static ScopedMount Ext2(const TestSupport::Sandbox& box, const std::string& name,
                            unsigned kibibytes);
    // The directory (an absolute path) bound at the name below the sandbox.
    static ScopedMount Bind(const TestSupport::Sandbox& box, const std::string& directory,
                            const std::string& name);

    ScopedMount(ScopedMount&& other) noexcept;
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    ScopedMount& operator=(ScopedMount&&) = delete;

    // False when a step failed (the running test has failed then).
    [[nodiscard]] bool mounted() const { return mounted_; }
    // The mount point.
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    ScopedMount() = default;

    std::string path_;
    TestSupport::AttachedLoop loop_;
    bool mounted_ = false;
};

}  // namespace ToolkitTesting
