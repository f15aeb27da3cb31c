/*
 * Resizes, joins, intersects and streams rectangles whose fields are signed 16-bit. Sums are
 * formed in 32 bits and narrowed by one helper at the end, so results wrap. Union and intersection
 * share a single edge computation; the in-place operators add rules for empty rectangles around
 * it, while the plain ones return its raw result.
 */
#include "toolkit/paint/fx_rectangle.h"

#include <algorithm>

#include "toolkit/stream/fx_stream.h"

namespace {

// Keeps the low 16 bits, so 32768 becomes -32768.
int16_t Wrap(int32_t value) {
    return static_cast<int16_t>(value);
}

// The bounding box of the two (outer), or their overlap.
FXRectangle Combined(const FXRectangle& a, const FXRectangle& b, bool outer) {
    // A bounding box takes the smaller left and top and the larger right and bottom; an overlap
    // swaps both choices.
    auto low = [outer](int32_t p, int32_t q) { return outer ? std::min(p, q) : std::max(p, q); };
    auto high = [outer](int32_t p, int32_t q) { return outer ? std::max(p, q) : std::min(p, q); };
    const int32_t x = low(a.x, b.x);
    const int32_t y = low(a.y, b.y);
    // Right and bottom are exclusive and stay in 32 bits, so 32767 + 10 is compared as 32777.
    const int32_t right = high(a.x + a.w, b.x + b.w);
    const int32_t bottom = high(a.y + a.h, b.y + b.h);
    return FXRectangle{Wrap(x), Wrap(y), Wrap(right - x), Wrap(bottom - y)};
}

}  // namespace

FXRectangle& FXRectangle::grow(int16_t d) {
    return grow(d, d, d, d);
}

FXRectangle& FXRectangle::grow(int16_t dx, int16_t dy) {
    return grow(dx, dx, dy, dy);
}

FXRectangle& FXRectangle::grow(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    x = Wrap(x - left);
    y = Wrap(y - top);
    w = Wrap(w + left + right);
    h = Wrap(h + top + bottom);
    return *this;
}

FXRectangle& FXRectangle::shrink(int16_t d) {
    return shrink(d, d, d, d);
}

FXRectangle& FXRectangle::shrink(int16_t dx, int16_t dy) {
    return shrink(dx, dx, dy, dy);
}

// Nothing is clamped: width 4 shrunk by 3 on each side becomes -2, which empty() reports as empty.
FXRectangle& FXRectangle::shrink(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    x = Wrap(x + left);
    y = Wrap(y + top);
    w = Wrap(w - left - right);
    h = Wrap(h - top - bottom);
    return *this;
}

FXRectangle& FXRectangle::operator+=(const FXRectangle& other) {
    // Tested first, so when both are empty this rectangle keeps its own position.
    if (other.empty()) {
        return *this;
    }
    *this = empty() ? other : Combined(*this, other, true);
    return *this;
}

FXRectangle& FXRectangle::operator*=(const FXRectangle& other) {
    *this = Combined(*this, other, false);
    if (empty()) {
        *this = FXRectangle{};
    }
    return *this;
}

bool FXRectangle::overlap(const FXRectangle& other) const {
    // Strict comparisons on exclusive edges: a right edge of 10 against a left edge of 10 answers
    // false.
    return other.x < x + w && other.y < y + h && x < other.x + other.w && y < other.y + other.h;
}

FXRectangle operator+(const FXRectangle& a, const FXRectangle& b) {
    return Combined(a, b, true);
}

FXRectangle operator*(const FXRectangle& a, const FXRectangle& b) {
    return Combined(a, b, false);
}

FXStream& operator<<(FXStream& store, const FXRectangle& rectangle) {
    const uint16_t fields[4] = {
        static_cast<uint16_t>(rectangle.x), static_cast<uint16_t>(rectangle.y),
        static_cast<uint16_t>(rectangle.w), static_cast<uint16_t>(rectangle.h)};
    return store.save(fields, 4);
}

FXStream& operator>>(FXStream& store, FXRectangle& rectangle) {
    uint16_t fields[4] = {0, 0, 0, 0};
    store.load(fields, 4);
    // A failed load leaves the caller's rectangle as it was.
    if (store.status() == FXStreamOK) {
        rectangle = FXRectangle{static_cast<int16_t>(fields[0]), static_cast<int16_t>(fields[1]),
                                static_cast<int16_t>(fields[2]), static_cast<int16_t>(fields[3])};
    }
    return store;
}
