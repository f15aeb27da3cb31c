// Top windows in a stand-in frame: the placements (under the pointer inside and outside, over
// the owner, in the screen's middle, maximised, kept on the screen) and the layouts as tables,
// the default size taken at 1 x 1 and the 50 x 20 minimum, setPlacement kept for later and
// forced, the frame's commands, focus and hot keys, and the placement settings read back by
// Python's configparser, loaded ones kept on the screen; the mini icon handed to the frame.
#include "toolkit/window/fx_top_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "graphics/window/gr_window.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/paddings.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/window/testing/stand_in_frame.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::kFrameBorder;
using ToolkitTesting::kFrameTitle;
using ToolkitTesting::Saved;
using ToolkitTesting::ScopedStandInFrames;

constexpr int32_t kScreenW = 320;
constexpr int32_t kScreenH = 200;

FramebufferMode Screen() {
    return FramebufferMode::Standard(16, kScreenW, kScreenH);
}

FXTopWindow* Top(AppOnScreen& screen, int32_t x, int32_t y, int32_t w, int32_t h,
                 FXWindow* owner = nullptr) {
    if (owner != nullptr) {
        return new FXTopWindow(owner, u"Owned", nullptr, nullptr, DECOR_MASK, x, y, w, h, 0, 0, 0,
                               0, 0, 0);
    }
    return new FXTopWindow(&screen.app, u"Top", nullptr, nullptr, DECOR_MASK, x, y, w, h, 0, 0, 0,
                           0, 0, 0);
}

using ToolkitTesting::Rect;
using ToolkitTesting::RectOf;

