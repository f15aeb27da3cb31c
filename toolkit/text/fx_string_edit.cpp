// FXString: the operations that change the text. Each makes the record private first; ICU
// clamps positions and counts into the string.
#include "toolkit/text/fx_string.h"

FXString& FXString::append(char16_t unit) {
    writable().append(unit);
    return *this;
}

FXString& FXString::append(UChar32 codePoint) {
    writable().append(codePoint);
    return *this;
}

FXString& FXString::append(const char16_t* text) {
    return append(text, -1);
}

// A count of -1 takes the text up to its NUL, which is how the form without a count calls this
// one. Null text returns before writable(), so the string keeps sharing its record.
FXString& FXString::append(const char16_t* text, int32_t count) {
    if (text != nullptr) {
        writable().append(text, count);
    }
    return *this;
}

// A negative start becomes 0 and the count stays as given: u"cdef", -3, 2 adds "cd". Nothing here
// bounds start from above, so it must lie within the text.
FXString& FXString::append(const char16_t* text, int32_t start, int32_t count) {
    if (text != nullptr) {
        writable().append(text, start < 0 ? 0 : start, count);
    }
    return *this;
}

FXString& FXString::append(const FXString& other) {
    // Holding the other record keeps it alive when it is this string's own.
    FXString source(other);
    writable().append(source.record_->text);
    return *this;
}

// The private record is fetched once and reused for the whole loop. A count of zero or less adds
// nothing.
FXString& FXString::appendCopies(char16_t unit, int32_t count) {
    icu::UnicodeString& text = writable();
    for (int32_t i = 0; i < count; ++i) {
        text.append(unit);
    }
    return *this;
}

FXString& FXString::prepend(char16_t unit) {
    writable().insert(0, unit);
    return *this;
}

FXString& FXString::prepend(const FXString& other) {
    // The copy matters when other is this string: the insertion then reads the old record while a
    // private one is changed, so prepending "ab" to itself gives "abab".
    FXString source(other);
    writable().insert(0, source.record_->text);
    return *this;
}

FXString& FXString::insert(int32_t position, char16_t unit) {
    writable().insert(position, unit);
    return *this;
}

FXString& FXString::insert(int32_t position, UChar32 codePoint) {
    writable().insert(position, codePoint);
    return *this;
}

FXString& FXString::insert(int32_t position, const char16_t* text, int32_t count) {
    if (text != nullptr) {
        writable().insert(position, text, count);
    }
    return *this;
}

FXString& FXString::insert(int32_t position, const FXString& other) {
    FXString source(other);
    writable().insert(position, source.record_->text);
    return *this;
}

FXString& FXString::insert(int32_t position, const FXString& other, int32_t start, int32_t count) {
    FXString source(other);
    writable().insert(position, source.record_->text, start, count);
    return *this;
}

FXString& FXString::replace(int32_t position, int32_t count, char16_t unit) {
    writable().replace(position, count, unit);
    return *this;
}

FXString& FXString::replace(int32_t position, int32_t count, UChar32 codePoint) {
    writable().replace(position, count, codePoint);
    return *this;
}

// Null text stands for an empty replacement, so the range is deleted; append and insert leave the
// string alone on null.
FXString& FXString::replace(int32_t position, int32_t count, const char16_t* text,
                            int32_t textCount) {
    if (text == nullptr) {
        textCount = 0;
    }
    writable().replace(position, count, text == nullptr ? u"" : text, textCount);
    return *this;
}

FXString& FXString::replace(int32_t position, int32_t count, const FXString& other) {
    FXString source(other);
    writable().replace(position, count, source.record_->text);
    return *this;
}

FXString& FXString::replace(int32_t position, int32_t count, const FXString& other, int32_t start,
                            int32_t otherCount) {
    FXString source(other);
    writable().replace(position, count, source.record_->text, start, otherCount);
    return *this;
}

// Both arguments are held first, as either may be this string. The search goes on after each
// replacement, so "a" to "aa" turns "ab" into "aab" and ends.
FXString& FXString::substitute(const FXString& from, const FXString& to) {
    FXString pattern(from);
    FXString replacement(to);
    writable().findAndReplace(pattern.record_->text, replacement.record_->text);
    return *this;
}

FXString& FXString::remove(int32_t position, int32_t count) {
    writable().remove(position, count);
    return *this;
}

// The limit is exclusive: 1 and 4 turn "abcdef" into "aef".
FXString& FXString::removeBetween(int32_t start, int32_t limit) {
    writable().removeBetween(start, limit);
    return *this;
}

// True only if the text got shorter. ICU compares the length as unsigned, so without the clamp to
// 0 a negative length would leave the text whole.
bool FXString::truncate(int32_t newLength) {
    return writable().truncate(newLength < 0 ? 0 : newLength) != 0;
}

// An index outside the text is moved to the nearest unit: 9 in "abc" changes the 'c'.
FXString& FXString::setAt(int32_t index, char16_t unit) {
    writable().setCharAt(index, unit);
    return *this;
}

FXString& FXString::trim() {
    writable().trim();
    return *this;
}

FXString& FXString::lower() {
    writable().toLower();
    return *this;
}

// The mapping follows ICU's default locale and can change the length, as when sharp s becomes
// "SS".
FXString& FXString::upper() {
    writable().toUpper();
    return *this;
}

FXString& FXString::title() {
    // With a null iterator ICU opens its own word iterator for the default locale.
    writable().toTitle(nullptr);
    return *this;
}
