// The text editor's buffer, rows and search: random edits against a plain string model with and
// without wrapping (text, selection ends, anchor, cursor and a fresh recount's rows after every
// step), row starts against a greedy fill over ICU's line breaks with a fixed-advance font, the
// collation search against ICU's StringSearch at identical and primary strength in both
// directions, and the buffer's edge cases and bad ranges.
#include "toolkit/widgets/fx_text.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/testing/fixed_font.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

// Every width expected below is a multiple of this advance, so columns turn into pixels by hand: 8
// columns are 48 pixels and a five-letter word is 30.
constexpr int32_t kAdvance = 6;
// One row's height in pixels. A scroll of 500 pixels therefore puts row 50 at the top of the view.
constexpr int32_t kHeight = 10;

using ToolkitTesting::FixedFont;

// Opens the rows' bookkeeping to the checks.
class ProbedText : public FXText {
public:
    using FXText::FXText;
    int32_t gapSize() const { return gapend - gapstart; }
    // Writes the field directly, so a test can pick a wrap width of a single column without
    // resizing the window. It starts no layout; wrapRow reads the new width on its next call.
    void setWrapWidth(int32_t w) { wrapWidth = w; }
    // The application's font devices have no stream form of their own to load from.
    void dropFont() { font = nullptr; }

    // Compares the row numbers and the visible-row table with a full recount of the text.
    void ExpectFreshRecount() {
        // The numbers that the edits have kept up to date are copied first, because the recount
        // below overwrites them in place.
        const int32_t rows = nrows;
        const int32_t top = topRow;
        const int32_t cursor = cursorRow;
        const int32_t column = cursorCol;
        const int32_t start = topPos;
        // The table has one entry more than there are visible rows, so the copy runs to nvisrows +
        // 1. Vectors also compare by size, so a changed row count fails as well.
        const std::vector<int32_t> table(visibleRows, visibleRows + nvisrows + 1);
        const int32_t width = textWidth;
        // The recount is given the current top position as the one to keep. The comparisons of
        // topRow and topPos count on the view still showing the same text.
        keepPos = topPos;
        setFlags(FLAG_RECALC);
        recount();
        EXPECT_EQ(rows, nrows);
        EXPECT_EQ(top, topRow);
        EXPECT_EQ(cursor, cursorRow);
        EXPECT_EQ(column, cursorCol);
        EXPECT_EQ(start, topPos);
        EXPECT_EQ(table, std::vector<int32_t>(visibleRows, visibleRows + nvisrows + 1));
        // Between recounts the content width only ever grows.
        EXPECT_GE(width, textWidth);
        // The recount leaves the exact width behind. Putting the wider one back returns the text
        // to the state its edits gave it, so that checking after a step doesn't change what the
        // next step starts from.
        textWidth = width;
    }
};

// The length is passed explicitly, so the string's size decides how much is taken and not a
// terminator.
FXString Str(const std::u16string& s) {
    return FXString(s.data(), static_cast<int32_t>(s.size()));
}

std::u16string U16(const FXString& s) {
    return std::u16string(s.data(), s.data() + s.length());
}

// Gives each test a screen, a fixed-advance font and a shell. The texts are created as children of
// the shell and no test here deletes one directly.
class Texts : public ::testing::Test {
protected:
    Texts() : font(&screen.app, kAdvance, kHeight) {
        shell = ToolkitTesting::MakeTestShell(screen, 400, 300);
    }
    // The shell goes in the destructor's body, which runs before the members are destroyed, so the
    // font and the application still exist while the windows are torn down.
    ~Texts() override { delete shell; }

    // Builds a text ready for measuring. The font is set before create, and the size before
    // layout, so the first layout already works with the 6 by 10 pixel cells and the final width.
    // The default height of 100 pixels is that of ten rows.
    ProbedText* Make(uint32_t options, int32_t w = 200, int32_t h = 100) {
        auto* text = new ProbedText(shell, nullptr, 0, options);
        text->setFont(&font);
        text->create();
        text->position(0, 0, w, h);
        text->layout();
        text->show();
        return text;
    }

    // Must stay declared ahead of the font: members are built in the order of declaration, and the
    // font's constructor takes screen.app.
    AppOnScreen screen{FramebufferMode::Standard(32, 400, 300)};
    FixedFont font;
    FXComposite* shell = nullptr;
};

TEST_F(Texts, BufferEdgeCases) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    ProbedText* text = Make(0);
    // An empty text still has one row, so the row count never starts from zero here.
    EXPECT_EQ(text->getNumRows(), 1);
    EXPECT_TRUE(text->getText().empty());
    // The line after the last one is reported as one past the length, here 1 for a length of 0. A
    // caller that wants a valid position has to clamp it.
    EXPECT_EQ(text->lineAfter(0), 1);
    // removeText reports its bad range in replaceText's name, so a change to that message shows up
    // here too.
    EXPECT_EQ(ToolkitTesting::FatalMessage([&] { text->removeText(0, 1); }),
              "FXText::replaceText: bad argument range.\n");

    // The return value is the number of characters put in, not the change in length.
    EXPECT_EQ(text->replaceText(0, 0, FXString(u"x")), 1);
    EXPECT_EQ(U16(text->getText()), u"x");
    // A position equal to the length is valid and appends.
    text->replaceText(text->getLength(), 0, FXString(u"y"));
    EXPECT_EQ(U16(text->getText()), u"xy");

    // A removal count that would wrap pos + m past the largest integer is refused, not taken.
    EXPECT_EQ(ToolkitTesting::FatalMessage([&] { text->replaceText(1, INT32_MAX, FXString()); }),
              "FXText::replaceText: bad argument range.\n");
    // With "xy" in the buffer the last valid position is 2. Position 3 is refused even though
    // nothing would be removed, and the text stays as it was.
    EXPECT_EQ(ToolkitTesting::FatalMessage([&] { text->replaceText(3, 0, FXString(u"z")); }),
              "FXText::replaceText: bad argument range.\n");
    EXPECT_EQ(U16(text->getText()), u"xy");
    EXPECT_EQ(ToolkitTesting::FatalMessage([&] { text->setFont(nullptr); }),
              "FXText::setFont: NULL font specified.\n");

    // A full text with the length limit on takes nothing more.
    text->setText(FXString(u"abcd"));
    text->setLengthLimit(true, 4);
    EXPECT_EQ(text->replaceText(2, 0, FXString(u"zz")), 0);
    EXPECT_EQ(U16(text->getText()), u"abcd");
    // The removal counts before the limit does: taking "bc" out leaves 2 of 4 characters, so there
    // is room for 2 and "123" is cut to "12". The result 2 tells the caller how much went in.
    EXPECT_EQ(text->replaceText(1, 2, FXString(u"123")), 2);
    EXPECT_EQ(U16(text->getText()), u"a12d");
}

