// Top windows in their real frames on an MDI client over the stand-in screen: the frame is made
// hidden and shown by showPlacement around the window's rectangle; minimising hides the shells
// the window owns and restoring shows exactly those again; the window's own popup keeps its frame
// active; raising a frame that only its own dialogs cover does nothing; the frame's close asks the
// top window; decorations reach the frame; and dialogs nest, the outer one getting the focus back.
#include "toolkit/layout/fx_top_mdi_child.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/window/fx_dialog_box.h"
#include "toolkit/window/fx_popup.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

constexpr uint32_t kFramed = DECOR_MASK & ~0x400000u;  // every decoration but resizing

// The screen with an MDI client filling it, as the root window has.
struct Desktop {
    Desktop() : screen(ToolkitTesting::SceneScreen()) {
        client = new FXMDIClient(screen.root, 0x78000, 0, 0, 320, 200);
        client->create();
        client->show();
        screen.app.core()->setRootMDIClient(client);
    }
    ~Desktop() {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            delete *it;
        }
        // As the root window does: the shared window menu, which sends to the client, goes
        // before the client.
        delete screen.app.core()->getWindowMenu();
        screen.app.core()->setRootMDIClient(nullptr);
        delete client;
    }
    FXTopWindow* Top(int32_t x, int32_t y, int32_t w, int32_t h, FXWindow* owner = nullptr,
                     uint32_t options = kFramed) {
        FXTopWindow* made = owner != nullptr
                                ? new FXTopWindow(owner, u"Owned", nullptr, nullptr, options, x, y,
                                                  w, h, 0, 0, 0, 0, 0, 0)
                                : new FXTopWindow(&screen.app, u"Top", nullptr, nullptr, options, x,
                                                  y, w, h, 0, 0, 0, 0, 0, 0);
        windows.push_back(made);
        return made;
    }
    AppOnScreen screen;
    FXMDIClient* client = nullptr;
    std::vector<FXTopWindow*> windows;
};

std::array<int32_t, 4> RectOf(const FXWindow* window) {
    return {window->getX(), window->getY(), window->getWidth(), window->getHeight()};
}

FXTopMDIChild* FrameOf(FXTopWindow* window) {
    return static_cast<FXTopMDIChild*>(window->frame());
}

TEST(FXTopMDIChild, MadeHiddenAroundTheWindowAndShownByShowPlacement) {
    Desktop desktop;
    FXTopWindow* window = desktop.Top(40, 50, 120, 80);
    window->create();
    FXTopMDIChild* frame = FrameOf(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getParent(), desktop.client);
    EXPECT_EQ(frame->topWindow(), window);
    EXPECT_EQ(window->surface(), frame->contentWindow()->surface());
    EXPECT_EQ(window->surface()->owner, window);
    EXPECT_EQ(frame->getOptions() & 0x1FE0F00, (kFramed & DECOR_MASK) | MDI_TOPWINDOW_STYLE);
    EXPECT_FALSE(frame->shown());
    EXPECT_FALSE(frame->surface()->mapped());
    // The frame adds its border on every side and the title bar above.
    const int32_t b = frame->getBorder();
    const int32_t above = frame->frameHeightFor(80) - 80 - b;
    EXPECT_EQ(b, 5);
    EXPECT_GT(above, b);
    EXPECT_EQ(frame->getX(), 40 - b);
    EXPECT_EQ(frame->getY(), 50 - above);
    EXPECT_EQ(frame->getWidth(), 120 + 2 * b);
    EXPECT_EQ(frame->getHeight(), frame->frameHeightFor(80));
    window->showPlacement(PLACEMENT_DEFAULT);
    EXPECT_TRUE(frame->shown());
    EXPECT_TRUE(window->shown());
    desktop.screen.Settle();
    EXPECT_TRUE(frame->surface()->mapped());
    // Moving the window moves its frame; the content stays where the window is on the screen.
    window->move(60, 70);
    EXPECT_EQ(frame->getX(), 60 - b);
    EXPECT_EQ(frame->getY(), 70 - above);
    int16_t x = 0;
    int16_t y = 0;
    frame->contentWindow()->mapToRoot(x, y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 70);
    // Taking the decorations away takes the title bar away; the border width is the frame's
    // from its making.
    window->setDecorations(0);
    EXPECT_EQ(frame->getDecorations(), 0u);
    EXPECT_EQ(frame->frameWidthFor(120), 120 + 2 * b);
    EXPECT_EQ(frame->frameHeightFor(80), 80 + 2 * b);
    window->destroy();
    EXPECT_EQ(window->frame(), nullptr);
    EXPECT_EQ(desktop.client->getMDIChildFirst(), nullptr);
    // A window made without a title bar and border: its frame is the window's own rectangle.
    FXTopWindow* bare = desktop.Top(40, 50, 120, 80, nullptr, 0);
    bare->create();
    FXTopMDIChild* plain = FrameOf(bare);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBorder(), 0);
    EXPECT_EQ(plain->frameWidthFor(120), 120);
    EXPECT_EQ(plain->frameHeightFor(80), 80);
    EXPECT_EQ(RectOf(plain), (std::array<int32_t, 4>{40, 50, 120, 80}));
    bare->destroy();
    EXPECT_EQ(desktop.client->getMDIChildFirst(), nullptr);
}

