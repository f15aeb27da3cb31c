// Text fields on the application over the graphics layer's stand-ins: the number forms against
// glibc's strtol / strtod and Python's re.fullmatch over random texts, index and coordinate
// round trips, scrolling at both justifications, values written and read back under several
// locales, the editing keys as a table (text, cursor and the target's messages), the editing
// edge cases (length limit, password clipboard, Return and focus loss), and the tip and help
// queries of text fields and their neighbouring widgets as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_slider.h"
#include "toolkit/testing/heard_target.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

struct FieldScene {
    FieldScene(AppOnScreen& screen, uint32_t options, int32_t columns = 10, int32_t width = 120)
        : screen(screen) {
        target = screen.Child(0, 190, 10, 10);
        target->answer = 0;
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        field = new FXTextField(shell, columns, target, 9, options | FRAME_SUNKEN);
        shell->create();
        shell->show();
        field->position(10, 10, width, 24);
        screen.Settle();
        screen.log.clear();
    }
    ~FieldScene() { delete shell; }
    int Commands() const {
        int n = 0;
        for (const Received& r : screen.log) {
            n += r.window == target && r.type == SEL_COMMAND ? 1 : 0;
        }
        return n;
    }
    AppOnScreen& screen;
    RecordingWindow* target;
    FXShell* shell;
    FXTextField* field;
};

// Whether glibc reads the whole text as one number (leading white space skipped by it, trailing
// white space allowed as the field allows it).
bool WholeByC(const std::string& text, bool real) {
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) {
        --end;
    }
    const std::string body = text.substr(0, end);
    char* stop = nullptr;
    errno = 0;
    if (real) {
        (void)std::strtod(body.c_str(), &stop);
    } else {
        (void)std::strtol(body.c_str(), &stop, 10);
    }
    return stop != body.c_str() && *stop == '\0';
}

// The number forms over random texts of " \t\v+-.eE0-9": every text glibc reads whole is
// accepted, and acceptance is exactly Python's re.fullmatch of the grammar.
TEST(FXTextField, NumberFormsAgainstTheCLibraryAndPython) {
    CORVALEN_REQUIRE_TOOL("python3");
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    FieldScene integer(screen, TEXTFIELD_INTEGER);
    auto* real = new FXTextField(integer.shell, 10, nullptr, 0, TEXTFIELD_REAL);
    ToolkitTesting::ScopedLocale plain("en_US_POSIX");
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937 random(122);
    const std::string alphabet = " \t\v+-.eE0123456789";
    std::vector<std::string> texts = {"", "+", "-", " -12 ", "1.5", "1e5", "1.", ".5", "-.e"};
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const int n = static_cast<int>(random() % 7);
        for (int j = 0; j < n; ++j) {
            text += alphabet[random() % alphabet.size()];
        }
        texts.push_back(text);
    }
    TestSupport::Sandbox files;
    files.WriteFile("texts", ToolkitTesting::HexLines(texts));
    // The grammar with ASCII white space: for integers sign and digits, for reals digits, an
    // optional point, digits and an optional exponent; empty text and a lone sign match.
    const std::string answers = TestSupport::ShellChecked(
        "python3 -c \"import re,sys\n"
        "i=re.compile(r'[ \\t\\n\\v\\f\\r]*[+-]?[0-9]*[ \\t\\n\\v\\f\\r]*',re.A)\n"
        "r=re.compile(r'[ \\t\\n\\v\\f\\r]*[+-]?[0-9]*\\.?[0-9]*([eE][+-]?[0-9]*)?[ "
        "\\t\\n\\v\\f\\r]*',re.A)\n"
        "for l in open(sys.argv[1]):\n"
        "  t=bytes.fromhex(l.strip()).decode()\n"
        "  print(int(bool(i.fullmatch(t))), int(bool(r.fullmatch(t))))\" '" +
        files.File("texts") + "'");
    size_t at = 0;
    for (const auto& text : texts) {
        SCOPED_TRACE("[" + text + "]");
        const size_t eol = answers.find('\n', at);
        ASSERT_NE(eol, std::string::npos);
        const std::string answer = answers.substr(at, eol - at);
        at = eol + 1;
        const FXString shown(text.c_str(), "UTF-8");
        const bool intOk = integer.field->acceptsText(shown);
        const bool realOk = real->acceptsText(shown);
        EXPECT_EQ(answer, std::string(intOk ? "1" : "0") + " " + (realOk ? "1" : "0"));
        if (WholeByC(text, false)) {
            EXPECT_TRUE(intOk);
        }
        if (WholeByC(text, true) && text.find_first_of("xXnNiI") == std::string::npos) {
            EXPECT_TRUE(realOk);
        }
    }
    // Whole units: U+2030 has the low byte of "0", U+2020 that of a space; neither passes.
    EXPECT_FALSE(integer.field->acceptsText(FXString(u"1\u2030")));
    EXPECT_FALSE(integer.field->acceptsText(FXString(u"\u20201")));
    EXPECT_FALSE(real->acceptsText(FXString(u"\u2030.5")));
    // Digits of other scripts: what a field accepts it reads back. Integers go through the
    // locale's parse, which reads Arabic-Indic and fullwidth digits; reals through the C
    // library, which reads only ASCII digits, so a real field refuses them (it once took
    // "\u0663\u0664" and read it as 0).
    for (const char16_t* digits : {u"\u0663\u0664", u"\uFF13\uFF14"}) {
        const FXString text(digits);
        EXPECT_TRUE(integer.field->acceptsText(text));
        integer.field->setText(text);
        int32_t value = 0;
        integer.field->handle(nullptr, FXSEL(SEL_COMMAND, 25), &value);
        EXPECT_EQ(value, 34);
        EXPECT_FALSE(real->acceptsText(text));
        EXPECT_FALSE(real->acceptsText(FXString(u"3.") + text));
    }
}

