// Hit tests, hover, link focus and selection on pages measured with a font of fixed advance:
// characters found back at their middles on random pages, links lit up whole, disabled links
// without the link cursor, Tab orders, the nearest link in a direction against a brute-force
// search over random rectangles, and the selection's ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"
#include "widgetlib/FXQTextLayout/testing/page_exercise.h"

namespace {
namespace CORVALEN_UNIT {

using Layout = FXQTextLayout;
// With a fixed advance, the x of a character on an unwrapped line can be worked out by hand:
// character 3 starts at 18 and its middle lies at 21.
constexpr int32_t kAdvance = 6;

// The block of a link record's first id.
Layout::Block* firstBlockOf(FixedFontLayout& page, int32_t record) {
    // Records count from 1 and the index isn't checked, so the caller must pass a link the page
    // really has. The const is cast away because the brute-force test writes its own rectangles
    // into the block.
    return const_cast<Layout::Block*>(blockById(page, page.links()[record].firstBlock));
}

// Zero stands for "no link is active", which can't be mistaken for a link because the page keeps
// one record more than it has links and real ones start at 1.
int32_t activeRecord(const FixedFontLayout& page) {
    return page.getActive() != nullptr ? page.linkRecordOf(page.getActive()->id) : 0;
}

// Strings together 1 to 14 pieces drawn with repetition. The generator comes in by reference, so
// successive calls carry on one sequence and the caller's fixed seed decides the whole series of
// pages.
std::string randomPage(std::mt19937& random) {
    static const char* const kPieces[] = {
        "word",
        "a",
        "longerword",
        "<b>bold</b>",
        "<a verb='v'>flat link</a>",
        "<a verb='w'><p>link para</p></a>",
        "<p>para text</p>",
        "<table><tr><td>c1</td><td>c2 c3</td></tr><tr><td>d1</td></tr></table>",
        "x-y",
        "  ",
        "<br/>"};
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 14)(random);
    for (int i = 0; i < count; ++i) {
        // The distribution includes its upper bound, hence the minus one; without it the index
        // could run past the table.
        text += kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(random)];
        text += " ";
    }
    return text;
}

// Tells which characters the middle test asks about: blanks, control characters, the soft break
// and the private-use range 0xF800 to 0xF8FF are passed over.
bool drawsGlyph(char16_t c) {
    return c > 0x20 && c != kPageSoftBreak && (c < 0xF800 || c > 0xF8FF);
}

// Goes from index to point and back: getPositionOfIndex() gives the run's edges, font widths give
// the offset within the run, and textIndexAt() must return the index it started from. For the
// third letter of a run at x 18 the middle is 18 + 12 + 3 = 33.
TEST(FXQTextLayoutHit, TextIndexAtTheMiddleOfEachCharacterGivesItBack) {
    std::mt19937 random(98);
    int checked = 0;
    for (int round = 0; round < 60; ++round) {
        const std::string markup = randomPage(random);
        // The narrowest pages are 40 wide, less than the 60 that "longerword" needs, so runs wider
        // than the page are tried along with wrapped lines.
        const int32_t width = std::uniform_int_distribution<int32_t>(40, 400)(random);
        SCOPED_TRACE(markup + " at " + std::to_string(width));
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(utf16(markup));
        page.layout(width, 0);
        const FXString& text = page.flatText();
        for (const Layout::Run& run : page.runs()) {
            // An object run is skipped whole, because the middle below is computed from text
            // widths.
            if (run.flags & Layout::Run::kObject) {
                continue;
            }
            for (int32_t i = run.start; i < run.end; ++i) {
                if (!drawsGlyph(text.at(i))) {
                    continue;
                }
                int32_t x = -1, y = -1, bottom = -1, unused = 0;
                // Corner 0 gives the left and top, corner 2 is asked only for the bottom; the two
                // y values together give the height at which to probe.
                ASSERT_TRUE(page.getPositionOfIndex(i, x, y, 0));
                ASSERT_TRUE(page.getPositionOfIndex(i, unused, bottom, 2));
                // The x answered belongs to the run and not to the character, which is why the
                // width of the characters before i is added next.
                ASSERT_EQ(x, run.x);
                const int32_t middle =
                    x + page.font.getTextWidth(text.text() + run.start, i - run.start) +
                    page.font.getTextWidth(text.text() + i, 1) / 2;
                EXPECT_EQ(page.textIndexAt(middle, (y + bottom) / 2), i) << "at " << middle;
                ++checked;
            }
        }
    }
    // Guards against passing without testing: pages without runs would go through the loops above
    // with no check made.
    EXPECT_GT(checked, 1000);
}

