// Where the bits of a one-bit picture lie. A GrBitmap keeps rows of (width + 7) / 8 bytes, least
// significant bit first; a 1-bit glyph keeps rows `bytes per row` apart read most significant bit
// first, or, with 0 bytes per row (the program's own fonts), its bits running on from row to row
// (row r starts at bit r x width), least significant bit first.
#pragma once

#include <cstdint>

struct GrBitPicture {
    const uint8_t* bits = nullptr;
    int32_t width = 0;
    // 0: rows packed without padding.
    int32_t bytesPerRow = 0;
    bool mostSignificantFirst = false;

    [[nodiscard]] bool bit(int64_t column, int64_t row) const {
        const int64_t index =
            bytesPerRow == 0 ? row * width + column : row * bytesPerRow * 8 + column;
        const unsigned shift = static_cast<unsigned>(index & 7);
        const unsigned byte = bits[index >> 3];
        return ((mostSignificantFirst ? byte >> (7 - shift) : byte >> shift) & 1) != 0;
    }
};
