// Coordinates on the 32-bit plane of the drawing contexts. Points and rectangles moved by an
// origin are computed in 64 bits, so that far-apart coordinates neither overflow nor wrap; what
// lies outside the plane cannot be on any surface and is dropped.
#pragma once

#include <cstdint>
#include <limits>

#include "graphics/region/gr_region.h"

namespace gr_plane {

inline constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

inline int32_t Clamp(int64_t v) {
    return static_cast<int32_t>(v < kMin ? kMin : v > kMax ? kMax : v);
}

inline bool OnPlane(int64_t v) {
    return v >= kMin && v <= kMax;
}

// The rectangle with each edge clamped to the plane; what it loses holds no pixel of a surface.
inline GrRect ClampRect(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    return GrRect{Clamp(x1), Clamp(y1), Clamp(x2), Clamp(y2)};
}

// Moves the region by (dx, dy); the part that would leave the plane is dropped first.
void MoveRegion(GrRegion& region, int64_t dx, int64_t dy);

// True when the region holds the point; points off the plane are in no region.
inline bool Contains(const GrRegion& region, int64_t x, int64_t y) {
    return OnPlane(x) && OnPlane(y) &&
           region.contains(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

}  // namespace gr_plane
