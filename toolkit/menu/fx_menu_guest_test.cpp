// A menu bar on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-check):
// a bar of two titles ("File", "Edit") above the screen's centre, where the pointer starts, each
// with a pane of two commands, on a black screen with the red ready mark in the top right corner
// and no pointer drawn. The host releases Alt (the bar highlights "File"), presses Return (the
// "File" menu opens with its first entry active), moves the pointer up onto "Edit" in small
// steps (the open menu moves there), presses Escape (back to "Edit" highlighted), presses Return
// and moves down onto "Copy" and clicks: the program prints the command its target gets
// ("command 100 data 77") and ends. Screendumps are taken after the Return, the move and the
// Escape and the second Return. DISABLED_MenuBarOverTheStandIn writes the same four states,
// painted over the stand-in display, to CORVALEN_STAND_IN_PNG with the suffixes ".open1",
// ".open2", ".highlight" and ".open3", and the pointer's two paths (onto "Edit", then onto "Copy")
// as monitor commands to the suffix ".moves", aimed from the laid-out geometry; the script sends
// those. MenuBarScriptOverTheStandIn runs the same scene, keys and moves through the recorded
// console and the scripted mouse on the host. While the guest program runs it prints the menu's
// state, the pointer, grab and focus whenever one of them changes ("trace ..." lines).
// The two guest tests are disabled, so that they run only where the script starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/menu/fx_menubar.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

struct Scene;
// What the guest session prints when no command came: where the menu stood.
Scene* gShown = nullptr;
void PrintState();
// Prints the menu's state, the pointer, the grab and the focus whenever one changes.
void Trace();

// The root: the entries' commands are printed and end the program.
class GuestRoot : public ToolkitTesting::GuestRootWindow {
public:
    using GuestRootWindow::GuestRootWindow;
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_COMMAND && FXSELID(selector) == 100) {
            PrintCommand(selector, argument);
            getApp()->stop(0);
        } else if (type == SEL_TIMEOUT && FXSELID(selector) == 2) {
            Trace();
            (void)getApp()->addTimeout(20, this, 2);
        } else if (type == SEL_TIMEOUT) {
            std::printf("no command came\n");
            PrintState();
            getApp()->stop(1);
        } else {
            return 0;
        }
        std::fflush(stdout);
        return 1;
    }
};

struct Scene {
    FXShell* shell = nullptr;
    FXComposite* box = nullptr;
    FXMenubar* bar = nullptr;
    FXMenuTitle* titles[2] = {};
    FXMenuPane* panes[2] = {};
};

// A black shell over the screen below the ready mark's rows, whose accelerator table takes the
// bar's hot keys (a plain root window has no key handling of its own), holding the bar at
// (400, 300) of the shell, (400, 340) of the screen; the pointer starts below it.
Scene Build(FXApp* app, FXObject* target) {
    Scene scene;
    scene.shell = ToolkitTesting::NewSceneShell(app);
    scene.shell->setAccelTable(new FXAccelTable);
    scene.box = new FXComposite(scene.shell, 0, 400, 300, 140, 24);
    scene.box->setBackColor(0xFF000000);
    scene.bar = new FXMenubar(scene.box);
    const char16_t* names[2] = {u"&File", u"&Edit"};
    const char16_t* entries[2][2] = {{u"Open", u"Close"}, {u"Copy", u"Paste"}};
    for (int i = 0; i < 2; ++i) {
        scene.panes[i] = new FXMenuPane(scene.shell);
        for (int j = 0; j < 2; ++j) {
            auto* command = new FXMenuCommand(scene.panes[i], entries[i][j], nullptr, target,
                                              i == 1 && j == 0 ? 100 : 101 + j);
            command->setUserData(reinterpret_cast<void*>(0x77));
        }
        scene.titles[i] =
            new FXMenuTitle(scene.bar, names[i], nullptr, scene.panes[i], LAYOUT_SIDE_LEFT);
    }
    scene.shell->create();
    for (FXMenuPane* pane : scene.panes) {
        pane->create();
    }
    scene.shell->show();
    scene.box->show();
    scene.bar->position(0, 0, 140, 24);
    scene.titles[0]->position(0, 0, 70, 24);
    scene.titles[1]->position(70, 0, 70, 24);
    scene.bar->show();
    app->core()->setFocusWindow(scene.shell);
    return scene;
}

// A window's rectangle in screen terms (the scene's windows all lie on the screen-sized root).
struct Box {
    int32_t x, y, w, h;
};
Box OnScreen(FXWindow* window) {
    Box box{0, 0, window->getWidth(), window->getHeight()};
    for (FXWindow* w = window; w != nullptr && w->getParent() != nullptr; w = w->getParent()) {
        box.x += w->getX();
        box.y += w->getY();
    }
    return box;
}

