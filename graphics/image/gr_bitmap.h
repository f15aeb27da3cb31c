// GrBitmap: a one-bit image (cursor masks, stipples, the toolkit's bitmaps). Rows of
// (width + 7) / 8 bytes one after another; bit k of a row is bit (k mod 8) of byte k / 8, least
// significant bit first. The array is 3 bytes longer than its rows need, so that it can be read
// in 32-bit words.
#pragma once

#include <cstdint>

class GrBitmap {
public:
    // Zeroed bits; a width or height below 1 gives an empty bitmap (0 x 0, no bits).
    GrBitmap(int32_t width, int32_t height);
    ~GrBitmap();
    GrBitmap(const GrBitmap&) = delete;
    GrBitmap& operator=(const GrBitmap&) = delete;

    [[nodiscard]] int32_t bytesPerRow() const { return (width + 7) / 8; }
    // Copies height x bytesPerRow() bytes in.
    void copyIn(const uint8_t* rows);

    int32_t width = 0;
    int32_t height = 0;
    uint8_t* bits = nullptr;
};
