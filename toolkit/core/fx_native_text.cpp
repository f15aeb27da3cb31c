#include "toolkit/core/fx_native_text.h"

#include <unicode/ucnv.h>

#include <cstring>
#include <mutex>
#include <string>

#include "toolkit/core/fx_heap.h"

namespace {

struct ConverterCache {
    std::mutex lock;
    UConverter* platform = nullptr;
    UConverter* named = nullptr;
    std::string name = "dummy";
};

ConverterCache& Cache() {
    // Kept to the end: conversions may run in exit handlers.
    static auto* cache = new ConverterCache;
    return *cache;
}

// The cached converter for the code page, opened when it is not the one in the cache; null when
// ICU cannot open it. Called with the cache's lock held.
UConverter* Converter(ConverterCache& cache, const char* codepage) {
    UErrorCode status = U_ZERO_ERROR;
    if (codepage == nullptr) {
        if (cache.platform == nullptr) {
            cache.platform = ucnv_open(nullptr, &status);
            if (U_FAILURE(status)) {
                cache.platform = nullptr;
            }
        }
        return cache.platform;
    }
    if (cache.named != nullptr && cache.name == codepage) {
        return cache.named;
    }
    if (cache.named != nullptr) {
        ucnv_close(cache.named);
        cache.named = nullptr;
    }
    UConverter* opened = ucnv_open(codepage, &status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    cache.named = opened;
    cache.name = codepage;
    return opened;
}

// One of ICU's whole-text conversions (ucnv_fromUChars, ucnv_toUChars): it converts the
// NUL-terminated source (length -1) into the target of capacity units and answers the result's
// length in its units.
template <class Unit, class Source>
using WholeConversion = int32_t (*)(UConverter*, Unit*, int32_t, const Source*, int32_t,
                                    UErrorCode*);

// Measures the result of converting the text, then converts into a block of exactly that size
// plus the terminator. A null text gives a null block and false.
template <class Unit, class Source>
bool ConvertWhole(Unit** out, const Source* text, const char* codepage,
                  WholeConversion<Unit, Source> icuConvert) {
    *out = nullptr;
    if (text == nullptr) {
        return false;
    }
    const auto convert = [text, icuConvert](UConverter* converter, Unit* target, int32_t capacity,
                                            UErrorCode& status) {
        return icuConvert(converter, target, capacity, text, -1, &status);
    };
    ConverterCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    UConverter* converter = Converter(cache, codepage);
    if (converter == nullptr) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const int32_t length = convert(converter, nullptr, 0, status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return false;
    }
    void* block = nullptr;
    if (!fxalloc(&block, (static_cast<size_t>(length) + 1) * sizeof(Unit))) {
        return false;
    }
    auto* units = static_cast<Unit*>(block);
    status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const int32_t written = convert(converter, units, length + 1, status);
    if (U_FAILURE(status) || written != length) {
        fxfree(&block);
        return false;
    }
    units[length] = 0;
    *out = units;
    return true;
}

}  // namespace

bool fxutf16tonative(char** out, const char16_t* text, const char* codepage) {
    return ConvertWhole(out, text, codepage, ucnv_fromUChars);
}

bool fxnativetoutf16(char16_t** out, const char* text, const char* codepage) {
    return ConvertWhole(out, text, codepage, ucnv_toUChars);
}
