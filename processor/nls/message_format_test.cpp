#include "processor/nls/message_format.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "processor/nls/error_format.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using TestSupport::U8;
using V = Variant;

std::string Format(const char16_t* pattern, const std::vector<V>& arguments) {
    return U8(
        FormatMessage(String(pattern), arguments.data(), static_cast<uint32_t>(arguments.size())));
}

struct PatternCase {
    const char* name;
    const char16_t* pattern;
    std::vector<V> arguments;
    const char* expected;
};

TEST(MessageFormatTest, Patterns) {
    const PatternCase cases[] = {
        {"plain arguments", u"Copy {0} of {1}", {V(u"a"), V(u"b")}, "Copy a of b"},
        {"missing argument", u"{2}", {V(u"a"), V(u"b")}, "{2}"},
        {"missing argument keeps its text", u"x{ 7 ,number}y", {V(1)}, "x{ 7 }y"},
        {"negative argument", u"{-1}", {V(1)}, "{-1}"},
        {"unknown format writes nothing", u"before {0,nosuch} after", {V(1)}, "before  after"},
        {"format names are case-sensitive", u"<{0,Number}>", {V(1)}, "<>"},
        {"blanks around number and name", u"{ 0 , number , hex}", {V(255u)}, "255"},
        {"blanks outside the style", u"{ 0 , number ,hex}", {V(255u)}, "FF"},
        {"quoted argument in literal text", u"\uF800{0}\uF800", {V(u"a")}, "{0}"},
        {"nested argument in a choice",
         u"{1,choice,0#|0<Size: {0}}",
         {V(u"9 MB"), V(1)},
         "Size: 9 MB"},
        {"nested argument not chosen", u"[{1,choice,0#|0<Size: {0}}]", {V(u"9 MB"), V(0)}, "[]"},
        {"unmatched closing brace", u"a}b", {}, "a}b"},
        {"unclosed argument keeps the segment", u"ab{0,choice,0#x", {V(0)}, "0#x"},
        {"unclosed argument without style", u"ab{0", {V(0)}, "0"},
        {"lone opening brace at the end", u"ab{", {}, ""},
        {"no arguments at all", u"{0}", {}, "{0}"},
        {"comma outside an argument", u"a, b", {}, "a, b"},
        {"fifth segment swallows further commas",
         u"{0,number,integer,#,##0}",
         {V(1234567)},
         "1234567"},
        {"integer pattern", u"{0,number,integer,000}", {V(7)}, "007"},
        {"hex code", u"0x{0,number,hex}", {V(0x40005u)}, "0x40005"},
        {"simple digits of a negative long", u"{0,number,simple}", {V(-5)}, "4294967291"},
        {"hex of a double writes nothing", u"[{0,number,hex}]", {V(2.5)}, "[]"},
        {"locale number", u"{0,number}", {V(1234567)}, "1,234,567"},
        {"bare long", u"{0}", {V(10000)}, "10,000"},
        {"bare double", u"{0}", {V(2.5)}, "2.5"},
        {"bare ulong64 has no grouping", u"{0}", {V(10000ull)}, "10000"},
        {"bare flag", u"{0} {1}", {V(true), V(false)}, "true false"},
        {"bare empty", u"{0}", {V()}, "<void>"},
        {"bare identifier", u"{0}", {V(std::string("name"))}, "name"},
        {"bare binary", u"{0}", {V(MakeObject<Binary>(2u))}, "<binary data>"},
        {"bare null interface", u"{0}", {V(Ref<Interface>())}, "<unknown interface>"},
        {"quote inside a choice text", u"{0,choice,0#a\uF800|\uF800b|1#c}", {V(0)}, "a|b"},
        {"markup quoted in a choice",
         u"{0,choice,0#|0<\uF800<b>\uF800{0}\uF800</b>\uF800}",
         {V(3)},
         "<b>3</b>"},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(Format(c.pattern, c.arguments), c.expected) << c.name;
    }
}

TEST(MessageFormatTest, DeepNestingAndLongPatternsDoNotCrash) {
    std::u16string deep = u"{0,choice,0<";
    for (int i = 0; i < 10000; ++i) {
        deep += u"{0,choice,0<";
    }
    deep += u"x";
    for (int i = 0; i < 10000; ++i) {
        deep += u"}";
    }
    const V one(1);
    const String out = FormatMessage(String(deep.c_str()), &one, 1);
    EXPECT_GT(out.length(), 0);

    std::u16string braces(100000, u'{');
    EXPECT_NO_THROW((void)FormatMessage(String(braces.c_str()), &one, 1));
    std::u16string closes(1000, u'}');
    EXPECT_EQ(FormatMessage(String(closes.c_str()), &one, 1).length(), 1000);
}

