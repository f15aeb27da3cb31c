// Spinners on the application over the graphics layer's stand-ins: the steps over random ranges
// against Python's arithmetic, the edge cases of ranges and wrapping, the arrows' update pass,
// typed text and shown values under two locales and in plain digits, layout and default sizes.
#include "toolkit/widgets/fx_spinner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hook_slot.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/widgets/fx_arrow_button.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::S;
using ToolkitTesting::U8;

[[noreturn]] void Throw(const char* message) {
    throw std::runtime_error(message);
}

// Records what the spinner tells it.
class Target : public ToolkitTesting::ValueTarget {
public:
    // The changed and command messages, the spinner's own reports.
    std::vector<Message> Values() const {
        std::vector<Message> out;
        for (const Message& m : got) {
            if (m.type == SEL_CHANGED || m.type == SEL_COMMAND) {
                out.push_back(m);
            }
        }
        return out;
    }
};

class Spinning : public ::testing::Test {
protected:
    Spinning() {
        shell = new FXComposite(screen.root, 0, 0, 0, 300, 200);
        shell->setFlags(FLAG_SHELL);
        shell->show();
        shell->create();
    }
    ~Spinning() override { delete shell; }
    FXSpinner* Make(uint32_t options, int32_t columns = 5) {
        auto* spinner = new FXSpinner(shell, columns, &target, 9, options);
        spinner->create();
        return spinner;
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 300, 200)};
    FXComposite* shell = nullptr;
    Target target;
};

// Random ranges (some the full 32-bit span), increments and values, stepped up and down,
// cyclic or not, against Python: its % never gives a negative remainder and its integers do
// not overflow.
TEST_F(Spinning, StepsAgreeWithPython) {
    std::mt19937 random(82);
    std::ostringstream cases;
    FXSpinner* spinner = Make(0);
    FXSpinner* full = Make(SPIN_NOMIN | SPIN_NOMAX);
    auto any = [&] { return static_cast<int32_t>(random()); };
    for (int i = 0; i < 800; ++i) {
        const bool wide = i % 5 == 0;
        FXSpinner* s = wide ? full : spinner;
        int32_t low = INT32_MIN;
        int32_t high = INT32_MAX;
        if (!wide) {
            low = i % 3 == 0 ? any() : static_cast<int32_t>(random() % 200) - 100;
            high = i % 3 == 0 ? any() : low + static_cast<int32_t>(random() % 20);
            if (high < low) {
                std::swap(low, high);
            }
            s->setRange(low, high);
        }
        const int32_t increment = i % 4 == 0 ? 1 + static_cast<int32_t>(random() % 0x7FFFFFFF)
                                             : 1 + static_cast<int32_t>(random() % 30);
        const bool cyclic = i % 2 == 0;
        const bool up = (i / 2) % 2 == 0;
        s->setIncrement(increment);
        s->setCyclic(cyclic);
        s->setValue(i % 7 == 0 ? high : i % 7 == 1 ? low : any());
        const int32_t before = s->getValue();
        up ? s->increment() : s->decrement();
        cases << low << ' ' << high << ' ' << increment << ' ' << before << ' ' << cyclic << ' '
              << up << ' ' << s->getValue() << '\n';
    }
    const std::string script = R"(
import sys
bad = 0
for line in sys.stdin:
    low, high, inc, v, cyclic, up, got = map(int, line.split())
    want = v
    if low < high:
        n = v + inc if up else v - inc
        if cyclic:
            n = low + (n - low) % (high - low + 1)
        want = min(max(n, low), high)
    if want != got:
        bad += 1
        print(line.strip(), '->', want)
print('bad', bad)
)";
    const std::string answer = ToolkitTesting::RunPython(script, cases.str());
    EXPECT_NE(answer.find("bad 0\n"), std::string::npos) << answer;
}

