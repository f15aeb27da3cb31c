#include "processor/nls/converter.h"

namespace Processor {

int32_t ConverterFast::ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                                 int32_t length) {
    int32_t count = length < capacity ? length : capacity;
    for (int32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<uint8_t>(source[i]);
    }
    return count > 0 ? count : 0;
}

int32_t ConverterFast::ToUnicodeString(icu::UnicodeString& out, const char* source,
                                       int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        out.append(static_cast<UChar>(static_cast<uint8_t>(source[i])));
    }
    return length > 0 ? length : 0;
}

int32_t ConverterFast::FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                                   int32_t length) {
    int32_t count = length < capacity ? length : capacity;
    for (int32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<char>(source[i] & 0xFF);
    }
    return count > 0 ? count : 0;
}

}  // namespace Processor
