#include "widgetlib/iconlist/fxq_column_fit.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t Floor(int32_t contentWidth) {
    return contentWidth < 0 ? 0 : contentWidth;
}

bool TakesPart(const FXQFitColumn& column) {
    return column.stretch && !column.hidden;
}

// Sharing out a surplus: each stretchable column in order gets its part of what is left, in
// proportion to its width among the stretchable widths not yet served, at most its own width
// again; what it could not take stays for the columns after it.
void Grow(const std::vector<FXQFitColumn>& columns, std::vector<int32_t>& widths, int64_t delta,
          int64_t stretch) {
    for (size_t i = 0; i < columns.size() && stretch != 0; ++i) {
        if (!TakesPart(columns[i])) {
            continue;
        }
        const int64_t w = widths[i];
        const int64_t grown = std::min(w + delta * w / stretch, 2 * w);
        stretch -= w;
        delta -= grown - w;
        widths[i] = static_cast<int32_t>(grown);
    }
}

// Taking away a shortfall: every stretchable column gives in proportion to its width; one that
// would end at or below nothing, or below its content width, keeps its content width and leaves
// the sharing, which starts again among the others. A pass with no stretch left stops.
void Shrink(const std::vector<FXQFitColumn>& columns, std::vector<int32_t>& widths, int64_t delta,
            int64_t stretch) {
    std::vector<size_t> candidates;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (TakesPart(columns[i])) {
            candidates.push_back(i);
        }
    }
    while (!candidates.empty() && stretch > 0) {
        const double ratio = static_cast<double>(delta) / static_cast<double>(stretch);
        bool restarted = false;
        for (auto it = candidates.begin(); it != candidates.end(); ++it) {
            const int64_t w = widths[*it];
            const int64_t shrunk =
                w + static_cast<int64_t>(std::trunc(static_cast<double>(w) * ratio));
            const int64_t floor = Floor(columns[*it].contentWidth);
            if (shrunk <= 0 || shrunk < floor) {
                widths[*it] = static_cast<int32_t>(floor);
                // The column changed by (floor - w) already; the rest of the shortfall is
                // what the others still have to give.
                stretch -= w;
                delta -= floor - w;
                candidates.erase(it);
                restarted = true;
                break;
            }
        }
        if (restarted) {
            continue;
        }
        for (const size_t i : candidates) {
            const int64_t w = widths[i];
            widths[i] = static_cast<int32_t>(
                w + static_cast<int64_t>(std::trunc(static_cast<double>(w) * ratio)));
        }
        break;
    }
}

}  // namespace

FXQFitResult FXQFitColumnWidths(const std::vector<FXQFitColumn>& columns, int32_t avail,
                                int32_t lastFit, int32_t room) {
    FXQFitResult result;
    result.widths.reserve(columns.size());
    int64_t sum = 0;
    int64_t stretch = 0;
    bool anyStretch = false;
    for (const FXQFitColumn& column : columns) {
        const int32_t w = column.hidden ? 0 : std::max(column.width, 0);
        result.widths.push_back(w);
        sum += w;
        if (TakesPart(column)) {
            anyStretch = true;
            stretch += w;
        }
    }
    if (!anyStretch) {
        result.shared = result.widths;
        return result;
    }
    result.fitted = true;
    if (avail != sum && avail != lastFit) {
        const int64_t delta = static_cast<int64_t>(avail) - sum;
        if (delta > 0) {
            Grow(columns, result.widths, delta, stretch);
        } else {
            Shrink(columns, result.widths, delta, stretch);
        }
    }
    result.shared = result.widths;
    // The remainder of the window width goes to the last stretchable column that can take it.
    int64_t current = 0;
    for (const int32_t w : result.widths) {
        current += w;
    }
    const int64_t rest = static_cast<int64_t>(room) - current;
    for (size_t i = columns.size(); i-- > 0;) {
        if (!TakesPart(columns[i])) {
            continue;
        }
        const int64_t w = result.widths[i] + rest;
        if (w >= 1 && w >= Floor(columns[i].contentWidth)) {
            result.widths[i] = static_cast<int32_t>(w);
            break;
        }
    }
    return result;
}
