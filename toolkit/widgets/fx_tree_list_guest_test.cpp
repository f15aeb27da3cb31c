// A tree list on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-check):
// a 300 x 200 tree list with boxes, lines and root connectors at (300, 340) of the screen, holding
// "Disks" (children "sda" and "sdb") and "Volumes" (child "root"), both collapsed, "Disks" the
// current item, on a black screen with the red ready mark in the top right corner and no pointer
// drawn. The host moves the pointer onto the expander box of "Disks" and clicks (the subtree
// opens, the current item stays), then types Down (the current item moves to "sda") and Right
// ("sda" has no children: the current item moves on to "sdb"). The program prints what its target
// hears ("expanded NAME", "collapsed NAME", "changed NAME") and ends 3 s after the second change;
// the host takes a screendump after each step.
// DISABLED_TreeListOverTheStandIn runs the same scene and input on the host (scripted mouse,
// recorded console) and writes the three states to CORVALEN_STAND_IN_PNG with the suffixes
// ".expanded", ".down" and ".right", and the pointer's path onto the box as monitor commands to
// ".moves".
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
#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/widgets/fx_tree_list.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

constexpr uint32_t kTreeId = 100;

// Keys on the console, as the kernel's key codes.
constexpr uint8_t kDown = 108;
constexpr uint8_t kRight = 106;

// The root: the list's expansions and changes of the current item are printed; the second change
// ends the program soon after.
class GuestRoot : public ToolkitTesting::GuestRootWindow {
public:
    using GuestRootWindow::GuestRootWindow;
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (FXSELID(selector) == kTreeId &&
            (type == SEL_EXPANDED || type == SEL_COLLAPSED || type == SEL_CHANGED)) {
            const auto* item = static_cast<const FXTreeItem*>(argument);
            const char* what = type == SEL_EXPANDED    ? "expanded"
                               : type == SEL_COLLAPSED ? "collapsed"
                                                       : "changed";
            std::printf("%s %s\n", what,
                        item != nullptr ? ToolkitTesting::U8(item->getText()).c_str() : "-");
            std::fflush(stdout);
            if (type == SEL_CHANGED && ++changes == 2) {
                (void)getApp()->addTimeout(3000, this, kEnd);
            }
            return 1;
        }
        if (type == SEL_TIMEOUT) {
            return EndAtTimeout(selector, "no second change came");
        }
        return 0;
    }
    int changes = 0;
};

struct Scene {
    FXShell* shell = nullptr;
    FXTreeList* list = nullptr;
    FXTreeItem* disks = nullptr;
};

// A black shell over the screen below the ready mark's rows; the list at (300, 300) of the shell,
// (300, 340) of the screen, with the focus.
Scene Build(FXApp* app, FXObject* target) {
    Scene scene;
    scene.shell = ToolkitTesting::NewSceneShell(app);
    scene.list = new FXTreeList(scene.shell, 0, target, kTreeId,
                                TREELIST_SELECT_EXTENDED | TREELIST_BOXES | TREELIST_LINES |
                                    TREELIST_ROOT_CONNECTORS | VSCROLLER_NEVER | HSCROLLER_NEVER);
    scene.disks = scene.list->addItemLast(nullptr, FXString(u"Disks"));
    (void)scene.list->addItemLast(scene.disks, FXString(u"sda"));
    (void)scene.list->addItemLast(scene.disks, FXString(u"sdb"));
    FXTreeItem* volumes = scene.list->addItemLast(nullptr, FXString(u"Volumes"));
    (void)scene.list->addItemLast(volumes, FXString(u"root"));
    scene.list->setCurrentItem(scene.disks);
    scene.shell->create();
    scene.shell->show();
    scene.list->position(300, 300, 300, 200);
    app->core()->setFocusWindow(scene.shell);
    scene.list->setFocus();
    return scene;
}

// The centre of the expander box of "Disks" on the screen, found through the list's own hit test.
std::pair<int32_t, int32_t> BoxTarget(const Scene& scene) {
    int32_t sumX = 0;
    int32_t sumY = 0;
    int32_t count = 0;
    for (int32_t y = 0; y < scene.list->getHeight(); ++y) {
        for (int32_t x = 0; x < scene.list->getWidth(); ++x) {
            if (scene.list->getItemAt(x, y) == scene.disks &&
                scene.list->getItemPart(scene.disks, x, y) == 3) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (count == 0) {
        return {-1, -1};
    }
    return {scene.shell->getX() + scene.list->getX() + sumX / count,
            scene.shell->getY() + scene.list->getY() + sumY / count};
}

TEST(FXTreeListGuest, DISABLED_TreeListOnTheConsole) {
    ToolkitTesting::RunSceneOnConsole<GuestRoot>("tree ready", Build);
}

TEST(FXTreeListGuest, DISABLED_TreeListOverTheStandIn) {
    ToolkitTesting::GuestStandIn stand;
    ASSERT_TRUE(stand.screen.display.console.ready());
    // A target that takes nothing, as the guest's root takes no button events.
    FXObject target;
    Scene scene = stand.Show(Build, &target);
    const std::pair<int32_t, int32_t> box = BoxTarget(scene);
    ASSERT_GE(box.first, 0) << "no expander box found on \"Disks\"";
    ASSERT_TRUE(stand.OpenMoves());
    stand.WalkTo(box);
    stand.CloseMoves();
    stand.Click();
    ASSERT_TRUE(scene.disks->isExpanded());
    ASSERT_EQ(scene.list->getCurrentItem(), scene.disks);
    stand.Write(".expanded");
    stand.screen.Tap(kDown);
    ASSERT_EQ(ToolkitTesting::U8(scene.list->getCurrentItem()->getText()), "sda");
    stand.Write(".down");
    stand.screen.Tap(kRight);
    ASSERT_EQ(ToolkitTesting::U8(scene.list->getCurrentItem()->getText()), "sdb");
    stand.Write(".right");
    delete scene.shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
