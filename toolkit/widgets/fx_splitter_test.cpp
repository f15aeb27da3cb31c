// Splitters: the placement of children plain and reversed (the 50/60/70 case and random cases
// against a Python model of the layout), bar drags through the scripted mouse with and without
// tracking and what the target hears, the inverted bar leaving the screen as it was (AE 0), the
// clamps, the orientation change, the focus moves, and the "Vertical" setting read back by
// Python's configparser.
#include "toolkit/widgets/fx_splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;

// A child of the given default size (and able to take the focus when asked).
class Pane : public FXFrame {
public:
    Pane(FXComposite* parent, int32_t dw, int32_t dh, uint32_t options = 0, bool focusable = false)
        : FXFrame(parent, options), dw_(dw), dh_(dh), focusable_(focusable) {
        setBackColor(0xFF336699u);
        enable();
    }
    int32_t getDefaultWidth() override { return dw_; }
    int32_t getDefaultHeight(int32_t = -1) override { return dh_; }
    bool canFocus() const override { return focusable_; }

private:
    int32_t dw_;
    int32_t dh_;
    bool focusable_;
};

struct Scene {
    Scene(AppOnScreen& screen, uint32_t options, std::vector<int32_t> widths, int32_t w = 300,
          int32_t h = 100)
        : screen(screen) {
        GrSetCursor(nullptr);
        target = screen.Child(0, 190, 10, 10);
        target->answer = 0;
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        splitter = new FXSplitter(shell, target, 7, options);
        for (const int32_t width : widths) {
            panes.push_back(new Pane(splitter, width, width));
        }
        shell->create();
        shell->show();
        splitter->position(10, 20, w, h);
        screen.Settle();
        screen.log.clear();
    }
    ~Scene() { delete shell; }
    std::vector<int> X() const {
        std::vector<int> out;
        for (FXWindow* pane : panes) {
            out.push_back((splitter->getOptions() & SPLITTER_VERTICAL) != 0 ? pane->getY()
                                                                            : pane->getX());
        }
        return out;
    }
    std::vector<int> W() const {
        std::vector<int> out;
        for (FXWindow* pane : panes) {
            out.push_back((splitter->getOptions() & SPLITTER_VERTICAL) != 0 ? pane->getHeight()
                                                                            : pane->getWidth());
        }
        return out;
    }
    // What the target heard, by selector type, in order.
    std::vector<uint32_t> Heard() const {
        std::vector<uint32_t> out;
        for (const Received& r : screen.log) {
            if (r.window == target && (r.type == SEL_CHANGED || r.type == SEL_COMMAND)) {
                out.push_back(r.type);
            }
        }
        return out;
    }
    AppOnScreen& screen;
    ToolkitTesting::RecordingWindow* target;
    FXShell* shell;
    FXSplitter* splitter;
    std::vector<FXWindow*> panes;
};

void Buttons(AppOnScreen& screen, uint32_t buttons) {
    screen.SendPacket(buttons);
}

TEST(FXSplitter, PlacesChildrenPlainAndReversed) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Scene plain(screen, 0, {50, 60, 70});
    EXPECT_EQ(plain.X(), (std::vector<int>{0, 54, 118}));
    EXPECT_EQ(plain.W(), (std::vector<int>{50, 60, 182}));
    EXPECT_EQ(plain.panes[2]->getHeight(), 100);
    EXPECT_EQ(plain.splitter->getDefaultWidth(), 50 + 60 + 70 + 2 * 4);
    EXPECT_EQ(plain.splitter->getDefaultHeight(), 70);
}

TEST(FXSplitter, PlacesChildrenReversed) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Scene reversed(screen, SPLITTER_REVERSED, {50, 60, 70});
    EXPECT_EQ(reversed.X(), (std::vector<int>{0, 166, 230}));
    EXPECT_EQ(reversed.W(), (std::vector<int>{162, 60, 70}));
}

