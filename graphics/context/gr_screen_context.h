// The screen contexts: drawing straight into the framebuffer through the same algorithms as the
// image contexts. Declared here; the framebuffer display defines them.
//
// GrScreenContextBase differs from the image base in these points: pixel (x, y) lies at the
// framebuffer address + y * line length + x * bytes per pixel; every operation that touches the
// framebuffer runs inside the screen-drawing bracket (beginDraw / endDraw around GrBeginDraw and
// GrEndDraw), so that the mouse cursor is taken off where the drawing goes; the stipple's phase is
// the point given moved by the origin, so that a window's stipple lines up with the window; the
// visible region and base position are fixed at creation, and there are no image-only
// operations.
//
// The six instances, one per video mode:
//   GrGenericContext<GrSurface4, GrColors4>                                      4 bits, planar
//   GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface8>, GrColors8>   8 bits
//   the same with GrSurface16 and GrColors15 or GrColors16                       15 and 16 bits
//   the same with GrSurface24 and GrColors24                                     24 bits
//   the same with GrSurface32 and GrColors24                                     32 bits, 24 used
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/context/gr_context.h"
#include "graphics/context/gr_stipple.h"
#include "graphics/region/gr_region.h"

class GrScreenContextBase : public GrContext {
public:
    // Clip = visible region = the region; base = origin = (x, y).
    GrScreenContextBase(const GrRegion& visible, int32_t x, int32_t y);

    void setClipRegion(const GrRegion& region) override;
    void getClipRegion(GrRegion& out) const override;
    void excludeClipRectangle(const GrRect& rect) override;
    void excludeClipRegion(const GrRegion& region) override;
    void resetClip() override;
    void setOrigin(int32_t x, int32_t y) override;
    void getOrigin(int32_t& x, int32_t& y) const override;
    void setStipple(const uint8_t* pattern, int32_t phaseX, int32_t phaseY,
                    bool transparent) override;

protected:
    uint8_t* rowAddress(int32_t y) const;
    int64_t rowStride() const;
    // The screen's size, to which the unclipped operations clamp.
    int32_t surfaceWidth() const;
    int32_t surfaceHeight() const;
    // The display's shared rows of dithering errors (12 bytes per screen column), or null.
    int32_t* ditherRows() const;
    void beginDraw(const GrRegion& area);
    void beginDraw(const GrRect& area);
    void endDraw();

    GrRegion clip_;
    uint8_t stipple_[gr_stipple::kRows];
    bool transparent_ = false;
    GrRegion visible_;
    int32_t baseX_;
    int32_t baseY_;
    int64_t originX_;
    int64_t originY_;
};

// The planar surface of the 16-colour VGA mode, written through the graphics controller.
class GrSurface4;

// The creation function of a screen instance: (visible region, x, y) -> a new context.
using GrScreenContextCreator = std::unique_ptr<GrContext> (*)(const GrRegion& visible, int32_t x,
                                                              int32_t y);
