// PNG dumps of image contexts, to look at and to compare with other tools' pictures: every pixel
// of the image is read through the context's surface and turned into a colour by its colour
// model; the file is 8-bit RGB, written through libpng.
//
//     gr_testing::WritePng<GrImageContext<GrSurface16, GrColors16>>(image, box.File("a.png"));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image/gr_image.h"

namespace gr_testing {

// Rows of red, green, blue bytes; fails the running test when the file cannot be written.
void WriteRgbPng(const std::string& path, int32_t width, int32_t height,
                 const std::vector<uint8_t>& rgb);

template <class Context>
void WritePng(const GrImage& image, const std::string& path) {
    using Surface = typename Context::SurfaceType;
    const typename Context::ColorModel colors;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(image.width) * image.height * 3);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row =
            image.pixels + static_cast<int64_t>(y) * image.width * Surface::kBytesPerPixel;
        for (int32_t x = 0; x < image.width; ++x) {
            const auto pixel =
                Surface::load(row + static_cast<int64_t>(x) * Surface::kBytesPerPixel);
            const uint32_t color =
                colors.colorOf(static_cast<typename Context::ColorModel::Pixel>(pixel));
            rgb.push_back(static_cast<uint8_t>(color));
            rgb.push_back(static_cast<uint8_t>(color >> 8));
            rgb.push_back(static_cast<uint8_t>(color >> 16));
        }
    }
    WriteRgbPng(path, image.width, image.height, rgb);
}

}  // namespace gr_testing