// Random children (some hidden, some sized before), bars, sizes and orientations against the
// layout written out in Python; the child that takes the rest reaches the edge exactly.
TEST(FXSplitter, RandomLayoutsMatchTheModel) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    shell->create();
    std::mt19937 random(84);
    std::ostringstream cases;
    std::ostringstream got;
    for (int n = 0; n < 200; ++n) {
        const bool vertical = random() % 2 == 0;
        const bool reversed = random() % 2 == 0;
        const int length = 20 + static_cast<int>(random() % 300);
        const int across = 10 + static_cast<int>(random() % 100);
        const int bar = static_cast<int>(random() % 9);
        const int count = 1 + static_cast<int>(random() % 6);
        auto* splitter = new FXSplitter(
            shell, (vertical ? SPLITTER_VERTICAL : 0) | (reversed ? SPLITTER_REVERSED : 0));
        splitter->setBarSize(bar);
        cases << vertical << ' ' << reversed << ' ' << length << ' ' << across << ' ' << bar << ' '
              << count;
        std::vector<Pane*> panes;
        for (int i = 0; i < count; ++i) {
            auto* pane = new Pane(splitter, static_cast<int>(random() % 90),
                                  static_cast<int>(random() % 90));
            const bool shown = random() % 5 != 0;
            if (!shown) {
                pane->hide();
            }
            // Sizes before the layout: never sized (0 or 1), or a size of its own.
            const int w = static_cast<int>(random() % 3 == 0 ? random() % 2 : random() % 80);
            const int h = static_cast<int>(random() % 3 == 0 ? random() % 2 : random() % 80);
            pane->resize(w, h);
            cases << ' ' << shown << ' ' << w << ' ' << h << ' ' << pane->getDefaultWidth() << ' '
                  << pane->getDefaultHeight(-1);
            panes.push_back(pane);
        }
        cases << '\n';
        splitter->create();
        splitter->position(0, 0, vertical ? across : length, vertical ? length : across);
        splitter->layout();
        for (Pane* pane : panes) {
            if (pane->shown()) {
                got << pane->getX() << ',' << pane->getY() << ',' << pane->getWidth() << ','
                    << pane->getHeight() << ' ';
            }
        }
        got << '\n';
        delete splitter;
    }
    const char* model = R"(
import sys
for line in sys.stdin:
    v = [int(t) for t in line.split()]
    vertical, reversed_, length, across, bar, count = v[:6]
    kids = [v[6 + 5 * i: 11 + 5 * i] for i in range(count)]
    shown = [k for k in kids if k[0]]
    def extent(k):
        shown_, w, h, dw, dh = k
        if not vertical:
            unsized = (w <= 1 and h <= 1) if reversed_ else w <= 1
            return dw if unsized else w
        unsized = h <= 1 if reversed_ else (w <= 1 and h <= 1)
        return dh if unsized else h
    place = {}
    if not reversed_:
        at = 0
        for i, k in enumerate(shown):
            e = max(0, length - at) if i == len(shown) - 1 else extent(k)
            place[i] = (at, e)
            at += e + bar
    else:
        at = length
        for i in range(len(shown) - 1, -1, -1):
            if i == 0:
                place[i] = (0, max(0, at))
                break
            e = extent(shown[i])
            place[i] = (at - e, e)
            at -= e + bar
    out = []
    for i in range(len(shown)):
        a, e = place[i]
        out.append('%d,%d,%d,%d' % ((0, a, across, e) if vertical else (a, 0, e, across)))
    print(' '.join(out) + (' ' if out else ''))
)";
    const std::string answer = ToolkitTesting::RunPython(model, cases.str());
    std::istringstream want(answer);
    std::istringstream have(got.str());
    std::istringstream input(cases.str());
    std::string w;
    std::string h;
    std::string in;
    int line = 0;
    while (std::getline(want, w)) {
        ASSERT_TRUE(std::getline(have, h));
        std::getline(input, in);
        EXPECT_EQ(h, w) << "case " << line << ": " << in;
        ++line;
    }
    EXPECT_EQ(line, 200);
    delete shell;
}

