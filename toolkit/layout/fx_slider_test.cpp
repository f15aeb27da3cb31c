// Sliders: dragged to either end over random ranges up to the whole 32-bit span, clicks beside
// the head that step, repeat on the manual clock and stop at the range's end, keys that send
// only changed messages, one command at the end of a drag, the tick bands, the tick marks of
// huge ranges and odd increments, the real-valued commands with NaN and 1e20, the fatal
// negative range, and each arrow head against the lines ImageMagick draws from the same table.
#include "toolkit/layout/fx_slider.h"
#include "graphics/context/testing/magick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graphics/context/testing/png_read.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::KeyEvent;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

FXEvent At(int32_t x, int32_t y) {
    FXEvent event;
    event.win_x = static_cast<int16_t>(x);
    event.win_y = static_cast<int16_t>(y);
    return event;
}

std::string Hex(FXColor c) {
    char name[8];
    std::snprintf(name, sizeof name, "#%02X%02X%02X", fxredval(c), fxgreenval(c), fxblueval(c));
    return name;
}

class Sliders : public ToolkitTesting::ValueWidgetTest {
protected:
    FXSlider* Make(uint32_t options, int w, int h) {
        auto* slider = new FXSlider(shell, &target, 9, options);
        slider->create();
        slider->position(0, 0, w, h);
        slider->layout();
        slider->show();
        return slider;
    }
    void Map() {
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
    }
};

