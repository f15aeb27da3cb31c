// The guest's console devices for the tests that the guest checks run by hand: the framebuffer,
// the console and the kernel's mouse named by the environment (CORVALEN_GUEST_FB,
// CORVALEN_GUEST_TTY, CORVALEN_GUEST_MICE) are linked as dev/fb0, dev/tty0 and dev/input/mice
// under a sandbox that is the path root for the scope.
//
//     ToolkitTesting::GuestDevices devices;
//     ASSERT_TRUE(devices.ready);
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/sandbox.h"

class FXApp;
class FXWindow;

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

// The scenes of the guest checks and their stand-ins share these.

// The pointer's path from (x, y) to the target in moves of at most 3 pixels, small enough not
// to be accelerated; (x, y) ends at the target.
std::vector<std::pair<int32_t, int32_t>> GuestStepsTo(int32_t& x, int32_t& y,
                                                      std::pair<int32_t, int32_t> target);
// Opens the application on the guest's devices (with "-defaults") over the root window, which
// becomes the core's root and is laid out and created.
void StartOnRoot(FXApp& app, FXWindow* root);
// The root window painted black (1024 x 768).
void PaintBlack(FXWindow* root);
// The red mark in the top right corner that tells the host the scene is up.
void ShowReadyMark();

}  // namespace ToolkitTesting
