// Random texts and pages at random widths: lines equal a greedy fill over the break
// opportunities of ICU's line break iterator, called directly; justified lines end at the limit;
// pages keep their invariants (narrowest width, stacked rows, height for a width, repeatable).
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"
#include "widgetlib/FXQTextLayout/testing/page_invariants.h"

namespace {
namespace CORVALEN_UNIT {

using Layout = FXQTextLayout;
constexpr int32_t kAdvance = 6;

std::string randomText(std::mt19937& random) {
    static const char* const kPieces[] = {"a",
                                          "word",
                                          "longerword",
                                          "x-y",
                                          "re-enter",
                                          "\xE4\xB8\xAD",
                                          "\xE6\x96\x87\xE5\xAD\x97",
                                          "\xF0\x9F\x98\x80",
                                          "\xF0\x90\x90\x80z",
                                          "(paren)",
                                          "end.",
                                          "42,5",
                                          " ",
                                          "  "};
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 30)(random);
    for (int i = 0; i < count; ++i) {
        text += kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(random)];
        if (std::uniform_int_distribution<int>(0, 2)(random) != 0) {
            text += " ";
        }
    }
    return text;
}

// Line starts of a greedy fill: a piece goes to a new line when it would end past the limit,
// its trailing blanks not counted, unless it is the first piece of its line.
std::vector<int32_t> greedyStarts(const FXString& text, int32_t width) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createLineInstance(icu::Locale("en_US"), status));
    breaks->setText(text.unicodeString());
    std::vector<int32_t> starts;
    int64_t x = 0;
    bool empty = true;
    int32_t from = 0;
    for (int32_t to = breaks->next(); to != icu::BreakIterator::DONE; to = breaks->next()) {
        int32_t ink = to;
        while (ink > from && text.at(ink - 1) == u' ') {
            --ink;
        }
        if (empty) {
            starts.push_back(from);
        } else if (x + static_cast<int64_t>(ink - from) * kAdvance > width) {
            starts.push_back(from);
            x = 0;
        }
        x += static_cast<int64_t>(to - from) * kAdvance;
        empty = false;
        from = to;
    }
    return starts;
}

std::vector<int32_t> lineStarts(const FXQTextLayout& layout) {
    std::vector<int32_t> starts;
    for (const auto& line : layout.lines()) {
        starts.push_back(layout.runs()[line.firstRun].start);
    }
    return starts;
}

TEST(FXQTextLayoutRandom, LinesEqualAGreedyFillOverIcuBreaks) {
    std::mt19937 random(97);
    for (int n = 0; n < 300; ++n) {
        const FXString text = utf16(randomText(random));
        const int32_t width = std::uniform_int_distribution<int32_t>(0, 300)(random);
        SCOPED_TRACE(utf8(text) + " at " + std::to_string(width));
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(text);
        ASSERT_EQ(page.flatText(), text);
        page.layout(width, 0);
        EXPECT_EQ(lineStarts(page), greedyStarts(text, width));
        // No-wrap text breaks nowhere.
        FixedFontLayout nowrap(testApp(), kAdvance);
        nowrap.setText(FXString(u"<nowrap>") + text + FXString(u"</nowrap>"));
        nowrap.layout(width, 0);
        EXPECT_EQ(nowrap.lines().size(), 1u);
    }
}

