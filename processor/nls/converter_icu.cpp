#include "processor/nls/converter.h"

#include <vector>

namespace Processor {
namespace {

// The rotation of ICU's PC tables: byte 0x1A gives U+001C, 0x1C gives U+007F, 0x7F gives U+001A.
char16_t UnicodeOfControl(char16_t icu) {
    switch (icu) {
        case 0x1C:
            return 0x1A;
        case 0x7F:
            return 0x1C;
        case 0x1A:
            return 0x7F;
        default:
            return icu;
    }
}

// The code unit to hand to ICU so that a control code comes out as the byte of its own value.
char16_t IcuOfControl(char16_t unit) {
    switch (unit) {
        case 0x1A:
            return 0x1C;
        case 0x1C:
            return 0x7F;
        case 0x7F:
            return 0x1A;
        default:
            return unit;
    }
}

bool RotatesControls(UConverter* converter) {
    if (converter == nullptr || ucnv_getMaxCharSize(converter) != 1) {
        return false;
    }
    const char byte = 0x1A;
    const char* source = &byte;
    UChar unit = 0;
    UChar* target = &unit;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_toUnicode(converter, &target, &unit + 1, &source, &byte + 1, nullptr, true, &status);
    ucnv_resetToUnicode(converter);
    return U_SUCCESS(status) && target == &unit + 1 && unit == 0x1C;
}

}  // namespace

ConverterICU::ConverterICU(UConverter* converter)
    : converter_(converter), rotatesControls_(RotatesControls(converter)) {}

void ConverterICU::UnrotateUnicode(char16_t* text, int32_t length) const {
    for (int32_t i = 0; i < length; ++i) {
        text[i] = UnicodeOfControl(text[i]);
    }
}

ConverterICU::~ConverterICU() {
    if (converter_ != nullptr) {
        ucnv_close(converter_);
    }
}

int32_t ConverterICU::GetMaxBytes(int32_t count) {
    if (converter_ == nullptr) {
        return 0;
    }
    return count * ucnv_getMaxCharSize(converter_);
}

int32_t ConverterICU::ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                                int32_t length) {
    if (converter_ == nullptr || capacity <= 0) {
        return 0;
    }
    ucnv_resetToUnicode(converter_);
    UChar* target = destination;
    const char* from = source;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter_, &target, destination + capacity, &from, source + length, nullptr,
                   true, &status);
    if (U_FAILURE(status)) {
        return 0;
    }
    int32_t written = static_cast<int32_t>(target - destination);
    if (rotatesControls_) {
        UnrotateUnicode(destination, written);
    }
    return written;
}

int32_t ConverterICU::ToUnicodeString(icu::UnicodeString& out, const char* source, int32_t length) {
    if (converter_ == nullptr) {
        return 0;
    }
    ucnv_resetToUnicode(converter_);
    UErrorCode status = U_ZERO_ERROR;
    out = icu::UnicodeString(source, length, converter_, status);
    if (U_FAILURE(status)) {
        out.remove();
    }
    if (rotatesControls_) {
        for (int32_t i = 0; i < out.length(); ++i) {
            out.setCharAt(i, UnicodeOfControl(out.charAt(i)));
        }
    }
    return out.length();
}

int32_t ConverterICU::FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                                  int32_t length) {
    if (converter_ == nullptr || capacity <= 0) {
        return 0;
    }
    ucnv_resetFromUnicode(converter_);
    std::vector<char16_t> mapped;
    if (rotatesControls_) {
        mapped.assign(source, source + length);
        for (char16_t& unit : mapped) {
            unit = IcuOfControl(unit);
        }
        source = mapped.data();
    }
    char* target = destination;
    const UChar* from = source;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(converter_, &target, destination + capacity, &from, source + length, nullptr,
                     true, &status);
    if (U_FAILURE(status)) {
        return 0;
    }
    return static_cast<int32_t>(target - destination);
}

int32_t ConverterICU::FromUnicodeString(char* destination, int32_t capacity,
                                        const icu::UnicodeString& text) {
    if (converter_ == nullptr) {
        return 0;
    }
    ucnv_resetFromUnicode(converter_);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length;
    if (rotatesControls_) {
        icu::UnicodeString mapped(text);
        for (int32_t i = 0; i < mapped.length(); ++i) {
            mapped.setCharAt(i, IcuOfControl(mapped.charAt(i)));
        }
        length = mapped.extract(destination, capacity, converter_, status);
    } else {
        length = text.extract(destination, capacity, converter_, status);
    }
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
        return 0;
    }
    return length;
}

bool ConverterICU::SetSubstitution(int32_t mode) {
    if (converter_ == nullptr) {
        return false;
    }
    UConverterFromUCallback callback;
    switch (mode) {
        case kSubstitute:
            callback = UCNV_FROM_U_CALLBACK_SUBSTITUTE;
            break;
        case kSkip:
            callback = UCNV_FROM_U_CALLBACK_SKIP;
            break;
        case kStop:
            callback = UCNV_FROM_U_CALLBACK_STOP;
            break;
        default:
            return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter_, callback, nullptr, nullptr, nullptr, &status);
    return U_SUCCESS(status);
}

}  // namespace Processor
