// GrImageContextBase: what every image context keeps about its image, for N bytes per pixel: the
// pixel array and its stride, the size, the visible region and clip, the stipple, the base
// position and the origin. It implements the clip, origin and stipple operations and the two
// image-only placement operations; the drawing layers above it address pixels through rowAddress.
//
// The image must outlive its contexts: the context points into the image's arrays and frees
// neither.
#pragma once

#include <cstdint>

#include "graphics/context/gr_context.h"
#include "graphics/context/gr_plane.h"
#include "graphics/context/gr_stipple.h"
#include "graphics/image/gr_image.h"
#include "graphics/region/gr_region.h"

template <int N>
class GrImageContextBase : public GrContextI {
public:
    static constexpr int32_t kBytesPerPixel = N;

    explicit GrImageContextBase(const GrImage& image)
        : clip_(SurfaceRect(image)),
          visible_(SurfaceRect(image)),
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

    void setClipRegion(const GrRegion& region) override {
        clip_ = region;
        gr_plane::MoveRegion(clip_, originX_, originY_);
        clip_.intersect(visible_);
    }
    void getClipRegion(GrRegion& out) const override {
        out = clip_;
        gr_plane::MoveRegion(out, -originX_, -originY_);
    }
    void excludeClipRectangle(const GrRect& rect) override {
        clip_.subtract(gr_plane::ClampRect(rect.x1 + originX_, rect.y1 + originY_,
                                           rect.x2 + originX_, rect.y2 + originY_));
    }
    void excludeClipRegion(const GrRegion& region) override {
        GrRegion moved(region);
        gr_plane::MoveRegion(moved, originX_, originY_);
        clip_.subtract(moved);
    }
    void resetClip() override { clip_ = visible_; }

    void setOrigin(int32_t x, int32_t y) override {
        originX_ = static_cast<int64_t>(baseX_) + x;
        originY_ = static_cast<int64_t>(baseY_) + y;
    }
    void getOrigin(int32_t& x, int32_t& y) const override {
        x = gr_plane::Clamp(originX_ - baseX_);
        y = gr_plane::Clamp(originY_ - baseY_);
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

    // Image drawing needs no bracket: nothing else draws into the image meanwhile.
    void beginDraw(const GrRegion&) {}
    void beginDraw(const GrRect&) {}
    void endDraw() {}

    GrRegion clip_;
    GrRegion visible_;
    int32_t height_;
    int32_t width_;
    uint8_t stipple_[gr_stipple::kRows];
    uint32_t flags_;
    bool transparent_ = false;
    // The error-diffusion rows (3 x width values) of the contexts that dither; none otherwise.
    int32_t* workBuffer_ = nullptr;
    int32_t baseX_ = 0;
    int32_t baseY_ = 0;
    // Base + translation, kept in 64 bits so that far translations stay exact.
    int64_t originX_ = 0;
    int64_t originY_ = 0;
    uint8_t* pixels_;
    uint8_t* alpha_;
    int64_t stride_;
};
