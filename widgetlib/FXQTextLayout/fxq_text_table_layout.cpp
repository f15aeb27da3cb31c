// Table geometry: column widths from the cells' narrowest and widest widths, percentages and
// spans, row heights with percentage rows and cells spanning rows, and the side-by-side layout of
// a division's children.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

using Layout = FXQTextLayout;
using Block = FXQTextLayout::Block;

bool isPercentCell(const Block& cell) {
    return (cell.flags & Layout::kWidthPercent) != 0;
}

bool isRealCell(const Block& cell) {
    return (cell.flags & Layout::kCell) && !(cell.flags & Layout::kPlaceholder);
}

// The columns a cell spans: itself and the placeholders right after it with its id.
int32_t spannedColumns(const std::vector<Block*>& cells, size_t j) {
    const Block& cell = *cells[j];
    int32_t n = 1;
    if (!(cell.flags & Layout::kWidthFromSpan) || (cell.flags & Layout::kPlaceholder)) {
        return 1;
    }
    for (size_t k = j + 1; k < cells.size(); ++k) {
        if (!(cells[k]->flags & Layout::kPlaceholder) || cells[k]->id != cell.id) {
            break;
        }
        ++n;
    }
    return n;
}

int32_t clamp32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, -Layout::kMaxCoordinate, Layout::kMaxCoordinate));
}

}  // namespace

// What the steps of a table's layout share: the table and its spacing, the target sizes, the
// rows and columns, the percentages, and the running position while children are placed.
struct FXQTextLayout::TableLayout {
    struct Column {
        int64_t narrowest = 0;
        int64_t used = 0;
        int64_t weight = 0;
    };

    struct RowEntry {
        int64_t current = 0;
        int64_t natural = 0;
        int64_t percent = 0;
        int64_t extra = 0;
        bool percentRow = false;
    };

    TableLayout(Block& table, int32_t& contentWidth, int32_t& narrowest)
        : t(table), contentWidth(contentWidth), narrowest(narrowest) {}

    Block& t;
    int32_t& contentWidth;
    int32_t& narrowest;
    int32_t x = 0;
    int32_t y = 0;
    // Widths past the coordinate range (the unbounded width, less an indent) are unbounded.
    bool unbounded = false;
    int32_t ux = 0;
    int32_t uy = 0;
    int64_t hs = 0;
    int64_t vs = 0;
    int64_t hp = 0;
    int64_t vp = 0;
    int64_t target = 0;
    int64_t targetHeight = 0;
    std::vector<Block*> rows;
    std::vector<Column> columns;
    // The percentage cells: their sum in the row that has most, the cells dropped because their
    // share is narrower than their column, and the room they share.
    std::set<const Block*> dropped;
    int64_t percent = 0;
    int64_t spare = 0;
    double scale = 1.0;
    int32_t tableWidth = 0;
    // Without columns an unbounded table is as wide as its own text.
    bool ownTextWidth = false;
    int64_t cy = 0;
    int64_t rightmost = 0;
    int32_t from = 0;
    std::vector<Block*> placed;

    Column& column(size_t j) {
        if (columns.size() <= j) {
            columns.resize(j + 1);
        }
        return columns[j];
    }
    int64_t spanSum(size_t j, int32_t n) {
        int64_t sum = column(j).narrowest;
        for (int32_t k = 1; k < n; ++k) {
            sum += column(j + k).narrowest + 2 * hp + hs;
        }
        return sum;
    }
    // An amount shared equally by the n columns from j, the first taking the remainder.
    void spreadEqually(size_t j, int32_t n, int64_t amount) {
        for (int32_t k = 0; k < n; ++k) {
            column(j + k).narrowest += amount / n;
        }
        column(j).narrowest += amount % n;
    }
    // Spanned columns are at least as wide as their narrowest.
    void raiseUsed(size_t j, int32_t n) {
        for (int32_t k = 0; k < n; ++k) {
            Column& c = column(j + k);
            c.used = std::max(c.used, c.narrowest);
        }
    }

    void sharePercentWidthEqually();
    void shareSpanShortfall(const std::vector<Block*>& cells, size_t j, int32_t n,
                            int64_t shortfall);
    void findPercentages();
    void fitColumns();
    void percentRowHeights();
    int64_t growRowsUnderSpans(std::vector<RowEntry>& entries, int64_t fixedHeight);
    void sharePercentRows(std::vector<RowEntry>& entries, int64_t fixedHeight);
    void stretchRowsAndCells();
};

