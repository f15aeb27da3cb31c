// The colour models: the conversions both ways, the values the models never produce, the
// nearest-colour table of the 16 colours, and one row of error diffusion.
#include "graphics/color/gr_colors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/color/gr_dither.h"

namespace {
namespace CORVALEN_UNIT {

// Colour values: red in the low byte.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0) {
    return r | g << 8 | b << 16 | a << 24;
}

struct ToPixelCase {
    const char* what;
    uint32_t color;
    uint32_t pixel;
};

template <class Colors>
void ExpectPixels(const std::vector<ToPixelCase>& cases) {
    const Colors colors;
    for (const ToPixelCase& c : cases) {
        EXPECT_EQ(colors.pixelOf(c.color), c.pixel) << c.what;
    }
}

struct ToColorCase {
    const char* what;
    uint32_t pixel;
    uint32_t color;
};

template <class Colors>
void ExpectColors(const std::vector<ToColorCase>& cases) {
    const Colors colors;
    for (const ToColorCase& c : cases) {
        EXPECT_EQ(colors.colorOf(static_cast<typename Colors::Pixel>(c.pixel)), c.color) << c.what;
    }
}

TEST(GrColors, Colors8CubeLevels) {
    ExpectPixels<GrColors8>({
        {"white", 0xFFFFFF, 235},
        {"black", 0x000000, 20},
        {"red 25 rounds to level 0", Rgb(25, 0, 0), 20},
        {"red 26 rounds to level 1", Rgb(26, 0, 0), 21},
        {"green level 1", Rgb(0, 51, 0), 26},
        {"blue level 1", Rgb(0, 0, 51), 56},
        {"alpha plays no part", Rgb(255, 255, 255, 255), 235},
    });
    ExpectColors<GrColors8>({
        {"pixel 255 is white", 255, 0xFFFFFF},
        {"pixel 0 is black", 0, 0},
        {"cube corner", 235, 0xFFFFFF},
        {"red level 1", 21, Rgb(51, 0, 0)},
        {"level 2 3 4", 20 + 2 + 6 * 3 + 36 * 4, Rgb(102, 153, 204)},
    });
}

// Pixels 1 to 19 and 236 to 254 are not in the palette; the formula would give a negative index
// or a blue level of 6 (306, spilling into the alpha byte). They read as black.
TEST(GrColors, Colors8PixelsOutsideThePaletteReadAsBlack) {
    const GrColors8 colors;
    for (uint32_t p : {1u, 10u, 19u, 236u, 240u, 254u}) {
        EXPECT_EQ(colors.colorOf(static_cast<uint8_t>(p)), 0u) << p;
    }
    // Every cube colour maps back to its own pixel.
    for (uint32_t p = 20; p <= 235; ++p) {
        EXPECT_EQ(colors.pixelOf(colors.colorOf(static_cast<uint8_t>(p))), p);
    }
}

TEST(GrColors, Colors15And16) {
    ExpectPixels<GrColors15>({{"white", 0xFFFFFF, 0x7FFF}, {"pure red", Rgb(255, 0, 0), 0x7C00}});
    ExpectColors<GrColors15>({{"white back", 0x7FFF, 0xF8F8F8}, {"blue", 0x001F, Rgb(0, 0, 248)}});
    ExpectPixels<GrColors16>({{"pure red", 0x0000FF, 0xF800},
                              {"green 6 bits", Rgb(0, 255, 0), 0x07E0},
                              {"blue", Rgb(0, 0, 255), 0x001F}});
    ExpectColors<GrColors16>({{"white back", 0xFFFF, Rgb(248, 252, 248)}});
}

TEST(GrColors, Colors24RGBAndRGBA) {
    ExpectPixels<GrColors24>(
        {{"red and blue exchange", 0x00332211, 0x112233}, {"alpha dropped", 0xFF332211, 0x112233}});
    ExpectColors<GrColors24>({{"back", 0x112233, 0x00332211},
                              {"the byte above the colour is ignored", 0xFF112233, 0x00332211}});
    ExpectPixels<GrColorsRGB>({{"unchanged", 0x80332211, 0x80332211}});
    ExpectColors<GrColorsRGB>({{"unchanged", 0x80332211, 0x80332211}});
    ExpectPixels<GrColorsRGBA>({{"opaque white", 0xFFFFFFFF, 0xFFFEFEFE},
                                {"alpha 0", 0x00FFFFFF, 0},
                                {"half", Rgb(200, 100, 0, 128), Rgb(100, 50, 0, 128)}});
    ExpectColors<GrColorsRGBA>({{"opaque white back", 0xFFFEFEFE, 0xFFFEFEFE},
                                {"alpha 0", 0x00FFFFFF, 0},
                                {"half back", Rgb(100, 50, 0, 128), Rgb(200, 100, 0, 128)}});
}

// A channel above its alpha cannot come from premultiplying (an inverted pixel, a foreign image);
// un-premultiplied it would leave the channel range and spill into the next byte.
TEST(GrColors, ColorsRGBAChannelAboveAlphaSaturates) {
    ExpectColors<GrColorsRGBA>(
        {{"all channels above", Rgb(200, 255, 129, 128), Rgb(255, 255, 255, 128)},
         {"two channels above", Rgb(10, 90, 64, 64), Rgb(40, 255, 255, 64)},
         {"an inverted empty pixel", 0xFFFFFFFF, 0xFFFFFFFF},
         {"an inverted opaque black", 0x00FFFFFF, 0},
         {"alpha 1", Rgb(1, 0, 2, 1), Rgb(255, 0, 255, 1)}});
}

TEST(GrColors, Colors4NearestColour) {
    ExpectPixels<GrColors4>({
        {"pure red falls in the red-224 cell, nearest pixel 4", 0x0000FF, 4},
        {"white", 0xFFFFFF, 15},
        {"grey 128", 0x808080, 7},
        {"black", 0, 0},
        {"the palette's own blue", 0xAA0000, 1},
        {"brown", 0x0055AA, 6},
    });
    // The palette colours that are the low corner of their own cell map to themselves.
    const GrColors4 colors;
    for (uint32_t p : {0u, 1u, 2u, 3u, 4u, 5u, 7u}) {
        EXPECT_EQ(colors.pixelOf(GrColors4::kPalette[p]), p) << p;
    }
}

// The VGA takes the low four bits of a pixel; the initial background 255 is white.
TEST(GrColors, Colors4PixelsAbove15UseTheirLowFourBits) {
    ExpectColors<GrColors4>({{"initial background", 255, 0xFFFFFF},
                             {"16 is black", 16, 0},
                             {"0x1C is light red", 0x1C, 0x5555FF},
                             {"in range", 6, 0x0055AA}});
}

// Mid grey on the 8-bit cube: 128 is level 3 (153), error (128 - 153) / 2 = -12 goes right and
// down; 116 is level 2 (102), error 7; 135 is level 3, error -9; 119 level 2, error 8.
TEST(GrColors, ErrorDiffusionCarriesHalfTheErrorRightAndDown) {
    const GrColors8 colors;
    std::vector<int32_t> errors(3 * 4, 99);
    GrErrorDiffusion<GrColors8> dither(colors, errors.data(), 4);
    dither.startPass();
    dither.startRow();
    const uint32_t levels[4] = {3, 2, 3, 2};
    for (int32_t x = 0; x < 4; ++x) {
        const uint8_t pixel = dither.pixel(x, 128, 128, 128);
        EXPECT_EQ(pixel, 20 + levels[x] * 43) << x;
    }
    EXPECT_EQ(errors[0], -12);
    EXPECT_EQ(errors[1], 7);
    EXPECT_EQ(errors[2], -9);
    EXPECT_EQ(errors[3], 8);
    EXPECT_EQ(errors[4], -12);    // green row
    EXPECT_EQ(errors[8 + 3], 8);  // blue row
    // Next row: column 0 starts from its stored error only (128 - 12 = 116, level 2, error 7).
    dither.startRow();
    EXPECT_EQ(dither.pixel(0, 128, 128, 128), 20 + 2 * 43);
    EXPECT_EQ(errors[0], 7);
    // Values are clamped to the channel range: 127 leaves +12, and 255 + 12 counts as 255, an
    // exact colour, so nothing is carried on.
    dither.startPass();
    dither.startRow();
    EXPECT_EQ(dither.pixel(0, 127, 127, 127), 20 + 2 * 43);
    EXPECT_EQ(errors[0], 12);
    EXPECT_EQ(dither.pixel(1, 255, 255, 255), 235);
    EXPECT_EQ(errors[1], 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