// A window of 100 x 50 at (x, y), shown with the placement; the pointer where the case says.
TEST(FXTopWindow, PlacementsAsATable) {
    constexpr int32_t kDecoW = 2 * kFrameBorder;
    constexpr int32_t kDecoH = 2 * kFrameBorder + kFrameTitle;
    const struct {
        const char* name;
        int32_t placement;
        int32_t x, y;
        int32_t px, py;  // the pointer
        bool owned;      // over an owner at (20, 40), 200 x 100
        Rect want;
    } cases[] = {
        {"screen middle", PLACEMENT_SCREEN, 10, 10, 160, 100, false, {110, 75, 100, 50}},
        {"over the owner", PLACEMENT_OWNER, 10, 10, 160, 100, true, {70, 65, 100, 50}},
        {"over the root without an owner",
         PLACEMENT_OWNER,
         10,
         10,
         160,
         100,
         false,
         {110, 75, 100, 50}},
        // The frame covers the screen: the content is the whole screen, the border and the
        // title bar lie beyond its edges.
        {"maximised", PLACEMENT_MAXIMIZED, 10, 10, 160, 100, false, {0, 0, kScreenW, kScreenH}},
        // Outside: centred, then moved so that the pointer is 20 pixels inside its edge.
        {"pointer outside, below right",
         PLACEMENT_CURSOR,
         10,
         10,
         250,
         150,
         false,
         {170, 120, 100, 50}},
        {"pointer outside, above left",
         PLACEMENT_CURSOR,
         150,
         100,
         40,
         30,
         false,
         {20, 10, 100, 50}},
        {"pointer inside stays", PLACEMENT_CURSOR, 10, 10, 50, 30, false, {10, 10, 100, 50}},
        // At the origin the window counts as never placed.
        {"pointer inside at the origin", PLACEMENT_CURSOR, 0, 0, 50, 30, false, {30, 10, 100, 50}},
        // The frame, decorations included, is kept on the screen.
        {"pointer inside, clamped",
         PLACEMENT_CURSOR,
         280,
         180,
         290,
         190,
         false,
         {kScreenW - 100 - kDecoW, kScreenH - 50 - kDecoH, 100, 50}},
        {"no placement, clamped",
         1,
         300,
         190,
         160,
         100,
         false,
         {kScreenW - 100 - kDecoW, kScreenH - 50 - kDecoH, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(Screen());
        ScopedStandInFrames frames;
        screen.WalkPointerTo(c.px, c.py);
        std::unique_ptr<FXTopWindow> owner;
        if (c.owned) {
            owner.reset(Top(screen, 20, 40, 200, 100));
            owner->create();
        }
        std::unique_ptr<FXTopWindow> window(Top(screen, c.x, c.y, 100, 50, owner.get()));
        window->create();
        window->showPlacement(c.placement);
        EXPECT_EQ(RectOf(window.get()), c.want);
        // The frame sits around the content.
        const FXWindow* frame = window->frame()->frameWindow();
        EXPECT_EQ(RectOf(frame),
                  (Rect{c.want.x - kFrameBorder, c.want.y - kFrameBorder - kFrameTitle,
                        c.want.w + kDecoW, c.want.h + kDecoH}));
        EXPECT_TRUE(window->shown());
        EXPECT_TRUE(frame->shown());
    }
}

// showPlacement(0) shows where the window is, and does not raise the frame.
TEST(FXTopWindow, ShowPlacementZeroNeitherPlacesNorRaises) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    std::unique_ptr<FXTopWindow> window(Top(screen, 300, 190, 100, 50));
    window->create();
    frames.log.clear();
    window->showPlacement(PLACEMENT_DEFAULT);
    EXPECT_EQ(RectOf(window.get()), (Rect{300, 190, 100, 50}));
    EXPECT_EQ(std::count(frames.log.begin(), frames.log.end(), "raise"), 0);
    EXPECT_EQ(std::count(frames.log.begin(), frames.log.end(), "show"), 1);
}

// A child whose sizes tell how it was asked: default width dw, width hint hint, default height
// dh for a width, h0 for no width.
class Box : public FXWindow {
public:
    Box(FXWindow* parent, uint32_t hints, int32_t dw, int32_t hint, int32_t dh, int32_t h0)
        : FXWindow(parent, hints), dw(dw), hint(hint), dh(dh), h0(h0) {
        setFlags(FLAG_SHOWN);
    }
    int32_t getDefaultWidth() override { return dw; }
    int32_t getWidthHint() override { return hint; }
    int32_t getDefaultHeight(int32_t width) override { return width == 0 ? h0 : dh; }
    int32_t dw, hint, dh, h0;
};

struct Child {
    uint32_t hints;
    Rect want;
};

// A window of 200 x 100 with paddings left 5, right 6, top 7, bottom 8 and spacings 3 and 4.
// A side child is asked its height first (for no width), then its width hint; top and bottom
// ones their default width first, as a packer does.
TEST(FXTopWindow, LayoutsAsATable) {
    const struct {
        const char* name;
        std::vector<Child> children;
    } cases[] = {
        {"top, top", {{LAYOUT_SIDE_TOP, {5, 7, 30, 10}}, {LAYOUT_SIDE_TOP, {5, 21, 30, 10}}}},
        {"left by height first", {{LAYOUT_SIDE_LEFT, {5, 7, 40, 25}}}},
        {"left, left filling down",
         {{LAYOUT_SIDE_LEFT, {5, 7, 40, 25}}, {LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y, {48, 7, 40, 85}}}},
        {"right", {{LAYOUT_SIDE_RIGHT, {154, 7, 40, 25}}}},
        {"bottom filling across", {{LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X, {5, 82, 189, 10}}}},
        {"left centred does not use the space",
         {{LAYOUT_SIDE_LEFT | LAYOUT_CENTER_X | LAYOUT_CENTER_Y, {79, 37, 40, 25}},
          {LAYOUT_SIDE_LEFT, {5, 7, 40, 25}}}},
        {"top right and centred",
         {{LAYOUT_SIDE_TOP | LAYOUT_RIGHT, {164, 7, 30, 10}},
          {LAYOUT_SIDE_TOP | LAYOUT_CENTER_X, {84, 21, 30, 10}}}},
        {"left then top in what is left",
         {{LAYOUT_SIDE_LEFT, {5, 7, 40, 25}}, {LAYOUT_SIDE_TOP | LAYOUT_FILL_X, {48, 7, 146, 10}}}},
    };
    AppOnScreen screen(Screen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FXTopWindow> window(new FXTopWindow(&screen.app, u"", nullptr, nullptr, 0,
                                                            0, 0, 200, 100, 5, 6, 7, 8, 3, 4));
        std::vector<Box*> boxes;
        for (const Child& child : c.children) {
            boxes.push_back(new Box(window.get(), child.hints, 30, 40, 10, 25));
        }
        window->layout();
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(RectOf(boxes[i]), c.children[i].want) << i;
        }
        EXPECT_EQ(window->flags() & FLAG_DIRTY, 0u);
    }
}

