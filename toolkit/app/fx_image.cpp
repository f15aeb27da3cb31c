/*
 * Moves pixels from a client buffer in pixels_ to the graphics-layer image in xid_, for plain
 * images and for icons with their two masks. Editing works on the client buffer: scale(), rotate()
 * and crop() save the old pixels, call the virtual resize(), fill the buffer and call the virtual
 * render() to upload it. IMAGE_OWNED decides whether the buffer is freed, and without IMAGE_KEEP
 * create() drops an owned buffer after the upload. From then on, edits change at most the size.
 */
#include "toolkit/app/fx_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/context/gr_context.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/stream/fx_stream.h"

FXIMPLEMENT(FXImage, FXDrawable, nullptr, 0)
FXIMPLEMENT(FXIcon, FXImage, nullptr, 0)

namespace {

// Uses the malloc family because freePixels() calls free() and FXIcon::resize() calls realloc() on
// these buffers. Zero bytes are requested as one, so a null result means failure and not an empty
// block.
uint8_t* Allocate(size_t bytes, bool zeroed) {
    void* block =
        zeroed ? std::calloc(bytes == 0 ? 1 : bytes, 1) : std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        fxerror("FXImage: out of memory for %zu bytes of pixels.\n", bytes);
    }
    return static_cast<uint8_t*>(block);
}

// Widens before multiplying: 30000 x 30000 x 4 is 3,600,000,000, too much for int32_t. Also serves
// as a byte offset, with a pixel index passed as w and 1 as h.
size_t PixelBytes(int32_t w, int32_t h, int32_t channels) {
    return static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels);
}

// One pass of the area-averaging scale along lines of `count` pixels `stride` bytes apart:
// every source pixel weighs `to` units, every destination pixel collects `from` units.
void ScaleLine(const uint8_t* source, int32_t from, uint8_t* destination, int32_t to,
               int32_t stride, int32_t channels) {
    // Shrinking a, b, c to two pixels (from 3, to 2): the first takes 2 units of a and 1 of b,
    // giving (2a + b) / 3; the second takes the remaining 1 of b and 2 of c, giving (b + 2c) / 3.
    // The weights of a destination pixel add up to from, so the quotient stays within 255.
    int32_t g = to;  // what is left of the current source pixel
    const uint8_t* s = source;
    uint8_t* d = destination;
    for (int32_t n = 0; n < to; ++n) {
        int32_t h = from;  // what the destination pixel still needs
        int32_t sums[4] = {0, 0, 0, 0};
        // Strictly less: a source pixel used up exactly is left behind when the next destination
        // pixel starts, so s does not step past the end of the line after the last one.
        while (g < h) {
            for (int32_t c = 0; c < channels; ++c) {
                sums[c] += g * s[c];
            }
            h -= g;
            s += stride;
            g = to;
        }
        for (int32_t c = 0; c < channels; ++c) {
            d[c] = static_cast<uint8_t>((sums[c] + h * s[c]) / from);
        }
        g -= h;
        d += stride;
    }
}

}  // namespace

GrContext* FXImageCore::getContext() {
    GrImage* image = static_cast<FXImage*>(owner)->image();
    return image != nullptr ? image->createContext().release() : nullptr;
}

void FXImageCore::releaseContext(GrContext* context) {
    if (static_cast<FXImage*>(owner)->image() != nullptr) {
        delete context;
    }
}

int32_t FXImageCore::query() {
    return static_cast<int32_t>(static_cast<FXImage*>(owner)->getOptions());
}

FXImage::FXImage() {
    replaceCore(new FXImageCore(this, *core_));
}

FXImage::FXImage(FXApp* app, uint8_t* pixels, uint32_t options, int32_t w, int32_t h)
    : FXDrawable(app, w, h), pixels_(pixels), options_(options) {
    replaceCore(new FXImageCore(this, *core_));
    if ((options & IMAGE_ALPHA) != 0) {
        // A visual made here belongs to the image; the default one is shared with the application.
        // The destructor tells them apart by comparing with getDefaultVisual().
        core_->visual = new FXVisual(app, 18, 32);
        channels_ = 4;
    } else {
        core_->visual = app != nullptr ? app->getDefaultVisual() : nullptr;
        channels_ = 3;
    }
    if (pixels_ == nullptr && (options & IMAGE_OWNED) != 0) {
        pixels_ = Allocate(PixelBytes(width_, height_, channels_), true);
    }
}