namespace {

std::vector<Block*> cellsOf(Block* row) {
    std::vector<Block*> cells;
    for (Block& cell : row->children) {
        cells.push_back(&cell);
    }
    return cells;
}

// A hidden child takes no room; it and its descendants are empty rectangles.
void emptyBlock(Block& block, int32_t x, int32_t at, int32_t line) {
    block.x = x, block.y = at, block.w = block.h = 0;
    block.firstLine = block.endLine = line;
    for (Block& inner : block.children) {
        emptyBlock(inner, x, at, line);
    }
}

// Whether a row holds a placeholder of the cell with this id.
bool holdsPlaceholderOf(const Block& row, int32_t id) {
    bool holds = false;
    for (const Block& other : row.children) {
        if ((other.flags & Layout::kPlaceholder) && other.id == id) {
            holds = true;
        }
    }
    return holds;
}

// A table or division standing in a row without a cell around it.
bool isBareTable(const Block& cell) {
    return !(cell.flags & Layout::kCell) &&
           (cell.flags & (Layout::kTable | Layout::kTableLike | Layout::kDivision));
}

}  // namespace

int32_t FXQTextLayout::layoutTable(int32_t& contentWidth, int32_t& narrowest, int32_t x, int32_t y,
                                   int32_t width, Block* table) {
    Block& t = *table;
    t.firstLine = static_cast<int32_t>(lines_.size());
    if (t.flags & kHidden) {
        t.x = x, t.y = y, t.w = t.h = 0;
        t.endLine = t.firstLine;
        return y;
    }
    TableLayout s(t, contentWidth, narrowest);
    s.x = x;
    s.y = y;
    tableTargets(s, width);
    collectTableRows(s);
    s.sharePercentWidthEqually();
    measureColumns(s);
    s.findPercentages();
    widenColumns(s);
    s.fitColumns();
    s.percentRowHeights();
    placeTableChildren(s);
    distributeRowHeights(s);
    finishTable(s);
    s.stretchRowsAndCells();
    addFixedRegion(s);
    return std::max<int32_t>(y, clamp32(s.cy));
}

// The spacing and padding in pixels, the reference and target heights and the target width.
void FXQTextLayout::tableTargets(TableLayout& s, int32_t width) {
    Block& t = s.t;
    s.unbounded = width >= kMaxCoordinate;
    s.ux = unitX(&t);
    s.uy = unitY(&t);
    s.hs = scaled(t.spacing, s.ux);
    s.vs = scaled(t.spacing, s.uy);
    s.hp = scaled(t.padding, s.ux);
    s.vp = scaled(t.padding, s.uy);
    int64_t reference = 0;
    if (Block* parent = t.parent) {
        reference = parent->h - 2 * static_cast<int64_t>(scaled(parent->padding, s.uy));
        if (parent == &root_ && (t.flags & kHeightPercent)) {
            for (const Block& other : parent->children) {
                if (&other != &t && other.id != t.id) {
                    reference -= other.h;
                }
            }
        }
    }
    reference = std::max<int64_t>(reference, 0);
    s.target = width;
    if (t.flags & kWidthPercent) {
        s.target =
            s.unbounded ? kUnbounded : std::llabs(static_cast<int64_t>(width) * t.width / 100);
    } else if (s.unbounded) {
        s.target = kUnbounded;
    } else if (t.width < 0) {
        s.target = scaled(-static_cast<int64_t>(t.width), s.ux);
    }
    s.targetHeight = reference;
    if (t.flags & kHeightPercent) {
        s.targetHeight = static_cast<int64_t>(static_cast<long double>(reference) * t.height / 100);
    } else if (t.height != 0) {
        s.targetHeight = scaled(t.height, s.uy);
    }
}

// The shown rows, with the heights a previous layout left cleared.
void FXQTextLayout::collectTableRows(TableLayout& s) {
    // While the table is laid out, what is inside reads its target height, never the height
    // a previous layout left.
    s.t.h = clamp32(s.targetHeight);
    for (Block& child : s.t.children) {
        if (child.flags & kRow) {
            child.contentHeight = 0;
            for (Block& cell : child.children) {
                cell.h = 0;
                cell.contentHeight = 0;
            }
            if (!(child.flags & kHidden)) {
                s.rows.push_back(&child);
            }
        }
    }
}

