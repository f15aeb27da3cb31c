// The line layout: measuring runs, breaking them into lines, stacking blocks, the passes after
// a layout (spare height, alignment, parents, backgrounds) and placing the object primitives.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

using Layout = FXQTextLayout;
// Objects report this as their minimum size to mean stretch. It is negative too, so it must be
// tested before the test for sizes in units; run widths and heights hold it as -1.
constexpr int32_t kStretch = static_cast<int32_t>(0x80000000u);

template <typename F>
void forEachBlock(Layout::Block& block, const F& visit) {
    visit(block);
    for (Layout::Block& child : block.children) {
        forEachBlock(child, visit);
    }
}

bool isObject(const Layout::Run& run) {
    return (run.flags & Layout::Run::kObject) != 0;
}

}  // namespace

// Multiplies in 64 bits before clamping, so a huge length ends at plus or minus kMaxCoordinate
// instead of wrapping. Length 5 with unit 8 gives 40.
int32_t FXQTextLayout::scaled(int64_t length, int64_t unit) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(length * unit, -kMaxCoordinate, kMaxCoordinate));
}

// Takes the first font that resolves: the named font resource, then fonts_[1] for bold, fonts_[2]
// for italic, then the default. A state both bold and italic gets fonts_[1] when that is set, and
// a name that is not found falls through to the same choices.
FXFont* FXQTextLayout::fontFor(const FormatState& state) {
    if (!state.fontName.empty() && app_ != nullptr) {
        std::string name;
        state.fontName.unicodeString().toUTF8String(name);
        const int64_t index = app_->findFontResource(name.c_str());
        if (index >= 0) {
            if (auto* font = reinterpret_cast<FXFont*>(
                    app_->getFont(static_cast<uint32_t>(index)).value())) {
                return font;
            }
        }
    }
    if ((state.flags & kBold) && fonts_[1] != nullptr) {
        return fonts_[1];
    }
    if ((state.flags & kItalic) && fonts_[2] != nullptr) {
        return fonts_[2];
    }
    return defaultFont();
}

// Objects are keyed in primitives_ by the text position of their kPagePrimitive character. If that
// character lies in the run but has no entry, the answer is null at once; the search further down
// is reached only when the run holds no such character.
FXQTextLayout::primitive* FXQTextLayout::primitiveOf(const Run& run) const {
    for (int32_t i = run.start; i < run.end && i < text_.length(); ++i) {
        if (text_.at(i) == kPagePrimitive) {
            auto it = primitives_.find(i);
            return it != primitives_.end() ? it->second : nullptr;
        }
    }
    // Trailing invisible characters may have been cut off the run: look one further.
    auto it = primitives_.lower_bound(run.start);
    return it != primitives_.end() && it->first <= run.end ? it->second : nullptr;
}

// The object's minimum width has three readings: kStretch gives -1 for the caller to fill, other
// negatives count units of the block, and zero or more is pixels. With a unit of 8, -5 gives 40.
int32_t FXQTextLayout::objectWidth(const primitive* item, const Block* block, bool force) const {
    const int32_t w = item->getMinWidth(force);
    if (w == kStretch) {
        return -1;
    }
    if (w < 0) {
        return scaled(-static_cast<int64_t>(w), const_cast<FXQTextLayout*>(this)->unitX(block));
    }
    return w;
}

// Fills in advance, ink width, height and ascent of the runs in [from, to). Line breaking and
// width measuring read these, so it has to run before either. The range is clamped to the runs
// that exist.
void FXQTextLayout::measureRuns(int32_t from, int32_t to) {
    to = std::min<int32_t>(to, static_cast<int32_t>(runs_.size()));
    // The metrics of the font measured last: most runs share one font.
    FXFont* metricsFont = nullptr;
    int32_t fontHeight = 0;
    int32_t fontAscent = 0;
    int64_t blankWidth = 0;
    const auto metrics = [&](FXFont* font) {
        if (font != metricsFont) {
            metricsFont = font;
            fontHeight = font->getFontHeight();
            fontAscent = font->getFontAscent();
            blankWidth = font->getTextWidth(u" ", 1);
        }
    };
    for (int32_t i = std::max(from, 0); i < to; ++i) {
        Run& run = runs_[i];
        // Zeroed first because an object run may have no primitive to measure, and the text branch
        // only raises height and ascent from what they were.
        run.advance = run.inkWidth = run.height = run.ascent = 0;
        if (isObject(run)) {
            if (primitive* item = primitiveOf(run)) {
                const int32_t w = objectWidth(item, item->block, false);
                int32_t h = item->getMinHeight(false);
                if (h == kStretch) {
                    h = -1;
                } else if (h < 0) {
                    h = scaled(-static_cast<int64_t>(h), unitY(item->block));
                }
                // Both widths may be -1 here for a stretching object, which is why the line
                // breaker clamps them at 0 before adding.
                run.advance = run.inkWidth = w;
                run.height = h;
            }
            continue;
        }
        // The run is cut at every change of format; each piece is measured in its own font.
        int32_t position = run.start;
        int64_t advance = 0;
        int64_t trailing = 0;
        while (position < run.end) {
            // upper_bound finds the first format change after position, so a piece is not empty
            // and the loop moves on. The snapshot just before it is the state in force.
            auto next = snapshots_.upper_bound(position);
            const int32_t pieceEnd =
                next != snapshots_.end() ? std::min(next->first, run.end) : run.end;
            FXFont* font =
                fontFor(next != snapshots_.begin() ? std::prev(next)->second : stateAt(position));
            if (font != nullptr) {
                metrics(font);
                advance += font->getTextWidth(text_.text() + position,
                                              static_cast<uint32_t>(pieceEnd - position));
                run.height = std::max(run.height, fontHeight);
                run.ascent = std::max(run.ascent, fontAscent);
                // Trailing blanks do not count in the ink width.
                int32_t blanks = pieceEnd;
                while (blanks > position && text_.at(blanks - 1) == u' ') {
                    --blanks;
                }
                if (blanks < pieceEnd) {
                    const int64_t w = static_cast<int64_t>(pieceEnd - blanks) * blankWidth;
                    // A piece with ink starts the trailing width anew; a piece of blanks alone
                    // adds to the one before it, so blanks that span a format change are all
                    // dropped. An advance of 28 ending in two blanks of 4 leaves an ink width of
                    // 20.
                    trailing = blanks > position ? w : trailing + w;
                } else {
                    trailing = 0;
                }
            }
            position = pieceEnd;
        }
        // An empty run has no piece to measure. On a newline it still takes the font's height, so
        // an empty line keeps its height; elsewhere it contributes only an ascent.
        if (run.end == run.start) {
            FXFont* font = fontFor(stateAt(run.start));
            if (font != nullptr) {
                if (run.start < text_.length() && text_.at(run.start) == u'\n') {
                    run.height = font->getFontHeight();
                }
                run.ascent = font->getFontAscent();
            }
        }
        run.advance = static_cast<int32_t>(std::min<int64_t>(advance, kMaxCoordinate));
        run.inkWidth = static_cast<int32_t>(std::max<int64_t>(0, run.advance - trailing));
    }
}

