// The part of a rectangle an image operation may touch, given the image it reads from or writes
// into: the clipped operations cut the rectangle to what the image covers from the source point,
// and the unclipped ones clamp it to the surface and the image.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/region/gr_rect.h"

namespace gr_image_area {

// Clipped operations. `to` (relative coordinates) has its top left pixel at (sourceX, sourceY) of
// an image of width x height; the columns and rows whose source pixel lies outside the image
// are cut off, and the source point moves with the rectangle's top left corner. False when
// nothing is left.
inline bool CutToImage(GrRect& to, int32_t& sourceX, int32_t& sourceY, int32_t width,
                       int32_t height) {
    if (to.isEmpty()) {
        return false;
    }
    // Column c of the rectangle shows source column sourceX + (c - x1).
    const int64_t x1 = std::max<int64_t>(to.x1, int64_t{to.x1} - sourceX);
    const int64_t x2 = std::min<int64_t>(to.x2, int64_t{to.x1} - sourceX + width);
    const int64_t y1 = std::max<int64_t>(to.y1, int64_t{to.y1} - sourceY);
    const int64_t y2 = std::min<int64_t>(to.y2, int64_t{to.y1} - sourceY + height);
    if (x2 <= x1 || y2 <= y1) {
        return false;
    }
    // Both edges lie between the old ones, so they stay 32-bit values.
    sourceX = static_cast<int32_t>(sourceX + (x1 - to.x1));
    sourceY = static_cast<int32_t>(sourceY + (y1 - to.y1));
    to = GrRect{static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                static_cast<int32_t>(y2)};
    return true;
}

// Unclipped operations, in surface coordinates: x1 and y1 raised to 0, x2 and y2 lowered to the
// surface's width and height, then to x1 + image width - source x and y1 + image height - source
// y; the source point does not follow the first clamp. A negative source point (which the
// cursors never pass) gives up the columns or rows before the image. False when nothing is left.
inline bool ClampDirect(GrRect& to, int32_t& sourceX, int32_t& sourceY, int32_t surfaceWidth,
                        int32_t surfaceHeight, int32_t imageWidth, int32_t imageHeight) {
    int64_t x1 = std::max(to.x1, 0);
    int64_t y1 = std::max(to.y1, 0);
    int64_t x2 = std::min(to.x2, surfaceWidth);
    int64_t y2 = std::min(to.y2, surfaceHeight);
    x2 = std::min<int64_t>(x2, x1 + imageWidth - sourceX);
    y2 = std::min<int64_t>(y2, y1 + imageHeight - sourceY);
    int64_t sx = sourceX;
    int64_t sy = sourceY;
    if (sx < 0) {
        x1 -= sx;
        sx = 0;
    }
    if (sy < 0) {
        y1 -= sy;
        sy = 0;
    }
    if (x2 <= x1 || y2 <= y1) {
        return false;
    }
    sourceX = static_cast<int32_t>(sx);
    sourceY = static_cast<int32_t>(sy);
    to = GrRect{static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                static_cast<int32_t>(y2)};
    return true;
}

}  // namespace gr_image_area