TEST(FXQTextLayoutRandom, JustifiedLinesEndAtTheLimit) {
    std::mt19937 random(971);
    int justified = 0;
    for (int n = 0; n < 300; ++n) {
        const FXString text = utf16(randomText(random));
        const int32_t width = std::uniform_int_distribution<int32_t>(40, 300)(random);
        SCOPED_TRACE(utf8(text) + " at " + std::to_string(width));
        FixedFontLayout left(testApp(), kAdvance);
        left.setText(text);
        left.layout(width, 0);
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(FXString(u"<justify>") + text + FXString(u"</justify>"));
        page.layout(width, 0);
        ASSERT_EQ(page.lines().size(), left.lines().size());
        for (size_t i = 0; i < page.lines().size(); ++i) {
            const auto& line = page.lines()[i];
            const auto& plain = left.lines()[i];
            const auto& last = page.runs()[line.lastRun];
            const auto& plainLast = left.runs()[plain.lastRun];
            const int32_t free = width - (plainLast.x + plainLast.inkWidth);
            int32_t blanks = 0;
            for (int32_t r = plain.firstRun; r <= plain.lastRun; ++r) {
                if (left.runs()[r].flags & Layout::Run::kBlank) {
                    ++blanks;
                }
            }
            if (plainLast.flags & Layout::Run::kBlank) {
                --blanks;
            }
            const bool lastLine = i + 1 == page.lines().size();
            if (!lastLine && blanks > 0 && free > 0 && free / blanks <= 2) {
                ++justified;
                EXPECT_EQ(last.x + last.inkWidth, width);
                int32_t seen = 0;
                for (int32_t r = line.firstRun; r <= line.lastRun; ++r) {
                    // After k blanks a run has moved by k x free / blanks pixels.
                    const int32_t moved = page.runs()[r].x - left.runs()[r].x;
                    EXPECT_EQ(moved, std::min(seen, blanks) * free / blanks);
                    if (page.runs()[r].flags & Layout::Run::kBlank) {
                        ++seen;
                    }
                }
            } else {
                for (int32_t r = line.firstRun; r <= line.lastRun; ++r) {
                    EXPECT_EQ(page.runs()[r].x, left.runs()[r].x);
                }
            }
        }
    }
    EXPECT_GT(justified, 20);
}

// Random pages: nested tables with spans, percentages, paddings and spacings, divisions, pads
// and separators.
struct PageGenerator {
    std::mt19937 random;
    bool percentHeights = false;

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }

    std::string words() {
        static const char* const kWords[] = {"a", "bb", "ccc", "longword", "x", "hy-phen"};
        std::string out;
        for (int i = pick(0, 5); i > 0; --i) {
            out += kWords[pick(0, 5)];
            out += " ";
        }
        return out;
    }

    std::string table(int depth) {
        std::string out = "<table";
        if (pick(0, 2) == 0) {
            out += " width=" + std::to_string(pick(1, 100)) + "%";
        } else if (pick(0, 2) == 0) {
            out += " width=" + std::to_string(pick(20, 200)) + "px";
        }
        out += " cellpadding=" + std::to_string(pick(0, 3));
        out += " cellspacing=" + std::to_string(pick(0, 2));
        if (percentHeights && pick(0, 3) == 0) {
            out += " height=" + std::to_string(pick(10, 100)) + "%";
        }
        out += ">";
        const int rows = pick(1, 3);
        const int columns = pick(1, 3);
        for (int r = 0; r < rows; ++r) {
            out += "<tr>";
            for (int c = 0; c < columns; ++c) {
                out += "<td";
                if (pick(0, 4) == 0) {
                    out += " width=" + std::to_string(pick(1, 60)) + "%";
                } else if (pick(0, 4) == 0) {
                    out += " width=" + std::to_string(pick(1, 20));
                }
                if (pick(0, 5) == 0 && c + 1 < columns) {
                    out += " colspan=2";
                    ++c;
                }
                if (pick(0, 5) == 0 && r + 1 < rows) {
                    out += " rowspan=2";
                }
                out += ">" + content(depth + 1) + "</td>";
            }
            out += "</tr>";
        }
        return out + "</table>";
    }

    std::string content(int depth) {
        std::string out = words();
        if (depth < 3) {
            switch (pick(0, 5)) {
                case 0:
                    out += table(depth);
                    break;
                case 1:
                    out += "<div>" + table(depth) + table(depth) + "</div>";
                    break;
                case 2:
                    out += "<hr/>";
                    break;
                case 3:
                    out += "<vpad height=" + std::to_string(pick(0, 3)) + "/>";
                    break;
                default:
                    break;
            }
        }
        return out + words();
    }
};