// A percentage table without percentage cells shares its width equally: every cell without
// a width becomes a 1 % cell. This is done once, before the columns are measured, so that
// every layout of the table sees the same cells.
void FXQTextLayout::TableLayout::sharePercentWidthEqually() {
    if (!(t.flags & kWidthPercent) || t.width == 0) {
        return;
    }
    bool anyPercent = false;
    for (Block* row : rows) {
        for (Block& cell : row->children) {
            anyPercent = anyPercent || (isPercentCell(cell) && cell.width > 0);
        }
    }
    if (anyPercent) {
        return;
    }
    for (Block* row : rows) {
        for (Block& cell : row->children) {
            if (isRealCell(cell) && cell.width == 0) {
                cell.flags |= kWidthPercent;
                cell.width = 1;
            }
        }
    }
}

// A cell's narrowest and widest widths, a fixed width overriding them where it is wider.
std::pair<int64_t, int64_t> FXQTextLayout::tableCellWidths(const TableLayout& s, Block* cell) {
    auto [n, w] = measureBlock(cell);
    int64_t cn = n;
    int64_t cw = w;
    if (!s.unbounded && !isPercentCell(*cell)) {
        const int64_t b = scaled(cell->width, s.ux);
        if (b >= 1) {
            if (b >= cn) {
                cn = cw = b;
            } else {
                cw = cn;
            }
        }
    }
    return std::make_pair(cn, cw);
}

// Column widths, first pass: each column as wide as its cells; a spanning cell wider than its
// columns widens them.
void FXQTextLayout::measureColumns(TableLayout& s) {
    for (Block* row : s.rows) {
        const std::vector<Block*> cells = cellsOf(row);
        for (size_t j = 0; j < cells.size(); ++j) {
            auto [cn, cw] = tableCellWidths(s, cells[j]);
            const int32_t n = spannedColumns(cells, j);
            if (n > 1) {
                s.column(j + n - 1);
                const int64_t shortfall = cn + s.hs - s.spanSum(j, n);
                if (shortfall >= 1) {
                    s.shareSpanShortfall(cells, j, n, shortfall);
                }
                s.raiseUsed(j, n);
                continue;
            }
            TableLayout::Column& c = s.column(j);
            c.narrowest = std::max(c.narrowest, cn);
            c.used = std::max(c.used, cw);
        }
    }
}

// What a spanning cell lacks is shared by the widths of a reference row's cells in its columns:
// the row with the largest sum of percentages, else of fixed widths, else the first row.
void FXQTextLayout::TableLayout::shareSpanShortfall(const std::vector<Block*>& cells, size_t j,
                                                    int32_t n, int64_t shortfall) {
    Block* reference = nullptr;
    bool byPercent = false;
    int64_t best = 0;
    for (Block* other : rows) {
        int64_t sum = 0;
        for (Block& cell : other->children) {
            if (isRealCell(cell) && isPercentCell(cell)) {
                sum += cell.width;
            }
        }
        if (sum > best) {
            best = sum, reference = other, byPercent = true;
        }
    }
    if (reference == nullptr) {
        for (Block* other : rows) {
            int64_t sum = 0;
            for (Block& cell : other->children) {
                if (isRealCell(cell) && !isPercentCell(cell) && &cell != cells[j]) {
                    sum += cell.width;
                }
            }
            if (sum > best) {
                best = sum, reference = other;
            }
        }
    }
    if (reference == nullptr) {
        reference = rows.front();
    }
    std::vector<int64_t> weights;
    int64_t total = 0;
    for (Block& cell : reference->children) {
        const bool counts = isRealCell(cell) && isPercentCell(cell) == byPercent && cell.width > 0;
        weights.push_back(counts ? cell.width : 0);
        total += weights.back();
    }
    int64_t given = 0;
    if (total != 0) {
        for (int32_t k = 0; k < n; ++k) {
            const size_t c = j + k;
            const int64_t weight = c < weights.size() ? weights[c] : 0;
            const int64_t share = shortfall * weight / total;
            column(c).narrowest += share;
            given += share;
        }
    }
    if (given == 0) {
        spreadEqually(j, n, shortfall);
    }
}