// Destroyed while shown (it stays marked shown) and created again, the window is on the screen
// again: the new frame, made hidden, is shown with it, so the window is found under its middle.
TEST(FXTopMDIChild, CreatedAgainAfterADestroyWhileShownIsOnTheScreen) {
    Desktop desktop;
    FXTopWindow* window = desktop.Top(40, 50, 120, 80);
    const auto middle = [window] {
        return GrWindowAt(window->getX() + window->getWidth() / 2,
                          window->getY() + window->getHeight() / 2, false);
    };
    window->create();
    window->showPlacement(PLACEMENT_SCREEN);
    desktop.screen.Settle();
    ASSERT_EQ(middle(), window->surface());
    window->destroy();
    ASSERT_TRUE(window->shown());
    window->create();
    window->showPlacement(PLACEMENT_SCREEN);
    desktop.screen.Settle();
    EXPECT_TRUE(FrameOf(window)->shown());
    EXPECT_EQ(middle(), window->surface());
}

TEST(FXTopMDIChild, MinimizingHidesTheOwnedShellsAndRestoringShowsExactlyThose) {
    Desktop desktop;
    FXTopWindow* window = desktop.Top(40, 50, 120, 80);
    FXTopWindow* shownDialog = desktop.Top(60, 60, 40, 30, window);
    FXTopWindow* hiddenDialog = desktop.Top(70, 70, 40, 30, window);
    for (FXTopWindow* w : {window, shownDialog, hiddenDialog}) {
        w->create();
    }
    window->showPlacement(PLACEMENT_DEFAULT);
    shownDialog->showPlacement(PLACEMENT_DEFAULT);
    window->minimize();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(shownDialog->shown());
    EXPECT_FALSE(hiddenDialog->shown());
    window->restore();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(shownDialog->shown());
    EXPECT_FALSE(hiddenDialog->shown());
    // Maximising fills the client, keeps the title bar, and restoring gives the old rectangle.
    const int32_t width = FrameOf(window)->getWidth();
    window->maximize();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(FrameOf(window)->getWidth(), 320);
    EXPECT_EQ(FrameOf(window)->getHeight(), 200);
    EXPECT_EQ(window->getWidth(), 320);
    window->restore();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(FrameOf(window)->getWidth(), width);
    EXPECT_EQ(window->getWidth(), 120);
    EXPECT_EQ(window->getX(), 40);
}

TEST(FXTopMDIChild, TheWindowsOwnPopupKeepsTheFrameActive) {
    Desktop desktop;
    FXTopWindow* window = desktop.Top(40, 50, 120, 80);
    FXTopWindow* other = desktop.Top(10, 30, 60, 40);
    window->create();
    other->create();
    auto* popup = new FXPopup(window);
    popup->create();
    FXTopMDIChild* frame = FrameOf(window);
    (void)frame->handle(nullptr, FXSEL(SEL_SELECTED, 0), nullptr);
    ASSERT_NE(frame->flags() & FLAG_ACTIVE, 0u);
    window->setPopupActive(true);
    EXPECT_EQ(frame->handle(nullptr, FXSEL(SEL_DESELECTED, 0), popup), 0);
    EXPECT_NE(frame->flags() & FLAG_ACTIVE, 0u);
    // Another window taking over deactivates the frame.
    EXPECT_EQ(frame->handle(nullptr, FXSEL(SEL_DESELECTED, 0), FrameOf(other)), 1);
    EXPECT_EQ(frame->flags() & FLAG_ACTIVE, 0u);
    window->setPopupActive(false);
    delete popup;
}

