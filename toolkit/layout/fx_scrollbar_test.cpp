// Scroll areas and scroll bars: which bars a content size brings up, the thumb's size and place
// over random ranges against exact rational arithmetic in Python, the press zones, the repeats
// of a held arrow on the manual clock, the smooth wheel (also when the range shrinks under it),
// fine drags, middle jumps and drags that change nothing; the rich-text view's content repaint;
// the content moved by a layout to the offset the bars keep.
#include "toolkit/layout/fx_scrollbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Place;

// Records what the bars tell it; answers the types listed in `takes`.

// A scroll area with a content of a set size.
class Area : public FXScrollArea {
public:
    Area(FXWindow* parent, uint32_t options) : FXScrollArea(parent, options) {}
    int32_t getContentWidth() override { return cw; }
    int32_t getContentHeight() override { return ch; }
    // Every offset the content is moved to.
    void moveContents(int32_t x, int32_t y) override {
        moves.emplace_back(x, y);
        FXScrollArea::moveContents(x, y);
    }
    int32_t cw = 1;
    int32_t ch = 1;
    std::vector<std::pair<int32_t, int32_t>> moves;
};

FXEvent At(int32_t x, int32_t y, uint32_t state = 0) {
    FXEvent event;
    event.win_x = static_cast<int16_t>(x);
    event.win_y = static_cast<int16_t>(y);
    event.last_x = x;
    event.last_y = y;
    event.state = state;
    return event;
}

class Scrolling : public ToolkitTesting::ValueWidgetTest {
protected:
    FXScrollbar* Bar(bool horizontalBar, int w, int h, int range, int page, int line, int pos) {
        auto* bar =
            Place(new FXScrollbar(shell, &target, 7, horizontalBar ? SCROLLBAR_HORIZONTAL : 0), 0,
                  0, w, h);
        bar->setRange(range);
        bar->setPage(page);
        bar->setLine(line);
        bar->setPosition(pos);
        return bar;
    }
    // A 100 x 80 area at the shell's corner with a content of cw x ch.
    Area* AreaOf(uint32_t options, int32_t cw, int32_t ch) {
        auto* area = new Area(shell, options);
        area->cw = cw;
        area->ch = ch;
        return Place(area, 0, 0, 100, 80);
    }
};

TEST_F(Scrolling, BarVisibility) {
    // A 100 x 80 area; bars 15 pixels thick.
    const struct {
        uint32_t options;
        int cw;
        int ch;
        bool h;
        bool v;
        int viewportW;
        int viewportH;
        int contentW;
    } kCases[] = {
        {0, 100, 80, false, false, 100, 80, 100},
        {0, 10, 10, false, false, 100, 80, 100},
        // One pixel too wide: the horizontal bar, whose height then makes the content too high.
        {0, 101, 80, true, true, 85, 65, 101},
        {0, 100, 81, true, true, 85, 65, 100},
        {0, 101, 65, true, false, 100, 65, 101},
        {0, 85, 200, false, true, 85, 80, 85},
        {0, 86, 200, true, true, 85, 65, 86},
        {HSCROLLER_ALWAYS, 10, 10, true, false, 100, 65, 100},
        {VSCROLLER_ALWAYS, 10, 10, false, true, 85, 80, 85},
        {HSCROLLER_ALWAYS | VSCROLLER_ALWAYS, 10, 10, true, true, 85, 65, 85},
        {HSCROLLER_NEVER, 300, 300, false, true, 85, 80, 300},
        {VSCROLLER_NEVER, 300, 300, true, false, 100, 65, 300},
        // No horizontal scrolling: never a horizontal bar, the content as wide as the viewport.
        {HSCROLLING_OFF, 300, 50, false, false, 100, 80, 100},
        {HSCROLLING_OFF, 300, 300, false, true, 85, 80, 85},
        {VSCROLLING_OFF, 300, 300, true, false, 100, 65, 300},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.options << std::dec << " " << c.cw << "x" << c.ch);
        auto* area = AreaOf(c.options, c.cw, c.ch);
        EXPECT_EQ(area->horizontalScrollBar()->shown(), c.h);
        EXPECT_EQ(area->verticalScrollBar()->shown(), c.v);
        EXPECT_EQ(area->scrollCorner()->shown(), c.h && c.v);
        EXPECT_EQ(area->viewportWidth(), c.viewportW);
        EXPECT_EQ(area->viewportHeight(), c.viewportH);
        EXPECT_EQ(area->contentWidth(), c.contentW);
        if (c.h) {
            const FXScrollbar* bar = area->horizontalScrollBar();
            EXPECT_EQ(bar->getY(), 65);
            EXPECT_EQ(bar->getWidth(), c.viewportW);
            EXPECT_EQ(bar->getRange(), area->contentWidth());
            EXPECT_EQ(bar->getPage(), c.viewportW);
        }
        if (c.v) {
            EXPECT_EQ(area->verticalScrollBar()->getX(), 85);
            EXPECT_EQ(area->verticalScrollBar()->getHeight(), c.viewportH);
        }
        if (c.h && c.v) {
            EXPECT_EQ(area->scrollCorner()->getX(), 85);
            EXPECT_EQ(area->scrollCorner()->getY(), 65);
        }
        delete area;
    }
}

