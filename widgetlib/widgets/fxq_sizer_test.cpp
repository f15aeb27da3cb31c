// The sizer's texts: the value's place in the slider's range scaled to the total (100), in 64
// bits from the range's minimum, formatted from two arguments each side; checked on the range
// 0 ... 200 and against Python's integer arithmetic for random ranges.
#include "widgetlib/widgets/fxq_sizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/testing/oracle.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

// Narrows each UTF-16 unit to one char, which is right for ASCII alone; the texts compared here
// are digits, spaces, percent signs and brackets.
std::string Utf8(const FXString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        out += static_cast<char>(text.text()[i]);
    }
    return out;
}

struct Fixture {
    Fixture() : screen(FramebufferMode::Standard(32, 320, 48)) {
        holder = screen.Child(0, 0, 320, 48);
        // Vertical and arrow bits are passed on purpose: the constructor must strip them, and the
        // style test expects SLIDER_INSIDE_BAR to be all that is left.
        sizer = new FXQSizer(holder, nullptr, 0, SLIDER_VERTICAL | SLIDER_ARROW_UP);
        sizer->create();
        sizer->position(0, 0, 300, sizer->getDefaultHeight());
        sizer->layout();
    }
    AppOnScreen screen;
    FXWindow* holder = nullptr;
    FXQSizer* sizer = nullptr;
};

TEST(FXQSizer, IsAHorizontalBarWithTheHeadInside) {
    Fixture f;
    EXPECT_EQ(f.sizer->getSliderStyle(), SLIDER_INSIDE_BAR);
    EXPECT_EQ(f.sizer->getSlotColor(), 0xFFFF0000u);
    // -1 lies outside the scaled results 0 to 100, so the first real value is sure to differ and
    // make the texts.
    EXPECT_EQ(f.sizer->getShownValue(), -1);
    EXPECT_EQ(f.sizer->getTotal(), 100);
}

TEST(FXQSizer, TextsOnZeroToTwoHundred) {
    Fixture f;
    f.sizer->setRange(0, 200);
    f.sizer->setValue(50);
    // 50 x 100 / 200 = 25 for the left text, and 100 - 25 = 75 for the right one.
    EXPECT_EQ(f.sizer->getShownValue(), 25);
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "25%");
    EXPECT_EQ(Utf8(f.sizer->getRightText()), "75%");
    // A small format takes both numbers in the printf manner too.
    f.sizer->setLeftFormat(u"%d%% (%d)");
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "25% (50)");
    // A new format resets the shown value to -1, so the texts are remade although the value is
    // still 50. The right side's second number is 200 - 50 = 150.
    f.sizer->setLeftFormat(u"{0} {1}");
    f.sizer->setRightFormat(u"{0} {1}");
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "25 50");
    EXPECT_EQ(Utf8(f.sizer->getRightText()), "75 150");
    // 51 x 100 / 200 is still 25: nothing new.
    f.sizer->setValue(51);
    // The slider itself holds 51, but the texts keep the second numbers made for 50, because
    // makeTexts() returns early on an equal scaled value.
    EXPECT_EQ(f.sizer->getValue(), 51);
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "25 50");
    EXPECT_EQ(Utf8(f.sizer->getRightText()), "75 150");
    f.screen.Settle();
    // 52 x 100 / 200 = 26 differs from 25, so both sides are made again, with 200 - 52 = 148 on
    // the right.
    f.sizer->setValue(52);
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "26 52");
    EXPECT_EQ(Utf8(f.sizer->getRightText()), "74 148");
}

TEST(FXQSizer, AnEmptyRangeShowsZeroAndARangeFromAnywhereScalesFromItsMinimum) {
    Fixture f;
    f.sizer->setLeftFormat(u"{0}");
    f.sizer->setRightFormat(u"{0}");
    // A span of 0 would divide by zero; scaledValue() answers 0 first, and the right side gets 100
    // - 0.
    f.sizer->setRange(70, 70);
    f.sizer->setValue(70);
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "0");
    EXPECT_EQ(Utf8(f.sizer->getRightText()), "100");
    // value - minimum over the range: a third of 1000 ... 1300.
    f.sizer->setRange(1000, 1300);
    // 100 x 100 / 300 is cut to 33. The right text is 100 - 33 = 67 rather than a quotient of its
    // own, so the two sides add up to the total.
    f.sizer->setValue(1100);
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "33");
    EXPECT_EQ(Utf8(f.sizer->getRightText()), "67");
    // The whole 32-bit range does not overflow.
    f.sizer->setRange(INT32_MIN, INT32_MAX);
    f.sizer->setValue(INT32_MAX);
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "100");
    // The span is 2^32 - 1. For 0 the distance from the minimum is 2^31, just over half, which
    // gives 50; for -1 it is 2^31 - 1, just under half, which is cut to 49.
    f.sizer->setValue(0);
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "50");
    f.sizer->setValue(-1);
    EXPECT_EQ(Utf8(f.sizer->getLeftText()), "49");
}

TEST(FXQSizer, RandomRangesAgreeWithPython) {
    CORVALEN_REQUIRE_TOOL("python3");
    Fixture f;
    f.sizer->setLeftFormat(u"{0}");
    f.sizer->setRightFormat(u"{0}");
    std::mt19937 random(1228);
    std::ostringstream input;
    std::vector<std::string> ours;
    for (int i = 0; i < 200; ++i) {
        int32_t lo = static_cast<int32_t>(random());
        int32_t hi = static_cast<int32_t>(random());
        // Every third round takes a narrow range of 0 to 999 steps near zero, where an empty range
        // can occur and one step can move the result by several percent.
        if (i % 3 == 0) {
            lo = static_cast<int32_t>(random() % 1000) - 500;
            hi = lo + static_cast<int32_t>(random() % 1000);
        }
        if (lo > hi) {
            std::swap(lo, hi);
        }
        // The span is taken in 64 bits since hi - lo can pass INT32_MAX. With span + 1 as the
        // modulus both ends of the range can be drawn, and an empty range gives a modulus of 1.
        const int64_t span = int64_t{hi} - lo;
        const int32_t value =
            static_cast<int32_t>(lo + static_cast<int64_t>(random() % (span + 1)));
        f.sizer->setRange(lo, hi);
        f.sizer->setValue(value);
        input << lo << " " << hi << " " << value << "\n";
        ours.push_back(Utf8(f.sizer->getLeftText()) + " " + Utf8(f.sizer->getRightText()));
    }
    // One Python process answers all 200 lines. Its // rounds down where C++ cuts toward zero; the
    // two agree here because neither operand is negative.
    const std::vector<std::string> python =
        ToolkitTesting::OracleLines({"python3", "-c",
                                     "import sys\n"
                                     "for line in sys.stdin:\n"
                                     "    lo, hi, v = map(int, line.split())\n"
                                     "    s = (v - lo) * 100 // (hi - lo) if hi > lo else 0\n"
                                     "    print(s, 100 - s)\n"},
                                    input.str());
    EXPECT_EQ(ours, python);
}

}  // namespace CORVALEN_UNIT
}  // namespace