TEST(MessageFormatTest, RandomPatternsFormatWithoutFault) {
    // Pieces of the pattern language thrown together: every result is some text, none a fault.
    const char16_t* const pieces[] = {u"{",         u"}",
                                      u",",         u"0",
                                      u"1",         u"7",
                                      u" ",         u"#",
                                      u"<",         u">",
                                      u"|",         u"\u2264",
                                      u"\uF800",    u"-",
                                      u"x",         u"choice",
                                      u"concord",   u"number",
                                      u"hex",       u"size",
                                      u"date_time", u"error",
                                      u"full",      u"field",
                                      u"ellipsis",  u"path_ellipsis",
                                      u"integer",   u"\\",
                                      u"/",         u"999999999999",
                                      u"time",      u"date",
                                      u"\U0001F600"};
    const V arguments[] = {V(0),
                           V(-3),
                           V(u"a/b\\c/d"),
                           V(std::nan("")),
                           V(V::Date{std::numeric_limits<double>::infinity()}),
                           V(Common::Error(3, 0x40005u)),
                           V(1e300),
                           V(V::Date{-1e18})};
    // Every format with every style on every kind of argument.
    const char16_t* const names[] = {u"number",   u"date",          u"time",  u"date_time",
                                     u"choice",   u"concord",       u"error", u"size",
                                     u"ellipsis", u"path_ellipsis", u"nosuch"};
    const char16_t* const styles[] = {u"",     u"hex",        u"simple",  u"integer,0.0", u"full",
                                      u"long", u"code",       u"field,x", u"0#a|1<b",     u"-5",
                                      u"2",    u"1000000000", u"GB"};
    for (const char16_t* name : names) {
        for (const char16_t* style : styles) {
            for (uint32_t a = 0; a < std::size(arguments); ++a) {
                const std::u16string pattern = u"<{" + std::u16string(1, char16_t(u'0' + a)) +
                                               u"," + name + u"," + style + u"}>";
                const String out = FormatMessage(String(pattern.c_str()), arguments, 8);
                EXPECT_TRUE(out.startsWith(u"<") && out.endsWith(u">")) << U8(out);
            }
        }
    }
    std::mt19937 random(42);
    for (int round = 0; round < 3000; ++round) {
        std::u16string pattern;
        const int length = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            pattern += pieces[random() % std::size(pieces)];
        }
        EXPECT_NO_THROW((void)FormatMessage(String(pattern.c_str()), arguments, 8)) << round;
    }
}

TEST(MessageFormatTest, CatalogPatterns) {
    struct CatalogCase {
        uint32_t message;
        std::vector<V> arguments;
        const char* expected;
    };
    const CatalogCase cases[] = {
        {1701, {V(0)}, "Remaining: "},
        {1701, {V(1)}, "Remaining: 1 second"},
        {1701, {V(42)}, "Remaining: 42 seconds"},
        {2182, {V(3)}, "3 days"},
        {301, {V(u"server"), V(u"")}, "Connect to server"},
        {301, {V(u"server"), V(u"eth0")}, "Connect to server on eth0"},
        {718, {V(u"Text"), V(0x40005u), V(u"0x40005")}, "Internal error: Text (0x40005)"},
        {718, {V(u"Text"), V(0u), V(u"")}, "Internal error: Text "},
        {1702,
         {V(0), V(0), V(2), V(u""), V(u""), V(u""), V(u"2 minutes"), V(u"5 seconds")},
         "2 minutes remaining"},
        {1702,
         {V(1), V(0), V(0), V(u""), V(u""), V(u"3 hours"), V(u""), V(u"")},
         "1 day 3 hours remaining"},
        {1702,
         {V(0), V(0), V(0), V(u""), V(u""), V(u""), V(u""), V(u"5 seconds")},
         "5 seconds remaining"},
    };
    for (const CatalogCase& c : cases) {
        const String pattern(catalog_message(c.message));
        ASSERT_FALSE(pattern.isEmpty()) << c.message;
        EXPECT_EQ(U8(FormatMessage(pattern, c.arguments.data(),
                                   static_cast<uint32_t>(c.arguments.size()))),
                  c.expected)
            << c.message;
    }
}