TEST_F(Texts, SelectionInsideTheReplacedRangeMovesToItsEnd) {
    ProbedText* text = Make(0);
    text->setText(FXString(u"0123456789"));
    text->setAnchorPos(2);
    // Selects from the anchor at 2 up to 6. The cursor isn't moved by this and is still at the
    // text's end, 10.
    text->extendSelection(6);
    // Four characters become two, so the shift for whatever lies behind the range is 2 - 4 = -2.
    // The selection's start at 2 lies before the range and stays.
    text->replaceText(4, 4, FXString(u"ab"));
    EXPECT_EQ(text->getSelStartPos(), 2);
    EXPECT_EQ(text->getSelEndPos(), 6);  // inside [4, 8): to the end of "ab"
    EXPECT_EQ(text->getCursorPos(), 8);  // was 10, at or after the range's end: by -2
}

// A tab at pixel offset 20 with tab stops of 48 pixels reaches the stop, 28 pixels on, with and
// without control characters shown; other control characters take no width unless shown.
TEST_F(Texts, TabsAdvanceToTheirStopInBothModes) {
    for (const uint32_t options : {0u, TEXT_SHOWCONTROL}) {
        ProbedText* text = Make(options);
        text->setTabColumns(8);
        // 8 columns of 6 pixels. The numbers below rest on this, so the test stops here if it
        // doesn't hold.
        ASSERT_EQ(text->getTabWidth(), 48);
        // From offset 20 the next multiple of 48 is 48 itself, and 48 - 20 = 28.
        EXPECT_EQ(text->charWidth(u'\t', 20), 28);
        // Shown, a control character is as wide as two characters, 12 pixels.
        EXPECT_EQ(text->charWidth(u'\x01', 0), options != 0 ? 2 * kAdvance : 0);
        EXPECT_EQ(text->charWidth(u'a', 0), kAdvance);
        text->setText(FXString(u"ab\tc"));
        // "ab" ends at 12 pixels, the tab fills up to 48 and "c" adds 6, which makes 54. The tab's
        // own share is 36, so a width can't be had by adding up characters without their offset.
        EXPECT_EQ(text->textWidthOf(0, 4), 48 + kAdvance);
    }
}

TEST_F(Texts, LinesAndBrackets) {
    ProbedText* text = Make(0);
    // The line feeds are at 2, 12 and 13, the brackets at 3, 5, 7, 8, 10, 11 and 15, and the
    // length is 16. The lines start at 0, 3, 13 and 14.
    text->setText(FXString(u"ab\n(c[d]{e})\n\nf)"));
    struct Case {
        int32_t pos;
        int32_t start, end, after;
    };
    // A line feed belongs to the line it ends, so position 2 gives the same answers as position 0.
    // Position 13 is an empty line whose start and end coincide. On the last line the position
    // after is 17, one more than the length.
    for (const Case& c : std::vector<Case>{{0, 0, 2, 3},
                                           {2, 0, 2, 3},
                                           {3, 3, 12, 13},
                                           {13, 13, 13, 14},
                                           {14, 14, 16, 17},
                                           {16, 14, 16, 17}}) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(text->lineStart(c.pos), c.start);
        EXPECT_EQ(text->lineEnd(c.pos), c.end);
        EXPECT_EQ(text->lineAfter(c.pos), c.after);
    }
    // Two lines on from 0 is the empty line at 13.
    EXPECT_EQ(text->nextLine(0, 2), 13);
    // Asking for more lines than there are stops at the text's length.
    EXPECT_EQ(text->nextLine(0, 9), 16);
    // Position 15 is in the line starting at 14; one line back is 13 and two lines back is 3.
    EXPECT_EQ(text->prevLine(15, 2), 3);
    // Going back past the first line stops at 0.
    EXPECT_EQ(text->prevLine(15, 9), 0);
    EXPECT_EQ(text->countNewlines(0, 16), 3);
    // Reaching one past the length counts the end of the text as one more line feed: 3 real ones
    // and the end make 4.
    EXPECT_EQ(text->countNewlines(0, 17), 4);
    text->layout();
    EXPECT_EQ(text->getNumRows(), 4);
    EXPECT_EQ(text->findMatching(3, 0, 16, u'('), 11);
    // For a closing bracket the search runs backward, so the pair found from either end is the
    // same: 3 and 11.
    EXPECT_EQ(text->findMatching(11, 0, 16, u')'), 3);
    EXPECT_EQ(text->findMatching(5, 0, 16, u'['), 7);
    // Going back from 15, the pair at 11 and 3 cancels out, which leaves nothing to match the last
    // bracket.
    EXPECT_EQ(text->findMatching(15, 0, 16, u')'), -1);
    // A character that is no bracket has no partner and gives -1 as well.
    EXPECT_EQ(text->findMatching(3, 0, 16, u'x'), -1);
    EXPECT_EQ(text->countColumns(3, 12), 9);
}