// Where the script aims: the centre of "Edit", then the centre of "Copy" in its open pane.
std::pair<int32_t, int32_t> EditTarget(const Scene& scene) {
    const Box title = OnScreen(scene.titles[1]);
    return {title.x + title.w / 2, title.y + title.h / 2};
}
std::pair<int32_t, int32_t> CopyTarget(const Scene& scene) {
    const Box pane = OnScreen(scene.panes[1]);
    FXWindow* copy = scene.panes[1]->getFirst();
    return {pane.x + copy->getX() + copy->getWidth() / 2,
            pane.y + copy->getY() + copy->getHeight() / 2};
}

void PrintState() {
    if (gShown == nullptr) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        FXWindow* first = gShown->panes[i]->getFirst();
        const Box title = OnScreen(gShown->titles[i]);
        const Box pane = OnScreen(gShown->panes[i]);
        std::printf(
            "title %d at %d,%d %dx%d active %d, pane shown %d at %d,%d %dx%d, "
            "first entry active %d\n",
            i, title.x, title.y, title.w, title.h, gShown->titles[i]->isActive() ? 1 : 0,
            gShown->panes[i]->shown() ? 1 : 0, pane.x, pane.y, pane.w, pane.h,
            first != nullptr && first->isActive() ? 1 : 0);
    }
    int32_t x = 0;
    int32_t y = 0;
    GrMousePosition(x, y);
    std::printf("pointer on the screen %d,%d; bar grabbed %d\n", x, y,
                gShown->bar->grabbed() ? 1 : 0);
}

std::string NameOf(FXWindow* window) {
    if (window == nullptr) {
        return "none";
    }
    if (gShown != nullptr) {
        if (window == gShown->bar)
            return "bar";
        for (int i = 0; i < 2; ++i) {
            if (window == gShown->titles[i])
                return "title" + std::to_string(i);
            if (window == gShown->panes[i])
                return "pane" + std::to_string(i);
            int j = 0;
            for (FXWindow* e = gShown->panes[i]->getFirst(); e != nullptr; e = e->getNext(), ++j) {
                if (window == e)
                    return "entry" + std::to_string(i) + std::to_string(j);
            }
        }
    }
    return window->getParent() == nullptr ? "root" : "other";
}

void Trace() {
    static std::string last;
    if (gShown == nullptr) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    GrGetMouseState(x, y, buttons);
    FXAppCore* core = gShown->bar->getApp()->core();
    std::string state =
        "at " + std::to_string(x) + "," + std::to_string(y) + " buttons " + std::to_string(buttons);
    for (int i = 0; i < 2; ++i) {
        state += " t" + std::to_string(i) + (gShown->titles[i]->isActive() ? "A" : "-") +
                 (gShown->panes[i]->shown() ? "S" : "-");
        for (FXWindow* e = gShown->panes[i]->getFirst(); e != nullptr; e = e->getNext()) {
            state += e->isActive() ? "a" : ".";
        }
    }
    state += " grab " + NameOf(core->getGrabWindow()) + " focus " + NameOf(core->getFocusWindow()) +
             " cursor " + NameOf(core->getCursorWindow()) + " popup " +
             NameOf(core->getPopupWindow());
    if (state != last) {
        std::printf("trace %s\n", state.c_str());
        std::fflush(stdout);
        last = state;
    }
}

void Delete(Scene& scene) {
    for (FXMenuPane* pane : scene.panes) {
        delete pane;
    }
    FXAccelTable* table = scene.shell->getAccelTable();
    delete scene.shell;
    delete table;
}

TEST(FXMenuGuest, DISABLED_MenuBarOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    auto* root = new GuestRoot(&app);
    ToolkitTesting::StartOnRoot(app, root);
    (void)app.addTimeout(240000, root, 1);
    (void)app.addTimeout(20, root, 2);
    ToolkitTesting::PaintBlack(root);
    Scene scene = Build(&app, root);
    gShown = &scene;
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    GrSetCursor(nullptr);
    scene.shell->repaint();
    ToolkitTesting::ShowReadyMark();
    std::printf("menu ready\n");
    PrintState();
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    gShown = nullptr;
    Delete(scene);
    delete root;
}