// An index that lies in no run must give false and leave the caller's variables alone. The second
// half pins down the corners on a line whose numbers are known.
TEST(FXQTextLayoutHit, PositionOfIndexAnswersNothingWhereNoRunHoldsIt) {
    struct Case {
        const char* markup;
        int32_t index;
    } cases[] = {{"", 0}, {"", -1}, {"<p>word</p>", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(utf16(c.markup));
        page.layout(100, 0);
        // Values that no corner of these pages is expected to give, so that a write to either
        // variable shows even though the call answers false.
        int32_t x = 77, y = 88;
        EXPECT_FALSE(page.getPositionOfIndex(c.index, x, y, 3));
        EXPECT_EQ(x, 77);
        EXPECT_EQ(y, 88);
    }
    // The right and bottom edges: ink width (no trailing blank) and the line's bottom.
    FixedFontLayout page(testApp(), kAdvance);
    page.setText(utf16("aa bbb"));
    page.layout(100, 0);
    int32_t x = 0, y = 0;
    // Index 1 is the second letter of "aa ". The right edge is 2 * 6 = 12; counting the blank
    // would make it 18.
    ASSERT_TRUE(page.getPositionOfIndex(1, x, y, 3));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 12);
    // Index 4 is the middle letter of "bbb", yet the answer is 18, the start of that run at index
    // 3, since the left edge is the run's.
    ASSERT_TRUE(page.getPositionOfIndex(4, x, y, 0));
    EXPECT_EQ(x, 18);
    EXPECT_EQ(y, 0);
}

// The block under the pointer becomes the active one, but the mark goes on both pieces and the
// focus rectangle reaches from the top of the first to the bottom of the second. Both pieces are
// tried so that neither is special.
TEST(FXQTextLayoutHit, LinkOfTwoPiecesLightsUpWholeFromEither) {
    for (int piece = 0; piece < 2; ++piece) {
        SCOPED_TRACE(piece);
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(utf16("<a verb='go'><p>one</p><p>two</p></a><p>after</p>"));
        page.layout(100, 0);
        // The page has three blocks in order: the link's two paragraphs and the plain one. The
        // references are taken after layout() and the page isn't rebuilt while they are in use.
        const Layout::Block& first = page.root().children.front();
        const Layout::Block& second = *std::next(page.root().children.begin());
        const Layout::Block& last = page.root().children.back();
        const Layout::Block& hit = piece == 0 ? first : second;
        EXPECT_TRUE(page.hover(hit.x + 3, hit.y + 3));
        EXPECT_EQ(page.getActive(), &hit);
        EXPECT_NE(first.flags & Layout::kMarked, 0u);
        EXPECT_NE(second.flags & Layout::kMarked, 0u);
        EXPECT_EQ(last.flags & Layout::kMarked, 0u);
        const Layout::FormatState* link = page.findLinkAt(hit.x + 3, hit.y + 3);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(utf8(link->verb), "go");
        Layout::PageRect focus;
        ASSERT_TRUE(page.getFocusRect(focus));
        EXPECT_EQ(focus,
                  (Layout::PageRect{first.x, first.y, first.w, second.y + second.h - first.y}));
        // Off the link, and the pointer gone: nothing stays lit.
        EXPECT_FALSE(page.hover(last.x + 3, last.y + 3));
        EXPECT_EQ(page.getActive(), nullptr);
        EXPECT_EQ(first.flags & Layout::kMarked, 0u);
        EXPECT_EQ(second.flags & Layout::kMarked, 0u);
        // The link is lit again first, so that the cleared mark below comes from the pointer
        // leaving and not from the check before.
        page.hover(hit.x + 3, hit.y + 3);
        EXPECT_FALSE(page.hover(-1, 0));
        EXPECT_EQ(second.flags & Layout::kMarked, 0u);
    }
}