TEST_F(Texts, DelimiterSetKeysOnTheLowByte) {
    // Membership is looked up by a character's low byte alone, so 0x161 answers as 0x61, the
    // letter 'a', does. Characters outside Latin-1 thus share the answer of the one whose low byte
    // they have.
    FXDelimiterSet set(u"ab");
    EXPECT_TRUE(set.has(u'a'));
    EXPECT_TRUE(set.has(static_cast<char16_t>(0x161)));  // low byte 'a'
    EXPECT_FALSE(set.has(u'c'));
    set.add(u'\x01');
    set.remove(u"b");
    // The list comes out in order of character code, not of insertion: 'a' was there first but
    // follows 1. The expected literal is in two pieces because a hex escape takes in every hex
    // digit after it, and 'a' is one.
    EXPECT_EQ(U16(set.list()),
              u"\x01"
              u"a");
    ProbedText* text = Make(0);
    // The default set is the ASCII punctuation without the underscore, so an identifier such as
    // a_b holds no delimiter.
    EXPECT_EQ(U16(text->getDelimiters().list()), u"!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~");
}

// The row starts a greedy fill over ICU's line-break boundaries gives: a segment joins the row
// while the row's width stays within the wrap width (a trailing space not counted), the first
// segment of a row always joins, and a line feed ends the row.
std::vector<int32_t> GreedyRows(const std::u16string& s, int32_t width) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createLineInstance(icu::Locale::getDefault(), status));
    // This constructor makes a read-only alias of the characters instead of a copy, so s has to
    // outlive it. The false says that the buffer isn't promised to be terminated.
    icu::UnicodeString text(false, s.data(), static_cast<int32_t>(s.size()));
    breaks->setText(text);
    std::vector<int32_t> bounds;
    // Starting with next leaves out the boundary at 0, and the last boundary is the text's length.
    // Each segment then runs from the previous boundary to its own and has at least one character.
    for (int32_t b = breaks->next(); b != icu::BreakIterator::DONE; b = breaks->next()) {
        bounds.push_back(b);
    }
    std::vector<int32_t> rows = {0};
    int32_t start = 0;
    int32_t used = 0;
    for (size_t i = 0; i < bounds.size(); ++i) {
        const int32_t from = i == 0 ? 0 : bounds[i - 1];
        const int32_t to = bounds[i];
        const int32_t w = (to - from) * kAdvance;
        // Looking at the last character is enough: a line break is mandatory after a line feed, so
        // none can sit inside a segment.
        const bool feed = s[to - 1] == u'\n';
        // A segment that starts its row skips the width check, however wide it is. Without this an
        // overlong word would never be placed.
        if (from != start) {
            // The space or line feed that ends a segment is left out of the check. With "abcd
            // efgh" at 24 pixels, the second segment gives 30 + 24 = 54, too wide, so a row starts
            // at 5.
            const int32_t counted =
                used + (feed ? w - kAdvance : (s[to - 1] == u' ' ? w - kAdvance : w));
            if (counted > width) {
                rows.push_back(from);
                start = from;
                used = 0;
            }
        }
        // The full width is kept, trailing space included, because that space takes up room as
        // soon as another segment joins behind it.
        used += w;
        // A line feed at the very end of the text starts no further row. RowStarts leaves out a
        // start equal to the length too, so the two lists agree.
        if (feed && to < static_cast<int32_t>(s.size())) {
            rows.push_back(to);
            start = to;
            used = 0;
        }
    }
    return rows;
}

// Walks the text by feeding each row start back into wrapRow, which answers with the next one. The
// loop ends when the length is reached, so it needs wrapRow to move forward on every call.
std::vector<int32_t> RowStarts(ProbedText* text) {
    std::vector<int32_t> rows = {0};
    for (int32_t p = 0; (p = text->wrapRow(p)) < text->getLength();) {
        rows.push_back(p);
    }
    return rows;
}

TEST_F(Texts, WrapsWhereAGreedyFillOverLineBreaksDoes) {
    ProbedText* text = Make(TEXT_WORDWRAP);
    const std::vector<std::u16string> fixed = {
        u"a long wordthatisfartoowideforanyrow stands alone",
        u"ends at a space ",
        u"two  spaces  between\nand a line feed\n\nafter an empty line",
        u"x",
        u"exactly ten",
    };
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(119);
    std::vector<std::u16string> texts = fixed;
    // Twelve characters; the modulus of 12 below leaves out the literal's terminator. The space is
    // there twice to be drawn more often, and the hyphen allows breaks inside a run of letters.
    const char16_t pieces[] = u"abcdefgh  \n-";
    for (int i = 0; i < 60; ++i) {
        std::u16string s;
        const int n = 1 + static_cast<int>(random() % 80);
        for (int k = 0; k < n; ++k) {
            s += pieces[random() % 12];
        }
        texts.push_back(s);
    }
    for (const std::u16string& s : texts) {
        // From a single column, where nearly every segment is wider than the row, to 20 columns,
        // where several words share one.
        for (const int32_t columns : {1, 4, 7, 11, 20}) {
            SCOPED_TRACE(testing::Message() << std::string(s.begin(), s.end()) << " / " << columns);
            text->setText(Str(s));
            text->setWrapWidth(columns * kAdvance);
            EXPECT_EQ(RowStarts(text), GreedyRows(s, columns * kAdvance));
        }
    }
    // A word wider than the row stands alone; the space that ends a row is not counted.
    text->setText(FXString(u"ab toolongword cd"));
    text->setWrapWidth(5 * kAdvance);
    // "ab " is the first row. "toolongword" needs 66 pixels against 30 and gets the row from 3 to
    // 15, and "cd" no longer fits behind it.
    EXPECT_EQ(RowStarts(text), (std::vector<int32_t>{0, 3, 15}));
    text->setText(FXString(u"abcd efgh"));
    text->setWrapWidth(4 * kAdvance);
    // "abcd" fills its 24 pixels exactly. The space after it isn't counted and stays on that row,
    // so the next one starts at 5.
    EXPECT_EQ(RowStarts(text), (std::vector<int32_t>{0, 5}));
}

