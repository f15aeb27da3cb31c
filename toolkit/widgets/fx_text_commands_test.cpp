// The text editor's keys and commands: a table of key sequences with the text, cursor and
// selection they leave, the vertical moves that keep their column, indentation and shifting,
// the case commands against uconv's Any-Upper and Any-Lower, the word motions against ICU's
// word iterator, the bracket commands (a fourth kind matches nothing) and the update messages.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/testing/fixed_font.h"
#include "toolkit/widgets/fx_text.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

using ToolkitTesting::FixedFont;

// Answers the integer queries of the go-to and columns commands and records what it is told.
class Asker : public FXObject {
public:
    // Catches whatever the text sends back to its sender, so a test can both answer a command and
    // see which messages it caused. For ids 25 and 20 the argument must point to an int32_t: 25 is
    // filled from answer, 20 is copied into value. Other ids are just logged in arrival order.
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        told.push_back(FXSELID(selector));
        if (FXSELID(selector) == 25) {
            *static_cast<int32_t*>(argument) = answer;
        }
        if (FXSELID(selector) == 20) {
            value = *static_cast<int32_t*>(argument);
        }
        return 1;
    }
    int32_t answer = 0;
    // Starts at -1, a number no test expects, so a row that was never reported cannot pass for a
    // reported one.
    int32_t value = -1;
    // Grows over the whole test, so a test clears it before the message whose replies it wants to
    // compare.
    std::vector<uint32_t> told;
};

// Copies by length and not up to a terminator, so comparisons cover the whole string.
std::u16string U16(const FXString& s) {
    return std::u16string(s.data(), s.data() + s.length());
}

std::string Utf8(const std::u16string& s) {
    std::string out;
    // The false flag says the units need not end in a NUL. This constructor aliases the buffer of
    // s without copying it, which holds because s outlives the temporary.
    icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size())).toUTF8String(out);
    return out;
}

constexpr uint32_t kShift = 1;
constexpr uint32_t kControl = 4;

// The defaults let a bare {KEY_Right} mean the key without modifiers and without text; a typed
// character gives its code and its text separately.
struct Key {
    uint32_t code;
    uint32_t state = 0;
    std::u16string text = u"";
};

class Commands : public ::testing::Test {
protected:
    // The font takes the address of screen.app, so screen has to be declared, and thereby
    // constructed, before font.
    Commands() : font(&screen.app, 6, 10) {
        shell = ToolkitTesting::MakeTestShell(screen, 400, 300);
    }
    // The destructor body runs before the members are destroyed, so the shell goes while the
    // application and the font still exist.
    ~Commands() override { delete shell; }

    // Gives a text of 300 by 200 with cursor and anchor at the same position, so every case begins
    // without a selection. Positions count UTF-16 units. The font is set before create and layout,
    // so the rows are measured with the fixed 6 by 10 cells that the pixel tests below calculate
    // with.
    FXText* Make(uint32_t options, const std::u16string& content, int32_t cursor) {
        auto* text = new FXText(shell, nullptr, 0, options);
        text->setFont(&font);
        text->create();
        text->position(0, 0, 300, 200);
        text->layout();
        text->show();
        text->setText(FXString(content.data(), static_cast<int32_t>(content.size())));
        text->setCursorPos(cursor);
        text->setAnchorPos(cursor);
        return text;
    }
    // Hands the event straight to the text's handler, so no focus or window system is involved.
    // The inserted characters come from event.text; event.code alone names the key.
    void Press(FXText* text, const Key& key) {
        FXEvent event;
        event.code = key.code;
        event.state = key.state;
        event.text = FXString(key.text.data(), static_cast<int32_t>(key.text.size()));
        text->handle(&screen.app, FXSEL(SEL_KEY_PRESS, 0), &event);
    }
    // The sender is the asker, so a command that needs a number, such as the go-to in
    // GoToRowAndUpdates, can query it and gets its answer.
    void Command(FXText* text, uint32_t id, void* argument = nullptr) {
        text->handle(&asker, FXSEL(SEL_COMMAND, id), argument);
    }

