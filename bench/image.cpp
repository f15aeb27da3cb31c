// Drawing images and text at 8, 16, 24 and 32 bits, beside memcpy of the same bytes.
//
// A 1024 x 768 image of the context's own format is drawn over a screen-sized image with
// drawImage (the same-format path: span by span block copies), and memcpy copies the same rows
// in the same run; the ratio is drawImage's rate to memcpy's (the aim: at least half). Blending
// a full-screen picture with alpha (drawImage of an alpha image: 24 and 32 bits straight, 16
// bits dithered) is reported beside it, and text as glyphs per second: lines of Latin-1 in the
// built-in Roman face, opaque and transparent, with the pixels of their line boxes per second
// as a ratio to memcpy's. Figures are the best of several rounds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "graphics/context/gr_image_context.h"
#include "graphics/font/gr_font.h"
#include "graphics/font/gr_font_config.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kRounds = 9;

// Units per second of `pass`, which does `units` units of work; best of the rounds.
double Rate(double units, int passes, const std::function<void()>& pass) {
    return Bench::BestRate(units, kRounds, passes, pass);
}

// Pixels per second of memcpy over the rows of a screen of n bytes per pixel.
double MemcpyRate(int32_t n) {
    const size_t rowBytes = static_cast<size_t>(kWidth) * n;
    std::vector<uint8_t> to(rowBytes * kHeight);
    std::vector<uint8_t> from(rowBytes * kHeight, 0x5A);
    return Rate(static_cast<double>(kWidth) * kHeight, 10, [&] {
        for (int32_t y = 0; y < kHeight; ++y) {
            std::memcpy(to.data() + y * rowBytes, from.data() + y * rowBytes, rowBytes);
        }
        Bench::Touch(to.data());
    });
}

template <class Surface, class Colors>
void MeasureImages(const char* name, int32_t bits) {
    constexpr int32_t n = Surface::kBytesPerPixel;
    std::vector<uint8_t> screenPixels(static_cast<size_t>(kWidth) * kHeight * n);
    std::vector<uint8_t> sourcePixels(screenPixels.size(), 0x5A);
    GrImage screen(kWidth, kHeight, screenPixels.data(), nullptr, 0);
    GrImage source(kWidth, kHeight, sourcePixels.data(), nullptr, 0);
    for (GrImage* image : {&screen, &source}) {
        image->bitsPerPixel = bits;
        image->bytesPerPixel = n;
    }
    GrImageContext<Surface, Colors> context(screen);
    const GrRect whole{0, 0, kWidth, kHeight};
    const double pixels = static_cast<double>(kWidth) * kHeight;
    const double memcpyRate = MemcpyRate(n);
    const double drawRate = Rate(pixels, 10, [&] {
        context.drawImage(whole, source, 0, 0);
        Bench::Touch(screenPixels.data());
    });

    // A picture with alpha of every level, imported as the toolkit does.
    GrImage picture(kWidth, kHeight, kGrImageAlpha | (Colors::kDithers ? 0 : kGrImageNoDither));
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    }
    picture.importPixels(rgba.data(), 4);
    const double blendRate = Rate(pixels, 3, [&] {
        context.drawImage(whole, picture, 0, 0);
        Bench::Touch(screenPixels.data());
    });
    std::printf(
        "%-9s drawImage %7.1f Mpixel/s, memcpy %7.1f Mpixel/s, ratio %.2f;"
        " blend%s %6.1f Mpixel/s (%.3f of memcpy)\n",
        name, drawRate / 1e6, memcpyRate / 1e6, drawRate / memcpyRate,
        Colors::kDithers ? " dithered" : "", blendRate / 1e6, blendRate / memcpyRate);
}

void MeasureText() {
    if (!GrLoadFontConfig()) {
        std::printf("text: the font configuration did not load\n");
    }
    std::unique_ptr<GrFont> font = GrCreateFont("Roman", 16, false, 400, true, true);
    if (!font->isValid()) {
        std::printf("text: the built-in fonts are missing\n");
        return;
    }
    std::u16string line;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        line.push_back(c);
    }
    for (char16_t c = 0xA0; c <= 0xFF; ++c) {
        line.push_back(c);
    }
    // The line in pieces that fit the screen's width.
    std::vector<std::u16string> pieces;
    std::u16string piece;
    for (const char16_t c : line) {
        piece.push_back(c);
        if (font->textWidth16(piece.data(), static_cast<int32_t>(piece.size())) > kWidth - 20) {
            piece.pop_back();
            pieces.push_back(piece);
            piece = std::u16string(1, c);
        }
    }
    pieces.push_back(piece);
    size_t glyphs = 0;
    double boxPixels = 0;
    for (const std::u16string& p : pieces) {
        glyphs += p.size();
        boxPixels +=
            static_cast<double>(font->textWidth16(p.data(), static_cast<int32_t>(p.size()))) *
            font->height();
    }
    const int32_t rows = kHeight / font->height();
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    GrImage screen(kWidth, kHeight, pixels.data(), nullptr, 0);
    screen.bitsPerPixel = 24;
    screen.bytesPerPixel = 4;
    GrImageContext<GrSurface32, GrColors24> context(screen);
    context.setForeground(0x202020);
    context.setBackground(0xF0F0F0);
    const double memcpyRate = MemcpyRate(4);
    for (const bool transparent : {false, true}) {
        const double rate = Rate(static_cast<double>(glyphs) * rows, 3, [&] {
            for (int32_t row = 0; row < rows; ++row) {
                const std::u16string& p = pieces[row % pieces.size()];
                context.drawText16(4, row * font->height() + font->ascent(), p.data(),
                                   static_cast<int32_t>(p.size()), *font, transparent);
            }
            Bench::Touch(pixels.data());
        });
        const double pixelRate = rate * boxPixels / static_cast<double>(glyphs);
        std::printf("text %-11s %8.0f glyphs/s, %7.1f Mpixel/s of line boxes (%.3f of memcpy)\n",
                    transparent ? "transparent" : "opaque", rate, pixelRate / 1e6,
                    pixelRate / memcpyRate);
    }
    GrFreeFontConfig();
}

}  // namespace

int main() {
    std::printf("image: %dx%d screen, best of %d rounds\n", kWidth, kHeight, kRounds);
    MeasureImages<GrSurface8, GrColors8>("8 bit", 8);
    MeasureImages<GrSurface16, GrColors16>("16 bit", 16);
    MeasureImages<GrSurface24, GrColors24>("24 bit", 24);
    MeasureImages<GrSurface32, GrColors24>("32 bit", 24);
    MeasureText();
    return 0;
}
