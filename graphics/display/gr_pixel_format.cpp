/*
 * Turns a framebuffer's bits per pixel and colour bits into a format record. The context classes
 * are picked at compile time through a template, so the caller receives plain creator functions
 * and needs none of the class names.
 */
#include "graphics/display/gr_pixel_format.h"

#include "graphics/context/gr_image_context.h"
#include "graphics/context/gr_screen_contexts.h"

namespace {

template <class Screen, class Image>
GrPixelFormat Format(int32_t depth, int32_t bytesPerPixel) {
    return GrPixelFormat{depth, bytesPerPixel, &GrCreateScreenContext<Screen>, &Image::create};
}

}  // namespace

// The record is written only on success; on false it keeps what the caller had in it.
bool GrFindPixelFormat(uint32_t bitsPerPixel, uint32_t colorBits, GrPixelFormat& format) {
    switch (bitsPerPixel) {
        case 4:
            // One byte per pixel is given outright, since 4 bits divided by 8 would come to 0.
            format = Format<GrScreenContext4, GrImageContext<GrSurface8, GrColors4>>(4, 1);
            return true;
        case 8:
            format = Format<GrScreenContext8, GrImageContext<GrSurface8, GrColors8>>(8, 1);
            return true;
        case 16:
            // The pixel size alone is ambiguous here: 5-5-5 channels sum to 15, 5-6-5 to 16.
            if (colorBits == 15) {
                format = Format<GrScreenContext15, GrImageContext<GrSurface16, GrColors15>>(15, 2);
                return true;
            }
            if (colorBits == 16) {
                format = Format<GrScreenContext16, GrImageContext<GrSurface16, GrColors16>>(16, 2);
                return true;
            }
            return false;
        case 24:
        case 32:
            if (colorBits != 24) {
                return false;
            }
            if (bitsPerPixel == 24) {
                format = Format<GrScreenContext24, GrImageContext<GrSurface24, GrColors24>>(24, 3);
            } else {
                format = Format<GrScreenContext32, GrImageContext<GrSurface32, GrColors24>>(24, 4);
            }
            return true;
        default:
            return false;
    }
}
