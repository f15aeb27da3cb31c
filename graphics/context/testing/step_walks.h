// The line and ellipse walks taken one step at a time, exactly as the drawing rules state them,
// on an unbounded plane. The drawing code reaches the same pixels by formulas that skip to the
// part inside the clip; these walks are what it is checked against, for sizes that can be walked.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace gr_testing {

using Pixel64 = std::pair<int64_t, int64_t>;  // x, y

// Both points already moved by the origin. Straight lines (equal x or y) give their whole run.
std::vector<Pixel64> StepLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// The box's top left pixel (x, y), W x H pixels (both >= 1).
struct StepEllipse {
    std::vector<Pixel64> outline;  // points in the order the walk paints them
    // Fill rows: row, left, right (both included), in the order they are filled.
    struct Span {
        int64_t row;
        int64_t left;
        int64_t right;
    };
    std::vector<Span> fill;
    // Set when a fill step would have moved the sides past each other: as the rule is written
    // the step then never ends (E only falls further). The sides stop at the middle instead.
    bool fillStoppedAtTheMiddle = false;
};
StepEllipse WalkEllipse(int64_t x, int64_t y, int64_t w, int64_t h);

}  // namespace gr_testing
