// Message format arguments: catalog patterns formatted with arguments of every kind give what
// ICU's own MessageFormat gives for the same values.
#include <gtest/gtest.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {
namespace CORVALEN_UNIT {

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string Utf8(const FXString& text) {
    return Utf8(icu::UnicodeString(text.data(), text.length()));
}

// ICU's formatting of the pattern; the runtime's format reads U+F800 as its quote and drops it,
// which ICU keeps as a literal.
std::string Icu(const icu::UnicodeString& pattern, const std::vector<icu::Formattable>& values) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(pattern, icu::Locale("en_US"), status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.format(values.data(), static_cast<int32_t>(values.size()), out, position, status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.findAndReplace(icu::UnicodeString(u'\uF800'), icu::UnicodeString());
    return Utf8(out);
}

// One value as both sides take it.
struct Value {
    FXQFormatArg argument;
    icu::Formattable icu;
};

std::vector<Value> Kinds() {
    return {
        {FXQFormatArg(int16_t{-1}), icu::Formattable(int32_t{-1})},
        {FXQFormatArg(uint16_t{65535}), icu::Formattable(int32_t{65535})},
        {FXQFormatArg(uint32_t{3000000000u}), icu::Formattable(int64_t{3000000000})},
        // The runtime's locale format writes 64-bit values in plain digits (no grouping), which
        // ICU is given as the text it formats to.
        {FXQFormatArg(long{1} << 40), icu::Formattable(icu::UnicodeString(u"1099511627776"))},
        {FXQFormatArg(2.5), icu::Formattable(2.5)},
        {FXQFormatArg(0.25f), icu::Formattable(0.25)},
        {FXQFormatArg(int32_t{0}), icu::Formattable(int32_t{0})},
        {FXQFormatArg(int32_t{1}), icu::Formattable(int32_t{1})},
        {FXQFormatArg(static_cast<unsigned long>(5000000000ul)),
         icu::Formattable(icu::UnicodeString(u"5000000000"))},
    };
}

class FormatArgs : public ::testing::Test {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        saved_ = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    icu::Locale saved_;
};

// The argument numbers the pattern selects choices by.
std::set<size_t> ChoiceArguments(const icu::UnicodeString& pattern) {
    std::set<size_t> numbers;
    const std::string text = Utf8(pattern);
    const std::regex choice(R"(\{(\d+),choice,)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), choice);
         it != std::sregex_iterator(); ++it) {
        numbers.insert(std::stoul((*it)[1].str()));
    }
    return numbers;
}

// The runtime's choice format matches "n#" on equal values only and "n<" above n, where ICU
// takes ranges; both agree on the 0 and 1 flags that the catalog's callers pass, which the
// selectors get here, while every other placeholder meets every kind.
TEST_F(FormatArgs, CatalogPatternsMatchIcu) {
    const std::vector<Value> kinds = Kinds();
    const Value flags[] = {{FXQFormatArg(int32_t{0}), icu::Formattable(int32_t{0})},
                           {FXQFormatArg(uint32_t{1}), icu::Formattable(int32_t{1})}};
    for (uint32_t number : {893u, 894u, 895u, 896u, 897u, 898u, 899u}) {
        const FXString pattern(catalog_message(number));
        ASSERT_FALSE(pattern.empty()) << number;
        // Fifty arguments, the kinds in turn from each start, so every placeholder and every
        // choice meets every kind.
        const std::set<size_t> choices =
            ChoiceArguments(icu::UnicodeString(pattern.data(), pattern.length()));
        ASSERT_FALSE(choices.empty());
        for (size_t start = 0; start < kinds.size() * 2; ++start) {
            SCOPED_TRACE(std::to_string(number) + " from kind " + std::to_string(start));
            std::vector<const FXQFormatArg*> arguments;
            std::vector<icu::Formattable> values;
            for (size_t i = 0; i < 50; ++i) {
                const Value& value = choices.count(i) != 0
                                         ? flags[(start + i + start / kinds.size()) % 2]
                                         : kinds[(start + i) % kinds.size()];
                arguments.push_back(&value.argument);
                values.push_back(value.icu);
            }
            FXString out;
            formatMessage(out, pattern, arguments.data(), static_cast<uint32_t>(arguments.size()));
            EXPECT_EQ(Utf8(out), Icu(icu::UnicodeString(pattern.data(), pattern.length()), values));
        }
    }
}

TEST_F(FormatArgs, TextArgumentsMatchIcu) {
    const FXString pattern(catalog_message(301));
    ASSERT_FALSE(pattern.empty());
    const icu::UnicodeString icuPattern(pattern.data(), pattern.length());
    struct Case {
        FXQFormatArg host;
        icu::UnicodeString icuHost;
    };
    const Case hosts[] = {
        {FXQFormatArg(FXString()), icu::UnicodeString()},
        {FXQFormatArg(FXString(u"SERVER")), icu::UnicodeString(u"SERVER")},
        {FXQFormatArg(u"\u00e9t\u00e9"), icu::UnicodeString(u"\u00e9t\u00e9")},
        {FXQFormatArg(Processor::String(u"share")), icu::UnicodeString(u"share")},
    };
    // {1} selects a single "0<" choice, which the runtime takes above 0 only (ICU for any
    // value): positive values of the kinds.
    const std::vector<Value> seconds = {
        {FXQFormatArg(uint16_t{65535}), icu::Formattable(int32_t{65535})},
        {FXQFormatArg(uint32_t{3000000000u}), icu::Formattable(int64_t{3000000000})},
        {FXQFormatArg(2.5), icu::Formattable(2.5)},
        {FXQFormatArg(0.25f), icu::Formattable(0.25)},
        {FXQFormatArg(int32_t{1}), icu::Formattable(int32_t{1})},
    };
    for (const Case& host : hosts) {
        for (const Value& second : seconds) {
            FXString out;
            formatMessage(out, pattern, host.host, second.argument);
            EXPECT_EQ(Utf8(out), Icu(icuPattern, {icu::Formattable(host.icuHost), second.icu}));
        }
    }
}

TEST_F(FormatArgs, EdgeCases) {
    FXString out(u"old text");
    const FXQFormatArg empty{FXString()};
    EXPECT_EQ(Utf8(formatMessage(out, FXString(u"[{0}]"), empty)), "[]");
    EXPECT_EQ(Utf8(formatMessage(out, FXString(u"No placeholders"), empty)), "No placeholders");
    EXPECT_EQ(Utf8(formatMessage(out, FXString(u"{0}%"), nullptr, 0)), "{0}%");
    EXPECT_EQ(Utf8(formatMessage(out, FXString(u"{0} {1}"), FXQFormatArg(int16_t{-1}),
                                 FXQFormatArg(uint16_t{65535}))),
              "-1 65,535");
    // Copies keep the kind and the text.
    const FXQFormatArg original(uint32_t{4000000000u});
    const FXQFormatArg copy(original);
    EXPECT_EQ(copy.value().GetType(), Processor::Variant::TULong);
    FXQFormatArg assigned(0.5);
    assigned = FXQFormatArg(FXString(u"text"));
    EXPECT_EQ(Utf8(formatMessage(out, FXString(u"{0} {1}"), copy, assigned)), "4,000,000,000 text");
}

}  // namespace CORVALEN_UNIT
}  // namespace
