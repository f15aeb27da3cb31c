#include "processor/nls/converter.h"

#include "processor/nls/encoding_constants.h"
#include "processor/nls/language_settings.h"

namespace Processor {

Converter* Converter::Create(int32_t kind) {
    switch (kind) {
        case kDefault: {
            UErrorCode status = U_ZERO_ERROR;
            UConverter* converter = ucnv_open(nullptr, &status);
            return new ConverterICU(U_SUCCESS(status) ? converter : nullptr);
        }
        case kUTF8:
            return new ConverterUTF8();
        case kDos:
            return new ConverterStd(GetDosConverter());
        case kIso:
            return new ConverterStd(GetIsoConverter());
        case kEncode:
            return new ConverterEncode(kEncodeMarker);
        default:
            return nullptr;
    }
}

Converter* Converter::Create(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    return new ConverterICU(U_SUCCESS(status) ? converter : nullptr);
}

}  // namespace Processor
