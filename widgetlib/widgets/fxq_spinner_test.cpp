// The 64-bit spinner: size texts typed as `numfmt --from=iec` reads them, shown texts read back
// by numfmt within their last digit (beyond 2^32 and near 2^63 too), plain integers in 64 bits
// clamped at the range, the step, the limit flags and the keys.
#include "widgetlib/widgets/fxq_spinner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/widgets/fx_arrow_button.h"
#include "toolkit/widgets/fx_text_field.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

std::string Utf8(const FXString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        out += static_cast<char>(text.text()[i]);
    }
    return out;
}

FXString Text(const std::string& text) {
    std::u16string units(text.begin(), text.end());
    return FXString(units.c_str(), static_cast<int32_t>(units.size()));
}

// The value numfmt reads from a size text of ours: grouping and blanks dropped, "GB" as "G",
// "bytes" as nothing.
int64_t Numfmt(const std::string& shown) {
    std::string form;
    for (char c : shown) {
        if (c != ',' && c != ' ') {
            form += c;
        }
    }
    for (const char* tail : {"bytes", "B"}) {
        const std::string t(tail);
        if (form.size() > t.size() && form.compare(form.size() - t.size(), t.size(), t) == 0) {
            form.erase(form.size() - t.size());
            break;
        }
    }
    const std::string out = TestSupport::ShellChecked("numfmt --from=iec " + form);
    return std::stoll(out);
}

// Records what the spinner tells its target.
struct Target : FXObject {
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        messages.push_back(FXSELTYPE(selector));
        data.push_back(static_cast<int64_t>(reinterpret_cast<intptr_t>(argument)));
        return 1;
    }
    std::vector<uint32_t> messages;
    std::vector<int64_t> data;
};

struct Fixture {
    explicit Fixture(uint32_t options = 0) : screen(FramebufferMode::Standard(32, 320, 48)) {
        holder = screen.Child(0, 0, 320, 48);
        spinner = new FXQSpinner(holder, 12, &target, 5, options);
        spinner->create();
        spinner->position(0, 0, 200, spinner->getDefaultHeight());
        spinner->layout();
    }
    // The update pass over the spinner and its two arrows.
    void update() {
        spinner->handle(&screen.app, FXSEL(SEL_UPDATE, 0), nullptr);
        spinner->getUpButton()->handle(&screen.app, FXSEL(SEL_UPDATE, 0), nullptr);
        spinner->getDownButton()->handle(&screen.app, FXSEL(SEL_UPDATE, 0), nullptr);
    }
    void key(uint32_t code, uint32_t type = SEL_KEY_PRESS) {
        FXEvent event;
        event.type = type;
        event.code = code;
        spinner->handle(&screen.app, FXSEL(type, 0), &event);
    }
    AppOnScreen screen;
    Target target;
    FXWindow* holder = nullptr;
    FXQSpinner* spinner = nullptr;
};