// Random edits at random places against a std::u16string, with the selection rules of the
// replace operation followed by hand, and a fresh recount after every step.
TEST_F(Texts, RandomEditsFollowAStringModel) {
    std::mt19937 random(1119);
    // Characters are drawn one UTF-16 unit at a time, so the two halves of the surrogate pair are
    // also inserted alone. The text has to store them unchanged, since the model compares unit by
    // unit.
    const std::u16string alphabet = u"ab c\n\tdé\xD83D\xDE00 xyzw";
    for (const uint32_t options : {0u, TEXT_WORDWRAP, TEXT_WORDWRAP | TEXT_FIXEDWRAP}) {
        const int32_t width = 40 + static_cast<int32_t>(random() % 160);
        ProbedText* text = Make(options, width, 60 + static_cast<int32_t>(random() % 80));
        // The wrap column ranges from 3 to 22 and is set for every style.
        text->setWrapColumns(3 + static_cast<int32_t>(random() % 20));
        std::u16string model;
        int32_t selStart = 0;
        int32_t selEnd = 0;
        int32_t anchor = 0;
        int32_t cursor = 0;
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(testing::Message() << options << " step " << step);
            const int32_t len = static_cast<int32_t>(model.size());
            // The range includes the length itself, so appending is drawn as well.
            const int32_t pos = static_cast<int32_t>(random() % (len + 1));
            // At most 12 characters go, and never more than there are behind pos. Together with 0
            // to 9 inserted ones this gives pure insertions, pure removals and steps that change
            // nothing.
            const int32_t m = static_cast<int32_t>(random() % (std::min(len - pos, 12) + 1));
            std::u16string insert;
            const int n = static_cast<int>(random() % 10);
            for (int k = 0; k < n; ++k) {
                insert += alphabet[random() % alphabet.size()];
            }
            if (random() % 5 == 0) {
                const int32_t a = static_cast<int32_t>(random() % (len + 1));
                const int32_t b = static_cast<int32_t>(random() % (len + 1));
                // The anchor has to be set first, since the selection is extended from it. The
                // cursor is independent of both and gets its own call.
                text->setAnchorPos(a);
                text->extendSelection(b);
                anchor = a;
                selStart = std::min(a, b);
                selEnd = std::max(a, b);
                text->setCursorPos(b);
                cursor = b;
            }
            // Scrolling now and then makes the edits fall above, inside and below the visible
            // rows, which differ in how the row table has to be adjusted.
            if (random() % 7 == 0) {
                text->setPosition(0, -static_cast<int32_t>(random() % 200));
            }
            const int32_t d = static_cast<int32_t>(insert.size()) - m;
            // Replacing 4 characters at 4 by 2 leaves a position 2 alone, takes 6 to the end of
            // the new text, which is 6, and moves 10 to 8. With nothing removed, a position equal
            // to pos meets the first condition and ends up behind the inserted text.
            const auto follow = [&](int32_t& p) {
                if (p >= pos + m) {
                    p += d;
                } else if (p >= pos) {
                    p = pos + static_cast<int32_t>(insert.size());
                }
            };
            follow(selStart);
            follow(selEnd);
            follow(anchor);
            follow(cursor);
            model.replace(pos, m, insert);
            EXPECT_EQ(text->replaceText(pos, m, Str(insert)), static_cast<int32_t>(insert.size()));
            // The positions mean nothing once the contents differ, so this one ends the test at
            // once.
            ASSERT_EQ(U16(text->getText()), model);
            EXPECT_EQ(text->getSelStartPos(), selStart);
            EXPECT_EQ(text->getSelEndPos(), selEnd);
            EXPECT_EQ(text->getAnchorPos(), anchor);
            EXPECT_EQ(text->getCursorPos(), cursor);
            text->ExpectFreshRecount();
            // The other checks don't stop the test by themselves. Leaving after the first failed
            // step keeps the report to the step where model and text parted.
            if (HasFailure()) {
                return;
            }
        }
    }
}

// The editing commands as a user gives them, against a plain string model: overstrike,
// insert, new line (with and without autoindent), tab (or spaces to the stop), shifting lines
// by each amount, upper and lower case, cut and paste, with and without wrapping. After every
// step the text, the cursor, the anchor and the selection equal the model's, and the rows equal
// a fresh recount's.
struct EditModel {
    std::u16string text;
    int32_t cursor = 0;
    int32_t anchor = 0;
    int32_t selStart = 0;
    int32_t selEnd = 0;
    std::u16string clip;
    // Has to equal the tab columns the test sets on the text, since every column computed here
    // rests on it.
    int32_t tabColumns = 4;
    bool noTabs = false;
    bool autoIndent = false;