// Returns the narrowest and the widest width of a stretch of runs: the first is its widest
// unbreakable piece, the second its longest line when only kLineEnd runs break it. Hidden and
// placeholder blocks answer 0 before the cache is consulted, as the cache key holds the run range
// and not the block.
std::pair<int32_t, int32_t> FXQTextLayout::measureRange(const Block* block, int32_t first,
                                                        int32_t end) {
    if (block != nullptr && (block->flags & (kPlaceholder | kHidden))) {
        return {0, 0};
    }
    first = std::max(first, 0);
    end = std::min<int32_t>(end, static_cast<int32_t>(runs_.size()));
    if (first >= end) {
        return {0, 0};
    }
    const auto key = std::make_pair(first, end);
    if (auto it = widthCache_.find(key); it != widthCache_.end()) {
        return it->second;
    }
    int64_t narrowest = 0;
    int64_t widest = 0;
    int64_t piece = 0;     // the unbreakable piece so far
    int64_t pieceRun = 0;  // advances of the piece before its last run
    int64_t line = 0;
    for (int32_t i = first; i < end; ++i) {
        const Run& run = runs_[i];
        int64_t w = run.advance;
        int64_t v = run.inkWidth;
        if (isObject(run)) {
            const primitive* item = primitiveOf(run);
            // Object widths are asked for again instead of taken from the run; a stretching
            // object, or a run without a primitive, counts 0.
            w = v = item != nullptr ? std::max(0, objectWidth(item, item->block, false)) : 0;
        }
        if ((run.flags & Run::kJoined) && i > first) {
            // Within a piece, earlier runs count with their full advance and the last with its ink
            // only. A run of advance 30 joined by one of advance 24 and ink 20 makes a piece of
            // 50, while 54 is carried on for a further joined run.
            piece = pieceRun + v;
            pieceRun += w;
        } else {
            piece = v;
            pieceRun = w;
        }
        narrowest = std::max(narrowest, piece);
        line += w;
        if (run.flags & Run::kLineEnd) {
            // Taking off w - v drops the blanks that trail the line's last run. Runs after the
            // last kLineEnd are counted below with their full advance.
            widest = std::max(widest, line - (w - v));
            line = 0;
        }
    }
    widest = std::max(widest, line);
    widest = std::max(widest, narrowest);
    const std::pair<int32_t, int32_t> answer{
        static_cast<int32_t>(std::min<int64_t>(narrowest, kMaxCoordinate)),
        static_cast<int32_t>(std::min<int64_t>(widest, kMaxCoordinate))};
    widthCache_[key] = answer;
    return answer;
}

