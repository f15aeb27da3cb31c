// 8-bit conversions against iconv, case mappings against uconv's transliterators.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <string>

#include "toolkit/testing/oracle.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/text/fx_string.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::RunOracle;
using ToolkitTesting::S;
using ToolkitTesting::U8;

std::string Utf16le(const FXString& text) {
    std::string bytes;
    for (int32_t i = 0; i < text.length(); ++i) {
        bytes.push_back(static_cast<char>(text[i] & 0xFF));
        bytes.push_back(static_cast<char>(text[i] >> 8));
    }
    return bytes;
}

FXString FromUtf16le(const std::string& bytes) {
    FXString text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.append(static_cast<char16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    }
    return text;
}

std::string Extract(const FXString& text, const char* codepage) {
    const int32_t length = text.extract(0, text.length(), nullptr, codepage);
    std::string bytes(static_cast<size_t>(length) + 1, '\xAA');
    EXPECT_EQ(text.extract(0, text.length(), bytes.data(), codepage), length);
    EXPECT_EQ(bytes[length], 0) << "no NUL after the converted text";
    bytes.resize(length);
    return bytes;
}

struct SingleBytePage {
    const char* icuName;
    const char* iconvName;
};

// Every byte iconv defines gives the same unit through our conversion, and every character so
// defined converts back to the same byte, as iconv converts it.
TEST(FXStringCodePages, SingleBytePagesAgreeWithIconv) {
    for (const SingleBytePage page :
         {SingleBytePage{"ISO-8859-2", "ISO-8859-2"}, SingleBytePage{"windows-1252", "CP1252"}}) {
        // One byte a line; iconv -c leaves out what it cannot convert, so an undefined byte
        // gives an empty line. The line feed itself is the separator.
        std::string lines;
        for (int b = 0; b < 256; ++b) {
            if (b != '\n') {
                lines.push_back(static_cast<char>(b));
                lines.push_back('\n');
            }
        }
        int status = 0;
        const FXString converted = FromUtf16le(
            RunOracle({"iconv", "-c", "-f", page.iconvName, "-t", "UTF-16LE"}, lines, status));
        FXString defined;
        std::string definedBytes;
        int32_t at = 0;
        int checked = 0;
        for (int b = 0; b < 256; ++b) {
            if (b == '\n') {
                continue;
            }
            const int32_t end = converted.find(u'\n', at);
            ASSERT_GE(end, 0) << page.iconvName << " byte " << b;
            const FXString expected = converted.mid(at, end - at);
            at = end + 1;
            if (expected.empty()) {
                continue;  // iconv does not define the byte
            }
            const char byte = static_cast<char>(b);
            EXPECT_EQ(FXString(&byte, 1, page.icuName), expected) << page.icuName << " byte " << b;
            defined.append(expected);
            definedBytes.push_back(byte);
            ++checked;
        }
        EXPECT_GE(checked, 250) << page.iconvName;
        // Back to bytes: ours and iconv's agree, and both give the bytes we started from.
        const std::string iconvBytes =
            RunOracle({"iconv", "-f", "UTF-16LE", "-t", page.iconvName}, Utf16le(defined));
        EXPECT_EQ(iconvBytes, definedBytes) << page.iconvName;
        EXPECT_EQ(Extract(defined, page.icuName), iconvBytes) << page.icuName;
        // The NUL-terminated constructor (after the 0 byte) and the converter form give the
        // same text.
        ASSERT_EQ(definedBytes[0], 0);
        EXPECT_EQ(FXString(definedBytes.c_str() + 1, page.icuName), defined.mid(1, 999));
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(page.icuName, &error);
        ASSERT_TRUE(U_SUCCESS(error));
        EXPECT_EQ(FXString(definedBytes.data(), int32_t(definedBytes.size()), converter), defined);
        std::string viaConverter(definedBytes.size() + 1, '\0');
        EXPECT_EQ(defined.extract(viaConverter.data(), int32_t(viaConverter.size()), converter),
                  int32_t(definedBytes.size()));
        viaConverter.resize(definedBytes.size());
        EXPECT_EQ(viaConverter, iconvBytes);
        ucnv_close(converter);
    }
}