TEST(MessageFormatTest, MessageWithMarkupAndQuotedColons) {
    // Message 894: a choice whose text holds quoted markup.
    const std::vector<V> arguments = {V(2), V(5), V(1), V(u"Copy partition")};
    const String pattern(catalog_message(894));
    const std::string out = U8(FormatMessage(pattern, arguments.data(), 4));
    EXPECT_EQ(out,
              "Operation 2 of 5 (<bold><textcolor value=0xff0000>Reboot required</textcolor>"
              "</bold>)<endl/><tabpoint value=30><bold>Copy partition<endl/></bold>");
}

TEST(MessageFormatTest, FormatToBufferTruncatesAndTerminates) {
    MessageFormatImpl format;
    const V argument(u"abc");
    char16_t buffer[8];
    const char16_t pattern[] = u"x{0}y";
    EXPECT_EQ(format.FormatToBuffer(buffer, 8, pattern, 5, &argument, 1), 5);
    EXPECT_EQ(std::u16string(buffer), u"xabcy");
    // As ICU's extract: a text longer than the buffer is not copied, only its length answered.
    char16_t small[3] = {u'#', u'#', u'#'};
    EXPECT_EQ(format.FormatToBuffer(small, 3, pattern, 5, &argument, 1), 5);
    EXPECT_EQ(std::u16string(small, 3), u"###");
    char16_t exact[5];
    EXPECT_EQ(format.FormatToBuffer(exact, 5, pattern, 5, &argument, 1), 5);
    EXPECT_EQ(std::u16string(exact, 5), u"xabcy");
}

TEST(MessageFormatTest, RepeatedCallsGiveTheSameText) {
    // Formats are kept per thread between calls; the kept state must not leak into the next
    // call.
    const std::vector<std::pair<std::u16string, std::vector<V>>> calls = {
        {u"{0,concord,0#file|1#files}", {V(1)}},
        {u"{0,concord,0#file|1#files}", {V(2)}},
        {u"{0,date_time,full}", {V(V::Date{86400000.0})}},
        {u"{0,date_time}", {V(V::Date{86400000.0})}},
        {u"{0,number,integer,000}|{0,number,integer,0.0}", {V(7)}},
        {u"{0,size}", {V(1536.0)}},
    };
    std::vector<std::string> first;
    for (const auto& [pattern, arguments] : calls) {
        first.push_back(Format(pattern.c_str(), arguments));
    }
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(Format(calls[i].first.c_str(), calls[i].second), first[i]) << i;
        }
    }
    EXPECT_EQ(first[0], "file");
    EXPECT_EQ(first[1], "files");
    EXPECT_EQ(first[4], "007|7.0");
    EXPECT_EQ(first[5], "1.5 KB");
}

TEST(MessageFormatTest, NestedFormattingWhileFormatting) {
    // An error argument formats its tag with a message of its own while the outer message is
    // being formatted.
    Common::Error error(0x1Full, 0x40005u, "Seek failed");
    const V arguments[] = {V(2), V(error)};
    const String out = FormatMessage(
        String(u"{0,concord,0#one|1#many}: {1,error,full} {0,choice,0#a|0<b}"), arguments, 2);
    EXPECT_EQ(U8(out), "many: Seek failed (0x40005)\n    Tag = 0x1F b");
}

TEST(MessageFormatTest, KeptFormatsFollowTheDefaultLocale) {
    const V argument(1234.5);
    EXPECT_EQ(U8(FormatMessage(String(u"{0}"), argument)), "1,234.5");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de", "DE"), status);
    const std::string german = U8(FormatMessage(String(u"{0}"), argument));
    icu::Locale::setDefault(icu::Locale("en", "US"), status);
    EXPECT_EQ(german, "1.234,5");
    EXPECT_EQ(U8(FormatMessage(String(u"{0}"), argument)), "1,234.5");
}

TEST(MessageFormatTest, ThreadsFormatAtTheSameTime) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                const V arguments[] = {V(i), V(u"x")};
                const String out = FormatMessage(
                    String(u"{0,choice,0#none|0<{0} of {1}}{0,concord,0#|1#s}"), arguments, 2);
                const std::string expected =
                    i == 0 ? "nones" : std::to_string(i) + " of x" + (i == 1 ? "" : "s");
                if (U8(out) != expected) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