// Results are kept in minWidth and maxWidth, which layout sets back to 0 when it measures anew;
// two nonzero values are returned as they stand. A placeholder answers with whatever it holds,
// even 0.
std::pair<int32_t, int32_t> FXQTextLayout::measureBlock(Block* block) {
    if (block->flags & kPlaceholder) {
        return {block->minWidth, block->maxWidth};
    }
    if (block->minWidth != 0 && block->maxWidth != 0) {
        return {block->minWidth, block->maxWidth};
    }
    if (block->flags & kHidden) {
        return {0, 0};
    }
    int32_t narrowest = 0;
    int32_t widest = 0;
    const int32_t ux = unitX(block);
    // A table is as wide as its widest visible row. A row sums its cells, each with padding on
    // both sides and one spacing, less the last spacing: cells of 30 and 50 with padding 2 and
    // spacing 4 give 38 + 58 - 4 = 92.
    const auto tableWidths = [&](Block& table) {
        const int32_t tux = unitX(&table);
        const int32_t hp = scaled(table.padding, tux);
        const int32_t hs = scaled(table.spacing, tux);
        int64_t tableNarrow = 0;
        int64_t tableWide = 0;
        for (Block& row : table.children) {
            if (!(row.flags & kRow) || (row.flags & kHidden)) {
                continue;
            }
            if (row.minWidth == 0 && row.maxWidth == 0) {
                int64_t rowNarrow = 0;
                int64_t rowWide = 0;
                for (Block& cell : row.children) {
                    auto [n, w] = measureBlock(&cell);
                    int64_t cn = n;
                    int64_t cw = w;
                    // A fixed cell width is only a floor: wider content still wins.
                    if (!(cell.flags & kWidthPercent) && cell.width > 0) {
                        const int64_t fixed = scaled(cell.width, tux);
                        cn = std::max(cn, fixed);
                        cw = std::max(cw, fixed);
                    }
                    rowNarrow += cn + 2 * hp + hs;
                    rowWide += cw + 2 * hp + hs;
                }
                // The clamp at 0 covers a row without cells, where the subtraction would leave
                // minus one spacing.
                row.minWidth =
                    static_cast<int32_t>(std::clamp<int64_t>(rowNarrow - hs, 0, kMaxCoordinate));
                row.maxWidth =
                    static_cast<int32_t>(std::clamp<int64_t>(rowWide - hs, 0, kMaxCoordinate));
            }
            tableNarrow = std::max<int64_t>(tableNarrow, row.minWidth);
            tableWide = std::max<int64_t>(tableWide, row.maxWidth);
        }
        // A negative table width that is no percentage counts units and is a floor for both
        // results: -40 with a unit of 8 makes them at least 320.
        if (table.width < 0 && !(table.flags & kWidthPercent)) {
            const int64_t own = scaled(-static_cast<int64_t>(table.width), tux);
            tableNarrow = std::max(tableNarrow, own);
            tableWide = std::max(tableWide, own);
        }
        return std::make_pair(static_cast<int32_t>(tableNarrow), static_cast<int32_t>(tableWide));
    };
    const bool tableLike = (block->flags & (kTable | kTableLike)) != 0;
    int32_t from = block->firstRun;
    // Measures the block's own runs lying between two children. from follows the end of the last
    // child that has runs, so text belonging to children is not counted as the block's own.
    const auto ownRuns = [&](int32_t to) {
        if (from >= 0 && to > from) {
            auto [n, w] = measureRange(block, from, to);
            narrowest = std::max(narrowest, n);
            widest = std::max(widest, w);
        }
    };
    int64_t sideBySide = 0;
    for (Block& child : block->children) {
        if (child.flags & kPlaceholder) {
            continue;
        }
        ownRuns(child.firstRun);
        // This comes before the hidden test: a hidden child must still move from past its runs, or
        // its text would be measured as the block's own.
        if (child.firstRun >= 0) {
            from = child.endRun;
        }
        if (child.flags & kHidden) {
            continue;
        }
        if (tableLike && (child.flags & kRow)) {
            continue;  // rows are summed below
        }
        int32_t n = 0;
        int32_t w = 0;
        if (child.flags & kTable) {
            std::tie(n, w) = tableWidths(child);
            n = std::max(n, measureRange(&child, child.firstRun, child.endRun).first);
        } else {
            std::tie(n, w) = measureBlock(&child);
        }
        const int32_t indent = (child.format && (child.format->flags & kIndent))
                                   ? scaled(child.format->indent, ux)
                                   : 0;
        narrowest = std::max(narrowest, n + indent);
        // Children of a division can stand side by side, so their widest widths add up, while the
        // narrowest width stays that of the widest single child.
        if (block->flags & kDivision) {
            sideBySide += w;
        } else {
            widest = std::max(widest, w + indent);
        }
    }
    ownRuns(block->endRun);
    if (tableLike) {
        auto [n, w] = tableWidths(*block);
        narrowest = std::max(narrowest, n);
        widest = std::max(widest, w);
    }
    widest = std::max<int32_t>(widest,
                               static_cast<int32_t>(std::min<int64_t>(sideBySide, kMaxCoordinate)));
    // From here on 0 <= narrowest <= widest holds, and the pair is stored for the next call.
    narrowest = std::max(narrowest, 0);
    widest = std::max(widest, narrowest);
    block->minWidth = narrowest;
    block->maxWidth = widest;
    return {narrowest, widest};
}

// Aligns the runs first to last, already placed from the left, and returns the line's height and
// its baseline measured from the line's top. Alignment 1 is right, 2 centre, 3 justified; a line
// that reaches or passes the limit is left where it stands.
std::pair<int32_t, int32_t> FXQTextLayout::finishLine(int32_t first, int32_t last, int32_t limit,
                                                      int32_t blanks, bool forced,
                                                      int32_t lineAlign) {
    // The ink width is used so that blanks trailing the line do not push right-aligned or centred
    // text to the left.
    const int32_t end = runs_[last].x + std::max(0, runs_[last].inkWidth);
    const int32_t free = limit - end;
    // A negative lineAlign means the alignment is read from the state at the line's first run.
    const uint32_t align = lineAlign >= 0 ? static_cast<uint32_t>(lineAlign)
                                          : stateAt(runs_[first].start).flags & kAlignH;
    if (align == 1 && free > 0) {
        for (int32_t i = first; i <= last; ++i) {
            runs_[i].x += free;
        }
    } else if (align == 2 && free > 0) {
        for (int32_t i = first; i <= last; ++i) {
            runs_[i].x += free / 2;
        }
    } else if (align == 3 && blanks > 0 && free > 0 && !forced && free / blanks <= 2) {
        // Only lines broken by width are justified, and only while the gap per blank is at most 2
        // pixels by integer division: 5 free over 2 blanks passes, 6 over 2 does not. The running
        // sum spreads the remainder: 5 over 2 shifts by 2 after the first blank and by 5 after the
        // second, which fills the line exactly.
        int64_t accumulated = 0;
        int32_t offset = 0;
        int32_t seen = 0;
        for (int32_t i = first; i <= last; ++i) {
            runs_[i].x += offset;
            if ((runs_[i].flags & Run::kBlank) && seen < blanks) {
                ++seen;
                accumulated += free;
                offset = static_cast<int32_t>(accumulated / blanks);
            }
        }
    }
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t textHeight = 0;
    for (int32_t i = first; i <= last; ++i) {
        const Run& run = runs_[i];
        int32_t h = run.height;
        // The object is asked for its height and the run's value is not used; an invisible object,
        // or a run without a primitive, takes no height.
        if (isObject(run)) {
            const primitive* item = primitiveOf(run);
            h = item == nullptr || !item->isVisible()
                    ? 0
                    : std::max(item->getHeight(), item->getDefaultHeight());
        }
        height = std::max(height, h);
        ascent = std::max(ascent, run.ascent);
        // Object runs have an ascent of 0 and so stay out of textHeight, which must hold the
        // text's height alone for the descent below.
        if (run.ascent != 0) {
            textHeight = std::max(textHeight, run.height);
        }
    }
    // textHeight - ascent is the text's descent, kept free under the baseline. Text 16 high with
    // ascent 12 beside an object 40 high gives a baseline of 40 - 4 = 36, so the text sits at the
    // bottom of the line.
    return {height, std::max(ascent, height - (textHeight - ascent))};
}