    // Keep this ahead of font, which is built from the application in here.
    AppOnScreen screen{FramebufferMode::Standard(32, 400, 300)};
    FixedFont font;
    FXComposite* shell = nullptr;
    Asker asker;
};

// Each case runs on a fresh widget, so no selection, kept column or option carries over to the
// next one. A selStart of -1 stands for "no selection" and is checked as equal ends, since an
// empty selection may lie anywhere.
TEST_F(Commands, KeySequences) {
    struct Case {
        const char* name;
        uint32_t options;
        std::u16string before;
        int32_t cursor;
        std::vector<Key> keys;
        std::u16string after;
        int32_t cursorAfter, selStart, selEnd;
    };
    // Some of the numbers: in "typing over a selection" two shifted moves from 2 select "23", and
    // x replaces both, leaving the cursor at 3. Without tabs, a Tab at column 1 inserts seven
    // spaces to reach column 8. Autoindent breaks after "    ab" and repeats the four spaces, so
    // the cursor lands on 6 + 1 + 4 = 11.
    const std::vector<Case> cases = {
        {"shift right twice",
         0,
         u"0123456789",
         3,
         {{KEY_Right, kShift}, {KEY_Right, kShift}},
         u"0123456789",
         5,
         3,
         5},
        {"right clears",
         0,
         u"0123456789",
         3,
         {{KEY_Right, kShift}, {KEY_Right, kShift}, {KEY_Right}},
         u"0123456789",
         6,
         -1,
         -1},
        {"typing over a selection",
         0,
         u"0123456789",
         2,
         {{KEY_Right, kShift}, {KEY_Right, kShift}, {'x', 0, u"x"}},
         u"01x456789",
         3,
         -1,
         -1},
        {"ctrl tab without tabs",
         TEXT_NO_TABS,
         u"ab",
         1,
         {{KEY_Tab, kControl}},
         u"a\tb",
         2,
         -1,
         -1},
        {"tab without tabs", TEXT_NO_TABS, u"ab", 1, {{KEY_Tab}}, u"a       b", 8, -1, -1},
        {"tab", 0, u"ab", 1, {{KEY_Tab}}, u"a\tb", 2, -1, -1},
        {"autoindent",
         TEXT_AUTOINDENT,
         u"    abc",
         6,
         {{KEY_Return}},
         u"    ab\n    c",
         11,
         -1,
         -1},
        {"return", 0, u"    abc", 6, {{KEY_Return}}, u"    ab\nc", 7, -1, -1},
        {"backspace", 0, u"abc", 2, {{KEY_BackSpace}}, u"ac", 1, -1, -1},
        {"backspace at 0", 0, u"abc", 0, {{KEY_BackSpace}}, u"abc", 0, -1, -1},
        {"delete", 0, u"abc", 1, {{KEY_Delete}}, u"ac", 1, -1, -1},
        {"shift delete to row end",
         0,
         u"abc\ndef",
         1,
         {{KEY_Delete, kShift}},
         u"a\ndef",
         1,
         -1,
         -1},
        {"shift backspace to row start",
         0,
         u"abc\ndef",
         6,
         {{KEY_BackSpace, kShift}},
         u"abc\nf",
         4,
         -1,
         -1},
        {"read only", TEXT_READONLY, u"abc", 1, {{'x', 0, u"x"}, {KEY_Delete}}, u"abc", 1, -1, -1},
        {"overstrike",
         TEXT_OVERSTRIKE,
         u"abcd",
         1,
         {{'x', 0, u"x"}, {'y', 0, u"y"}},
         u"axyd",
         3,
         -1,
         -1},
        {"overstrike at a tab", TEXT_OVERSTRIKE, u"a\tb", 1, {{'x', 0, u"x"}}, u"ax\tb", 2, -1, -1},
        {"overstrike at line end",
         TEXT_OVERSTRIKE,
         u"a\nb",
         1,
         {{'x', 0, u"x"}},
         u"ax\nb",
         2,
         -1,
         -1},
        {"ctrl letters are left", 0, u"ab", 1, {{'q', kControl, u"q"}}, u"ab", 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FXText* text = Make(c.options, c.before, c.cursor);
        for (const Key& key : c.keys) {
            Press(text, key);
        }
        EXPECT_EQ(U16(text->getText()), c.after);
        EXPECT_EQ(text->getCursorPos(), c.cursorAfter);
        if (c.selStart < 0) {
            EXPECT_EQ(text->getSelStartPos(), text->getSelEndPos());
        } else {
            EXPECT_EQ(text->getSelStartPos(), c.selStart);
            EXPECT_EQ(text->getSelEndPos(), c.selEnd);
        }
        delete text;
    }
    // Right without Shift after a selection leaves the anchor at the new cursor.
    FXText* text = Make(0, u"0123456789", 3);
    // The shifted move goes from 3 to 4 and the plain one to 5, and the anchor has to follow to 5.
    // A later shifted move would otherwise select from the old anchor.
    Press(text, {KEY_Right, kShift});
    Press(text, {KEY_Right});
    EXPECT_EQ(text->getAnchorPos(), 5);
    // Typing with the cursor outside the selection only deselects.
    text->setAnchorPos(6);
    text->extendSelection(8);
    // Units 6 and 7 are selected while the cursor stands at 1. The typed x goes in at 1 and "67"
    // stays in the text, unlike the table's case where the cursor is at the selection's edge.
    text->setCursorPos(1);
    Press(text, {'x', 0, u"x"});
    EXPECT_EQ(U16(text->getText()), u"0x123456789");
    EXPECT_EQ(text->getSelStartPos(), text->getSelEndPos());
}

// Down from a long row to a short one and on to a long row comes back to the first column.
TEST_F(Commands, VerticalMovesKeepTheirColumn) {
    // The rows start at 0, 11 and 14. Column 7 does not exist in "ab", so the first Down stops at
    // that row's end, 13; the second reaches 14 + 7 = 21 because the wanted column is kept apart
    // from the cursor's actual one.
    FXText* text = Make(0, u"0123456789\nab\n0123456789\n", 7);
    text->layout();
    Press(text, {KEY_Down});
    EXPECT_EQ(text->getCursorPos(), 13);
    Press(text, {KEY_Down});
    EXPECT_EQ(text->getCursorPos(), 21);
    // Two presses of this code go back up through the short row, from 21 by way of 13 to 7.
    Press(text, {0xFF52});
    Press(text, {0xFF52});
    EXPECT_EQ(text->getCursorPos(), 7);
    // A sideways move goes to column 6, which is still beyond "ab", so Down ends at 13 again.
    Press(text, {KEY_Left});
    Press(text, {KEY_Down});
    EXPECT_EQ(text->getCursorPos(), 13);
}

// Runs the indentation commands over whole lines, with a selection or, when from equals to, on the
// cursor's line alone. Afterwards the cursor stands at the start of the changed lines, and a
// former selection covers exactly the new text.
TEST_F(Commands, ShiftingLines) {
    struct Case {
        uint32_t options;
        uint32_t id;
        std::u16string before;
        int32_t from, to;
        std::u16string after;
    };
    // 125 adds a tab stop; without tabs it also rewrites an existing tab, so "\tb" gets 16 spaces,
    // and a selection ending inside a line still shifts all of it. 123 adds one space but empties
    // blank lines: " \t" becomes nothing. 122 takes one space and leaves a line that has none. 124
    // takes a tab. 121 keeps the depth: five spaces and a tab reach column 8, and so does the
    // single tab that replaces them.
    const std::vector<Case> cases = {
        {0, 125, u"a\n\tb\n", 0, 5, u"\ta\n\t\tb\n"},
        {TEXT_NO_TABS, 125, u"a\n\tb", 0, 3, u"        a\n                b"},
        {0, 123, u"  a\n\n \t\nb", 0, 9, u"   a\n\n\n b"},
        {0, 122, u" a\nb", 0, 4, u"a\nb"},
        {0, 124, u"\t\ta\n", 1, 1, u"\ta\n"},
        {0, 121, u"     \tx", 0, 0, u"\tx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FXText* text = Make(c.options, c.before, c.from);
        // With equal ends no selection is made, which is what sends the command to the cursor's
        // line.
        if (c.to > c.from) {
            text->setAnchorPos(c.from);
            text->extendSelection(c.to);
        }
        Command(text, c.id);
        EXPECT_EQ(U16(text->getText()), c.after);
        EXPECT_EQ(text->getCursorPos(), 0);
        if (c.to > c.from) {
            EXPECT_EQ(text->getSelStartPos(), 0);
            // The end is taken from the new text, as shifting changes the length: in the first
            // case 5 units grow to 7.
            EXPECT_EQ(text->getSelEndPos(), static_cast<int32_t>(c.after.size()));
        }
        delete text;
    }
}

TEST_F(Commands, CaseCommandsGiveWhatUconvGives) {
    // Several of these letters change length or depend on their context: ß becomes SS, the
    // ligature ﬁ becomes FI, İ lowers to two units, and a sigma at a word's end has its own small
    // form. A mapping of single units would fail here.
    const std::u16string sample = u"Straße naïve ÉLAN İstanbul ǆemal ﬁne ΣΊΣΥΦΟΣ σοφός";
    const std::string file = testing::TempDir() + "/fx_text_case.txt";
    {
        // The stream is closed by the end of this block, so the file is complete on disk before
        // uconv reads it.
        std::ofstream out(file, std::ios::binary);
        out << Utf8(sample);
    }
    for (const uint32_t id : {126u, 127u}) {
        // The angle brackets are outside the selection. They shift its start to 1 and show that
        // the replacement stays within its bounds.
        FXText* text = Make(0, u"<" + sample + u">", 1);
        text->setAnchorPos(1);
        text->extendSelection(1 + static_cast<int32_t>(sample.size()));
        Command(text, id);
        const std::string expected =
            TestSupport::ShellChecked(std::string("uconv -f utf-8 -t utf-8 -x ") +
                                      (id == 126 ? "Any-Upper" : "Any-Lower") + " '" + file + "'");
        const std::u16string got = U16(text->getText());
        // Guards the subtraction below: size() is unsigned, so a text shorter than two units would
        // wrap round to a huge length.
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(Utf8(got.substr(1, got.size() - 2)), expected);
        EXPECT_EQ(text->getSelStartPos(), 1);
        // The selection must follow the new length and not the old one. In capitals "Straße" alone
        // grows from 6 units to 7; the end is always just before the ">".
        EXPECT_EQ(text->getSelEndPos(), static_cast<int32_t>(got.size()) - 1);
        delete text;
    }
}

// Word left and right stop at ICU word boundaries next to letters or digits.
TEST_F(Commands, WordMotionsStopAtIcuWordBoundaries) {
    // Mixes punctuation, digits, a tab, a hyphen, a double space and a newline, so that many of
    // ICU's boundaries have no letter or digit beside them and must be passed over.
    const std::u16string s = u"Hello, wörld... 42 times\tfoo-bar  ünïcode\n(x) end";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status));
    // An alias on s, like the one in Utf8; the string and its units must stay alive while the
    // iterator walks them.
    icu::UnicodeString us(false, s.data(), static_cast<int32_t>(s.size()));
    words->setText(us);
    std::vector<int32_t> right;
    std::vector<int32_t> left;
    for (int32_t b = words->first(); b != icu::BreakIterator::DONE; b = words->next()) {
        const int32_t n = static_cast<int32_t>(s.size());
        // A motion to the right stops where a word begins, or at the end of the text. In "Hello,
        // wörld" the boundaries 5 and 6 are passed over and 7, before the w, is kept. Testing b ==
        // n first keeps s[b] from being looked at past the last unit.
        if (b > 0 && (b == n || u_isalpha(s[b]) || u_isdigit(s[b]))) {
            right.push_back(b);
        }
        // A motion to the left looks at the unit before the boundary, so it stops behind a word:
        // 5, after "Hello", is kept while 6 and 7 are not. Position 0 counts although nothing
        // precedes it.
        if (b == 0 || u_isalpha(s[b - 1]) || u_isdigit(s[b - 1])) {
            left.push_back(b);
        }
    }
    FXText* text = Make(0, s, 0);
    std::vector<int32_t> gotRight;
    // The limit of 40 ends the loop if a motion should stop advancing, so a failure shows up as
    // differing lists and not as a hang.
    for (int i = 0; i < 40 && text->getCursorPos() < static_cast<int32_t>(s.size()); ++i) {
        Press(text, {KEY_Right, kControl});
        gotRight.push_back(text->getCursorPos());
    }
    EXPECT_EQ(gotRight, right);
    // The walk back begins where the walk to the right ended. That position belongs in the list,
    // because the text ends in a letter and the iterator reports its end as a boundary too.
    std::vector<int32_t> gotLeft = {text->getCursorPos()};
    for (int i = 0; i < 40 && text->getCursorPos() > 0; ++i) {
        Press(text, {KEY_Left, kControl});
        // Inserted at the front, since the walk goes backwards and the reference list is
        // ascending.
        gotLeft.insert(gotLeft.begin(), text->getCursorPos());
    }
    EXPECT_EQ(gotLeft, left);
}

