// Reading PNG files through libpng, for pictures another tool made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gr_testing {

struct RgbaPicture {
    int32_t width = 0;
    int32_t height = 0;
    // Red, green, blue, alpha bytes per pixel, rows one after another.
    std::vector<uint8_t> rgba;
};

// Fails the running test (and gives an empty picture) when the file cannot be read.
[[nodiscard]] RgbaPicture ReadPng(const std::string& path);

}  // namespace gr_testing