// Fills lines greedily from y down and returns the bottom of the last one; an empty range returns
// y unchanged. candidate is the latest run of the current line after which it may break, -1 while
// there is none, so a first run wider than the limit overflows instead of being retried forever.
int32_t FXQTextLayout::breakLines(Block* block, int32_t from, int32_t to, int32_t x, int32_t y,
                                  int32_t width) {
    to = std::min<int32_t>(to, static_cast<int32_t>(runs_.size()));
    if (from < 0 || from >= to) {
        return y;
    }
    const int32_t limit = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(x) + std::max(width, 0), kUnbounded));
    const int32_t ux = unitX(block);
    int32_t lineFirst = from;
    int32_t cx = x;
    int32_t blanks = 0;
    int32_t candidate = -1;
    bool starting = true;
    int32_t lineAlign = 0;
    // Closes the line at run last. y becomes the line's bottom, which is what Line stores, and the
    // next line starts with blanks and candidate reset.
    const auto endLine = [&](int32_t last, int32_t lineBlanks, bool forced) {
        auto [height, baseline] = finishLine(lineFirst, last, limit, lineBlanks, forced, lineAlign);
        y = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(y) + height, kMaxCoordinate));
        const Run& end = runs_[last];
        contentWidth_ = std::max(contentWidth_, end.x + std::max(0, end.inkWidth));
        lines_.push_back(Line{lineFirst, last, y, height, baseline});
        lineFirst = last + 1;
        blanks = 0;
        candidate = -1;
        starting = true;
    };
    // The snapshot cursor: runs come in text order, so the state in force only moves forward
    // (a run laid again after a break starts the cursor over).
    auto cursor = snapshots_.upper_bound(runs_[from].start);
    int32_t cursorRun = from;
    for (int32_t i = from; i < to; ++i) {
        Run& run = runs_[i];
        if (i < cursorRun) {
            cursor = snapshots_.upper_bound(run.start);
        }
        cursorRun = i;
        while (cursor != snapshots_.end() && cursor->first <= run.start) {
            ++cursor;
        }
        const FormatState& state =
            cursor != snapshots_.begin() ? std::prev(cursor)->second : stateAt(run.start);
        if (starting) {
            // Alignment and indent are those of the line's first run; a format change further
            // along the line does not alter them.
            lineAlign = static_cast<int32_t>(state.flags & kAlignH);
            cx = x;
            if (state.flags & kIndent) {
                cx += scaled(state.indent, ux);
            }
            starting = false;
        }
        if (run.flags & Run::kAtTab) {
            if (state.tabStop > 0) {
                const int32_t stop = scaled(state.tabStop, ux);
                // Moves to the next stop strictly after cx, counted from coordinate 0 and not from
                // x: with a stop of 40, both 40 and 45 go to 80.
                cx = stop > 0 ? (cx / stop + 1) * stop : 0;
            }
        }
        run.x = cx;
        const int64_t right = static_cast<int64_t>(cx) + std::max(0, run.inkWidth);
        // Only ink counts against the limit, so trailing blanks may hang over it. From x 0 with a
        // width of 100, runs of advance 45 and ink 40 start at 0 and 45; the third would reach
        // 130, so the line closes after the second and the third is placed again on the next line.
        if (candidate >= 0 && right > limit) {
            const int32_t last = candidate;
            const bool blank = (runs_[last].flags & Run::kBlank) != 0;
            // A blank at the break is taken off the count, since stretching it would move nothing
            // on this line.
            endLine(last, blank ? blanks - 1 : blanks, false);
            i = last;  // the walk goes on with the run after the candidate
            continue;
        }
        cx = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(cx) + std::max(0, run.advance), kMaxCoordinate));
        if (run.flags & Run::kBlank) {
            ++blanks;
        }
        if (run.flags & Run::kLineEnd) {
            // An explicit line end counts as forced, which keeps the line from being justified;
            // the same goes for the last line of the range.
            endLine(i, blanks, true);
            continue;
        }
        // No break is allowed after a run under kNoWrap; a line that holds no other candidate runs
        // past the limit.
        if (!(state.flags & kNoWrap)) {
            candidate = i;
        }
    }
    if (lineFirst < to) {
        endLine(to - 1, blanks, true);
    }
    // The narrowest width does not depend on the width tried, so it is taken from the runs and not
    // from the lines just made.
    auto [narrow, wide] = measureRange(block, from, to);
    (void)wide;
    narrowest_ = std::max(narrowest_, narrow);
    return y;
}

// Lays the block's runs and children in document order, with cy as the current height, and returns
// where the content ends. That can lie above y + h, since minHeight raises only the stored height;
// layout gets the page's content height this way.
int32_t FXQTextLayout::layoutBlock(Block* block, int32_t x, int32_t y, int32_t width,
                                   int32_t minHeight) {
    block->firstLine = static_cast<int32_t>(lines_.size());
    // Percentage heights of the tables inside read this block's height: it is the minimum height
    // while the block is laid out (the root's is the requested height), never what a previous
    // layout left.
    if (block != &root_) {
        block->h = minHeight;
    }
    const int32_t ux = unitX(block);
    const int32_t insetX = scaled(block->padding, ux);
    // The top padding is used once, by whichever comes first, runs or child, and is then set to 0.
    int32_t insetY = scaled(block->padding, unitY(block));
    const int32_t top = y;
    int32_t cy = y;
    int32_t from = block->firstRun;
    const auto lay = [&](int32_t to) {
        if (from >= 0 && to > from) {
            cy = breakLines(block, from, to, x + insetX, cy + insetY, width);
            insetY = 0;
        }
    };
    for (Block& child : block->children) {
        // Runs before the child are laid first, then from skips the child's own. This happens
        // ahead of the hidden test, so the text of a hidden child gets no lines.
        if (child.firstRun >= 0) {
            lay(child.firstRun);
            from = child.endRun;
        }
        if (child.flags & kPlaceholder) {
            continue;
        }
        // A hidden child gets an empty rectangle at the current height and an empty line range, so
        // passes that move lines or grow parents find nothing in it.
        if (child.flags & kHidden) {
            child.x = x;
            child.y = cy;
            child.w = child.h = 0;
            child.firstLine = child.endLine = static_cast<int32_t>(lines_.size());
            continue;
        }
        const int32_t indent = (child.format && (child.format->flags & kIndent))
                                   ? scaled(child.format->indent, ux)
                                   : 0;
        const int32_t cx = x + indent + insetX;
        const int32_t childY = cy + insetY;
        insetY = 0;
        if (child.flags & kDivision) {
            cy = layoutSideBySide(contentWidth_, narrowest_, cx, childY, width, &child);
        } else if (child.flags & kTable) {
            cy = layoutTable(contentWidth_, narrowest_, cx, childY, std::max(0, width - indent),
                             &child);
        } else if (child.flags & kTableLike) {
            cy = layoutTable(contentWidth_, narrowest_, cx, childY, width, &child);
        } else {
            cy = layoutBlock(&child, cx, childY, width, 0);
        }
        contentWidth_ = std::max(contentWidth_, child.x + child.w);
    }
    lay(block->endRun);
    block->x = x;
    block->y = top;
    // With an unbounded width the block shrinks to its content; contentWidth_ is a right edge,
    // hence the subtraction of x.
    block->w = width >= kMaxCoordinate ? std::max(0, contentWidth_ - x) : width;
    block->h = std::max(cy - top, minHeight);
    block->endLine = static_cast<int32_t>(lines_.size());
    return cy;
}

