/*
 * Holds independent helpers without shared state: integer arithmetic, the count of ext2 superblock
 * copies, and searches in bytes and text.
 */
#include "resizer/utilities.h"

#include <cstring>
#include <ctime>
#include <initializer_list>

namespace resizer {

uint32_t CurrentTime() {
    return static_cast<uint32_t>(std::time(nullptr));
}

uint64_t NewtonRoot(uint64_t a) {
    if (a == 0) {
        return 0;
    }
    uint64_t r = a;
    for (;;) {
        // The steps fall until one does not, and that last value is returned, not the smaller r.
        // For 8 they are 4, 3, 2 and then 3, so the result is 3.
        const uint64_t next = (r + a / r) / 2;
        if (next >= r) {
            return next;
        }
        r = next;
    }
}

uint32_t FloorLog2(uint64_t a) {
    uint32_t n = 0;
    while (a >= 2) {
        a /= 2;
        ++n;
    }
    return n;
}

bool IsPowerOf(uint64_t a, uint64_t b) {
    if (a <= 1) {
        return true;
    }
    if (b <= 1) {
        return false;
    }
    while (a > 1) {
        if (a % b != 0) {
            return false;
        }
        a /= b;
    }
    return true;
}

uint64_t BackupGroupCount(uint32_t featureFlags, uint64_t n) {
    if ((featureFlags & 2) == 0 || n <= 2) {
        return n;
    }
    // Starts with groups 0 and 1. Powers of 3, 5 and 7 never coincide, so no group is counted
    // twice.
    uint64_t count = 2;
    for (uint64_t base : {3u, 5u, 7u}) {
        for (uint64_t power = base; power < n; power *= base) {
            ++count;
        }
    }
    return count;
}

const uint8_t* FindBytes(const uint8_t* buffer, size_t length, const uint8_t* pattern,
                         size_t patternLength) {
    if (patternLength == 0) {
        return buffer;
    }
    // Adding on the left avoids length - patternLength, which would wrap for a pattern longer than
    // the buffer.
    for (size_t i = 0; i + patternLength <= length; ++i) {
        if (buffer[i] == pattern[0] && std::memcmp(buffer + i, pattern, patternLength) == 0) {
            return buffer + i;
        }
    }
    return nullptr;
}

// Reads text[length] when no earlier zero is found, so length + 1 bytes must then be readable.
bool IsTerminatedAt(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == 0) {
            return false;
        }
    }
    return text[length] == 0;
}

}  // namespace resizer
