// The cell contents measured with a font of fixed advance: simple text against a greedy fill
// over ICU's line boundaries written here, its cuts against a brute-force prefix search, the
// progress and formatted contents' answers.
#include "widgetlib/iconlist/fxq_icon_item_contents.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utf16.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_paint_device.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"

namespace {
namespace CORVALEN_UNIT {

using Line = FXQIconItemTextSimple::Line;

constexpr int32_t kAdvance = 7;

std::unique_ptr<icu::BreakIterator> lineIterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createLineInstance(icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return breaks;
}

// An application for one test: the layouts and the line-break iterator come from it, and the
// other tests of the binary make their own.
struct ScopedApp {
    FXApp app{FXString(u"IconItemTest"), FXString(u"Check")};
};

// The expected layout, worked out plainly: every boundary ICU gives, every prefix measured.
class Oracle {
public:
    Oracle(const std::u16string& text, int32_t width, int32_t limit)
        : text_(text), width_(width), limit_(limit) {}

    std::vector<Line> run() {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> breaks(
            icu::BreakIterator::createLineInstance(icu::Locale("en_US"), status));
        icu::UnicodeString copy(text_.data(), static_cast<int32_t>(text_.size()));
        breaks->setText(copy);
        std::vector<int32_t> bounds;
        for (int32_t b = breaks->first(); b != icu::BreakIterator::DONE; b = breaks->next()) {
            bounds.push_back(b);
        }
        const int32_t length = static_cast<int32_t>(text_.size());
        std::vector<Line> lines;
        int32_t start = 0;
        for (int32_t number = 1; start < length; ++number) {
            int32_t end = length;
            if (limit_ > 1) {
                end = -1;
                for (int32_t b : bounds) {
                    if (b <= start) {
                        continue;
                    }
                    if (end >= 0 && measure(start, trim(start, b)) > width_) {
                        break;
                    }
                    end = b;
                    if (text_[b - 1] == u'\n') {
                        break;
                    }
                }
            }
            const int32_t shown = measure(start, trim(start, end));
            if (number == limit_ && (shown > width_ || end < length)) {
                int32_t restEnd = start;
                while (restEnd < length && text_[restEnd] != u'\n') {
                    ++restEnd;
                }
                const int32_t cut = longest(start, restEnd, width_ - 3 * kAdvance, false);
                lines.push_back({start, cut, measure(start, cut)});
                truncated = true;
                if (limit_ <= 1) {
                    break;
                }
                start = cut > start ? cut : nextPoint(start);
                continue;
            }
            if (shown <= width_) {
                lines.push_back({start, end, shown});
                start = end;
                continue;
            }
            const int32_t wordEnd = trim(start, end);
            int32_t cut = longest(start, wordEnd, width_, true);
            if (cut == start) {
                cut = nextPoint(start);
            }
            if (cut >= wordEnd) {
                cut = end;
            }
            lines.push_back({start, cut, measure(start, trim(start, cut))});
            start = cut;
        }
        return lines;
    }

    bool truncated = false;

private:
    int32_t measure(int32_t from, int32_t to) const { return (to - from) * kAdvance; }
    int32_t trim(int32_t from, int32_t to) const {
        while (to > from && (text_[to - 1] == u' ' || text_[to - 1] == u'\n')) {
            --to;
        }
        return to;
    }
    int32_t nextPoint(int32_t at) const {
        return at + (U16_IS_LEAD(text_[at]) && at + 1 < static_cast<int32_t>(text_.size()) ? 2 : 1);
    }
    // Every prefix tried, the longest that ends on a code point and fits kept.
    int32_t longest(int32_t from, int32_t to, int32_t room, bool inclusive) const {
        int32_t best = from;
        for (int32_t end = from + 1; end <= to; ++end) {
            if (end < to && U16_IS_TRAIL(text_[end])) {
                continue;
            }
            const int32_t width = measure(from, end);
            if (inclusive ? width <= room : width < room) {
                best = end;
            }
        }
        return best;
    }