    // Every position follows a replacement as the text's own positions do.
    void Replace(int32_t pos, int32_t m, const std::u16string& with) {
        const int32_t n = static_cast<int32_t>(with.size());
        const auto follow = [&](int32_t& p) {
            if (p >= pos + m) {
                p += n - m;
            } else if (p >= pos) {
                p = pos + n;
            }
        };
        follow(selStart);
        follow(selEnd);
        follow(anchor);
        follow(cursor);
        text.replace(static_cast<size_t>(pos), static_cast<size_t>(m), with);
    }
    // The position of a line feed counts as part of the line it ends, as in the text itself.
    int32_t LineStart(int32_t p) const {
        while (p > 0 && text[static_cast<size_t>(p - 1)] != u'\n') {
            --p;
        }
        return p;
    }
    // With stops every 4 columns a tab at column 5 reaches 8, and one at column 4 also reaches 8,
    // so a tab is never empty. Any other unit is one column wide, a line feed or half a surrogate
    // pair included.
    int32_t Stop(int32_t col, char16_t c) const {
        return c == u'\t' ? col + tabColumns - col % tabColumns : col + 1;
    }
    // The column is counted with tabs expanded: in "ab\tc" the 'c' has index 3 but column 4.
    int32_t Column(int32_t p) const {
        int32_t col = 0;
        for (int32_t q = LineStart(p); q < p; ++q) {
            col = Stop(col, text[static_cast<size_t>(q)]);
        }
        return col;
    }
    // Leaves the cursor alone; callers that move it do so themselves.
    void Select(int32_t a, int32_t b) {
        anchor = a;
        selStart = std::min(a, b);
        selEnd = std::max(a, b);
    }
    void DeleteSelection() {
        if (selStart < selEnd) {
            Replace(selStart, selEnd - selStart, u"");
            selStart = selEnd = anchor;
        }
    }
    // Overstriking replaces columns, not characters. The column the new text will end at is worked
    // out first, then existing characters are taken up to that column, stopping at a line feed so
    // that the next line isn't pulled up.
    void Overstrike(const std::u16string& with) {
        int32_t col = Column(cursor);
        int32_t target = col;
        for (char16_t c : with) {
            target = Stop(target, c);
        }
        int32_t p = cursor;
        const auto len = static_cast<int32_t>(text.size());
        while (p < len && text[static_cast<size_t>(p)] != u'\n' && col < target) {
            const int32_t next = Stop(col, text[static_cast<size_t>(p)]);
            // A tab reaching beyond the target stays. Typing "x" at the tab of "ab\tc" has target
            // 3 while the tab ends at 4, so nothing is removed and "abx\tc" keeps the 'c' in its
            // column.
            if (next > target) {
                break;
            }
            col = next;
            ++p;
        }
        Replace(cursor, p - cursor, with);
    }
    void NewLine() {
        std::u16string with = u"\n";
        if (autoIndent) {
            // Just the white space in front of the cursor is copied. With the cursor after the
            // first space of "  ab", the new line gets one space and not two.
            for (int32_t p = LineStart(cursor);
                 p < cursor && u_isspace(text[static_cast<size_t>(p)]); ++p) {
                with += text[static_cast<size_t>(p)];
            }
        }
        Replace(cursor, 0, with);
    }
    // Goes in at the cursor and leaves any selection in place. Without tabs the spaces run to the
    // next stop: one at column 3, four at column 4.
    void Tab() {
        Replace(cursor, 0,
                noTabs ? std::u16string(
                             static_cast<size_t>(tabColumns - Column(cursor) % tabColumns), u' ')
                       : u"\t");
    }
    // Shifts whole lines by an amount of columns. The indentation is measured and written anew, so
    // even an amount of 0 can change the text, by turning leading spaces into tabs or the reverse.
    void Shift(int32_t amount) {
        const auto len = static_cast<int32_t>(text.size());
        // Unlike the text's own lineAfter, this is held to the length, because the result is used
        // as the end of a range.
        const auto after = [&](int32_t p) {
            while (p < len && text[static_cast<size_t>(p)] != u'\n') {
                ++p;
            }
            return std::min(p + 1, len);
        };
        int32_t start = 0;
        int32_t end = 0;
        if (selStart < selEnd) {
            start = LineStart(selStart);
            end = selEnd;
            // A selection that ends right behind a line feed doesn't take in the line that
            // follows. The index is valid because a non-empty selection ends at 1 or later.
            if (text[static_cast<size_t>(end - 1)] != u'\n') {
                end = after(end);
            }
        } else {
            start = LineStart(cursor);
            end = after(cursor);
        }
        std::u16string out;
        int32_t i = start;
        while (i < end) {
            int32_t col = 0;
            int32_t j = i;
            while (j < end && (text[static_cast<size_t>(j)] == u' ' ||
                               text[static_cast<size_t>(j)] == u'\t')) {
                col = Stop(col, text[static_cast<size_t>(j)]);
                ++j;
            }
            // A line of nothing but blanks gets no indentation written, so its blanks are dropped.
            if (j < end && text[static_cast<size_t>(j)] != u'\n') {
                // Shifting left stops at the margin: an indentation of 2 shifted by -4 gives 0.
                col = std::max(col + amount, 0);
                // Column 6 becomes one tab and two spaces, or six spaces when tabs are off.
                if (!noTabs) {
                    out.append(static_cast<size_t>(col / tabColumns), u'\t');
                    col %= tabColumns;
                }
                out.append(static_cast<size_t>(col), u' ');
            }
            while (j < end && text[static_cast<size_t>(j)] != u'\n') {
                out += text[static_cast<size_t>(j++)];
            }
            // A last line without a line feed doesn't gain one.
            if (j < end) {
                out += u'\n';
                ++j;
            }
            i = j;
        }
        Replace(start, end - start, out);
        const auto n = static_cast<int32_t>(out.size());
        // The shifted lines become the selection, overriding where Replace had moved it. The
        // cursor goes to the start here, whereas Case leaves it at the end.
        Select(start, start + n);
        cursor = start;
    }
    void Case(bool upper) {
        // Without a selection the command does nothing, and the cursor stays too.
        if (selStart >= selEnd) {
            return;
        }
        std::u16string part =
            text.substr(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart));
        // In the test's alphabet the letters with two cases are the ASCII ones and the accented e,
        // and both differ by 0x20 between the cases. A letter added to the alphabet with another
        // offset, or with a longer upper case form, needs its own rule here.
        for (char16_t& c : part) {
            if (upper && ((c >= u'a' && c <= u'z') || c == u'\u00E9')) {
                c = static_cast<char16_t>(c - 0x20);
            } else if (!upper && ((c >= u'A' && c <= u'Z') || c == u'\u00C9')) {
                c = static_cast<char16_t>(c + 0x20);
            }
        }
        const int32_t start = selStart;
        Replace(start, selEnd - start, part);
        const auto n = static_cast<int32_t>(part.size());
        Select(start, start + n);
        cursor = start + n;
    }
};