int32_t FXQTextLayout::getContentHeight() const {
    if (lines_.empty() && root_.children.empty()) {
        return 0;
    }
    return contentHeight_;
}

// -1 matches no request, since widths are clamped to 0 or more, and a height of 0 makes
// getHeightForWidth lay out anew before it answers.
void FXQTextLayout::invalidate() {
    hfwWidth_ = -1;
    hfwHeight_ = 0;
}

// Makes one full pass at the given size and returns the end of the content. lines_, contentWidth_
// and narrowest_ are rebuilt, so a caller that still needs the old values must save them first.
int32_t FXQTextLayout::layoutRoot(int32_t width, int32_t height) {
    // Every pass starts from empty rectangles: what a block reads of another block's geometry
    // (percentage heights read their parent's height) is then never a previous pass's, and a
    // layout depends only on the page, the width and the height.
    forEachBlock(root_, [](Block& block) {
        block.x = block.y = block.w = block.h = 0;
        block.contentHeight = 0;
    });
    lines_.clear();
    fixedRegion_ = FXRegion();
    contentWidth_ = 0;
    narrowest_ = 0;
    // Has to follow the loop that clears all rectangles; layoutBlock leaves the root's height
    // alone.
    root_.h = height;
    return layoutBlock(&root_, 0, 0, width, height);
}

// Works in a fixed order: measure if needed, break and stack, run the post passes, place the
// objects. Bit 2 of stateFlags_ marks the measurements as stale and is cleared here; without it or
// force, the widths of runs and blocks are reused.
void FXQTextLayout::layout(int32_t width, int32_t height, bool force) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    objectMarks_ = 0;
    fixedRegion_ = FXRegion();
    // finishLine reads the objects' current height, so sizes from the previous placement have to
    // go before lines are built.
    for (auto& [position, item] : primitives_) {
        item->setWidth(0);
        item->setHeight(0);
    }
    requestedWidth_ = width;
    requestedHeight_ = height;
    lines_.clear();
    if ((stateFlags_ & 2) || force) {
        // The caches are emptied along with the block widths, or widths derived from the old runs
        // would be returned for the same run ranges.
        unitXCache_ = unitYCache_ = 0;
        widthCache_.clear();
        forEachBlock(root_, [](Block& block) { block.minWidth = block.maxWidth = 0; });
        measureRuns(0, static_cast<int32_t>(runs_.size()));
        stateFlags_ &= ~2u;
    }
    // The height for this width is refreshed on the way; without a requested height the real
    // pass below is that same pass, and gives it.
    const bool refresh = width != hfwWidth_;
    // At a new width, layout(300, 200) makes two passes, one with height 0 for the cached height
    // and one with 200 for the page, while layout(300, 0) needs only one.
    if (refresh && height != 0) {
        hfwWidth_ = width;
        hfwHeight_ = layoutRoot(width, 0);
    }
    contentHeight_ = layoutRoot(width, height);
    if (refresh && height == 0) {
        hfwWidth_ = width;
        hfwHeight_ = contentHeight_;
    }
    // alignHorizontally acts only on cells; with this flag the root aligns the tables standing
    // directly in it.
    root_.flags |= kCell;
    postPasses();
    narrowest_ = std::min(narrowest_, contentWidth_);
    root_.w = std::max(root_.w, contentWidth_);
    laidOut_ = true;
    if (root_.w > 0 && root_.h > 0) {
        placeObjects();
    }
}

// The order matters. Percentage heights are handed out first and raise a cell's contentHeight, so
// vertical alignment works with only the space still spare. Horizontal moves come next, then
// parents grow around the moved children, and backgrounds read the final rectangles.
void FXQTextLayout::postPasses() {
    for (Block& table : root_.children) {
        for (Block& row : table.children) {
            for (Block& cell : row.children) {
                distributePercentHeights(&cell);
                alignVertically(&cell);
            }
        }
    }
    alignHorizontally(&root_);
    growParents(&root_);
    placeBackgrounds(&root_);
}

