#include "toolkit/widgets/fx_matrix.h"

#include <algorithm>
#include <vector>

#include "toolkit/core/fx_error.h"

namespace {

const FXMapEntry FXMatrixMap[] = {
    FXMAPFUNC(SEL_FOCUS_UP, 0, FXMatrix::onFocusUp),
    FXMAPFUNC(SEL_FOCUS_DOWN, 0, FXMatrix::onFocusDown),
    FXMAPFUNC(SEL_FOCUS_LEFT, 0, FXMatrix::onFocusLeft),
    FXMAPFUNC(SEL_FOCUS_RIGHT, 0, FXMatrix::onFocusRight),
};

// Sizes of the columns (or rows) of one layout pass.
struct Track {
    int32_t size = 0;
    bool used = false;
    bool stretch = true;
};

// The room the used tracks take with one spacing between neighbours.
int32_t Span(const std::vector<Track>& tracks, int32_t spacing) {
    int32_t sum = 0;
    int32_t used = 0;
    for (const Track& t : tracks) {
        if (t.used) {
            sum += t.size;
            ++used;
        }
    }
    return used > 1 ? sum + spacing * (used - 1) : sum;
}

// Shares `space` among the stretchable tracks in proportion to their sizes, the remainders of
// the divisions summed and one pixel more given whenever they reach the stretch total; then
// places the tracks from `start`, `spacing` apart (an empty track takes no room). `starts` gets
// each track's start and, after the last, the end.
void PlaceTracks(std::vector<Track>& tracks, int32_t space, int32_t start, int32_t spacing,
                 std::vector<int32_t>& starts) {
    int64_t total = 0;
    int32_t stretching = 0;
    int32_t used = 0;
    for (const Track& t : tracks) {
        if (!t.used) {
            continue;
        }
        ++used;
        if (t.stretch) {
            total += t.size;
            ++stretching;
        } else {
            space -= t.size;
        }
    }
    if (used > 1) {
        space -= spacing * (used - 1);
    }
    space = std::max(space, 0);
    // Stretchable tracks that are all empty share the space evenly.
    const bool even = total == 0;
    if (even) {
        total = stretching;
    }
    int64_t remainder = 0;
    int32_t x = start;
    starts.assign(tracks.size() + 1, start);
    for (size_t i = 0; i < tracks.size(); ++i) {
        starts[i] = x;
        Track& t = tracks[i];
        if (!t.used) {
            continue;
        }
        if (t.stretch && total > 0) {
            const int64_t weighted = int64_t{space} * (even ? 1 : t.size);
            int64_t size = weighted / total;
            remainder += weighted % total;
            if (remainder >= total) {
                ++size;
                remainder -= total;
            }
            t.size = static_cast<int32_t>(size);
        }
        x += t.size + spacing;
    }
    starts[tracks.size()] = x;
}

}  // namespace

FXIMPLEMENT(FXMatrix, FXPacker, FXMatrixMap, ARRAYNUMBER(FXMatrixMap))

FXMatrix::FXMatrix(FXWindow* parent, int32_t count, uint32_t options, int32_t x, int32_t y,
                   int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                   int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
               vspacing),
      num_(std::clamp(count, 1, kMaxCells)) {}

void FXMatrix::setMatrixStyle(uint32_t style) {
    const uint32_t options = (getOptions() & ~MATRIX_BY_COLUMNS) | (style & MATRIX_BY_COLUMNS);
    if (options != getOptions()) {
        setOptions(options);
        recalc();
        update();
    }
}

void FXMatrix::setNumRows(int32_t rows) {
    if (rows < 1 || rows >= kMaxCells) {
        fxerror("%s::setNumRows: bad number of rows specified.\n", getClassName());
    }
    if (!byColumns()) {
        num_ = rows;
    }
}

void FXMatrix::setNumColumns(int32_t columns) {
    if (columns < 1 || columns >= kMaxCells) {
        fxerror("%s::setNumColumns: bad number of columns specified.\n", getClassName());
    }
    if (byColumns()) {
        num_ = columns;
    }
}

int32_t FXMatrix::shownChildren() const {
    int32_t n = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            ++n;
        }
    }
    return n;
}

int32_t FXMatrix::getNumRows() const {
    return byColumns() ? (shownChildren() + num_ - 1) / num_ : num_;
}

int32_t FXMatrix::getNumColumns() const {
    return byColumns() ? num_ : (shownChildren() + num_ - 1) / num_;
}

