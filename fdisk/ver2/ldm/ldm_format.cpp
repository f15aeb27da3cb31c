/*
 * Turns raw LDM sector bytes into sums and text and back. Text fields are read up to the first NUL
 * or the field's end, so a text that fills its field needs no terminator.
 */
#include "fdisk/ver2/ldm/ldm_format.h"

#include <algorithm>
#include <cstdio>

namespace Fdisk::Ldm {

uint16_t HeaderChecksum(const uint8_t* sector) {
    uint32_t sum = 0;
    for (size_t i = 0; i < kSectorSize; ++i) {
        // Bytes 10 and 11 store the sum itself, so Seal can write it there without changing the
        // result.
        if (i != 10 && i != 11)
            sum += sector[i];
    }
    return static_cast<uint16_t>(sum);
}

std::string GetFieldText(const uint8_t* field, size_t size) {
    size_t length = 0;
    while (length < size && field[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

void PutFieldText(uint8_t* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string LdmGuidText(const uint8_t* b) {
    char text[40];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

}  // namespace Fdisk::Ldm