// Answers from the cache when the width matches. Otherwise it lays the page out at the asked width
// and then again at the requested size to put lines and rectangles back, so an uncached call costs
// at least two passes.
int32_t FXQTextLayout::getHeightForWidth(int32_t width) {
    width = std::max(width, 0);
    // A cached height of 0 counts as no answer, so the page is first laid out and measured in
    // full.
    if (hfwHeight_ == 0) {
        layout(requestedWidth_, requestedHeight_, true);
    }
    if (width == hfwWidth_) {
        return hfwHeight_;
    }
    // layout adjusted some of these after its pass, such as widening the root to the content, so
    // running layoutRoot again would not give them back.
    const int32_t savedWidth = contentWidth_;
    const int32_t savedHeight = contentHeight_;
    const int32_t savedNarrowest = narrowest_;
    const int32_t rx = root_.x, ry = root_.y, rw = root_.w, rh = root_.h;
    viewX_ = viewY_ = viewW_ = viewH_ = 0;
    hfwWidth_ = width;
    hfwHeight_ = layoutRoot(width, 0);
    const int32_t answer = hfwHeight_;
    if (unitXCache_ == 0 && unitYCache_ == 0) {
        // Pixel units throughout: answer the height, but keep nothing cached for it.
        hfwWidth_ = -1;
        hfwHeight_ = 0;
    }
    // The page goes back to the geometry of its last layout, passes included.
    layoutRoot(requestedWidth_, requestedHeight_);
    root_.flags |= kCell;
    postPasses();
    root_.x = rx, root_.y = ry, root_.w = rw, root_.h = rh;
    contentWidth_ = savedWidth;
    contentHeight_ = savedHeight;
    narrowest_ = savedNarrowest;
    // Objects take their places again as well (a full-width object moves its run).
    if (root_.w > 0 && root_.h > 0) {
        placeObjects();
    }
    return answer;
}

// Lays out first when no layout was made yet or the measurements are stale; otherwise the value of
// the last layout stands.
int32_t FXQTextLayout::getNarrowestWidth() {
    if (!laidOut_ || (stateFlags_ & 2)) {
        layout(requestedWidth_, requestedHeight_);
    }
    return narrowest_;
}

// Moves the rectangles below the block, but neither the block itself nor its lines. Callers move
// those where needed: alignVertically wants the content to move and the block to stay.
void FXQTextLayout::shiftBlock(Block* block, int32_t dx, int32_t dy) {
    for (Block& child : block->children) {
        child.x += dx;
        child.y += dy;
        if (child.backImage) {
            child.backImage->x += dx;
            child.backImage->y += dy;
        }
        shiftBlock(&child, dx, dy);
    }
}

void FXQTextLayout::moveBlock(Block* block, int32_t dx, int32_t dy) {
    block->x += dx;
    block->y += dy;
    shiftBlock(block, dx, dy);
    const int32_t endLine = std::min<int32_t>(block->endLine, static_cast<int32_t>(lines_.size()));
    // The block's line range holds its descendants' lines too, so lines are moved once here and
    // not in the recursion. A purely vertical move leaves the runs alone, as object positions are
    // derived from the line's bottom.
    for (int32_t i = std::max(block->firstLine, 0); i < endLine; ++i) {
        lines_[i].bottom += dy;
        if (dx != 0) {
            for (int32_t r = lines_[i].firstRun; r <= lines_[i].lastRun; ++r) {
                runs_[r].x += dx;
            }
        }
    }
}

// Makes child higher by share and passes the growth on: later siblings move down, the parent's
// contentHeight rises, and the child's visible parts split the same amount through further calls.
// A share of 0 or less changes nothing.
void FXQTextLayout::growShare(Block* child, int32_t share) {
    if (share <= 0) {
        return;
    }
    // The later siblings and their lines make room; cells of a row stand side by side and
    // make none.
    Block* parent = child->parent;
    if (parent != nullptr && !(parent->flags & kRow)) {
        bool after = false;
        for (Block& sibling : parent->children) {
            if (after) {
                moveBlock(&sibling, 0, share);
            }
            // Updated after the move, so the child itself and the siblings above it stay put.
            after = after || &sibling == child;
        }
        parent->contentHeight += share;
    }
    child->h += share;
    if (child->flags & kRow) {
        // A grown row's cells grow with it.
        for (Block& cell : child->children) {
            cell.h = child->h;
        }
        // Only the cells' rectangles grow; the share is not passed on to what they contain.
        return;
    }
    std::vector<Block*> parts;
    int64_t percents = 0;
    int64_t heights = 0;
    for (Block& part : child->children) {
        if (part.flags & (kHidden | kPlaceholder)) {
            continue;
        }
        parts.push_back(&part);
        if (part.flags & kHeightPercent) {
            percents += part.height;
        }
        heights += part.h;
    }
    if (parts.empty()) {
        return;
    }
    std::vector<int32_t> amounts(parts.size(), 0);
    int64_t given = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        int64_t amount = 0;
        // When percentages add up to more than 0, only percentage parts share, in proportion;
        // otherwise parts share by their current height. A share of 10 over 50% and 25% gives 6
        // and 3, and the pixel left over makes the first 7.
        if (percents > 0) {
            if (parts[i]->flags & kHeightPercent) {
                amount = share * static_cast<int64_t>(parts[i]->height) / percents;
            }
        } else if (heights > 0) {
            amount = share * static_cast<int64_t>(parts[i]->h) / heights;
        }
        amounts[i] = static_cast<int32_t>(amount);
        given += amount;
    }
    // Pixels lost to integer division go one each to the first parts that take shares.
    if (percents > 0 || heights > 0) {
        for (size_t i = 0; i < parts.size() && given < share; ++i) {
            const bool takes =
                percents > 0 ? (parts[i]->flags & kHeightPercent) != 0 : parts[i]->h > 0;
            if (takes) {
                ++amounts[i];
                ++given;
            }
        }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (amounts[i] > 0) {
            // The amounts are all fixed before the first part grows, because growing changes the
            // heights they are weighed by.
            growShare(parts[i], amounts[i]);
        }
    }
}