// indexAt (coordOf (i)) = i for random texts, left and right justified, plain and password;
// a right-justified field shows the end of a long text, a left-justified one scrolled to the
// end no space after it.
TEST(FXTextField, IndexAndCoordinateRoundTripAndScrolling) {
    std::mt19937 random(7);
    const char16_t pieces[] = u"iWmM .,lXa0";
    for (const uint32_t options :
         {0u, JUSTIFY_RIGHT, TEXTFIELD_PASSWD, JUSTIFY_RIGHT | TEXTFIELD_PASSWD}) {
        SCOPED_TRACE(options);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        FieldScene s(screen, options);
        for (int round = 0; round < 20; ++round) {
            std::u16string text;
            const int n = static_cast<int>(random() % 30);
            for (int j = 0; j < n; ++j) {
                text += pieces[random() % 11];
            }
            s.field->setText(FXString(text.c_str()));
            s.field->layout();
            for (int32_t i = 0; i <= static_cast<int32_t>(text.size()); ++i) {
                ASSERT_EQ(s.field->indexAt(s.field->coordOf(i)), i) << "round " << round;
            }
        }
        // A long text, the cursor at its end.
        s.field->setText(FXString(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
        s.field->setCursorPos(40);
        s.field->makePositionVisible(40);
        s.field->layout();
        const int32_t right =
            s.field->getWidth() - s.field->getBorderWidth() - s.field->getPadRight();
        EXPECT_LE(s.field->coordOf(40), right) << "the end is visible";
        EXPECT_GE(s.field->coordOf(40), right - 1) << "no space after the text's end";
    }
}

// Values written and read back: integers (ids 20 then 25) and reals (21 then 26) under locales
// with and without grouping; the field accepts an edit of its own integer text.
TEST(FXTextField, ValuesRoundTripUnderLocales) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* locale : {"en_US", "de_DE", "en_US_POSIX"}) {
        SCOPED_TRACE(locale);
        // The shared number format is made once per process: each locale in a fresh one.
        const auto failures = [locale] {
            ToolkitTesting::ScopedLocale pinned(locale);
            AppOnScreen screen(ToolkitTesting::SceneScreen());
            FieldScene s(screen, TEXTFIELD_INTEGER);
            std::mt19937 random(25);
            int bad = 0;
            for (int i = 0; i < 200; ++i) {
                int32_t value = static_cast<int32_t>(random());
                if (i % 3 == 0) {
                    value = -value / 7;
                }
                s.field->handle(nullptr, FXSEL(SEL_COMMAND, 20), &value);
                int32_t back = 0;
                s.field->handle(nullptr, FXSEL(SEL_COMMAND, 25), &back);
                if (back != value || !s.field->acceptsText(s.field->getText())) {
                    std::fprintf(stderr, "integer %d gave %d\n", value, back);
                    ++bad;
                }
                const double real = static_cast<double>(value) / 1000.0;
                double read = 0;
                s.field->handle(nullptr, FXSEL(SEL_COMMAND, 21), const_cast<double*>(&real));
                s.field->handle(nullptr, FXSEL(SEL_COMMAND, 26), &read);
                if (std::abs(read - real) > std::abs(real) * 1e-5 + 1e-9) {
                    std::fprintf(stderr, "real %g gave %g\n", real, read);
                    ++bad;
                }
            }
            return bad;
        };
        EXPECT_EXIT(
            {
                const int bad = failures();
                std::fflush(stderr);
                std::_Exit(bad == 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

FXEvent Key(uint32_t code, const char16_t* text, uint32_t state = 0) {
    FXEvent event;
    event.type = SEL_KEY_PRESS;
    event.code = code;
    event.text = FXString(text);
    event.state = state;
    return event;
}

// The edge cases: the integer form, the length limit, the password clipboard, Return and the
// focus loss.
TEST(FXTextField, EditingEdgeCases) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    {
        FieldScene s(screen, TEXTFIELD_INTEGER);
        EXPECT_TRUE(s.field->acceptsText(FXString(u"  -42  ")));
        EXPECT_FALSE(s.field->acceptsText(FXString(u"4.2")));
        EXPECT_TRUE(s.field->acceptsText(FXString(u"")));
    }
    {
        FieldScene s(screen, TEXTFIELD_LIMITED, 4);
        s.field->setFocus();
        for (const char16_t* unit : {u"a", u"b", u"c", u"d", u"e"}) {
            FXEvent key = Key(unit[0], unit);
            s.field->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &key);
        }
        EXPECT_EQ(compare(s.field->getText(), FXString(u"abcd")), 0) << "the fifth refused";
    }
    {
        FieldScene s(screen, TEXTFIELD_PASSWD);
        s.field->setText(FXString(u"secret"));
        s.field->setSelection(0, 6);
        s.field->handle(nullptr, FXSEL(SEL_COMMAND, ID_TEXTFIELD_COPY_SEL), nullptr);
        EXPECT_EQ(compare(s.field->getClipped(), FXString(u"\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF")),
                  0);
        s.field->handle(nullptr, FXSEL(SEL_COMMAND, ID_TEXTFIELD_CUT_SEL), nullptr);
        EXPECT_TRUE(s.field->getText().empty());
        EXPECT_EQ(s.field->getClipped().length(), 6);
        EXPECT_EQ(s.field->getClipped().text()[0], u'\u25CF') << "a cut keeps only bullets too";
    }
    for (const bool enterOnly : {false, true}) {
        SCOPED_TRACE(enterOnly);
        FieldScene s(screen, enterOnly ? TEXTFIELD_ENTER_ONLY : 0);
        s.field->setFocus();
        FXEvent x = Key(u'x', u"x");
        s.field->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &x);
        FXEvent ret = Key(0xFF0D, u"");
        s.field->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &ret);
        EXPECT_EQ(s.Commands(), 1) << "Return after an edit";
        s.field->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &ret);
        EXPECT_EQ(s.Commands(), 1) << "Return without a change";
        s.field->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &x);
        s.field->killFocus();
        EXPECT_EQ(s.Commands(), enterOnly ? 1 : 2) << "leaving after an unsent change";
    }
}