// A top window that counts the raise of its owned shells its frame asks for.
class CountingTop : public FXTopWindow {
    FXDECLARE(CountingTop)
public:
    explicit CountingTop(FXApp* app)
        : FXTopWindow(app, u"Counting", nullptr, nullptr, kFramed, 40, 50, 120, 80, 0, 0, 0, 0, 0,
                      0) {}
    int32_t onOwned(FXObject* sender, FXSelector selector, void* argument) {
        if (reinterpret_cast<uintptr_t>(argument) == OWNED_RAISE) {
            ++raises;
        }
        return FXShell::onCmdOwnedShells(sender, selector, argument);
    }
    int32_t raises = 0;

protected:
    CountingTop() = default;
};
const FXMapEntry CountingTopMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_OWNED_SHELLS, CountingTop::onOwned),
};
FXIMPLEMENT(CountingTop, FXTopWindow, CountingTopMap, ARRAYNUMBER(CountingTopMap))

TEST(FXTopMDIChild, RaisingBelowOnlyItsOwnDialogsDoesNothing) {
    Desktop desktop;
    auto* window = new CountingTop(&desktop.screen.app);
    desktop.windows.push_back(window);
    FXTopWindow* dialog = desktop.Top(60, 60, 40, 30, window);
    FXTopWindow* stranger = desktop.Top(10, 10, 60, 40);
    for (FXTopWindow* w : {static_cast<FXTopWindow*>(window), dialog, stranger}) {
        w->create();
        w->showPlacement(PLACEMENT_DEFAULT);
    }
    auto above = [](FXTopWindow* w) { return FrameOf(w)->surface()->previous; };
    // Bottom to top: window, dialog, stranger. Raising the stranger's frame and then the
    // window's: the window comes up and its dialog follows it above.
    stranger->lower();
    EXPECT_EQ(above(window), FrameOf(dialog)->surface());
    EXPECT_EQ(above(dialog), nullptr);
    window->raise();
    EXPECT_EQ(window->raises, 0);
    EXPECT_EQ(above(window), FrameOf(dialog)->surface());
    EXPECT_EQ(above(dialog), nullptr);
    // Under a stranger the raise brings the window up and the dialog above it.
    stranger->raise();
    EXPECT_EQ(above(dialog), FrameOf(stranger)->surface());
    window->raise();
    EXPECT_EQ(window->raises, 1);
    EXPECT_EQ(above(window), FrameOf(dialog)->surface());
    EXPECT_EQ(above(dialog), nullptr);
}

class Closer : public FXObject {
    FXDECLARE(Closer)
public:
    int32_t onClose(FXObject*, FXSelector, void*) {
        ++closes;
        return 1;
    }
    int32_t closes = 0;
};
const FXMapEntry CloserMap[] = {FXMAPFUNC(SEL_CLOSE, 0, Closer::onClose)};
FXIMPLEMENT(Closer, FXObject, CloserMap, ARRAYNUMBER(CloserMap))

TEST(FXTopMDIChild, ClosingTheFrameAsksTheTopWindow) {
    Desktop desktop;
    FXTopWindow* window = desktop.Top(40, 50, 120, 80);
    Closer closer;
    window->setTarget(&closer);
    window->create();
    window->showPlacement(PLACEMENT_DEFAULT);
    FXTopMDIChild* frame = FrameOf(window);
    EXPECT_EQ(frame->handle(nullptr, FXSEL(SEL_CLOSE, 0), nullptr), 0);
    EXPECT_EQ(closer.closes, 1);
    EXPECT_TRUE(window->shown());
    EXPECT_EQ(window->frame(), frame);
    EXPECT_EQ(frame->handle(nullptr, FXSEL(SEL_CLOSE_QUERY, 0), nullptr), 0);
    // Without a target the top window hides; the frame stays.
    window->setTarget(nullptr);
    (void)frame->handle(nullptr, FXSEL(SEL_CLOSE, 0), nullptr);
    EXPECT_FALSE(window->shown());
    EXPECT_FALSE(frame->shown());
    EXPECT_EQ(window->frame(), frame);
}

// A popup that counts its deletions.
class CountedMenu : public FXPopup {
public:
    CountedMenu(FXWindow* owner, int32_t& deleted) : FXPopup(owner), deleted(deleted) {}
    ~CountedMenu() override { ++deleted; }
    int32_t& deleted;
};

FXWindow* MakeSharedMenu(FXApp* app) {
    static int32_t ignored = 0;
    return new CountedMenu(app->core()->getRootWindow(), ignored);
}