TEST(FXQSpinner, TypedSizesAreWhatNumfmtReads) {
    CORVALEN_REQUIRE_TOOL("numfmt");
    Fixture f(FXQSPINNER_SIZE);
    f.spinner->setRange(0, kMax);
    struct Case {
        const char* typed;
        const char* numfmt;
    };
    const Case cases[] = {
        {"1.5 GB", "1.5G"},
        {"1.5GB", "1.5G"},
        {"10 KB", "10K"},
        {"0.5 KB", "0.5K"},
        {"999 MB", "999M"},
        {"2.25 TB", "2.25T"},
        {"7 TB", "7T"},
        {"5000000000", "5000000000"},
        {"4294967297", "4294967297"},
        {"8388607 TB", "8388607T"},
        {"9223372036854775807", "9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each text is read on its own: in bytes when it has no unit.
        f.spinner->setValue(0);
        (void)f.spinner->formatValue(0);
        f.spinner->setValueText(Text(c.typed));
        EXPECT_EQ(f.spinner->getValue(), Numfmt(c.numfmt));
    }
}

TEST(FXQSpinner, ShownSizesReadBackWithinTheirLastDigit) {
    CORVALEN_REQUIRE_TOOL("numfmt");
    Fixture f(FXQSPINNER_SIZE);
    f.spinner->setRange(0, kMax);
    const int64_t values[] = {0,
                              999,
                              1000,
                              1536,
                              1610612736,
                              (int64_t{1} << 32) + 1,
                              5000000000,
                              123456789012345,
                              int64_t{3} << 40,
                              (int64_t{1} << 62) + 12345,
                              kMax - (int64_t{1} << 40) - 1};
    for (const int64_t v : values) {
        const std::string shown = Utf8(f.spinner->formatValue(v));
        SCOPED_TRACE(shown);
        // One unit of the last digit: the unit's bytes over ten per decimal shown.
        const size_t point = shown.find('.');
        int decimals = 0;
        if (point != std::string::npos) {
            while (std::isdigit(static_cast<unsigned char>(shown[point + 1 + decimals]))) {
                ++decimals;
            }
        }
        int unit = 0;
        for (const char* name : {"KB", "MB", "GB", "TB"}) {
            ++unit;
            if (shown.find(name) != std::string::npos) {
                break;
            }
            if (unit == 4) {
                unit = 0;
            }
        }
        const long double digit = std::ldexp(1.0L, 10 * unit) / std::pow(10.0L, decimals);
        const int64_t read = Numfmt(shown);
        EXPECT_LE(std::fabs(static_cast<long double>(read) - static_cast<long double>(v)), digit);
        // Our own reading of the text agrees with numfmt's within the same digit.
        const int64_t ours = f.spinner->parseValue(Text(shown));
        EXPECT_LE(std::fabs(static_cast<long double>(ours) - static_cast<long double>(read)),
                  digit);
    }
    // The largest value's text reads as 2^63, which is held at the largest value, not wrapped.
    f.spinner->setValueText(f.spinner->formatValue(kMax));
    EXPECT_EQ(f.spinner->getValue(), kMax);
}

TEST(FXQSpinner, PlainIntegersAre64BitAndClampedToTheRange) {
    Fixture f;
    f.spinner->setRange(-10, int64_t{1} << 40);
    struct Case {
        const char* typed;
        int64_t value;
    };
    const Case cases[] = {
        {"5000000000", 5000000000},  // not 705032704 (its low 32 bits)
        {"4294967295", 4294967295},  // not -1
        {"-3", -3},
        {"-99", -10},                                   // below the range
        {"1099511627777", int64_t{1} << 40},            // above it
        {"99999999999999999999999", int64_t{1} << 40},  // beyond 64 bits: held, not wrapped
        {"", -10},                                      // empty: the lowest value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        f.spinner->setValueText(Text(c.typed));
        EXPECT_EQ(f.spinner->getValue(), c.value);
    }
    EXPECT_EQ(Utf8(f.spinner->formatValue(5000000000)), "5000000000");
    EXPECT_EQ(Utf8(f.spinner->formatValue(-kMax)), "-9223372036854775807");
}

TEST(FXQSpinner, SetValueTellsTheTargetTheWholeValue) {
    Fixture f;
    f.target.messages.clear();
    f.target.data.clear();
    f.spinner->setValue(int64_t{5} << 32);
    ASSERT_EQ(f.target.messages.size(), 1u);
    EXPECT_EQ(f.target.messages[0], static_cast<uint32_t>(SEL_CHANGED));
    EXPECT_EQ(f.target.data[0], int64_t{5} << 32);
    // The text follows at the update.
    EXPECT_NE(Utf8(f.spinner->getTextField()->getText()), "21474836480");
    f.update();
    EXPECT_EQ(Utf8(f.spinner->getTextField()->getText()), "21474836480");
}

TEST(FXQSpinner, StepIsAHundredthOfTheValue) {
    Fixture f;
    f.spinner->setRange(0, kMax);
    struct Case {
        int64_t value;
        int64_t step;
    };
    const Case cases[] = {
        {250, 2}, {99, 1}, {0, 1}, {1, 1}, {int64_t{1} << 40, (int64_t{1} << 40) / 100}};
    for (const Case& c : cases) {
        f.spinner->setValue(c.value);
        f.update();
        EXPECT_EQ(f.spinner->getStep(), c.step) << c.value;
    }
    // A step from near the top stops at the highest value.
    f.spinner->setValue(kMax - 1);
    f.update();
    f.spinner->increment();
    EXPECT_EQ(f.spinner->getValue(), kMax);
}

TEST(FXQSpinner, RangeClampsHighThenLow) {
    Fixture f;
    f.spinner->setRange(10, 20);
    f.spinner->setValueInRange(25);
    EXPECT_EQ(f.spinner->getValue(), 20);
    f.spinner->setValueInRange(5);
    EXPECT_EQ(f.spinner->getValue(), 10);
    // With the lowest value above the highest, the lowest wins.
    f.spinner->setRange(30, 20);
    f.spinner->setValueInRange(25);
    EXPECT_EQ(f.spinner->getValue(), 30);
}

TEST(FXQSpinner, LimitFlagsAndArrowsFollowTheValue) {
    Fixture f;
    f.spinner->setRange(0, 100);
    f.spinner->setValue(100);
    f.update();
    EXPECT_TRUE(f.spinner->atHigh());
    EXPECT_FALSE(f.spinner->atLow());
    EXPECT_FALSE(f.spinner->getUpButton()->isEnabled());
    EXPECT_TRUE(f.spinner->getDownButton()->isEnabled());
    // Up does nothing at the top; Down still steps down and tells the target.
    f.key(0xFF52);
    EXPECT_EQ(f.spinner->getValue(), 100);
    f.target.messages.clear();
    f.key(0xFF54);
    EXPECT_EQ(f.spinner->getValue(), 99);
    EXPECT_EQ(f.target.messages,
              (std::vector<uint32_t>{SEL_CHANGED, static_cast<uint32_t>(SEL_COMMAND)}));
    // The keypad's arrows too.
    f.update();
    f.key(0x7F97);
    EXPECT_EQ(f.spinner->getValue(), 100);
    f.spinner->setValue(0);
    f.update();
    EXPECT_TRUE(f.spinner->atLow());
    EXPECT_FALSE(f.spinner->getDownButton()->isEnabled());
    f.key(0x7F99);
    EXPECT_EQ(f.spinner->getValue(), 0);
}

TEST(FXQSpinner, WithoutButtonsUpDoesNothingAndTheFlagsStay) {
    Fixture f(FXQSPINNER_NO_BUTTONS);
    f.spinner->setRange(0, 100);
    f.spinner->setValue(50);
    f.update();
    EXPECT_FALSE(f.spinner->getUpButton()->shown());
    EXPECT_FALSE(f.spinner->getTextField()->isEditable());
    f.key(0xFF52);
    EXPECT_EQ(f.spinner->getValue(), 50);
    // The flags keep their first state (clear) whatever the value.
    f.spinner->setValue(100);
    f.update();
    EXPECT_FALSE(f.spinner->atHigh());
    EXPECT_FALSE(f.spinner->atLow());
}

TEST(FXQSpinner, ReturnAppliesTheTextAndTheUpdateRewritesIt) {
    Fixture f(FXQSPINNER_SIZE);
    f.spinner->setRange(0, kMax);
    f.spinner->getTextField()->setText(Text("1.5 GB"));
    f.key(0xFF0D, SEL_KEY_RELEASE);
    EXPECT_EQ(f.spinner->getValue(), 1610612736);
    f.spinner->getTextField()->setText(Text("2 KB"));
    f.key(0x7F8D, SEL_KEY_RELEASE);
    EXPECT_EQ(f.spinner->getValue(), 2048);
    f.update();
    EXPECT_EQ(Utf8(f.spinner->getTextField()->getText()), "2 KB");
    // A text that is no size leaves the value as it was.
    f.spinner->setValueText(Text("lots"));
    EXPECT_EQ(f.spinner->getValue(), 2048);
}

TEST(FXQSpinner, LayoutPutsTheArrowsBesideTheField) {
    Fixture f;
    f.spinner->position(0, 0, 120, 24);
    f.spinner->layout();
    const int32_t b = f.spinner->getBorderWidth();
    const int32_t buttonWidth = f.spinner->getUpButton()->getDefaultWidth();
    FXTextField* field = f.spinner->getTextField();
    EXPECT_EQ(field->getWidth(), 120 - buttonWidth - 2 * b);
    EXPECT_EQ(f.spinner->getUpButton()->getX(), b + field->getWidth());
    EXPECT_EQ(f.spinner->getUpButton()->getHeight(), (24 - 2 * b) / 2);
    EXPECT_EQ(f.spinner->getDownButton()->getY(), 24 - (24 - 2 * b) / 2 - b);
    EXPECT_EQ(f.spinner->getDefaultHeight(), field->getDefaultHeight() + 2 * b);
    EXPECT_EQ(f.spinner->getDefaultWidth(), field->getDefaultWidth() + 2 * b + 13);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Typing keeps its text through the update pass until it is applied; an arrow applies it first.
TEST(FXQSpinner, TypedTextSurvivesTheUpdateAndAnArrowAppliesItFirst) {
    Fixture f;
    f.spinner->setRange(0, 100000);
    f.spinner->setValue(10);
    f.update();
    ASSERT_EQ(Utf8(f.spinner->getTextField()->getText()), "10");
    FXEvent event;
    event.type = SEL_KEY_PRESS;
    event.code = '5';
    event.text = Text("5");
    f.spinner->handle(&f.screen.app, FXSEL(SEL_KEY_PRESS, 0), &event);
    const std::string typed = Utf8(f.spinner->getTextField()->getText());
    ASSERT_NE(typed, "10");
    ASSERT_TRUE(f.spinner->getTextField()->hasPendingEdit());
    f.update();
    EXPECT_EQ(Utf8(f.spinner->getTextField()->getText()), typed);
    EXPECT_EQ(f.spinner->getValue(), 10);
    f.spinner->handle(&f.screen.app, FXSEL(SEL_COMMAND, ID_FXQSPINNER_UP), nullptr);
    EXPECT_EQ(f.spinner->getValue(), std::stoll(typed) + 1);
    EXPECT_FALSE(f.spinner->getTextField()->hasPendingEdit());
    f.update();
    EXPECT_EQ(Utf8(f.spinner->getTextField()->getText()), std::to_string(std::stoll(typed) + 1));
}

}  // namespace CORVALEN_UNIT
}  // namespace
