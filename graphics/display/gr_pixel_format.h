// The pixel formats the display draws, by the framebuffer's bits per pixel and the sum of its
// red, green and blue lengths (colour bits), with the drawing contexts of each:
//
//   bits per pixel   colour bits   depth   bytes per pixel   contexts
//   4                any           4       1                 planar screen, 16-colour model
//   8                any           8       1                 8-bit surface, colour cube
//   16               15            15      2                 16-bit surface, 15-bit model
//   16               16            16      2                 16-bit surface, 16-bit model
//   24               24            24      3                 24-bit surface, 24-bit model
//   32               24            24      4                 32-bit surface, 24-bit model
#pragma once

#include <cstdint>

#include "graphics/context/gr_screen_context.h"
#include "graphics/screen/gr_display_facts.h"

struct GrPixelFormat {
    int32_t depth = 0;
    int32_t bytesPerPixel = 0;
    GrScreenContextCreator screen = nullptr;
    // For images of the screen's depth.
    GrImageContextCreator image = nullptr;
};

// False for any other combination.
[[nodiscard]] bool GrFindPixelFormat(uint32_t bitsPerPixel, uint32_t colorBits,
                                     GrPixelFormat& format);
