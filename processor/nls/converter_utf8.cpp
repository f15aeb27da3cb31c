#include "processor/nls/converter.h"

namespace Processor {
namespace {

// Decodes the sequence at `pos` into one or two code units. Returns the bytes taken, or 0 when
// the sequence runs past the end of the source. Nothing is validated: continuation bytes give
// their low six bits whatever their high bits are, and a byte that is no lead byte stands for
// itself. A code point above U+FFFF becomes its surrogate pair.
int32_t DecodeOne(const uint8_t* source, int32_t length, int32_t pos, char16_t units[2],
                  int32_t& count) {
    uint8_t lead = source[pos];
    int32_t extra;
    uint32_t value;
    if (lead < 0xC0 || lead > 0xF4) {
        units[0] = lead;
        count = 1;
        return 1;
    }
    if (lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
    } else {
        extra = 3;
        value = lead & 0x07;
    }
    if (pos + extra >= length) {
        return 0;
    }
    for (int32_t i = 1; i <= extra; ++i) {
        value = (value << 6) | (source[pos + i] & 0x3Fu);
    }
    if (value < 0x10000) {
        units[0] = static_cast<char16_t>(value);
        count = 1;
    } else if (value <= 0x10FFFF) {
        value -= 0x10000;
        units[0] = static_cast<char16_t>(0xD800 + (value >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        count = 2;
    } else {
        units[0] = 0xFFFD;  // beyond Unicode: no code unit can stand for it
        count = 1;
    }
    return extra + 1;
}

}  // namespace

int32_t ConverterUTF8::ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                                 int32_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    int32_t written = 0;
    int32_t pos = 0;
    while (pos < length && written < capacity) {
        char16_t units[2];
        int32_t count = 0;
        int32_t taken = DecodeOne(bytes, length, pos, units, count);
        if (taken == 0 || written + count > capacity) {
            break;
        }
        for (int32_t i = 0; i < count; ++i) {
            destination[written++] = units[i];
        }
        pos += taken;
    }
    return written;
}

int32_t ConverterUTF8::ToUnicodeString(icu::UnicodeString& out, const char* source,
                                       int32_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    int32_t pos = 0;
    while (pos < length) {
        char16_t units[2];
        int32_t count = 0;
        int32_t taken = DecodeOne(bytes, length, pos, units, count);
        if (taken == 0) {
            break;
        }
        out.append(units, 0, count);
        pos += taken;
    }
    return out.length();
}

int32_t ConverterUTF8::FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                                   int32_t length) {
    int32_t written = 0;
    for (int32_t i = 0; i < length; ++i) {
        char16_t unit = source[i];
        if (unit < 0x80) {
            if (written + 1 > capacity) {
                break;
            }
            destination[written++] = static_cast<char>(unit);
        } else if (unit < 0x800) {
            if (written + 2 > capacity) {
                break;
            }
            destination[written++] = static_cast<char>(0xC0 | (unit >> 6));
            destination[written++] = static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            if (written + 3 > capacity) {
                break;
            }
            destination[written++] = static_cast<char>(0xE0 | (unit >> 12));
            destination[written++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            destination[written++] = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return written;
}

}  // namespace Processor