TEST_F(Texts, RandomEditingCommandsFollowAStringModel) {
    std::mt19937 random(1121);
    const std::u16string alphabet = u"ab c\n\tdé  \xD83D\xDE00 xyWZÉ";
    const uint32_t styles[] = {0, TEXT_AUTOINDENT, TEXT_NO_TABS, TEXT_WORDWRAP | TEXT_AUTOINDENT,
                               TEXT_WORDWRAP | TEXT_FIXEDWRAP | TEXT_NO_TABS | TEXT_AUTOINDENT};
    for (const uint32_t style : styles) {
        const int32_t width = 40 + static_cast<int32_t>(random() % 160);
        ProbedText* text = Make(style, width, 60 + static_cast<int32_t>(random() % 80));
        text->setWrapColumns(3 + static_cast<int32_t>(random() % 20));
        // Matches the model's tabColumns; a different value would part the two at the first tab.
        text->setTabColumns(4);
        EditModel model;
        model.noTabs = (style & TEXT_NO_TABS) != 0;
        model.autoIndent = (style & TEXT_AUTOINDENT) != 0;
        // The starting text has a line indented by spaces, a tab inside a line, and a line
        // indented by a tab, so shifting meets each kind from the first steps.
        model.text = u"  ab\tc\n\tdé xy\n";
        text->setText(Str(model.text));
        text->layout();
        // Copying makes this text the clipboard's owner, with what the model holds.
        text->setSelection(0, 2);
        text->handle(text, FXSEL(SEL_COMMAND, 88), nullptr);
        model.Select(0, 2);
        // Setting the selection has put the cursor at its end, and the model follows.
        model.cursor = 2;
        model.clip = u"  ";
        for (int step = 0; step < 250; ++step) {
            const auto len = static_cast<int32_t>(model.text.size());
            const auto some = [&] {
                std::u16string t;
                const int n = 1 + static_cast<int>(random() % 4);
                for (int k = 0; k < n; ++k) {
                    t += alphabet[random() % alphabet.size()];
                }
                // A lone half of the surrogate pair at the end is fine for the buffer.
                return t;
            };
            // Twelve draws for fewer commands: shifting and changing case have two numbers each,
            // and 11 falls to the default, the scroll.
            const int command = static_cast<int>(random() % 12);
            SCOPED_TRACE(testing::Message() << style << " step " << step << " command " << command);
            switch (command) {
                case 0: {  // a new cursor and selection
                    const auto a = static_cast<int32_t>(random() % (len + 1));
                    const auto b = static_cast<int32_t>(random() % (len + 1));
                    text->setAnchorPos(a);
                    text->extendSelection(b);
                    text->setCursorPos(b);
                    model.Select(a, b);
                    model.cursor = b;
                    break;
                }
                case 1: {
                    const std::u16string t = some();
                    // The characters travel as a bare pointer, so the string has to be terminated
                    // and to live until the call returns. The alphabet has no zero character that
                    // would cut it short.
                    text->handle(text, FXSEL(SEL_COMMAND, 83), const_cast<char16_t*>(t.c_str()));
                    model.Overstrike(t);
                    break;
                }
                case 2: {
                    const std::u16string t = some();
                    text->handle(text, FXSEL(SEL_COMMAND, 84), const_cast<char16_t*>(t.c_str()));
                    model.Replace(model.cursor, 0, t);
                    break;
                }
                case 3:
                    text->handle(text, FXSEL(SEL_COMMAND, 85), nullptr);
                    model.NewLine();
                    break;
                case 4:
                    text->handle(text, FXSEL(SEL_COMMAND, 86), nullptr);
                    model.Tab();
                    break;
                case 5:
                case 6: {
                    // The five ids follow one another in the order of the amounts, so the id less
                    // 121 picks the amount the model uses. An amount of 4 is one full tab stop.
                    const auto id = static_cast<uint32_t>(121 + random() % 5);
                    const int32_t amounts[] = {0, -1, 1, -4, 4};
                    text->handle(text, FXSEL(SEL_COMMAND, id), nullptr);
                    model.Shift(amounts[id - 121]);
                    break;
                }
                case 7:
                case 8: {
                    const bool upper = command == 7;
                    text->handle(text, FXSEL(SEL_COMMAND, upper ? 126 : 127), nullptr);
                    model.Case(upper);
                    break;
                }
                case 9:  // cut
                    text->handle(text, FXSEL(SEL_COMMAND, 87), nullptr);
                    // The model's clip is taken before the deletion. A cut with nothing selected
                    // keeps the earlier clip, so a later paste still gives that one.
                    if (model.selStart < model.selEnd) {
                        model.clip =
                            model.text.substr(static_cast<size_t>(model.selStart),
                                              static_cast<size_t>(model.selEnd - model.selStart));
                        model.DeleteSelection();
                    }
                    break;
                case 10:  // paste: the selection goes first
                    text->handle(text, FXSEL(SEL_COMMAND, 89), nullptr);
                    model.DeleteSelection();
                    if (!model.clip.empty()) {
                        model.Replace(model.cursor, 0, model.clip);
                    }
                    break;
                default:  // a scroll
                    // Changes nothing in the model. It moves the view, so that the recount checks
                    // of this and later steps run from another top row.
                    text->setPosition(0, -static_cast<int32_t>(random() % 200));
                    break;
            }
            ASSERT_EQ(U16(text->getText()), model.text);
            EXPECT_EQ(text->getCursorPos(), model.cursor);
            EXPECT_EQ(text->getAnchorPos(), model.anchor);
            EXPECT_EQ(text->getSelStartPos(), model.selStart);
            EXPECT_EQ(text->getSelEndPos(), model.selEnd);
            text->ExpectFreshRecount();
            if (HasFailure()) {
                return;
            }
        }
    }
}