TEST(FXMenuGuest, DISABLED_MenuBarOverTheStandIn) {
    const std::string png = ToolkitTesting::GuestEnv("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    ToolkitTesting::PaintBlack(screen.root);
    Scene scene = Build(&screen.app, screen.root);
    screen.Settle();
    GrSetCursor(nullptr);
    const auto send = [&](FXWindow* to, uint32_t type, uint32_t id, uint32_t code, uint32_t state) {
        FXEvent event;
        event.type = type;
        event.code = code;
        event.state = state;
        to->handle(nullptr, FXSEL(type, id), &event);
        screen.Settle();
    };
    const auto write = [&](const char* suffix) {
        ToolkitTesting::ShowReadyMark();
        const std::string file = png.substr(0, png.size() - 4) + suffix + ".png";
        ASSERT_TRUE(screen.display.framebuffer.WritePng(file));
    };
    // Alt alone, then Return: the first menu open with its first entry active.
    send(scene.bar, SEL_KEY_RELEASE, ID_HOTKEY, 0xFFE9, 0x800);
    send(scene.titles[0], SEL_KEY_RELEASE, 0, 0xFF0D, 0);
    write(".open1");
    // The pointer onto the next title: the menu moves there.
    send(scene.titles[1], SEL_ENTER, 0, 0, 0);
    write(".open2");
    // Escape: the title stays highlighted.
    send(scene.titles[1], SEL_KEY_RELEASE, 0, 0xFF1B, 0);
    write(".highlight");
    // Return again: the second menu open with its first entry active.
    send(scene.titles[1], SEL_KEY_RELEASE, 0, 0xFF0D, 0);
    write(".open3");
    // The two paths from the screen's centre, where the pointer starts.
    int32_t x = 512;
    int32_t y = 384;
    const auto onto = ToolkitTesting::GuestStepsTo(x, y, EditTarget(scene));
    const auto copy = ToolkitTesting::GuestStepsTo(x, y, CopyTarget(scene));
    ASSERT_TRUE(
        ToolkitTesting::WriteGuestMoves(png.substr(0, png.size() - 4) + ".moves", {onto, copy}));
    Delete(scene);
}

// Medium-raw key codes of the console.
constexpr uint8_t kEscape = 1;
constexpr uint8_t kReturn = 28;
constexpr uint8_t kAltL = 56;
constexpr uint8_t kRelease = 0x80;

// The guest session's keys and moves on the host, through the recorded console and the scripted
// mouse: the last click reaches "Copy" and gives one command.
TEST(FXMenuGuest, MenuBarScriptOverTheStandIn) {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    Scene scene = Build(&screen.app, screen.root);
    screen.Settle();
    const auto tap = [&](uint8_t key) {
        for (const uint8_t byte : {key, static_cast<uint8_t>(key | kRelease)}) {
            ASSERT_TRUE(screen.display.console.Type({byte}));
            screen.RunQueued();
            screen.Settle();
        }
    };
    const auto press = [&](uint32_t buttons, int32_t dx, int32_t dy) {
        screen.SendPacket(buttons, dx, dy);
    };
    int32_t x = 0;
    int32_t y = 0;
    GrMousePosition(x, y);
    ASSERT_EQ(x, 512);
    ASSERT_EQ(y, 384);
    tap(kAltL);
    tap(kReturn);
    EXPECT_TRUE(scene.panes[0]->shown());
    for (const auto& [dx, dy] : ToolkitTesting::GuestStepsTo(x, y, EditTarget(scene))) {
        press(0, dx, dy);
    }
    EXPECT_TRUE(scene.panes[1]->shown());
    EXPECT_FALSE(scene.panes[0]->shown());
    tap(kEscape);
    EXPECT_FALSE(scene.panes[1]->shown());
    EXPECT_TRUE(scene.titles[1]->isActive());
    tap(kReturn);
    ASSERT_TRUE(scene.panes[1]->shown());
    for (const auto& [dx, dy] : ToolkitTesting::GuestStepsTo(x, y, CopyTarget(scene))) {
        press(0, dx, dy);
    }
    EXPECT_TRUE(scene.panes[1]->getFirst()->isActive());
    screen.log.clear();
    press(Platform::kMouseLeft, 0, 0);
    press(0, 0, 0);
    screen.Settle();
    std::vector<std::pair<uint32_t, void*>> commands;
    for (const ToolkitTesting::Received& r : screen.log) {
        if (r.window == screen.root && r.type == SEL_COMMAND) {
            commands.emplace_back(r.id, r.argument);
        }
    }
    EXPECT_EQ(commands,
              (std::vector<std::pair<uint32_t, void*>>{{100, reinterpret_cast<void*>(0x77)}}));
    EXPECT_FALSE(scene.panes[1]->shown());
    Delete(scene);
}

}  // namespace CORVALEN_UNIT
}  // namespace
