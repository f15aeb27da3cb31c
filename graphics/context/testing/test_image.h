// Test images: a GrImage over a pixel array owned by the test, with guard bytes before and after
// it that no drawing may touch, and raw access to pixel values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "graphics/image/gr_image.h"
#include "graphics/region/gr_rect.h"

namespace gr_testing {

class TestImage {
public:
    TestImage(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t bytesPerPixel,
              uint32_t options = 0);
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    [[nodiscard]] GrImage& image() { return image_; }
    [[nodiscard]] const GrImage& image() const { return image_; }
    [[nodiscard]] int32_t width() const { return image_.width; }
    [[nodiscard]] int32_t height() const { return image_.height; }

    // The stored value of a pixel, little-endian over the image's bytes per pixel.
    [[nodiscard]] uint32_t value(int32_t x, int32_t y) const;
    void setValue(int32_t x, int32_t y, uint32_t value);
    void fill(uint32_t value);

    // The pixel bytes, rows one after another.
    [[nodiscard]] std::vector<uint8_t> pixels() const;
    // True while the bytes around the pixel array are as they were made.
    [[nodiscard]] bool guardsIntact() const;

private:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;

    std::vector<uint8_t> storage_;
    GrImage image_;
};

using PixelSet = std::set<std::pair<int32_t, int32_t>>;  // x, y

// The pixels whose stored value is not 0.
[[nodiscard]] PixelSet Painted(const TestImage& image);
// The pixels of a rectangle.
[[nodiscard]] PixelSet RectPixels(const GrRect& rect);

}  // namespace gr_testing