TEST(FXTopWindow, DefaultSizesAsATable) {
    const struct {
        const char* name;
        std::vector<uint32_t> hints;
        int32_t w, h;
    } cases[] = {
        // Side by side: 30 + 3 + 30 and the paddings 11; as tall as the tallest and 15.
        {"two left", {LAYOUT_SIDE_LEFT, LAYOUT_SIDE_LEFT}, 74, 25},
        // One above the other: 10 + 4 + 10 and 15.
        {"two top", {LAYOUT_SIDE_TOP, LAYOUT_SIDE_BOTTOM}, 41, 39},
        // No inner width left: the child is asked its height for none.
        {"ignored width", {LAYOUT_SIDE_TOP | LAYOUT_IGNORE_WIDTH}, 11, 40},
        {"none", {}, 11, 15},
    };
    AppOnScreen screen(Screen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FXTopWindow> window(new FXTopWindow(&screen.app, u"", nullptr, nullptr, 0,
                                                            0, 0, 200, 100, 5, 6, 7, 8, 3, 4));
        for (const uint32_t hints : c.hints) {
            new Box(window.get(), hints, 30, 40, 10, 25);
        }
        EXPECT_EQ(window->getDefaultWidth(), c.w);
        EXPECT_EQ(window->getDefaultHeight(c.w), c.h);
    }
}

// Shown while a layout is pending, the window is laid out and mapped at once: the update pass
// would otherwise show it again, which places it over its owner.
TEST(FXTopWindow, ShownWhileDirtyStaysWhereItWasPlaced) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    std::unique_ptr<FXTopWindow> window(Top(screen, 10, 10, 100, 50));
    window->create();
    auto* late = new Box(window.get(), LAYOUT_SIDE_TOP, 30, 40, 10, 25);
    late->create();
    window->recalc();
    window->showPlacement(PLACEMENT_DEFAULT);
    const Rect placed = RectOf(window.get());
    EXPECT_EQ(placed, (Rect{10, 10, 100, 50}));
    screen.Settle();
    EXPECT_EQ(RectOf(window.get()), placed);
    EXPECT_TRUE(window->surface()->mapped());
    EXPECT_EQ(RectOf(late), (Rect{0, 0, 30, 10}));
}

