#include "widgetlib/iconlist/fxq_icon_item_contents.h"

#include <unicode/brkiter.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

const char16_t kDots[] = u"...";
constexpr int32_t kProgressPad = 20;

int32_t widthOf(FXFont* font, const FXString& text, int32_t start, int32_t end) {
    if (end <= start) {
        return 0;
    }
    return font->getTextWidth(text.text() + start, static_cast<uint32_t>(end - start));
}

int32_t dotsWidth(FXFont* font) {
    return font->getTextWidth(kDots, 3);
}

bool isBlank(char16_t unit) {
    return unit == u' ';
}

bool isNewline(char16_t unit) {
    return unit == u'\n' || unit == u'\r';
}

// The end of [start, end) without its trailing blanks and newlines.
int32_t trimmedEnd(const FXString& text, int32_t start, int32_t end) {
    while (end > start && (isBlank(text[end - 1]) || isNewline(text[end - 1]))) {
        --end;
    }
    return end;
}

// The index after the code point that starts at `index`.
int32_t nextCodePoint(const FXString& text, int32_t index, int32_t end) {
    if (index + 1 < end && U16_IS_LEAD(text[index]) && U16_IS_TRAIL(text[index + 1])) {
        return index + 2;
    }
    return index + 1;
}

}  // namespace

