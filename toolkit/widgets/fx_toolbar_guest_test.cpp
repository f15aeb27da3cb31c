// A tool bar on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-check):
// a 400 x 300 dock site at (300, 340) of the screen holding a tool bar on its top side (a grip
// and a blue and a green box of 40 x 24) and a slate body that fills the rest, on a black screen
// with the red ready mark in the top right corner and no pointer drawn. The bar has a dock site
// but no wet dock window, so a drag away from every edge keeps it where it is. The host moves the
// pointer onto the grip, holds the button and drags the bar's corner near the site's left edge:
// the outline shows in XOR, snapped to the left side; at the release the bar docks on the left.
// The program prints "docked SIDE" when the bar docks and ends 3 s later; the host takes a
// screendump during the drag and one after the release.
// DISABLED_ToolbarOverTheStandIn runs the same scene and input on the host (scripted mouse) and
// writes the two states to CORVALEN_STAND_IN_PNG with the suffixes ".dragging" and ".docked", and
// the pointer's two paths (onto the grip, then the drag) as monitor commands to ".moves".
// Disabled, so that they run only where the script starts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_toolbar.h"
#include "toolkit/widgets/fx_toolbar_grip.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

// The root only ends the program: soon after the bar docks, or at the long timeout.
class GuestRoot : public ToolkitTesting::GuestRootWindow {
public:
    using GuestRootWindow::GuestRootWindow;
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) == SEL_TIMEOUT) {
            return EndAtTimeout(selector, "the bar never docked");
        }
        return 0;
    }
};

// A tool bar that says where it docks, and then lets the program end.
class TellingToolbar : public FXToolbar {
public:
    TellingToolbar(FXComposite* site, FXObject* ender)
        : FXToolbar(site, static_cast<FXComposite*>(nullptr), 0), ender_(ender) {}
    void dock(uint32_t side, FXWindow* sibling) override {
        FXToolbar::dock(side, sibling);
        std::printf("docked %u\n", side);
        std::fflush(stdout);
        if (ender_ != nullptr) {
            (void)getApp()->addTimeout(3000, ender_, ToolkitTesting::GuestRootWindow::kEnd);
        }
    }

private:
    FXObject* ender_;
};

class Colour : public FXFrame {
public:
    Colour(FXComposite* parent, FXColor color, uint32_t hints, int32_t w, int32_t h)
        : FXFrame(parent, hints), w_(w), h_(h) {
        setBackColor(color);
    }
    int32_t getDefaultWidth() override { return w_; }
    int32_t getDefaultHeight(int32_t) override { return h_; }

private:
    int32_t w_;
    int32_t h_;
};

struct Scene {
    FXShell* shell = nullptr;
    FXPacker* site = nullptr;
    FXToolbar* bar = nullptr;
    FXToolbarGrip* grip = nullptr;
};

// A black shell below the ready mark's rows; the dock site at (300, 300) of the shell, (300, 340)
// of the screen.
Scene Build(FXApp* app, FXObject* ender) {
    Scene scene;
    scene.shell = ToolkitTesting::NewSceneShell(app);
    scene.site = new FXPacker(scene.shell, 0);
    scene.site->setBackColor(0xFF000000);
    scene.bar = new TellingToolbar(scene.site, ender);
    scene.bar->setBackColor(0xFF404040);
    scene.grip = new FXToolbarGrip(scene.bar, scene.bar, ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    new Colour(scene.bar, 0xFFC02020, 0, 40, 24);
    new Colour(scene.bar, 0xFF20C020, 0, 40, 24);
    new Colour(scene.site, 0xFF805030, LAYOUT_FILL_X | LAYOUT_FILL_Y, 10, 10);
    scene.site->show();
    scene.bar->show();
    scene.shell->create();
    scene.shell->show();
    scene.site->position(300, 300, 400, 300);
    scene.site->layout();
    return scene;
}

// The middle of the grip on the screen.
std::pair<int32_t, int32_t> GripPoint(const Scene& scene) {
    int16_t x = static_cast<int16_t>(scene.grip->getWidth() / 2);
    int16_t y = static_cast<int16_t>(scene.grip->getHeight() / 2);
    scene.grip->mapToRoot(x, y);
    return {x, y};
}

TEST(FXToolbarGuest, DISABLED_ToolbarOnTheConsole) {
    ToolkitTesting::RunSceneOnConsole<GuestRoot>("toolbar ready", Build);
}

TEST(FXToolbarGuest, DISABLED_ToolbarOverTheStandIn) {
    ToolkitTesting::GuestStandIn stand;
    Scene scene = stand.Show(Build, nullptr);
    ASSERT_TRUE(stand.OpenMoves());
    const std::pair<int32_t, int32_t> grip = GripPoint(scene);
    stand.WalkTo(grip);
    stand.screen.SendPacket(Platform::kMouseLeft);
    // The bar's corner 5 pixels in from the site's left edge, 110 below its top.
    stand.WalkTo({grip.first + 5, grip.second + 110}, Platform::kMouseLeft);
    stand.CloseMoves();
    ASSERT_TRUE(scene.grip->isDragging());
    ASSERT_TRUE(scene.bar->wouldDock());
    ASSERT_EQ(scene.bar->wouldDockSide(), LAYOUT_SIDE_LEFT);
    stand.Write(".dragging", true);
    stand.screen.SendPacket(0);
    ASSERT_EQ(scene.bar->getDockingSide(), LAYOUT_SIDE_LEFT);
    ASSERT_FALSE(scene.bar->dragOutlineShown());
    stand.Write(".docked", true);
    delete scene.shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