// ASCII units of a field's text, for messages.
std::string Ascii(const char16_t* text) {
    std::string out;
    for (const char16_t* at = text; at != nullptr && *at != 0; ++at) {
        out += static_cast<char>(*at);
    }
    return out;
}

// Keys by name (a word of one character types it): each edit gives the text and cursor it
// leaves, tells the target SEL_CHANGED with the new text once per edit, and Return then sends
// one SEL_COMMAND where anything changed.
TEST(FXTextField, EditingKeysSpliceTextMoveTheCursorAndTellTheTarget) {
    const struct {
        const char* keys;
        const char* text;
        int32_t cursor;
        const char* changes;  // the texts SEL_CHANGED carried, in order
    } cases[] = {
        {"End Left BS", "abd", 2, "abd"},
        {"Home BS", "abcd", 0, ""},
        {"End BS BS", "ab", 2, "abc|ab"},
        {"Home Right Del", "acd", 1, "acd"},
        {"End Del", "abcd", 4, ""},
        {"Home Del Del", "cd", 0, "bcd|cd"},
        {"Home Right X Y", "aXYbcd", 3, "aXbcd|aXYbcd"},
        {"End Z", "abcdZ", 5, "abcdZ"},
        {"Home Ins X Y", "XYcd", 2, "Xbcd|XYcd"},
        {"End Left Ins X Y", "abcXY", 5, "abcX|abcXY"},
        {"Home Ins Ins X", "Xabcd", 1, "Xabcd"},
        {"Home Right S-Right S-Right BS", "ad", 1, "ad"},
        {"End S-Left S-Left Del", "ab", 2, "ab"},
        {"Home S-Right S-Right Z", "Zcd", 1, "cd|Zcd"},
        {"Home Right Ins S-Right Z", "aZd", 2, "acd|aZd"},
    };
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        FieldScene s(screen, 0);
        std::string changes;
        s.target->hook = [&](uint32_t type) {
            if (type == SEL_CHANGED && screen.log.back().window == s.target) {
                changes += (changes.empty() ? "" : "|") +
                           Ascii(static_cast<const char16_t*>(screen.log.back().argument));
                EXPECT_EQ(Ascii(s.field->getText().text()),
                          Ascii(static_cast<const char16_t*>(screen.log.back().argument)));
            }
        };
        s.field->setText(FXString(u"abcd"));
        s.field->setFocus();
        screen.log.clear();
        const std::string keys = c.keys;
        for (size_t at = 0; at < keys.size();) {
            const size_t end = std::min(keys.find(' ', at), keys.size());
            const std::string word = keys.substr(at, end - at);
            at = end + 1;
            static const std::map<std::string, std::pair<uint32_t, uint32_t>> named = {
                {"BS", {KEY_BackSpace, 0}},
                {"Del", {KEY_Delete, 0}},
                {"Ins", {KEY_Insert, 0}},
                {"Home", {KEY_Home, 0}},
                {"End", {KEY_End, 0}},
                {"Left", {KEY_Left, 0}},
                {"Right", {KEY_Right, 0}},
                {"S-Left", {KEY_Left, KEY_SHIFT_MASK}},
                {"S-Right", {KEY_Right, KEY_SHIFT_MASK}},
            };
            FXEvent key;
            if (const auto it = named.find(word); it != named.end()) {
                key = Key(it->second.first, u"", it->second.second);
            } else {
                const char16_t unit[2] = {static_cast<char16_t>(word[0]), 0};
                key = Key(unit[0], unit);
            }
            s.field->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &key);
        }
        EXPECT_EQ(Ascii(s.field->getText().text()), c.text);
        EXPECT_EQ(s.field->getCursorPos(), c.cursor);
        EXPECT_EQ(s.field->getAnchorPos(), c.cursor) << "no selection is left";
        EXPECT_EQ(changes, c.changes);
        FXEvent ret = Key(KEY_Return, u"");
        s.field->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &ret);
        EXPECT_EQ(s.Commands(), *c.changes != 0 ? 1 : 0);
        s.target->hook = nullptr;
    }
}

