// The colour models of the drawing contexts: each turns the toolkit's 32-bit colour values (red in
// bits 0-7, green 8-15, blue 16-23, alpha 24-31) into the pixel values of one framebuffer or image
// format and back.
//
// A model is an object held by its context: `pixelOf` and `colorOf` are per-pixel arithmetic or
// one table lookup. Each also states `kBitsPerPixel`, the bits per pixel of the images in its own
// format (whose pixels are copied byte for byte), and `kPremultiplied`, whether its pixels hold
// their colour multiplied by their alpha. Every pixel value reads back as a colour inside the
// channel range, also the values the model itself never produces (initial pixels, inverted pixels,
// foreign images).
#pragma once

#include <array>
#include <cstdint>

namespace gr_color_detail {

constexpr uint32_t Red(uint32_t color) {
    return color & 0xFF;
}
constexpr uint32_t Green(uint32_t color) {
    return (color >> 8) & 0xFF;
}
constexpr uint32_t Blue(uint32_t color) {
    return (color >> 16) & 0xFF;
}
constexpr uint32_t Alpha(uint32_t color) {
    return color >> 24;
}
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) {
    return red | (green << 8) | (blue << 16);
}

}  // namespace gr_color_detail

// The 6 x 6 x 6 colour cube of the 8-bit palette at pixels 20 to 235 (red varies fastest), each
// level a multiple of 51. Pixel 0 is black and 255 white; the palette entries 1 to 19 and 236 to
// 254 are not used, and those pixels read as black.
class GrColors8 {
public:
    static constexpr int32_t kBitsPerPixel = 8;
    static constexpr bool kPremultiplied = false;
    using Pixel = uint8_t;
    static constexpr bool kDithers = true;

    [[nodiscard]] Pixel pixelOf(uint32_t color) const {
        using namespace gr_color_detail;
        return static_cast<Pixel>(20 + Level(Red(color)) + 6 * Level(Green(color)) +
                                  36 * Level(Blue(color)));
    }
    [[nodiscard]] uint32_t colorOf(Pixel pixel) const {
        if (pixel == 255) {
            return 0xFFFFFF;
        }
        if (pixel < 20 || pixel > 235) {
            return 0;
        }
        const uint32_t k = pixel - 20u;
        return gr_color_detail::Rgb(k % 6 * 51, k / 6 % 6 * 51, k / 36 * 51);
    }

private:
    static constexpr uint32_t Level(uint32_t channel) { return (channel + 25) / 51; }
};

// The 16 colours of the VGA. Colour values go through a 512-entry nearest-colour table, built
// when the model is made; pixels read through their low four bits, as the VGA takes them.
class GrColors4 {
public:
    static constexpr int32_t kBitsPerPixel = 4;
    static constexpr bool kPremultiplied = false;
    using Pixel = uint8_t;
    static constexpr bool kDithers = true;

    // The colours in pixel order: black, blue, green, cyan, red, magenta, brown, light grey,
    // dark grey, light blue, light green, light cyan, light red, light magenta, yellow, white.
    static constexpr std::array<uint32_t, 16> kPalette = {
        0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x0055AA, 0xAAAAAA,
        0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

    GrColors4();

    [[nodiscard]] Pixel pixelOf(uint32_t color) const {
        using namespace gr_color_detail;
        return nearest_[Blue(color) / 32 * 64 + Green(color) / 32 * 8 + Red(color) / 32];
    }
    [[nodiscard]] uint32_t colorOf(Pixel pixel) const { return kPalette[pixel & 15]; }

private:
    // Entry i: the palette colour nearest to the low corner of cell i (red i mod 8, green
    // (i / 8) mod 8, blue i / 64, in steps of 32).
    std::array<Pixel, 512> nearest_;
};

// 5 bits each: red in bits 10-14, green 5-9, blue 0-4.
class GrColors15 {
public:
    static constexpr int32_t kBitsPerPixel = 15;
    static constexpr bool kPremultiplied = false;
    using Pixel = uint16_t;
    static constexpr bool kDithers = true;

    [[nodiscard]] Pixel pixelOf(uint32_t color) const {
        using namespace gr_color_detail;
        return static_cast<Pixel>((Red(color) / 8) << 10 | (Green(color) / 8) << 5 |
                                  Blue(color) / 8);
    }
    [[nodiscard]] uint32_t colorOf(Pixel pixel) const {
        return gr_color_detail::Rgb((pixel >> 10 & 31u) << 3, (pixel >> 5 & 31u) << 3,
                                    (pixel & 31u) << 3);
    }
};

// Red 5 bits in 11-15, green 6 bits in 5-10, blue 5 bits in 0-4.
class GrColors16 {
public:
    static constexpr int32_t kBitsPerPixel = 16;
    static constexpr bool kPremultiplied = false;
    using Pixel = uint16_t;
    static constexpr bool kDithers = true;

    [[nodiscard]] Pixel pixelOf(uint32_t color) const {
        using namespace gr_color_detail;
        return static_cast<Pixel>((Red(color) / 8) << 11 | (Green(color) / 4) << 5 |
                                  Blue(color) / 8);
    }
    [[nodiscard]] uint32_t colorOf(Pixel pixel) const {
        return gr_color_detail::Rgb((pixel >> 11 & 31u) << 3, (pixel >> 5 & 63u) << 2,
                                    (pixel & 31u) << 3);
    }
};

// Red in bits 16-23, green 8-15, blue 0-7 (in memory blue, green, red); alpha is dropped and
// reads back as 0.
class GrColors24 {
public:
    static constexpr int32_t kBitsPerPixel = 24;
    static constexpr bool kPremultiplied = false;
    using Pixel = uint32_t;
    static constexpr bool kDithers = false;

    [[nodiscard]] Pixel pixelOf(uint32_t color) const { return Swap(color); }
    [[nodiscard]] uint32_t colorOf(Pixel pixel) const { return Swap(pixel); }

private:
    static constexpr uint32_t Swap(uint32_t v) {
        return (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
    }
};

// The colour value itself, alpha included (in memory red, green, blue, alpha).
class GrColorsRGB {
public:
    static constexpr int32_t kBitsPerPixel = 32;
    static constexpr bool kPremultiplied = false;
    using Pixel = uint32_t;
    static constexpr bool kDithers = false;

    [[nodiscard]] Pixel pixelOf(uint32_t color) const { return color; }
    [[nodiscard]] uint32_t colorOf(Pixel pixel) const { return pixel; }
};

// The colour premultiplied by its alpha, alpha kept. Reading divides by the alpha again; a
// channel above its alpha (which premultiplying never stores) comes back as 255.
class GrColorsRGBA {
public:
    static constexpr int32_t kBitsPerPixel = 32;
    static constexpr bool kPremultiplied = true;
    using Pixel = uint32_t;
    static constexpr bool kDithers = false;

    [[nodiscard]] Pixel pixelOf(uint32_t color) const {
        using namespace gr_color_detail;
        const uint32_t a = Alpha(color);
        return Rgb(Red(color) * a / 256, Green(color) * a / 256, Blue(color) * a / 256) | a << 24;
    }
    [[nodiscard]] uint32_t colorOf(Pixel pixel) const {
        using namespace gr_color_detail;
        const uint32_t a = Alpha(pixel);
        if (a == 0) {
            return 0;
        }
        auto channel = [a](uint32_t c) { return c * 256 / a > 255 ? 255 : c * 256 / a; };
        return Rgb(channel(Red(pixel)), channel(Green(pixel)), channel(Blue(pixel))) | a << 24;
    }
};