// Percentages: the row with the largest sum of percentages decides; a percentage cell whose
// share would be narrower than its column is dropped and counts as fixed.
void FXQTextLayout::TableLayout::findPercentages() {
    const int64_t overhead = 2 * hp + hs;
    int64_t fixed = 0;
    Block* percentRow = nullptr;
    for (Block* row : rows) {
        const std::vector<Block*> cells = cellsOf(row);
        int64_t rowFixed = -hs;
        int64_t rowPercent = 0;
        for (size_t j = 0; j < cells.size(); ++j) {
            if (isPercentCell(*cells[j])) {
                rowFixed += overhead;
                rowPercent += cells[j]->width;
            } else {
                rowFixed += column(j).narrowest + overhead;
            }
        }
        if (rowPercent > percent) {
            percent = rowPercent;
            percentRow = row;
            fixed = std::max(fixed, rowFixed);
        }
    }
    if (percentRow != nullptr) {
        const std::vector<Block*> cells = cellsOf(percentRow);
        const int64_t room = std::max<int64_t>(0, target - fixed);
        for (size_t j = 0; j < cells.size(); ++j) {
            if (!isPercentCell(*cells[j]) || percent <= 0) {
                continue;
            }
            const int64_t share = !unbounded ? cells[j]->width * room / percent : 0;
            if (share < column(j).narrowest) {
                percent -= cells[j]->width;
                fixed += column(j).narrowest;
                dropped.insert(cells[j]);
            }
        }
    }
    narrowest = std::max<int32_t>(narrowest, clamp32(fixed));
    spare = std::max<int64_t>(0, target - fixed);
    scale = percent > 0 ? 100.0 / static_cast<double>(percent) : 1.0;
}

// Column widths, second pass: percentage cells take their share of the spare width, fixed
// cells their width.
void FXQTextLayout::widenColumns(TableLayout& s) {
    for (Block* row : s.rows) {
        const std::vector<Block*> cells = cellsOf(row);
        std::vector<int64_t> shares(cells.size(), 0);
        int64_t sum = 0;
        int64_t percentCells = 0;
        const auto sharing = [&](const Block* cell) {
            return isPercentCell(*cell) && !s.dropped.count(cell) && !s.unbounded && s.percent > 0;
        };
        for (size_t j = 0; j < cells.size(); ++j) {
            if (sharing(cells[j])) {
                shares[j] = static_cast<int64_t>(cells[j]->width * s.scale *
                                                 static_cast<double>(s.spare) / 100.0);
                sum += shares[j];
                ++percentCells;
            }
        }
        int64_t remainder = s.spare - sum;
        if (remainder > percentCells || remainder < 0) {
            remainder = 0;
        }
        for (size_t j = 0; j < cells.size() && remainder > 0; ++j) {
            if (sharing(cells[j])) {
                ++shares[j];
                --remainder;
            }
        }
        for (size_t j = 0; j < cells.size(); ++j) {
            Block* cell = cells[j];
            int64_t e = (isPercentCell(*cell) && !s.dropped.count(cell))
                            ? shares[j]
                            : std::llabs(static_cast<int64_t>(scaled(cell->width, s.ux)));
            if (s.unbounded && isPercentCell(*cell)) {
                e = 0;
            }
            const int32_t n = spannedColumns(cells, j);
            if (n > 1) {
                int64_t candidate = tableCellWidths(s, cell).first;
                if (e != 0 && e >= candidate) {
                    candidate = e;
                }
                const int64_t spread = candidate + s.hs - s.spanSum(j, n);
                if (spread > 0) {
                    s.spreadEqually(j, n, spread);
                }
                s.raiseUsed(j, n);
                continue;
            }
            TableLayout::Column& c = s.column(j);
            int64_t candidate = c.narrowest;
            if (e != 0 && e >= c.narrowest) {
                candidate = e;
            }
            c.narrowest = std::max(c.narrowest, candidate);
            c.used = std::max(c.used, e);
            c.used = std::max(c.used, c.narrowest);
        }
    }
}

