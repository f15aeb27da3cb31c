#include "processor/nls/converter.h"
#include "processor/nls/encoding_constants.h"

namespace Processor {

ConverterEncode::ConverterEncode(uint16_t marker) : reverse_{}, marker_(marker) {
    for (int i = 0; i < 64; ++i) {
        reverse_[static_cast<uint8_t>(kEncodeAlphabet[i])] = static_cast<uint8_t>(i);
    }
}

void ConverterEncode::Encode(char* out, uint16_t value, int32_t position) const {
    uint16_t d = value ^ kEncodeKeys[position % kEncodeKeyCount];
    out[0] = kEncodeAlphabet[d >> 12];
    out[1] = kEncodeAlphabet[(d >> 6) & 63];
    out[2] = kEncodeAlphabet[d & 63];
}

uint16_t ConverterEncode::Decode(const char* in, int32_t position) const {
    uint16_t d = static_cast<uint16_t>(((reverse_[static_cast<uint8_t>(in[0])] & 15) << 12) |
                                       (reverse_[static_cast<uint8_t>(in[1])] << 6) |
                                       reverse_[static_cast<uint8_t>(in[2])]);
    return d ^ kEncodeKeys[position % kEncodeKeyCount];
}

int32_t ConverterEncode::FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                                     int32_t length) {
    if (capacity < 3) {
        return 0;
    }
    Encode(destination, marker_, 0);
    int32_t written = 3;
    for (int32_t i = 0; i < length && capacity - written >= 3; ++i) {
        Encode(destination + written, source[i], i + 1);
        written += 3;
    }
    return written;
}

int32_t ConverterEncode::ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                                   int32_t length) {
    if (length < 3 || Decode(source, 0) != marker_) {
        return 0;
    }
    int32_t written = 0;
    for (int32_t pos = 3; length - pos >= 3 && written < capacity; pos += 3) {
        destination[written] = Decode(source + pos, written + 1);
        ++written;
    }
    return written;
}

int32_t ConverterEncode::ToUnicodeString(icu::UnicodeString& out, const char* source,
                                         int32_t length) {
    if (length < 3 || Decode(source, 0) != marker_) {
        return 0;
    }
    int32_t count = 0;
    for (int32_t pos = 3; length - pos >= 3; pos += 3) {
        out.append(static_cast<UChar>(Decode(source + pos, count + 1)));
        ++count;
    }
    return count;
}

}  // namespace Processor
