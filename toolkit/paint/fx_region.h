// FXRegion: a clip or damage region of the toolkit, one graphics-layer region it owns and works
// on. Only what the drawing state and the windows' valid regions need is here so far.
#pragma once

#include "graphics/region/gr_region.h"

class FXRegion {
public:
    FXRegion() = default;
    FXRegion(int32_t x, int32_t y, int32_t w, int32_t h) : region(GrRect{x, y, x + w, y + h}) {}

    bool empty() const { return region.isEmpty(); }

    GrRegion region;
};
