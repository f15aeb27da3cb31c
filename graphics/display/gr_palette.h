// The colour map of the 8-bit mode, loaded into the framebuffer when the mode is set up: the
// colours the 8-bit colour model (GrColors8) reads its pixels as, in 16-bit channels. Entry 0 is
// black; entries 20 to 235 hold the 6 x 6 x 6 colour cube, entry 20 + r + 6 g + 36 b having red
// r x 0x3300, green g x 0x3300 and blue b x 0x3300 (level 5 is 0xFF00); entry 255 is white, as
// the model reads pixel 255 (the background's all ones, the inverse of black); the unused
// entries 1 to 19 and 236 to 254 are black, as the model reads them.
#pragma once

#include <array>
#include <cstdint>

struct GrPalette8 {
    std::array<uint16_t, 256> red{};
    std::array<uint16_t, 256> green{};
    std::array<uint16_t, 256> blue{};
};

[[nodiscard]] GrPalette8 GrMakePalette8();