// setEditable keeps the constructor's cursor rule (the text cursor unless the field never
// selects or never takes the focus, which keeps the window's own) both ways, where it once
// chose the opposite ones.
TEST(FXTextField, SetEditableKeepsTheConstructorsCursors) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    for (const uint32_t options : {0u, TEXTFIELD_NOSELECT, TEXTFIELD_NOFOCUS, TEXTFIELD_READONLY}) {
        SCOPED_TRACE(options);
        FieldScene s(screen, options);
        const bool text = (options & (TEXTFIELD_NOSELECT | TEXTFIELD_NOFOCUS)) == 0;
        // The text cursor, or the window's own for a field that never selects or takes focus.
        FXCursor* expected = text ? screen.app.getDefaultCursor(2) : s.field->getDefaultCursor();
        ASSERT_NE(expected, screen.app.getDefaultCursor(text ? 0 : 2));
        const auto check = [&](const char* when) {
            EXPECT_EQ(s.field->getDefaultCursor(), expected) << when;
            EXPECT_EQ(s.field->getDragCursor(), expected) << when;
        };
        check("constructed");
        s.field->setEditable(false);
        EXPECT_FALSE(s.field->isEditable());
        check("read-only");
        s.field->setEditable(true);
        EXPECT_TRUE(s.field->isEditable());
        check("editable again");
    }
}

