// FXString: searching and comparing, in code-unit order or after ICU case folding.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "toolkit/text/fx_string.h"

namespace {

// Passes searches and most comparisons to the ICU texts of the strings and evens out what comes
// back. A null text pointer finds nothing in a search and counts as empty in a comparison.
// Case-folded results are reduced to -1, 0 or 1 by Sign, while comparisons whose first operand is
// a plain pointer walk the units themselves and return a difference. The ordering operators rest
// on the two-string compare.
int32_t Sign(int32_t value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

const char16_t* OrEmpty(const char16_t* text) {
    return text == nullptr ? u"" : text;
}

}  // namespace

int32_t FXString::find(char16_t unit, int32_t start) const {
    return record_->text.indexOf(unit, start);
}

// The -1 stands for a NUL-terminated text; in the longer forms the first number is the count and
// the second the start.
int32_t FXString::find(const char16_t* text, int32_t start) const {
    return find(text, -1, start);
}

int32_t FXString::find(const char16_t* text, int32_t count, int32_t start) const {
    if (text == nullptr) {
        return -1;
    }
    return record_->text.indexOf(text, count, start);
}

// In "abcabc", "c" within 2 units from 0 gives -1, though the search without a length finds it at
// 2.
int32_t FXString::find(const char16_t* text, int32_t count, int32_t start, int32_t length) const {
    if (text == nullptr) {
        return -1;
    }
    return record_->text.indexOf(text, count, start, length);
}

// An empty other is not found: the result is -1, not 0.
int32_t FXString::find(const FXString& other) const {
    return record_->text.indexOf(other.record_->text);
}

int32_t FXString::rfind(char16_t unit) const {
    return record_->text.lastIndexOf(unit);
}

// start is the lower end of the part searched, not where a backward search begins: in "abca", 'a'
// from 1 gives 3.
int32_t FXString::rfind(char16_t unit, int32_t start) const {
    return record_->text.lastIndexOf(unit, start);
}

int32_t FXString::rfind(char16_t unit, int32_t start, int32_t count) const {
    return record_->text.lastIndexOf(unit, start, count);
}

int32_t FXString::compare(const char16_t* text, int32_t count) const {
    // The count must drop to 0 with a null text, or ICU would read past the empty literal.
    return record_->text.compare(OrEmpty(text), text == nullptr ? 0 : count);
}

// Both sides are cut: "abc" and "abd" with n = 2 are equal, and "ab" against "abc" with n = 3
// gives -1.
int32_t FXString::compare(const FXString& other, int32_t n) const {
    return record_->text.compare(0, n, other.record_->text, 0, n);
}

int32_t FXString::compare(int32_t position, int32_t count, const FXString& other) const {
    return record_->text.compare(position, count, other.record_->text);
}

int32_t FXString::comparecase(const char16_t* text, int32_t count) const {
    return Sign(
        record_->text.caseCompare(OrEmpty(text), text == nullptr ? 0 : count, U_FOLD_CASE_DEFAULT));
}

// Only the other string is cut, so "ABC" against "abc" with n = 2 gives 1.
int32_t FXString::comparecase(const FXString& other, int32_t n) const {
    return Sign(record_->text.caseCompare(0, record_->text.length(), other.record_->text, 0, n,
                                          U_FOLD_CASE_DEFAULT));
}

int32_t compare(const FXString& a, const FXString& b) {
    return a.unicodeString().compare(b.unicodeString());
}

int32_t compare(const FXString& a, const char16_t* b) {
    return a.unicodeString().compare(OrEmpty(b), -1);
}

// Works on NUL-terminated texts, so units of b after an embedded NUL do not count.
int32_t compare(const char16_t* a, const FXString& b) {
    return compare(a, OrEmpty(b.text()));
}

int32_t compare(const char16_t* a, const char16_t* b) {
    a = OrEmpty(a);
    b = OrEmpty(b);
    // Testing a for the NUL is enough: if b ends first, its 0 differs from a's unit and stops the
    // loop.
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    // "b" against "e" gives 98 - 101 = -3, so callers may rely on the sign but not on -1.
    return int32_t(uint16_t(*a)) - int32_t(uint16_t(*b));
}

int32_t compare(const char16_t* a, const FXString& b, int32_t n) {
    return compare(a, OrEmpty(b.text()), n);
}

int32_t compare(const char16_t* a, const char16_t* b, int32_t n) {
    a = OrEmpty(a);
    b = OrEmpty(b);
    // An n of 0 or less compares nothing and gives 0.
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return int32_t(uint16_t(a[i])) - int32_t(uint16_t(b[i]));
        }
        // The units are equal here, so both texts end at this point and reading on would leave
        // them.
        if (a[i] == 0) {
            break;
        }
    }
    return 0;
}

int32_t comparecase(const FXString& a, const FXString& b) {
    return Sign(a.unicodeString().caseCompare(b.unicodeString(), U_FOLD_CASE_DEFAULT));
}

int32_t comparecase(const FXString& a, const char16_t* b) {
    return Sign(a.unicodeString().caseCompare(OrEmpty(b), -1, U_FOLD_CASE_DEFAULT));
}

int32_t comparecase(const char16_t* a, const FXString& b) {
    // Swapping the operands reverses the order; negation cannot overflow because the result is -1,
    // 0 or 1.
    return -comparecase(b, a);
}

int32_t comparecase(const char16_t* a, const char16_t* b) {
    return Sign(u_strcasecmp(OrEmpty(a), OrEmpty(b), U_FOLD_CASE_DEFAULT));
}

bool operator==(const FXString& a, const FXString& b) {
    return a.unicodeString() == b.unicodeString();
}

bool operator!=(const FXString& a, const FXString& b) {
    return !(a == b);
}

// Code-unit order puts U+10000, stored as D800 DC00, before U+FF5E, although its code point is
// larger.
bool operator<(const FXString& a, const FXString& b) {
    return compare(a, b) < 0;
}

bool operator>(const FXString& a, const FXString& b) {
    return compare(a, b) > 0;
}

bool operator<=(const FXString& a, const FXString& b) {
    return compare(a, b) <= 0;
}

bool operator>=(const FXString& a, const FXString& b) {
    return compare(a, b) >= 0;
}
