// Test support: a loop device over an image file of a sandbox (made sparse unless the file is
// there already), detached by name at the end and gone with the test process however it ends
// (TestSupport::AttachedLoop), and how a test shows it to the discovery scan inside the sandbox.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"

namespace DaTesting {

class LoopDevice {
public:
    LoopDevice(const TestSupport::Sandbox& box, const std::string& image, uint64_t bytes,
               int sector_size);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    [[nodiscard]] const std::string& device() const { return loop_.device(); }
    [[nodiscard]] std::string name() const { return device().substr(device().rfind('/') + 1); }
    // The node path the scan gives it in the sandbox.
    [[nodiscard]] std::string node() const { return "/dev/" + name(); }
    [[nodiscard]] dev_t rdev() const { return loop_.rdev(); }
    // Puts what was written through the device into its image file (AttachedLoop::Flush).
    [[nodiscard]] bool Flush() { return loop_.Flush(); }
    [[nodiscard]] const std::string& error() const { return loop_.error(); }
    // The number blockdev prints for the option ("--getsize64", "--getss").
    [[nodiscard]] uint64_t Blockdev(const char* option) const;

private:
    TestSupport::AttachedLoop loop_;
};

// The sandbox's node of the loop device (mknod'ed with its numbers), its sysfs entry and its
// "/proc/partitions" line.
[[nodiscard]] std::string ShowLoop(const TestSupport::Sandbox& box, const LoopDevice& loop);

// The header of "/proc/partitions".
inline constexpr char kPartitionsHeader[] = "major minor  #blocks  name\n\n";

}  // namespace DaTesting