TEST_F(Spinning, RangesAndWrapping) {
    const struct {
        uint32_t options;
        int32_t low, high, increment, start;
        bool up;
        int32_t want;
    } cases[] = {
        {SPIN_CYCLIC, 1, 5, 2, 5, true, 2},
        {SPIN_CYCLIC, 1, 5, 2, 1, false, 4},
        // A step longer than the range wraps the right way, not to the low end.
        {SPIN_CYCLIC, 1, 5, 7, 1, false, 4},
        {SPIN_CYCLIC, 1, 5, 7, 5, true, 2},
        {0, 1, 5, 7, 1, false, 1},
        {0, 1, 5, 7, 3, true, 5},
        // The full span: the modulus is 2^32 and the sum goes beyond 32 bits.
        {SPIN_CYCLIC | SPIN_NOMIN | SPIN_NOMAX, INT32_MIN, INT32_MAX, 1, INT32_MAX, true,
         INT32_MIN},
        {SPIN_CYCLIC | SPIN_NOMIN | SPIN_NOMAX, INT32_MIN, INT32_MAX, 3, INT32_MIN + 1, false,
         INT32_MAX - 1},
        {SPIN_NOMIN | SPIN_NOMAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX - 5, true, INT32_MAX},
        {SPIN_NOMIN | SPIN_NOMAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN + 5, false, INT32_MIN},
        // Equal ends: no step at all.
        {SPIN_CYCLIC, 7, 7, 1, 7, true, 7},
        {0, 7, 7, 1, 7, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " +" << c.increment
                                        << " from " << c.start << (c.up ? " up" : " down"));
        FXSpinner* s = Make(c.options);
        s->setRange(c.low, c.high);
        s->setIncrement(c.increment);
        s->setValue(c.start);
        ASSERT_EQ(s->getValue(), c.start);
        c.up ? s->increment() : s->decrement();
        EXPECT_EQ(s->getValue(), c.want);
        delete s;
    }
    // Range 0 .. 100: 150 shows 100, a second 150 changes nothing.
    FXSpinner* s = Make(SPIN_PLAIN_DIGITS);
    s->setValue(150);
    EXPECT_EQ(s->getValue(), 100);
    EXPECT_EQ(U8(s->getTextField()->getText()), "100");
    s->getTextField()->setText(S("42"));
    s->setValue(150);
    EXPECT_EQ(U8(s->getTextField()->getText()), "42") << "an unchanged value is not rewritten";
    // A new range re-clamps the value.
    s->setRange(-10, 20);
    EXPECT_EQ(s->getValue(), 20);
    // Clearing SPIN_NOMIN does not bring the old range back.
    s->setSpinnerStyle(SPIN_NOMIN);
    int32_t low = 0;
    int32_t high = 0;
    s->getRange(low, high);
    EXPECT_EQ(low, INT32_MIN);
    EXPECT_EQ(high, 20);
    s->setSpinnerStyle(0);
    s->getRange(low, high);
    EXPECT_EQ(low, INT32_MIN);
    EXPECT_TRUE(target.Values().empty()) << "setValue sends no message";
    delete s;
}

TEST_F(Spinning, MisuseEndsWithTheMessage) {
    Platform::ScopedHook<FXFatalHandler> catcher(fxfatalhandlerslot(), &Throw);
    FXSpinner* s = Make(0);
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { s->setRange(5, 4); }, "FXSpinner::setRange: trying to set negative range.\n"},
        {[&] { s->setIncrement(0); },
         "FXSpinner::setIncrement: negative or zero increment specified.\n"},
        {[&] { s->setIncrement(-3); },
         "FXSpinner::setIncrement: negative or zero increment specified.\n"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    int32_t low = 0;
    int32_t high = 0;
    s->getRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    EXPECT_EQ(s->getIncrement(), 1);
    s->setRange(3, 3);  // equal ends are a range
    s->getRange(low, high);
    EXPECT_EQ(low, 3);
    delete s;
}

// The update pass: the up arrow is off at the high end, the down arrow at the low end, unless
// the spinner is cyclic; a disabled spinner turns both off.
TEST_F(Spinning, UpdatePassEnablesTheArrows) {
    const struct {
        uint32_t options;
        int32_t value;
        bool enabled;
        bool up;
        bool down;
    } cases[] = {
        {0, 50, true, true, true},
        {0, 100, true, false, true},
        {0, 0, true, true, false},
        {SPIN_CYCLIC, 100, true, true, true},
        {SPIN_CYCLIC, 0, true, true, true},
        {0, 50, false, false, false},
        {SPIN_CYCLIC, 50, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " " << c.value << " " << c.enabled);
        FXSpinner* s = Make(c.options);
        s->setValue(1);
        s->setValue(c.value);
        if (!c.enabled) {
            s->disable();
        }
        s->getUpButton()->enable();
        s->getDownButton()->enable();
        s->handle(s->getUpButton(), FXSEL(SEL_UPDATE, ID_SPINNER_INCREMENT), nullptr);
        s->handle(s->getDownButton(), FXSEL(SEL_UPDATE, ID_SPINNER_DECREMENT), nullptr);
        EXPECT_EQ(s->getUpButton()->isEnabled(), c.up);
        EXPECT_EQ(s->getDownButton()->isEnabled(), c.down);
        delete s;
    }
}

