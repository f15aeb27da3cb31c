// Reproducible bytes for the tests' pictures and files: the same seed gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace ToolkitTesting {

// `size` bytes, each the low byte of the next number of a Mersenne Twister seeded with `seed`.
inline std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

}  // namespace ToolkitTesting