// The bar after child 0 lies at x 60..63 on the screen (the splitter at x 10).
TEST(FXSplitter, DragsWithAndWithoutTracking) {
    for (const bool tracking : {true, false}) {
        SCOPED_TRACE(tracking);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        Scene s(screen, tracking ? SPLITTER_TRACKING : 0, {50, 60, 70});
        screen.PointerTo(61, 50);
        Buttons(screen, Platform::kMouseLeft);
        EXPECT_EQ(s.splitter->draggedChild(), s.panes[0]);
        int steps = 0;
        for (int x = 65; x <= 91; x += 2) {
            screen.PointerTo(x, 50, Platform::kMouseLeft);
            ++steps;
            // The press was one pixel into the bar: the split follows the pointer less one.
            EXPECT_EQ(s.panes[0]->getWidth(), tracking ? x - 1 - 10 : 50) << x;
            EXPECT_EQ(s.panes[1]->getX(), tracking ? x - 1 - 10 + 4 : 54) << x;
        }
        EXPECT_EQ(s.Heard(), std::vector<uint32_t>(tracking ? steps : 0, SEL_CHANGED));
        Buttons(screen, 0);
        EXPECT_EQ(s.splitter->draggedChild(), nullptr);
        EXPECT_EQ(s.X(), (std::vector<int>{0, 84, 148}));
        EXPECT_EQ(s.W(), (std::vector<int>{80, 60, 152}));
        std::vector<uint32_t> want(tracking ? steps : 1, SEL_CHANGED);
        want.push_back(SEL_COMMAND);
        EXPECT_EQ(s.Heard(), want);
        // A press and release without a move says nothing.
        screen.log.clear();
        Buttons(screen, Platform::kMouseLeft);
        Buttons(screen, 0);
        EXPECT_TRUE(s.Heard().empty());
        EXPECT_EQ(s.W(), (std::vector<int>{80, 60, 152}));
    }
}

// The inverted bar: drawn at the press, moved by drawing it again at the old and the new place,
// erased at release: with the children put back where they were, the screen is as before.
TEST(FXSplitter, InvertedBarLeavesTheScreenAsItWas) {
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Scene s(screen, 0, {50, 60, 70});
    TestSupport::Sandbox files;
    // Both pictures with the pointer away from the splitter.
    screen.PointerTo(300, 190);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("before.png")));
    const std::vector<uint8_t> before = screen.display.framebuffer.Rgb();
    screen.PointerTo(61, 50);
    Buttons(screen, Platform::kMouseLeft);
    const std::vector<uint8_t> pressed = screen.display.framebuffer.Rgb();
    EXPECT_NE(pressed, before);
    // The inverted band covers the bar's column across the splitter's height.
    const auto at = [](const std::vector<uint8_t>& rgb, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 320 + x) * 3;
        return std::vector<uint8_t>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    for (int x = 60; x < 64; ++x) {
        const std::vector<uint8_t> was = at(before, x, 70);
        EXPECT_EQ(at(pressed, x, 70), (std::vector<uint8_t>{static_cast<uint8_t>(255 - was[0]),
                                                            static_cast<uint8_t>(255 - was[1]),
                                                            static_cast<uint8_t>(255 - was[2])}));
    }
    EXPECT_EQ(at(pressed, 59, 70), at(before, 59, 70));
    EXPECT_EQ(at(pressed, 64, 70), at(before, 64, 70));
    screen.PointerTo(81, 50, Platform::kMouseLeft);
    screen.PointerTo(61, 50, Platform::kMouseLeft);
    Buttons(screen, 0);
    screen.PointerTo(300, 190);
    screen.app.core()->refresh();
    screen.Settle();
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("after.png")));
    // The splitter's own rectangle, which the bar crossed; the cursor lies outside it.
    gr_testing::Convert("'" + files.File("before.png") + "' -crop 300x100+10+20 +repage " +
                        files.File("before-splitter.png"));
    gr_testing::Convert("'" + files.File("after.png") + "' -crop 300x100+10+20 +repage " +
                        files.File("after-splitter.png"));
    EXPECT_EQ(gr_testing::DifferentPixels(files.File("before-splitter.png"),
                                          files.File("after-splitter.png")),
              0);
    EXPECT_EQ(s.W(), (std::vector<int>{50, 60, 182}));
}

