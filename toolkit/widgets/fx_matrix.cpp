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

    // A child of `extent` in the track.
    void take(int32_t extent) {
        size = std::max(size, extent);
        used = true;
    }
};

// How the children are sized along one axis: the hint that keeps a child's own size, the one
// that makes it fill its cell, whether the children share the largest one's size, and the hint
// without which a child keeps its track from stretching.
struct Axis {
    uint32_t fixed;
    uint32_t filled;
    bool uniform;
    uint32_t stretches;

    // A child's size: its own when fixed, the uniform size when there is one, else `natural`.
    template <class Natural>
    int32_t extent(uint32_t hints, int32_t own, int32_t largest, Natural natural) const {
        if ((hints & fixed) != 0) {
            return own;
        }
        return uniform ? largest : natural();
    }
    // The same where the child may fill its cell of `cell`.
    template <class Natural>
    int32_t fill(uint32_t hints, int32_t cell, int32_t own, int32_t largest,
                 Natural natural) const {
        if ((hints & fixed) == 0 && (hints & filled) != 0) {
            return cell;
        }
        return extent(hints, own, largest, natural);
    }
    // A child of `size` with `hints` in the track.
    void take(Track& track, uint32_t hints, int32_t size) const {
        track.take(size);
        if ((hints & stretches) == 0) {
            track.stretch = false;
        }
    }
};

// Where a child of `size` starts in a cell from `start` of `cell`: centred, at the end, or at
// the start.
int32_t Align(int32_t start, int32_t cell, int32_t size, uint32_t hints, uint32_t centre,
              uint32_t end) {
    if ((hints & centre) != 0) {
        return start + (cell - size) / 2;
    }
    if ((hints & end) != 0) {
        return start + cell - size;
    }
    return start;
}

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
    restyle(MATRIX_BY_COLUMNS, style, true);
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
    // The children fill the rows one after another, or the columns when the matrix counts them.
    int32_t& along = byColumns() ? column : row;
    int32_t& across = byColumns() ? row : column;
    along = n % num_;
    across = n / num_;
    return row < kMaxCells && column < kMaxCells;
}

FXWindow* FXMatrix::childAtRowCol(int32_t row, int32_t column) const {
    const int32_t along = byColumns() ? column : row;
    const int32_t across = byColumns() ? row : column;
    if (along < 0 || along >= num_) {
        return nullptr;
    }
    const int64_t index = int64_t{along} + int64_t{across} * num_;
    if (index < 0 || index >= numChildren()) {
        return nullptr;
    }
    return childAtIndex(static_cast<int32_t>(index));
}

int32_t FXMatrix::rowOfChild(const FXWindow* child) const {
    int32_t row = 0;
    int32_t column = 0;
    (void)cellOf(indexOfChild(child), row, column);
    return row;
}

int32_t FXMatrix::colOfChild(const FXWindow* child) const {
    int32_t row = 0;
    int32_t column = 0;
    (void)cellOf(indexOfChild(child), row, column);
    return column;
}

template <class Step>
void FXMatrix::forEachCell(Step step) const {
    int32_t n = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++n) {
        int32_t row = 0;
        int32_t column = 0;
        if (child->shown() && cellOf(n, row, column)) {
            step(child, row, column);
        }
    }
}

int32_t FXMatrix::getDefaultWidth() {
    std::vector<Track> columns(kMaxCells);
    const Axis axis{LAYOUT_FIX_WIDTH, 0, (getOptions() & PACK_UNIFORM_WIDTH) != 0, 0};
    const int32_t mw = axis.uniform ? maxChildWidth() : 0;
    forEachCell([&](FXWindow* child, int32_t, int32_t column) {
        const uint32_t hints = child->getLayoutHints();
        columns[column].take(axis.extent(hints, child->getWidth(), mw, [&] {
            return (hints & LAYOUT_IGNORE_WIDTH) == 0 ? child->getDefaultWidth() : 0;
        }));
    });
    return padleft_ + padright_ + Span(columns, hspacing_) + 2 * border_;
}