TEST_F(Commands, Brackets) {
    // The openers are at 1, 3 and 5 and the closers at 7, 9 and 11. The cursor at 7 is between d
    // and "]", inside all three pairs.
    FXText* text = Make(0, u"a{b(c[d]e)f}g", 7);
    Command(text, 98);  // parentheses around the cursor
    EXPECT_EQ(text->getSelStartPos(), 3);
    // The selection includes both brackets, so it ends one past the ")" at 9.
    EXPECT_EQ(text->getSelEndPos(), 10);
    Command(text, 96);  // braces
    EXPECT_EQ(text->getSelStartPos(), 1);
    EXPECT_EQ(text->getSelEndPos(), 12);
    Command(text, 96);  // no wider pair: unchanged
    EXPECT_EQ(text->getSelStartPos(), 1);
    EXPECT_EQ(text->getSelEndPos(), 12);
    // A fourth kind has no pair and matches nothing, in each of its three commands.
    Command(text, 100);
    text->setCursorPos(7);
    for (const uint32_t id : {99u, 138u, 142u}) {
        Command(text, id);
        EXPECT_EQ(text->getCursorPos(), 7);
        EXPECT_EQ(text->getSelStartPos(), text->getSelEndPos());
    }
    Command(text, 137);
    // Moving out to the left lands just behind the opener: "(" is at 3, the cursor at 4.
    EXPECT_EQ(text->getCursorPos(), 4);
    Command(text, 137);  // standing after "(": on to the braces' kind finds none of its own
    EXPECT_EQ(text->getCursorPos(), 4);
    Command(text, 135);
    EXPECT_EQ(text->getCursorPos(), 2);
    Command(text, 135);  // standing after "{", the only brace opener: none
    EXPECT_EQ(text->getCursorPos(), 2);
    text->setCursorPos(7);
    Command(text, 141);
    // Moving out to the right lands in front of the closer, so the result is the position of ")"
    // itself, 9, and not 10.
    EXPECT_EQ(text->getCursorPos(), 9);
    Command(text, 141);  // standing on ")": no further closer of its kind
    EXPECT_EQ(text->getCursorPos(), 9);
    Command(text, 139);
    EXPECT_EQ(text->getCursorPos(), 11);
    text->setCursorPos(8);  // after "]"
    Command(text, 95);
    EXPECT_EQ(text->getSelStartPos(), 5);
    EXPECT_EQ(text->getSelEndPos(), 8);
    // From behind the "]" to behind its partner: "[" is at 5, so the cursor goes to 6.
    Command(text, 128);
    EXPECT_EQ(text->getCursorPos(), 6);
}

