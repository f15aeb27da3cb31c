// The subformats of the message format's registry ("number", "date", "time", "date_time",
// "choice", "concord", "size", "ellipsis", "path_ellipsis"; "error" is in error_format.h) and
// the simple subformat that writes a bare argument. A subformat belongs to one message format
// and serves one thread at a time.
#pragma once

#include <memory>

#include "processor/nls/date_format.h"
#include "processor/nls/message_format.h"
#include "processor/nls/number_format.h"
#include "processor/nls/size_format.h"

namespace Processor {

// {n}: the argument by its type (numbers in the locale format, dates in the short date and
// medium time, errors in their full form, ...).
class SubformatSimple : public SubformatBase {
public:
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;

private:
    std::unique_ptr<DateFormatICU> date_format_;
    std::unique_ptr<NumberFormat> number_format_;
};

// {n,number}, {n,number,hex}, {n,number,simple}, {n,number,integer,pattern}. The formats are
// kept between calls (the pattern format while the pattern stays the same).
class SubformatNumber : public SubformatBase {
public:
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;

private:
    NumberFormatHEX hex_{16};
    NumberFormatHEX decimal_{10};
    std::unique_ptr<NumberFormat> locale_;
    std::unique_ptr<NumberFormat> integer_;
    icu::UnicodeString integer_pattern_;
};

// {n,date,style}, {n,time,style}, {n,date_time,style} with the style short, medium, long or
// full.
class SubformatDate : public SubformatBase {
public:
    explicit SubformatDate(int32_t kind) : kind_(kind) {}
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;

private:
    int32_t kind_;
    std::unique_ptr<DateFormatICU> format_;
    int32_t style_ = -1;
};

// {n,choice,limit#text|limit<text...}: the first choice whose limit and relation fit the
// argument writes its text.
class SubformatChoice : public SubformatBase {
public:
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;

protected:
    // Walks the choices of the style, calling Select for each; returns the first non-zero
    // answer, else the answer for the last choice.
    int32_t Walk(const Variant& argument, icu::UnicodeString& out, const icu::UnicodeString& style);
    // Appends the choice's text when it matches; the new length of `out`, or 0.
    virtual int32_t Select(const Variant& argument, icu::UnicodeString& out,
                           const icu::UnicodeString (&parts)[3]);
    // The limit of a choice: a number in the locale format, truncated to an integer.
    int32_t Limit(const icu::UnicodeString& text);

    // Set by a Select that ends the search whatever it answered.
    bool stopped_ = false;

private:
    std::unique_ptr<NumberFormat> limit_format_;
};

// {n,concord,form#text|...}: the text of the plural form of the argument in the grammar of the
// catalog's language; the last text when no form matches.
class SubformatConcord : public SubformatChoice {
public:
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;

protected:
    int32_t Select(const Variant& argument, icu::UnicodeString& out,
                   const icu::UnicodeString (&parts)[3]) override;

private:
    int32_t form_ = 0;
    icu::UnicodeString fallback_;
};

// {n,size,unit}: a size in bytes with a unit (bytes, KB, MB, GB, TB; any other or none: chosen
// by the value).
class SubformatSize : public SubformatBase {
public:
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;

private:
    SizeFormatImpl format_;
};

class BreakIterator;

// {n,ellipsis,width}: the text cut at a word boundary to fit the width, with "...". The word
// iterator is made on first use and kept.
class SubformatEllipsis : public SubformatBase {
public:
    SubformatEllipsis();
    ~SubformatEllipsis() override;
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;

private:
    std::unique_ptr<BreakIterator> words_;
    bool words_tried_ = false;
};

// {n,path_ellipsis,width}: a path shortened in its middle components to fit the width.
class SubformatPathEllipsis : public SubformatBase {
public:
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;
};

// The argument as a double for choices and plural forms: dates and numbers their value, a text
// its length, a flag 0 or 1, anything else 0.
[[nodiscard]] double ChoiceValue(const Variant& argument);
// The plural form of the value in the rule family of catalog message 1242.
[[nodiscard]] int32_t PluralForm(double value);
// A segment's text read with atoi rules (the argument number, a width).
[[nodiscard]] int32_t SegmentNumber(const icu::UnicodeString& text);

}  // namespace Processor
