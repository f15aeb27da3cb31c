// FXImage, FXIcon and FXBitmap as far as drawing reads them: the graphics-layer pixel buffer
// (or one-bit image), the options, the frame height and an icon's masks. Loading pictures and
// the image cores come later; `create` here only marks the object created.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/image/gr_bitmap.h"
#include "graphics/image/gr_image.h"
#include "toolkit/app/fx_id.h"

// Image options read by drawing: an alpha channel, three frames stacked (normal, shaded,
// sunken).
inline constexpr uint32_t IMAGE_ALPHA = 0x8;
inline constexpr uint32_t IMAGE_THREE_FRAMES = 0x200;

// The core of an image: drawing contexts over its pixel buffer, each the caller's until released.
class FXImageCore : public FXDrawableCore {
public:
    FXImageCore(FXDrawable* owner, const FXDrawableCore& other, GrImage* pixels)
        : FXDrawableCore(owner, other), pixels_(pixels) {}
    GrContext* getContext() override;
    void releaseContext(GrContext* context) override;

private:
    GrImage* pixels_;
};

class FXImage : public FXDrawable {
public:
    FXImage(FXApp* app, std::unique_ptr<GrImage> pixels, uint32_t options, int32_t frameHeight)
        : FXDrawable(app, pixels->width, frameHeight),
          pixels_(std::move(pixels)),
          options_(options) {
        replaceCore(new FXImageCore(this, *core_, pixels_.get()));
    }

    void create() override { xid_ = pixels_.get(); }
    void destroy() override { xid_ = nullptr; }
    GrImage* image() const { return pixels_.get(); }
    uint32_t getOptions() const { return options_; }
    bool created() const { return xid_ != nullptr; }

protected:
    std::unique_ptr<GrImage> pixels_;
    uint32_t options_;
};

class FXIcon : public FXImage {
public:
    FXIcon(FXApp* app, std::unique_ptr<GrImage> pixels, uint32_t options, int32_t frameHeight,
           std::unique_ptr<GrBitmap> mask, std::unique_ptr<GrBitmap> etch)
        : FXImage(app, std::move(pixels), options, frameHeight),
          mask_(std::move(mask)),
          etch_(std::move(etch)) {}

    // The transparency mask and the etch mask of the sunken look.
    GrBitmap* mask() const { return mask_.get(); }
    GrBitmap* etch() const { return etch_.get(); }

private:
    std::unique_ptr<GrBitmap> mask_;
    std::unique_ptr<GrBitmap> etch_;
};

class FXBitmap : public FXDrawable {
public:
    FXBitmap(FXApp* app, std::unique_ptr<GrBitmap> bits)
        : FXDrawable(app, bits->width, bits->height), bits_(std::move(bits)) {}

    void create() override { xid_ = bits_.get(); }
    GrBitmap* bitmap() const { return bits_.get(); }

private:
    std::unique_ptr<GrBitmap> bits_;
};
