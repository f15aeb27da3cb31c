// Table geometry: column widths from the cells' narrowest and widest widths, percentages and
// spans, row heights with percentage rows and cells spanning rows, and the side-by-side layout of
// a division's children.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

using Layout = FXQTextLayout;
using Block = FXQTextLayout::Block;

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

int32_t FXQTextLayout::layoutTable(int32_t& contentWidth, int32_t& narrowest, int32_t x,
                                   int32_t y, int32_t width, Block* table) {
    Block& t = *table;
    t.firstLine = static_cast<int32_t>(lines_.size());
    if (t.flags & kHidden) {
        t.x = x, t.y = y, t.w = t.h = 0;
        t.endLine = t.firstLine;
        return y;
    }
    // Widths past the coordinate range (the unbounded width, less an indent) are unbounded.
    const bool unbounded = width >= kMaxCoordinate;
    const int32_t ux = unitX(&t);
    const int32_t uy = unitY(&t);
    const int64_t hs = scaled(t.spacing, ux);
    const int64_t vs = scaled(t.spacing, uy);
    const int64_t hp = scaled(t.padding, ux);
    const int64_t vp = scaled(t.padding, uy);

    // Reference and target heights.
    int64_t reference = 0;
    if (Block* parent = t.parent) {
        reference = parent->h - 2 * static_cast<int64_t>(scaled(parent->padding, uy));
        if (parent == &root_ && (t.flags & kHeightPercent)) {
            for (const Block& other : parent->children) {
                if (&other != &t && other.id != t.id) {
                    reference -= other.h;
                }
            }
        }
    }
    reference = std::max<int64_t>(reference, 0);
    int64_t target = width;
    if (t.flags & kWidthPercent) {
        target = unbounded ? kUnbounded : std::llabs(static_cast<int64_t>(width) * t.width / 100);
    } else if (unbounded) {
        target = kUnbounded;
    } else if (t.width < 0) {
        target = scaled(-static_cast<int64_t>(t.width), ux);
    }
    int64_t targetHeight = reference;
    if (t.flags & kHeightPercent) {
        targetHeight = static_cast<int64_t>(static_cast<long double>(reference) * t.height / 100);
    } else if (t.height != 0) {
        targetHeight = scaled(t.height, uy);
    }

    // While the table is laid out, what is inside reads its target height, never the height
    // a previous layout left.
    t.h = clamp32(targetHeight);

    std::vector<Block*> rows;
    for (Block& child : t.children) {
        if (child.flags & kRow) {
            child.contentHeight = 0;
            for (Block& cell : child.children) {
                cell.h = 0;
                cell.contentHeight = 0;
            }
            if (!(child.flags & kHidden)) {
                rows.push_back(&child);
            }
        }
    }
    const auto cellsOf = [](Block* row) {
        std::vector<Block*> cells;
        for (Block& cell : row->children) {
            cells.push_back(&cell);
        }
        return cells;
    };

    // A percentage table without percentage cells shares its width equally: every cell without
    // a width becomes a 1 % cell. This is done once, before the columns are measured, so that
    // every layout of the table sees the same cells.
    if ((t.flags & kWidthPercent) && t.width != 0) {
        bool anyPercent = false;
        for (Block* row : rows) {
            for (Block& cell : row->children) {
                anyPercent = anyPercent || (isPercentCell(cell) && cell.width > 0);
            }
        }
        if (!anyPercent) {
            for (Block* row : rows) {
                for (Block& cell : row->children) {
                    if (isRealCell(cell) && cell.width == 0) {
                        cell.flags |= kWidthPercent;
                        cell.width = 1;
                    }
                }
            }
        }
    }

    // Column widths, first pass.
    std::vector<Column> columns;
    const auto column = [&](size_t j) -> Column& {
        if (columns.size() <= j) {
            columns.resize(j + 1);
        }
        return columns[j];
    };
    const auto spanSum = [&](size_t j, int32_t n) {
        int64_t sum = column(j).narrowest;
        for (int32_t k = 1; k < n; ++k) {
            sum += column(j + k).narrowest + 2 * hp + hs;
        }
        return sum;
    };
    // An amount shared equally by the n columns from j, the first taking the remainder.
    const auto spreadEqually = [&](size_t j, int32_t n, int64_t amount) {
        for (int32_t k = 0; k < n; ++k) {
            column(j + k).narrowest += amount / n;
        }
        column(j).narrowest += amount % n;
    };
    // Spanned columns are at least as wide as their narrowest.
    const auto raiseUsed = [&](size_t j, int32_t n) {
        for (int32_t k = 0; k < n; ++k) {
            Column& c = column(j + k);
            c.used = std::max(c.used, c.narrowest);
        }
    };
    const auto cellWidths = [&](Block* cell) {
        auto [n, w] = measureBlock(cell);
        int64_t cn = n;
        int64_t cw = w;
        if (!unbounded && !isPercentCell(*cell)) {
            const int64_t b = scaled(cell->width, ux);
            if (b >= 1) {
                if (b >= cn) {
                    cn = cw = b;
                } else {
                    cw = cn;
                }
            }
        }
        return std::make_pair(cn, cw);
    };
    for (Block* row : rows) {
        const std::vector<Block*> cells = cellsOf(row);
        for (size_t j = 0; j < cells.size(); ++j) {
            auto [cn, cw] = cellWidths(cells[j]);
            const int32_t n = spannedColumns(cells, j);
            if (n > 1) {
                column(j + n - 1);
                const int64_t shortfall = cn + hs - spanSum(j, n);
                if (shortfall >= 1) {
                    // Shared by the widths of a reference row's cells in those columns.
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
                        const bool counts = isRealCell(cell) && isPercentCell(cell) == byPercent &&
                                            cell.width > 0;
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
                raiseUsed(j, n);
                continue;
            }
            Column& c = column(j);
            c.narrowest = std::max(c.narrowest, cn);
            c.used = std::max(c.used, cw);
        }
    }

    // Percentages.
    const int64_t overhead = 2 * hp + hs;
    std::set<const Block*> dropped;
    int64_t percent = 0;
    int64_t fixed = 0;
    Block* percentRow = nullptr;
    {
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
    const int64_t spare = std::max<int64_t>(0, target - fixed);
    const double scale = percent > 0 ? 100.0 / static_cast<double>(percent) : 1.0;

    // Column widths, second pass.
    for (Block* row : rows) {
        const std::vector<Block*> cells = cellsOf(row);
        std::vector<int64_t> shares(cells.size(), 0);
        int64_t sum = 0;
        int64_t percentCells = 0;
        for (size_t j = 0; j < cells.size(); ++j) {
            if (isPercentCell(*cells[j]) && !dropped.count(cells[j]) && !unbounded &&
                percent > 0) {
                shares[j] = static_cast<int64_t>(cells[j]->width * scale *
                                                 static_cast<double>(spare) / 100.0);
                sum += shares[j];
                ++percentCells;
            }
        }
        int64_t remainder = spare - sum;
        if (remainder > percentCells || remainder < 0) {
            remainder = 0;
        }
        for (size_t j = 0; j < cells.size() && remainder > 0; ++j) {
            if (isPercentCell(*cells[j]) && !dropped.count(cells[j]) && !unbounded &&
                percent > 0) {
                ++shares[j];
                --remainder;
            }
        }
        for (size_t j = 0; j < cells.size(); ++j) {
            Block* cell = cells[j];
            int64_t e = (isPercentCell(*cell) && !dropped.count(cell))
                            ? shares[j]
                            : std::llabs(static_cast<int64_t>(scaled(cell->width, ux)));
            if (unbounded && isPercentCell(*cell)) {
                e = 0;
            }
            const int32_t n = spannedColumns(cells, j);
            if (n > 1) {
                int64_t candidate = cellWidths(cell).first;
                if (e != 0 && e >= candidate) {
                    candidate = e;
                }
                const int64_t spread = candidate + hs - spanSum(j, n);
                if (spread > 0) {
                    spreadEqually(j, n, spread);
                }
                raiseUsed(j, n);
                continue;
            }
            Column& c = column(j);
            int64_t candidate = c.narrowest;
            if (e != 0 && e >= c.narrowest) {
                candidate = e;
            }
            c.narrowest = std::max(c.narrowest, candidate);
            c.used = std::max(c.used, e);
            c.used = std::max(c.used, c.narrowest);
        }
    }

    // Fitting the columns into the target width.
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
                    const double grown =
                        static_cast<double>(c.narrowest) +
                        static_cast<double>(c.used - c.narrowest) /
                            static_cast<double>(smax - smin) * static_cast<double>(room - smin);
                    c.used = std::max(c.narrowest, static_cast<int64_t>(grown));
                }
            }
        }
        narrowest = std::max<int32_t>(narrowest, clamp32(smin));
    }
    // Without columns an unbounded table is as wide as its own text.
    const bool ownTextWidth = unbounded && count == 0;
    if (ownTextWidth) {
        target = 0;
    }
    target = std::clamp<int64_t>(target, 0, kMaxCoordinate);
    const int32_t tableWidth = static_cast<int32_t>(target);

    // Row heights from percentage cells.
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

    // Rows from y downwards.
    int64_t cy = y;
    int64_t rightmost = x;
    int32_t from = t.firstRun;
    const auto layText = [&](int32_t to, int32_t lineWidth) {
        if (from >= 0 && to > from) {
            cy = breakLines(&t, from, to, x, static_cast<int32_t>(cy), lineWidth);
        }
    };
    std::vector<Block*> placed;
    for (Block& child : t.children) {
        if (child.firstRun >= 0 && !(child.flags & kPlaceholder)) {
            layText(child.firstRun, tableWidth);
            from = child.endRun;
        }
        if (child.flags & kHidden) {
            // A hidden child takes no room; it and its descendants are empty rectangles.
            const int32_t at = static_cast<int32_t>(cy);
            const int32_t line = static_cast<int32_t>(lines_.size());
            std::function<void(Block&)> empty = [&](Block& block) {
                block.x = x, block.y = at, block.w = block.h = 0;
                block.firstLine = block.endLine = line;
                for (Block& inner : block.children) {
                    empty(inner);
                }
            };
            empty(child);
            continue;
        }
        if (!placed.empty()) {
            cy += vs;
        }
        placed.push_back(&child);
        const int64_t top = cy;
        if (!(child.flags & kRow)) {
            const int32_t indent = (child.format && (child.format->flags & kIndent))
                                       ? scaled(child.format->indent, ux)
                                       : 0;
            const int32_t cx = x + indent;
            const int32_t cyy = static_cast<int32_t>(cy);
            int32_t& cw = contentWidth;
            if (child.flags & kDivision) {
                cy = layoutSideBySide(cw, narrowest, cx, cyy, tableWidth - indent, &child);
            } else if (child.flags & (kTable | kTableLike)) {
                cy = layoutTable(cw, narrowest, cx, cyy, tableWidth - indent, &child);
            } else {
                cy = layoutBlock(&child, cx, cyy, std::max(0, tableWidth - indent), 0);
            }
            rightmost = std::max<int64_t>(rightmost, child.x + child.w);
            continue;
        }
        Block& row = child;
        const bool percentHeight = (row.flags & kHeightPercent) != 0;
        int64_t minimum = percentHeight ? 0 : row.height;
        for (const Block& cell : row.children) {
            if ((cell.flags & kCell) && !(cell.flags & kHeightPercent) && cell.height > row.height) {
                minimum = cell.height;
            }
        }
        const int64_t minimumPixels = scaled(minimum, uy);
        row.firstLine = static_cast<int32_t>(lines_.size());
        const std::vector<Block*> cells = cellsOf(&row);
        int64_t cellX = x;
        int64_t bottom = top;
        for (size_t j = 0; j < cells.size(); ++j) {
            Block* cell = cells[j];
            int64_t cellWidth = column(j).used;
            const int32_t n = spannedColumns(cells, j);
            for (int32_t k = 1; k < n; ++k) {
                cellWidth += column(j + k).used + 2 * hp + hs;
            }
            if (!(cell->flags & kCell) && (cell->flags & (kTable | kTableLike | kDivision))) {
                // A table or division standing in a row without a cell around it takes the
                // cell's place and is laid out as what it is.
                int32_t& cw = contentWidth;
                const int32_t at = clamp32(cellX);
                const int64_t bottomOf =
                    (cell->flags & kDivision)
                        ? layoutSideBySide(cw, narrowest, at, static_cast<int32_t>(top),
                                           clamp32(cellWidth), cell)
                        : layoutTable(cw, narrowest, at, static_cast<int32_t>(top),
                                      clamp32(cellWidth), cell);
                bottom = std::max(bottom, bottomOf + vp);
                rightmost = std::max<int64_t>(rightmost, cell->x + cell->w);
            } else if (cell->flags & kPlaceholder) {
                cell->x = static_cast<int32_t>(cellX);
                cell->y = static_cast<int32_t>(top);
                cell->w = static_cast<int32_t>(column(j).used + 2 * hp);
                cell->h = 0;
                cell->firstLine = cell->endLine = static_cast<int32_t>(lines_.size());
            } else {
                const int32_t indent = (cell->format && (cell->format->flags & kIndent))
                                           ? scaled(cell->format->indent, ux)
                                           : 0;
                // The cell's own padding (the table's) insets its text left and on top.
                const int64_t cellBottom =
                    layoutBlock(cell, clamp32(cellX + indent), static_cast<int32_t>(top),
                                clamp32(cellWidth), 0);
                if (!(cell->flags & kHeightFromSpan)) {
                    bottom = std::max(bottom, cellBottom + vp);
                }
                cell->x = static_cast<int32_t>(cellX);
                cell->w = clamp32(cellWidth + 2 * hp);
                cell->h = clamp32(cell->h + vp);
                cell->contentHeight = cell->h;
                rightmost = std::max<int64_t>(rightmost, cell->x + cell->w);
            }
            cellX += column(j).used + 2 * hp + hs;
        }
        row.endLine = static_cast<int32_t>(lines_.size());
        row.x = x;
        row.y = static_cast<int32_t>(top);
        row.w = rightmost - x > tableWidth ? clamp32(rightmost - x) : tableWidth;
        row.h = clamp32(std::max(bottom, top + minimumPixels) - top);
        row.contentHeight = row.h;
        cy = top + row.h;
    }

    // Vertical distribution over the rows.
    std::vector<RowEntry> entries(placed.size());
    int64_t fixedHeight = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        RowEntry& e = entries[i];
        e.natural = placed[i]->h;
        e.percentRow = (placed[i]->flags & kRow) && (placed[i]->flags & kHeightPercent);
        if (e.percentRow) {
            e.percent = placed[i]->height;
        } else {
            fixedHeight += e.natural;
        }
        fixedHeight += vs;
    }
    if (!placed.empty()) {
        fixedHeight -= vs;
    }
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
                if (!(placed[k]->flags & kRow)) {
                    break;
                }
                const std::vector<Block*> next = cellsOf(placed[k]);
                bool holds = false;
                for (const Block* other : next) {
                    if ((other->flags & kPlaceholder) && other->id == cell->id) {
                        holds = true;
                    }
                }
                if (!holds) {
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
    if (percents > 0) {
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
    cy += accumulated;

    // The table's own text after its last child.
    layText(t.endRun, tableWidth);

    if (ownTextWidth) {
        for (size_t i = static_cast<size_t>(t.firstLine); i < lines_.size(); ++i) {
            const Run& last = runs_[lines_[i].lastRun];
            rightmost = std::max<int64_t>(rightmost, last.x + std::max(0, last.inkWidth));
        }
    }
    // Content that sticks out of its cell (a word or a table wider than the column) widens the
    // table, so that every row can take the table's width below.
    for (Block* child : placed) {
        growParents(child);
        rightmost = std::max<int64_t>(rightmost, child->x + child->w);
        for (Block& cell : child->children) {
            rightmost = std::max<int64_t>(rightmost, cell.x + cell.w);
        }
    }

    t.x = x;
    t.y = y;
    t.w = std::max<int32_t>(tableWidth, clamp32(rightmost - x));
    t.h = clamp32(cy - y);
    t.endLine = static_cast<int32_t>(lines_.size());
    contentWidth = std::max<int32_t>(contentWidth, t.x + t.w);

    // Rows take the table's x and width; cells their row's top and height.
    for (size_t i = 0; i < placed.size(); ++i) {
        Block& row = *placed[i];
        if (!(row.flags & kRow)) {
            continue;
        }
        row.x = t.x;
        row.w = t.w;
        Block* lastReal = nullptr;
        for (Block& cell : row.children) {
            if (!(cell.flags & kPlaceholder) &&
                !(!(cell.flags & kCell) && (cell.flags & (kTable | kTableLike | kDivision)))) {
                lastReal = &cell;
            }
        }
        for (Block& cell : row.children) {
            if (!(cell.flags & kCell) && (cell.flags & (kTable | kTableLike | kDivision))) {
                continue;  // laid out as a table or division: keeps its own rectangle
            }
            cell.y = row.y;
            if ((cell.flags & kHeightFromSpan) && !(cell.flags & kPlaceholder)) {
                // Down to the bottom of the last row it covers.
                int64_t bottom = row.y + row.h;
                for (size_t k = i + 1; k < placed.size(); ++k) {
                    bool holds = false;
                    for (const Block& other : placed[k]->children) {
                        if ((other.flags & kPlaceholder) && other.id == cell.id) {
                            holds = true;
                        }
                    }
                    if (!holds) {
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

    // The fixed region: what stays in place while the page scrolls.
    const uint32_t constant = kConstantX | kConstantY;
    if (t.flags & constant) {
        fixedRegion_ += FXRegion(t.x, t.y, t.w, t.h);
    } else {
        for (Block* row : placed) {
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
    return std::max<int32_t>(y, clamp32(cy));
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