// Fitting the columns into the target width, and the table's width from it.
void FXQTextLayout::TableLayout::fitColumns() {
    const int64_t count = static_cast<int64_t>(columns.size());
    if (count > 0) {
        int64_t smax = 0;
        int64_t smin = 0;
        for (const Column& c : columns) {
            smax += 2 * hp + c.used;
            smin += 2 * hp + c.narrowest;
        }
        const int64_t room = target - (count - 1) * hs;
        if (smax < room) {
            target = smax + (count - 1) * hs;
        }
        if (room < smax) {
            if (smin >= room || smin >= smax) {
                for (Column& c : columns) {
                    c.used = c.narrowest;
                }
            } else {
                for (Column& c : columns) {
                    const double grown = static_cast<double>(c.narrowest) +
                                         static_cast<double>(c.used - c.narrowest) /
                                             static_cast<double>(smax - smin) *
                                             static_cast<double>(room - smin);
                    c.used = std::max(c.narrowest, static_cast<int64_t>(grown));
                }
            }
        }
        narrowest = std::max<int32_t>(narrowest, clamp32(smin));
    }
    ownTextWidth = unbounded && count == 0;
    if (ownTextWidth) {
        target = 0;
    }
    target = std::clamp<int64_t>(target, 0, kMaxCoordinate);
    tableWidth = static_cast<int32_t>(target);
}

// Row heights from percentage cells: a row without a height takes its highest percentage.
void FXQTextLayout::TableLayout::percentRowHeights() {
    for (Block* row : rows) {
        if (row->height != 0) {
            continue;
        }
        bool any = false;
        int32_t highest = 0;
        for (Block& cell : row->children) {
            if (isRealCell(cell) && (cell.flags & kHeightPercent)) {
                any = true;
                highest = std::max(highest, cell.height);
            }
        }
        if (any) {
            row->flags |= kHeightPercent;
            row->height = highest;
        }
    }
}

// The table's own text up to a run, in lines below what is placed.
void FXQTextLayout::layTableText(TableLayout& s, int32_t to, int32_t lineWidth) {
    if (s.from >= 0 && to > s.from) {
        s.cy = breakLines(&s.t, s.from, to, s.x, static_cast<int32_t>(s.cy), lineWidth);
    }
}

// Rows from y downwards, with the table's text between them; what is no row is laid out as
// what it is.
void FXQTextLayout::placeTableChildren(TableLayout& s) {
    s.cy = s.y;
    s.rightmost = s.x;
    s.from = s.t.firstRun;
    for (Block& child : s.t.children) {
        if (child.firstRun >= 0 && !(child.flags & kPlaceholder)) {
            layTableText(s, child.firstRun, s.tableWidth);
            s.from = child.endRun;
        }
        if (child.flags & kHidden) {
            emptyBlock(child, s.x, static_cast<int32_t>(s.cy), static_cast<int32_t>(lines_.size()));
            continue;
        }
        if (!s.placed.empty()) {
            s.cy += s.vs;
        }
        s.placed.push_back(&child);
        if (child.flags & kRow) {
            placeTableRow(s, child);
            continue;
        }
        const int32_t indent = (child.format && (child.format->flags & kIndent))
                                   ? scaled(child.format->indent, s.ux)
                                   : 0;
        const int32_t cx = s.x + indent;
        const int32_t cyy = static_cast<int32_t>(s.cy);
        int32_t& cw = s.contentWidth;
        if (child.flags & kDivision) {
            s.cy = layoutSideBySide(cw, s.narrowest, cx, cyy, s.tableWidth - indent, &child);
        } else if (child.flags & (kTable | kTableLike)) {
            s.cy = layoutTable(cw, s.narrowest, cx, cyy, s.tableWidth - indent, &child);
        } else {
            s.cy = layoutBlock(&child, cx, cyy, std::max(0, s.tableWidth - indent), 0);
        }
        s.rightmost = std::max<int64_t>(s.rightmost, child.x + child.w);
    }
}

