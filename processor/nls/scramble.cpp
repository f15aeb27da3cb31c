#include "processor/nls/scramble.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "processor/nls/encoding_constants.h"

namespace Processor {

size_t ScrambleBytes(const uint8_t* bytes, size_t count, char* out, size_t limit) {
    size_t n = count < limit ? count : limit;
    for (size_t i = 0; i < n; ++i) {
        char field[8];
        std::snprintf(field, sizeof field, "%3d", bytes[i] ^ kScrambleMask);
        std::memcpy(out + 3 * i, field, 3);
    }
    return 3 * n;
}

size_t UnscrambleBytes(const char* text, size_t length, uint8_t* out, size_t capacity) {
    std::memset(out, 0, capacity);
    size_t produced = 0;
    for (size_t pos = 0; pos < length && produced < capacity; pos += 3) {
        char group[4] = {};
        size_t take = length - pos < 3 ? length - pos : 3;
        std::memcpy(group, text + pos, take);
        out[produced++] = static_cast<uint8_t>(std::atoi(group)) ^ kScrambleMask;
    }
    return produced;
}

}  // namespace Processor
