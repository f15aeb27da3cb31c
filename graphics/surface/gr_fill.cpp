// Pattern fills: the first stretch is written unit by unit, the rest is copied from what is
// already written, doubling each time, so that long spans run at the speed of block copies.
#include "graphics/surface/gr_fill.h"

#include <algorithm>
#include <cstring>

namespace gr_surface_detail {

namespace {

// The first stretch holds whole units and is at least this long before the doubling starts.
constexpr size_t kSeedBytes = 64;

}  // namespace

void FillRepeated(uint8_t* to, size_t bytes, const uint8_t* unit, size_t unitBytes) {
    if (bytes == 0) {
        return;
    }
    if (std::all_of(unit + 1, unit + unitBytes, [&](uint8_t b) { return b == unit[0]; })) {
        std::memset(to, unit[0], bytes);
        return;
    }
    const size_t seed = std::min(bytes, (kSeedBytes + unitBytes - 1) / unitBytes * unitBytes);
    for (size_t at = 0; at < seed; at += unitBytes) {
        std::memcpy(to + at, unit, std::min(unitBytes, seed - at));
    }
    // Each copy doubles the written part, which stays a whole number of units.
    size_t done = seed;
    while (done < bytes) {
        const size_t n = std::min(done, bytes - done);
        std::memcpy(to + done, to, n);
        done += n;
    }
}

void InvertBytes(uint8_t* to, size_t bytes) {
    size_t at = 0;
    for (; at + 8 <= bytes; at += 8) {
        uint64_t word;
        std::memcpy(&word, to + at, 8);
        word = ~word;
        std::memcpy(to + at, &word, 8);
    }
    for (; at < bytes; ++at) {
        to[at] = static_cast<uint8_t>(~to[at]);
    }
}

}  // namespace gr_surface_detail