// Dragging far past each end: a plain child stops at its own start (width 0) and before the far
// edge; one that fills with a fixed width stops at its default width; reversed, the child after
// the bar keeps at least the bar from the start and its right edge.
TEST(FXSplitter, DragsAreClamped) {
    const struct {
        const char* name;
        uint32_t options;
        uint32_t hints;
        int press;  // screen x inside the bar
        int to;
        std::vector<int> widths;
    } cases[] = {
        {"plain, to the far left", 0, 0, 61, 0, {0, 60, 232}},
        {"plain, to the far right", 0, 0, 61, 319, {296, 60, 0}},
        {"fill and fixed keeps its default",
         0,
         LAYOUT_FILL_X | LAYOUT_FIX_WIDTH,
         61,
         0,
         {50, 60, 182}},
        {"fill alone goes to 0", 0, LAYOUT_FILL_X, 61, 0, {0, 60, 232}},
        // Reversed: the bar before the last child lies at 226..229 (screen 236..239).
        {"reversed, to the far right", SPLITTER_REVERSED, 0, 237, 319, {232, 60, 0}},
        {"reversed, to the far left", SPLITTER_REVERSED, 0, 237, 0, {0, 60, 296}},
        {"reversed, fill and fixed",
         SPLITTER_REVERSED,
         LAYOUT_FILL_X | LAYOUT_FIX_WIDTH,
         237,
         319,
         {162, 60, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        Scene s(screen, c.options | SPLITTER_TRACKING, {50, 60, 70});
        const size_t dragged = (c.options & SPLITTER_REVERSED) != 0 ? 2 : 0;
        s.panes[dragged]->setLayoutHints(c.hints);
        s.splitter->layout();
        screen.PointerTo(c.press, 50);
        Buttons(screen, Platform::kMouseLeft);
        ASSERT_EQ(s.splitter->draggedChild(), s.panes[dragged]);
        screen.PointerTo(c.to, 50, Platform::kMouseLeft);
        Buttons(screen, 0);
        EXPECT_EQ(s.W(), c.widths);
    }
}

TEST(FXSplitter, OrientationChangeResetsDefaultSizes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Scene s(screen, SPLITTER_TRACKING, {50, 60, 70}, 300, 180);
    // A drag gives child 0 a width of its own.
    screen.PointerTo(61, 50);
    Buttons(screen, Platform::kMouseLeft);
    screen.PointerTo(91, 50, Platform::kMouseLeft);
    Buttons(screen, 0);
    ASSERT_EQ(s.W(), (std::vector<int>{80, 60, 152}));
    s.splitter->setSplitterStyle(SPLITTER_VERTICAL | SPLITTER_TRACKING);
    screen.Settle();
    EXPECT_EQ(s.splitter->getDefaultCursor(), screen.app.getDefaultCursor(4));
    EXPECT_EQ(s.splitter->getDragCursor(), screen.app.getDefaultCursor(4));
    EXPECT_EQ(s.X(), (std::vector<int>{0, 54, 118}));
    EXPECT_EQ(s.W(), (std::vector<int>{50, 60, 62}));
    EXPECT_EQ(s.panes[0]->getWidth(), 300);
    EXPECT_EQ(s.splitter->getDefaultHeight(), 50 + 60 + 70 + 8);
    EXPECT_EQ(s.splitter->getDefaultWidth(), 70);
    s.splitter->setSplitterStyle(SPLITTER_TRACKING);
    screen.Settle();
    EXPECT_EQ(s.splitter->getDefaultCursor(), screen.app.getDefaultCursor(3));
    EXPECT_EQ(s.W(), (std::vector<int>{50, 60, 182}));
}

// Turning reversal on resets the first and the last child, which then take their defaults; a
// splitter without children turns it on and off safely.
TEST(FXSplitter, ReversalResetsTheEndChildren) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Scene s(screen, SPLITTER_TRACKING, {50, 60, 70});
    s.splitter->setSplitterStyle(SPLITTER_TRACKING | SPLITTER_REVERSED);
    screen.Settle();
    EXPECT_EQ(s.X(), (std::vector<int>{0, 166, 230}));
    EXPECT_EQ(s.W(), (std::vector<int>{162, 60, 70}));
    auto* empty = new FXSplitter(s.shell, 0);
    empty->setSplitterStyle(SPLITTER_REVERSED);
    empty->setSplitterStyle(0);
    EXPECT_EQ(empty->getSplitterStyle(), 0u);
}

// Focus moves walk the children in the splitter's own direction only.
TEST(FXSplitter, FocusMovesFollowTheOrientation) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        auto* splitter = new FXSplitter(shell, vertical ? SPLITTER_VERTICAL : 0);
        auto* a = new Pane(splitter, 20, 20, 0, true);
        auto* b = new Pane(splitter, 20, 20, 0, false);
        auto* c = new Pane(splitter, 20, 20, 0, true);
        shell->create();
        shell->show();
        splitter->position(0, 0, 200, 100);
        screen.Settle();
        FXEvent event;
        // Start with no child focused.
        if (splitter->getFocusChild() != nullptr) {
            splitter->getFocusChild()->killFocus();
        }
        const uint32_t forward = vertical ? SEL_FOCUS_DOWN : SEL_FOCUS_RIGHT;
        const uint32_t backward = vertical ? SEL_FOCUS_UP : SEL_FOCUS_LEFT;
        const uint32_t across = vertical ? SEL_FOCUS_RIGHT : SEL_FOCUS_DOWN;
        EXPECT_EQ(splitter->handle(nullptr, FXSEL(across, 0), &event), 0);
        EXPECT_EQ(splitter->getFocusChild(), nullptr);
        EXPECT_EQ(splitter->handle(nullptr, FXSEL(forward, 0), &event), 1);
        EXPECT_EQ(splitter->getFocusChild(), a);
        // b cannot take the focus: the walk goes on to c.
        EXPECT_EQ(splitter->handle(nullptr, FXSEL(SEL_FOCUS_NEXT, 0), &event), 1);
        EXPECT_EQ(splitter->getFocusChild(), c);
        EXPECT_EQ(splitter->handle(nullptr, FXSEL(forward, 0), &event), 0);
        EXPECT_EQ(splitter->handle(nullptr, FXSEL(backward, 0), &event), 1);
        EXPECT_EQ(splitter->getFocusChild(), a);
        EXPECT_EQ(splitter->handle(nullptr, FXSEL(SEL_FOCUS_PREVIOUS, 0), &event), 0);
        (void)b;
        delete shell;
    }
}

