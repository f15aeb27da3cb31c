// The pixels of a slanted line, walked only where they can meet a box.
//
// The line runs from its start (the end point with the smaller y) to its end; W and H are the
// pixel counts of its bounding box (|dx| + 1, |dy| + 1). An x-major line (W >= H) has pixel i at
// (start x + d * i, start y + floor(i * H / W)) for i = 0 .. W - 1, d being the x direction; a
// y-major line has pixel j at (start x + d * floor(j * W / H), start y + j). These are the pixels
// of the walk that adds H (or W) to an accumulator per step and moves the minor coordinate when
// the accumulator reaches W (or H). The walk here starts at the first pixel that can fall into
// the box and stops after the last, so a line whose ends lie 2^32 apart costs no more than the
// box is wide or high. All arithmetic is 64-bit, or 128-bit where products may need it.
#pragma once

#include <cstdint>

#include "graphics/region/gr_rect.h"

class GrLineWalk {
public:
    // (x0, y0) is the start, y1 >= y0; W >= 2 and H >= 2 (straight lines are drawn as runs).
    GrLineWalk(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const GrRect& box);

    // The next pixel inside the box's columns and rows, in walk order; false after the last.
    bool next(int32_t& x, int32_t& y);

private:
    int64_t major_ = 0;  // the pixel's coordinate along the major axis
    int64_t minor_ = 0;  // and across it
    int64_t step_ = 0;   // index of the next pixel
    int64_t last_ = -1;  // index of the last pixel to give
    int64_t acc_ = 0;    // accumulator, below the major count
    int64_t majorCount_ = 0;
    int64_t minorCount_ = 0;
    int64_t direction_ = 1;  // of x
    bool xMajor_ = true;
};
