// A splitter on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-check):
// three coloured panes of default widths 100, 120 and 140 in a 400 x 200 splitter (no tracking)
// at (300, 340) of the screen, on a black screen with the red ready mark in the top right corner
// and no pointer drawn. The host moves the pointer onto the bar after the first pane, holds the
// button, drags 60 pixels to the right and lets go: the inverted bar follows the pointer and the
// panes move at the release. The program prints what its target hears ("changed", "command")
// and ends 3 s after the command; the host takes a screendump before that.
// DISABLED_SplitterOverTheStandIn runs the same scene and input on the host (scripted mouse) and
// writes the state after the release to CORVALEN_STAND_IN_PNG with the suffix ".dragged", and the
// pointer's two paths (onto the bar, then the drag) as monitor commands to ".moves".
// Disabled, so that they run only where the script starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/widgets/fx_splitter.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

constexpr uint32_t kSplitterId = 100;

// The root: the splitter's notifications are printed; the command ends the program soon after.
class GuestRoot : public ToolkitTesting::GuestRootWindow {
public:
    using GuestRootWindow::GuestRootWindow;
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        const uint32_t type = FXSELTYPE(selector);
        if ((type == SEL_CHANGED || type == SEL_COMMAND) && FXSELID(selector) == kSplitterId) {
            std::printf("%s\n", type == SEL_CHANGED ? "changed" : "command");
            std::fflush(stdout);
            if (type == SEL_COMMAND) {
                (void)getApp()->addTimeout(3000, this, kEnd);
            }
            return 1;
        }
        if (type == SEL_TIMEOUT) {
            return EndAtTimeout(selector, "no command came");
        }
        return 0;
    }
};

class Pane : public FXFrame {
public:
    Pane(FXComposite* parent, int32_t width, FXColor color) : FXFrame(parent, 0), width_(width) {
        setBackColor(color);
    }
    int32_t getDefaultWidth() override { return width_; }

private:
    int32_t width_;
};

struct Scene {
    FXShell* shell = nullptr;
    FXSplitter* splitter = nullptr;
};

// A black shell over the screen below the ready mark's rows; the splitter at (300, 300) of the
// shell, (300, 340) of the screen.
Scene Build(FXApp* app, FXObject* target) {
    Scene scene;
    scene.shell = ToolkitTesting::NewSceneShell(app);
    scene.splitter = new FXSplitter(scene.shell, target, kSplitterId, 0);
    new Pane(scene.splitter, 100, 0xFF2020C0);
    new Pane(scene.splitter, 120, 0xFF20C020);
    new Pane(scene.splitter, 140, 0xFFC02020);
    scene.shell->create();
    scene.shell->show();
    scene.splitter->position(300, 300, 400, 200);
    return scene;
}

// Into the bar after the first pane (x 100..103 of the splitter), halfway down.
std::pair<int32_t, int32_t> BarTarget(const Scene& scene) {
    return {scene.shell->getX() + scene.splitter->getX() + 101,
            scene.shell->getY() + scene.splitter->getY() + 100};
}

TEST(FXSplitterGuest, DISABLED_SplitterOnTheConsole) {
    ToolkitTesting::RunSceneOnConsole<GuestRoot>("splitter ready", Build);
}

TEST(FXSplitterGuest, DISABLED_SplitterOverTheStandIn) {
    ToolkitTesting::GuestStandIn stand;
    // A target that takes nothing, as the guest's root takes no button events.
    FXObject target;
    Scene scene = stand.Show(Build, &target);
    ASSERT_TRUE(stand.OpenMoves());
    stand.WalkTo(BarTarget(scene));
    stand.screen.SendPacket(Platform::kMouseLeft);
    stand.WalkTo({stand.x + 60, stand.y}, Platform::kMouseLeft);
    stand.CloseMoves();
    stand.screen.SendPacket(0);
    ASSERT_EQ(scene.splitter->getFirst()->getWidth(), 160);
    stand.Write(".dragged");
    delete scene.shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