// made must not be null: its size is read for the base class before the pointer moves into made_,
// which is initialised later.
FXImage::FXImage(FXApp* app, std::unique_ptr<GrImage> made, uint32_t options)
    : FXDrawable(app, made->width, made->height), options_(options), made_(std::move(made)) {
    replaceCore(new FXImageCore(this, *core_));
    channels_ = (options & IMAGE_ALPHA) != 0 ? 4 : 3;
    core_->visual = app != nullptr ? app->getDefaultVisual() : nullptr;
}

FXImage::~FXImage() {
    FXImage::destroy();
    freePixels();
    if (app_ != nullptr && core_->visual != app_->getDefaultVisual()) {
        delete core_->visual;
    }
    core_->visual = nullptr;
    pixels_ = nullptr;
}

// A borrowed buffer is just forgotten. IMAGE_OWNED stays as it was, so create() clears it
// separately.
void FXImage::freePixels() {
    if ((options_ & IMAGE_OWNED) != 0) {
        std::free(pixels_);
    }
    pixels_ = nullptr;
}

// The old buffer is freed first, so whatever is still needed from it must have been copied out,
// and pixels must not be that same buffer.
void FXImage::ownPixels(uint8_t* pixels) {
    freePixels();
    pixels_ = pixels;
    options_ |= IMAGE_OWNED;
}

void FXImage::save(FXStream& store) const {
    FXDrawable::save(store);
    store << options_ << channels_;
    const uint8_t has = pixels_ != nullptr ? 1 : 0;
    store.save(&has, 1);
    if (has != 0) {
        savePixels(store);
    }
}

void FXImage::load(FXStream& store) {
    FXDrawable::load(store);
    store >> options_ >> channels_;
    uint8_t has = 0;
    store.load(&has, 1);
    if (has != 0) {
        loadPixels(store);
    }
}

void FXImage::savePixels(FXStream& store) const {
    store.save(pixels_, static_cast<uint32_t>(PixelBytes(width_, height_, channels_)));
}

void FXImage::loadPixels(FXStream& store) {
    // Sizes from a stream are checked before anything is allocated for them.
    constexpr size_t kMostBytes = size_t{1} << 28;
    // Sizes below 1 are refused before the product, where negative values would wrap in size_t.
    // 8192 x 8192 x 4 is exactly the limit of 268,435,456 bytes and passes; the limit also keeps
    // the uint32_t cast below lossless.
    if ((channels_ != 3 && channels_ != 4) || width_ < 1 || height_ < 1 ||
        PixelBytes(width_, height_, channels_) > kMostBytes) {
        (void)store.setError(FXStreamFormat);
        return;
    }
    const size_t bytes = PixelBytes(width_, height_, channels_);
    ownPixels(Allocate(bytes, true));
    store.load(pixels_, static_cast<uint32_t>(bytes));
}

void FXImage::create() {
    if (xid_ != nullptr) {
        return;
    }
    if (app_ == nullptr || !app_->isInitialized()) {
        fxerror("%s::create: trying to create image before opening display.\n", getClassName());
    }
    FXDrawable::create();
    // made_ gives its image up here, so a create() after destroy() makes a new GrImage of the
    // stored size.
    xid_ = made_ != nullptr ? made_.release() : new GrImage(width_, height_, options_);
    // Virtual: an icon fills its masks in this call too. It has to come before the pixels are
    // freed below.
    render();
    if ((options_ & IMAGE_KEEP) == 0 && (options_ & IMAGE_OWNED) != 0) {
        freePixels();
        options_ &= ~IMAGE_OWNED;
    }
}

void FXImage::render() {
    if (xid_ == nullptr) {
        return;
    }
    if (width_ < 1 || height_ < 1) {
        fxerror("%s::render: illegal image size %dx%d.\n", getClassName(), width_, height_);
    }
    if (pixels_ != nullptr) {
        options_ |= IMAGE_RENDERED;
        image()->importPixels(pixels_, channels_);
    }
}

void FXImage::detach() {
    FXDrawable::detach();
    // The GrImage is let go without being deleted; destroy() is what deletes it.
    xid_ = nullptr;
}

// Repeatable, since deleting null does nothing. Client pixels are left alone, so an image that
// kept them can be created again with its contents.
void FXImage::destroy() {
    delete image();
    xid_ = nullptr;
}

// Clamps the caller's own variables even when it returns false: 0 x 5 on a 1 x 5 image becomes 1 x
// 5 and counts as no change.
bool FXImage::resizes(int32_t& w, int32_t& h) const {
    w = std::max(w, 1);
    h = std::max(h, 1);
    return w != width_ || h != height_;
}

