#include "fdisk/ver2/ldm/ldm_format.h"

#include <algorithm>
#include <cstdio>

namespace Fdisk::Ldm {

uint16_t HeaderChecksum(const uint8_t* sector) {
    uint32_t sum = 0;
    for (size_t i = 0; i < kSectorSize; ++i) {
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

bool LdmGuidFromText(const std::string& text, uint8_t* bytes) {
    // The text's bytes in the order they are printed, then placed back.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    if (text.size() < 36)
        return false;
    size_t at = 0;
    uint8_t out[16];
    for (int i = 0; i < 16; ++i) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (text[at] != '-')
                return false;
            ++at;
        }
        unsigned value = 0;
        for (int d = 0; d < 2; ++d, ++at) {
            const char c = text[at];
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            value = value * 16 + digit;
        }
        out[kOrder[i]] = static_cast<uint8_t>(value);
    }
    std::memcpy(bytes, out, 16);
    return true;
}

}  // namespace Fdisk::Ldm
