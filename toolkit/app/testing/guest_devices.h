// The guest's console devices for the tests that the guest checks run by hand: the framebuffer,
// the console and the kernel's mouse named by the environment (CORVALEN_GUEST_FB,
// CORVALEN_GUEST_TTY, CORVALEN_GUEST_MICE) are linked as dev/fb0, dev/tty0 and dev/input/mice
// under a sandbox that is the path root for the scope.
//
//     ToolkitTesting::GuestDevices devices;
//     ASSERT_TRUE(devices.ready);
#pragma once

#include <optional>

#include "tests/support/sandbox.h"

namespace ToolkitTesting {

class GuestDevices {
public:
    GuestDevices();

    // False (with the test failed) when a variable is missing or a link cannot be made.
    bool ready = false;

private:
    TestSupport::Sandbox box_;
    std::optional<TestSupport::ScopedRoot> root_;
};

}  // namespace ToolkitTesting