// Dragging the head past either end of its travel gives exactly low and high, whatever the
// range; a drag ends with one command.
TEST_F(Sliders, DraggedToTheEndsGiveLowAndHigh) {
    std::mt19937 random(154);
    std::vector<std::pair<int32_t, int32_t>> ranges = {
        {kMin, kMax}, {0, kMax}, {kMin, 0}, {kMax - 1, kMax}, {-3, 3}};
    for (int i = 0; i < 40; ++i) {
        int32_t a = static_cast<int32_t>(random());
        int32_t b = static_cast<int32_t>(random());
        ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (const uint32_t options : {0u, SLIDER_VERTICAL}) {
        const bool upright = options != 0;
        FXSlider* slider = upright ? Make(options, 30, 200) : Make(options, 200, 30);
        const int32_t start = slider->headStart();
        const int32_t end = start + slider->travel();
        for (const auto& [lo, hi] : ranges) {
            SCOPED_TRACE(testing::Message() << options << " " << lo << " " << hi);
            target.got.clear();
            slider->setRange(lo, hi);
            // setValue puts the ends at the ends of the travel.
            slider->setValue(hi);
            EXPECT_EQ(slider->headpos, upright ? start : end);
            slider->setValue(lo);
            EXPECT_EQ(slider->headpos, upright ? end : start);
            const auto along = [&](int32_t c) { return upright ? At(5, c) : At(c, 5); };
            ASSERT_EQ(Send(slider, SEL_LEFT_BUTTON_PRESS, along(slider->headpos + 3)), 1);
            ASSERT_NE(slider->flags() & FLAG_PRESSED, 0u);
            Send(slider, SEL_MOTION, along(upright ? -1000 : 5000));
            EXPECT_EQ(slider->getValue(), hi);
            Send(slider, SEL_MOTION, along(upright ? 5000 : -1000));
            EXPECT_EQ(slider->getValue(), lo);
            Send(slider, SEL_MOTION, along(upright ? -1000 : 5000));
            EXPECT_EQ(Send(slider, SEL_LEFT_BUTTON_RELEASE, along(0)), 1);
            EXPECT_EQ(slider->getValue(), hi);
            EXPECT_EQ(target.of(SEL_COMMAND), std::vector<int32_t>{hi});
            EXPECT_EQ(slider->flags() & (FLAG_PRESSED | FLAG_CHANGED), 0u);
        }
        delete slider;
    }
}

// A click beside the head steps at once, repeats after the scroll delay and then at the scroll
// speed, and stops at the end of the range with no timer left.
TEST_F(Sliders, ClickRepeatAndStop) {
    const uint32_t delay = screen.app.getScrollDelay();
    const uint32_t speed = screen.app.getScrollSpeed();
    FXSlider* slider = Make(0, 200, 30);
    slider->setRange(0, 5);
    slider->setValue(2);
    Send(slider, SEL_LEFT_BUTTON_PRESS, At(190, 5));
    EXPECT_EQ(slider->getValue(), 3);
    screen.AdvanceClock(delay - 1);
    EXPECT_EQ(slider->getValue(), 3);
    screen.AdvanceClock(1);
    EXPECT_EQ(slider->getValue(), 4);
    EXPECT_TRUE(slider->timerPending());
    screen.AdvanceClock(speed);
    EXPECT_EQ(slider->getValue(), 5);
    EXPECT_FALSE(slider->timerPending());
    screen.AdvanceClock(10 * speed);
    EXPECT_EQ(target.of(SEL_CHANGED), (std::vector<int32_t>{3, 4, 5}));
    Send(slider, SEL_LEFT_BUTTON_RELEASE, At(190, 5));
    EXPECT_EQ(target.of(SEL_COMMAND), std::vector<int32_t>{5});

    // At low, a click before the head changes nothing, now or after the delay, and sends no
    // command.
    target.got.clear();
    slider->setValue(0);
    Send(slider, SEL_LEFT_BUTTON_PRESS, At(0, 5));
    EXPECT_EQ(slider->getValue(), 0);
    screen.AdvanceClock(delay);
    EXPECT_FALSE(slider->timerPending());
    Send(slider, SEL_LEFT_BUTTON_RELEASE, At(0, 5));
    EXPECT_TRUE(target.of(SEL_CHANGED).empty());
    EXPECT_TRUE(target.of(SEL_COMMAND).empty());

    // A vertical slider grows upwards: a click above the head steps up.
    FXSlider* upright = Make(SLIDER_VERTICAL, 30, 200);
    upright->setRange(0, 10);
    upright->setValue(5);
    Send(upright, SEL_LEFT_BUTTON_PRESS, At(5, 3));
    EXPECT_EQ(upright->getValue(), 6);
    Send(upright, SEL_LEFT_BUTTON_RELEASE, At(5, 3));
    delete upright;
    delete slider;
}

TEST_F(Sliders, KeysSendOnlyChangedMessages) {
    FXSlider* slider = Make(0, 200, 30);
    slider->setIncrement(7);
    const struct {
        uint32_t code;
        int32_t press;
        int32_t release;
        int32_t value;
    } kCases[] = {
        {0xFF53, 1, 1, 57}, {0x7F98, 1, 1, 64}, {0xFF51, 1, 1, 57},
        {0x7F96, 1, 1, 50}, {0xFF52, 0, 0, 50},  // up: not this slider's axis
        {0x61, 0, 0, 50},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Send(slider, SEL_KEY_PRESS, KeyEvent(c.code)), c.press);
        EXPECT_EQ(Send(slider, SEL_KEY_RELEASE, KeyEvent(c.code)), c.release);
        EXPECT_EQ(slider->getValue(), c.value);
    }
    EXPECT_EQ(target.of(SEL_CHANGED), (std::vector<int32_t>{57, 64, 57, 50}));
    EXPECT_TRUE(target.of(SEL_COMMAND).empty());
    // A click on the head and a release without a move send nothing, keys before it
    // notwithstanding.
    target.got.clear();
    Send(slider, SEL_LEFT_BUTTON_PRESS, At(slider->headpos + 2, 5));
    Send(slider, SEL_LEFT_BUTTON_RELEASE, At(slider->headpos + 2, 5));
    EXPECT_TRUE(target.of(SEL_CHANGED).empty());
    EXPECT_TRUE(target.of(SEL_COMMAND).empty());

    // A range of one value keeps the head at the start and ignores the keys.
    slider->setRange(0, 0);
    EXPECT_EQ(slider->headpos, slider->headStart());
    EXPECT_EQ(Send(slider, SEL_KEY_PRESS, KeyEvent(0xFF53)), 0);
    EXPECT_EQ(slider->getValue(), 0);
    // Near the top of 32 bits the step does not overflow.
    slider->setRange(0, kMax);
    slider->setIncrement(kMax);
    slider->setValue(kMax - 1);
    Send(slider, SEL_KEY_PRESS, KeyEvent(0xFF53));
    EXPECT_EQ(slider->getValue(), kMax);
    delete slider;
}

