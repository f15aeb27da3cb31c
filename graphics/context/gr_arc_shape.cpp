// The quadrant rectangles, their cuts and the pie-edge triangles of an arc.
#include "graphics/context/gr_arc_shape.h"

#include <algorithm>
#include <cmath>

#include "graphics/context/gr_plane.h"

namespace {

// Splits an arc into rectangles and triangles once, in the constructor, and turns them into
// clipped regions on request. The angle range is normalised and cut at the quarter turns; a
// quadrant inside it gives its whole rectangle, and one cut by an end gives a smaller rectangle
// plus a triangle towards the centre. arcRegion unites the rectangles, and pieEdges rasterises the
// triangles and removes what the arc region already covers, so it takes that region as input. The
// curve between the two end points is not followed here.
constexpr int64_t kTurn = 23040;
constexpr int64_t kQuarter = 5760;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Rounds toward plus infinity; the divisor is positive.
__int128 CeilDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    // Division truncates toward zero, which already rounds a negative quotient up: -7 / 2 gives
    // -3, while 7 / 2 gives 3 and needs the step to 4.
    if (a % b != 0 && a > 0) {
        ++q;
    }
    return q;
}

// The columns [from, to] of row `row` clipped to the box, united into `out`.
void AddRowSpan(GrRegion& out, const GrRect& box, int64_t row, int64_t from, int64_t to) {
    // Only columns are clipped; the caller keeps row inside the box, which also makes the
    // narrowing casts below fit.
    from = std::max<int64_t>(from, box.x1);
    to = std::min<int64_t>(to, int64_t{box.x2} - 1);
    if (from > to) {
        return;
    }
    out.unite(GrRect{static_cast<int32_t>(from), static_cast<int32_t>(row),
                     static_cast<int32_t>(to + 1), static_cast<int32_t>(row + 1)});
}

}  // namespace

GrArcShape::GrArcShape(int64_t x, int64_t y, int64_t w, int64_t h, int32_t start, int32_t extent)
    : x_(x), y_(y), w_(w), h_(h) {
    int64_t from = 0;
    int64_t to = kTurn;
    // A full turn or more, in either direction, keeps the range 0 to kTurn: four whole quadrants,
    // no cuts, and start plays no part.
    if (extent > -kTurn && extent < kTurn) {
        from = start;
        int64_t length = extent;
        if (length < 0) {
            from += length;
            length = -length;
        }
        // Wraps the start into 0 to 23039, negative values too. Start 2880 with extent -5760 gives
        // from -2880, which becomes 20160, and to becomes 25920.
        from = from >= 0 ? from % kTurn : kTurn - 1 - (-from - 1) % kTurn;
        to = from + length;
    }
    // An end on a quarter turn needs no cut, because the quadrant rectangles already meet there.
    const bool startCut = from % kQuarter != 0;
    const bool endCut = to % kQuarter != 0;
    const int startQuadrant = static_cast<int>(from / kQuarter);
    const int endQuadrant = static_cast<int>(to / kQuarter);
    const Point p = boundaryPoint(from);
    const Point e = boundaryPoint(to);
    // Runs over two turns, since to can reach 46078. From 100 to 23100, quadrant 0 is cut by the
    // start and quadrant 4, the same corner of the box, by the end, giving two separate pieces.
    for (int q = 0; q < 8; ++q) {
        const int64_t qStart = q * kQuarter;
        if (from <= qStart && qStart + kQuarter <= to) {
            pieces_.push_back(quadrant(q));
            continue;
        }
        const bool cutsStart = startCut && q == startQuadrant;
        const bool cutsEnd = endCut && q == endQuadrant;
        if (!cutsStart && !cutsEnd) {
            continue;
        }
        const int k = q % 4;
        Piece piece = quadrant(q);
        // A start keeps the side towards the quadrant's end, an end the side towards its start.
        if (cutsStart) {
            // Angles grow counterclockwise from the right: columns fall in quadrants 0 and 1 and
            // rise in 2 and 3, rows fall in 0 and 3 and rise in 1 and 2. What follows a start in
            // quadrant 0 thus lies left of and above p.
            if (k == 0 || k == 1) {
                piece.c2 = std::min(piece.c2, p.x);
            } else {
                piece.c1 = std::max(piece.c1, p.x);
            }
            if (k == 0 || k == 3) {
                piece.r2 = std::min(piece.r2, p.y);
            } else {
                piece.r1 = std::max(piece.r1, p.y);
            }
        }
        if (cutsEnd) {
            if (k == 0 || k == 1) {
                piece.c1 = std::max(piece.c1, e.x);
            } else {
                piece.c2 = std::min(piece.c2, e.x);
            }
            if (k == 0 || k == 3) {
                piece.r1 = std::max(piece.r1, e.y);
            } else {
                piece.r2 = std::min(piece.r2, e.y);
            }
        }
        pieces_.push_back(piece);
        // The triangle between the centre, the boundary point and the centre line that bounds
        // the range: vertical for a start in quadrants 0 and 2 and an end in 1 and 3.
        const Point corner = centreCorner(k);
        // Both ends in one quadrant leave a slice between two slanted edges, so one triangle
        // through both boundary points replaces the two with a centre line.
        if (cutsStart && cutsEnd) {
            // A slice of extent 0 has no area: at most its boundary point remains.
            if (from != to) {
                triangles_.push_back({corner, p, e});
            }
            continue;
        }
        const Point cut = cutsStart ? p : e;
        const bool vertical = (k % 2 == 0) == cutsStart;
        const Point projection = vertical ? Point{corner.x, cut.y} : Point{cut.x, corner.y};
        triangles_.push_back({corner, cut, projection});
    }
}

