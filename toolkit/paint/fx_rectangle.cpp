#include "toolkit/paint/fx_rectangle.h"

#include <algorithm>

#include "toolkit/util/fx_stream.h"

namespace {

int16_t Wrap(int32_t value) {
    return static_cast<int16_t>(value);
}

// The bounding box of the two, or their overlap.
FXRectangle Bounds(const FXRectangle& a, const FXRectangle& b) {
    const int32_t x = std::min(a.x, b.x);
    const int32_t y = std::min(a.y, b.y);
    const int32_t right = std::max(a.x + a.w, b.x + b.w);
    const int32_t bottom = std::max(a.y + a.h, b.y + b.h);
    return FXRectangle{Wrap(x), Wrap(y), Wrap(right - x), Wrap(bottom - y)};
}

FXRectangle Overlap(const FXRectangle& a, const FXRectangle& b) {
    const int32_t x = std::max(a.x, b.x);
    const int32_t y = std::max(a.y, b.y);
    const int32_t right = std::min(a.x + a.w, b.x + b.w);
    const int32_t bottom = std::min(a.y + a.h, b.y + b.h);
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

FXRectangle& FXRectangle::shrink(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    x = Wrap(x + left);
    y = Wrap(y + top);
    w = Wrap(w - left - right);
    h = Wrap(h - top - bottom);
    return *this;
}

FXRectangle& FXRectangle::operator+=(const FXRectangle& other) {
    if (other.empty()) {
        return *this;
    }
    *this = empty() ? other : Bounds(*this, other);
    return *this;
}

FXRectangle& FXRectangle::operator*=(const FXRectangle& other) {
    *this = Overlap(*this, other);
    if (empty()) {
        *this = FXRectangle{};
    }
    return *this;
}

bool FXRectangle::overlap(const FXRectangle& other) const {
    return other.x < x + w && other.y < y + h && x < other.x + other.w && y < other.y + other.h;
}

FXRectangle operator+(const FXRectangle& a, const FXRectangle& b) {
    return Bounds(a, b);
}

FXRectangle operator*(const FXRectangle& a, const FXRectangle& b) {
    return Overlap(a, b);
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
    if (store.status() == FXStreamOK) {
        rectangle = FXRectangle{static_cast<int16_t>(fields[0]), static_cast<int16_t>(fields[1]),
                                static_cast<int16_t>(fields[2]), static_cast<int16_t>(fields[3])};
    }
    return store;
}