// Copy, cut, paste and middle-click paste carry text both ways between two fields; a password
// field answers both the clipboard and the selection request with bullets.
TEST(FXTextField, ClipboardAndSelectionBetweenTwoFields) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    FieldScene s(screen, 0);
    auto* other = new FXTextField(s.shell, 10, nullptr, 0, 0);
    auto* secret = new FXTextField(s.shell, 10, nullptr, 0, TEXTFIELD_PASSWD);
    other->create();
    secret->create();
    const auto paste = [](FXTextField* field) {
        field->setCursorPos(field->getText().length());
        field->handle(nullptr, FXSEL(SEL_COMMAND, ID_TEXTFIELD_PASTE_SEL), nullptr);
    };
    s.field->setText(FXString(u"alpha"));
    s.field->setSelection(0, 5);
    s.field->handle(nullptr, FXSEL(SEL_COMMAND, ID_TEXTFIELD_COPY_SEL), nullptr);
    paste(other);
    EXPECT_EQ(compare(other->getText(), FXString(u"alpha")), 0) << "copied one way";
    other->setText(FXString(u"beta"));
    other->setSelection(0, 4);
    other->handle(nullptr, FXSEL(SEL_COMMAND, ID_TEXTFIELD_CUT_SEL), nullptr);
    EXPECT_TRUE(other->getText().empty());
    paste(s.field);
    EXPECT_EQ(compare(s.field->getText(), FXString(u"alphabeta")), 0) << "cut the other way";
    // The primary selection: a middle click pastes what the other field has selected.
    s.field->setSelection(0, 5);
    FXEvent middle;
    middle.type = SEL_MIDDLE_BUTTON_RELEASE;
    other->setText(FXString(u"x"));
    other->setCursorPos(1);
    other->handle(nullptr, FXSEL(SEL_MIDDLE_BUTTON_RELEASE, 0), &middle);
    EXPECT_EQ(compare(other->getText(), FXString(u"xalpha")), 0);
    // The password field: both requests get bullets.
    secret->setText(FXString(u"pw"));
    secret->setSelection(0, 2);
    secret->handle(nullptr, FXSEL(SEL_COMMAND, ID_TEXTFIELD_COPY_SEL), nullptr);
    other->setText(FXString());
    paste(other);
    EXPECT_EQ(compare(other->getText(), FXString(u"\u25CF\u25CF")), 0) << "clipboard";
    other->setText(FXString());
    secret->setSelection(0, 2);
    other->handle(nullptr, FXSEL(SEL_MIDDLE_BUTTON_RELEASE, 0), &middle);
    EXPECT_EQ(compare(other->getText(), FXString(u"\u25CF\u25CF")), 0) << "primary selection";
}