TEST_F(Sliders, RealCommandsClampNaNAndHugeValues) {
    FXSlider* slider = Make(0, 200, 30);
    slider->setRange(-50, 50);
    const struct {
        double value;
        int32_t expected;
    } kValues[] = {{std::nan(""), 0}, {1e20, 50}, {-1e20, -50}, {12.9, 12}, {-12.9, -12}};
    for (const auto& c : kValues) {
        double value = c.value;
        slider->handle(&target, FXSEL(SEL_COMMAND, ID_SETREALVALUE), &value);
        EXPECT_EQ(slider->getValue(), c.expected) << c.value;
        slider->handle(&target, FXSEL(SEL_COMMAND, ID_GETREALVALUE), &value);
        EXPECT_EQ(value, c.expected);
    }
    double range[2] = {std::nan(""), 1e20};
    slider->handle(&target, FXSEL(SEL_COMMAND, ID_SETREALRANGE), range);
    int32_t lo = 1;
    int32_t hi = 1;
    slider->getRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, kMax);
    range[0] = -1e20;
    range[1] = 5.7;
    slider->handle(&target, FXSEL(SEL_COMMAND, ID_SETREALRANGE), range);
    slider->handle(&target, FXSEL(SEL_COMMAND, ID_GETREALRANGE), range);
    EXPECT_EQ(range[0], kMin);
    EXPECT_EQ(range[1], 5);
    int32_t ints[2] = {3, 9};
    slider->handle(&target, FXSEL(SEL_COMMAND, ID_SETINTRANGE), ints);
    int32_t value = 100;
    slider->handle(&target, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &value);
    slider->handle(&target, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 9);
    slider->handle(&target, FXSEL(SEL_COMMAND, ID_GETINTRANGE), ints);
    EXPECT_EQ(ints[0], 3);
    EXPECT_EQ(ints[1], 9);
    delete slider;
}

TEST_F(Sliders, NegativeRangeIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FXSlider* slider = Make(0, 200, 30);
    EXPECT_DEATH(slider->setRange(10, 5), "FXSlider::setRange: trying to set negative range\\.");
    delete slider;
}

// The tick marks: one per value from low in steps of the tick delta (or the increment, at
// least 1), as the head places them; by pixel when they outnumber the travel's pixels, with
// the same result as stepping through every value.
TEST_F(Sliders, TickMarks) {
    FXSlider* slider = Make(SLIDER_TICKS_BOTTOM, 100, 30);
    const int64_t tr = slider->travel();
    ASSERT_EQ(tr, 85);
    slider->setTickDelta(25);
    EXPECT_EQ(slider->tickOffsets(), (std::vector<int32_t>{0, 21, 42, 63, 85}));
    slider->setIncrement(0);
    EXPECT_EQ(slider->getIncrement(), 1);
    slider->setIncrement(-5);
    EXPECT_EQ(slider->getIncrement(), 1);
    slider->setTickDelta(-3);
    EXPECT_EQ(slider->getTickDelta(), 0);
    const struct {
        int32_t lo;
        int32_t hi;
        int32_t delta;
    } kCases[] = {
        {0, 1000, 3}, {kMax - 1000, kMax, 7}, {kMin, kMin + 5000, 0}, {-10, 10, 0}, {0, 170, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.lo << " " << c.hi << " " << c.delta);
        slider->setRange(c.lo, c.hi);
        slider->setTickDelta(c.delta);
        const int64_t step = c.delta > 0 ? c.delta : 1;
        const int64_t span = int64_t{c.hi} - c.lo;
        std::set<int32_t> naive;
        for (int64_t v = c.lo; v <= c.hi; v += step) {
            naive.insert(static_cast<int32_t>((v - c.lo) * tr / span));
        }
        const std::vector<int32_t> got = slider->tickOffsets();
        EXPECT_EQ(std::vector<int32_t>(naive.begin(), naive.end()), got);
    }
    // The whole 32-bit span in steps of 1: one tick per pixel, found at once.
    slider->setRange(kMin, kMax);
    slider->setTickDelta(0);
    const std::vector<int32_t> every = slider->tickOffsets();
    ASSERT_EQ(every.size(), static_cast<size_t>(tr + 1));
    EXPECT_EQ(every.front(), 0);
    EXPECT_EQ(every.back(), tr);
    slider->setRange(0, 0);
    EXPECT_TRUE(slider->tickOffsets().empty());
    delete slider;
}

