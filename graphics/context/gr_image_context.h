// GrImageContext: the drawing context of a GrImage, for one pixel surface and colour model. The
// eight instances, made once in gr_image_contexts.cpp:
//
//   GrSurface8,  GrColors8    images of 8 bits per pixel
//   GrSurface8,  GrColors4    4 bits per pixel, one byte per pixel
//   GrSurface16, GrColors16   16 bits per pixel
//   GrSurface16, GrColors15   15 bits per pixel
//   GrSurface24, GrColors24   24 bits per pixel
//   GrSurface32, GrColors24   32 bits per pixel
//   GrSurface32, GrColorsRGB  32-bit colour values (image option kGrImageColorPixels)
//   GrSurface32, GrColorsRGBA the same with alpha (options kGrImageColorPixels | kGrImageRGBA)
#pragma once

#include <memory>

#include "graphics/color/gr_colors.h"
#include "graphics/context/gr_generic_context.h"
#include "graphics/context/gr_generic_surface.h"
#include "graphics/context/gr_image_context_base.h"
#include "graphics/surface/gr_surface.h"

template <class Surface, class Colors>
class GrImageContext
    : public GrGenericContext<
          GrGenericSurface<GrImageContextBase<Surface::kBytesPerPixel>, Surface>, Colors> {
    using Base =
        GrGenericContext<GrGenericSurface<GrImageContextBase<Surface::kBytesPerPixel>, Surface>,
                         Colors>;

public:
    using SurfaceType = Surface;

    // The whole image is visible; the pixel array is the image's, which must outlive the
    // context.
    explicit GrImageContext(GrImage& image) : Base(image) {}

    // The creation function of the instance.
    [[nodiscard]] static std::unique_ptr<GrContextI> create(GrImage& image) {
        return std::make_unique<GrImageContext>(image);
    }

    // Pixel import and export draw nothing yet: they come with the image code.
    void importPixels(const uint8_t*, int32_t) override {}
    void ditherPixels(const uint8_t*, const uint8_t*, int32_t) override {}
    void exportPixels(uint8_t*, int32_t) override {}
};

extern template class GrImageContext<GrSurface8, GrColors8>;
extern template class GrImageContext<GrSurface8, GrColors4>;
extern template class GrImageContext<GrSurface16, GrColors16>;
extern template class GrImageContext<GrSurface16, GrColors15>;
extern template class GrImageContext<GrSurface24, GrColors24>;
extern template class GrImageContext<GrSurface32, GrColors24>;
extern template class GrImageContext<GrSurface32, GrColorsRGB>;
extern template class GrImageContext<GrSurface32, GrColorsRGBA>;
