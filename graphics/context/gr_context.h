// GrContext: the one object through which the graphics layer draws, on the framebuffer (screen
// contexts) or into an image in memory (image contexts, GrContextI). It owns no pixels: it knows
// where the pixels of its surface are, the part of the surface it may touch (its visible region
// and, within it, its clip), its coordinate origin, and the drawing state: foreground and
// background pixel, stipple, raster function.
//
// Coordinates are signed 32-bit, x to the right and y downwards, relative to the origin: the
// surface point of (x, y) is (x + origin x, y + origin y). Unless said otherwise an operation
// draws only inside the clip.
//
// Drawing state: colours are turned into pixels by the context's colour model when they are set.
// Raster function 4 (kGrFunctionCopy) paints with the colours; every other code complements the
// pixels it touches over the pixel's full width. The stipple is 8 pattern bytes, one per row:
// the pattern bit of surface pixel (x, y) is bit (x mod 8) of byte (y mod 8), after the pattern
// has been shifted to its phase. A set bit paints the foreground (or inverts); a clear bit paints
// the background (or inverts), or leaves the pixel alone when the stipple is transparent.
// A new context has foreground pixel 0, background all ones, function 4, a solid stipple, the
// origin at its base position and the clip equal to its visible region.
//
// Nothing is reported: degenerate arguments draw nothing. A context is used by one thread at a
// time, under the application's GUI lock.
#pragma once

#include <cstdint>

#include "graphics/region/gr_region.h"
#include "graphics/surface/gr_surface.h"

class GrFont;
class GrBitmap;
class GrImage;

// The toolkit's point record, used by fillPolygon.
struct GrPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// How blendImage combines a colour image (or the foreground colour) with the surface.
struct GrBlendOptions {
    // 0: partly covered pixels blend against the background colour and pixels of alpha 0 get
    // the background pixel; otherwise against the pixel already there, and alpha 0 leaves it.
    uint8_t overDestination = 0;
    // Error diffusion on the 4-, 8-, 15- and 16-bit colour models.
    uint8_t dither = 0;
    // Non-zero: every pixel's alpha is `alpha` instead of the image's alpha plane.
    uint8_t constantAlpha = 0;
    uint8_t alpha = 0;
};

class GrContext {
public:
    GrContext() = default;
    GrContext(const GrContext&) = delete;
    GrContext& operator=(const GrContext&) = delete;
    // Frees the context's regions and buffers, never the surface's pixels.
    virtual ~GrContext();

    // Clip = the region moved by the current origin, within the visible region; a later origin
    // change does not move it.
    virtual void setClipRegion(const GrRegion& region) = 0;
    // The clip moved back by the origin.
    virtual void getClipRegion(GrRegion& out) const = 0;
    virtual void excludeClipRectangle(const GrRect& rect) = 0;
    virtual void excludeClipRegion(const GrRegion& region) = 0;
    // Clip = visible region.
    virtual void resetClip() = 0;
    // The clip's bounding box minus the origin; an empty clip gives (0, 0, 0, 0) minus the
    // origin.
    virtual void getClipBox(GrRect& out) const = 0;
    // Origin = base position + (x, y); not cumulative.
    virtual void setOrigin(int32_t x, int32_t y) = 0;
    virtual void getOrigin(int32_t& x, int32_t& y) const = 0;

    virtual void setBackground(uint32_t color) = 0;
    virtual void setForeground(uint32_t color) = 0;
    // 8 pattern bytes, shifted so that pattern bit (0, 0) falls on the phase point.
    virtual void setStipple(const uint8_t* pattern, int32_t phaseX, int32_t phaseY,
                            bool transparent) = 0;
    virtual void setFunction(uint32_t code) = 0;
    [[nodiscard]] virtual uint32_t getFunction() const = 0;

