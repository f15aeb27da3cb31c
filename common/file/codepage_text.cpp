/*
 * Converts between UTF-16 text and code page bytes through ICU converters, and maps case through
 * icu::UnicodeString. The free conversion functions share one process-wide shared_codepage. A
 * conversion takes the mutex, has get() open the converter if that was not yet tried, resets the
 * direction it needs and converts. The lock spans all of this because an ICU converter carries
 * state and cannot serve two threads at once.
 */
#include "common/file/codepage_text.h"

#include <unicode/unistr.h>

namespace {

// A function-local static is built once, on the first call, even when several threads arrive
// together.
shared_codepage& system_codepage() {
    static shared_codepage instance;
    return instance;
}

template <class Map>
void map_case(UString& text, Map map) {
    icu::UnicodeString value(text.data(), static_cast<int32_t>(text.size()));
    map(value);
    if (value.isBogus()) {
        return;
    }
    // The length comes from the mapped value because mapping can change it: "straße" has 6 units,
    // "STRASSE" 7.
    text.assign(value.getBuffer(), static_cast<size_t>(value.length()));
}

}  // namespace

shared_codepage::~shared_codepage() {
    if (converter_ != nullptr) {
        ucnv_close(converter_);
    }
}

UConverter* shared_codepage::get() {
    if (opened_) {
        return converter_;
    }
    // Set before the attempt, so a failed open is remembered too: later calls return null without
    // trying again.
    opened_ = true;
    if (name_ == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        converter_ = ucnv_open(nullptr, &status);
        if (U_FAILURE(status)) {
            converter_ = nullptr;
        }
        return converter_;
    }
    const std::string name = name_();
    // The candidates point into `name`, which therefore has to outlive the loop. Null is skipped
    // because ICU would open its default converter for it.
    for (const char* candidate : {name.c_str(), fallback_}) {
        if (candidate == nullptr || *candidate == 0) {
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        converter_ = ucnv_open(candidate, &status);
        if (U_FAILURE(status)) {
            converter_ = nullptr;
            continue;
        }
        // Makes an unmappable character an error instead of a substitute, so from_ustring()
        // returns 0 for it. Decoding of bytes keeps ICU's default handling.
        ucnv_setFromUCallBack(converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &status);
        break;
    }
    return converter_;
}

uint32_t shared_codepage::from_ustring(char* buffer, uint32_t capacity, const UString& text) {
    Common::MutexLock lock(mutex_);
    UConverter* converter = get();
    if (converter == nullptr || text.size() > INT32_MAX || capacity > INT32_MAX) {
        return 0;
    }
    ucnv_resetFromUnicode(converter);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, buffer, static_cast<int32_t>(capacity),
                                           text.data(), static_cast<int32_t>(text.size()), &status);
    // Text that fills the buffer exactly only raises ICU's not-terminated warning, which is no
    // failure; one byte more is an overflow error.
    if (U_FAILURE(status) || length < 0 || static_cast<uint32_t>(length) > capacity) {
        return 0;
    }
    return static_cast<uint32_t>(length);
}

bool shared_codepage::to_ustring(UString& out, const char* bytes, uint32_t length) {
    if (length > INT32_MAX) {
        return false;
    }
    Common::MutexLock lock(mutex_);
    UConverter* converter = get();
    if (converter == nullptr) {
        return false;
    }
    ucnv_resetToUnicode(converter);
    UErrorCode status = U_ZERO_ERROR;
    // This pass has no buffer and only measures, so an overflow error is the expected answer for
    // non-empty input.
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
    // `out` is first touched here, after both passes have succeeded.
    out = std::move(converted);
    return true;
}

uint32_t ustring_to_codepage(char* buffer, uint32_t capacity, const UString& text) {
    return system_codepage().from_ustring(buffer, capacity, text);
}

bool codepage_to_ustring(UString& out, const char* bytes, uint32_t length) {
    return system_codepage().to_ustring(out, bytes, length);
}

void make_lower(UString& text) {
    map_case(text, [](icu::UnicodeString& value) { value.toLower(); });
}

void make_upper(UString& text) {
    map_case(text, [](icu::UnicodeString& value) { value.toUpper(); });
}