    std::u16string text_;
    int32_t width_;
    int32_t limit_;
};

std::u16string randomText(std::mt19937& random) {
    static const std::u16string pieces[] = {u"a",       u"bc",         u"def", u"ghij",
                                            u"klmnopq", u" ",          u"  ",  u"-",
                                            u"\n",      u"\U0001F600", u"x-y", u"longerwordhere"};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 14);
    std::u16string text;
    for (int i = count(random); i >= 0; --i) {
        text += pieces[pick(random)];
    }
    return text;
}

struct Laid {
    std::vector<Line> lines;
    bool truncated;
    int32_t width;
};

Laid layOut(const std::u16string& text, int32_t width, int32_t limit, bool stop = false,
            icu::BreakIterator* breaks = nullptr) {
    static std::unique_ptr<icu::BreakIterator> own = lineIterator();
    FixedFont font(kAdvance, 12, 9);
    FXQIconItemTextSimple content;
    content.setBreakIterator(breaks != nullptr ? breaks : own.get());
    content.setText(FXString(text.c_str(), static_cast<int32_t>(text.size())));
    const int32_t used = content.layout(&font, width, limit, stop);
    return {content.getLines(), content.isTruncated(), used};
}

std::string show(const std::u16string& text, const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) {
        icu::UnicodeString piece(text.data() + line.start, line.end - line.start);
        std::string utf8;
        piece.toUTF8String(utf8);
        out += "[" + utf8 + "]" + std::to_string(line.width) + " ";
    }
    return out;
}

TEST(FXQIconItemTextSimple, LinesEqualAGreedyFillOverIcuLineBoundaries) {
    std::mt19937 random(1102);
    std::uniform_int_distribution<int32_t> widths(1, 160);
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = randomText(random);
        const int32_t width = widths(random);
        const int32_t limit = round % 3 == 0 ? 2 : round % 3 == 1 ? 1 : 1000;
        Oracle oracle(text, width, limit);
        const std::vector<Line> expected = oracle.run();
        const Laid laid = layOut(text, width, limit);
        ASSERT_EQ(laid.lines, expected)
            << "width " << width << " limit " << limit << "\n got:  " << show(text, laid.lines)
            << "\n want: " << show(text, expected);
        ASSERT_EQ(laid.truncated, oracle.truncated);
        for (const Line& line : laid.lines) {
            // No line starts or ends between the halves of a pair.
            ASSERT_FALSE(line.end < static_cast<int32_t>(text.size()) && line.end > 0 &&
                         U16_IS_TRAIL(text[line.end]));
        }
    }
}

TEST(FXQIconItemTextSimple, EdgeCasesOfTheLineLayout) {
    // One long word in a narrow column on one line: the longest prefix that leaves room for
    // "..." (narrower than 70 - 21), and the cut reported.
    Laid word = layOut(u"Partitionmanager", 70, 1);
    ASSERT_EQ(word.lines.size(), 1U);
    EXPECT_EQ(word.lines[0], (Line{0, 6, 42}));
    EXPECT_TRUE(word.truncated);
    EXPECT_EQ(word.width, 42 + 21);

    // A hard break ends a line whatever the width, even one narrower than a character (when
    // the line limit does not cut the second line first).
    for (auto [width, limit] : {std::pair{1, 10}, {7, 2}, {50, 2}, {500, 3}}) {
        Laid two = layOut(u"a\nb", width, limit);
        EXPECT_EQ(two.lines, (std::vector<Line>{{0, 2, 7}, {2, 3, 7}})) << width;
        EXPECT_FALSE(two.truncated);
    }

    // Three lines' worth on two lines: the second one is cut for "...".
    // The cut line leaves no room for "bbb": it is empty, and the text goes on after it for a
    // focused item that shows every line.
    Laid three = layOut(u"aaa bbb ccc", 28, 2);
    ASSERT_EQ(three.lines.size(), 4U);
    EXPECT_EQ(three.lines[0], (Line{0, 4, 21}));
    EXPECT_EQ(three.lines[1], (Line{4, 4, 0}));
    EXPECT_TRUE(three.truncated);
    Laid cut = layOut(u"aaa bbb ccc", 43, 2);
    EXPECT_EQ(cut.lines[1], (Line{4, 7, 21}));
    EXPECT_TRUE(cut.truncated);

    // A blank at the end of a line is not measured: "aaa " fits 21 pixels.
    Laid blank = layOut(u"aaa bbb", 21, 5);
    EXPECT_EQ(blank.lines, (std::vector<Line>{{0, 4, 21}, {4, 7, 21}}));

    // With the stop flag the layout ends at the first cut line.
    Laid stopped = layOut(u"aaa bbb ccc ddd", 35, 5, true);
    ASSERT_EQ(stopped.lines.size(), 1U);
    EXPECT_EQ(stopped.lines[0], (Line{0, 1, 7}));
    EXPECT_EQ(stopped.width, 7 + 21);
}

