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
#include <string>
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

// The variable's value; empty where it is not set.
std::string GuestEnv(const char* name);

// Initialises the application with the options of the guest's sessions ("-defaults").
void InitWithDefaults(FXApp& app);

// Opens the application (with "-defaults") over the root window, which becomes the core's root
// and is laid out and created.
void StartOnRoot(FXApp& app, FXWindow* root);
// StartOnRoot over a new bare root window (a shell, shown, enabled and in the update pass), which
// the caller deletes.
FXWindow* StartOnNewRoot(FXApp& app);

// Runs the update pass and the events until nothing is left.
void SettleOnConsole(FXApp& app);

// The pointer's path from (x, y) to the target in moves of at most 3 pixels on each axis (the
// mouse accelerates only moves beyond 5); (x, y) ends at the target.
std::vector<std::pair<int32_t, int32_t>> GuestStepsTo(int32_t& x, int32_t& y,
                                                      std::pair<int32_t, int32_t> target);

// The pointer's paths as monitor commands, a line each, to the file; false (with the test failed)
// when it cannot be written.
bool WriteGuestMoves(const std::string& file,
                     const std::vector<std::vector<std::pair<int32_t, int32_t>>>& paths);

// The red mark in the top right corner of the 1024 x 768 screen that tells the host the scene is
// up, drawn last.
void ShowReadyMark();

// The scene's shell up on the console: everything painted once, no pointer drawn, the shell
// painted again over the black screen, and the ready mark.
void ShowSceneReady(FXApp& app, FXWindow* shell);

}  // namespace ToolkitTesting
