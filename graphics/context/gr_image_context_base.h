// GrImageContextBase: what every image context keeps about its image, for N bytes per pixel: the
// pixel array and its stride, the size and the stipple, on top of its placement (visible region,
// clip, base position, origin). It implements the stipple operation and the two image-only
// placement operations; the drawing layers above it address pixels through rowAddress.
//
// The image must outlive its contexts: the context points into the image's arrays and frees
// neither.
#pragma once

#include <cstdint>

#include "graphics/context/gr_context.h"
#include "graphics/context/gr_context_placement.h"
#include "graphics/context/gr_plane.h"
#include "graphics/context/gr_stipple.h"
#include "graphics/image/gr_image.h"
#include "graphics/region/gr_region.h"

template <int N>
class GrImageContextBase : public GrContextPlacement<GrContextI> {
public:
    static constexpr int32_t kBytesPerPixel = N;

    explicit GrImageContextBase(const GrImage& image)
        : GrContextPlacement<GrContextI>(GrRegion(SurfaceRect(image)), 0, 0),
          height_(image.height),
          width_(image.width),
          flags_(image.options),
          pixels_(image.pixels),
          alpha_(image.alpha),
          stride_(static_cast<int64_t>(image.width) * N) {
        for (uint8_t& row : stipple_) {
            row = 0xFF;
        }
    }

    // The phase of an image context's stipple is the point given, not moved by the origin.
    void setStipple(const uint8_t* pattern, int32_t phaseX, int32_t phaseY,
                    bool transparent) override {
        gr_stipple::Shift(pattern, phaseX, phaseY, stipple_);
        transparent_ = transparent;
    }

    void setPosition(int32_t x, int32_t y) override {
        baseX_ = x;
        baseY_ = y;
        originX_ = x;
        originY_ = y;
    }
    // The visible region never reaches past the image: pixels outside it do not exist, and
    // drawing there would write outside the pixel array.
    void setVisibleRegion(const GrRegion& region) override {
        visible_ = region;
        gr_plane::MoveRegion(visible_, baseX_, baseY_);
        visible_.intersect(GrRect{0, 0, surfaceWidth(), surfaceHeight()});
        clip_ = visible_;
    }

protected:
    // The pixels the context may touch: the whole image, or none when the image has no pixel
    // array (an alpha plane alone), so that every drawing operation draws nothing there.
    static GrRect SurfaceRect(const GrImage& image) {
        return image.pixels != nullptr ? GrRect{0, 0, image.width, image.height} : GrRect{};
    }

    uint8_t* rowAddress(int32_t y) const { return pixels_ + y * stride_; }
    int64_t rowStride() const { return stride_; }
    int32_t surfaceWidth() const { return pixels_ != nullptr ? width_ : 0; }
    int32_t surfaceHeight() const { return pixels_ != nullptr ? height_ : 0; }
    // The rows of dithering errors, 3 x width values; none on the surfaces that do not dither.
    int32_t* ditherRows() const { return workBuffer_; }

    // Image drawing needs no bracket (nothing else draws into the image meanwhile), and it
    // always draws.
    static constexpr bool beginDraw(const GrRegion&) { return true; }
    static constexpr bool beginDraw(const GrRect&) { return true; }
    static constexpr void endDraw() {}

    int32_t height_;
    int32_t width_;
    uint8_t stipple_[gr_stipple::kRows];
    uint32_t flags_;
    bool transparent_ = false;
    // The error-diffusion rows (3 x width values) of the contexts that dither; none otherwise.
    int32_t* workBuffer_ = nullptr;
    uint8_t* pixels_;
    uint8_t* alpha_;
    int64_t stride_;
};