void checkRows(const Layout::Block& block) {
    if (block.flags & Layout::kTable && !(block.flags & Layout::kHidden)) {
        const Layout::Block* previous = nullptr;
        for (const auto& row : block.children) {
            if (!(row.flags & Layout::kRow) || (row.flags & Layout::kHidden)) {
                continue;
            }
            EXPECT_EQ(row.x, block.x) << "row " << row.id;
            EXPECT_EQ(row.w, block.w) << "row " << row.id << " of " << block.id;
            if (previous != nullptr) {
                EXPECT_GE(row.y, previous->y + previous->h) << "row " << row.id;
            }
            previous = &row;
        }
    }
    for (const auto& child : block.children) {
        checkRows(child);
    }
}

std::string dumpAll(const FXQTextLayout& layout) {
    return dumpRects(layout) + "\n" + dumpLines(layout);
}

TEST(FXQTextLayoutRandom, PagesKeepTheirInvariants) {
    PageGenerator generate{std::mt19937(9700)};
    for (int n = 0; n < 120; ++n) {
        const std::string markup = generate.content(0);
        const int32_t width = generate.pick(0, 500);
        SCOPED_TRACE(markup + " at " + std::to_string(width));
        FixedFontLayout page(testApp(), kAdvance);
        page.setText(utf16(markup));
        page.layout(width, 0);
        const std::string first = dumpAll(page);
        // The narrowest width lies between the widest unbreakable piece and the content width.
        int32_t widestPiece = 0;
        for (const auto& run : page.runs()) {
            if (!(run.flags & (Layout::Run::kObject | Layout::Run::kJoined))) {
                widestPiece = std::max(widestPiece, run.inkWidth);
            }
        }
        EXPECT_GE(page.getNarrowestWidth(), widestPiece);
        EXPECT_LE(page.getNarrowestWidth(), page.getContentWidth());
        checkRows(page.root());

        // The height for another width is the height a layout there gives, and the page keeps
        // its sizes.
        const int32_t other = generate.pick(0, 500);
        const int32_t contentWidth = page.getContentWidth();
        const int32_t contentHeight = page.getContentHeight();
        const auto& root = page.root();
        const std::string rootRect = std::to_string(root.x) + "," + std::to_string(root.y) + "," +
                                     std::to_string(root.w) + "," + std::to_string(root.h);
        const int32_t height = page.getHeightForWidth(other);
        EXPECT_EQ(page.getContentWidth(), contentWidth);
        EXPECT_EQ(page.getContentHeight(), contentHeight);
        EXPECT_EQ(std::to_string(root.x) + "," + std::to_string(root.y) + "," +
                      std::to_string(root.w) + "," + std::to_string(root.h),
                  rootRect);
        EXPECT_EQ(dumpAll(page), first);
        FixedFontLayout there(testApp(), kAdvance);
        there.setText(utf16(markup));
        there.layout(other, 0);
        EXPECT_EQ(height, there.getContentHeight()) << "at " << other;

        // Laying out twice gives the same geometry.
        page.layout(width, 0);
        EXPECT_EQ(dumpAll(page), first);
        // The fuzz targets' checks: widths 0, 137 and unbounded.
        EXPECT_EQ(checkGeometry(page), "");
    }
}

TEST(FXQTextLayoutRandom, PixelUnitPageAnswersItsHeightWithoutCaching) {
    // Fonts that are not created measure nothing: neither unit is ever computed.
    PageFixture page;
    page.layout.setText(FXString(u"a<br/>b<br/>c"));
    page.layout.layout(100, 0);
    const int32_t laid = page.layout.getContentHeight();
    EXPECT_GT(laid, 0);
    EXPECT_EQ(page.layout.getHeightForWidth(50), laid);
    EXPECT_EQ(page.layout.getHeightForWidth(50), laid);
    EXPECT_EQ(page.layout.getHeightForWidth(70), laid);
}

}  // namespace CORVALEN_UNIT
}  // namespace
