/*
 * Upper-cases a copy of the text, then hashes that copy, so the caller's string stays unchanged
 * and both overloads give the same value.
 */
#include "toolkit/core/fx_hash.h"

namespace {

int32_t HashOfUpper(const FXString& upper) {
    uint32_t h = 0;
    for (int32_t i = 0; i < upper.length(); ++i) {
        const char16_t unit = upper[i];
        if (unit == 0) {
            break;
        }
        // For "AB", 0x41 becomes 0x410 + 0x42 = 0x452.
        h = (h << 4) + unit;
        const uint32_t g = h & 0xF0000000u;
        if (g != 0) {
            // Shifted as a signed value, bit 31 spreads into bits 7 to 31.
            h ^= static_cast<uint32_t>(static_cast<int32_t>(g) >> 24);
        }
        h &= 0xFFFFFFFu;
    }
    return static_cast<int32_t>(h);
}

}  // namespace

int32_t fxstrhash(const FXString& text) {
    FXString upper(text);
    upper.upper();
    return HashOfUpper(upper);
}

int32_t fxstrhash(const char16_t* text) {
    return fxstrhash(FXString(text));
}
