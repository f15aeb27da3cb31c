// Test images with guard bytes.
#include "graphics/context/testing/test_image.h"

#include <algorithm>

namespace gr_testing {

// The order of the two members matters: storage_ is declared first, so its buffer exists when
// image_ takes a pointer into it. That pointer is also why the class can't be copied.
TestImage::TestImage(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t bytesPerPixel,
                     uint32_t options)
    : storage_(static_cast<size_t>(width) * height * bytesPerPixel + 2 * kGuard, kGuardByte),
      image_(width, height, storage_.data() + kGuard, nullptr, options) {
    // Everything starts as guard bytes; zeroing the middle leaves 64 of them on each side and
    // makes Painted find nothing in a new image.
    std::fill(storage_.begin() + kGuard, storage_.end() - kGuard, 0);
    image_.bitsPerPixel = bitsPerPixel;
    image_.bytesPerPixel = bytesPerPixel;
}

uint32_t TestImage::value(int32_t x, int32_t y) const {
    const uint8_t* at =
        image_.pixels + (static_cast<size_t>(y) * width() + x) * image_.bytesPerPixel;
    uint32_t v = 0;
    // Goes from the highest address down, so the byte at the lowest ends up lowest: bytes 34 12
    // read as 0x1234.
    for (int32_t i = image_.bytesPerPixel - 1; i >= 0; --i) {
        v = v << 8 | at[i];
    }
    return v;
}

void TestImage::setValue(int32_t x, int32_t y, uint32_t value) {
    uint8_t* at = image_.pixels + (static_cast<size_t>(y) * width() + x) * image_.bytesPerPixel;
    // Bits above the pixel's size are dropped: 0x12345 in a two-byte pixel is stored as 45 23.
    for (int32_t i = 0; i < image_.bytesPerPixel; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void TestImage::fill(uint32_t value) {
    for (int32_t y = 0; y < height(); ++y) {
        for (int32_t x = 0; x < width(); ++x) {
            setValue(x, y, value);
        }
    }
}

std::vector<uint8_t> TestImage::pixels() const {
    return std::vector<uint8_t>(storage_.begin() + kGuard, storage_.end() - kGuard);
}

bool TestImage::guardsIntact() const {
    auto guard = [](uint8_t b) { return b == kGuardByte; };
    return std::all_of(storage_.begin(), storage_.begin() + kGuard, guard) &&
           std::all_of(storage_.end() - kGuard, storage_.end(), guard);
}

PixelSet Painted(const TestImage& image) {
    PixelSet painted;
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            // Drawing with the value 0 can't be told from not drawing, so tests need a nonzero
            // colour.
            if (image.value(x, y) != 0) {
                painted.insert({x, y});
            }
        }
    }
    return painted;
}

PixelSet RectPixels(const GrRect& rect) {
    PixelSet pixels;
    for (int32_t y = rect.y1; y < rect.y2; ++y) {
        for (int32_t x = rect.x1; x < rect.x2; ++x) {
            pixels.insert({x, y});
        }
    }
    return pixels;
}

}  // namespace gr_testing
