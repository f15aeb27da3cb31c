// Test support: a loop device over an image file with 4096-byte sectors, made with losetup and
// detached by its own name when the object goes (never all loop devices at once), or with the
// test process however it ends. Our writes through the device and the tools' reads of it then
// share the kernel's cache of the device.
#pragma once

#include <string>

#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/loop_device.h"

namespace Fdisk::Testing {

class LoopDevice {
public:
    explicit LoopDevice(const std::string& image) : loop_(image, "--sector-size 4096") {}

    // Empty when no device could be made.
    const std::string& Name() const { return loop_.device(); }

private:
    TestSupport::AttachedLoop loop_;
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
