// The integer midpoint walk of an ellipse, for the outlines and fills of the drawing contexts.
//
// The ellipse's box has its top left pixel at (x, y) and W x H pixels. The walk starts at the
// widest row (the centre row; for an even height the two middle rows) with the whole width and
// moves outwards: an x-move brings both sides one column in, a y-move takes the upper row one up
// and the lower row one down. A signed decision term E chooses: while it is negative the sides
// move in, else the rows move out. The outline is complete once the sides are less than 2 apart;
// the fill once the upper row has reached the box's top row. A fill step never moves the sides
// past each other: in a tall box of even width E can stay negative after the sides have met,
// and moving them on would not end; the row keeps the innermost width instead.
//
// With C and D the terms an x-move and a y-move apply, E after i x-moves and j y-moves is
//   E(i, j) = E0 + i * W * H^2 - H^2 * i * (i + 1) - j * D0 - W^2 * j * (j + 1),
// whatever their order; it rises with i (while the sides are 2 or more apart) and falls with j.
// So the column count i with which the walk arrives on row step j is the smallest i for which
// E(i, j - 1) is not negative, found by binary search, and every row can be drawn on its own:
// only the rows and columns that meet the clip are visited, however large the ellipse. The terms
// are 128-bit, which holds them for any 32-bit box.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/region/gr_rect.h"

class GrEllipse {
public:
    // w >= 1 and h >= 1.
    GrEllipse(int64_t x, int64_t y, int64_t w, int64_t h);

    // Calls point(x, y) once for every point the outline walk paints whose column and row lie
    // in `within`: before each step (right, upper) and, when the sides differ, (left, upper);
    // when the rows differ, the same two on the lower row.
    template <class Point>
    void outline(const GrRect& within, Point&& point) const {
        const int64_t last = lastOutlineStep();
        forEachRow(within, last, [&](int64_t step, int64_t row) {
            const int64_t a = arrival(step);
            const int64_t b = std::min(std::max(a, arrival(step + 1) - 1), innermost());
            // (left, row) for i in a..b, except where left and right coincide.
            const int64_t leftLast = (w_ % 2 == 1 && b == innermost()) ? b - 1 : b;
            run(within, x_ + a, x_ + leftLast, row, point);
            run(within, x_ + w_ - 1 - b, x_ + w_ - 1 - a, row, point);
        });
    }

    // Calls span(row, left, right) (both columns included) for every fill row that lies in the
    // rows of `within`; the columns are not cut.
    template <class Span>
    void fill(const GrRect& within, Span&& span) const {
        forEachRow(within, centreUpper_ - y_, [&](int64_t step, int64_t row) {
            const int64_t a = std::min(arrival(step), innermost());
            span(row, x_ + a, x_ + w_ - 1 - a);
        });
    }

    // The columns the sides have moved in on arrival at row step `step` (0 at the centre);
    // innermost() + 1 when the outline is complete before it.
    [[nodiscard]] int64_t arrival(int64_t step) const;
    // The step on whose row the outline walk completes.
    [[nodiscard]] int64_t lastOutlineStep() const;
    // The last column count of the outline: the sides are then less than 2 apart.
    [[nodiscard]] int64_t innermost() const { return (w_ - 1) / 2; }

private:
    using Wide = __int128;

    [[nodiscard]] Wide decision(int64_t i, int64_t j) const;

    // Calls row(step, row) for the upper row of every step 0..last and the lower row of every
    // step whose lower row is not the upper one, limited to the rows of `within`.
    template <class Row>
    void forEachRow(const GrRect& within, int64_t last, Row&& row) const {
        // upper = centreUpper - step lies in [y1, y2) for step in [centreUpper - y2 + 1,
        // centreUpper - y1]; lower = centreLower + step for step in [y1 - centreLower,
        // y2 - 1 - centreLower].
        const int64_t upperFirst = std::max<int64_t>(0, centreUpper_ - within.y2 + 1);
        const int64_t upperLast = std::min<int64_t>(last, centreUpper_ - within.y1);
        for (int64_t step = upperFirst; step <= upperLast; ++step) {
            row(step, centreUpper_ - step);
        }
        const int64_t firstLowerStep = centreLower_ == centreUpper_ ? 1 : 0;
        const int64_t lowerFirst =
            std::max<int64_t>(firstLowerStep, within.y1 - static_cast<int64_t>(centreLower_));
        const int64_t lowerLast = std::min<int64_t>(last, within.y2 - 1 - centreLower_);
        for (int64_t step = lowerFirst; step <= lowerLast; ++step) {
            row(step, centreLower_ + step);
        }
    }

    template <class Point>
    static void run(const GrRect& within, int64_t from, int64_t to, int64_t row, Point& point) {
        from = std::max<int64_t>(from, within.x1);
        to = std::min<int64_t>(to, int64_t{within.x2} - 1);
        for (int64_t x = from; x <= to; ++x) {
            point(x, row);
        }
    }

    int64_t x_;
    int64_t y_;
    int64_t w_;
    int64_t h_;
    int64_t centreUpper_;
    int64_t centreLower_;
    Wide e0_;
    Wide d0_;
    Wide wh2_;  // W * H^2
    Wide h2_;
    Wide w2_;
};
