// The screen contexts: drawing straight into the framebuffer through the same algorithms as the
// image contexts.
//
// GrScreenContextBase differs from the image base in these points: pixel (x, y) lies at the
// framebuffer address + y * line length + x * bytes per pixel; every operation that touches the
// framebuffer runs inside the screen-drawing bracket (beginDraw / endDraw around GrBeginDraw and
// GrEndDraw, which the cursor's code installs in the screen's bracket slot), so that the mouse
// cursor is taken off where the drawing goes, and draws nothing while the console is switched
// away; the stipple's phase is the point given moved by the origin, so that a window's stipple
// lines up with the window; the visible region and base position are fixed at creation, and
// there are no image-only operations. A screen context takes the framebuffer's address, line
// length and size when it is made: it lives no longer than the video mode it was made for.
//
// The six instances, one per video mode (graphics/context/gr_screen_contexts.h):
//   GrGenericContext<GrSurface4, GrColors4>                                      4 bits, planar
//   GrGenericContext<GrGenericSurface<GrScreenContextBase, GrSurface8>, GrColors8>   8 bits
//   the same with GrSurface16 and GrColors15 or GrColors16                       15 and 16 bits
//   the same with GrSurface24 and GrColors24                                     24 bits
//   the same with GrSurface32 and GrColors24                                     32 bits, 24 used
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/context/gr_context.h"
#include "graphics/context/gr_context_placement.h"
#include "graphics/context/gr_stipple.h"
#include "graphics/region/gr_region.h"
#include "graphics/screen/gr_display_facts.h"

class GrScreenContextBase : public GrContextPlacement<GrContext> {
public:
    // Clip = visible region = the region (screen coordinates); base = origin = (x, y).
    GrScreenContextBase(const GrRegion& visible, int32_t x, int32_t y);

    // The phase is the point moved by the current origin.
    void setStipple(const uint8_t* pattern, int32_t phaseX, int32_t phaseY,
                    bool transparent) override;

protected:
    uint8_t* rowAddress(int32_t y) const { return address_ + y * lineLength_; }
    int64_t rowStride() const { return lineLength_; }
    // The screen's size, to which the unclipped operations clamp.
    int32_t surfaceWidth() const { return width_; }
    int32_t surfaceHeight() const { return height_; }
    // The display's shared rows of dithering errors (3 values per screen column), or null.
    int32_t* ditherRows() const { return ditherRows_; }
    // The bracket: false (and no bracket to end) while the console is away.
    bool beginDraw(const GrRegion& area);
    bool beginDraw(const GrRect& area);
    void endDraw();

    uint8_t stipple_[gr_stipple::kRows];
    bool transparent_ = false;

private:
    uint8_t* address_;
    int64_t lineLength_;
    int32_t width_;
    int32_t height_;
    int32_t* ditherRows_;
};

// The planar surface of the 16-colour VGA mode, written through the graphics controller
// (graphics/context/gr_surface4.h).
class GrSurface4;
