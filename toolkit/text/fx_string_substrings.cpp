// FXString: substrings, fields, cuts at an occurrence, and concatenation.
#include "toolkit/text/fx_string.h"

#include "toolkit/text/fx_codepage.h"

FXString FXString::left(int32_t n) const {
    return mid(0, n);
}

// Asking for more than there is returns the whole string: on "abcdef", right(2) is mid(4, 2),
// "ef", and right(9) becomes mid(0, 6).
FXString FXString::right(int32_t n) const {
    const int32_t size = length();
    if (n > size) {
        n = size;
    }
    return mid(size - n, n);
}

FXString FXString::mid(int32_t position, int32_t n) const {
    FXString result;
    extract(position, n, result);
    return result;
}

void FXString::extract(int32_t position, int32_t count, FXString& target) const {
    // Holding this record keeps the source alive when the target is this string itself.
    FXString source(*this);
    // When the target is this string, source makes the record shared, so the detach gives the
    // target a new record and leaves the text to be read intact.
    target.detach(DETACH_DISCARD);
    source.record_->text.extract(position, count, target.record_->text);
}

void FXString::extract(int32_t position, int32_t count, char16_t* buffer, int32_t offset) const {
    if (buffer != nullptr) {
        record_->text.extract(position, count, buffer, offset);
    }
}

int32_t FXString::extract(char16_t* buffer, int32_t capacity) const {
    UErrorCode& status = conversionStatus();
    // ICU does nothing when handed a failed status, so an earlier error must be cleared first; the
    // new outcome stays there after the return.
    status = U_ZERO_ERROR;
    return record_->text.extract(buffer, capacity, status);
}

int32_t FXString::extract(int32_t position, int32_t count, char* buffer,
                          const char* codepage) const {
    if (buffer == nullptr) {
        return extract(position, count, nullptr, 0u, codepage);
    }
    // The caller vouches for the room: measured first, then converted into exactly that much
    // and its NUL.
    const int32_t needed = extract(position, count, nullptr, 0u, codepage);
    return extract(position, count, buffer, static_cast<uint32_t>(needed) + 1, codepage);
}

int32_t FXString::extract(int32_t position, int32_t count, char* buffer, uint32_t size,
                          const char* codepage) const {
    const icu::UnicodeString& text = record_->text;
    const int32_t total = text.length();
    if (position < 0) {
        position = 0;
    } else if (position > total) {
        position = total;
    }
    // Subtracting avoids the overflow that position + count could have. With 6 units, position 4
    // and count 10 leave 2.
    if (count < 0) {
        count = 0;
    } else if (count > total - position) {
        count = total - position;
    }
    const char16_t* units = text.getBuffer();
    // The buffer is null while the text is bogus or open for writing. Its length is 0 then, so
    // position is already 0 and units + position stays valid.
    if (units == nullptr) {
        units = u"";
        count = 0;
    }
    const int32_t capacity = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    return fxcodepage::fromUnicode(buffer, buffer == nullptr ? 0 : capacity, units + position,
                                   count, codepage, conversionStatus());
}

int32_t FXString::extract(char* buffer, int32_t capacity, UConverter* converter) const {
    UErrorCode& status = conversionStatus();
    status = U_ZERO_ERROR;
    return record_->text.extract(buffer, capacity, converter, status);
}

FXString FXString::section(int32_t n, char16_t delimiter) const {
    int32_t position = 0;
    return section(n, delimiter, position);
}

// Fields count from position, not from the start of the string. On "a,b,c" with n 1 and position
// 0, the comma at 1 is skipped, the field is "b" and position becomes 4. With too few delimiters
// the result is empty and position keeps its value.
FXString FXString::section(int32_t n, char16_t delimiter, int32_t& position) const {
    const icu::UnicodeString& text = record_->text;
    int32_t at = position;
    for (int32_t skipped = 0; skipped < n; ++skipped) {
        const int32_t found = text.indexOf(delimiter, at);
        if (found < 0) {
            return FXString();
        }
        at = found + 1;
    }
    int32_t end = text.indexOf(delimiter, at);
    if (end < 0) {
        end = text.length();
    }
    FXString field = mid(at, end - at);
    position = end + 1;
    return field;
}

FXString FXString::sectionStrip(int32_t n, char16_t delimiter, char16_t strip) const {
    FXString field = section(n, delimiter);
    int32_t at = field.find(strip);
    while (at >= 0) {
        field.remove(at, 1);
        // The next unit has moved into at, so the search resumes there and runs of strip are
        // removed whole.
        at = field.find(strip, at);
    }
    return field;
}

namespace {

// The index of the n-th occurrence (n > 0 from the front, stopping at a NUL; n < 0 from the
// back), or -1 when there are fewer.
int32_t NthOccurrence(const icu::UnicodeString& text, char16_t unit, int32_t n) {
    const int32_t size = text.length();
    if (n > 0) {
        for (int32_t i = 0; i < size && text.charAt(i) != 0; ++i) {
            if (text.charAt(i) == unit && --n == 0) {
                return i;
            }
        }
        return -1;
    }
    // Here n counts up to 0: in "a/b/c", -1 finds the slash at 3 and -2 the one at 1.
    for (int32_t i = size - 1; i >= 0; --i) {
        if (text.charAt(i) == unit && ++n == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

FXString FXString::prefixBefore(char16_t unit, int32_t n) const {
    if (n == 0) {
        return FXString();
    }
    const int32_t at = NthOccurrence(record_->text, unit, n);
    if (at < 0) {
        // A missing occurrence lies past the end when counted from the front, so all is kept;
        // counted from the back it lies before the start, so nothing is.
        return n > 0 ? *this : FXString();
    }
    return left(at);
}

// The unit itself is dropped: on "a/b/c", n 1 gives "b/c" and n -1 gives "c". When it is missing,
// the results are those of prefixBefore swapped.
FXString FXString::suffixAfter(char16_t unit, int32_t n) const {
    if (n == 0) {
        return FXString();
    }
    const int32_t at = NthOccurrence(record_->text, unit, n);
    if (at < 0) {
        return n > 0 ? FXString() : *this;
    }
    return mid(at + 1, length() - at - 1);
}

// The copy shares a's record until append gives it one of its own, so a is unchanged.
FXString operator+(const FXString& a, const FXString& b) {
    FXString result(a);
    return result.append(b);
}

FXString operator+(const FXString& a, const char16_t* b) {
    FXString result(a);
    return result.append(b);
}

FXString operator+(const char16_t* a, const FXString& b) {
    FXString result(a);
    return result.append(b);
}

FXString operator+(const FXString& a, char16_t b) {
    FXString result(a);
    return result.append(b);
}

FXString operator+(char16_t a, const FXString& b) {
    FXString result(a);
    return result.append(b);
}