TEST_F(Commands, GoToRowAndUpdates) {
    FXText* text = Make(0, u"a\nb\nc\nd", 0);
    text->layout();
    // The asker counts rows from 1 while getCursorRow counts from 0: row 3 is the "c" at position
    // 4, with row index 2. The update further down turns it back into 3.
    asker.answer = 3;
    Command(text, 110);
    EXPECT_EQ(text->getCursorPos(), 4);
    EXPECT_EQ(text->getCursorRow(), 2);
    text->handle(&asker, FXSEL(SEL_UPDATE, 110), nullptr);
    EXPECT_EQ(asker.value, 3);
    asker.told.clear();
    text->handle(&asker, FXSEL(SEL_UPDATE, 87), nullptr);
    // Compares the whole list, so the update must send exactly one message. Id 87 answers 7
    // without a selection and 8 once units 0 to 2 are selected.
    EXPECT_EQ(asker.told, std::vector<uint32_t>{7});
    text->setAnchorPos(0);
    text->extendSelection(2);
    asker.told.clear();
    text->handle(&asker, FXSEL(SEL_UPDATE, 87), nullptr);
    EXPECT_EQ(asker.told, std::vector<uint32_t>{8});
    asker.told.clear();
    text->handle(&asker, FXSEL(SEL_UPDATE, 120), nullptr);
    EXPECT_EQ(asker.told, std::vector<uint32_t>{9});
    // Here the argument is an output: the command writes the full text into the string it is
    // given.
    FXString value;
    text->handle(&asker, FXSEL(SEL_COMMAND, 27), &value);
    EXPECT_EQ(U16(value), u"a\nb\nc\nd");
}

