/*
 * Makes random GUIDs and converts them to and from text. Both text directions use the numeric
 * accessors of the GUID, so the stored byte order of the first three fields stays the header's
 * concern. Parsing moves one pointer through the text: ReadField takes digits and Expect takes
 * hyphens, and both stop in front of a character they can't use, the terminator included.
 */
#include "common/util/guid.h"

#include <cstdio>

#include "common/util/hex_digit.h"
#include "common/util/random.h"

namespace Common {
namespace {

// Reads one field of one to maxDigits hexadecimal digits, as many as there are.
bool ReadField(const char*& p, int maxDigits, uint32_t& value) {
    value = 0;
    int digits = 0;
    while (digits < maxDigits) {
        const int d = hex_digit::ValueOf(static_cast<unsigned char>(*p));
        if (d < 0) {
            break;
        }
        value = value << 4 | uint32_t(d);
        ++p;
        ++digits;
    }
    return digits > 0;
}

bool Expect(const char*& p, char c) {
    if (*p != c) {
        return false;
    }
    ++p;
    return true;
}

}  // namespace

int create_guid(Guid& guid, int kind) {
    if (kind != 0) {
        return 0;
    }
    random_bytes(guid.bytes, sizeof(guid.bytes));
    // Keeps the low six bits and sets the top two to 10, so the fourth group of the text starts
    // with 8, 9, A or B.
    guid.bytes[8] = uint8_t((guid.bytes[8] & 0x3F) | 0x80);     // RFC 4122 variant
    guid.SetData3(uint16_t((guid.Data3() & 0x0FFF) | 0x4000));  // version 4
    return 1;
}

char* guid_to_text(char* buffer, const Guid& guid) {
    if (buffer == nullptr) {
        return nullptr;
    }
    const uint8_t* d = guid.Data4();
    std::snprintf(buffer, kGuidTextSize, "%08lX-%04hX-%04hX-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(guid.Data1()), guid.Data2(), guid.Data3(), d[0], d[1],
                  d[2], d[3], d[4], d[5], d[6], d[7]);
    return buffer;
}

std::string guid_to_string(const Guid& guid) {
    char text[kGuidTextSize];
    return guid_to_text(text, guid);
}

int guid_from_string(const char* text, Guid& guid) {
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    uint32_t value = 0;
    // Short fields pass: "1-" gives 1. A ninth digit isn't consumed, so the Expect that follows
    // fails on it.
    if (!ReadField(p, 8, value)) {
        return 0;
    }
    guid.SetData1(value);
    if (!Expect(p, '-') || !ReadField(p, 4, value)) {
        return 0;
    }
    guid.SetData2(uint16_t(value));
    if (!Expect(p, '-') || !ReadField(p, 4, value)) {
        return 0;
    }
    guid.SetData3(uint16_t(value));
    if (!Expect(p, '-')) {
        return 0;
    }
    for (int i = 0; i < 8; ++i) {
        // The hyphen comes after two of the eight bytes: "8899-AABB" gives 0x88 and 0x99 before
        // it.
        if (i == 2 && !Expect(p, '-')) {
            return 0;
        }
        if (!ReadField(p, 2, value)) {
            return 0;
        }
        guid.Data4()[i] = uint8_t(value);
    }
    return 1;
}

}  // namespace Common
