// GrImage's drawing context: the instance its format chooses (the screen's own for an image of
// the screen's format), and pixel import and export through it.
#include <memory>

#include "graphics/context/gr_image_context.h"
#include "graphics/image/gr_image.h"
#include "graphics/screen/gr_display_facts.h"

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
