/*
 * Fills the cube in nested loops over a zero-initialised palette, so entries that are never
 * assigned stay black.
 */
#include "graphics/display/gr_palette.h"

GrPalette8 GrMakePalette8() {
    GrPalette8 palette;
    for (uint32_t b = 0; b < 6; ++b) {
        for (uint32_t g = 0; g < 6; ++g) {
            for (uint32_t r = 0; r < 6; ++r) {
                // Red varies fastest: r 1, g 2, b 3 gives 20 + 1 + 12 + 108 = 141.
                const uint32_t entry = 20 + r + 6 * g + 36 * b;
                palette.red[entry] = static_cast<uint16_t>(r * 0x3300);
                palette.green[entry] = static_cast<uint16_t>(g * 0x3300);
                palette.blue[entry] = static_cast<uint16_t>(b * 0x3300);
            }
        }
    }
    palette.red[255] = palette.green[255] = palette.blue[255] = 0xFFFF;
    return palette;
}
