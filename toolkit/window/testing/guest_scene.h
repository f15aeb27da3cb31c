// What the scenes of the guest checks and their stand-ins share: the black screen, the scene run
// on the guest's console until its input came, and the same scene on the host's stand-in screen
// with the pointer's paths written for the guest to replay.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/window/fx_shell.h"

namespace ToolkitTesting {

// The root window painted black (1024 x 768).
void PaintBlack(FXWindow* root);

// The shell a scene is built in: black, over the screen below the ready mark's rows (from y 40,
// 1024 x 728).
FXShell* NewSceneShell(FXApp* app);

// The root of a guest scene, which takes the scene's messages and ends the program: a scene sets
// the timeout of id `kEnd` once its input came, so the run ends soon after; id 1 is the long
// timeout of a run whose input never came.
class GuestRootWindow : public FXWindow {
public:
    static constexpr uint32_t kEnd = 2;

    explicit GuestRootWindow(FXApp* app);

protected:
    // A timeout: `kEnd` stops the program with 0; any other prints `missing` (what never came)
    // and stops it with 1. Answers 1.
    int32_t EndAtTimeout(FXSelector selector, const char* missing);
    // Prints a command's id and data, as the host reads them ("command ID data HEX").
    static void PrintCommand(FXSelector selector, void* argument);
};

// The scene on the guest's console: the application over a `Root` (which ends the program when
// the scene's input came, or at the long timeout of id 1), the black screen, the scene that
// `build(app, root)` makes (a value with its `shell`) shown and marked ready, and `ready` printed
// for the host; the program must end with 0.
template <class Root, class Build>
void RunSceneOnConsole(const char* ready, Build build) {
    GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    auto* root = new Root(&app);
    StartOnRoot(app, root);
    (void)app.addTimeout(240000, root, 1);
    PaintBlack(root);
    auto scene = build(&app, root);
    ShowSceneReady(app, scene.shell);
    std::printf("%s\n", ready);
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete scene.shell;
    delete root;
}

// The same scene on the host: the stand-in screen at the guest's size and depth (16 bits, or
// `depth`), painted black; the picture's path from CORVALEN_STAND_IN_PNG, and the pointer's paths
// from the screen's centre, where it starts, written as monitor commands beside it (".moves").
class GuestStandIn {
public:
    explicit GuestStandIn(uint32_t depth = 16);
    ~GuestStandIn();
    GuestStandIn(const GuestStandIn&) = delete;
    GuestStandIn& operator=(const GuestStandIn&) = delete;

    // The scene that `build(app, target)` makes (as RunSceneOnConsole's), settled, with no
    // pointer drawn.
    template <class Build>
    auto Show(Build build, FXObject* target) {
        auto scene = build(&screen.app, target);
        screen.Settle();
        GrSetCursor(nullptr);
        return scene;
    }
    // Opens the file of the paths; false (with the test failed) when no picture was asked for or
    // the file cannot be made.
    bool OpenMoves();
    // The pointer's path to the target, one line of the file, sent through the scripted mouse
    // with the buttons held.
    void WalkTo(std::pair<int32_t, int32_t> target, uint32_t buttons = 0);
    // The left button pressed and let go where the pointer is.
    void Click();
    // Ends the file of the paths.
    void CloseMoves();
    // The screen once settled (without a pointer where `hidePointer`), with the ready mark, as
    // the picture's stem with `suffix`.
    void Write(const char* suffix, bool hidePointer = false);

    AppOnScreen screen;
    std::string png;   // the picture asked for
    std::string stem;  // its path without ".png"
    int32_t x = 512;
    int32_t y = 384;
    std::FILE* moves = nullptr;
};

}  // namespace ToolkitTesting
