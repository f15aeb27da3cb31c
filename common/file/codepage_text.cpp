#include "common/file/codepage_text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "common/mutex.h"

namespace {

// The converter and the mutex that guards it; the converter is closed at exit.
struct codepage_converter {
    Common::Mutex mutex;
    UConverter* converter = nullptr;
    bool opened = false;

    ~codepage_converter() {
        if (converter != nullptr) {
            ucnv_close(converter);
        }
    }

    // Call with the mutex held. Null when the converter cannot be opened.
    UConverter* get() {
        if (!opened) {
            opened = true;
            UErrorCode status = U_ZERO_ERROR;
            converter = ucnv_open(nullptr, &status);
            if (U_FAILURE(status)) {
                converter = nullptr;
            }
        }
        return converter;
    }
};

codepage_converter& shared_converter() {
    static codepage_converter instance;
    return instance;
}

template <class Map>
void map_case(UString& text, Map map) {
    icu::UnicodeString value(text.data(), static_cast<int32_t>(text.size()));
    map(value);
    if (value.isBogus()) {
        return;
    }
    text.assign(value.getBuffer(), static_cast<size_t>(value.length()));
}

}  // namespace

uint32_t ustring_to_codepage(char* buffer, uint32_t capacity, const UString& text) {
    codepage_converter& shared = shared_converter();
    Common::MutexLock lock(shared.mutex);
    UConverter* converter = shared.get();
    if (converter == nullptr || text.size() > INT32_MAX || capacity > INT32_MAX) {
        return 0;
    }
    ucnv_resetFromUnicode(converter);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, buffer, static_cast<int32_t>(capacity),
                                           text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status) || length < 0 || static_cast<uint32_t>(length) > capacity) {
        return 0;
    }
    return static_cast<uint32_t>(length);
}

bool codepage_to_ustring(UString& out, const char* bytes, uint32_t length) {
    if (length > INT32_MAX) {
        return false;
    }
    codepage_converter& shared = shared_converter();
    Common::MutexLock lock(shared.mutex);
    UConverter* converter = shared.get();
    if (converter == nullptr) {
        return false;
    }
    ucnv_resetToUnicode(converter);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed =
        ucnv_toUChars(converter, nullptr, 0, bytes, static_cast<int32_t>(length), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return false;
    }
    UString converted(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    const int32_t written = ucnv_toUChars(converter, converted.data(), needed, bytes,
                                          static_cast<int32_t>(length), &status);
    if (U_FAILURE(status) || written != needed) {
        return false;
    }
    out = std::move(converted);
    return true;
}

void make_lower(UString& text) {
    map_case(text, [](icu::UnicodeString& value) { value.toLower(); });
}

void make_upper(UString& text) {
    map_case(text, [](icu::UnicodeString& value) { value.toUpper(); });
}