void FXImage::resize(int32_t w, int32_t h) {
    if (!resizes(w, h)) {
        return;
    }
    if (xid_ != nullptr) {
        delete image();
        xid_ = new GrImage(w, h, options_);
        if (image()->width != w || image()->height != h) {
            fxerror("%s::resize: unable to resize image.\n", getClassName());
        }
    }
    if (pixels_ != nullptr) {
        // Replaces a borrowed buffer by an owned one as well. The old contents are gone after
        // this, so callers copy them first.
        ownPixels(Allocate(PixelBytes(w, h, channels_), false));
    }
    width_ = w;
    height_ = h;
}

void FXImage::scale(int32_t w, int32_t h) {
    if (!resizes(w, h)) {
        return;
    }
    if (pixels_ == nullptr) {
        resize(w, h);
        return;
    }
    const int32_t oldW = width_;
    const int32_t oldH = height_;
    const int32_t ch = channels_;
    // Scales in two passes through a buffer of new width and old height: 4 x 2 to 2 x 6 goes by
    // way of 2 x 2. Holding the rows here also lets them survive the resize() below.
    std::vector<uint8_t> across(PixelBytes(w, oldH, ch));
    for (int32_t y = 0; y < oldH; ++y) {
        const uint8_t* row = pixels_ + PixelBytes(oldW, y, ch);
        uint8_t* to = across.data() + PixelBytes(w, y, ch);
        if (w == oldW) {
            std::memcpy(to, row, PixelBytes(w, 1, ch));
        } else {
            ScaleLine(row, oldW, to, w, ch, ch);
        }
    }
    resize(w, h);
    if (h == oldH) {
        std::memcpy(pixels_, across.data(), across.size());
    } else {
        // Columns are lines whose pixels lie one row, w * ch bytes, apart.
        for (int32_t x = 0; x < w; ++x) {
            ScaleLine(across.data() + PixelBytes(x, 1, ch), oldH, pixels_ + PixelBytes(x, 1, ch), h,
                      w * ch, ch);
        }
    }
    render();
}

void FXImage::mirror(bool horizontal, bool vertical) {
    if ((!horizontal && !vertical) || pixels_ == nullptr) {
        return;
    }
    const int32_t ch = channels_;
    const size_t rowBytes = PixelBytes(width_, 1, ch);
    uint8_t* out = Allocate(PixelBytes(width_, height_, ch), false);
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* from = pixels_ + rowBytes * (vertical ? height_ - 1 - y : y);
        uint8_t* to = out + rowBytes * y;
        if (horizontal && width_ > 1) {
            for (int32_t x = 0; x < width_; ++x) {
                std::memcpy(to + x * ch, from + (width_ - 1 - x) * ch, ch);
            }
        } else {
            std::memcpy(to, from, rowBytes);
        }
    }
    ownPixels(out);
    render();
}

void FXImage::rotate(int32_t degrees) {
    // The remainder keeps its sign below -360, and such angles count as not implemented.
    degrees = (degrees + 360) % 360;
    if (degrees == 0 || width_ <= 1 || height_ <= 0) {
        return;
    }
    if (pixels_ == nullptr) {
        if (degrees == 90 || degrees == 270) {
            resize(height_, width_);
        } else if (degrees != 180) {
            fxwarning("%s::rotate: rotation by %d degrees not implemented.\n", getClassName(),
                      degrees);
        }
        return;
    }
    const int32_t ch = channels_;
    const int32_t oldW = width_;
    const int32_t oldH = height_;
    // The turns below overwrite or replace pixels_, so they read from a copy.
    const std::vector<uint8_t> copy(pixels_, pixels_ + PixelBytes(oldW, oldH, ch));
    switch (degrees) {
        case 180: {
            // Reversing the pixel order turns both axes at once: in a 3 x 2 image, pixel 0 comes
            // from pixel 5.
            const int32_t count = oldW * oldH;
            for (int32_t i = 0; i < count; ++i) {
                std::memcpy(pixels_ + i * ch, copy.data() + (count - 1 - i) * ch, ch);
            }
            break;
        }
        case 90:
        case 270:
            resize(oldH, oldW);
            for (int32_t y = 0; y < height_; ++y) {
                for (int32_t x = 0; x < width_; ++x) {
                    // Counter-clockwise: new (x, y) is old (W-1-y, x); clockwise: old (y, H-1-x).
                    const int32_t sx = degrees == 90 ? oldW - 1 - y : y;
                    const int32_t sy = degrees == 90 ? x : oldH - 1 - x;
                    std::memcpy(pixels_ + PixelBytes(width_ * y + x, 1, ch),
                                copy.data() + PixelBytes(oldW * sy + sx, 1, ch), ch);
                }
            }
            break;
        default:
            fxwarning("%s::rotate: rotation by %d degrees not implemented.\n", getClassName(),
                      degrees);
            return;
    }
    render();
}