// Code points spread over every plane (surrogate pairs above U+FFFF) agree with iconv's UTF-8
// in both directions.
TEST(FXStringCodePages, Utf8AgreesWithIconv) {
    FXString text;
    for (UChar32 c = 1; c <= 0x10FFFF; c += (c < 0x800 ? 7 : 613)) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        text.append(c);
    }
    const std::string utf8 = RunOracle({"iconv", "-f", "UTF-16LE", "-t", "UTF-8"}, Utf16le(text));
    EXPECT_EQ(Extract(text, "UTF-8"), utf8);
    EXPECT_EQ(FXString(utf8.data(), int32_t(utf8.size()), "UTF-8"), text);
    EXPECT_EQ(FromUtf16le(RunOracle({"iconv", "-f", "UTF-8", "-t", "UTF-16LE"}, utf8)), text);
}

TEST(FXStringCodePages, SizedExtractWritesNoMoreThanItsSize) {
    const FXString text = S("gr\u00FC\u00DFe");
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(text.extract(0, text.length(), buffer, 4u, "UTF-8"), 7);
    EXPECT_EQ(std::string(buffer + 4, 4), "####");
    EXPECT_EQ(text.extract(0, text.length(), buffer, 8u, "UTF-8"), 7);
    EXPECT_EQ(std::string(buffer),
              "gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(text.extract(1, 2, buffer, 8u, "UTF-8"), 3);
    EXPECT_EQ(std::string(buffer), "r\xC3\xBC");
    EXPECT_EQ(text.extract(-3, 99, nullptr, 0u, "UTF-8"), 7);  // measured, range clamped
}

TEST(FXStringCodePages, InvariantConversion) {
    EXPECT_EQ(U8(FXString("plain ASCII", "")), "plain ASCII");
    EXPECT_EQ(Extract(FXString(u"abc"), ""), "abc");
}

// A failed conversion does not stop the next one: each starts from a cleared status.
TEST(FXStringCodePages, FailureDoesNotEmptyLaterConversions) {
    FXString failed("text", "no-such-code-page");
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(U_FAILURE(FXString::conversionStatus()));
    EXPECT_EQ(failed.text()[0], 0);  // empty, not bogus
    FXString next("text", "ISO-8859-2");
    EXPECT_TRUE(U_SUCCESS(FXString::conversionStatus()));
    EXPECT_EQ(U8(next), "text");
    char bytes[8];
    EXPECT_EQ(FXString(u"abc").extract(0, 3, bytes, 8u, "no-such-code-page"), 0);
    EXPECT_TRUE(U_FAILURE(FXString::conversionStatus()));
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("UTF-8", &error);
    FXString::conversionStatus() = U_ILLEGAL_ARGUMENT_ERROR;  // left over from someone else
    EXPECT_EQ(U8(FXString("after", 5, converter)), "after");
    FXString::conversionStatus() = U_ILLEGAL_ARGUMENT_ERROR;
    EXPECT_EQ(FXString(u"abc").extract(bytes, 8, converter), 3);
    EXPECT_EQ(std::string(bytes), "abc");
    ucnv_close(converter);
}

std::string Transliterate(const char* id, const std::string& utf8) {
    return RunOracle({"uconv", "-f", "UTF-8", "-t", "UTF-8", "-x", id}, utf8);
}

// Upper, lower and title case agree with uconv's Any-Upper, Any-Lower and Any-Title under the
// pinned en_US locale (sharp s, final sigma, title-case digraphs, ligatures), and with tr-Upper
// and tr-Lower under Turkish. (A word that starts with a digit differs: the word-break title
// case leaves "123abc" alone, the transliterator gives "123Abc".)
TEST(FXStringCase, MappingsAgreeWithUconv) {
    const std::string text =
        "\u039F\u0394\u039F\u03A3 \u03A3\u039F\u03A6\u039F\u03A3 stra\u00DFe DON'T stop "
        "\u01C6emal \uFB01sh \u0130stanbul \u00C5ngstr\u00F6m";
    FXString upper = S(text.c_str());
    upper.upper();
    EXPECT_EQ(U8(upper), Transliterate("Any-Upper", text));
    FXString lower = S(text.c_str());
    lower.lower();
    EXPECT_EQ(U8(lower), Transliterate("Any-Lower", text));
    FXString title = S(text.c_str());
    title.title();
    EXPECT_EQ(U8(title), Transliterate("Any-Title", text));
    const std::string turkish = "istanbul I\u015EIK \u0130zmir";
    ToolkitTesting::ScopedLocale locale("tr");
    FXString trUpper = S(turkish.c_str());
    trUpper.upper();
    EXPECT_EQ(U8(trUpper), Transliterate("tr-Upper", turkish));
    FXString trLower = S(turkish.c_str());
    trLower.lower();
    EXPECT_EQ(U8(trLower), Transliterate("tr-Lower", turkish));
}

}  // namespace CORVALEN_UNIT
}  // namespace
