// The ellipse walk's terms and its row-by-row form.
#include "graphics/context/gr_ellipse.h"

GrEllipse::GrEllipse(int64_t x, int64_t y, int64_t w, int64_t h) : x_(x), y_(y), w_(w), h_(h) {
    const int64_t centre = y + h / 2;
    const bool even = h % 2 == 0;
    centreLower_ = centre;
    centreUpper_ = even ? centre - 1 : centre;
    w2_ = Wide{w} * w;
    h2_ = Wide{h} * h;
    wh2_ = Wide{w} * h2_;
    d0_ = even ? 2 * w2_ : w2_;
    Wide e = (2 * Wide{w} - 1) * h2_;
    if (even) {
        e -= w2_;
    }
    // An arithmetic shift: it rounds toward minus infinity.
    e0_ = (e >> 2) - d0_;
}

GrEllipse::Wide GrEllipse::decision(int64_t i, int64_t j) const {
    return e0_ + i * wh2_ - h2_ * i * (Wide{i} + 1) - j * d0_ - w2_ * j * (Wide{j} + 1);
}

int64_t GrEllipse::arrival(int64_t step) const {
    if (step <= 0) {
        return 0;
    }
    // The sides move in while E is negative; E rises with every x-move up to innermost().
    int64_t lo = 0;
    int64_t hi = innermost() + 1;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (decision(mid, step - 1) >= 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

int64_t GrEllipse::lastOutlineStep() const {
    // The first step on whose row the walk reaches innermost(); it does so before it runs out
    // of rows, at the latest where E has fallen below 0 for every column count.
    auto completes = [this](int64_t step) {
        return std::max(arrival(step), arrival(step + 1) - 1) >= innermost();
    };
    int64_t lo = 0;
    int64_t hi = h_;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (completes(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}