// One row at the running position: its cells side by side in their columns.
void FXQTextLayout::placeTableRow(TableLayout& s, Block& row) {
    const int64_t top = s.cy;
    const bool percentHeight = (row.flags & kHeightPercent) != 0;
    int64_t minimum = percentHeight ? 0 : row.height;
    for (const Block& cell : row.children) {
        if ((cell.flags & kCell) && !(cell.flags & kHeightPercent) && cell.height > row.height) {
            minimum = cell.height;
        }
    }
    const int64_t minimumPixels = scaled(minimum, s.uy);
    row.firstLine = static_cast<int32_t>(lines_.size());
    const std::vector<Block*> cells = cellsOf(&row);
    int64_t cellX = s.x;
    int64_t bottom = top;
    for (size_t j = 0; j < cells.size(); ++j) {
        Block* cell = cells[j];
        int64_t cellWidth = s.column(j).used;
        const int32_t n = spannedColumns(cells, j);
        for (int32_t k = 1; k < n; ++k) {
            cellWidth += s.column(j + k).used + 2 * s.hp + s.hs;
        }
        if (isBareTable(*cell)) {
            // A table or division standing in a row without a cell around it takes the
            // cell's place and is laid out as what it is.
            int32_t& cw = s.contentWidth;
            const int32_t at = clamp32(cellX);
            const int64_t bottomOf =
                (cell->flags & kDivision)
                    ? layoutSideBySide(cw, s.narrowest, at, static_cast<int32_t>(top),
                                       clamp32(cellWidth), cell)
                    : layoutTable(cw, s.narrowest, at, static_cast<int32_t>(top),
                                  clamp32(cellWidth), cell);
            bottom = std::max(bottom, bottomOf + s.vp);
            s.rightmost = std::max<int64_t>(s.rightmost, cell->x + cell->w);
        } else if (cell->flags & kPlaceholder) {
            cell->x = static_cast<int32_t>(cellX);
            cell->y = static_cast<int32_t>(top);
            cell->w = static_cast<int32_t>(s.column(j).used + 2 * s.hp);
            cell->h = 0;
            cell->firstLine = cell->endLine = static_cast<int32_t>(lines_.size());
        } else {
            const int32_t indent = (cell->format && (cell->format->flags & kIndent))
                                       ? scaled(cell->format->indent, s.ux)
                                       : 0;
            // The cell's own padding (the table's) insets its text left and on top.
            const int64_t cellBottom = layoutBlock(
                cell, clamp32(cellX + indent), static_cast<int32_t>(top), clamp32(cellWidth), 0);
            if (!(cell->flags & kHeightFromSpan)) {
                bottom = std::max(bottom, cellBottom + s.vp);
            }
            cell->x = static_cast<int32_t>(cellX);
            cell->w = clamp32(cellWidth + 2 * s.hp);
            cell->h = clamp32(cell->h + s.vp);
            cell->contentHeight = cell->h;
            s.rightmost = std::max<int64_t>(s.rightmost, cell->x + cell->w);
        }
        cellX += s.column(j).used + 2 * s.hp + s.hs;
    }
    row.endLine = static_cast<int32_t>(lines_.size());
    row.x = s.x;
    row.y = static_cast<int32_t>(top);
    row.w = s.rightmost - s.x > s.tableWidth ? clamp32(s.rightmost - s.x) : s.tableWidth;
    row.h = clamp32(std::max(bottom, top + minimumPixels) - top);
    row.contentHeight = row.h;
    s.cy = top + row.h;
}

// Vertical distribution over the rows: cells spanning rows grow the rows they cover,
// percentage rows share what the target height leaves, and what follows a grown row moves down.
void FXQTextLayout::distributeRowHeights(TableLayout& s) {
    const std::vector<Block*>& placed = s.placed;
    std::vector<TableLayout::RowEntry> entries(placed.size());
    int64_t fixedHeight = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        TableLayout::RowEntry& e = entries[i];
        e.natural = placed[i]->h;
        e.percentRow = (placed[i]->flags & kRow) && (placed[i]->flags & kHeightPercent);
        if (e.percentRow) {
            e.percent = placed[i]->height;
        } else {
            fixedHeight += e.natural;
        }
        fixedHeight += s.vs;
    }
    if (!placed.empty()) {
        fixedHeight -= s.vs;
    }
    fixedHeight = s.growRowsUnderSpans(entries, fixedHeight);
    s.sharePercentRows(entries, fixedHeight);
    int64_t accumulated = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (accumulated != 0) {
            moveBlock(placed[i], 0, clamp32(accumulated));
        }
        if (entries[i].extra > 0) {
            placed[i]->h = clamp32(placed[i]->h + entries[i].extra);
            accumulated += entries[i].extra;
        }
    }
    s.cy += accumulated;
}