bool FXMatrix::cellOf(int32_t n, int32_t& row, int32_t& column) const {
    if (byColumns()) {
        row = n / num_;
        column = n % num_;
    } else {
        row = n % num_;
        column = n / num_;
    }
    return row < kMaxCells && column < kMaxCells;
}

FXWindow* FXMatrix::childAtRowCol(int32_t row, int32_t column) const {
    int64_t index = 0;
    if (byColumns()) {
        if (column < 0 || column >= num_) {
            return nullptr;
        }
        index = int64_t{column} + int64_t{row} * num_;
    } else {
        if (row < 0 || row >= num_) {
            return nullptr;
        }
        index = int64_t{row} + int64_t{column} * num_;
    }
    if (index < 0 || index >= numChildren()) {
        return nullptr;
    }
    return childAtIndex(static_cast<int32_t>(index));
}

int32_t FXMatrix::rowOfChild(const FXWindow* child) const {
    const int32_t n = indexOfChild(child);
    return byColumns() ? n / num_ : n % num_;
}

int32_t FXMatrix::colOfChild(const FXWindow* child) const {
    const int32_t n = indexOfChild(child);
    return byColumns() ? n % num_ : n / num_;
}

int32_t FXMatrix::getDefaultWidth() {
    std::vector<Track> columns(kMaxCells);
    const int32_t mw = (getOptions() & PACK_UNIFORM_WIDTH) != 0 ? maxChildWidth() : 0;
    int32_t n = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++n) {
        int32_t row = 0;
        int32_t column = 0;
        if (!child->shown() || !cellOf(n, row, column)) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t w = 0;
        if ((hints & LAYOUT_FIX_WIDTH) != 0) {
            w = child->getWidth();
        } else if ((getOptions() & PACK_UNIFORM_WIDTH) != 0) {
            w = mw;
        } else if ((hints & LAYOUT_IGNORE_WIDTH) == 0) {
            w = child->getDefaultWidth();
        }
        columns[column].size = std::max(columns[column].size, w);
        columns[column].used = true;
    }
    return padleft_ + padright_ + Span(columns, hspacing_) + 2 * border_;
}

int32_t FXMatrix::getDefaultHeight(int32_t width) {
    std::vector<Track> rows(kMaxCells);
    const int32_t inner = width - padleft_ - padright_ - 2 * border_;
    const int32_t mh = (getOptions() & PACK_UNIFORM_HEIGHT) != 0 ? maxChildHeight(inner) : 0;
    int32_t n = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++n) {
        int32_t row = 0;
        int32_t column = 0;
        if (!child->shown() || !cellOf(n, row, column)) {
            continue;
        }
        int32_t h = 0;
        if ((child->getLayoutHints() & LAYOUT_FIX_HEIGHT) != 0) {
            h = child->getHeight();
        } else if ((getOptions() & PACK_UNIFORM_HEIGHT) != 0) {
            h = mh;
        } else {
            h = child->getDefaultHeight(inner);
        }
        rows[row].size = std::max(rows[row].size, h);
        rows[row].used = true;
    }
    return padtop_ + padbottom_ + Span(rows, vspacing_) + 2 * border_;
}