// The defaults describe one click without modifiers. Coordinates are narrowed to 16 bits, so tests
// must keep them in that range.
FXEvent Pointer(int32_t x, int32_t y, int32_t clicks = 1, uint32_t state = 0) {
    FXEvent event;
    event.win_x = static_cast<int16_t>(x);
    event.win_y = static_cast<int16_t>(y);
    event.click_count = clicks;
    event.state = state;
    return event;
}

// Clicks land before or after a unit by its halves; a double click selects words and a drag
// extends by words, never while the pointer stays within the drag delta of the press.
TEST_F(Commands, ClicksAndWordDrags) {
    // The drag distances further down are built on this number: a move of exactly 6 must not count
    // as a drag yet.
    ASSERT_EQ(screen.app.getDragDelta(), 6);
    FXText* text = Make(0, u"hello world foo\nab ", 0);
    text->layout();
    const int32_t left = 3;  // margin
    const int32_t top = 2;
    struct Case {
        int32_t x, y, pos;
    };
    // Unit 4 covers the six pixels from 3 + 24: an offset of 3 still lands before it, an offset of
    // 4 after it. Left of the row gives its start, right of it its end at 15, before the newline,
    // and a point below all rows gives the end of the text, 19.
    for (const Case& c : std::vector<Case>{{left + 4 * 6 + 3, top + 3, 4},
                                           {left + 4 * 6 + 4, top + 3, 5},
                                           {left - 2, top + 3, 0},
                                           {left + 200, top + 3, 15},
                                           {left + 200, top + 13, 18},  // before the last space
                                           {left + 1, top + 500, 19}}) {
        SCOPED_TRACE(c.x);
        FXEvent press = Pointer(c.x, c.y);
        text->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
        text->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &press);
        EXPECT_EQ(text->getCursorPos(), c.pos);
    }
    // A double click arrives as a single click followed by a press that counts 2, so the single
    // one is played first.
    FXEvent first = Pointer(left + 7, top + 3);
    text->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &first);
    text->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &first);
    FXEvent press = Pointer(left + 7, top + 3, 2);
    text->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    // Column 1 lies in "hello", so the press selects 0 to 5 and enters mode 2, which lasts until
    // the release.
    EXPECT_EQ(text->getMode(), 2);
    EXPECT_EQ(text->getSelStartPos(), 0);
    EXPECT_EQ(text->getSelEndPos(), 5);
    // Six pixels away in both directions equals the drag delta, so the selection must not change.
    FXEvent near = Pointer(left + 7 + 6, top + 3 + 6);
    text->handle(&screen.app, FXSEL(SEL_MOTION, 0), &near);
    EXPECT_EQ(text->getSelEndPos(), 5);
    // Column 13 is inside "foo", which spans 12 to 15. The drag takes the word whole and ends at
    // 15.
    FXEvent far = Pointer(left + 13 * 6, top + 3);
    text->handle(&screen.app, FXSEL(SEL_MOTION, 0), &far);
    EXPECT_EQ(text->getSelStartPos(), 0);
    EXPECT_EQ(text->getSelEndPos(), 15);
    text->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &far);
    EXPECT_EQ(text->getMode(), 0);
}