// A cell spanning rows that is higher than the rows it covers shares what it lacks over them:
// by their percentages when they have any, else equally. Answers the fixed height grown by it.
int64_t FXQTextLayout::TableLayout::growRowsUnderSpans(std::vector<RowEntry>& entries,
                                                       int64_t fixedHeight) {
    for (size_t i = placed.size(); i-- > 0;) {
        if (!(placed[i]->flags & kRow)) {
            continue;
        }
        const std::vector<Block*> cells = cellsOf(placed[i]);
        for (size_t j = 0; j < cells.size(); ++j) {
            const Block* cell = cells[j];
            if (!(cell->flags & kHeightFromSpan) || (cell->flags & kPlaceholder)) {
                continue;
            }
            std::vector<size_t> covered{i};
            for (size_t k = i + 1; k < placed.size(); ++k) {
                if (!(placed[k]->flags & kRow) || !holdsPlaceholderOf(*placed[k], cell->id)) {
                    break;
                }
                covered.push_back(k);
            }
            int64_t height = 0;
            int64_t weights = 0;
            for (size_t k : covered) {
                height += entries[k].natural + entries[k].extra;
                if (entries[k].percentRow) {
                    weights += entries[k].percent;
                }
            }
            height += vs * static_cast<int64_t>(covered.size() - 1);
            const int64_t shortfall = std::max<int64_t>(0, cell->h - height);
            if (shortfall == 0) {
                continue;
            }
            for (size_t k : covered) {
                int64_t share = 0;
                if (weights > 0) {
                    share = entries[k].percentRow
                                ? static_cast<int64_t>(static_cast<double>(shortfall) / weights *
                                                       entries[k].percent)
                                : 0;
                } else {
                    share = shortfall / static_cast<int64_t>(covered.size());
                }
                entries[k].extra += share;
                fixedHeight += share;
            }
        }
    }
    return fixedHeight;
}

// Percentage rows share the height the fixed rows leave; a row whose share is lower than its
// natural height keeps that and counts as fixed.
void FXQTextLayout::TableLayout::sharePercentRows(std::vector<RowEntry>& entries,
                                                  int64_t fixedHeight) {
    int64_t percents = 0;
    for (const RowEntry& e : entries) {
        if (e.percentRow) {
            percents += e.percent;
        }
    }
    // Rows that became percentage rows through a spanning cell may add up to 0: nothing to share.
    if (percents > 0) {
        const int64_t available = targetHeight - fixedHeight;
        const double rowScale = 100.0 / static_cast<double>(percents);
        for (RowEntry& e : entries) {
            if (!e.percentRow) {
                continue;
            }
            const double share = static_cast<double>(available) * e.percent / 100.0 * rowScale;
            if (share < static_cast<double>(e.natural)) {
                e.percentRow = false;
                percents -= e.percent;
                fixedHeight += e.natural;
            }
        }
    }
    if (percents <= 0) {
        return;
    }
    const int64_t remaining = std::max<int64_t>(0, targetHeight - fixedHeight);
    std::vector<int64_t> shares(entries.size(), 0);
    int64_t sum = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].percentRow) {
            shares[i] = remaining * entries[i].percent / percents;
            sum += shares[i];
        }
    }
    for (size_t i = 0; i < entries.size() && sum < remaining; ++i) {
        if (entries[i].percentRow && shares[i] > 0) {
            ++shares[i];
            ++sum;
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].percentRow && shares[i] > entries[i].natural) {
            entries[i].extra += shares[i] - entries[i].natural;
        }
    }
}

// The table's own text after its last child, and the table's rectangle around all it holds.
void FXQTextLayout::finishTable(TableLayout& s) {
    Block& t = s.t;
    layTableText(s, t.endRun, s.tableWidth);
    if (s.ownTextWidth) {
        for (size_t i = static_cast<size_t>(t.firstLine); i < lines_.size(); ++i) {
            const Run& last = runs_[lines_[i].lastRun];
            s.rightmost = std::max<int64_t>(s.rightmost, last.x + std::max(0, last.inkWidth));
        }
    }
    // Content that sticks out of its cell (a word or a table wider than the column) widens the
    // table, so that every row can take the table's width below.
    for (Block* child : s.placed) {
        growParents(child);
        s.rightmost = std::max<int64_t>(s.rightmost, child->x + child->w);
        for (Block& cell : child->children) {
            s.rightmost = std::max<int64_t>(s.rightmost, cell.x + cell.w);
        }
    }
    t.x = s.x;
    t.y = s.y;
    t.w = std::max<int32_t>(s.tableWidth, clamp32(s.rightmost - s.x));
    t.h = clamp32(s.cy - s.y);
    t.endLine = static_cast<int32_t>(lines_.size());
    s.contentWidth = std::max<int32_t>(s.contentWidth, t.x + t.w);
}

