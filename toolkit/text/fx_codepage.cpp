/*
 * Wraps ICU's converters so that a caller can name a code page or, for text to UTF-16, pass a
 * converter of its own. The named form of toUnicode opens a converter for the one call and hands
 * over to the other overload, which does the work. An empty name takes a separate path that opens
 * no converter.
 */
#include "toolkit/text/fx_codepage.h"

#include <cstring>

namespace fxcodepage {
namespace {

// A converter for one conversion, closed at the end of the scope; null when it cannot be opened.
class OpenedConverter {
public:
    OpenedConverter(const char* codepage, UErrorCode& status)
        : converter_(ucnv_open(codepage, &status)) {}
    ~OpenedConverter() {
        if (converter_ != nullptr) {
            ucnv_close(converter_);
        }
    }
    // Not copyable, since two owners would close the same converter twice.
    OpenedConverter(const OpenedConverter&) = delete;
    OpenedConverter& operator=(const OpenedConverter&) = delete;
    UConverter* get() const { return converter_; }

private:
    UConverter* converter_;
};

}  // namespace

void toUnicode(icu::UnicodeString& out, const char* bytes, int32_t count, const char* codepage,
               UErrorCode& status) {
    status = U_ZERO_ERROR;
    if (codepage != nullptr && codepage[0] == 0) {
        out = icu::UnicodeString(bytes, count, icu::UnicodeString::kInvariant);
        return;
    }
    OpenedConverter converter(codepage, status);
    if (U_FAILURE(status)) {
        // Without a converter the result is empty, not the text out held before.
        out.remove();
        return;
    }
    toUnicode(out, bytes, count, converter.get(), status);
}

void toUnicode(icu::UnicodeString& out, const char* bytes, int32_t count, UConverter* converter,
               UErrorCode& status) {
    status = U_ZERO_ERROR;
    out.remove();
    if (bytes == nullptr) {
        return;
    }
    if (count < 0) {
        count = static_cast<int32_t>(std::strlen(bytes));
    }
    // One byte gives at most one unit in nearly every code page; a longer result is measured
    // by the first call and converted again into a buffer of that size.
    int32_t capacity = count + 1;
    // Three bytes give a first capacity of 4. If the result needs 6 units, the first call reports
    // an overflow and the length 6, and the second runs with a capacity of 7.
    for (int attempt = 0; attempt < 2; ++attempt) {
        char16_t* buffer = out.getBuffer(capacity);
        if (buffer == nullptr) {
            status = U_MEMORY_ALLOCATION_ERROR;
            return;
        }
        ucnv_resetToUnicode(converter);
        int32_t length = ucnv_toUChars(converter, buffer, capacity, bytes, count, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            // The buffer has to be released before getBuffer can hand out another, and the status
            // cleared, as ICU functions do nothing when entered with a failure.
            out.releaseBuffer(0);
            status = U_ZERO_ERROR;
            capacity = length + 1;
            continue;
        }
        // Clamped because releaseBuffer takes -1 as "find the NUL", and a length reported on
        // overflow may exceed the buffer.
        out.releaseBuffer(length < 0 ? 0 : (length > capacity ? capacity : length));
        return;
    }
}

int32_t fromUnicode(char* out, int32_t capacity, const char16_t* units, int32_t count,
                    const char* codepage, UErrorCode& status) {
    status = U_ZERO_ERROR;
    if (out == nullptr) {
        capacity = 0;
    }
    if (codepage != nullptr && codepage[0] == 0) {
        // The false says that the units need not end in a NUL; the string only refers to them and
        // copies nothing.
        return icu::UnicodeString(false, units, count)
            .extract(0, count, out, capacity, icu::UnicodeString::kInvariant);
    }
    OpenedConverter converter(codepage, status);
    if (U_FAILURE(status)) {
        if (out != nullptr && capacity > 0) {
            // Leaves the caller an empty string instead of an unset buffer.
            out[0] = 0;
        }
        return 0;
    }
    return ucnv_fromUChars(converter.get(), out, capacity, units, count, &status);
}

}  // namespace fxcodepage
