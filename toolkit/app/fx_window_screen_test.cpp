// Windows over the in-memory framebuffer: their settings written and read back (by Python's
// configparser and by loadSettings), the fatal misuses, and what detach and the destructor leave
// in the graphics layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/window/gr_window.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_id.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/stream_bytes.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// A window whose default size is not its own, so that saveSettings writes it.
class Sized : public FXWindow {
public:
    using FXWindow::FXWindow;
    int32_t getDefaultWidth() override { return 30; }
    int32_t getDefaultHeight(int32_t) override { return 20; }
};

// "X", "Y", "Width", "Height" and "Shown" under the section of the dotted keys; a size equal to
// the default is left out. A window made later with the same keys takes them at create.
TEST(FXWindowSettings, SavedEntriesAreReadBackByConfigparserAndLoadSettings) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* panel = new FXWindow(screen.root, 0, 0, 0, 64, 48);
    panel->setSettingsKey(u"main");
    auto* middle = new FXWindow(panel, 0);  // no key of its own: left out of the section
    auto* list = new Sized(middle, 0, 5, 6, 40, 20);
    list->setSettingsKey(u"list");
    panel->create();
    middle->create();
    list->create();
    list->show();
    list->saveSettings();
    auto* box = new Sized(screen.root, 0, 3, 4, 30, 20);
    box->setSettingsKey(u"box");
    box->saveSettings();

    TestSupport::Sandbox sandbox;
    const std::string file = sandbox.File("registry");
    ASSERT_TRUE(screen.app.reg()->writeFile(FXString(file.c_str(), "")));
    EXPECT_EQ(ToolkitTesting::ReadWithConfigparser(sandbox, file,
                                                   "for s in ('main.list', 'box'):\n"
                                                   "    print(s, sorted(c[s].items()))\n"),
              "main.list [('Shown', '1'), ('Width', '40'), ('X', '5'), ('Y', '6')]\n"
              "box [('Shown', '0'), ('X', '3'), ('Y', '4')]\n");

    auto* again = new FXWindow(middle, 0, 0, 0, 1, 1);
    again->setSettingsKey(u"list");
    again->create();
    EXPECT_EQ(again->getX(), 5);
    EXPECT_EQ(again->getY(), 6);
    EXPECT_EQ(again->getWidth(), 40);
    EXPECT_EQ(again->getHeight(), 1);  // the default height was not written
    EXPECT_TRUE(again->shown());
    // Loaded once: a second create after destroy keeps what the window has now.
    again->destroy();
    again->position(1, 1, 2, 2);
    again->create();
    EXPECT_EQ(again->getX(), 1);
    // Without a key there is nothing to read.
    auto* plain = new FXWindow(middle, 0, 7, 7, 3, 3);
    EXPECT_FALSE(plain->loadSettings());
}

TEST(FXWindowFatal, MisusesStopWithTheirMessages) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    ToolkitTesting::ScopedFatalCatcher catcher;
    auto* shell = new FXWindow(screen.root, 0, 0, 0, 64, 48);
    shell->create();
    auto* a = new FXWindow(shell, 0, 0, 0, 10, 10);
    auto* a1 = new FXWindow(a, 0, 0, 0, 5, 5);
    auto* idle = new FXWindow(shell, 0);
    auto* orphan = new FXWindow(idle, 0);
    a->create();
    a1->create();
    FXVisual* visual = screen.app.getDefaultVisual();
    visual->create();
    // A window always has cursors; null is refused in their place.
    FXCursor arrow(&screen.app, CURSOR_ARROW);
    a->setDefaultCursor(&arrow);
    a->setDragCursor(&arrow);
    const struct {
        const char* message;
        std::function<void()> call;
    } kCases[] = {
        {"FXWindow::setDefaultCursor: NULL cursor argument.\n",
         [&] { a->setDefaultCursor(nullptr); }},
        {"FXWindow::setDragCursor: NULL cursor argument.\n", [&] { a->setDragCursor(nullptr); }},
        {"FXWindow::reparent: NULL parent specified.\n", [&] { a->reparent(nullptr); }},
        {"RecordingWindow::reparent: cannot reparent root window.\n",
         [&] { screen.root->reparent(a); }},
        {"FXWindow::reparent: cannot reparent toplevel window.\n", [&] { shell->reparent(a); }},
        {"FXWindow::reparent: cannot reparent toplevel window.\n",
         [&] { a->reparent(screen.root); }},
        {"FXWindow::reparent: new parent is child of window.\n", [&] { a->reparent(a1); }},
        {"FXWindow::reparent: new parent is child of window.\n", [&] { a->reparent(a); }},
        {"FXWindow::reparent: new parent not created yet.\n", [&] { a->reparent(idle); }},
        {"FXWindow::reparent: window not created yet.\n", [&] { idle->reparent(a); }},
        {"FXWindow::create: trying to create window before creating parent window.\n",
         [&] { orphan->create(); }},
        {"FXWindow::setVisual: visual should be set before calling create()\n",
         [&] { a->setVisual(visual); }},
        {"FXVisual::setMaxColors: CORE(visual) already initialized.\n",
         [&] { visual->setMaxColors(16); }},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ToolkitTesting::FatalMessage(c.call), c.message);
    }
    // The same parent again changes nothing.
    a1->reparent(a);
    EXPECT_EQ(a1->getParent(), a);
    EXPECT_EQ(visual->getDepth(), 16u);
}