// Random texts of Latin words in mixed case with precomposed accents; patterns drawn from them
// with their case and accents changed now and then.
class Search : public Texts {};

TEST_F(Search, FindsWhatStringSearchFinds) {
    std::mt19937 random(13119);
    // Words come in pairs that differ in case or accents alone, such as "café" and "CAFE": one
    // match at identical strength, two at primary.
    const std::vector<std::u16string> words = {u"résumé", u"Resume",    u"café", u"CAFE", u"naïve",
                                               u"Naive",  u"über",      u"uber", u"élan", u"Élan",
                                               u"straße", u"coöperate", u"ab",   u"AB",   u"b"};
    ProbedText* text = Make(0);
    auto* collator = dynamic_cast<icu::RuleBasedCollator*>(screen.app.getCollator());
    ASSERT_NE(collator, nullptr);
    for (int round = 0; round < 80; ++round) {
        std::u16string s;
        const int n = 1 + static_cast<int>(random() % 14);
        for (int k = 0; k < n; ++k) {
            s += words[random() % words.size()];
            s += random() % 3 == 0 ? u"\n" : u" ";
        }
        std::u16string pattern = words[random() % words.size()];
        if (random() % 2 == 0 && pattern.size() > 2) {
            // Drops the first letter and half the time the last one too, so "résumé" gives "ésumé"
            // or "ésum". Matches then also begin and end inside words.
            pattern = pattern.substr(1, pattern.size() - 1 - random() % 2);
        }
        text->setText(Str(s));
        for (const uint32_t flags : {0u, 4u}) {
            // The strength is set before the StringSearch is built from this collator. Flag 4 is
            // compared with primary strength, which ignores case and accents, and 0 with
            // identical.
            collator->setStrength(flags == 4 ? icu::Collator::PRIMARY : icu::Collator::IDENTICAL);
            UErrorCode status = U_ZERO_ERROR;
            icu::UnicodeString us(false, s.data(), static_cast<int32_t>(s.size()));
            icu::UnicodeString up(false, pattern.data(), static_cast<int32_t>(pattern.size()));
            // The reference search gets no break iterator, so matches aren't tied to word
            // boundaries. Both strings are aliases of s and pattern, which live through the loop.
            icu::StringSearch search(up, us, collator, nullptr, status);
            // Overlapping matches have to be in the list, because a search may start at any
            // position, also inside another match.
            search.setAttribute(USEARCH_OVERLAP, USEARCH_ON, status);
            ASSERT_TRUE(U_SUCCESS(status));
            std::vector<int32_t> matches;
            for (int32_t p = search.first(status); p != USEARCH_DONE; p = search.next(status)) {
                matches.push_back(p);
            }
            for (int k = 0; k < 4; ++k) {
                const int32_t start = static_cast<int32_t>(random() % (s.size() + 1));
                SCOPED_TRACE(testing::Message() << std::string(s.begin(), s.end()) << " ["
                                                << std::string(pattern.begin(), pattern.end())
                                                << "] " << flags << " from " << start);
                // The matches were collected in ascending order, as the binary search requires.
                // With matches at 4, 13 and 22, a start of 14 gives 22 going forward.
                const auto after = std::lower_bound(matches.begin(), matches.end(), start);
                EXPECT_EQ(text->findText(Str(pattern), start, flags),
                          after == matches.end() ? -1 : *after);
                // The first match beyond the start has the wanted one just before it, so a match
                // at the start itself counts backward too. With 4, 13 and 22 a start of 14 gives
                // 13, and so does 13.
                const auto upto = std::upper_bound(matches.begin(), matches.end(), start);
                EXPECT_EQ(text->findText(Str(pattern), start, flags | SEARCH_BACKWARD),
                          upto == matches.begin() ? -1 : *(upto - 1));
            }
        }
    }
}

TEST_F(Search, CaseAndDirection) {
    ProbedText* text = Make(0);
    // The three spellings start at 4, 13 and 22.
    text->setText(FXString(u"one WORD and word and Word"));
    EXPECT_EQ(text->findText(FXString(u"word"), 0, 0), 13);
    EXPECT_EQ(text->findText(FXString(u"word"), 0, SEARCH_IGNORECASE), 4);
    EXPECT_EQ(text->findText(FXString(u"word"), 14, SEARCH_IGNORECASE), 22);
    // The search doesn't go round to the beginning: past the last match the answer is -1.
    EXPECT_EQ(text->findText(FXString(u"word"), 23, SEARCH_IGNORECASE), -1);
    // Backward: the last match starting at or before the start; a start of -1 (one before a
    // selection at 0) is taken as 0.
    EXPECT_EQ(text->findText(FXString(u"word"), 21, SEARCH_BACKWARD | SEARCH_IGNORECASE), 13);
    EXPECT_EQ(text->findText(FXString(u"word"), 3, SEARCH_BACKWARD | SEARCH_IGNORECASE), -1);
    EXPECT_EQ(text->findText(FXString(u"one"), -1, SEARCH_BACKWARD), 0);
    EXPECT_EQ(text->findText(FXString(u"one"), -1, 0), 0);
    // An empty pattern matches nowhere, not even at the start.
    EXPECT_EQ(text->findText(FXString(), 0, 0), -1);
}

