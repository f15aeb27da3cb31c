// The rows of a filled convex polygon: two edge walkers leave the top vertex (the first point
// with the smallest y), one backwards through the points and one forwards, and each row runs from
// the smaller walker x (included) to the larger (excluded). The shape is taken as convex: only
// these two chains are followed.
//
// An edge from (x0, y0) to (x1, y1) lies on row y0 + k at x0 + ceil(k * (x1 - x0) / (y1 - y0)),
// stepped row by row with an error term. A walker whose edge ends on or above the current row
// moves on to its next vertex before its step is computed, so a flat edge is never stepped and
// never divides by zero; the new edge starts on the current row at the reached vertex's x. The
// fill ends when the backward walker would move on to the vertex the forward walker is heading
// for.
#pragma once

#include <cstdint>
#include <vector>

class GrPolygonWalk {
public:
    struct Point {
        int64_t x;
        int64_t y;
    };

    // At least three points.
    explicit GrPolygonWalk(std::vector<Point> points);

    // The next row and its columns [x1, x2); false when the fill has ended.
    bool next(int64_t& row, int64_t& x1, int64_t& x2);

private:
    struct Walker {
        int32_t to = 0;  // the vertex it heads for
        int64_t x = 0;
        int64_t step = 0;
        int64_t remainder = 0;
        int64_t error = 0;
        int64_t rows = 0;  // y1 - y0 of its edge
        bool stepped = false;
    };

    // Moves past the edges that end on or above the current row; false when the backward walker
    // meets the forward walker's vertex.
    bool settle(Walker& walker, int32_t direction, const Walker* other);
    void startEdge(Walker& walker, int32_t reached);
    void computeStep(Walker& walker) const;
    static void advance(Walker& walker);
    [[nodiscard]] int32_t neighbour(int32_t index, int32_t direction) const;

    std::vector<Point> points_;
    Walker backward_;
    Walker forward_;
    int64_t row_ = 0;
    bool started_ = false;
    bool ended_ = false;
};
