// GrImage: arrays, formats, the choice of drawing context, and pixel import and export.
#include "graphics/image/gr_image.h"

#include <algorithm>

#include "graphics/context/gr_image_context.h"
#include "graphics/display/gr_display_facts.h"

GrImage::GrImage(int32_t width, int32_t height, uint32_t options) : owned_(true) {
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
    if (!alphaOnly && bytesPerPixel > 0) {
        pixels = new uint8_t[count * static_cast<size_t>(bytesPerPixel)]();
    }
}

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

namespace {

template <class Surface, class Colors>
std::unique_ptr<GrContextI> Make(GrImage& image) {
    // The instance addresses the pixels at its own width; another would run past the array.
    if (image.pixels != nullptr && image.bytesPerPixel != Surface::kBytesPerPixel) {
        return nullptr;
    }
    return GrImageContext<Surface, Colors>::create(image);
}

}  // namespace

std::unique_ptr<GrContextI> GrImage::createContext() {
    if ((options & kGrImageColorPixels) != 0) {
        if ((options & kGrImageRGBA) != 0) {
            return Make<GrSurface32, GrColorsRGBA>(*this);
        }
        return Make<GrSurface32, GrColorsRGB>(*this);
    }
    const GrImageContextCreator screen = GrScreenImageContextFactory();
    if (screen != nullptr && bitsPerPixel == GrScreenDepth() &&
        bytesPerPixel == GrScreenBytesPerPixel()) {
        return screen(*this);
    }
    switch (bitsPerPixel) {
        case 4:
            return Make<GrSurface8, GrColors4>(*this);
        case 8:
            return Make<GrSurface8, GrColors8>(*this);
        case 15:
            return Make<GrSurface16, GrColors15>(*this);
        case 16:
            return Make<GrSurface16, GrColors16>(*this);
        case 24:
            return Make<GrSurface24, GrColors24>(*this);
        case 32:
            return Make<GrSurface32, GrColors24>(*this);
        default:
            return nullptr;
    }
}

void GrImage::importPixels(const uint8_t* source, int32_t step) {
    options |= kGrImageRGBA;
    if (std::unique_ptr<GrContextI> context = createContext()) {
        context->importPixels(source, step);
    }
}

void GrImage::exportPixels(uint8_t* destination, int32_t step) {
    if (std::unique_ptr<GrContextI> context = createContext()) {
        context->exportPixels(destination, step);
    }
}

void GrImage::setOptions(uint32_t value) {
    constexpr uint32_t kToolkit = kGrImageNoDither | kGrImageBlendBackground;
    options = (options & ~kToolkit) | (value & kToolkit);
}