void FXMatrix::layout() {
    const int32_t b = border_;
    const int32_t aw = getWidth() - padleft_ - padright_ - 2 * b;
    const int32_t ah = getHeight() - padtop_ - padbottom_ - 2 * b;
    const bool uniformWidth = (getOptions() & PACK_UNIFORM_WIDTH) != 0;
    const bool uniformHeight = (getOptions() & PACK_UNIFORM_HEIGHT) != 0;
    const int32_t mw = uniformWidth ? maxChildWidth() : 0;
    const int32_t mh = uniformHeight ? maxChildHeight(aw) : 0;

    const int32_t count = numChildren();
    const int32_t other = std::min((count + num_ - 1) / num_, kMaxCells);
    std::vector<Track> columns(static_cast<size_t>(byColumns() ? num_ : other));
    std::vector<Track> rows(static_cast<size_t>(byColumns() ? other : num_));

    int32_t n = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++n) {
        int32_t row = 0;
        int32_t column = 0;
        if (!child->shown() || !cellOf(n, row, column)) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t w = 0;
        if ((hints & LAYOUT_FIX_WIDTH) != 0) {
            w = child->getWidth();
        } else if (uniformWidth) {
            w = mw;
        } else {
            w = std::min(child->getDefaultWidth(), aw);
        }
        int32_t h = 0;
        if ((hints & LAYOUT_FIX_HEIGHT) != 0) {
            h = child->getHeight();
        } else if (uniformHeight) {
            h = mh;
        } else {
            h = child->getDefaultHeight(w);
        }
        Track& c = columns[static_cast<size_t>(column)];
        Track& r = rows[static_cast<size_t>(row)];
        c.size = std::max(c.size, w);
        r.size = std::max(r.size, h);
        c.used = true;
        r.used = true;
        if ((hints & LAYOUT_FILL_COLUMN) == 0) {
            c.stretch = false;
        }
        if ((hints & LAYOUT_FILL_ROW) == 0) {
            r.stretch = false;
        }
    }

    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    PlaceTracks(columns, aw, b + padleft_, hspacing_, xs);
    PlaceTracks(rows, ah, b + padtop_, vspacing_, ys);

    n = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++n) {
        int32_t row = 0;
        int32_t column = 0;
        if (!child->shown() || !cellOf(n, row, column)) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        const int32_t cx = xs[static_cast<size_t>(column)];
        const int32_t cy = ys[static_cast<size_t>(row)];
        const int32_t cw = xs[static_cast<size_t>(column) + 1] - cx - hspacing_;
        const int32_t ch = ys[static_cast<size_t>(row) + 1] - cy - vspacing_;
        int32_t w = 0;
        if ((hints & LAYOUT_FIX_WIDTH) != 0) {
            w = child->getWidth();
        } else if ((hints & LAYOUT_FILL_X) != 0) {
            w = cw;
        } else if (uniformWidth) {
            w = mw;
        } else {
            w = child->getDefaultWidth();
        }
        int32_t x = cx;
        if ((hints & LAYOUT_CENTER_X) != 0) {
            x = cx + (cw - w) / 2;
        } else if ((hints & LAYOUT_RIGHT) != 0) {
            x = cx + cw - w;
        }
        int32_t h = 0;
        if ((hints & LAYOUT_FIX_HEIGHT) != 0) {
            h = child->getHeight();
        } else if ((hints & LAYOUT_FILL_Y) != 0) {
            h = ch;
        } else if (uniformHeight) {
            h = mh;
        } else {
            h = child->getDefaultHeight(w);
        }
        int32_t y = cy;
        if ((hints & LAYOUT_CENTER_Y) != 0) {
            y = cy + (ch - h) / 2;
        } else if ((hints & LAYOUT_BOTTOM) != 0) {
            y = cy + ch - h;
        }
        child->position(x, y, w, h);
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXMatrix::moveFocus(FXSelector selector, void* argument, int32_t drow, int32_t dcolumn,
                            bool forward) {
    FXWindow* found = nullptr;
    if (getFocusChild() != nullptr) {
        int32_t row = rowOfChild(getFocusChild());
        int32_t column = colOfChild(getFocusChild());
        for (;;) {
            row += drow;
            column += dcolumn;
            FXWindow* child = childAtRowCol(row, column);
            if (child == nullptr) {
                return 0;
            }
            if (!child->shown()) {
                continue;
            }
            if (child->isEnabled() && child->canFocus()) {
                found = child;
                break;
            }
            if (child->isComposite() && child->handle(this, selector, argument) != 0) {
                return 1;
            }
        }
    } else {
        for (FXWindow* child = forward ? getFirst() : getLast(); child != nullptr;
             child = forward ? child->getNext() : child->getPrev()) {
            if (!child->shown()) {
                continue;
            }
            if (child->isEnabled() && child->canFocus()) {
                found = child;
                break;
            }
            if (child->isComposite() && child->handle(this, selector, argument) != 0) {
                return 1;
            }
        }
        if (found == nullptr) {
            return 0;
        }
    }
    (void)found->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    return 1;
}

int32_t FXMatrix::onFocusUp(FXObject*, FXSelector selector, void* argument) {
    return moveFocus(selector, argument, -1, 0, false);
}

int32_t FXMatrix::onFocusDown(FXObject*, FXSelector selector, void* argument) {
    return moveFocus(selector, argument, 1, 0, true);
}

int32_t FXMatrix::onFocusLeft(FXObject*, FXSelector selector, void* argument) {
    return moveFocus(selector, argument, 0, -1, false);
}

int32_t FXMatrix::onFocusRight(FXObject*, FXSelector selector, void* argument) {
    return moveFocus(selector, argument, 0, 1, true);
}