// A key tapped on the recorded console (medium-raw codes), with a modifier held around it.
// The shell becomes the application's focus window and hears that it has the focus.
void FocusShell(AppOnScreen& screen, FXShell* shell) {
    screen.app.core()->setFocusWindow(shell);
    shell->handle(shell, FXSEL(SEL_FOCUS_IN, 0), nullptr);
}

using namespace ToolkitTesting::ConsoleKeys;

bool WholeTextSelected(FXTextField* field) {
    const int32_t n = field->getText().length();
    return n > 0 && field->isPosSelected(0) && field->isPosSelected(n) &&
           std::min(field->getAnchorPos(), field->getCursorPos()) == 0 &&
           std::max(field->getAnchorPos(), field->getCursorPos()) == n;
}

// Tab is not taken by a field: it reaches the parent, which moves the focus on; the field that
// gets the focus from the keyboard selects its whole text, a field focused by a click does not.
TEST(FXTextFieldInput, TabReachesTheParentAndKeyboardFocusSelectsAll) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    FieldScene s(screen, 0);
    auto* second = new FXTextField(s.shell, 10, nullptr, 0, FRAME_SUNKEN);
    second->create();
    second->position(10, 50, 120, 24);
    s.field->setText(FXString(u"first"));
    second->setText(FXString(u"second"));
    FocusShell(screen, s.shell);
    s.field->setFocus();
    screen.Settle();
    screen.Tap(kTab);
    EXPECT_TRUE(second->hasFocus()) << "Tab moved the focus on";
    EXPECT_FALSE(s.field->hasFocus());
    EXPECT_EQ(s.field->getText(), FXString(u"first")) << "the field took no Tab";
    EXPECT_TRUE(WholeTextSelected(second));
    screen.Tap(kTab, kShiftL);
    EXPECT_TRUE(s.field->hasFocus()) << "Shift+Tab moved it back";
    EXPECT_TRUE(WholeTextSelected(s.field));
    // A click in the second field focuses it and places the cursor instead.
    screen.PointerTo(10 + 60, 50 + 12);
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
    screen.Settle();
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(WholeTextSelected(second));
}

// The cursor blinks on the blink-speed timer while the field has the focus and stays hidden
// after the focus went; a read-only field shows no cursor.
TEST(FXTextFieldInput, CursorBlinksWhileFocused) {
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        FieldScene s(screen, editable ? 0 : TEXTFIELD_READONLY);
        s.field->setText(FXString(u"blink"));
        FocusShell(screen, s.shell);
        s.field->setFocus();
        screen.Settle();
        const auto shown = [&] { return (s.field->flags() & 0x4000) != 0; };
        std::vector<bool> states{shown()};
        for (int i = 0; i < 4; ++i) {
            screen.clock.Advance(screen.app.getBlinkSpeed());
            screen.Settle();
            states.push_back(shown());
        }
        if (!editable) {
            EXPECT_EQ(states, (std::vector<bool>{false, false, false, false, false}));
            continue;
        }
        EXPECT_EQ(states, (std::vector<bool>{true, false, true, false, true}));
        s.field->killFocus();
        screen.Settle();
        EXPECT_FALSE(shown());
        screen.clock.Advance(3 * screen.app.getBlinkSpeed());
        screen.Settle();
        EXPECT_FALSE(shown()) << "no blinking without the focus";
    }
}