// The value goes into the text in the locale's number format (or "%d") and typed text comes
// back through the parse that matches it, so "1,234" reads as 1234 in en_US, not as 1.
TEST_F(Spinning, TypedTextAndShownValueUnderLocales) {
    const struct {
        const char* locale;
        uint32_t options;
        int32_t value;
        const char* shown;
        const char* typed;
        int32_t read;
    } cases[] = {
        {"en_US", 0, 1234, "1,234", "5,678", 5678},
        {"en_US", 0, -98765, "-98,765", "-4,321", -4321},
        {"de_DE", 0, 1234, "1.234", "5.678", 5678},
        {"de_DE", 0, -98765, "-98.765", "12", 12},
        {"en_US", SPIN_PLAIN_DIGITS, 1234, "1234", "5678", 5678},
        {"de_DE", SPIN_PLAIN_DIGITS, -98765, "-98765", "-4321", -4321},
        // Clamped to the range, and read as far as the number goes.
        {"en_US", 0, 1, "1", "999,999,999", 100000},
        {"en_US", SPIN_PLAIN_DIGITS, 1, "1", "77x", 77},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"en_US", "de_DE"}) {
        SCOPED_TRACE(name);
        // The shared number format is made once per process: each locale in a fresh one.
        const auto failures = [&] {
            ToolkitTesting::ScopedLocale locale(name);
            int bad = 0;
            for (const auto& c : cases) {
                if (std::string(c.locale) != name) {
                    continue;
                }
                FXSpinner* s = Make(c.options);
                s->setRange(-100000, 100000);
                s->setValue(c.value);
                const std::string shown = U8(s->getTextField()->getText());
                target.got.clear();
                s->getTextField()->setText(S(c.typed));
                s->handle(s->getTextField(), FXSEL(SEL_CHANGED, ID_SPINNER_ENTRY), nullptr);
                // One changed message with the value; the typed text stays as typed.
                const auto heard = target.Values();
                const bool told = heard.size() == 1 && heard[0].type == SEL_CHANGED &&
                                  heard[0].id == 9 && heard[0].value == c.read;
                const std::string after = U8(s->getTextField()->getText());
                if (shown != c.shown || s->getValue() != c.read || !told || after != c.typed) {
                    std::fprintf(stderr, "%s %s: shown %s, read %d, told %d, text %s\n", c.locale,
                                 c.typed, shown.c_str(), s->getValue(), told, after.c_str());
                    ++bad;
                }
                delete s;
            }
            return bad;
        };
        EXPECT_EXIT(
            {
                const int bad = failures();
                std::fflush(stderr);
                std::_Exit(bad);
            },
            testing::ExitedWithCode(0), "");
    }
}

// The arrows' commands step and report; keys Up and Down do the same.
TEST_F(Spinning, ArrowsAndKeysStepAndReport) {
    FXSpinner* s = Make(SPIN_PLAIN_DIGITS);
    s->setIncrement(5);
    s->handle(s->getUpButton(), FXSEL(SEL_COMMAND, ID_SPINNER_INCREMENT), nullptr);
    s->handle(s->getUpButton(), FXSEL(SEL_COMMAND, ID_SPINNER_INCREMENT), nullptr);
    s->handle(s->getDownButton(), FXSEL(SEL_COMMAND, ID_SPINNER_DECREMENT), nullptr);
    FXEvent key;
    key.code = 0xFF52;
    s->handle(s, FXSEL(SEL_KEY_PRESS, 0), &key);
    key.code = 0x7F99;
    s->handle(s, FXSEL(SEL_KEY_PRESS, 0), &key);
    s->handle(s, FXSEL(SEL_KEY_PRESS, 0), &key);
    std::vector<int32_t> commands;
    for (const auto& m : target.Values()) {
        if (m.type == SEL_COMMAND) {
            commands.push_back(m.value);
        }
    }
    EXPECT_EQ(commands, (std::vector<int32_t>{5, 10, 5, 10, 5, 0}));
    EXPECT_EQ(U8(s->getTextField()->getText()), "0");
    delete s;
}

// Layout and default sizes: the arrows take the right 13 pixels, halves of the inner height.
TEST_F(Spinning, LayoutAndDefaultSizes) {
    const struct {
        uint32_t options;
        int32_t w, h;
    } cases[] = {
        {0, 80, 24},
        {0, 81, 25},
        {FRAME_SUNKEN, 90, 30},
        {SPIN_NOTEXT, 20, 21},
        {SPIN_NOTEXT | FRAME_RAISED | 0x4000, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " " << c.w << "x" << c.h);
        FXSpinner* s = Make(c.options);
        const int32_t b = s->getBorderWidth();
        const int32_t fieldW = s->getTextField()->getDefaultWidth();
        const bool text = (c.options & SPIN_NOTEXT) == 0;
        EXPECT_EQ(s->getDefaultWidth(), (text ? fieldW : 0) + 2 * b + 13);
        EXPECT_EQ(s->getDefaultHeight(), s->getTextField()->getDefaultHeight() + 2 * b);
        s->position(0, 0, c.w, c.h);
        s->layout();
        const int32_t w = c.w - 2 * b;
        const int32_t half = (c.h - 2 * b) / 2;
        FXArrowButton* up = s->getUpButton();
        FXArrowButton* down = s->getDownButton();
        const int32_t ax = text ? b + w - 13 : b;
        const int32_t aw = text ? 13 : w;
        EXPECT_EQ(std::vector<int32_t>({up->getX(), up->getY(), up->getWidth(), up->getHeight()}),
                  std::vector<int32_t>({ax, b, aw, half}));
        EXPECT_EQ(
            std::vector<int32_t>({down->getX(), down->getY(), down->getWidth(), down->getHeight()}),
            std::vector<int32_t>({ax, c.h - half - b, aw, half}));
        EXPECT_EQ(s->isTextVisible(), text);
        if (text) {
            FXTextField* f = s->getTextField();
            EXPECT_EQ(std::vector<int32_t>({f->getX(), f->getY(), f->getWidth(), f->getHeight()}),
                      std::vector<int32_t>({b, b, w - 13, c.h - 2 * b}));
        }
        delete s;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