TEST_F(Scrolling, AreaFollowsItsBarsAndKeepsItsOffsetInRange) {
    auto* area = AreaOf(0, 400, 300);
    area->setPosition(-1000, -50);
    int32_t x = 1;
    int32_t y = 1;
    area->getPosition(x, y);
    EXPECT_EQ(x, -(400 - 85));
    EXPECT_EQ(y, -50);
    // A dragged bar moves the content at once; with SCROLLERS_DONT_TRACK only its release does.
    area->handle(area->verticalScrollBar(), FXSEL(SEL_CHANGED, ID_VSCROLLED),
                 reinterpret_cast<void*>(20));
    area->getPosition(x, y);
    EXPECT_EQ(y, -20);
    area->setScrollStyle(SCROLLERS_DONT_TRACK);
    area->handle(area->verticalScrollBar(), FXSEL(SEL_CHANGED, ID_VSCROLLED),
                 reinterpret_cast<void*>(30));
    area->getPosition(x, y);
    EXPECT_EQ(y, -20);
    area->handle(area->verticalScrollBar(), FXSEL(SEL_COMMAND, ID_VSCROLLED),
                 reinterpret_cast<void*>(30));
    area->getPosition(x, y);
    EXPECT_EQ(y, -30);
    // The content shrinks: the layout pulls the offset back into the new range.
    area->ch = 80;
    area->layout();
    area->getPosition(x, y);
    EXPECT_EQ(y, -(80 - 65));
    delete area;
}

