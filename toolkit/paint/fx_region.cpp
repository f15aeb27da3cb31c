/*
 * Rectangle queries and set operators for regions, carried out by the graphics-layer region that
 * the object owns. The compound operators change the left side in place and return it, and the
 * binary operators run them on a copy.
 */
#include "toolkit/paint/fx_region.h"

bool FXRegion::contains(int32_t x, int32_t y, int32_t w, int32_t h) const {
    if (w <= 0 || h <= 0) {
        return false;
    }
    // Holds what is left of the rectangle once the region is taken away. For an L with arms of 10
    // x 2 and 2 x 10, the box 10 x 10 leaves an 8 x 8 corner, so the answer is false.
    GrRegion outside(GrRect{x, y, x + w, y + h});
    outside.subtract(region);
    return outside.isEmpty();
}

void FXRegion::bounds(FXRectangle& rect) const {
    if (region.isEmpty()) {
        rect = FXRectangle{};
        return;
    }
    GrRect box;
    region.bounds(box);
    // Results are 16-bit, so positions and extents up to 32767 come through unchanged.
    rect.x = static_cast<int16_t>(box.x1);
    rect.y = static_cast<int16_t>(box.y1);
    rect.w = static_cast<int16_t>(box.x2 - box.x1);
    rect.h = static_cast<int16_t>(box.y2 - box.y1);
}

FXRegion& FXRegion::offset(int32_t dx, int32_t dy) {
    region.offset(dx, dy);
    return *this;
}

// A region combined with itself is answered here, so the layer never reads what it writes.
FXRegion& FXRegion::operator+=(const FXRegion& other) {
    if (&other == this) {
        return *this;
    }
    region.unite(other.region);
    return *this;
}

FXRegion& FXRegion::operator*=(const FXRegion& other) {
    if (&other == this) {
        return *this;
    }
    region.intersect(other.region);
    return *this;
}

FXRegion& FXRegion::operator-=(const FXRegion& other) {
    if (&other == this) {
        region.clear();
        return *this;
    }
    region.subtract(other.region);
    return *this;
}

// What only the other holds, added to what only this one holds.
FXRegion& FXRegion::operator^=(const FXRegion& other) {
    if (&other == this) {
        region.clear();
        return *this;
    }
    // Taken before this region changes, because the second subtraction needs the untouched other
    // and the first needs the untouched left side. With pixels {1, 2} and {2, 3} the halves are
    // {3} and {1}, and their union is {1, 3}.
    FXRegion onlyOther(other);
    onlyOther -= *this;
    *this -= other;
    *this += onlyOther;
    return *this;
}
