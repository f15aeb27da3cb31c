// The step-by-step line and ellipse walks.
#include "graphics/context/testing/step_walks.h"

#include <cstdlib>

namespace gr_testing {

// Walks lines and ellipses pixel by pixel with integer error terms, with no clipping. StepLine
// goes from the upper point to the lower, so its pixels may come in the reverse order of its
// arguments. WalkEllipse runs two walks from one starting state, both from the middle rows
// outwards: one lists outline points, the other one span per row.
std::vector<Pixel64> StepLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    std::vector<Pixel64> pixels;
    int64_t x = x1;
    int64_t y = y1;
    int64_t ex = x2;
    int64_t ey = y2;
    if (y2 < y1) {
        std::swap(x, ex);
        std::swap(y, ey);
    }
    const int64_t d = ex >= x ? 1 : -1;
    const int64_t w = std::llabs(ex - x) + 1;
    const int64_t h = ey - y + 1;
    if (w == 1 || h == 1) {
        for (int64_t py = std::min(y, ey); py <= std::max(y, ey); ++py) {
            for (int64_t px = std::min(x, ex); px <= std::max(x, ex); ++px) {
                pixels.push_back({px, py});
            }
        }
        return pixels;
    }
    int64_t acc = 0;
    // Each column adds h, and a full w moves down a row. From (0,0) to (4,1), w = 5 and h = 2: acc
    // goes 2, 4, 6, so columns 0 to 2 stay on row 0 and columns 3 and 4 fall on row 1.
    if (w >= h) {
        for (;;) {
            pixels.push_back({x, y});
            if (x == ex) {
                break;
            }
            acc += h;
            x += d;
            if (acc >= w) {
                acc -= w;
                y += 1;
            }
        }
        return pixels;
    }
    for (;;) {
        pixels.push_back({x, y});
        y += 1;
        if (y > ey) {
            break;
        }
        acc += w;
        if (acc >= h) {
            acc -= h;
            x += d;
        }
    }
    return pixels;
}

// The error terms are 128 bits wide because products such as w * h * h outgrow 64 bits for large
// boxes.
StepEllipse WalkEllipse(int64_t x, int64_t y, int64_t w, int64_t h) {
    using Wide = __int128;
    StepEllipse result;
    // Both walks start from the same state.
    struct State {
        int64_t left;
        int64_t right;
        int64_t upper;
        int64_t lower;
        Wide a;
        Wide b;
        Wide c;
        Wide d;
        Wide e;
    };
    State start;
    start.left = x;
    start.right = x + w - 1;
    const int64_t centre = y + h / 2;
    start.upper = start.lower = centre;
    const bool even = h % 2 == 0;
    // An even height has two middle rows: y = 0 and h = 4 start at rows 1 and 2, while h = 5
    // starts with both on row 2.
    if (even) {
        start.upper = centre - 1;
    }
    start.a = Wide{w} * w;
    start.b = Wide{h} * h;
    start.c = Wide{w} * h * h;
    start.d = even ? 2 * Wide{w} * w : Wide{w} * w;
    start.e = (2 * Wide{w} - 1) * h * h - (even ? Wide{w} * w : 0);
    // A 3 x 3 box gives (45 >> 2) - 9 = 2, so its first step leaves the sides alone and only moves
    // out a row.
    start.e = (start.e >> 2) - start.d;
    start.a = 2 * Wide{w} * w;
    start.b = 2 * Wide{h} * h;

    State s = start;
    for (;;) {
        result.outline.push_back({s.right, s.upper});
        if (s.left != s.right) {
            result.outline.push_back({s.left, s.upper});
        }
        if (s.lower != s.upper) {
            result.outline.push_back({s.left, s.lower});
            if (s.left != s.right) {
                result.outline.push_back({s.right, s.lower});
            }
        }
        if (s.right - s.left < 2) {
            break;
        }
        if (s.e < 0) {
            s.left += 1;
            s.right -= 1;
            s.c -= s.b;
            s.e += s.c;
            // Still negative means the sides move again before the rows do, so the next pass
            // paints more points on the same rows.
            if (s.e < 0) {
                continue;
            }
        }
        s.upper -= 1;
        s.lower += 1;
        s.d += s.a;
        s.e -= s.d;
    }

    s = start;
    for (;;) {
        result.fill.push_back({s.upper, s.left, s.right});
        if (s.lower != s.upper) {
            result.fill.push_back({s.lower, s.left, s.right});
        }
        if (y >= s.upper) {
            break;
        }
        // Unlike the outline, this takes all the side steps before the next row, so each row gets
        // a single span.
        while (s.e < 0) {
            if (s.right - s.left < 2) {
                result.fillStoppedAtTheMiddle = true;
                // Leaves only the inner loop; the remaining rows are still filled, at the width
                // reached.
                break;
            }
            s.left += 1;
            s.right -= 1;
            s.c -= s.b;
            s.e += s.c;
        }
        s.upper -= 1;
        s.lower += 1;
        s.d += s.a;
        s.e -= s.d;
    }
    return result;
}

}  // namespace gr_testing
