// The walk of a slanted line, started at the first pixel that can lie in the box.
#include "graphics/context/gr_line_walk.h"

#include <algorithm>

namespace {

using Wide = __int128;

// Rounds toward plus infinity; the divisor is positive.
Wide CeilDiv(Wide a, Wide b) {
    Wide q = a / b;
    if (a % b != 0 && a > 0) {
        ++q;
    }
    return q;
}

Wide FloorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if (a % b != 0 && a < 0) {
        --q;
    }
    return q;
}

}  // namespace

GrLineWalk::GrLineWalk(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const GrRect& box) {
    direction_ = x1 >= x0 ? 1 : -1;
    const int64_t w = (x1 >= x0 ? x1 - x0 : x0 - x1) + 1;
    const int64_t h = y1 - y0 + 1;
    xMajor_ = w >= h;
    majorCount_ = xMajor_ ? w : h;
    minorCount_ = xMajor_ ? h : w;
    // Along the major axis the pixel moves by majorStep per index, across it by minorStep per
    // change of floor(k * minor / major).
    const int64_t majorStart = xMajor_ ? x0 : y0;
    const int64_t minorStart = xMajor_ ? y0 : x0;
    const int64_t majorStep = xMajor_ ? direction_ : 1;
    const int64_t minorStep = xMajor_ ? 1 : direction_;
    const int64_t majorLo = xMajor_ ? box.x1 : box.y1;
    const int64_t majorHi = (xMajor_ ? box.x2 : box.y2) - 1;
    const int64_t minorLo = xMajor_ ? box.y1 : box.x1;
    const int64_t minorHi = (xMajor_ ? box.y2 : box.x2) - 1;
    // Indices whose major coordinate lies in the box.
    Wide first = majorStep > 0 ? Wide{majorLo} - majorStart : Wide{majorStart} - majorHi;
    Wide last = majorStep > 0 ? Wide{majorHi} - majorStart : Wide{majorStart} - majorLo;
    // Indices whose minor offset floor(k * n / N) lies in [a, b].
    const Wide a = minorStep > 0 ? Wide{minorLo} - minorStart : Wide{minorStart} - minorHi;
    const Wide b = minorStep > 0 ? Wide{minorHi} - minorStart : Wide{minorStart} - minorLo;
    first = std::max({first, CeilDiv(a * majorCount_, minorCount_), Wide{0}});
    last = std::min({last, CeilDiv((b + 1) * majorCount_, minorCount_) - 1, Wide{majorCount_ - 1}});
    if (first > last) {
        return;
    }
    step_ = static_cast<int64_t>(first);
    last_ = static_cast<int64_t>(last);
    const Wide product = Wide{step_} * minorCount_;
    const int64_t offset = static_cast<int64_t>(FloorDiv(product, majorCount_));
    acc_ = static_cast<int64_t>(product - Wide{offset} * majorCount_);
    major_ = majorStart + majorStep * step_;
    minor_ = minorStart + minorStep * offset;
}

bool GrLineWalk::next(int32_t& x, int32_t& y) {
    if (step_ > last_) {
        return false;
    }
    x = static_cast<int32_t>(xMajor_ ? major_ : minor_);
    y = static_cast<int32_t>(xMajor_ ? minor_ : major_);
    ++step_;
    // The major coordinate of an x-major line moves in the x direction, of a y-major line down;
    // the minor one of an x-major line moves down, of a y-major line in the x direction.
    major_ += xMajor_ ? direction_ : 1;
    acc_ += minorCount_;
    if (acc_ >= majorCount_) {
        acc_ -= majorCount_;
        minor_ += xMajor_ ? 1 : direction_;
    }
    return true;
}