// Bottom ticks in the band below the slot, top ticks in the band above it, in the plain look.
TEST_F(Sliders, TickBands) {
    TestSupport::Sandbox box;
    for (const uint32_t band : {SLIDER_TICKS_TOP, SLIDER_TICKS_BOTTOM}) {
        SCOPED_TRACE(band);
        FXSlider* slider = Make(band, 100, 30);
        slider->setBackColor(0xFF203040);
        slider->setTickDelta(25);
        // No head (a disabled slider draws none) over the other band.
        slider->disable();
        Map();
        FXPaintDevice* dc = FXPaintDevice::beginWindow(slider);
        slider->drawDefault(dc, FXRectangle{0, 0, 100, 30});
        FXPaintDevice::endAndDelete(dc);
        ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));
        const gr_testing::RgbaPicture shown = gr_testing::ReadPng(box.File("screen.png"));
        const auto at = [&](int x, int y) {
            const size_t i = (static_cast<size_t>(y) * shown.width + x) * 4;
            return static_cast<uint32_t>(shown.rgba[i] << 16 | shown.rgba[i + 1] << 8 |
                                         shown.rgba[i + 2]);
        };
        const uint32_t back = 0x403020;  // 0xFF203040 as red, green, blue
        for (const int32_t value : {0, 25, 50, 75, 100}) {
            const int x = 2 + value * 85 / 100 + 5;
            for (int row = 0; row < 4; ++row) {
                const bool top = band == SLIDER_TICKS_TOP;
                EXPECT_EQ(at(x, row), top ? 0u : back) << value << " " << row;
                EXPECT_EQ(at(x, 26 + row), top ? back : 0u) << value << " " << row;
                EXPECT_EQ(at(x + 1, top ? row : 26 + row), back);
            }
        }
        delete slider;
    }
}