// Deleting lines above the visible rows keeps the same text at the top of the viewport: the
// top row and the vertical position move by the rows removed.
TEST_F(Texts, DeletingAboveTheVisibleRowsKeepsTheViewInPlace) {
    for (const uint32_t options : {0u, TEXT_WORDWRAP}) {
        SCOPED_TRACE(options);
        ProbedText* text = Make(options, 200, 100);
        std::u16string s;
        for (int i = 0; i < 100; ++i) {
            // Each line is 7 characters with its line feed and 36 pixels wide, so it stays one row
            // in the wrapped text as well. The letters repeat after 26 lines, so a view that is
            // off by ten rows shows another letter.
            s += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\n";
        }
        text->setText(Str(s));
        text->layout();
        text->setPosition(0, -500);
        const int32_t top = text->getTopRow();
        // 500 pixels at 10 a row.
        ASSERT_EQ(top, 50);
        const int32_t first = text->visibleRowStart(0);
        FXString before;
        // Seven characters are one whole line, here the first visible one.
        text->extractText(before, first, 7);
        int32_t x = 0;
        int32_t y = 0;
        text->getPosition(x, y);
        text->removeText(0, 7 * 10);  // ten lines
        int32_t x2 = 0;
        int32_t y2 = 0;
        text->getPosition(x2, y2);
        EXPECT_EQ(text->getTopRow(), top - 10);
        // The vertical position is negative when scrolled down, so ten rows fewer above the view
        // bring it 100 pixels closer to 0.
        EXPECT_EQ(y2, y + 10 * kHeight);
        FXString after;
        text->extractText(after, text->visibleRowStart(0), 7);
        EXPECT_EQ(U16(after), U16(before));
        text->ExpectFreshRecount();
    }
}

// The default size: asked-for rows and columns, or the text's own rows and widest row.
TEST_F(Texts, DefaultSize) {
    ProbedText* text = Make(TEXT_WORDWRAP);
    text->setText(FXString(u"aaa bbb ccc\ndd"));
    // 3 pixels on either side and the widest row, the 11 characters of "aaa bbb ccc".
    EXPECT_EQ(text->getDefaultWidth(), 3 + 3 + 11 * kAdvance);
    EXPECT_EQ(text->getDefaultHeight(1), 2 + 2 + 1 * kHeight);
    // Wrapped at 7 units: "aaa bbb " / "ccc\n" / "dd".
    EXPECT_EQ(text->getDefaultHeight(3 + 3 + 7 * kAdvance), 2 + 2 + 3 * kHeight);
    // From here on the asked-for sizes replace the text's own, so the height no longer follows
    // from how the text wraps at the given width.
    text->setVisibleRows(4);
    text->setVisibleColumns(10);
    EXPECT_EQ(text->getDefaultHeight(100), 2 + 2 + 4 * kHeight);
    EXPECT_EQ(text->getDefaultWidth(), 3 + 3 + 10 * kAdvance);
    // A negative count is held at 0.
    text->setVisibleRows(-3);
    EXPECT_EQ(text->getVisibleRows(), 0);
}

// Saved and loaded back, a text gives the same bytes; a stream whose text length is negative
// or larger than the bytes that follow fails as a stream error instead of allocating for it.
TEST_F(Texts, LoadChecksTheLengthsOfTheStream) {
    using ToolkitTesting::Saved;
    using ToolkitTesting::Word;
    // This text gets a top-level window of its own instead of the fixture's shell, so the test has
    // to delete that window itself at its end.
    auto* top = new FXWindow(&screen.app, nullptr, nullptr, 0);
    auto* text = new ProbedText(top, nullptr, 0, TEXT_WORDWRAP);
    text->setText(FXString(u"abcdefg"));
    text->dropFont();
    const std::string first = Saved(text, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXText*>(loaded);
    EXPECT_EQ(U16(copy->getText()), u"abcdefg");
    // Loaded without a font it measures with the application's; saved again, the bytes up to
    // the text's end are the same.
    EXPECT_EQ(copy->getFont(), reinterpret_cast<FXFont*>(screen.app.getNormalFont().value()));
    // The length word and the first three characters, two bytes each with the low byte first, mark
    // the text's place in the stream. The size is given because the literal holds zero bytes.
    const std::string marker = Word(7) + std::string("a\0b\0c\0", 6);
    const size_t at = first.find(marker);
    ASSERT_NE(at, std::string::npos);
    // 4 bytes of length and 7 characters of 2 bytes, 18 bytes from the marker. What follows isn't
    // compared, since the saved text had no font and the copy has one.
    const size_t fontAt = at + 4 + 7 * 2;
    EXPECT_EQ(Saved(copy, &screen.app).substr(0, fontAt), first.substr(0, fontAt));
    struct Case {
        uint32_t length;
        FXStreamStatus status;
    };
    // The first two lengths are negative as 32-bit integers and fail as bad format. The others are
    // positive but larger than what is left in the stream, so they fail as its end.
    for (const Case& c : std::vector<Case>{{0xFFFFFFFFu, FXStreamFormat},
                                           {0x80000000u, FXStreamFormat},
                                           {0x10000000u, FXStreamEnd},
                                           {5000, FXStreamEnd}}) {
        SCOPED_TRACE(c.length);
        std::string damaged = first;
        // Four bytes are swapped for four, so the rest of the stream keeps its offsets and the
        // length alone is wrong.
        damaged.replace(at, 4, Word(c.length));
        FXObject* object = nullptr;
        ToolkitTesting::LoadStream load(damaged, &screen.app);
        load->loadObject(object);
        EXPECT_EQ(load->status(), c.status);
    }
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
