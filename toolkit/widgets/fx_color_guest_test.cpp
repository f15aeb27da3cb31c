// The colour selector's picker on a real console, run by hand inside the Linux guest
// (scripts/guest-toolkit-check): a colour selector at (200, 200) of a black screen with the red
// ready mark in the top right corner and no pointer drawn. The host moves the pointer onto the
// picker and clicks (the picker arms), moves it into the wheel's dial and clicks again: the
// program prints the colour the selector took ("picked R G B") and ends 2 s later. The host
// compares it with its screendump's pixel under the pointer in the screen's 5-6-5 values.
// DISABLED_PickerOverTheStandIn runs the same scene and input on the host (scripted mouse) and
// writes the pointer's two paths as monitor commands, one line each, and the point picked to
// CORVALEN_STAND_IN_PNG's ".moves", and the screen after the pick to CORVALEN_STAND_IN_PNG.
// Disabled, so that they run only where the script starts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/widgets/fx_color_selector.h"
#include "toolkit/widgets/fx_color_wheel.h"
#include "toolkit/widgets/fx_picker.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

constexpr uint32_t kSelectorId = 100;
// The root: the selector's command after a pick is printed and ends the program soon after.
class GuestRoot : public ToolkitTesting::GuestRootWindow {
public:
    using GuestRootWindow::GuestRootWindow;
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (FXSELID(selector) == kSelectorId && type == SEL_COMMAND) {
            const auto color = static_cast<FXColor>(reinterpret_cast<uintptr_t>(argument));
            std::printf("picked %u %u %u\n", fxredval(color), fxgreenval(color), fxblueval(color));
            std::fflush(stdout);
            (void)getApp()->addTimeout(2000, this, kEnd);
            return 1;
        }
        if (type == SEL_TIMEOUT) {
            return EndAtTimeout(selector, "no pick came");
        }
        return 0;
    }
};

struct Scene {
    FXShell* shell = nullptr;
    FXColorSelector* selector = nullptr;
};

Scene Build(FXApp* app, FXObject* target) {
    Scene scene;
    scene.shell = ToolkitTesting::NewSceneShell(app);
    scene.selector = new FXColorSelector(scene.shell, target, kSelectorId);
    scene.selector->show();
    scene.selector->setRGBA(0xFF204060u);
    scene.shell->create();
    scene.shell->show();
    scene.selector->position(200, 160, 480, 360);
    return scene;
}

// A window's point on the screen.
std::pair<int32_t, int32_t> OnScreen(FXApp* app, FXWindow* window, int32_t x, int32_t y) {
    int32_t sx = 0;
    int32_t sy = 0;
    app->core()->getRootWindow()->translateCoordinatesFrom(sx, sy, window, x, y);
    return {sx, sy};
}

// The picker's centre, and a point of the dial a quarter of the way in from its right edge.
std::pair<int32_t, int32_t> PickerPoint(FXApp* app, const Scene& scene) {
    FXPicker* picker = scene.selector->picker();
    return OnScreen(app, picker, picker->getWidth() / 2, picker->getHeight() / 2);
}

std::pair<int32_t, int32_t> DialPoint(FXApp* app, const Scene& scene) {
    FXColorWheel* wheel = scene.selector->wheel();
    const int32_t side = wheel->getDial()->getWidth();
    return OnScreen(app, wheel, wheel->getDialX() + side * 3 / 4, wheel->getDialY() + side / 3);
}

TEST(FXColorGuest, DISABLED_PickerOnTheConsole) {
    ToolkitTesting::RunSceneOnConsole<GuestRoot>("picker ready", Build);
}

TEST(FXColorGuest, DISABLED_PickerOverTheStandIn) {
    ToolkitTesting::GuestStandIn stand;
    FXObject target;
    Scene scene = stand.Show(Build, &target);
    ASSERT_TRUE(stand.OpenMoves());
    stand.WalkTo(PickerPoint(&stand.screen.app, scene));
    stand.Click();
    ASSERT_EQ(scene.selector->picker()->getState(), STATE_DOWN);
    const std::pair<int32_t, int32_t> point = DialPoint(&stand.screen.app, scene);
    stand.WalkTo(point);
    stand.Click();
    std::fprintf(stand.moves, "point %d %d\n", point.first, point.second);
    stand.CloseMoves();
    ASSERT_EQ(scene.selector->picker()->getState(), STATE_UP);
    stand.Write("");
    const FXColor picked = scene.selector->getRGBA();

    std::printf("picked %u %u %u\n", fxredval(picked), fxgreenval(picked), fxblueval(picked));
    delete scene.shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