// Each arrow head equals the picture ImageMagick draws from the same lines: hilite first, then
// shadow, then border, both ends included, over the back colour.
TEST_F(Sliders, ArrowHeadsAgainstImageMagickLines) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    TestSupport::Sandbox box;
    constexpr FXColor kBack = 0xFF302010;
    constexpr FXColor kHilite = 0xFFF0E0D0;
    constexpr FXColor kShadow = 0xFF808080;
    constexpr FXColor kBorder = 0xFF000040;
    struct Line {
        int x1, y1, x2, y2;
    };
    const struct {
        uint32_t options;
        int w;
        int h;
    } kHeads[] = {
        {SLIDER_VERTICAL | SLIDER_ARROW_UP, 20, 11},
        {SLIDER_VERTICAL | SLIDER_ARROW_UP | SLIDER_ARROW_DOWN, 24, 12},
        {SLIDER_VERTICAL | SLIDER_ARROW_DOWN, 20, 11},
        {SLIDER_VERTICAL | SLIDER_ARROW_DOWN, 17, 14},
        {SLIDER_ARROW_UP, 11, 20},
        {SLIDER_ARROW_UP, 12, 25},
        {SLIDER_ARROW_DOWN, 11, 20},
        {SLIDER_ARROW_DOWN, 14, 18},
    };
    for (const auto& head : kHeads) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << head.options << std::dec << " " << head.w << "x" << head.h);
        FXSlider* slider = Make(head.options, 60, 60);
        slider->setBackColor(kBack);
        slider->setHiliteColor(kHilite);
        slider->setShadowColor(kShadow);
        slider->setBorderColor(kBorder);
        Map();
        constexpr int kX = 7;
        constexpr int kY = 9;
        FXPaintDevice* dc = FXPaintDevice::beginWindow(slider);
        slider->drawSliderHead(dc, kX, kY, head.w, head.h);
        FXPaintDevice::endAndDelete(dc);
        ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));

        // The table, relative to the head's corner.
        const int x = 0;
        const int y = 0;
        const int r = head.w - 1;
        const int btm = head.h - 1;
        const bool upright = (head.options & SLIDER_VERTICAL) != 0;
        const int s = upright ? head.h / 2 : head.w / 2;
        std::vector<Line> hilite;
        std::vector<Line> shadow;
        std::vector<Line> border;
        if (upright && (head.options & SLIDER_ARROW_UP) != 0) {
            hilite = {{x + s, y, r, y}, {x, y + s, x + s, y}};
            shadow = {{x + 1, btm - s, x + s + 1, btm},
                      {x + s, btm - 1, r - 1, btm - 1},
                      {r - 1, y + 1, r - 1, btm - 1}};
            border = {{x, btm - s, x + s, btm}, {r, y, r, btm}, {x + s, btm, r, btm}};
        } else if (upright) {
            hilite = {{x, y, r - s - 1, y}, {x, y + 1, x, btm}, {r - s, y, r, y + s}};
            shadow = {{r - s - 1, btm, r - 1, btm - s}, {x + 1, btm - 1, r - s - 1, btm - 1}};
            border = {{r - s, btm, r, btm - s}, {x, btm, r - s - 1, btm}};
        } else if ((head.options & SLIDER_ARROW_UP) != 0) {
            hilite = {{x, y + s, x + s, y}, {x, y + s, x, btm}};
            shadow = {{r, y + s + 1, r - s, y + 1},
                      {r - 1, y + s + 1, r - 1, btm - 1},
                      {x + 1, btm - 1, r - 1, btm - 1}};
            border = {{r, y + s, r - s, y}, {r, y + s, r, btm}, {x, btm, r, btm}};
        } else {
            hilite = {{x, y, r, y}, {x, y + 1, x, btm - s}, {x, btm - s, x + s, btm}};
            shadow = {{r - 1, y + 1, r - 1, btm - s - 1}, {r, btm - s - 1, r - s, btm - 1}};
            border = {{r, y, r, btm - s}, {r, btm - s, r - s, btm}};
        }
        std::string command = "convert -size " + std::to_string(head.w) + "x" +
                              std::to_string(head.h) + " xc:'" + Hex(kBack) +
                              "' +antialias -fill none -strokewidth 1";
        for (const auto& [colour, lines] :
             {std::pair{kHilite, &hilite}, std::pair{kShadow, &shadow},
              std::pair{kBorder, &border}}) {
            command += " -stroke '" + Hex(colour) + "'";
            for (const Line& l : *lines) {
                command += " -draw 'line " + std::to_string(l.x1) + "," + std::to_string(l.y1) +
                           " " + std::to_string(l.x2) + "," + std::to_string(l.y2) + "'";
            }
        }
        TestSupport::ShellChecked(command + " -type TrueColor '" + box.File("expected.png") + "'");
        TestSupport::ShellChecked(
            "convert '" + box.File("screen.png") + "' -crop " + std::to_string(head.w) + "x" +
            std::to_string(head.h) + "+" + std::to_string(slider->getX() + kX) + "+" +
            std::to_string(slider->getY() + kY) + " +repage -alpha off -type TrueColor '" +
            box.File("shown.png") + "'");
        EXPECT_EQ(gr_testing::DifferentPixels(box.File("shown.png"), box.File("expected.png")), 0);
        delete slider;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
