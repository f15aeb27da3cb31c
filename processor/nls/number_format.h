// Number formats: a variant written as text and text read as a number. The locale format works
// over ICU; the digit format writes and reads hexadecimal or plain decimal digits for codes, tags
// and identifiers.
#pragma once

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

namespace Processor {

class Variant;

// The kind of number format to create: 0 the locale format, 1 hexadecimal digits, any other
// value (2 is used) plain decimal digits.
enum fmt_type : int32_t {
    kFormatLocale = 0,
    kFormatHex = 1,
    kFormatDecimal = 2,
};

class NumberFormat {
public:
    virtual ~NumberFormat() = default;

    // Replaces `out` with the text of the value; returns its length (0 for a type not handled).
    virtual int32_t Format(icu::UnicodeString& out, const Variant& value,
                           int32_t minimumDigits) = 0;
    // The number read from the start of the text; stores the count of code units consumed.
    virtual double Parse(const icu::UnicodeString& text, int32_t* parsedLength) = 0;
    virtual void SetMaximumFractionDigits(int32_t count) = 0;
    // The text written into `buffer` (no terminator); returns the number of code units written.
    virtual int32_t FormatToBuffer(char16_t* buffer, int32_t capacity, const Variant& value,
                                   int32_t minimumDigits) = 0;

    // A new format of the kind, owned by the caller.
    static NumberFormat* Create(fmt_type kind);
    // A locale format over an ICU DecimalFormat of the pattern with the locale's symbols.
    static NumberFormat* CreateFromPattern(const icu::UnicodeString& pattern);
};

// Digits in radix 16 or 10, never with a sign.
class NumberFormatHEX : public NumberFormat {
public:
    explicit NumberFormatHEX(int32_t radix) : radix_(radix) {}

    int32_t Format(icu::UnicodeString& out, const Variant& value, int32_t minimumDigits) override;
    double Parse(const icu::UnicodeString& text, int32_t* parsedLength) override;
    void SetMaximumFractionDigits(int32_t) override {}
    int32_t FormatToBuffer(char16_t* buffer, int32_t capacity, const Variant& value,
                           int32_t minimumDigits) override;

    [[nodiscard]] int32_t radix() const { return radix_; }

private:
    int32_t radix_;
};

// The default locale's number format (or one built from a pattern).
class NumberFormatICU : public NumberFormat {
public:
    // Takes ownership of `format`, which may be null.
    explicit NumberFormatICU(icu::NumberFormat* format) : format_(format) {}

    int32_t Format(icu::UnicodeString& out, const Variant& value, int32_t minimumDigits) override;
    double Parse(const icu::UnicodeString& text, int32_t* parsedLength) override;
    void SetMaximumFractionDigits(int32_t count) override;
    int32_t FormatToBuffer(char16_t* buffer, int32_t capacity, const Variant& value,
                           int32_t minimumDigits) override;

    [[nodiscard]] icu::NumberFormat* icu() const { return format_.get(); }

private:
    std::unique_ptr<icu::NumberFormat> format_;
};

// The number an ICU parse gave, when it is a double or a 32-bit or 64-bit integer; false (and 0)
// for any other result.
bool FormattableNumber(const icu::Formattable& result, double& number);

}  // namespace Processor