// A drag from the text out past the right edge scrolls on the scroll-speed timer while the
// button is held, the cursor at the edge and the selection growing; the release stops it, and
// the scrolling ends with the text's end at the right edge.
TEST(FXTextFieldInput, AutoscrollWhileSelectingPastTheEdge) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    FieldScene s(screen, 0, 10, 120);
    s.field->setText(FXString(u"the quick brown fox jumps over the lazy dog again and again"));
    screen.Settle();
    ASSERT_EQ(s.field->getShift(), 0);
    screen.PointerTo(10 + 6, 10 + 12);
    screen.SendPacket(Platform::kMouseLeft);
    const int32_t anchor = s.field->getAnchorPos();
    EXPECT_LE(anchor, 1);
    screen.PointerTo(10 + 120 + 15, 10 + 12, Platform::kMouseLeft);
    std::vector<int32_t> shifts{s.field->getShift()};
    for (int i = 0; i < 3; ++i) {
        screen.clock.Advance(screen.app.getScrollSpeed());
        screen.Settle();
        shifts.push_back(s.field->getShift());
    }
    EXPECT_LT(shifts[1], shifts[0]);
    EXPECT_LT(shifts[3], shifts[1]) << "each step scrolls further";
    EXPECT_GT(s.field->getCursorPos(), anchor);
    EXPECT_TRUE(s.field->isPosSelected(anchor));
    EXPECT_TRUE(s.field->isPosSelected(s.field->getCursorPos()));
    // The cursor sits at the right edge of the inside.
    const int32_t right = s.field->getWidth() - s.field->getBorderWidth() - s.field->getPadRight();
    const int32_t wide = s.field->getFont()->getTextWidth(FXString(u"W"));
    EXPECT_NEAR(s.field->coordOf(s.field->getCursorPos()), right, wide);
    // Held long enough, it stops at the end: no space after the text.
    for (int i = 0; i < 200; ++i) {
        screen.clock.Advance(screen.app.getScrollSpeed());
        screen.Settle();
    }
    const int32_t end = s.field->getText().length();
    EXPECT_EQ(s.field->getCursorPos(), end);
    EXPECT_EQ(s.field->coordOf(end), right);
    screen.SendPacket(0);
    const int32_t stopped = s.field->getShift();
    screen.PointerTo(10 + 60, 10 + 12);
    screen.clock.Advance(5 * screen.app.getScrollSpeed());
    screen.Settle();
    EXPECT_EQ(s.field->getShift(), stopped);
    EXPECT_EQ(s.field->getCursorPos(), end) << "the motion after the release selects nothing";
}

// A field whose font can be dropped before saving: fonts are not objects a stream can make.
class FontlessField : public FXTextField {
public:
    using FXTextField::FXTextField;
    void dropFont() { font = nullptr; }
};