// Hands a cell's spare height to its children with percentage heights. A negative extra means the
// spare is worked out here, as the cell's height less its content height.
void FXQTextLayout::distributePercentHeights(Block* block, int32_t extra) {
    if (!(block->flags & kCell)) {
        return;
    }
    int64_t percents = 0;
    for (const Block& child : block->children) {
        if (child.flags & kHeightPercent) {
            percents += child.height;
        }
    }
    if (extra < 0) {
        extra = block->h - block->contentHeight;
    }
    // No percentage child (or percentages of 0): there is nothing to hand out.
    if (percents <= 0 || extra <= 0) {
        return;
    }
    // Percentages totalling less than 100 claim only that part of the spare, from 100 on all of
    // it. Take a cell 300 high with 100 of content and one child of 50%, now 40 high: the spare is
    // 200, the claim 100, the child lacks 150 - 40 = 110, so it gets 100.
    const int64_t amount = percents <= 99 ? extra * percents / 100 : extra;
    std::vector<std::pair<Block*, int32_t>> shares;
    int64_t given = 0;
    for (Block& child : block->children) {
        if (!(child.flags & kHeightPercent)) {
            continue;
        }
        const int64_t lacks =
            std::max<int64_t>(0, static_cast<int64_t>(block->h) * child.height / 100 - child.h);
        // The cap keeps a child from growing past its percentage of the cell's height.
        const int64_t share = std::min<int64_t>(amount * child.height / percents, lacks);
        shares.emplace_back(&child, static_cast<int32_t>(share));
        given += share;
    }
    // Pixels lost to rounding go out one per child, in a single round, and only to children still
    // short of their percentage. The heights read here are the old ones, so the growing waits for
    // the loop after this one.
    for (auto& [child, share] : shares) {
        if (given >= amount) {
            break;
        }
        const int64_t lacks =
            std::max<int64_t>(0, static_cast<int64_t>(block->h) * child->height / 100 - child->h);
        if (share < lacks) {
            ++share;
            ++given;
        }
    }
    for (auto& [child, share] : shares) {
        growShare(child, share);
    }
}

// Moves the content down inside a cell taller than it: 0x10 is the middle, 0x20 the bottom, so a
// height of 100 with 60 of content moves it by 20 or 40. contentHeight is then set to the height,
// so a repeated call finds nothing spare.
void FXQTextLayout::alignVertically(Block* block, int32_t height) {
    if (height < 0) {
        height = block->h;
    }
    const uint32_t valign = block->alignment & kAlignV;
    if ((block->flags & kCell) && block->contentHeight < height &&
        (valign == 0x10 || valign == 0x20)) {
        const int32_t spare = height - block->contentHeight;
        const int32_t dy = valign == 0x10 ? spare / 2 : spare;
        const int32_t endLine =
            std::min<int32_t>(block->endLine, static_cast<int32_t>(lines_.size()));
        for (int32_t i = std::max(block->firstLine, 0); i < endLine; ++i) {
            lines_[i].bottom += dy;
        }
        shiftBlock(block, 0, dy);
        block->contentHeight = height;
    }
    if ((block->flags & kDivision) && (valign == 0x10 || valign == 0x20)) {
        // Children standing side by side (on one top edge) are raised to the tallest of them,
        // their content moved down by the division's vertical alignment.
        std::map<int32_t, int32_t> tallest;
        // Keyed by top edge, so children that wrapped onto different rows are compared only within
        // their own row.
        for (const Block& child : block->children) {
            if (!(child.flags & (kHidden | kPlaceholder))) {
                tallest[child.y] = std::max(tallest[child.y], child.h);
            }
        }
        for (Block& child : block->children) {
            if (child.flags & (kHidden | kPlaceholder)) {
                continue;
            }
            const int32_t spare = tallest[child.y] - child.h;
            if (spare <= 0) {
                continue;
            }
            const int32_t dy = valign == 0x10 ? spare / 2 : spare;
            const int32_t endLine =
                std::min<int32_t>(child.endLine, static_cast<int32_t>(lines_.size()));
            for (int32_t i = std::max(child.firstLine, 0); i < endLine; ++i) {
                lines_[i].bottom += dy;
            }
            // shiftBlock leaves the child's own y alone, so the keys of tallest stay valid while
            // the loop runs.
            shiftBlock(&child, 0, dy);
            child.h += spare;
        }
    }
    for (Block& child : block->children) {
        alignVertically(&child, -1);
    }
}

// Text was already aligned line by line in finishLine; here only tables narrower than their cell
// move, to the right for 1 and to the centre for 2. In a cell 200 wide with padding 5, a table of
// 120 has 200 - 120 - 10 = 70 to spare and moves by 70 or 35.
void FXQTextLayout::alignHorizontally(Block* block) {
    const uint32_t align = block->alignment & kAlignH;
    if ((block->flags & kCell) && (align == 1 || align == 2)) {
        const int32_t pad = 2 * scaled(block->padding, unitX(block));
        for (Block& child : block->children) {
            if (!(child.flags & kTable) || child.w >= block->w) {
                continue;
            }
            const int32_t room = block->w - child.w - pad;
            const int32_t dx = align == 2 ? room / 2 : room;
            if (dx > 0) {
                moveBlock(&child, dx, 0);
            }
        }
    }
    for (Block& child : block->children) {
        alignHorizontally(&child);
    }
}

// Children are grown first, so an overflow deep down can climb through several levels in one pass.
// A block becomes the union of itself and its children: x 0 and width 100 with a child at x 20 and
// width 110 gives width 130. Empty rectangles take no part on either side.
void FXQTextLayout::growParents(Block* block) {
    for (Block& child : block->children) {
        growParents(&child);
        if (child.w <= 0 || child.h <= 0 || (child.flags & kHidden)) {
            continue;
        }
        // A cell spanning rows reaches into the rows below its own: its row keeps its height,
        // so that rows stack without overlapping (the table takes the cell in).
        if ((block->flags & kRow) && (child.flags & kHeightFromSpan) &&
            !(child.flags & kPlaceholder)) {
            continue;
        }
        if (block->w <= 0 || block->h <= 0) {
            continue;
        }
        const int64_t left = std::min(block->x, child.x);
        const int64_t topEdge = std::min(block->y, child.y);
        const int64_t right = std::max<int64_t>(static_cast<int64_t>(block->x) + block->w,
                                                static_cast<int64_t>(child.x) + child.w);
        const int64_t bottom = std::max<int64_t>(static_cast<int64_t>(block->y) + block->h,
                                                 static_cast<int64_t>(child.y) + child.h);
        block->x = static_cast<int32_t>(left);
        block->y = static_cast<int32_t>(topEdge);
        block->w = static_cast<int32_t>(std::min<int64_t>(right - left, kMaxCoordinate));
        block->h = static_cast<int32_t>(std::min<int64_t>(bottom - topEdge, kMaxCoordinate));
    }
}

