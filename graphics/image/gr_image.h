// GrImage: a pixel buffer of the graphics layer, drawn on through an image drawing context. The
// record names the buffer; it does not own it.
#pragma once

#include <cstdint>

// Options of an image.
// The toolkit's: convert colours without error diffusion.
inline constexpr uint32_t kGrImageNoDither = 0x4;
// An image with an alpha plane.
inline constexpr uint32_t kGrImageAlpha = 0x8;
// The toolkit's: blend against the background colour instead of the destination.
inline constexpr uint32_t kGrImageBlendBackground = 0x10;
// With kGrImageAlpha: an alpha plane and no pixel array.
inline constexpr uint32_t kGrImageAlphaOnly = 0x20;
// The pixels are 32-bit colour values.
inline constexpr uint32_t kGrImageColorPixels = 0x10000;
// Those colour values carry alpha (they were imported as red, green, blue and alpha).
inline constexpr uint32_t kGrImageRGBA = 0x20000;

struct GrImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t bytesPerPixel = 0;
    uint32_t options = 0;
    // width * height * bytesPerPixel bytes, rows one after another; none for alpha-only images.
    uint8_t* pixels = nullptr;
    // width * height bytes, 255 opaque; none when the image has no alpha plane.
    uint8_t* alpha = nullptr;
};