// Rows take the table's x and width; cells their row's top and height, a cell spanning rows
// down to the bottom of the last row it covers, the last cell of a row to the table's right.
void FXQTextLayout::TableLayout::stretchRowsAndCells() {
    for (size_t i = 0; i < placed.size(); ++i) {
        Block& row = *placed[i];
        if (!(row.flags & kRow)) {
            continue;
        }
        row.x = t.x;
        row.w = t.w;
        Block* lastReal = nullptr;
        for (Block& cell : row.children) {
            if (!(cell.flags & kPlaceholder) && !isBareTable(cell)) {
                lastReal = &cell;
            }
        }
        for (Block& cell : row.children) {
            if (isBareTable(cell)) {
                continue;  // laid out as a table or division: keeps its own rectangle
            }
            cell.y = row.y;
            if ((cell.flags & kHeightFromSpan) && !(cell.flags & kPlaceholder)) {
                // Down to the bottom of the last row it covers.
                int64_t bottom = row.y + row.h;
                for (size_t k = i + 1; k < placed.size(); ++k) {
                    if (!holdsPlaceholderOf(*placed[k], cell.id)) {
                        break;
                    }
                    placed[k - 1]->h = placed[k]->y - placed[k - 1]->y;
                    bottom = placed[k]->y + placed[k]->h;
                }
                cell.h = clamp32(bottom - row.y);
            } else {
                cell.h = row.h;
            }
        }
        if (lastReal != nullptr) {
            lastReal->w = std::max(lastReal->w, t.x + t.w - lastReal->x);
        }
    }
}

// The fixed region: what stays in place while the page scrolls.
void FXQTextLayout::addFixedRegion(const TableLayout& s) {
    const uint32_t constant = kConstantX | kConstantY;
    const Block& t = s.t;
    if (t.flags & constant) {
        fixedRegion_ += FXRegion(t.x, t.y, t.w, t.h);
        return;
    }
    for (Block* row : s.placed) {
        if (row->flags & constant) {
            fixedRegion_ += FXRegion(row->x, row->y, row->w, row->h);
            continue;
        }
        for (const Block& cell : row->children) {
            if (cell.flags & constant) {
                fixedRegion_ += FXRegion(cell.x, cell.y, cell.w, cell.h);
            }
        }
    }
}

int32_t FXQTextLayout::layoutSideBySide(int32_t& contentWidth, int32_t& narrowest, int32_t x,
                                        int32_t y, int32_t width, Block* division) {
    Block& d = *division;
    d.firstLine = static_cast<int32_t>(lines_.size());
    // Its children read no height of a previous layout.
    d.h = 0;
    int32_t lowest = y;
    int32_t widest = x;
    int32_t narrow = 0;
    Block* previous = nullptr;
    int64_t remaining = width;
    for (Block& child : d.children) {
        if (child.flags & (kPlaceholder | kHidden)) {
            continue;
        }
        int32_t cw = 0;
        int32_t cn = 0;
        int32_t cx = x;
        int32_t cy = y;
        int64_t room = width;
        if (previous != nullptr) {
            const int64_t left = remaining - previous->w;
            if (left >= measureBlock(&child).first) {
                cx = previous->x + previous->w;
                cy = previous->y;
                room = left;
            } else {
                cy = lowest;
            }
        }
        const int32_t bottom =
            layoutTable(cw, cn, cx, cy, static_cast<int32_t>(std::max<int64_t>(room, 0)), &child);
        remaining = room;
        lowest = std::max(lowest, bottom);
        widest = std::max(widest, cw);
        narrow = std::max(narrow, cn);
        previous = &child;
    }
    contentWidth = std::max(contentWidth, widest);
    narrowest = std::max(narrowest, narrow);
    d.x = x;
    d.y = y;
    d.w = std::max(widest - x, narrow);
    d.h = lowest - y;
    d.endLine = static_cast<int32_t>(lines_.size());
    return lowest;
}