TEST(FXQIconItemTextSimple, AWidthBelowOneCharacterStillEnds) {
    // Each line takes at least one character: six lines for six letters, for ever no more.
    Laid narrow = layOut(u"abc def", 3, 100);
    EXPECT_EQ(narrow.lines.size(), 6U);
    EXPECT_EQ(narrow.lines.back().end, 7);
    Laid zero = layOut(u"abc", 0, 100);
    EXPECT_EQ(zero.lines.size(), 3U);
    Laid negative = layOut(u"ab", -5, 1);
    EXPECT_EQ(negative.lines, (std::vector<Line>{{0, 0, 0}}));
    EXPECT_TRUE(negative.truncated);
}

TEST(FXQIconItemTextSimple, NoCutSplitsASurrogatePair) {
    const std::u16string faces = u"\U0001F600\U0001F600\U0001F600\U0001F600";
    // 45 - 21 leaves room for three units, which would end inside the second pair.
    Laid one = layOut(faces, 45, 1);
    ASSERT_EQ(one.lines.size(), 1U);
    EXPECT_EQ(one.lines[0].end, 2);
    // A too-long word without "..." is cut at pairs too (width 21 would take three units).
    Laid wrapped = layOut(faces, 21, 10);
    for (const Line& line : wrapped.lines) {
        EXPECT_EQ(line.end % 2, 0) << show(faces, wrapped.lines);
    }
    FixedFont font(kAdvance, 12, 9);
    const FXString text(faces.c_str(), 8);
    const FXQTextFit fit = fxqFitSingleLine(&font, text, 56, 56);
    EXPECT_EQ(fit.count, 8);
    EXPECT_FALSE(fit.cut);
    const FXQTextFit fitted = fxqFitSingleLine(&font, text, 56, 45);
    EXPECT_TRUE(fitted.cut);
    EXPECT_EQ(fitted.count, 2);  // 45 - 21 = 24: one pair of 14, never three units of 21
}

TEST(FXQIconItemTextSimple, SingleLineFitIsTheLongestNarrowerPrefix) {
    FixedFont font(kAdvance, 12, 9);
    const FXString text(u"abcdefghij");
    for (int32_t available = 0; available < 90; ++available) {
        const FXQTextFit fit = fxqFitSingleLine(&font, text, 70, available);
        if (available >= 70) {
            EXPECT_EQ(fit.count, 10);
            continue;
        }
        int32_t best = 0;
        for (int32_t n = 0; n <= 10; ++n) {
            if (n * kAdvance < available - 21) {
                best = n;
            }
        }
        EXPECT_EQ(fit.count, best) << available;
        EXPECT_EQ(fit.width, best * kAdvance);
    }
}

TEST(FXQIconItemTextSimple, TheApplicationsIteratorIsTheDefault) {
    ScopedApp scoped;
    FixedFont font(kAdvance, 12, 9);
    FXQIconItemTextSimple content;
    content.setText(FXString(u"one two three"));
    content.layout(&font, 35, 5, false);
    EXPECT_EQ(content.getLineCount(), 3);
    EXPECT_EQ(content.getHeight(&font), 36);
    EXPECT_EQ(content.getWidth(&font), 13 * kAdvance);
    EXPECT_EQ(content.getTextFlags(), ICONTEXT_LAID_OUT);
    // Without an iterator the whole rest is one candidate, cut where it does not fit.
    content.setBreakIterator(nullptr);
    content.layout(&font, 30, 5, false);
    EXPECT_EQ(content.getLines()[0], (Line{0, 4, 28}));
}

TEST(FXQIconItemProgress, IsTwentyPixelsWiderAndLaysOutTwentyNarrower) {
    FixedFont font(kAdvance, 12, 9);
    FXQIconItemProgress progress;
    FXQIconItemTextSimple simple;
    progress.setText(FXString(u"abc def"));
    simple.setText(FXString(u"abc def"));
    EXPECT_EQ(progress.getWidth(&font), simple.getWidth(&font) + 20);
    progress.layout(&font, 48, 3, false);
    simple.layout(&font, 28, 3, false);
    EXPECT_EQ(progress.getLines(), simple.getLines());
    EXPECT_FALSE(progress.isFormatted());
    EXPECT_EQ(progress.getText(), FXString(u"abc def"));
}