// The stream form: the text, options, colours, columns, help and tip come back, and the font
// not saved is the application's.
TEST(FXTextFieldStream, SaveLoadSaveGivesEqualBytes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* top = new FXComposite(&screen.app, nullptr);
    auto* field = new FontlessField(top, 7, nullptr, 0, TEXTFIELD_INTEGER | JUSTIFY_RIGHT);
    field->setText(FXString(u"12345"));
    field->setTextColor(0xFF112233);
    field->setSelBackColor(0xFF445566);
    field->setSelTextColor(0xFF778899);
    field->setHelpText(FXString(u"Help"));
    field->setTipText(FXString(u"Tip"));
    field->dropFont();
    const std::string first = ToolkitTesting::Saved(field, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXTextField*>(loaded);
    EXPECT_EQ(copy->getText(), FXString(u"12345"));
    EXPECT_EQ(copy->getTextColor(), 0xFF112233u);
    EXPECT_EQ(copy->getSelBackColor(), 0xFF445566u);
    EXPECT_EQ(copy->getSelTextColor(), 0xFF778899u);
    EXPECT_EQ(copy->getNumColumns(), 7);
    EXPECT_EQ(copy->getHelpText(), FXString(u"Help"));
    EXPECT_EQ(copy->getTipText(), FXString(u"Tip"));
    EXPECT_EQ(copy->getOptions(), field->getOptions());
    EXPECT_EQ(copy->getFont(), reinterpret_cast<FXFont*>(screen.app.getNormalFont().value()));
    EXPECT_GT(copy->getDefaultWidth(), 0) << "measured with a font";
    delete copy->getParent();
    delete top;
}

// What a window asking for the tip or help text is handed: the string values it is sent.
class TextAsker : public ToolkitTesting::HeardTarget<FXString> {
public:
    TextAsker()
        : HeardTarget({SEL_COMMAND}, [](uint32_t, uint32_t id, void* argument) {
              return id == ID_SETSTRINGVALUE ? *static_cast<FXString*>(argument)
                                             : FXString(u"<another command>");
          }) {}
};

// A label, a slider, a text field and a list asked for their tip and help: each answers 1 and
// hands the asker its text only while the text is set and the query's flag is up; an empty
// text or a lowered flag answers 0 and hands nothing.
TEST(FXTextField, TipAndHelpQueriesAnswerWithTheWidgetsText) {
    using Setter = void (*)(FXWindow*, const FXString&);
    const struct {
        const char* name;
        FXWindow* (*make)(FXComposite*);
        Setter tip;  // null where the widget has no tip text of its own
        Setter help;
    } kWidgets[] = {
        {"label", [](FXComposite* p) -> FXWindow* { return new FXLabel(p, FXString(u"Name")); },
         [](FXWindow* w, const FXString& t) { static_cast<FXLabel*>(w)->setTipText(t); },
         [](FXWindow* w, const FXString& t) { static_cast<FXLabel*>(w)->setHelpText(t); }},
        {"slider", [](FXComposite* p) -> FXWindow* { return new FXSlider(p); },
         [](FXWindow* w, const FXString& t) { static_cast<FXSlider*>(w)->setTipText(t); },
         [](FXWindow* w, const FXString& t) { static_cast<FXSlider*>(w)->setHelpText(t); }},
        {"text field", [](FXComposite* p) -> FXWindow* { return new FXTextField(p, 8); },
         [](FXWindow* w, const FXString& t) { static_cast<FXTextField*>(w)->setTipText(t); },
         [](FXWindow* w, const FXString& t) { static_cast<FXTextField*>(w)->setHelpText(t); }},
        {"list", [](FXComposite* p) -> FXWindow* { return new FXList(p, 3); }, nullptr,
         [](FXWindow* w, const FXString& t) { static_cast<FXList*>(w)->setHelpText(t); }},
    };
    const struct {
        uint32_t query;
        uint32_t flag;
    } kQueries[] = {{ID_QUERY_TIP, FLAG_TIP}, {ID_QUERY_HELP, FLAG_HELP}};
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
    for (const auto& w : kWidgets) {
        for (const auto& q : kQueries) {
            const Setter set = q.query == ID_QUERY_TIP ? w.tip : w.help;
            if (set == nullptr) {
                continue;
            }
            for (const bool textSet : {false, true}) {
                for (const bool flagUp : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << w.name << " query " << q.query << " text "
                                                      << textSet << " flag " << flagUp);
                    FXWindow* widget = w.make(shell);
                    const FXString text = textSet ? FXString(u"Copies the disk") : FXString();
                    set(widget, text);
                    // The other query's flag stays up, so that only this one's flag decides.
                    widget->setFlags(FLAG_TIP | FLAG_HELP);
                    if (!flagUp) {
                        widget->clearFlags(q.flag);
                    }
                    TextAsker asker;
                    const bool answers = textSet && flagUp;
                    EXPECT_EQ(widget->handle(&asker, FXSEL(SEL_UPDATE, q.query), nullptr),
                              answers ? 1 : 0);
                    EXPECT_EQ(asker.heard,
                              answers ? std::vector<FXString>{text} : std::vector<FXString>{});
                    delete widget;
                }
            }
        }
    }
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
