#include "fdisk/ver2/dm/xor_block.h"

#include <cstring>

namespace Fdisk::DM {

void XorInto(uint8_t* to, const uint8_t* from, size_t bytes) {
    // Whole 32-byte groups as 64-bit words (the compiler makes vector instructions of them),
    // then what is left byte by byte. Sector buffers are always whole groups.
    constexpr size_t kGroup = 32;
    size_t i = 0;
    for (; i + kGroup <= bytes; i += kGroup) {
        uint64_t a[kGroup / 8];
        uint64_t b[kGroup / 8];
        std::memcpy(a, to + i, kGroup);
        std::memcpy(b, from + i, kGroup);
        for (size_t w = 0; w < kGroup / 8; ++w)
            a[w] ^= b[w];
        std::memcpy(to + i, a, kGroup);
    }
    for (; i < bytes; ++i)
        to[i] ^= from[i];
}

}  // namespace Fdisk::DM
