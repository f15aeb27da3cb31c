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

#include <cstring>
#include <memory>

#include "graphics/color/gr_colors.h"
#include "graphics/color/gr_dither.h"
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
    // context. The instances that dither get their rows of errors.
    explicit GrImageContext(GrImage& image) : Base(image) {
        if constexpr (Colors::kDithers) {
            if (this->width_ > 0) {
                this->workBuffer_ = new int32_t[3 * static_cast<size_t>(this->width_)];
            }
        }
    }
    ~GrImageContext() override { delete[] this->workBuffer_; }

    // The creation function of the instance.
    [[nodiscard]] static std::unique_ptr<GrContextI> create(GrImage& image) {
        return std::make_unique<GrImageContext>(image);
    }

    // Every pixel in memory order from the colour values `step` bytes apart. The dithering
    // instances diffuse the error unless the image asks for none (kGrImageNoDither), which gives
    // each pixel its nearest colour. The others take each colour as it is: with an alpha plane
    // the fourth byte is the pixel's alpha (and the plane's byte), without one the colour has
    // alpha 0. An image of an alpha plane alone gets only the plane filled.
    void importPixels(const uint8_t* source, int32_t step) override {
        using namespace gr_color_detail;
        if constexpr (Colors::kDithers) {
            if ((this->flags_ & kGrImageNoDither) == 0) {
                ditherPixels(source, this->alpha_, step);
                return;
            }
        }
        const int64_t count = pixelCount();
        for (int64_t i = 0; i < count; ++i, source += step) {
            uint32_t color = Rgb(source[0], source[1], source[2]);
            if (!Colors::kDithers && this->alpha_ != nullptr) {
                // With a step of 3 the last pixel has no fourth byte: nothing is read past the
                // source (the export does not write past its last pixel either).
                const uint8_t a = step >= 4 || i + 1 < count ? source[3] : 0;
                this->alpha_[i] = a;
                color |= uint32_t{a} << 24;
            }
            if (this->pixels_ != nullptr) {
                Surface::store(this->pixels_ + i * Surface::kBytesPerPixel,
                               static_cast<typename Surface::Pixel>(this->colors_.pixelOf(color)));
            }
        }
    }

    // Error diffusion row by row over the pixels whose mask byte is 255 (all of them without a
    // mask); the others keep their value and leave the errors alone. Only the instances that
    // dither do anything.
    void ditherPixels(const uint8_t* source, const uint8_t* mask, int32_t step) override {
        if constexpr (Colors::kDithers) {
            if (this->pixels_ == nullptr) {
                return;
            }
            GrErrorDiffusion<Colors> diffusion(this->colors_, this->workBuffer_, this->width_);
            diffusion.startPass();
            uint8_t* at = this->pixels_;
            for (int32_t y = 0; y < this->height_; ++y) {
                diffusion.startRow();
                for (int32_t x = 0; x < this->width_; ++x, source += step) {
                    if (mask == nullptr || *mask++ == 255) {
                        Surface::store(at, static_cast<typename Surface::Pixel>(diffusion.pixel(
                                               x, source[0], source[1], source[2])));
                    }
                    at += Surface::kBytesPerPixel;
                }
            }
        }
    }

    // The colour of every pixel in memory order as a 32-bit value, `step` bytes apart; of the
    // last pixel only the three colour bytes, so that a destination of exactly 3 bytes per pixel
    // is not overrun with step 3.
    void exportPixels(uint8_t* destination, int32_t step) override {
        if (this->pixels_ == nullptr) {
            return;
        }
        const int64_t count = pixelCount();
        for (int64_t i = 0; i < count; ++i, destination += step) {
            const auto pixel = Surface::load(this->pixels_ + i * Surface::kBytesPerPixel);
            const uint32_t color =
                this->colors_.colorOf(static_cast<typename Colors::Pixel>(pixel));
            std::memcpy(destination, &color, i + 1 < count ? 4 : 3);
        }
    }

private:
    [[nodiscard]] int64_t pixelCount() const {
        return static_cast<int64_t>(this->width_) * this->height_;
    }
};

extern template class GrImageContext<GrSurface8, GrColors8>;
extern template class GrImageContext<GrSurface8, GrColors4>;
extern template class GrImageContext<GrSurface16, GrColors16>;
extern template class GrImageContext<GrSurface16, GrColors15>;
extern template class GrImageContext<GrSurface24, GrColors24>;
extern template class GrImageContext<GrSurface32, GrColors24>;
extern template class GrImageContext<GrSurface32, GrColorsRGB>;
extern template class GrImageContext<GrSurface32, GrColorsRGBA>;