    // The colour of the pixel; 0 outside the clip.
    [[nodiscard]] virtual uint32_t readPixel(int32_t x, int32_t y) = 0;
    virtual void drawPoint(int32_t x, int32_t y) = 0;
    virtual void fillRegion(const GrRegion& region) = 0;
    // Blends the foreground colour over the region's bounding box with constant alpha, over
    // the destination, dithered.
    virtual void shadeRegion(const GrRegion& region, uint8_t alpha) = 0;
    // A one-pixel line; both end points are drawn.
    virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    // The outline of the part of the ellipse inscribed in x..x+width, y..y+height (both ends
    // inside); angles in 1/64 degree, counter-clockwise from 3 o'clock.
    virtual void drawArc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t start,
                         int32_t extent) = 0;
    // The pie slice of the ellipse inscribed in x+1..x+width-1, y+1..y+height-1.
    virtual void fillArc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t start,
                         int32_t extent) = 0;
    // A filled convex polygon; fewer than three points draw nothing.
    virtual void fillPolygon(const GrPoint* points, int32_t count) = 0;

    // Text at the baseline point (x, y); opaque text (transparent false) also fills the line
    // box with the background.
    virtual void drawText(int32_t x, int32_t y, const char* text, int32_t length,
                          const GrFont& font, bool transparent) = 0;
    virtual void drawText16(int32_t x, int32_t y, const char16_t* text, int32_t length,
                            const GrFont& font, bool transparent) = 0;
    // Foreground where a bit is set, background where clear; stipple and function ignored.
    virtual void drawBitmap(int32_t x, int32_t y, const GrBitmap& bitmap) = 0;
    // The set bits under the stipple and function rule.
    virtual void fillBitmap(int32_t x, int32_t y, const GrBitmap& bitmap) = 0;
    virtual void drawMaskedImage(const GrRect& to, const GrImage& image, const GrBitmap& mask,
                                 int32_t sourceX, int32_t sourceY) = 0;
    virtual void drawImage(const GrRect& to, const GrImage& image, int32_t sourceX,
                           int32_t sourceY) = 0;
    // `image` may be null: the foreground colour is blended then.
    virtual void blendImage(const GrRect& to, const GrImage* image, int32_t sourceX,
                            int32_t sourceY, const GrBlendOptions& options) = 0;
    virtual void readImage(const GrRect& from, GrImage& image, int32_t toX, int32_t toY) = 0;
    // The Direct forms work in surface coordinates, without origin or clip, clamped to the
    // surface and the image.
    virtual void putMaskedImageDirect(const GrRect& to, const GrImage& image, const GrBitmap& mask,
                                      int32_t sourceX, int32_t sourceY) = 0;
    virtual void putImageDirect(const GrRect& to, const GrImage& image, int32_t sourceX,
                                int32_t sourceY) = 0;
    virtual void blendImageDirect(const GrRect& to, const GrImage& image, int32_t sourceX,
                                  int32_t sourceY, const GrBlendOptions& options) = 0;
    virtual void getImageDirect(const GrRect& from, GrImage& image, int32_t toX, int32_t toY) = 0;
    // Each pixel of `to` gets the colour the source's readPixel gives at the matching point.
    virtual void copyFrom(const GrRect& to, GrContext& source, int32_t sourceX, int32_t sourceY);
};

// The image-only operations, on top of GrContext: the base of every image context.
class GrContextI : public GrContext {
public:
    // Fills the image from 32-bit colour values `step` bytes apart.
    virtual void importPixels(const uint8_t* source, int32_t step) = 0;
    // The same with error diffusion where the mask byte is 255 (every pixel without a mask).
    virtual void ditherPixels(const uint8_t* source, const uint8_t* mask, int32_t step) = 0;
    // Writes every pixel's colour as 24 bits, `step` bytes apart.
    virtual void exportPixels(uint8_t* destination, int32_t step) = 0;
    // Base position and origin = (x, y) in surface coordinates.
    virtual void setPosition(int32_t x, int32_t y) = 0;
    // Visible region = the region moved by the base position; clip = visible region.
    virtual void setVisibleRegion(const GrRegion& region) = 0;
};
