// FXRegion: a clip or damage region of the toolkit, one graphics-layer region it owns and works
// on: a list of y-bands with x spans. A value type: copies copy the bands.
#pragma once

#include <cstdint>

#include "graphics/region/gr_region.h"
#include "toolkit/paint/fx_rectangle.h"

class FXRegion {
public:
    FXRegion() = default;
    // The rectangle from (x, y) to (x + w, y + h), the far edges excluded.
    FXRegion(int32_t x, int32_t y, int32_t w, int32_t h) : region(GrRect{x, y, x + w, y + h}) {}
    explicit FXRegion(const FXRectangle& rect) : FXRegion(rect.x, rect.y, rect.w, rect.h) {}

    bool empty() const { return region.isEmpty(); }
    bool contains(int32_t x, int32_t y) const { return region.contains(x, y); }
    // Whether every pixel of the rectangle lies in the region; an empty rectangle is in none.
    bool contains(int32_t x, int32_t y, int32_t w, int32_t h) const;
    // The bounding rectangle of the pixels; all zero for an empty region.
    void bounds(FXRectangle& rect) const;
    FXRegion& offset(int32_t dx, int32_t dy);

    FXRegion& operator+=(const FXRegion& other);
    FXRegion& operator*=(const FXRegion& other);
    FXRegion& operator-=(const FXRegion& other);
    FXRegion& operator^=(const FXRegion& other);
    friend FXRegion operator+(FXRegion a, const FXRegion& b) { return a += b; }
    friend FXRegion operator*(FXRegion a, const FXRegion& b) { return a *= b; }
    friend FXRegion operator-(FXRegion a, const FXRegion& b) { return a -= b; }
    friend FXRegion operator^(FXRegion a, const FXRegion& b) { return a ^= b; }
    // The same pixels, whatever the band lists.
    friend bool operator==(const FXRegion& a, const FXRegion& b) {
        return (a - b).empty() && (b - a).empty();
    }

    GrRegion region;
};
