// Test support: a loop device over an image file with 4096-byte sectors, made with losetup and
// detached by its own name when the object goes (never all loop devices at once). Our writes
// through the device and the tools' reads of it then share the kernel's cache of the device.
#pragma once

#include <string>

#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/shell.h"

namespace Fdisk::Testing {

class LoopDevice {
public:
    explicit LoopDevice(const std::string& image) {
        std::string out;
        if (TestSupport::Shell(
                ToolCommand("losetup --find --show --sector-size 4096 '" + image + "' 2>/dev/null"),
                &out) == 0)
            name_ = out.substr(0, out.find('\n'));
    }
    ~LoopDevice() {
        if (!name_.empty())
            (void)TestSupport::Shell(ToolCommand("losetup -d '" + name_ + "'"));
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    // Empty when no device could be made.
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace Fdisk::Testing

// Skips the test when no loop device can be made here (not root); fails under CI=true.
#define CORVALEN_REQUIRE_LOOP(loop)                                     \
    do {                                                                \
        if ((loop).Name().empty()) {                                    \
            if (::TestSupport::InCi())                                  \
                FAIL() << "no loop device could be made";               \
            GTEST_SKIP() << "no loop device could be made (not root?)"; \
        }                                                               \
    } while (0)