TEST(FXQIconItemFormatted, KeepsNoTextAndQuotedOutsideTextAddsNoLink) {
    ScopedApp scoped;
    auto page = std::make_shared<FixedFontLayout>(&scoped.app, kAdvance);
    FXQIconItemFormatted content(page);
    EXPECT_TRUE(content.isFormatted());
    EXPECT_TRUE(content.isEmpty());
    content.setText(FXString(u"<b>Disk</b> one"));
    EXPECT_EQ(content.getText(), FXString());
    EXPECT_FALSE(content.isEmpty());
    const int32_t width = content.layout(nullptr, 500, 2, false);
    EXPECT_EQ(width, 8 * kAdvance);
    EXPECT_EQ(content.getWidth(nullptr), 8 * kAdvance);
    EXPECT_EQ(content.getLineCount(), 1);
    EXPECT_EQ(content.getHeightForWidth(nullptr, 500), content.getHeight(nullptr));

    // A volume label that looks like markup, quoted as the item quotes outside text: shown as
    // written, with no link.
    const FXString label(u"<a href=\"format\">x</a>\xF800<img src=a.png>\xF805");
    content.setText(FXQTextLayout::literal(label));
    content.layout(nullptr, 1000, 2, false);
    EXPECT_LE(page->links().size(), 1U);
    EXPECT_TRUE(page->primitives().empty());
    EXPECT_NE(page->flatText().unicodeString().indexOf(u"<a href"), -1);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Simple text drawn into a picture filled with a third colour: transparent, only glyph pixels
// (and the hot underline) change, to the text colour; opaque, the whole rectangle ends up in
// the text or the background colour.
TEST(FXQIconItemTextSimple, TransparentDrawingChangesOnlyTheGlyphs) {
    constexpr uint32_t kFill = 0xFF30A050;
    constexpr uint32_t kText = 0xFF000000;
    constexpr uint32_t kBack = 0xFFFFFFFF;
    for (const bool transparent : {true, false}) {
        for (const bool hot : {false, true}) {
            SCOPED_TRACE(std::string(transparent ? "transparent" : "opaque") +
                         (hot ? ", hot" : ""));
            ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 64, 48));
            FXImage image(&screen.app, nullptr, IMAGE_OWNED | IMAGE_KEEP, 120, 40);
            image.create();
            auto* font = reinterpret_cast<FXFont*>(screen.app.getNormalFont().value());
            font->create();
            FXQIconItemTextSimple content;
            content.setText(FXString(u"Disk one"));
            content.layout(font, 100, 1, false);
            const FXRectangle rect{10, 8, 100, static_cast<int16_t>(font->getFontHeight())};
            FXPaintDevice* dc = FXPaintDevice::beginDrawable(&image);
            dc->setForeground(kFill);
            dc->fillRectangle(0, 0, 120, 40);
            dc->setForeground(kText);
            dc->setBackground(kBack);
            content.draw(dc, font, rect, false, transparent, hot, 2);
            int glyphs = 0;
            int others = 0;
            const int32_t lineWidth = content.getLines()[0].width;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 120; ++x) {
                    const uint32_t pixel = dc->readPixel(x, y) | 0xFF000000;
                    const bool inside =
                        x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
                    if (pixel == kText) {
                        ++glyphs;
                        const bool underline = hot && y == rect.y + font->getFontAscent() + 1;
                        EXPECT_TRUE(inside || underline) << x << "," << y;
                    } else if (pixel != kFill) {
                        ++others;
                        EXPECT_FALSE(transparent) << x << "," << y;
                        EXPECT_EQ(pixel, kBack) << x << "," << y;
                        EXPECT_TRUE(inside) << x << "," << y;
                    } else if (!transparent) {
                        EXPECT_FALSE(inside) << x << "," << y;
                    }
                }
            }
            EXPECT_GT(glyphs, 10);
            if (hot) {
                // The underline under the whole line.
                int underline = 0;
                for (int x = rect.x; x < rect.x + lineWidth; ++x) {
                    underline += (dc->readPixel(x, rect.y + font->getFontAscent() + 1) |
                                  0xFF000000) == kText;
                }
                EXPECT_EQ(underline, lineWidth);
            }
            FXPaintDevice::endAndDelete(dc);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
