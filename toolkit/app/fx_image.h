// FXImage: a drawable with a client-side pixel buffer (rows of 3-byte RGB or 4-byte RGBA pixels)
// and, once created, a graphics-layer image the pixels are rendered into. Images are painted on
// through their core's drawing contexts and drawn with the paint device's image operations.
// FXIcon adds the two one-bit masks icon drawing needs: the shape mask (which pixels show) and
// the etch mask (the dark pixels, for the sunken look). FXBitmap is a one-bit image.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/image/gr_bitmap.h"
#include "graphics/image/gr_image.h"
#include "toolkit/app/fx_id.h"
#include "toolkit/paint/fx_color.h"

// Image options.
inline constexpr uint32_t IMAGE_KEEP = 0x1;   // keep the client pixels after create
inline constexpr uint32_t IMAGE_OWNED = 0x2;  // the image frees its pixel buffer
inline constexpr uint32_t IMAGE_NEAREST = 0x4;
inline constexpr uint32_t IMAGE_ALPHA = 0x8;          // four channels, a visual of its own
inline constexpr uint32_t IMAGE_OPAQUE_BLEND = 0x10;  // alpha against the background colour
inline constexpr uint32_t IMAGE_ALPHA_ONLY = 0x20;
inline constexpr uint32_t IMAGE_PICK_TRANSPARENT = 0x100;
inline constexpr uint32_t IMAGE_THREE_FRAMES = 0x200;  // normal, shaded, sunken stacked
inline constexpr uint32_t IMAGE_ATTACHED = 0x400;
inline constexpr uint32_t IMAGE_RENDERED = 0x10000000;

// The core of an image: drawing contexts over its graphics-layer image, each the caller's until
// released; none while the image is not created.
class FXImageCore : public FXDrawableCore {
public:
    FXImageCore(FXDrawable* owner, const FXDrawableCore& other) : FXDrawableCore(owner, other) {}
    GrContext* getContext() override;
    void releaseContext(GrContext* context) override;
    int32_t query() override;
};

class FXImage : public FXDrawable {
    FXDECLARE(FXImage)
public:
    // Without pixels but IMAGE_OWNED, a zeroed buffer of the image's size is made. With
    // IMAGE_ALPHA the image has four channels and a visual of its own, else three.
    FXImage(FXApp* app, uint8_t* pixels, uint32_t options, int32_t w, int32_t h);
    // Over a graphics-layer image made elsewhere (back buffers, tests): it becomes the image's
    // resource at create; no client pixels.
    FXImage(FXApp* app, std::unique_ptr<GrImage> made, uint32_t options);
    ~FXImage() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    // Both at least 1. A created image gets a new graphics-layer image; client pixels a new
    // owned buffer of undefined contents.
    void resize(int32_t w, int32_t h) override;
    virtual void restore() {}
    // Uploads the client pixels into the graphics-layer image.
    virtual void render();
    // Area-averaging to the new size.
    virtual void scale(int32_t w, int32_t h);
    virtual void mirror(bool horizontal, bool vertical);
    // 90 turns counter-clockwise, 270 clockwise; other angles but 180 only warn.
    virtual void rotate(int32_t degrees);
    // Fatal when the rectangle leaves the image.
    virtual void crop(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void savePixels(FXStream& store) const;
    virtual void loadPixels(FXStream& store);

    // Switches the alpha channel on or off (converting the pixels); bit IMAGE_OWNED is the
    // image's own.
    void setOptions(uint32_t options);
    uint32_t getOptions() const { return options_; }
    // The frame height with IMAGE_THREE_FRAMES.
    int32_t getHeight() const {
        return (options_ & IMAGE_THREE_FRAMES) != 0 ? height_ / 3 : height_;
    }
    uint8_t* getData() const { return pixels_; }
    int32_t getChannels() const { return channels_; }
    // The graphics-layer image; null while not created.
    GrImage* image() const { return static_cast<GrImage*>(xid_); }
    bool created() const { return xid_ != nullptr; }

protected:
    FXImage();
    // Frees an owned buffer; the pointer becomes null.
    void freePixels();
    // Takes a new buffer as the image's own.
    void ownPixels(uint8_t* pixels);
    // For resize and scale: the size at least 1 by 1; whether it differs from the present one.
    bool resizes(int32_t& w, int32_t& h) const;

    uint8_t* pixels_ = nullptr;
    uint32_t options_ = 0;
    int32_t channels_ = 4;
    std::unique_ptr<GrImage> made_;
};

class FXIcon : public FXImage {
    FXDECLARE(FXIcon)
public:
    FXIcon(FXApp* app, uint8_t* pixels, FXColor transparent, uint32_t options, int32_t w,
           int32_t h);
    // Over a graphics-layer image and masks made elsewhere; they become the resource at create.
    FXIcon(FXApp* app, std::unique_ptr<GrImage> made, uint32_t options,
           std::unique_ptr<GrBitmap> mask, std::unique_ptr<GrBitmap> etch);
    ~FXIcon() override;

    void create() override;
    void detach() override;
    void destroy() override;
    void resize(int32_t w, int32_t h) override;
    // The image, then the masks: the shape from alpha (every pixel without alpha), the etch
    // mask from the dark pixels.
    void render() override;
    // Adopts a graphics-layer image as the resource (a created icon is destroyed first).
    virtual void attach(GrImage* image);

    // The corner colour that most other corners share (0xFFC0C0C0 without pixels).
    FXColor pickTransparentColor() const;
    FXColor getTransparentColor() const { return transparent_; }
    void setTransparentColor(FXColor color) { transparent_ = color; }

    // The shape mask and the etch mask of the sunken look; null while not created.
    GrBitmap* mask() const { return mask_; }
    GrBitmap* etch() const { return etch_; }

protected:
    FXIcon() = default;

private:
    GrBitmap* mask_ = nullptr;
    GrBitmap* etch_ = nullptr;
    std::unique_ptr<GrBitmap> madeMask_;
    std::unique_ptr<GrBitmap> madeEtch_;
    FXColor transparent_ = 0;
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
