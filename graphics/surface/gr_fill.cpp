// Pattern fills with 16-byte stores.
//
// A block of 16, 32 or 48 bytes holds whole periods of the pattern (48 for periods of 3 and 24
// bytes); it is stored over and over, and the tail takes the block's first bytes. The block of a
// pixel value is made with word arithmetic, so that a span of a few hundred pixels costs little
// more than its stores.
#include "graphics/surface/gr_fill.h"

#include <algorithm>
#include <cstring>

namespace gr_surface_detail {

namespace {

using Vector = uint8_t __attribute__((vector_size(16)));

// Spans shorter than this are written byte by byte.
constexpr size_t kShort = 32;

void Store(uint8_t* to, const Vector& v) {
    std::memcpy(to, &v, sizeof v);
}

// Repeats the block of `blockBytes` (16, 32 or 48) bytes over [to, to + bytes).
void FillBlocks(uint8_t* to, size_t bytes, const uint8_t* block, size_t blockBytes) {
    Vector v[3];
    std::memcpy(v, block, blockBytes);
    size_t at = 0;
    if (blockBytes == 48) {
        for (; at + 48 <= bytes; at += 48) {
            Store(to + at, v[0]);
            Store(to + at + 16, v[1]);
            Store(to + at + 32, v[2]);
        }
    } else {
        const Vector& second = blockBytes == 32 ? v[1] : v[0];
        for (; at + 64 <= bytes; at += 64) {
            Store(to + at, v[0]);
            Store(to + at + 16, second);
            Store(to + at + 32, v[0]);
            Store(to + at + 48, second);
        }
        for (; at + blockBytes <= bytes; at += blockBytes) {
            std::memcpy(to + at, block, blockBytes);
        }
    }
    std::memcpy(to + at, block, bytes - at);
}

void FillWord(uint8_t* to, size_t bytes, uint64_t word) {
    uint8_t block[16];
    std::memcpy(block, &word, 8);
    std::memcpy(block + 8, &word, 8);
    FillBlocks(to, bytes, block, sizeof block);
}

void FillShort(uint8_t* to, size_t bytes, const uint8_t* unit, size_t unitBytes) {
    size_t k = 0;
    for (size_t i = 0; i < bytes; ++i) {
        to[i] = unit[k];
        k = k + 1 == unitBytes ? 0 : k + 1;
    }
}

}  // namespace

void FillRepeated(uint8_t* to, size_t bytes, const uint8_t* unit, size_t unitBytes) {
    if (std::all_of(unit + 1, unit + unitBytes, [&](uint8_t b) { return b == unit[0]; })) {
        std::memset(to, unit[0], bytes);
        return;
    }
    if (bytes < kShort) {
        FillShort(to, bytes, unit, unitBytes);
        return;
    }
    uint8_t block[48];
    const size_t blockBytes = unitBytes % 3 == 0 ? 48 : unitBytes == 32 ? 32 : 16;
    FillShort(block, blockBytes, unit, unitBytes);
    FillBlocks(to, bytes, block, blockBytes);
}

void FillPixels16(uint8_t* to, size_t count, uint16_t value) {
    if ((value & 0xFF) == value >> 8) {
        std::memset(to, value & 0xFF, count * 2);
        return;
    }
    FillWord(to, count * 2, value * 0x0001000100010001ull);
}

void FillPixels32(uint8_t* to, size_t count, uint32_t value) {
    if (value == (value & 0xFF) * 0x01010101u) {
        std::memset(to, value & 0xFF, count * 4);
        return;
    }
    FillWord(to, count * 4, value * 0x0000000100000001ull);
}

void FillPixels24(uint8_t* to, size_t count, uint32_t value) {
    const uint64_t v = value & 0xFFFFFF;
    if (v == (v & 0xFF) * 0x010101u) {
        std::memset(to, static_cast<int>(v & 0xFF), count * 3);
        return;
    }
    const size_t bytes = count * 3;
    if (bytes < kShort) {
        const uint8_t unit[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                 static_cast<uint8_t>(v >> 16)};
        FillShort(to, bytes, unit, 3);
        return;
    }
    // 24 bytes, three words, are eight pixels: the words start at pixel bytes 0, 2 and 1.
    const uint64_t w0 = v | v << 24 | v << 48;
    const uint64_t w1 = v >> 16 | v << 8 | v << 32 | v << 56;
    const uint64_t w2 = v >> 8 | v << 16 | v << 40;
    const uint64_t words[6] = {w0, w1, w2, w0, w1, w2};
    uint8_t block[48];
    std::memcpy(block, words, sizeof block);
    FillBlocks(to, bytes, block, sizeof block);
}

void InvertBytes(uint8_t* to, size_t bytes) {
    const Vector ones = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    size_t at = 0;
    for (; at + 16 <= bytes; at += 16) {
        Vector v;
        std::memcpy(&v, to + at, 16);
        v ^= ones;
        std::memcpy(to + at, &v, 16);
    }
    for (; at < bytes; ++at) {
        to[at] = static_cast<uint8_t>(~to[at]);
    }
}

}  // namespace gr_surface_detail