// Created at 1 x 1 the window takes its default size, but never less than 50 x 20 while it has
// a surface; without one any size goes.
TEST(FXTopWindow, DefaultSizeAtCreateAndTheMinimum) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    std::unique_ptr<FXTopWindow> sized(
        new FXTopWindow(&screen.app, u"", nullptr, nullptr, 0, 10, 30, 1, 1, 5, 6, 7, 8, 3, 4));
    new Box(sized.get(), LAYOUT_SIDE_LEFT, 30, 40, 10, 25);
    new Box(sized.get(), LAYOUT_SIDE_LEFT, 30, 40, 10, 25);
    sized->create();
    EXPECT_EQ(RectOf(sized.get()), (Rect{10, 30, 74, 25}));
    std::unique_ptr<FXTopWindow> empty(Top(screen, 10, 30, 1, 1));
    empty->resize(10, 5);
    EXPECT_EQ(RectOf(empty.get()), (Rect{10, 30, 10, 5}));
    empty->create();
    EXPECT_EQ(RectOf(empty.get()), (Rect{10, 30, 50, 20}));
    empty->resize(10, 5);
    EXPECT_EQ(RectOf(empty.get()), (Rect{10, 30, 50, 20}));
    empty->position(12, 32, 3, 300);
    EXPECT_EQ(RectOf(empty.get()), (Rect{12, 32, 50, 300}));
    // The frame followed, around the content.
    EXPECT_EQ(RectOf(empty->frame()->frameWindow()),
              (Rect{12 - kFrameBorder, 32 - kFrameBorder - kFrameTitle, 50 + 2 * kFrameBorder,
                    300 + 2 * kFrameBorder + kFrameTitle}));
}

// Hidden and not forced, a placement waits: the window takes its rectangle and the first
// showing applies it to the frame. Forced, it applies at once and shows the window.
TEST(FXTopWindow, SetPlacementPendingAndForced) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    std::unique_ptr<FXTopWindow> window(Top(screen, 10, 10, 100, 50));
    window->create();
    frames.log.clear();
    window->setPlacement(FXTopPlacement{FXTopPlacement::NORMAL, 30, 40, 150, 90}, false);
    EXPECT_EQ(window->pendingPlacement().state, FXTopPlacement::NORMAL);
    EXPECT_EQ(RectOf(window.get()), (Rect{30, 40, 150, 90}));
    EXPECT_TRUE(frames.log.empty());
    window->show();
    EXPECT_EQ(window->pendingPlacement().state, FXTopPlacement::NONE);
    EXPECT_NE(std::find(frames.log.begin(), frames.log.end(), "place 30 40 150 90"),
              frames.log.end());
    EXPECT_EQ(RectOf(window.get()),
              (Rect{30 + kFrameBorder, 40 + kFrameBorder + kFrameTitle, 150 - 2 * kFrameBorder,
                    90 - 2 * kFrameBorder - kFrameTitle}));
    FXTopPlacement got;
    window->getPlacement(got);
    EXPECT_EQ(got.state, FXTopPlacement::NORMAL);
    EXPECT_EQ(got.x, 30);
    EXPECT_EQ(got.w, 150);

    // Forced on a hidden window: maximised at once, and shown.
    std::unique_ptr<FXTopWindow> forced(Top(screen, 10, 10, 100, 50));
    forced->create();
    forced->setPlacement(FXTopPlacement{FXTopPlacement::MAXIMIZED, 5, 6, 120, 80}, true);
    EXPECT_TRUE(forced->shown());
    EXPECT_TRUE(forced->isMaximized());
    forced->getPlacement(got);
    EXPECT_EQ(got.state, FXTopPlacement::MAXIMIZED);
    EXPECT_EQ(got.x, 5);
    EXPECT_EQ(got.h, 80);
    // Shown, a placement applies without being forced.
    forced->setPlacement(FXTopPlacement{FXTopPlacement::MINIMIZED, 5, 6, 120, 80}, false);
    EXPECT_TRUE(forced->isMinimized());
}

