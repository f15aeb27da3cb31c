// Filling and copying pixels at 8, 16, 24 and 32 bits, beside memset and memcpy of the same
// bytes.
//
// A 1024 x 768 image is filled through a drawing context (fillRegion of the whole image, solid),
// row by row with the surface's fill span over full 1024-pixel rows, and with the same-format
// copy span in from a row buffer; memset and memcpy write the same rows' bytes in the same run.
// The stippled fills (an opaque and a transparent 8 x 8 pattern) are reported beside them.
// Figures are pixels per second, best of several rounds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/measure.h"
#include "graphics/context/gr_image_context.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kRounds = 9;
constexpr int kPasses = 20;  // whole-image passes per round

// Pixels per second of `pass`, which writes the whole image once; best of the rounds.
double Rate(const std::function<void()>& pass) {
    return Bench::BestRate(static_cast<double>(kWidth) * kHeight, kRounds, kPasses, pass);
}

template <class Surface, class Colors>
void Measure(const char* name) {
    constexpr int32_t n = Surface::kBytesPerPixel;
    const size_t rowBytes = static_cast<size_t>(kWidth) * n;
    std::vector<uint8_t> pixels(rowBytes * kHeight);
    std::vector<uint8_t> source(rowBytes, 0x5A);
    GrImage image(kWidth, kHeight, pixels.data(), nullptr, 0);
    image.bytesPerPixel = n;
    GrImageContext<Surface, Colors> context(image);
    context.setForeground(0x00336699);
    const GrRegion whole(GrRect{0, 0, kWidth, kHeight});
    const auto fg = static_cast<typename Surface::Pixel>(Colors().pixelOf(0x00336699));
    const auto bg = static_cast<typename Surface::Pixel>(Colors().pixelOf(0x00FFFFFF));

    const double memsetRate = Rate([&] {
        for (int32_t y = 0; y < kHeight; ++y) {
            std::memset(pixels.data() + y * rowBytes, 0x33, rowBytes);
        }
        Bench::Touch(pixels.data());
    });
    const double memcpyRate = Rate([&] {
        for (int32_t y = 0; y < kHeight; ++y) {
            std::memcpy(pixels.data() + y * rowBytes, source.data(), rowBytes);
        }
        Bench::Touch(pixels.data());
    });
    const double regionRate = Rate([&] {
        context.fillRegion(whole);
        Bench::Touch(pixels.data());
    });
    const double spanRate = Rate([&] {
        for (int32_t y = 0; y < kHeight; ++y) {
            Surface::fillSpan(pixels.data() + y * rowBytes, 0, kWidth, 0xFF, false, kGrFunctionCopy,
                              fg, bg);
        }
        Bench::Touch(pixels.data());
    });
    const double copyRate = Rate([&] {
        for (int32_t y = 0; y < kHeight; ++y) {
            Surface::copySpanIn(pixels.data() + y * rowBytes, 0, kWidth, source.data());
        }
        Bench::Touch(pixels.data());
    });
    const uint8_t pattern[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    context.setStipple(pattern, 0, 0, false);
    const double opaqueRate = Rate([&] {
        context.fillRegion(whole);
        Bench::Touch(pixels.data());
    });
    context.setStipple(pattern, 0, 0, true);
    const double transparentRate = Rate([&] {
        context.fillRegion(whole);
        Bench::Touch(pixels.data());
    });

    const double mega = 1e6;
    std::printf("%s: memset %.0f Mpx/s, memcpy %.0f Mpx/s\n", name, memsetRate / mega,
                memcpyRate / mega);
    std::printf("%s:   fillRegion solid %.0f Mpx/s, ratio %.2f of memset\n", name,
                regionRate / mega, regionRate / memsetRate);
    std::printf("%s:   fill span solid  %.0f Mpx/s, ratio %.2f of memset\n", name, spanRate / mega,
                spanRate / memsetRate);
    std::printf("%s:   copy span        %.0f Mpx/s, ratio %.2f of memcpy\n", name, copyRate / mega,
                copyRate / memcpyRate);
    std::printf(
        "%s:   fillRegion stippled opaque %.0f Mpx/s (%.2f of memset), transparent %.0f "
        "Mpx/s (%.2f)\n",
        name, opaqueRate / mega, opaqueRate / memsetRate, transparentRate / mega,
        transparentRate / memsetRate);
}

}  // namespace

int main() {
    std::printf("draw: %dx%d image, %d passes per round, best of %d rounds\n", kWidth, kHeight,
                kPasses, kRounds);
    Measure<GrSurface8, GrColors8>("8 bits");
    Measure<GrSurface16, GrColors16>("16 bits");
    Measure<GrSurface24, GrColors24>("24 bits");
    Measure<GrSurface32, GrColors24>("32 bits");
    return 0;
}