void FXImage::crop(int32_t x, int32_t y, int32_t w, int32_t h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Tested after the clamp, so an empty width counts as 1: at width_ 10, x 4 with w 6 fits,
    // while x 10 with w 0 becomes 11 > 10 and is fatal.
    if (x < 0 || y < 0 || x + w > width_ || y + h > height_) {
        fxerror("%s::crop: rectangle outside of image.\n", getClassName());
    }
    if (pixels_ == nullptr) {
        resize(w, h);
        return;
    }
    const int32_t ch = channels_;
    const int32_t oldW = width_;
    const std::vector<uint8_t> copy(pixels_, pixels_ + PixelBytes(width_, height_, ch));
    resize(w, h);
    for (int32_t row = 0; row < h; ++row) {
        std::memcpy(pixels_ + PixelBytes(w, row, ch),
                    copy.data() + PixelBytes(oldW * (y + row) + x, 1, ch), PixelBytes(w, 1, ch));
    }
    render();
}

void FXImage::setOptions(uint32_t options) {
    options = (options & ~IMAGE_OWNED) | (options_ & IMAGE_OWNED);
    if (options == options_) {
        return;
    }
    // The pixels follow the alpha bit by what they hold: a decoded picture may carry four
    // channels without the bit.
    const int32_t want = (options & IMAGE_ALPHA) != 0 ? 4 : 3;
    if (pixels_ != nullptr && want != channels_) {
        const int32_t count = width_ * height_;
        uint8_t* out = Allocate(PixelBytes(width_, height_, want), false);
        for (int32_t i = 0; i < count; ++i) {
            std::memcpy(out + i * want, pixels_ + i * channels_, 3);
            if (want == 4) {
                out[i * 4 + 3] = 255;
            }
        }
        ownPixels(out);
        // ownPixels() set the bit in options_, which is overwritten below, so the local copy needs
        // it too.
        options |= IMAGE_OWNED;
    }
    if (pixels_ != nullptr || want != channels_) {
        channels_ = want;
    }
    options_ = options;
    if (xid_ != nullptr) {
        image()->setOptions(options_ & (IMAGE_NEAREST | IMAGE_OPAQUE_BLEND));
    }
}

FXIcon::FXIcon(FXApp* app, uint8_t* pixels, FXColor transparent, uint32_t options, int32_t w,
               int32_t h)
    : FXImage(app, pixels, options, w, h), transparent_(transparent) {}

FXIcon::FXIcon(FXApp* app, std::unique_ptr<GrImage> made, uint32_t options,
               std::unique_ptr<GrBitmap> mask, std::unique_ptr<GrBitmap> etch)
    : FXImage(app, std::move(made), options),
      madeMask_(std::move(mask)),
      madeEtch_(std::move(etch)) {}

FXIcon::~FXIcon() {
    // Frees the masks and the image while the icon's members still exist; ~FXImage() then finds a
    // null handle.
    FXIcon::destroy();
}

void FXIcon::create() {
    // Returns quietly without a ready application, where FXImage::create() ends the program.
    if (xid_ != nullptr || app_ == nullptr || !app_->isInitialized()) {
        return;
    }
    FXDrawable::create();
    // Decided before FXImage::create(), which empties made_ and calls render(), where the masks
    // are needed.
    if (made_ != nullptr) {
        // Pictures made elsewhere come with their masks (or none).
        mask_ = madeMask_.release();
        etch_ = madeEtch_.release();
    } else {
        mask_ = new GrBitmap(width_, height_);
        etch_ = new GrBitmap(width_, height_);
    }
    FXImage::create();
}