// The frame's commands, focus passing between top windows, close and the hot keys.
TEST(FXTopWindow, FrameCommandsFocusCloseAndHotKeys) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    std::unique_ptr<FXTopWindow> first(Top(screen, 10, 40, 100, 50));
    std::unique_ptr<FXTopWindow> second(Top(screen, 150, 40, 100, 50));
    first->create();
    second->create();
    first->show();
    EXPECT_EQ(screen.app.core()->getFocusWindow(), first.get());
    EXPECT_TRUE(first->hasFocus());
    frames.log.clear();
    second->show();
    EXPECT_FALSE(first->hasFocus());
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(frames.log, (std::vector<std::string>{"show", "focus out", "focus in", "raise"}));

    frames.log.clear();
    second->handle(nullptr, FXSEL(SEL_COMMAND, ID_MAXIMIZE), nullptr);
    EXPECT_TRUE(second->isMaximized());
    second->handle(nullptr, FXSEL(SEL_COMMAND, ID_RESTORE), nullptr);
    EXPECT_FALSE(second->isMaximized());
    second->handle(nullptr, FXSEL(SEL_COMMAND, ID_MINIMIZE), nullptr);
    EXPECT_TRUE(second->isMinimized());
    EXPECT_EQ(std::count(frames.log.begin(), frames.log.end(), "command 44"), 1);
    EXPECT_EQ(std::count(frames.log.begin(), frames.log.end(), "command 46"), 1);
    EXPECT_EQ(std::count(frames.log.begin(), frames.log.end(), "command 45"), 1);

    // Alt+Space reaches the window through its own table and opens the frame's menu.
    frames.log.clear();
    FXEvent key;
    key.type = SEL_KEY_PRESS;
    key.code = ' ';
    key.state = 0x8;
    EXPECT_EQ(second->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &key), 1);
    EXPECT_EQ(frames.log, std::vector<std::string>{"command 35"});
    EXPECT_TRUE(second->getAccelTable()->hasAccel(0x80020));
    EXPECT_TRUE(second->getAccelTable()->hasAccel(0xFFBE));
    // The owned form has the Menu key too.
    std::unique_ptr<FXTopWindow> owned(Top(screen, 0, 0, 60, 30, first.get()));
    EXPECT_TRUE(owned->getAccelTable()->hasAccel(0xFF67));
    EXPECT_FALSE(second->getAccelTable()->hasAccel(0xFF67));

    // Closing without a target hides; the title travels to the frame.
    second->handle(nullptr, FXSEL(SEL_CLOSE, 0), nullptr);
    EXPECT_FALSE(second->shown());
    EXPECT_FALSE(second->frame()->frameWindow()->shown());
    FXString title(u"Renamed");
    second->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &title);
    EXPECT_TRUE(ScopedStandInFrames::frameOf(second.get())->title == title);
    second->setDecorations(0x20000);
    EXPECT_EQ(ScopedStandInFrames::frameOf(second.get())->decorations, 0x20000u);

    // The frame goes with the window's surface.
    frames.log.clear();
    first->destroy();
    EXPECT_EQ(first->frame(), nullptr);
    EXPECT_EQ(first->surface(), nullptr);
    EXPECT_EQ(frames.log, std::vector<std::string>{"dispose"});
}

// A child that takes the focus and answers context help when told.
class Helpful : public FXWindow {
    FXDECLARE(Helpful)
public:
    Helpful() = default;
    Helpful(FXWindow* parent, std::vector<std::string>* log)
        : FXWindow(parent, 0, 0, 0, 10, 10), log(log) {
        setFlags(FLAG_SHOWN);
    }
    bool canFocus() const override { return true; }
    int32_t onContextHelp(FXObject*, FXSelector, void*) {
        log->push_back("context help");
        return answers ? 1 : 0;
    }
    std::vector<std::string>* log = nullptr;
    bool answers = false;
};

const FXMapEntry HelpfulMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_CONTEXT_HELP, Helpful::onContextHelp),
};
FXIMPLEMENT(Helpful, FXWindow, HelpfulMap, ARRAYNUMBER(HelpfulMap))