// A layout after the content changed size moves the content once to where the bars settle in
// their new ranges (nowhere when the offset still fits), so that what is shown follows the bars.
TEST_F(Scrolling, LayoutMovesTheContentToTheOffsetTheBarsKeep) {
    using Offset = std::pair<int32_t, int32_t>;
    const struct {
        const char* name;
        int32_t cw, ch;
        Offset want;
        bool moved;
    } kCases[] = {
        {"narrower", 200, 300, {-(200 - 85), -(300 - 65)}, true},
        {"lower", 400, 150, {-(400 - 85), -(150 - 65)}, true},
        {"fits without bars", 90, 70, {0, 0}, true},
        {"larger", 600, 500, {-(400 - 85), -(300 - 65)}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* area = AreaOf(0, 400, 300);
        area->layout();
        area->setPosition(-1000, -1000);
        area->moves.clear();
        area->cw = c.cw;
        area->ch = c.ch;
        area->layout();
        Offset at;
        area->getPosition(at.first, at.second);
        EXPECT_EQ(at, c.want);
        EXPECT_EQ(-area->horizontalScrollBar()->getPosition(), c.want.first);
        EXPECT_EQ(-area->verticalScrollBar()->getPosition(), c.want.second);
        EXPECT_EQ(area->moves, c.moved ? std::vector<Offset>{c.want} : std::vector<Offset>{});
        delete area;
    }
}

// The thumb over random lengths, ranges, pages and positions against Python's fractions:
// thumbsize = max(8, page (W - 2H) / range), thumbpos = H + pos (W - 2H - size) / (range - page),
// both cut toward zero, pos clamped to [0, range - page].
TEST_F(Scrolling, ThumbAgreesWithExactArithmetic) {
    std::mt19937 random(78);
    std::ostringstream cases;
    auto* bar = Place(new FXScrollbar(shell, &target, 7, SCROLLBAR_HORIZONTAL), 0, 0, 100, 15);
    for (int i = 0; i < 400; ++i) {
        const bool across = i % 2 == 0;
        const int w = 20 + static_cast<int>(random() % 280);
        const int h = 10 + static_cast<int>(random() % 20);
        const int range = i % 7 == 0 ? 1 + static_cast<int>(random() % 0x7FFFFFFE)
                                     : 1 + static_cast<int>(random() % 5000);
        const int page = 1 + static_cast<int>(random() % static_cast<unsigned>(range));
        const int pos = static_cast<int>(random() % (static_cast<unsigned>(range) + 10)) - 5;
        bar->setScrollbarStyle(across ? SCROLLBAR_HORIZONTAL : 0);
        bar->position(0, 0, across ? w : h, across ? h : w);
        bar->setRange(range);
        bar->setPage(page);
        bar->setPosition(pos);
        cases << w << ' ' << h << ' ' << range << ' ' << page << ' ' << pos << ' '
              << bar->getPosition() << ' ' << bar->getThumbSize() << ' ' << bar->getThumbPosition()
              << '\n';
    }
    const std::string script = R"(
import sys
from fractions import Fraction
bad = 0
for line in sys.stdin:
    w, h, rng, page, pos, got_pos, got_size, got_place = map(int, line.split())
    pos = min(max(pos, 0), rng - page)
    size = max(8, int(Fraction(page * (w - 2 * h), rng)))
    place = h + int(Fraction(pos * (w - 2 * h - size), rng - page)) if page < rng else h
    if (pos, size, place) != (got_pos, got_size, got_place):
        bad += 1
        print(line.strip(), '->', pos, size, place)
print('bad', bad)
)";
    const std::string answer = ToolkitTesting::RunPython(script, cases.str());
    EXPECT_NE(answer.find("bad 0\n"), std::string::npos) << answer;
    // Range 100 and page 100: the thumb at the arrow's end, and no position but 0.
    bar->position(0, 0, 100, 15);
    bar->setScrollbarStyle(SCROLLBAR_HORIZONTAL);
    bar->setRange(100);
    bar->setPage(100);
    bar->setPosition(50);
    EXPECT_EQ(bar->getPosition(), 0);
    EXPECT_EQ(bar->getThumbPosition(), 15);
    delete bar;
}

TEST_F(Scrolling, PressZones) {
    // range 1000, page 100, line 10, at 500. A vertical bar 15 x 20 has 10-pixel arrows
    // (min(15, 20 / 2)); a horizontal one always uses its height.
    const struct {
        bool across;
        int w;
        int h;
        int c;
        uint32_t type;
        uint8_t mode;
        int pos;
    } kCases[] = {
        {false, 15, 20, 9, SEL_LEFT_BUTTON_PRESS, FXScrollbar::kLineBack, 490},
        {false, 15, 20, 10, SEL_LEFT_BUTTON_PRESS, FXScrollbar::kLineForward, 510},
        {true, 200, 15, 14, SEL_LEFT_BUTTON_PRESS, FXScrollbar::kLineBack, 490},
        {true, 200, 15, 185, SEL_LEFT_BUTTON_PRESS, FXScrollbar::kLineForward, 510},
        {true, 200, 15, 20, SEL_LEFT_BUTTON_PRESS, FXScrollbar::kPageBack, 400},
        {true, 200, 15, 180, SEL_LEFT_BUTTON_PRESS, FXScrollbar::kPageForward, 600},
        {true, 200, 15, 100, SEL_LEFT_BUTTON_PRESS, FXScrollbar::kThumbDrag, 500},
        // The right button steps in units on the arrows and in lines in the trough.
        {true, 200, 15, 3, SEL_RIGHT_BUTTON_PRESS, FXScrollbar::kLineBack, 499},
        {true, 200, 15, 190, SEL_RIGHT_BUTTON_PRESS, FXScrollbar::kLineForward, 501},
        {true, 200, 15, 20, SEL_RIGHT_BUTTON_PRESS, FXScrollbar::kPageBack, 490},
        {true, 200, 15, 180, SEL_RIGHT_BUTTON_PRESS, FXScrollbar::kPageForward, 510},
        {true, 200, 15, 100, SEL_RIGHT_BUTTON_PRESS, FXScrollbar::kFineDrag, 500},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.across << " " << c.c << " " << c.type);
        target.got.clear();
        FXScrollbar* bar = Bar(c.across, c.w, c.h, 1000, 100, 10, 500);
        // The thumb of the horizontal bar: 100 * 170 / 1000 = 17 wide at 15 + 500 * 153 / 900.
        if (c.across) {
            ASSERT_EQ(bar->getThumbPosition(), 15 + 500 * 153 / 900);
        }
        EXPECT_EQ(Send(bar, c.type, c.across ? At(c.c, 7) : At(7, c.c)), 1);
        EXPECT_EQ(bar->getMode(), c.mode);
        EXPECT_EQ(bar->getPosition(), c.pos);
        EXPECT_EQ(target.of(SEL_CHANGED),
                  c.pos == 500 ? std::vector<int32_t>{} : std::vector<int32_t>{c.pos});
        EXPECT_EQ(bar->timerPending(), c.mode < FXScrollbar::kThumbDrag);
        Send(bar, c.type + 1, At(0, 0));
        EXPECT_EQ(bar->getMode(), 0);
        EXPECT_FALSE(bar->timerPending());
        EXPECT_EQ(target.of(SEL_COMMAND),
                  c.pos == 500 ? std::vector<int32_t>{} : std::vector<int32_t>{c.pos});
        delete bar;
    }
}