// A middle click outside the selection pastes the primary selection at the click point; a
// middle press inside it waits for a move to start a drag.
TEST_F(Commands, MiddleClickPastesThePrimarySelection) {
    FXText* text = Make(0, u"abc def", 0);
    text->layout();
    text->setAnchorPos(0);
    text->extendSelection(3);
    ASSERT_TRUE(text->hasSelection());
    // An x of 203 is far right of the row, so the click point is the end of the text, 7, outside
    // the selected 0 to 3.
    FXEvent press = Pointer(3 + 200, 2 + 3);
    text->handle(&screen.app, FXSEL(SEL_MIDDLE_BUTTON_PRESS, 0), &press);
    // The press only enters mode 6; the text is inserted on release.
    EXPECT_EQ(text->getMode(), 6);
    text->handle(&screen.app, FXSEL(SEL_MIDDLE_BUTTON_RELEASE, 0), &press);
    EXPECT_EQ(U16(text->getText()), u"abc defabc");
    EXPECT_EQ(text->getMode(), 0);
    // The paste went in behind the selection, which still covers 0 to 3, so column 1 is inside it
    // and the press gives mode 7.
    FXEvent inside = Pointer(3 + 6, 2 + 3);
    text->handle(&screen.app, FXSEL(SEL_MIDDLE_BUTTON_PRESS, 0), &inside);
    EXPECT_EQ(text->getMode(), 7);
}