// F1 asks the focused window for its context help; when it has none, the shell's help is asked
// (the window sends itself its topic query).
TEST(FXTopWindow, F1AsksTheFocusedWindowThenTheShell) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    std::vector<std::string> log;
    std::unique_ptr<FXTopWindow> window(Top(screen, 10, 40, 100, 50));
    auto* child = new Helpful(window.get(), &log);
    window->create();
    window->show();
    ASSERT_EQ(window->getFocusChild(), child);
    FXEvent f1;
    f1.type = SEL_KEY_PRESS;
    f1.code = 0xFFBE;
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        log.clear();
        frames.log.clear();
        child->answers = answers;
        EXPECT_EQ(window->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &f1), 1);
        EXPECT_EQ(log, std::vector<std::string>{"context help"});
        // Neither way opens the frame's menu.
        EXPECT_TRUE(frames.log.empty());
    }
}

// When a modal loop for an owned window ends, the owner comes back to the top.
TEST(FXTopWindow, TheOwnerIsRaisedWhenAModalLoopEnds) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    std::unique_ptr<FXTopWindow> owner(Top(screen, 10, 40, 100, 50));
    std::unique_ptr<FXTopWindow> dialog(Top(screen, 20, 50, 60, 30, owner.get()));
    owner->create();
    dialog->create();
    frames.log.clear();
    EXPECT_EQ(dialog->handle(nullptr, FXSEL(SEL_MODAL_STATE, 0), reinterpret_cast<void*>(1)), 1);
    EXPECT_TRUE(frames.log.empty());
    EXPECT_EQ(dialog->handle(nullptr, FXSEL(SEL_MODAL_STATE, 0), nullptr), 1);
    EXPECT_EQ(frames.log, std::vector<std::string>{"raise"});
    EXPECT_EQ(owner->frame()->frameWindow()->surface(),
              owner->frame()->frameWindow()->getParent()->surface()->firstChild);
}