std::pair<int32_t, int32_t> fxqLongestPrefix(FXFont* font, const FXString& text, int32_t start,
                                             int32_t end, int32_t limit) {
    // The code point boundaries of the range, so that no prefix ends inside a pair.
    std::vector<int32_t> bounds{start};
    for (int32_t i = start; i < end;) {
        i = nextCodePoint(text, i, end);
        bounds.push_back(i);
    }
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(bounds.size()) - 1;
    while (lo < hi) {
        const int32_t mid = (lo + hi + 1) / 2;
        if (widthOf(font, text, start, bounds[mid]) >= limit) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    return {bounds[lo], widthOf(font, text, start, bounds[lo])};
}

FXQTextFit fxqFitSingleLine(FXFont* font, const FXString& text, int32_t fullWidth,
                            int32_t available) {
    if (fullWidth <= available) {
        return {text.length(), fullWidth, false};
    }
    const auto [end, width] =
        fxqLongestPrefix(font, text, 0, text.length(), available - dotsWidth(font));
    return {end, width, true};
}

// ---- FXQIconItemText -----------------------------------------------------------------------

FXQIconItemText::~FXQIconItemText() = default;

int32_t FXQIconItemText::getHeightForWidth(FXFont* font, int32_t) {
    return getHeight(font);
}

// ---- FXQIconItemTextSimple -----------------------------------------------------------------

FXQIconItemTextSimple::~FXQIconItemTextSimple() = default;

int32_t FXQIconItemTextSimple::getHeight(FXFont* font) {
    return getLineCount() * font->getFontHeight();
}

int32_t FXQIconItemTextSimple::getWidth(FXFont* font) {
    return font->getTextWidth(text);
}

icu::BreakIterator* FXQIconItemTextSimple::lineBreaks() const {
    if (ownBreaks_) {
        return breaks_;
    }
    FXAppCore* core = FXAppCore::instance();
    FXApp* app = core != nullptr ? core->getApp() : nullptr;
    return app != nullptr ? app->getLineBreakIterator() : nullptr;
}

int32_t FXQIconItemTextSimple::layout(FXFont* font, int32_t width, int32_t lineLimit, bool stop) {
    lines.clear();
    flags = ICONTEXT_LAID_OUT;
    const int32_t length = text.length();
    icu::BreakIterator* breaks = lineLimit > 1 ? lineBreaks() : nullptr;
    if (breaks != nullptr) {
        breaks->setText(text.unicodeString());
    }
    const int32_t dots = dotsWidth(font);
    int32_t widest = 0;
    int32_t start = 0;
    for (int32_t number = 1; start < length; ++number) {
        // The candidate: the rest, or a greedy fill of break segments up to the width, where
        // the blanks and the newline that end the line are not measured.
        int32_t end = length;
        if (breaks != nullptr) {
            end = -1;
            for (int32_t next = breaks->following(start); next != icu::BreakIterator::DONE;
                 next = breaks->following(next)) {
                if (end >= 0 && widthOf(font, text, start, trimmedEnd(text, start, next)) > width) {
                    break;
                }
                end = next;
                if (isNewline(text[next - 1])) {
                    break;
                }
            }
            if (end < 0) {
                end = length;
            }
        }
        const int32_t candidateWidth = widthOf(font, text, start, trimmedEnd(text, start, end));
        if ((stop || number == lineLimit) && (candidateWidth > width || end < length)) {
            // The last line that shows: as much of the rest as leaves room for "...", never
            // past a hard break.
            int32_t restEnd = start;
            while (restEnd < length && !isNewline(text[restEnd])) {
                ++restEnd;
            }
            const auto [cut, cutWidth] = fxqLongestPrefix(font, text, start, restEnd, width - dots);
            lines.push_back({start, cut, cutWidth});
            flags |= ICONTEXT_TRUNCATED;
            if (stop) {
                return std::max(widest, cut > start ? cutWidth + dots : width);
            }
            if (lineLimit <= 1) {
                // A single-line cell shows its one cut line; what follows it would only make
                // the cell measure taller than the one line it draws.
                return std::max(widest, cutWidth + dots);
            }
            widest = std::max(widest, cutWidth + dots);
            // A line takes at least one character, so that a width below one character still
            // moves through the text.
            start = cut > start ? cut : nextCodePoint(text, start, length);
            continue;
        }
        Line line{start, end, candidateWidth};
        if (candidateWidth > width) {
            // One word too long for the line: as much of it as fits, at least one character.
            const int32_t wordEnd = trimmedEnd(text, start, end);
            auto [cut, cutWidth] = fxqLongestPrefix(font, text, start, wordEnd, width + 1);
            if (cut == start) {
                cut = nextCodePoint(text, start, length);
                cutWidth = widthOf(font, text, start, cut);
            }
            if (cut >= wordEnd) {
                // The whole word went in: the line keeps the blanks or the newline after it.
                cut = end;
                cutWidth = widthOf(font, text, start, wordEnd);
            }
            line = {start, cut, cutWidth};
        }
        lines.push_back(line);
        widest = std::max(widest, line.width);
        start = line.end;
    }
    return widest;
}

void FXQIconItemTextSimple::draw(FXDC* dc, FXFont* font, const FXRectangle& rect, bool focused,
                                 bool transparent, bool hot, int32_t viewStyle) {
    dc->setTextFont(font);
    const int32_t ascent = font->getFontAscent();
    const int32_t height = font->getFontHeight();
    FXRegion background(rect);
    int32_t baseline = rect.y + ascent;
    int32_t number = 1;
    for (const Line& line : lines) {
        int32_t x = rect.x;
        int32_t lineWidth = line.width;
        // The characters shown: a newline that ends the line is not drawn.
        int32_t end = line.end;
        while (end > line.start && isNewline(text[end - 1])) {
            --end;
        }
        FXString shown(text.text() + line.start, end - line.start);
        if (!focused && isTruncated() && (viewStyle == 1 || viewStyle == 2 || number == 2)) {
            shown.append(kDots);
            lineWidth += dotsWidth(font);
        } else if (viewStyle == 3) {
            x += (rect.w - lineWidth) / 2;
        }
        if (transparent) {
            dc->drawText(x, baseline, shown);
        } else {
            dc->drawImageText(x, baseline, shown);
        }
        if (hot) {
            dc->drawLine(x, baseline + 1, x + lineWidth, baseline + 1);
        }
        if (!transparent) {
            background -= FXRegion(x, baseline - ascent, lineWidth, height);
            if (hot) {
                // Only a drawn underline keeps its pixels; else the row is cleared with the rest.
                background -= FXRegion(x, baseline + 1, lineWidth + 1, 1);
            }
        }
        if (!focused && number >= 2) {
            break;
        }
        baseline += height;
        ++number;
    }
    if (!transparent) {
        const FXColor foreground = dc->getForeground();
        dc->setForeground(dc->getBackground());
        dc->fillRegion(background);
        dc->setForeground(foreground);
    }
}

// ---- FXQIconItemProgress -------------------------------------------------------------------

int32_t FXQIconItemProgress::getWidth(FXFont* font) {
    return FXQIconItemTextSimple::getWidth(font) + kProgressPad;
}

void FXQIconItemProgress::draw(FXDC* dc, FXFont*, const FXRectangle& rect, bool, bool, bool,
                               int32_t) {
    dc->setForeground(0xFF000000);
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
}

int32_t FXQIconItemProgress::layout(FXFont* font, int32_t width, int32_t lineLimit, bool stop) {
    return FXQIconItemTextSimple::layout(font, width - kProgressPad, lineLimit, stop);
}

// ---- FXQIconItemFormatted ------------------------------------------------------------------

FXQIconItemFormatted::FXQIconItemFormatted(FXWindow* owner)
    : layout_(std::make_shared<FXQTextLayout>(owner, 0)) {}

FXQIconItemFormatted::FXQIconItemFormatted(std::shared_ptr<FXQTextLayout> layout)
    : layout_(std::move(layout)) {}

FXQIconItemFormatted::~FXQIconItemFormatted() = default;

void FXQIconItemFormatted::setText(const FXString& markup) {
    (void)layout_->setText(markup);
}

int32_t FXQIconItemFormatted::getHeightForWidth(FXFont*, int32_t width) {
    return layout_->getHeightForWidth(width);
}

int32_t FXQIconItemFormatted::getHeight(FXFont*) {
    return layout_->getContentHeight();
}

int32_t FXQIconItemFormatted::getWidth(FXFont*) {
    return layout_->getContentWidth();
}

void FXQIconItemFormatted::draw(FXDC* dc, FXFont*, const FXRectangle& rect, bool, bool transparent,
                                bool, int32_t) {
    FXRegion clip;
    dc->getClipRegion(clip);
    dc->moveOrigin(rect.x, rect.y);
    layout_->setBackColor(FXResourceRef(dc->getBackground()));
    layout_->setTextColor(FXResourceRef(dc->getForeground()));
    // Over an image the page leaves its background out, as the plain text does.
    layout_->paint(*dc, FXQTextLayout::PageRect{0, 0, rect.w, rect.h}, transparent, 0);
    dc->moveOrigin(-rect.x, -rect.y);
    dc->setClipRegion(clip);
}

int32_t FXQIconItemFormatted::layout(FXFont*, int32_t width, int32_t, bool) {
    layout_->layout(width, FXQTextLayout::kUnbounded);
    return layout_->getContentWidth();
}

bool FXQIconItemFormatted::isEmpty() const {
    return layout_->runs().empty();
}

int32_t FXQIconItemFormatted::getLineCount() const {
    return static_cast<int32_t>(layout_->lines().size());
}

void FXQIconItemFormatted::create() {
    layout_->create();
}
