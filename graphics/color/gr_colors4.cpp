// The nearest-colour table of the 16-colour model.
#include "graphics/color/gr_colors.h"

// Fills each of the 512 cells by trying the whole palette against the cell's low corner, so that
// pixelOf needs only one lookup.
GrColors4::GrColors4() {
    using namespace gr_color_detail;
    for (uint32_t i = 0; i < nearest_.size(); ++i) {
        const int32_t red = static_cast<int32_t>(i % 8 * 32);
        const int32_t green = static_cast<int32_t>(i / 8 % 8 * 32);
        const int32_t blue = static_cast<int32_t>(i / 64 * 32);
        // Squared distance; the search keeps the first of equally near colours.
        int32_t best = -1;
        Pixel pixel = 0;
        for (uint32_t p = 0; p < kPalette.size(); ++p) {
            const int32_t dr = red - static_cast<int32_t>(Red(kPalette[p]));
            const int32_t dg = green - static_cast<int32_t>(Green(kPalette[p]));
            const int32_t db = blue - static_cast<int32_t>(Blue(kPalette[p]));
            const int32_t distance = dr * dr + dg * dg + db * db;
            // A negative best means nothing was tried yet. Cell 7 has red 224: pixel 4 (red 170)
            // is 54 * 54 = 2916 away, pixel 12 is 15411, so 4 stays.
            if (best < 0 || distance < best) {
                best = distance;
                pixel = static_cast<Pixel>(p);
            }
        }
        nearest_[i] = pixel;
    }
}