int32_t FXMatrix::getDefaultHeight(int32_t width) {
    std::vector<Track> rows(kMaxCells);
    const int32_t inner = width - padleft_ - padright_ - 2 * border_;
    const Axis axis{LAYOUT_FIX_HEIGHT, 0, (getOptions() & PACK_UNIFORM_HEIGHT) != 0, 0};
    const int32_t mh = axis.uniform ? maxChildHeight(inner) : 0;
    forEachCell([&](FXWindow* child, int32_t row, int32_t) {
        rows[row].take(axis.extent(child->getLayoutHints(), child->getHeight(), mh,
                                   [&] { return child->getDefaultHeight(inner); }));
    });
    return padtop_ + padbottom_ + Span(rows, vspacing_) + 2 * border_;
}

void FXMatrix::layout() {
    const int32_t b = border_;
    const int32_t aw = getWidth() - padleft_ - padright_ - 2 * b;
    const int32_t ah = getHeight() - padtop_ - padbottom_ - 2 * b;
    const Axis across{LAYOUT_FIX_WIDTH, LAYOUT_FILL_X, (getOptions() & PACK_UNIFORM_WIDTH) != 0,
                      LAYOUT_FILL_COLUMN};
    const Axis down{LAYOUT_FIX_HEIGHT, LAYOUT_FILL_Y, (getOptions() & PACK_UNIFORM_HEIGHT) != 0,
                    LAYOUT_FILL_ROW};
    const int32_t mw = across.uniform ? maxChildWidth() : 0;
    const int32_t mh = down.uniform ? maxChildHeight(aw) : 0;

    const int32_t count = numChildren();
    const int32_t other = std::min((count + num_ - 1) / num_, kMaxCells);
    std::vector<Track> columns(static_cast<size_t>(byColumns() ? num_ : other));
    std::vector<Track> rows(static_cast<size_t>(byColumns() ? other : num_));

    // The tracks' sizes: the largest child of each, never wider than the matrix; a track
    // stretches only while every child in it fills it.
    forEachCell([&](FXWindow* child, int32_t row, int32_t column) {
        const uint32_t hints = child->getLayoutHints();
        const int32_t w = across.extent(hints, child->getWidth(), mw,
                                        [&] { return std::min(child->getDefaultWidth(), aw); });
        const int32_t h =
            down.extent(hints, child->getHeight(), mh, [&] { return child->getDefaultHeight(w); });
        across.take(columns[static_cast<size_t>(column)], hints, w);
        down.take(rows[static_cast<size_t>(row)], hints, h);
    });

    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    PlaceTracks(columns, aw, b + padleft_, hspacing_, xs);
    PlaceTracks(rows, ah, b + padtop_, vspacing_, ys);

    forEachCell([&](FXWindow* child, int32_t row, int32_t column) {
        const uint32_t hints = child->getLayoutHints();
        const int32_t cx = xs[static_cast<size_t>(column)];
        const int32_t cy = ys[static_cast<size_t>(row)];
        const int32_t cw = xs[static_cast<size_t>(column) + 1] - cx - hspacing_;
        const int32_t ch = ys[static_cast<size_t>(row) + 1] - cy - vspacing_;
        const int32_t w =
            across.fill(hints, cw, child->getWidth(), mw, [&] { return child->getDefaultWidth(); });
        const int32_t h = down.fill(hints, ch, child->getHeight(), mh,
                                    [&] { return child->getDefaultHeight(w); });
        child->position(Align(cx, cw, w, hints, LAYOUT_CENTER_X, LAYOUT_RIGHT),
                        Align(cy, ch, h, hints, LAYOUT_CENTER_Y, LAYOUT_BOTTOM), w, h);
    });
    clearFlags(FLAG_DIRTY);
}

int32_t FXMatrix::moveFocus(FXSelector selector, void* argument, int32_t drow, int32_t dcolumn,
                            bool forward) {
    // From the focus child the walk steps through the grid; without one it goes through the
    // children in order. It ends where no child is left.
    FXWindow* focus = getFocusChild();
    int32_t row = focus != nullptr ? rowOfChild(focus) : 0;
    int32_t column = focus != nullptr ? colOfChild(focus) : 0;
    const auto next = [&](FXWindow* at) -> FXWindow* {
        if (focus != nullptr) {
            row += drow;
            column += dcolumn;
            return childAtRowCol(row, column);
        }
        if (at == nullptr) {
            return forward ? getFirst() : getLast();
        }
        return forward ? at->getNext() : at->getPrev();
    };
    for (FXWindow* child = next(nullptr); child != nullptr; child = next(child)) {
        if (fxtakesfocus(this, child, selector, argument)) {
            return 1;
        }
    }
    return 0;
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