// A held arrow on the manual clock: one step at once, the next after the scroll delay, then one
// per scroll-speed period, and none beyond the end, where no timer is left.
TEST_F(Scrolling, HeldArrowRepeatsAndStopsAtTheEnd) {
    const uint32_t delay = screen.app.getScrollDelay();
    const uint32_t speed = screen.app.getScrollSpeed();
    ASSERT_GT(delay, speed);
    FXScrollbar* bar = Bar(true, 200, 15, 16, 10, 1, 0);
    Send(bar, SEL_LEFT_BUTTON_PRESS, At(195, 7));
    EXPECT_EQ(bar->getPosition(), 1);
    screen.AdvanceClock(delay - 1);
    EXPECT_EQ(bar->getPosition(), 1);
    screen.AdvanceClock(1);
    EXPECT_EQ(bar->getPosition(), 2);
    for (int expected = 3; expected <= 6; ++expected) {
        screen.AdvanceClock(speed - 1);
        EXPECT_EQ(bar->getPosition(), expected - 1);
        screen.AdvanceClock(1);
        EXPECT_EQ(bar->getPosition(), expected);
    }
    // 6 = range - page: the step reached the end; its timer fired and was not started again.
    EXPECT_FALSE(bar->timerPending());
    uint64_t wait = 0;
    EXPECT_FALSE(screen.app.core()->timeToNextTimer(wait));
    EXPECT_EQ(target.of(SEL_CHANGED), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    Send(bar, SEL_LEFT_BUTTON_RELEASE, At(195, 7));
    EXPECT_EQ(target.of(SEL_COMMAND), std::vector<int32_t>{6});
    delete bar;
}

// A 120 notch with wheel lines 3 and line 10 scrolls 30 units: steps of 30 / 16 = 1 unit, one
// per 5 ms, then a command at the target. A short distance goes in one step.
TEST_F(Scrolling, WheelNotchScrollsSmoothly) {
    screen.app.setWheelLines(3);
    FXScrollbar* bar = Bar(false, 15, 200, 1000, 100, 10, 50);
    FXEvent wheel = At(7, 100);
    wheel.code = 120;
    EXPECT_EQ(Send(bar, SEL_MOUSE_WHEEL, wheel), 1);
    EXPECT_EQ(bar->getPosition(), 50);
    std::vector<int32_t> expected;
    for (int step = 1; step < 30; ++step) {
        screen.AdvanceClock(4);
        ASSERT_EQ(bar->getPosition(), 50 - step + 1);
        screen.AdvanceClock(1);
        ASSERT_EQ(bar->getPosition(), 50 - step);
        expected.push_back(50 - step);
    }
    EXPECT_TRUE(target.of(SEL_COMMAND).empty());
    screen.AdvanceClock(5);
    EXPECT_EQ(bar->getPosition(), 20);
    EXPECT_EQ(target.of(SEL_CHANGED), expected);
    EXPECT_EQ(target.of(SEL_COMMAND), std::vector<int32_t>{20});
    EXPECT_FALSE(bar->timerPending());

    // Ten units (Alt: one line) in one step.
    target.got.clear();
    wheel.state = 0x8;
    Send(bar, SEL_MOUSE_WHEEL, wheel);
    screen.AdvanceClock(5);
    EXPECT_EQ(bar->getPosition(), 10);
    EXPECT_TRUE(target.of(SEL_CHANGED).empty());
    EXPECT_EQ(target.of(SEL_COMMAND), std::vector<int32_t>{10});
    // Buttons held: the wheel is not the bar's.
    wheel.state = LEFTBUTTONMASK;
    EXPECT_EQ(Send(bar, SEL_MOUSE_WHEEL, wheel), 0);
    delete bar;
}

// The range shrinks while a wheel scroll runs towards a target beyond the new end: the scroll
// ends at the end instead of stepping (and keeping its timer) for ever.
TEST_F(Scrolling, WheelScrollEndsWhenTheRangeShrinks) {
    screen.app.setWheelLines(3);
    FXScrollbar* bar = Bar(false, 15, 200, 1000, 100, 10, 50);
    FXEvent wheel = At(7, 100);
    wheel.code = static_cast<uint32_t>(-120);
    Send(bar, SEL_MOUSE_WHEEL, wheel);
    screen.AdvanceClock(5);
    screen.AdvanceClock(5);
    EXPECT_EQ(bar->getPosition(), 52);
    bar->setRange(160);  // the end is now 60; the target, 80, lies beyond it
    for (int i = 0; i < 20 && bar->timerPending(); ++i) {
        screen.AdvanceClock(5);
    }
    EXPECT_FALSE(bar->timerPending());
    EXPECT_EQ(bar->getPosition(), 60);
    EXPECT_EQ(target.of(SEL_COMMAND), std::vector<int32_t>{60});
    delete bar;
}

TEST_F(Scrolling, FineDragMiddleJumpAndUnchangedDrag) {
    // Horizontal 200 x 15, range 1000, page 100: thumb 17 wide, travel 200 - 30 - 17 = 153.
    FXScrollbar* bar = Bar(true, 200, 15, 1000, 100, 10, 0);
    // Fine drag with the right button: one unit per pixel of pointer movement.
    Send(bar, SEL_RIGHT_BUTTON_PRESS, At(20, 7));
    ASSERT_EQ(bar->getMode(), FXScrollbar::kFineDrag);
    FXEvent move = At(23, 7);
    move.last_x = 20;
    EXPECT_EQ(Send(bar, SEL_MOTION, move), 1);
    EXPECT_EQ(bar->getPosition(), 3);
    move = At(21, 7);
    move.last_x = 23;
    Send(bar, SEL_MOTION, move);
    EXPECT_EQ(bar->getPosition(), 1);
    Send(bar, SEL_RIGHT_BUTTON_RELEASE, At(21, 7));
    EXPECT_EQ(target.of(SEL_COMMAND), std::vector<int32_t>{1});

    // A thumb drag switches to the fine drag when a modifier is held during the motion.
    target.got.clear();
    bar->setPosition(0);
    Send(bar, SEL_LEFT_BUTTON_PRESS, At(20, 7));
    ASSERT_EQ(bar->getMode(), FXScrollbar::kThumbDrag);
    move = At(30, 7, 0x1);
    move.last_x = 20;
    Send(bar, SEL_MOTION, move);
    EXPECT_EQ(bar->getMode(), FXScrollbar::kFineDrag);
    EXPECT_EQ(bar->getPosition(), 10);
    Send(bar, SEL_LEFT_BUTTON_RELEASE, At(30, 7));

    // The middle button centres the thumb under the pointer: thumb at 100 - 8 = 92, position
    // (92 - 15) * 900 / 153.
    target.got.clear();
    Send(bar, SEL_MIDDLE_BUTTON_PRESS, At(100, 7));
    EXPECT_EQ(bar->getThumbPosition(), 92);
    EXPECT_EQ(bar->getPosition(), (92 - 15) * 900 / 153);
    EXPECT_EQ(target.of(SEL_CHANGED), std::vector<int32_t>{(92 - 15) * 900 / 153});
    // Dragging to the far end gives the last position exactly.
    EXPECT_EQ(Send(bar, SEL_MOTION, At(400, 7)), 1);
    EXPECT_EQ(bar->getPosition(), 900);
    Send(bar, SEL_MIDDLE_BUTTON_RELEASE, At(400, 7));
    EXPECT_EQ(target.of(SEL_COMMAND), std::vector<int32_t>{900});

    // A vertical bar's thumb pressed with Control starts a fine drag.
    FXScrollbar* upright = Bar(false, 15, 200, 1000, 100, 10, 0);
    Send(upright, SEL_LEFT_BUTTON_PRESS, At(7, 20, 0x4));
    EXPECT_EQ(upright->getMode(), FXScrollbar::kFineDrag);
    Send(upright, SEL_LEFT_BUTTON_RELEASE, At(7, 20));
    delete upright;

    // A drag that ends where it started sends no command (at the end, where the thumb's place
    // gives back the position exactly).
    target.got.clear();
    bar->setPosition(900);
    const int32_t thumb = bar->getThumbPosition();
    Send(bar, SEL_LEFT_BUTTON_PRESS, At(thumb + 5, 7));
    Send(bar, SEL_MOTION, At(thumb + 5, 7));
    EXPECT_EQ(Send(bar, SEL_LEFT_BUTTON_RELEASE, At(thumb + 5, 7)), 1);
    EXPECT_TRUE(target.of(SEL_COMMAND).empty());
    EXPECT_TRUE(target.of(SEL_CHANGED).empty());
    EXPECT_EQ(bar->getPosition(), 900);
    EXPECT_EQ(bar->flags() & (FLAG_PRESSED | FLAG_CHANGED), 0u);
    EXPECT_NE(bar->flags() & FLAG_UPDATE, 0u);
    delete bar;
}

TEST_F(Scrolling, ValueCommandsAndTheAreaWheel) {
    FXScrollbar* bar = Bar(true, 200, 15, 1000, 100, 10, 0);
    int32_t value = 333;
    bar->handle(&target, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &value);
    EXPECT_EQ(bar->getPosition(), 333);
    bar->handle(&target, FXSEL(SEL_COMMAND, ID_SETVALUE), reinterpret_cast<void*>(5000));
    EXPECT_EQ(bar->getPosition(), 900);
    int32_t range[2] = {7, 500};
    bar->handle(&target, FXSEL(SEL_COMMAND, ID_SETINTRANGE), range);
    EXPECT_EQ(bar->getRange(), 500);
    EXPECT_EQ(bar->getPosition(), 400);
    bar->handle(&target, FXSEL(SEL_COMMAND, ID_GETINTRANGE), range);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 500);
    bar->handle(&target, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 400);
    delete bar;

    // The area hands the wheel to its vertical bar when shown, else to the horizontal one.
    auto* area = AreaOf(0, 400, 50);
    ASSERT_TRUE(area->horizontalScrollBar()->shown());
    ASSERT_FALSE(area->verticalScrollBar()->shown());
    area->horizontalScrollBar()->setPosition(100);
    area->handle(area->horizontalScrollBar(), FXSEL(SEL_COMMAND, ID_HSCROLLED),
                 reinterpret_cast<void*>(100));
    FXEvent wheel = At(10, 10);
    wheel.code = 120;
    EXPECT_EQ(area->handle(&target, FXSEL(SEL_MOUSE_WHEEL, 0), &wheel), 1);
    EXPECT_TRUE(area->horizontalScrollBar()->timerPending());
    area->ch = 10;
    area->cw = 10;
    area->layout();
    EXPECT_EQ(area->handle(&target, FXSEL(SEL_MOUSE_WHEEL, 0), &wheel), 0);
    delete area;
}

TEST_F(Scrolling, AutoScrollNearTheEdges) {
    auto* area = AreaOf(0, 400, 300);
    // At the start nothing lies to the left or above.
    EXPECT_FALSE(area->startAutoScroll(5, 40));
    EXPECT_TRUE(area->startAutoScroll(80, 40));
    EXPECT_TRUE(area->autoScrolling());
    // Outside the viewport with the only-inside flag: no scrolling, the timer goes.
    EXPECT_FALSE(area->startAutoScroll(200, 40, true));
    EXPECT_FALSE(area->autoScrolling());
    EXPECT_TRUE(area->startAutoScroll(40, 75));
    area->stopAutoScroll();
    EXPECT_FALSE(area->autoScrolling());
    delete area;
}

}  // namespace CORVALEN_UNIT
}  // namespace