// All frames get the one window menu kept in the core; a frame's own menu goes with the frame,
// the shared one stays.
TEST(FXTopMDIChild, FramesShareTheWindowMenuAndAnOwnMenuGoesWithTheFrame) {
    Desktop desktop;
    const FXWindowMenuMaker saved = FXTopWindowCore::windowMenuMaker();
    FXTopWindowCore::windowMenuMaker() = &MakeSharedMenu;
    FXTopWindow* first = desktop.Top(10, 30, 60, 40);
    FXTopWindow* second = desktop.Top(100, 30, 60, 40);
    first->create();
    second->create();
    FXWindow* shared = desktop.screen.app.core()->getWindowMenu();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(FrameOf(first)->getWindowMenu(), shared);
    EXPECT_EQ(FrameOf(second)->getWindowMenu(), shared);
    int32_t deleted = 0;
    auto* own = new CountedMenu(desktop.screen.root, deleted);
    FrameOf(second)->setWindowMenu(own);
    second->destroy();
    EXPECT_EQ(deleted, 1);
    first->destroy();
    EXPECT_EQ(desktop.screen.app.core()->getWindowMenu(), shared);
    FXTopWindowCore::windowMenuMaker() = saved;
    delete shared;
    EXPECT_EQ(desktop.screen.app.core()->getWindowMenu(), nullptr);
}

// Focus arriving at the content window is the top window's; the frame's minimum sizes are the
// top window's grown by the decorations.
TEST(FXTopMDIChild, ContentFocusAndMinimumSizesAreTheTopWindows) {
    Desktop desktop;
    FXTopWindow* window = desktop.Top(40, 50, 120, 80);
    window->create();
    window->showPlacement(PLACEMENT_DEFAULT);
    FXTopMDIChild* frame = FrameOf(window);
    window->killFocus();
    ASSERT_FALSE(window->hasFocus());
    (void)frame->contentWindow()->handle(nullptr, FXSEL(SEL_FOCUS_IN, 0), nullptr);
    EXPECT_TRUE(window->hasFocus());
    (void)frame->contentWindow()->handle(nullptr, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
    EXPECT_FALSE(window->hasFocus());
    frame->setFocus();
    EXPECT_EQ(desktop.screen.app.core()->getFocusWindow(), window);
    frame->killFocus();
    EXPECT_EQ(desktop.screen.app.core()->getFocusWindow(), nullptr);
    EXPECT_EQ(frame->getWidthForHeight(0), frame->frameWidthFor(window->getWidthForHeight(0)));
    EXPECT_EQ(frame->getMinimumHeight(), frame->frameHeightFor(window->getMinimumHeight()));
    EXPECT_GT(frame->getMinimumHeight(), window->getMinimumHeight() + 2 * frame->getBorder());
}

// Medium-raw key codes of the console.
using namespace ToolkitTesting::ConsoleKeys;
constexpr uint32_t kOpenInner = 90;

class Opener : public FXObject {
    FXDECLARE(Opener)
public:
    int32_t onOpen(FXObject*, FXSelector, void*) {
        results.push_back(inner->execute(PLACEMENT_OWNER));
        return 1;
    }
    FXDialogBox* inner = nullptr;
    std::vector<int32_t> results;
};
const FXMapEntry OpenerMap[] = {FXMAPFUNC(SEL_COMMAND, kOpenInner, Opener::onOpen)};
FXIMPLEMENT(Opener, FXObject, OpenerMap, ARRAYNUMBER(OpenerMap))

// A dialog run from inside another's modal loop ends first; when its frame goes, the outer one
// gets the focus back and goes on until Escape cancels it.
TEST(FXTopMDIChild, DialogsNest) {
    Desktop desktop;
    auto* outer = new FXDialogBox(&desktop.screen.app, u"Outer", kFramed, 20, 20, 160, 120);
    auto* inner = new FXDialogBox(outer, u"Inner", kFramed, 40, 40, 80, 40);
    desktop.windows.push_back(outer);
    desktop.windows.push_back(inner);
    inner->getAccelTable()->addAccel(fxmakehotkey(KEY_ALT_MASK, 'a'), inner,
                                     FXSEL(SEL_COMMAND, ID_ACCEPT));
    Opener opener;
    opener.inner = inner;
    outer->getAccelTable()->addAccel(fxmakehotkey(KEY_ALT_MASK, 'n'), &opener,
                                     FXSEL(SEL_COMMAND, kOpenInner));
    ASSERT_TRUE(desktop.screen.display.console.Type(
        {kN, kN | kRelease, kA, kA | kRelease, kEscape, kEscape | kRelease}));
    EXPECT_EQ(outer->execute(PLACEMENT_SCREEN), 0);
    EXPECT_EQ(opener.results, std::vector<int32_t>{1});
    EXPECT_EQ(desktop.client->getMDIChildFirst(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