// The three answers are checked apart because they can differ: a flat link gives the cursor and a
// link record but no active block, while a disabled cell inside a link suppresses all three.
TEST(FXQTextLayoutHit, LinkCursorByTheElementUnderThePointer) {
    struct Case {
        const char* markup;
        bool cursor;  // hover's answer over the first letter
        bool active;  // a block became active
        bool link;    // findLinkAt answers
    } cases[] = {
        {"<a verb='go'><p>link</p></a>", true, true, true},
        {"<a verb='go'><table><tr><td state=disabled>link</td></tr></table></a>", false, false,
         false},
        // Link text outside any block: the cursor, but no block to light up.
        {"<a verb='go'>flat</a>", true, false, true},
        {"<p>plain</p>", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(utf16(c.markup));
        page.layout(100, 0);
        EXPECT_EQ(page.hover(3, 6), c.cursor);
        EXPECT_EQ(page.getActive() != nullptr, c.active);
        EXPECT_EQ(page.findLinkAt(3, 6) != nullptr, c.link);
    }
}

// A fresh page has nothing active, so the first Tab takes the first link and the first Shift+Tab
// the last one. Stepping beyond either end clears the active block rather than wrapping round.
TEST(FXQTextLayoutHit, TabOrders) {
    // Keys: 't' Tab, 's' Shift+Tab; the answers: the active link record after each key, 0 when
    // the focus leaves the page.
    struct Case {
        const char* markup;
        const char* keys;
        std::vector<int32_t> records;
    } cases[] = {
        {"<p>no links</p>", "ts", {0, 0}},
        {"<a verb='1'><p>one</p></a>", "tt", {1, 0}},
        {"<a verb='1'><p>one</p></a>", "s", {1}},
        {"<a verb='1'><p>a</p></a><a verb='2'><p>b</p></a><a verb='3'><p>c</p></a>",
         "tttt",
         {1, 2, 3, 0}},
        {"<a verb='1'><p>a</p></a><a verb='2'><p>b</p></a><a verb='3'><p>c</p></a>",
         "sss"
         "s",
         {3, 2, 1, 0}},
        {"<a verb='1'><p>a</p></a><a verb='2'><p>b</p></a><a verb='3'><p>c</p></a>",
         "ttst",
         {1, 2, 1, 2}},
        // Flat links have no blocks to focus.
        {"<a verb='1'>a</a> <a verb='2'><p>b</p></a>", "tt", {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.markup) + " " + c.keys);
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(utf16(c.markup));
        page.layout(100, 0);
        std::vector<int32_t> got;
        for (const char* k = c.keys; *k != 0; ++k) {
            const Layout::Block* answer = page.focusNext(*k == 's');
            // The returned block and the stored one must agree also when the focus leaves the
            // page, where both are null.
            EXPECT_EQ(answer, page.getActive());
            got.push_back(activeRecord(page));
        }
        EXPECT_EQ(got, c.records);
        // One record exists even on a page without links, so links are present only from a size of
        // 2 on.
        EXPECT_EQ(page.hasFocusables(), page.links().size() > 1);
    }
}

// The nearest link in a direction, found the slow way: every candidate's key, smallest first.
int32_t bruteForce(const std::vector<Layout::PageRect>& rects, int32_t from, uint32_t direction,
                   int mode, bool& fellBack) {
    // Coordinates are doubled so that centres stay whole: x 0 and width 5 give edges 0 and 10 and
    // centre 5, where undoubled it would be 2.5. The 64-bit type leaves room for the squares taken
    // later.
    const auto edges = [](const Layout::PageRect& r) {
        return std::make_tuple(2 * int64_t{r.x}, 2 * int64_t{r.y}, 2 * (int64_t{r.x} + r.w),
                               2 * (int64_t{r.y} + r.h));
    };
    const auto [rl, rt, rr, rb] = edges(rects[from]);
    const int64_t rcx = (rl + rr) / 2, rcy = (rt + rb) / 2;
    const bool vertical = direction == Layout::kFocusUp || direction == Layout::kFocusDown;
    fellBack = false;
    // Each pass asks for less overlap than the one before, and the first pass with a candidate
    // decides. With mode 2 a far link whose span contains the start's beats a near one that
    // overlaps it only in part.
    for (int m = mode; m >= 0; --m) {
        std::vector<std::tuple<int64_t, int, int64_t, int32_t>> keys;
        // Index 0 is the filler for the record that is no link, so that rectangle numbers and link
        // records agree.
        for (int32_t i = 1; i < static_cast<int32_t>(rects.size()); ++i) {
            const auto [cl, ct, cr, cb] = edges(rects[i]);
            const int64_t ccx = (cl + cr) / 2, ccy = (ct + cb) / 2;
            // Drops the start itself, and also other links with the same rectangle or the same
            // centre, since they lie in no direction from it.
            if (rects[i] == rects[from] || (ccx == rcx && ccy == rcy)) {
                continue;
            }
            bool in = false;
            int64_t px = 0, py = 0, qx = 0, qy = 0;
            int64_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
            // A candidate counts only if both its centre and its far edge lie beyond the start's;
            // going up, its top must be higher too. The points p and q are the middles of the two
            // edges that face each other.
            if (direction == Layout::kFocusUp) {
                in = ccy < rcy && ct < rt, px = rcx, py = rt, qx = ccx, qy = cb;
            } else if (direction == Layout::kFocusDown) {
                in = ccy > rcy && cb > rb, px = rcx, py = rb, qx = ccx, qy = ct;
            } else if (direction == Layout::kFocusLeft) {
                in = ccx < rcx && cl < rl, px = rl, py = rcy, qx = cr, qy = ccy;
            } else {
                in = ccx > rcx && cr > rr, px = rr, py = rcy, qx = cl, qy = ccy;
            }
            // The spans compared are those across the direction of travel: x extents for up and
            // down, y extents for left and right.
            if (vertical) {
                a1 = rl, a2 = rr, b1 = cl, b2 = cr;
            } else {
                a1 = rt, a2 = rb, b1 = ct, b2 = cb;
            }
            // Grades the overlap: 3 for equal spans, 2 when one contains the other, 1 for a
            // partial overlap, 0 for none. Against 20..80, the span 40..60 gets 2, 60..100 gets 1
            // and 80..100 gets 0, because touching ends don't overlap.
            int a = 0;
            if (a1 == b1 && a2 == b2) {
                a = 3;
            } else if ((a1 <= b1 && b2 <= a2) || (b1 <= a1 && a2 <= b2)) {
                a = 2;
            } else if (a1 < b2 && b1 < a2) {
                a = 1;
            }
            if (!in || a < m) {
                continue;
            }
            const int64_t t = vertical ? std::abs(qy - py) : std::abs(qx - px);
            const int64_t u = (qx - px) * (qx - px) + (qy - py) * (qy - py);
            // Tuples compare from the left: smallest gap first, then equal spans before others,
            // then the distance between the facing edge middles, which counts only in the last
            // pass, and finally the lower index.
            keys.emplace_back(t, a == 3 ? 0 : 1, m == 0 ? u : 0, i);
        }
        if (!keys.empty()) {
            fellBack = m < mode;
            return std::get<3>(*std::min_element(keys.begin(), keys.end()));
        }
    }
    // Reached only when no candidate lies in the direction at all, since pass 0 accepts any
    // overlap.
    return -1;
}

// The page is laid out once to get real blocks, which are then given random rectangles. No
// layout() may follow, or it would put the computed positions back. Each start and direction is
// then compared with the slow search.
TEST(FXQTextLayoutHit, FindFocusableAgreesWithABruteForceSearch) {
    std::mt19937 random(1998);
    int fallBacks = 0;
    int found = 0;
    for (int round = 0; round < 200; ++round) {
        const int links = std::uniform_int_distribution<int>(2, 9)(random);
        std::string markup;
        for (int i = 0; i < links; ++i) {
            markup += "<a verb='l" + std::to_string(i) + "'><p>x</p></a>";
        }
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(utf16(markup));
        page.layout(100, 0);
        // Each link must have its own record, otherwise the numbers 1 to links used below would
        // name the wrong blocks.
        ASSERT_EQ(static_cast<int>(page.links().size()), links + 1);
        // Random rectangles on a small grid, so that equal spans and equal distances happen.
        std::vector<Layout::PageRect> rects(1);
        for (int i = 1; i <= links; ++i) {
            std::uniform_int_distribution<int32_t> at(0, 6), size(1, 4);
            Layout::PageRect r{at(random) * 10, at(random) * 10, size(random) * 10,
                               size(random) * 10};
            Layout::Block* block = firstBlockOf(page, i);
            block->x = r.x, block->y = r.y, block->w = r.w, block->h = r.h;
            rects.push_back(r);
        }
        for (int from = 1; from <= links; ++from) {
            for (uint32_t direction :
                 {Layout::kFocusUp, Layout::kFocusLeft, Layout::kFocusRight, Layout::kFocusDown}) {
                bool fellBack = false;
                const int32_t expected = bruteForce(rects, from, direction, 2, fellBack);
                // The search is called with -1, which makes it start from the active block, so
                // that has to be set anew for each question.
                page.setActive(firstBlockOf(page, from));
                const int32_t got = page.findFocusable(-1, direction, 2);
                // Different links may share a rectangle: the answer's rectangle must agree.
                ASSERT_EQ(got < 0, expected < 0) << "from " << from << " direction " << direction;
                if (got >= 0) {
                    EXPECT_EQ(rects[got], rects[expected]);
                    ++found;
                    fallBacks += fellBack ? 1 : 0;
                }
            }
        }
    }
    // These two counts show that the random pages put the search to work: many answers were found,
    // and a fair number came only after the demand for overlap was lowered.
    EXPECT_GT(found, 1000);
    EXPECT_GT(fallBacks, 50);
}

// Arrows need a starting link. Without one the search answers -1 for the four directions, and
// setFocusDirection() must not pick a link on its own.
TEST(FXQTextLayoutHit, ArrowKeysWithNothingActiveTakeNoLink) {
    FixedFontLayout page(testApp(), kAdvance);
    page.setText(utf16("<a verb='1'><p>one</p></a><a verb='2'><p>two</p></a>"));
    page.layout(100, 0);
    ASSERT_EQ(page.getActive(), nullptr);
    for (uint32_t direction :
         {Layout::kFocusUp, Layout::kFocusLeft, Layout::kFocusRight, Layout::kFocusDown}) {
        EXPECT_EQ(page.findFocusable(-1, direction, 2), -1);
    }
    page.setFocusDirection(Layout::kFocusDown, 1);
    EXPECT_EQ(page.getActive(), nullptr);
    // From the first link, down is the second; twice down stays on it.
    page.focusNext(false);
    page.setFocusDirection(Layout::kFocusDown, 2);
    EXPECT_EQ(activeRecord(page), 2);
}

// Indices on the single line: "alpha" 0 to 4, "beta" 6 to 9, two blanks at 10 and 11, "gamma" 12
// to 16. The end of a selection is exclusive.
TEST(FXQTextLayoutHit, SelectionByDragWordAndElement) {
    FixedFontLayout page(testApp(), kAdvance);
    page.setText(utf16("alpha beta  gamma"));
    page.layout(400, 0);
    // Drag from inside "gamma" back into "alpha": the anchor stays where the drag began.
    page.clickAt(13 * kAdvance + 3, 6);
    page.extendSelectionTo(2 * kAdvance + 3, 6);
    EXPECT_EQ(page.selectionAnchor(), 13);
    EXPECT_EQ(page.selectionStart(), 2);
    EXPECT_EQ(page.selectionEnd(), 13);
    EXPECT_EQ(utf8(page.getSelectedText()), "pha beta  g");
    // A double click selects the run under the pointer: the word with the blanks after it.
    page.selectWordAt(10 * kAdvance + 1, 6);
    EXPECT_EQ(page.selectionStart(), 6);
    EXPECT_EQ(page.selectionEnd(), 12);
    EXPECT_EQ(utf8(page.getSelectedText()), "beta");
    // Past the line's end, its last run.
    page.selectWordAt(300, 6);
    EXPECT_EQ(utf8(page.getSelectedText()), "gamma");
    // Without tags the whole text belongs to one element, hence 0 to 17.
    page.selectElementAt(3, 6);
    EXPECT_EQ(page.selectionStart(), 0);
    EXPECT_EQ(page.selectionEnd(), 17);
    page.deselect();
    EXPECT_FALSE(page.hasSelection());
    page.selectAll();
    EXPECT_EQ(utf8(page.getSelectedText()), "alpha beta  gamma");
}

// The first assertion matters: unless the page had primitives, finding none after destroy() would
// prove nothing.
TEST(FXQTextLayoutHit, CreateMarksTheLayoutAndDestroyReleasesItsPrimitives) {
    FixedFontLayout page(testApp(), kAdvance);
    page.setText(utf16("<p>a</p><p>b</p>"));
    ASSERT_FALSE(page.primitives().empty());
    page.create();
    EXPECT_TRUE(page.isCreated());
    page.destroy();
    EXPECT_FALSE(page.isCreated());
    EXPECT_TRUE(page.primitives().empty());
    // The page still lays out and paints without them.
    page.layout(100, 0);
    EXPECT_EQ(exercisePage(testApp(), page, 1), "");
}

// Exercises each page and then lays it out at a fixed size. The result must match that of a page
// which was never exercised, so painting and queries may leave nothing behind that changes a later
// layout.
TEST(FXQTextLayoutHit, PaintingAndQuestionsOfTheFuzzTargetsHoldOnRandomPages) {
    std::mt19937 random(300200);
    for (int round = 0; round < 40; ++round) {
        // The fixed table at the end puts a background and a cell gradient on every page, whatever
        // pieces were drawn.
        const std::string markup = randomPage(random) +
                                   "<table constant_y=1 bgcolor=#102030>"
                                   "<tr><td bgcolor-gradient-2=#ffffff>f</td></tr></table>";
        SCOPED_TRACE(markup);
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(utf16(markup));
        const std::string dump = dumpRects(page) + dumpLines(page);
        EXPECT_EQ(exercisePage(testApp(), page, static_cast<uint64_t>(round)), "");
        page.layout(300, 200);
        EXPECT_EQ(dumpRects(page) + dumpLines(page), [&] {
            // Built from the same markup and laid out just once, this page is the reference for
            // the one that has been through the exercise.
            FixedFontLayout fresh(testApp(), kAdvance);
            fresh.setText(utf16(markup));
            fresh.layout(300, 200);
            return dumpRects(fresh) + dumpLines(fresh);
        }());
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