void FXIcon::render() {
    if (xid_ == nullptr) {
        return;
    }
    if (mask_ == nullptr || etch_ == nullptr) {
        // A picture adopted without masks has no client pixels to make them from.
        if (pixels_ == nullptr) {
            return;
        }
        fxerror("%s::render: trying to render icon before it has been created.\n", getClassName());
    }
    if (width_ <= 0 || height_ <= 0) {
        fxerror("%s::render: illegal icon size %dx%d.\n", getClassName(), width_, height_);
    }
    FXImage::render();
    if (pixels_ == nullptr) {
        return;
    }
    // Rows are padded to whole bytes, lowest bit first: a width of 10 takes 2 bytes, and its last
    // pixel, x = 9, is bit 1 (value 2) of byte 1.
    const int32_t rowBytes = (width_ + 7) / 8;
    std::vector<uint8_t> shape(static_cast<size_t>(rowBytes) * height_);
    std::vector<uint8_t> dark(shape.size());
    const bool alpha = channels_ == 4;
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t* p = pixels_ + PixelBytes(width_ * y + x, 1, channels_);
            const auto bit = static_cast<uint8_t>(1u << (x % 8));
            const size_t at = static_cast<size_t>(y) * rowBytes + x / 8;
            // Every pixel of an icon without alpha shows; drawing through the mask must not
            // lose it, whatever the options say about blending.
            if (!alpha || p[3] != 0) {
                shape[at] |= bit;
            }
            // Tests the sum of the three colours: 127, 127, 127 gives 381 and is dark; 128, 127,
            // 127 gives 382 and is not.
            if (p[0] + p[1] + p[2] <= 381) {
                dark[at] |= bit;
            }
        }
    }
    mask_->copyIn(shape.data());
    etch_->copyIn(dark.data());
}

void FXIcon::resize(int32_t w, int32_t h) {
    if (!resizes(w, h)) {
        return;
    }
    if (xid_ != nullptr) {
        delete image();
        delete mask_;
        delete etch_;
        xid_ = new GrImage(w, h, options_);
        mask_ = new GrBitmap(w, h);
        etch_ = new GrBitmap(w, h);
    }
    // Compares pixel counts, so 4 x 6 to 6 x 4 keeps the buffer as it is. Otherwise an owned
    // buffer keeps its leading bytes and growth is zeroed, but rows are not rearranged for the new
    // width.
    if (pixels_ != nullptr && w * h != width_ * height_) {
        const size_t bytes = PixelBytes(w, h, channels_);
        if ((options_ & IMAGE_OWNED) != 0) {
            const size_t old = PixelBytes(width_, height_, channels_);
            auto* grown = static_cast<uint8_t*>(std::realloc(pixels_, bytes));
            if (grown == nullptr) {
                fxerror("%s::resize: out of memory.\n", getClassName());
            }
            if (bytes > old) {
                std::memset(grown + old, 0, bytes - old);
            }
            pixels_ = grown;
        } else {
            pixels_ = Allocate(bytes, true);
            options_ |= IMAGE_OWNED;
        }
    }
    width_ = w;
    height_ = h;
}

void FXIcon::detach() {
    FXDrawable::detach();
    mask_ = nullptr;
    etch_ = nullptr;
    xid_ = nullptr;
}

void FXIcon::destroy() {
    delete mask_;
    delete etch_;
    // Cleared because destroy() can run again, from attach() and then the destructor.
    mask_ = nullptr;
    etch_ = nullptr;
    FXImage::destroy();
}

void FXIcon::attach(GrImage* image) {
    if (image == nullptr) {
        return;
    }
    if (xid_ != nullptr) {
        // Deletes the old image and masks. The new image is the icon's own from here, deleted by
        // destroy(); the masks stay null.
        destroy();
    }
    options_ |= IMAGE_ATTACHED;
    xid_ = image;
}

FXColor FXIcon::pickTransparentColor() const {
    if (pixels_ == nullptr || width_ < 1 || height_ < 1) {
        return 0xFFC0C0C0;
    }
    const int32_t corners[4][2] = {
        {0, 0}, {width_ - 1, 0}, {0, height_ - 1}, {width_ - 1, height_ - 1}};
    FXColor colours[4];
    for (int32_t i = 0; i < 4; ++i) {
        const uint8_t* p =
            pixels_ + PixelBytes(width_ * corners[i][1] + corners[i][0], 1, channels_);
        colours[i] = fxrgb(p[0], p[1], p[2]);
    }
    int32_t best = 0;
    int32_t bestCount = -1;
    // Scores each corner by how many others match it. The earliest wins a tie, and starting from
    // -1 accepts the first corner even without a match: red, blue, blue, green scores 0, 1, 1, 0
    // and returns blue.
    for (int32_t i = 0; i < 4; ++i) {
        int32_t count = 0;
        for (int32_t j = 0; j < 4; ++j) {
            count += j != i && colours[j] == colours[i] ? 1 : 0;
        }
        if (count > bestCount) {
            best = i;
            bestCount = count;
        }
    }
    return colours[best];
}