// An odd size shares its middle column or row between neighbours: width 5 gives left columns 0 to
// 2 and right columns 2 to 4, width 4 gives 0 to 1 and 2 to 3.
GrArcShape::Piece GrArcShape::quadrant(int q) const {
    const int64_t leftEnd = x_ + (w_ + 1) / 2 - 1;
    const int64_t rightStart = x_ + w_ / 2;
    const int64_t upperEnd = y_ + (h_ + 1) / 2 - 1;
    const int64_t lowerStart = y_ + h_ / 2;
    const int k = q % 4;
    const bool right = k == 0 || k == 3;
    const bool upper = k == 0 || k == 1;
    return Piece{right ? rightStart : x_, upper ? y_ : lowerStart, right ? x_ + w_ - 1 : leftEnd,
                 upper ? upperEnd : y_ + h_ - 1};
}

// The pixel of quadrant k nearest the centre; it must use the same halving as quadrant() so that
// triangles and rectangles meet.
GrArcShape::Point GrArcShape::centreCorner(int k) const {
    const bool right = k == 0 || k == 3;
    const bool upper = k == 0 || k == 1;
    return Point{right ? x_ + w_ / 2 : x_ + (w_ + 1) / 2 - 1,
                 upper ? y_ + (h_ + 1) / 2 - 1 : y_ + h_ / 2};
}

GrArcShape::Point GrArcShape::boundaryPoint(int64_t angle) const {
    const long double a = static_cast<long double>(angle) * kPi / 11520.0L;
    // The added 1 becomes half a pixel, so the cast rounds to the nearest column. Width 11 gives
    // 10.5, column 10, at angle 0 and 0.5, column 0, at 11520.
    const long double dx = (static_cast<long double>(w_ - 1) * (std::cos(a) + 1) + 1) / 2;
    const long double dy = (static_cast<long double>(h_ - 1) * (1 - std::sin(a)) + 1) / 2;
    return Point{x_ + static_cast<int64_t>(dx), y_ + static_cast<int64_t>(dy)};
}

void GrArcShape::arcRegion(const GrRegion& clip, GrRegion& out) const {
    // Cleared before clip is read, so out must not be the same object as clip.
    out.clear();
    GrRect box;
    clip.bounds(box);
    for (const Piece& piece : pieces_) {
        const GrRect r = gr_plane::ClampRect(
            std::max<int64_t>(piece.c1, box.x1), std::max<int64_t>(piece.r1, box.y1),
            std::min<int64_t>(piece.c2 + 1, box.x2), std::min<int64_t>(piece.r2 + 1, box.y2));
        if (!r.isEmpty()) {
            out.unite(r);
        }
    }
    // The pieces were limited only to the bounds of clip, which may itself have gaps or steps.
    out.intersect(clip);
}

void GrArcShape::pieEdges(const GrRegion& clip, const GrRegion& arc, GrRegion& out) const {
    out.clear();
    GrRect box;
    clip.bounds(box);
    for (const Triangle& t : triangles_) {
        const Point v[3] = {t.a, t.b, t.c};
        // Limiting the rows to the box keeps the work bounded by the clip, however large the arc
        // is.
        const int64_t top = std::max<int64_t>({std::min({v[0].y, v[1].y, v[2].y}), box.y1});
        const int64_t bottom =
            std::min<int64_t>({std::max({v[0].y, v[1].y, v[2].y}), int64_t{box.y2} - 1});
        for (int64_t row = top; row <= bottom; ++row) {
            // Each side is stepped like a polygon edge from its upper end: on row y0 + k it
            // lies at x0 + ceil(k * (x1 - x0) / (y1 - y0)); a flat side gives both its ends.
            int64_t left = INT64_MAX;
            int64_t right = INT64_MIN;
            for (int s = 0; s < 3; ++s) {
                Point p0 = v[s];
                Point p1 = v[(s + 1) % 3];
                if (p0.y > p1.y) {
                    std::swap(p0, p1);
                }
                if (row < p0.y || row > p1.y) {
                    continue;
                }
                // Taken apart because the division below would be by zero.
                if (p0.y == p1.y) {
                    left = std::min({left, p0.x, p1.x});
                    right = std::max({right, p0.x, p1.x});
                    continue;
                }
                // The product is formed in 128 bits so that large arcs cannot overflow it. From
                // (0,0) to (3,2), row 1 lies at ceil(3 / 2) = 2; towards (-3,2) it lies at -1.
                const int64_t x = p0.x + static_cast<int64_t>(CeilDiv(
                                             __int128{row - p0.y} * (p1.x - p0.x), p1.y - p0.y));
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (left <= right) {
                AddRowSpan(out, box, row, left, right);
            }
        }
    }
    out.intersect(clip);
    // Leaves the two regions disjoint, so no pixel belongs to both the arc and its edges.
    out.subtract(arc);
}