// "Vertical" is written when the orientation differs from the built one, and from then on
// whenever it is stored already; a splitter built vertical stays vertical without the entry.
TEST(FXSplitter, VerticalSettingIsKeptAndReadBack) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
    shell->setSettingsKey(u"top");
    shell->create();
    const auto make = [&](const char16_t* key, uint32_t options) {
        auto* splitter = new FXSplitter(shell, options);
        splitter->setSettingsKey(key);
        splitter->create();
        return splitter;
    };
    FXSplitter* same = make(u"same", 0);
    same->saveSettings();
    FXSplitter* turned = make(u"turned", 0);
    turned->setSplitterStyle(SPLITTER_VERTICAL);
    turned->saveSettings();
    FXSplitter* back = make(u"back", SPLITTER_VERTICAL);
    back->setSplitterStyle(0);
    back->saveSettings();
    back->setSplitterStyle(SPLITTER_VERTICAL);
    back->saveSettings();  // the entry exists: the return to the built orientation is written
    FXSplitter* built = make(u"built", SPLITTER_VERTICAL);
    built->saveSettings();

    TestSupport::Sandbox sandbox;
    const std::string file = sandbox.File("registry");
    ASSERT_TRUE(screen.app.reg()->writeFile(FXString(file.c_str(), "")));
    EXPECT_EQ(ToolkitTesting::ReadWithConfigparser(
                  sandbox, file,
                  "for s in ('top.same', 'top.turned', 'top.back', 'top.built'):\n"
                  "    print(s, c[s].get('Vertical'))\n"),
              "top.same None\ntop.turned 1\ntop.back 1\ntop.built None\n");

    // Read back by splitters built the same way.
    FXSplitter* again = make(u"turned", 0);
    EXPECT_EQ(again->getSplitterStyle(), SPLITTER_VERTICAL);
    EXPECT_EQ(again->getDefaultCursor(), screen.app.getDefaultCursor(4));
    FXSplitter* builtAgain = make(u"built", SPLITTER_VERTICAL);
    EXPECT_EQ(builtAgain->getSplitterStyle(), SPLITTER_VERTICAL);
    FXSplitter* sameAgain = make(u"same", 0);
    EXPECT_EQ(sameAgain->getSplitterStyle(), 0u);
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
