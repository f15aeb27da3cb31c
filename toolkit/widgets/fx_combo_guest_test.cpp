// A combo box on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-check):
// a combo box of "red", "green" and "blue" above the screen's centre, where the pointer starts,
// on a black screen with the red ready mark in the top right corner and no pointer drawn. The
// host moves the pointer onto the arrow and clicks (the pane opens), moves onto "green" and
// clicks (the label is chosen, the pane closes), types "x" and Return: the program prints the
// commands its target gets ("command green", "command greenx") and ends after the second.
// Screendumps are taken after each click and after the "x". DISABLED_ComboOverTheStandIn runs
// the same scene and input on the host (scripted mouse, recorded console) and writes the three
// states to CORVALEN_STAND_IN_PNG with the suffixes ".open", ".chosen" and ".typed", and the
// pointer's two paths as monitor commands to ".moves".
// Disabled, so that they run only where the script starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_menu_button.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/widgets/fx_combo_box.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_popup.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

// The root: the combo box's commands are printed; the second ends the program.
class GuestRoot : public ToolkitTesting::GuestRootWindow {
public:
    using GuestRootWindow::GuestRootWindow;
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_COMMAND && FXSELID(selector) == 100) {
            std::printf(
                "command %s\n",
                ToolkitTesting::U8(FXString(static_cast<const char16_t*>(argument))).c_str());
            std::fflush(stdout);
            if (++commands == 2) {
                getApp()->stop(0);
            }
            return 1;
        }
        if (type == SEL_TIMEOUT) {
            return EndAtTimeout(selector, "no second command came");
        }
        return 0;
    }
    int commands = 0;
};

struct Scene {
    FXShell* shell = nullptr;
    FXComboBox* combo = nullptr;
};

// A black shell over the screen below the ready mark's rows; the combo box at (400, 300) of
// the shell, (400, 340) of the screen. The cursor does not blink, so pictures are steady.
Scene Build(FXApp* app, FXObject* target) {
    app->setBlinkSpeed(100000000);
    Scene scene;
    scene.shell = ToolkitTesting::NewSceneShell(app);
    scene.combo = new FXComboBox(scene.shell, 10, 3, target, 100);
    for (const char16_t* item : {u"red", u"green", u"blue"}) {
        scene.combo->appendItem(FXString(item));
    }
    scene.shell->create();
    scene.shell->show();
    scene.combo->position(400, 300, 150, 24);
    app->core()->setFocusWindow(scene.shell);
    return scene;
}

// The two targets: the arrow's centre, then the second row of the open pane.
std::pair<int32_t, int32_t> ArrowTarget(const Scene& scene) {
    FXMenuButton* arrow = scene.combo->menuButton();
    return {scene.shell->getX() + scene.combo->getX() + arrow->getX() + arrow->getWidth() / 2,
            scene.shell->getY() + scene.combo->getY() + arrow->getY() + arrow->getHeight() / 2};
}
std::pair<int32_t, int32_t> RowTarget(const Scene& scene) {
    FXPopup* pane = scene.combo->dropDown();
    FXList* list = scene.combo->listBox();
    const int32_t lh = list->getListHeight();
    return {pane->getX() + list->getX() + 20, pane->getY() + list->getY() + lh + lh / 2};
}

TEST(FXComboGuest, DISABLED_ComboOnTheConsole) {
    ToolkitTesting::RunSceneOnConsole<GuestRoot>("combo ready", Build);
}

TEST(FXComboGuest, DISABLED_ComboOverTheStandIn) {
    ToolkitTesting::GuestStandIn stand;
    ASSERT_TRUE(stand.screen.display.console.ready());
    Scene scene = stand.Show(Build, stand.screen.root);
    ASSERT_TRUE(stand.OpenMoves());
    stand.WalkTo(ArrowTarget(scene));
    stand.Click();
    ASSERT_TRUE(scene.combo->isPaneShown());
    stand.Write(".open");
    stand.WalkTo(RowTarget(scene));
    stand.CloseMoves();
    stand.Click();
    ASSERT_FALSE(scene.combo->isPaneShown());
    stand.Write(".chosen");
    stand.screen.Tap(45);  // x
    stand.Write(".typed");
    delete scene.shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