// A detached window's surface stays in the graphics layer, but without an owner: input over it
// reaches no window, and the surface leaves the tree when the window is deleted.
TEST(FXWindowDetach, TheSurfaceForgetsTheWindowAndGoesWithIt) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    ToolkitTesting::RecordingWindow* window = screen.Child(0, 0, 64, 48);
    screen.Settle();
    GrWindow* surface = window->surface();
    ASSERT_EQ(surface->owner, window);
    window->detach();
    EXPECT_EQ(window->surface(), nullptr);
    EXPECT_FALSE(window->isCreated());
    EXPECT_EQ(surface->owner, nullptr);
    EXPECT_EQ(surface->parent, GrRootWindow());
    screen.log.clear();
    screen.SendPacket(0, 3, -2);
    for (const auto& received : screen.log) {
        EXPECT_NE(received.window, window) << received.type;
    }
    // Deleting the window takes the surface out of the tree.
    screen.windows.erase(screen.windows.end() - 1);
    for (GrWindow* w = GrRootWindow()->firstChild; w != nullptr; w = w->next) {
        EXPECT_NE(w, surface);
    }
    screen.SendPacket(0, -3, 2);
}

// A loaded visual has the options and the depth that were saved.
TEST(FXVisualStream, LoadReadsBackOptionsAndDepth) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    FXVisual visual(&screen.app, 5, 32);
    visual.create();
    ASSERT_EQ(visual.getDepth(), 16u);
    FXMemoryStream store(&screen.app);
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    store.saveObject(&visual);
    const uint32_t written = store.position();
    std::string bytes = ToolkitTesting::Taken(store);
    bytes.resize(written);
    ToolkitTesting::LoadStream load(bytes, &screen.app);
    FXObject* loaded = nullptr;
    load->loadObject(loaded);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXVisual*>(loaded);
    EXPECT_EQ(copy->getOptions(), 5u);
    EXPECT_EQ(copy->getDepth(), 16u);
    EXPECT_EQ(copy->getApp(), &screen.app);
    EXPECT_EQ(copy->id(), nullptr);
    delete copy;
}

// Windowless from the window down: the surfaces are destroyed, the parent paints them.
TEST(FXWindowWindowless, MakeWindowlessDestroysTheSurfacesBelow) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* panel = new FXWindow(screen.root, 0, 0, 0, 64, 48);
    auto* group = new FXWindow(panel, 0, 2, 2, 30, 30);
    auto* leaf = new FXWindow(group, 0, 1, 1, 5, 5);
    for (FXWindow* window : {panel, group, leaf}) {
        window->create();
    }
    group->makeWindowless();
    for (FXWindow* window : {group, leaf}) {
        EXPECT_EQ(window->surface(), nullptr);
        EXPECT_TRUE(window->isWindowless());
        EXPECT_NE(window->flags() & FLAG_WINDOWLESS_CHILDREN, 0u);
    }
    EXPECT_NE(panel->flags() & FLAG_HAS_WINDOWLESS, 0u);
    EXPECT_NE(group->flags() & FLAG_HAS_WINDOWLESS, 0u);
    EXPECT_EQ(panel->surface()->firstChild, nullptr);
    // A windowless window asks its parent where the pointer is.
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    int32_t px = 0;
    int32_t py = 0;
    ASSERT_TRUE(panel->getCursorPosition(px, py, buttons));
    ASSERT_TRUE(leaf->getCursorPosition(x, y, buttons));
    EXPECT_EQ(x, px - 3);
    EXPECT_EQ(y, py - 3);
}

// The mouse grab passes from window to window, the one that loses it is told; grabbing while
// not shown warns and goes ahead; the keyboard grab is the posted popup.
TEST(FXWindowGrab, GrabsPassOnAndTellTheLoser) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    ToolkitTesting::RecordingWindow* first = screen.Child(0, 0, 30, 30);
    auto* hidden = new FXWindow(screen.root, 0, 30, 0, 30, 30);
    hidden->create();
    first->grab();
    EXPECT_TRUE(first->grabbed());
    screen.log.clear();
    testing::internal::CaptureStderr();
    hidden->grab();
    hidden->grabKeyboard();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FXWindow::grab: Window is not visible.\n"
              "FXWindow::grabKeyboard: Window is not visible.\n");
    ASSERT_EQ(screen.Of(SEL_UNGRABBED).size(), 1u);
    EXPECT_EQ(screen.Of(SEL_UNGRABBED)[0].window, first);
    EXPECT_TRUE(hidden->grabbed());
    EXPECT_FALSE(first->grabbed());
    EXPECT_TRUE(hidden->grabbedKeyboard());
    hidden->ungrab();
    hidden->ungrabKeyboard();
    EXPECT_EQ(screen.app.core()->getGrabWindow(), nullptr);
    EXPECT_FALSE(hidden->grabbedKeyboard());
    // Before create, nothing.
    auto* idle = new FXWindow(screen.root, 0);
    idle->grab();
    EXPECT_FALSE(idle->grabbed());
}

}  // namespace CORVALEN_UNIT
}  // namespace
