// Which part of an ellipse's box an arc or pie slice covers.
//
// Angles are in 1/64 degree, counter-clockwise from 3 o'clock; 23040 is a full turn and 5760 a
// quarter. An extent strictly between -23040 and 23040 gives the range start .. start + extent
// (a negative extent is turned around, the start reduced into 0 .. 23039); any other extent the
// whole ellipse. Quadrant q (0 to 7) covers q * 5760 to (q + 1) * 5760; its rectangle in the box
// is the upper right, upper left, lower left or lower right part for q mod 4 = 0, 1, 2, 3 (for
// odd sizes the middle column or row belongs to both halves).
//
// The arc region is the union of the rectangles of the quadrants wholly inside the range, and of
// the quadrants holding a start or end that is not a multiple of 5760, cut at that angle's
// boundary point so that the part of the curve inside the range remains (the ellipse is
// monotonic within a quadrant). The pie edges are, for each cut quadrant, the triangle between
// the quadrant's corner at the box centre, the boundary point and that point's projection onto
// the centre line bounding the range in that quadrant; where a start and an end cut the same
// quadrant, the triangle between the corner and the two boundary points (none for an extent of
// 0, whose slice has no area).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/region/gr_region.h"

class GrArcShape {
public:
    // The box's top left pixel is (x, y), W x H pixels (both >= 1).
    GrArcShape(int64_t x, int64_t y, int64_t w, int64_t h, int32_t start, int32_t extent);

    // The arc region within the clip.
    void arcRegion(const GrRegion& clip, GrRegion& out) const;
    // The pie edges within the clip, minus `arc`.
    void pieEdges(const GrRegion& clip, const GrRegion& arc, GrRegion& out) const;

    struct Point {
        int64_t x;
        int64_t y;
    };
    // Where the ray at `angle` leaves the box's ellipse, rounded to a pixel.
    [[nodiscard]] Point boundaryPoint(int64_t angle) const;

private:
    // Inclusive columns c1..c2 and rows r1..r2.
    struct Piece {
        int64_t c1;
        int64_t r1;
        int64_t c2;
        int64_t r2;
    };
    struct Triangle {
        Point a;
        Point b;
        Point c;
    };

    [[nodiscard]] Piece quadrant(int q) const;
    [[nodiscard]] Point centreCorner(int q) const;

    int64_t x_;
    int64_t y_;
    int64_t w_;
    int64_t h_;
    std::vector<Piece> pieces_;
    std::vector<Triangle> triangles_;
};
