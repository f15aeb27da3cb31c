// GrImage: arrays, formats and options (the choice of its drawing context, and pixel import and
// export through it, are the contexts' own: graphics/context/gr_image_choice.cpp).
#include "graphics/image/gr_image.h"

#include <algorithm>

#include "graphics/screen/gr_display_facts.h"

GrImage::GrImage(int32_t width, int32_t height, uint32_t options) : owned_(true) {
    // Has to come first: the allocations below depend on the options and bytesPerPixel it sets.
    setFormat(options);
    if (width < 1 || height < 1) {
        return;
    }
    this->width = width;
    this->height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if ((this->options & kGrImageAlpha) != 0) {
        alpha = new uint8_t[count];
    }
    const bool alphaOnly = (this->options & (kGrImageAlpha | kGrImageAlphaOnly)) ==
                           (kGrImageAlpha | kGrImageAlphaOnly);
    // With no open display bytesPerPixel is 0, so a plain image keeps its size but gets no pixels.
    // At 2 bytes per pixel, 7 x 5 takes 70 bytes.
    if (!alphaOnly && bytesPerPixel > 0) {
        pixels = new uint8_t[count * static_cast<size_t>(bytesPerPixel)]();
    }
}

// Leaves owned_ false, which keeps the destructor off the caller's arrays. Negative sizes become
// 0.
GrImage::GrImage(int32_t width, int32_t height, uint8_t* pixels, uint8_t* alpha, uint32_t options)
    : width(std::max(width, 0)), height(std::max(height, 0)), pixels(pixels), alpha(alpha) {
    setFormat(options);
}

GrImage::~GrImage() {
    if (owned_) {
        delete[] pixels;
        delete[] alpha;
    }
}

void GrImage::setFormat(uint32_t requested) {
    options = requested;
    if ((options & kGrImageAlpha) != 0) {
        options |= kGrImageColorPixels;
        bitsPerPixel = 32;
        bytesPerPixel = 4;
        return;
    }
    bitsPerPixel = GrScreenDepth();
    bytesPerPixel = GrScreenBytesPerPixel();
}

void GrImage::setOptions(uint32_t value) {
    constexpr uint32_t kToolkit = kGrImageNoDither | kGrImageBlendBackground;
    // The other bits describe arrays that already exist, so they cannot change here: 0x1000C with
    // a value of 0x30 becomes 0x10018, dropping 0x4, taking 0x10 and ignoring 0x20.
    options = (options & ~kToolkit) | (value & kToolkit);
}