// Cut takes the clipboard with the selected text and deletes it; paste inserts the clipboard's
// text at the cursor, replacing a selection the text holds.
TEST_F(Commands, CutCopyAndPasteThroughTheClipboard) {
    FXText* text = Make(0, u"abc def", 0);
    text->layout();
    text->setAnchorPos(0);
    text->extendSelection(3);
    Press(text, {'x', kControl, u"x"});
    EXPECT_EQ(U16(text->getText()), u" def");
    // The clipboard's text has to survive the deletion of the selection it came from.
    EXPECT_EQ(U16(text->getClipped()), u"abc");
    Press(text, {KEY_End});
    Press(text, {'v', kControl, u"v"});
    EXPECT_EQ(U16(text->getText()), u" defabc");
    EXPECT_TRUE(text->isModified());
    text->setAnchorPos(1);
    text->extendSelection(4);
    Press(text, {'c', kControl, u"c"});
    EXPECT_EQ(U16(text->getClipped()), u"def");
    // Replacing "def" with the clipped "def" leaves the text as it was. A plain insertion at 2
    // would have given " ddefefabc".
    text->setCursorPos(2);  // inside the selection: a paste replaces it
    Press(text, {'v', kControl, u"v"});
    EXPECT_EQ(U16(text->getText()), u" defabc");
    // A read-only text must ignore paste and cut alike.
    FXText* locked = Make(TEXT_READONLY, u"xyz", 0);
    Press(locked, {'v', kControl, u"v"});
    Press(locked, {'x', kControl, u"x"});
    EXPECT_EQ(U16(locked->getText()), u"xyz");
}

}  // namespace CORVALEN_UNIT
}  // namespace
