// How a cursor's rectangle splits when it moves to an overlapping place of the same size: the
// part old and new have in common, and on each side the parts that only one of them covers, as
// a full-width horizontal strip and a vertical strip beside the common part.
#pragma once

#include <algorithm>

#include "graphics/region/gr_rect.h"

struct GrMovePieces {
    GrRect overlap;
    // Of the old rectangle outside the new one: to be erased.
    GrRect oldPieces[2];
    // Of the new rectangle outside the old one: to be saved from the screen.
    GrRect newPieces[2];
};

namespace gr_move_split {

inline GrRect Intersection(const GrRect& a, const GrRect& b) {
    const GrRect r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
                   std::min(a.y2, b.y2)};
    return r.isEmpty() ? GrRect{} : r;
}

// The parts of `from` that `to` (same size, overlapping) leaves uncovered.
inline void Uncovered(const GrRect& from, const GrRect& to, GrRect pieces[2]) {
    pieces[0] = pieces[1] = GrRect{};
    if (to.y1 > from.y1) {
        pieces[0] = GrRect{from.x1, from.y1, from.x2, to.y1};
    } else if (to.y2 < from.y2) {
        pieces[0] = GrRect{from.x1, to.y2, from.x2, from.y2};
    }
    const int32_t top = std::max(from.y1, to.y1);
    const int32_t bottom = std::min(from.y2, to.y2);
    if (to.x1 > from.x1) {
        pieces[1] = GrRect{from.x1, top, to.x1, bottom};
    } else if (to.x2 < from.x2) {
        pieces[1] = GrRect{to.x2, top, from.x2, bottom};
    }
}

}  // namespace gr_move_split

// The pieces of a move from `from` to `to`, which overlap and have the same size.
inline GrMovePieces SplitMove(const GrRect& from, const GrRect& to) {
    GrMovePieces pieces;
    pieces.overlap = gr_move_split::Intersection(from, to);
    gr_move_split::Uncovered(from, to, pieces.oldPieces);
    gr_move_split::Uncovered(to, from, pieces.newPieces);
    return pieces;
}