// The placement saved on destroy, read back by Python's configparser: a minimised window is
// saved as normal (0). Loaded again on a screen too small for it, the rectangle is kept on the
// screen as placing keeps a frame on it.
TEST(FXTopWindow, PlacementSettingsReadBackByConfigparserAndClampedOnLoad) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    std::unique_ptr<FXTopWindow> window(Top(screen, 10, 40, 100, 50));
    window->setSettingsKey(u"dialog");
    window->create();
    window->show();
    window->minimize();
    ASSERT_TRUE(window->isMinimized());
    window->destroy();

    TestSupport::Sandbox sandbox;
    const std::string file = sandbox.File("registry");
    ASSERT_TRUE(screen.app.reg()->writeFile(FXString(file.c_str(), "")));
    const int32_t fx = 10 - kFrameBorder;
    const int32_t fy = 40 - kFrameBorder - kFrameTitle;
    EXPECT_EQ(
        ToolkitTesting::ReadWithConfigparser(sandbox, file, "print(sorted(c['dialog'].items()))\n"),
        "[('Heightnormal', '" + std::to_string(50 + 2 * kFrameBorder + kFrameTitle) +
            "'), ('TopState', '0'), ('Widthnormal', '" + std::to_string(100 + 2 * kFrameBorder) +
            "'), ('Xnormal', '" + std::to_string(fx) + "'), ('Ynormal', '" + std::to_string(fy) +
            "')]\n");

    // Written on a larger screen (or damaged): far off this one, and wider than it.
    const struct {
        const char* name;
        int32_t x, y, w, h;
        Rect frame;
    } cases[] = {
        {"off the bottom right", 5000, 4000, 200, 100, {120, 100, 200, 100}},
        {"off the top left", -900, -70000, 200, 100, {0, 0, 200, 100}},
        {"wider than the screen", 40, 20, 1280, 1024, {0, 0, kScreenW, kScreenH}},
        {"on the screen", 30, 20, 200, 100, {30, 20, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FXRegistry* registry = screen.app.reg();
        ASSERT_TRUE(registry->writeIntEntry(u"dialog", u"TopState", 0));
        ASSERT_TRUE(registry->writeIntEntry(u"dialog", u"Xnormal", c.x));
        ASSERT_TRUE(registry->writeIntEntry(u"dialog", u"Ynormal", c.y));
        ASSERT_TRUE(registry->writeIntEntry(u"dialog", u"Widthnormal", c.w));
        ASSERT_TRUE(registry->writeIntEntry(u"dialog", u"Heightnormal", c.h));
        std::unique_ptr<FXTopWindow> again(Top(screen, 10, 40, 100, 50));
        again->setSettingsKey(u"dialog");
        again->create();
        again->show();
        EXPECT_EQ(RectOf(again->frame()->frameWindow()), c.frame);
        again->destroy();
    }
}

// A top window class that can be made from a stream, as the program's own are.
class StreamedTop : public FXTopWindow {
    FXDECLARE(StreamedTop)
public:
    StreamedTop() = default;
    StreamedTop(FXApp* app, const FXString& title, int32_t pad)
        : FXTopWindow(app, title, nullptr, nullptr, DECOR_MASK, 1, 2, 30, 40, pad, pad + 1, pad + 2,
                      pad + 3, pad + 4, pad + 5) {}
};
FXIMPLEMENT(StreamedTop, FXTopWindow, nullptr, 0)

// After the window's fields: the title, the two icons and the six paddings and spacings; the
// The frame shows the mini icon: one given to a framed window is created and handed to the frame
// at once, and a new large icon leaves the frame with the mini icon.
TEST(FXTopWindow, TheFrameShowsTheMiniIconAsItIsSet) {
    AppOnScreen screen(Screen());
    ScopedStandInFrames frames;
    FXIcon large(&screen.app, nullptr, 0, 0, 32, 32);
    FXIcon mini(&screen.app, nullptr, 0, 0, 16, 16);
    FXIcon other(&screen.app, nullptr, 0, 0, 16, 16);
    std::unique_ptr<FXTopWindow> window(Top(screen, 10, 10, 100, 50));
    window->create();
    ToolkitTesting::StandInFrame* frame = ScopedStandInFrames::frameOf(window.get());
    EXPECT_EQ(frame->icon, nullptr);
    window->setMiniIcon(&mini);
    EXPECT_EQ(window->getMiniIcon(), &mini);
    EXPECT_EQ(frame->icon, &mini);
    EXPECT_NE(mini.id(), nullptr) << "the frame was handed an icon not created";
    window->setIcon(&large);
    EXPECT_EQ(window->getIcon(), &large);
    EXPECT_EQ(frame->icon, &mini);
    window->setMiniIcon(&other);
    EXPECT_EQ(frame->icon, &other);
    EXPECT_NE(other.id(), nullptr);
    // The frame takes the mini icon again after the large one changes too.
    frame->icon = nullptr;
    window->setIcon(&mini);
    EXPECT_EQ(frame->icon, &other);
    window.reset();
}

// copy saves the same bytes again.
TEST(FXTopWindow, SaveLoadSaveGivesEqualBytes) {
    AppOnScreen screen(Screen());
    // A plain root of its own, so that the stream names only classes that can be made.
    auto* root = new FXWindow(&screen.app, nullptr, nullptr, FLAG_SHELL);
    FXWindow* screenRoot = screen.app.core()->getRootWindow();
    screen.app.core()->setRootWindow(root);
    auto* window = new StreamedTop(&screen.app, u"Saved title", 3);
    screen.app.core()->setRootWindow(screenRoot);
    const std::string first = Saved(window, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<StreamedTop*>(loaded);
    EXPECT_EQ(Saved(copy, &screen.app), first);
    EXPECT_TRUE(copy->getTitle() == FXString(u"Saved title"));
    EXPECT_EQ(copy->getIcon(), nullptr);
    ToolkitTesting::ExpectPaddingsAndSpacings(copy, 3, 4, 5, 6, 7, 8);
    FXWindow* copiedRoot = copy->getParent();
    ASSERT_NE(copiedRoot, nullptr);
    EXPECT_NE(copiedRoot, root);
    delete copiedRoot;
    delete root;
}

}  // namespace CORVALEN_UNIT
}  // namespace
