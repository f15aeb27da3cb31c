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
#include "graphics/cursor/gr_cursor.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/widgets/fx_tree_list.h"
#include "toolkit/widgets/testing/guest_scene.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

constexpr uint32_t kTreeId = 100;
constexpr uint32_t kEnd = 2;

// Keys on the console, as the kernel's key codes.
constexpr uint8_t kDown = 108;
constexpr uint8_t kRight = 106;
constexpr uint8_t kRelease = 0x80;

std::string Narrow(const FXString& text) {
    std::string out;
    for (const char16_t* at = text.text(); at != nullptr && *at != 0; ++at) {
        out += static_cast<char>(*at);
    }
    return out;
}

// The root: the list's expansions and changes of the current item are printed; the second change
// ends the program soon after.
class GuestRoot : public FXWindow {
public:
    explicit GuestRoot(FXApp* app)
        : FXWindow(app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE) {}
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (FXSELID(selector) == kTreeId &&
            (type == SEL_EXPANDED || type == SEL_COLLAPSED || type == SEL_CHANGED)) {
            const auto* item = static_cast<const FXTreeItem*>(argument);
            const char* what = type == SEL_EXPANDED    ? "expanded"
                               : type == SEL_COLLAPSED ? "collapsed"
                                                       : "changed";
            std::printf("%s %s\n", what, item != nullptr ? Narrow(item->getText()).c_str() : "-");
            std::fflush(stdout);
            if (type == SEL_CHANGED && ++changes == 2) {
                (void)getApp()->addTimeout(3000, this, kEnd);
            }
            return 1;
        }
        if (type == SEL_TIMEOUT) {
            if (FXSELID(selector) != kEnd) {
                std::printf("no second change came\n");
                std::fflush(stdout);
            }
            getApp()->stop(FXSELID(selector) == kEnd ? 0 : 1);
            return 1;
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
    scene.shell = new FXShell(app, 0, 0, 40, 1024, 728);
    scene.shell->setBackColor(0xFF000000);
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
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    auto* root = new GuestRoot(&app);
    ToolkitTesting::StartOnRoot(app, root);
    (void)app.addTimeout(240000, root, 1);
    ToolkitTesting::PaintBlack(root);
    Scene scene = Build(&app, root);
    ToolkitTesting::ShowSceneReady(app, scene.shell);
    std::printf("tree ready\n");
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete scene.shell;
    delete root;
}

TEST(FXTreeListGuest, DISABLED_TreeListOverTheStandIn) {
    const std::string png = Env("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    ASSERT_TRUE(screen.display.console.ready());
    ToolkitTesting::PaintBlack(screen.root);
    // A target that takes nothing, as the guest's root takes no button events.
    FXObject target;
    Scene scene = Build(&screen.app, &target);
    screen.Settle();
    GrSetCursor(nullptr);
    const std::string stem = png.substr(0, png.size() - 4);
    const auto write = [&](const char* suffix) {
        screen.Settle();
        ToolkitTesting::ShowReadyMark();
        ASSERT_TRUE(screen.display.framebuffer.WritePng(stem + suffix + ".png"));
    };
    const auto move = [&](int32_t dx, int32_t dy) {
        ASSERT_TRUE(screen.mouse().SendPs2(0, dx, dy));
        screen.RunQueued();
    };
    const auto tap = [&](uint8_t key) {
        for (const uint8_t byte : {key, static_cast<uint8_t>(key | kRelease)}) {
            ASSERT_TRUE(screen.display.console.Type({byte}));
            screen.RunQueued();
            screen.Settle();
        }
    };
    const std::pair<int32_t, int32_t> box = BoxTarget(scene);
    ASSERT_GE(box.first, 0) << "no expander box found on \"Disks\"";
    int32_t x = 512;
    int32_t y = 384;
    std::FILE* moves = std::fopen((stem + ".moves").c_str(), "w");
    ASSERT_NE(moves, nullptr);
    for (const auto& [dx, dy] : ToolkitTesting::GuestStepsTo(x, y, box)) {
        std::fprintf(moves, "mouse_move %d %d;", dx, dy);
        move(dx, dy);
    }
    std::fprintf(moves, "\n");
    std::fclose(moves);
    ASSERT_TRUE(screen.mouse().SendPs2(Platform::kMouseLeft, 0, 0));
    screen.RunQueued();
    ASSERT_TRUE(screen.mouse().SendPs2(0, 0, 0));
    screen.RunQueued();
    ASSERT_TRUE(scene.disks->isExpanded());
    ASSERT_EQ(scene.list->getCurrentItem(), scene.disks);
    write(".expanded");
    tap(kDown);
    ASSERT_EQ(Narrow(scene.list->getCurrentItem()->getText()), "sda");
    write(".down");
    tap(kRight);
    ASSERT_EQ(Narrow(scene.list->getCurrentItem()->getText()), "sdb");
    write(".right");
    delete scene.shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
