// Reading glyphs of a bitmap font file (PCF, BDF, also gzip-compressed) through FreeType.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace font_source {

// One glyph as the font gives it: its bitmap, where the bitmap lies from the pen position on the
// baseline, and the pen's step.
struct Glyph {
    int32_t left = 0;  // columns from the pen to the bitmap's left edge
    int32_t top = 0;   // rows from the bitmap's top edge down to the baseline
    int32_t advance = 0;
    uint32_t width = 0;
    uint32_t rows = 0;
    std::vector<uint8_t> pixels;  // rows x width, 1 where the glyph has ink

    [[nodiscard]] bool ink(uint32_t x, uint32_t y) const { return pixels[y * width + x] != 0; }
};

// The glyphs of `codes` (Unicode) in the font file. False with a message when the file cannot be
// read as a bitmap font with a Unicode character map, or when one of the codes has no glyph.
[[nodiscard]] bool ReadGlyphs(const std::string& path, const std::vector<uint32_t>& codes,
                              std::map<uint32_t, Glyph>& glyphs, std::string& error);

}  // namespace font_source