void FXQTextLayout::placeBackgrounds(Block* block) {
    if (block->backImage && (block->backImage->image || block->backImage->hoverImage)) {
        BackImage& back = *block->backImage;
        // Bits 0xC0 spread the image over the whole block. Otherwise it keeps its own size, with
        // 0x1 left, 0x2 centre and neither right, 0x8 top, 0x10 middle and neither bottom. In a
        // block 200 wide, a centred picture of 50 stands 75 from the left.
        if (back.placement & 0xC0) {
            back.x = block->x, back.y = block->y, back.w = block->w, back.h = block->h;
        } else {
            // The hover image decides the size only when there is no normal image; one rectangle
            // serves both.
            FXIcon* picture = back.image != nullptr ? back.image : back.hoverImage;
            back.w = picture->getWidth();
            back.h = picture->getHeight();
            back.x = (back.placement & 0x1)   ? block->x
                     : (back.placement & 0x2) ? block->x + (block->w - back.w) / 2
                                              : block->x + block->w - back.w;
            back.y = (back.placement & 0x8)    ? block->y
                     : (back.placement & 0x10) ? block->y + (block->h - back.h) / 2
                                               : block->y + block->h - back.h;
        }
    }
    for (Block& child : block->children) {
        placeBackgrounds(&child);
    }
}

// Finds the innermost block around each run; a run outside every block stays null. With the root
// holding runs 0 to 9 and a child 3 to 5, entries 3 to 5 name the child.
std::vector<FXQTextLayout::Block*> FXQTextLayout::runOwners() {
    std::vector<Block*> owners(runs_.size(), nullptr);
    std::vector<Block*> stack{&root_};
    // Children come after the block in document order, so a later visit overwrites its
    // parent's claim on the children's runs.
    while (!stack.empty()) {
        Block* block = stack.back();
        stack.pop_back();
        const int32_t end = std::min<int32_t>(block->endRun, static_cast<int32_t>(owners.size()));
        for (int32_t i = std::max(block->firstRun, 0); i < end; ++i) {
            owners[i] = block;
        }
        for (Block& child : block->children) {
            stack.push_back(&child);
        }
    }
    return owners;
}

// Gives the objects on the lines their final rectangles. It reads block rectangles and line
// bottoms, so it must come after the post passes, and again after a new layoutRoot, which resets
// the run positions changed here.
void FXQTextLayout::placeObjects() {
    placeScrollX_ = scrollX_;
    placeScrollY_ = scrollY_;
    const std::vector<Block*> owners = runOwners();
    for (const Line& line : lines_) {
        const int32_t lineTop = line.bottom - line.height;
        for (int32_t r = line.firstRun; r <= line.lastRun; ++r) {
            Run& run = runs_[r];
            if (!isObject(run)) {
                continue;
            }
            primitive* item = primitiveOf(run);
            if (item == nullptr) {
                continue;
            }
            Block* block = owners[r] != nullptr ? owners[r] : &root_;
            int32_t px = run.x + viewX_;
            int32_t py = lineTop + viewY_;
            const uint32_t flags = item->getFlags();
            const bool visible = item->isVisible();
            // Bit 1 records that some object has flag 4, bit 2 that some object is invisible;
            // layout clears both at its start.
            if (flags & 4) {
                objectMarks_ |= 1;
            }
            if (!visible) {
                objectMarks_ |= 2;
            }
            int32_t w = objectWidth(item, block, false);
            int32_t h = item->getMinHeight(false);
            if (h == kStretch) {
                h = -1;
            } else if (h < 0) {
                h = scaled(-static_cast<int64_t>(h), unitY(block));
            }
            const uint32_t valign = block->alignment & kAlignV;
            // Shifts the object within the height of its line. A stretching object has h -1 here,
            // is left out, and takes the block's height below.
            if (visible && valign != 0 && h >= 0) {
                py += valign == 0x10 ? (line.height - h) / 2 : line.height - h;
            }
            const int32_t padX = scaled(block->padding, unitX(block));
            const int32_t padY = scaled(block->padding, unitY(block));
            const int32_t innerX = block->x + padX;
            const int32_t innerY = block->y + padY;
            const int32_t innerW = std::max(0, block->w - 2 * padX);
            const int32_t innerH = std::max(0, block->h - 2 * padY);
            // Flag 1, a stretching width and a width too large all give the full inner width at
            // the inner left edge: 300 asked for in a block of 200 with padding 10 becomes 180.
            // run.x follows, without view or scroll offset, so that the run agrees with its
            // object.
            if ((flags & 1) || w < 0 || w > innerW) {
                w = innerW;
                px = innerX + viewX_;
                run.x = innerX;
            }
            // The height works alike, and its new top replaces the vertical alignment done above.
            if ((flags & 2) || h < 0 || h > innerH) {
                h = innerH;
                py = innerY + viewY_;
            }
            px -= scrollX_;
            py -= scrollY_;
            item->place(px, py, w, h);
        }
    }
}

// Creates the images and objects once. Bit 1 is set before the work starts, so a nested or later
// call returns at once. Icons that already have an id are left alone, while create is called on
// each object regardless.
void FXQTextLayout::create() {
    if (stateFlags_ & 1) {
        return;
    }
    stateFlags_ |= 1;
    for (FXIcon* page : {waterImage_, backgroundImage_}) {
        if (page != nullptr && page->id() == nullptr) {
            page->create();
        }
    }
    for (auto& [name, entry] : images_) {
        if (entry.second != nullptr && entry.second->id() == nullptr) {
            entry.second->create();
        }
    }
    for (auto& [position, item] : primitives_) {
        item->create();
    }
}
