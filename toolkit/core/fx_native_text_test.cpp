/*
 * Compares the cached ICU conversions with iconv, reached through RunOracle, and then tries the
 * string wrappers built on the toolkit. The check functions join many short texts with line feeds,
 * convert them with one iconv run, split the answer and compare each piece in both directions.
 * UTF-16 passes to and from iconv as little-endian bytes. The tests share the process-wide
 * converter cache, so the order of the code pages decides when a converter is reused or replaced.
 */
#include "toolkit/core/fx_native_text.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>
#include <thread>
#include <vector>

#include "toolkit/core/fx_heap.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::RunOracle;
using ToolkitTesting::S;

// The conversions through the cache, as strings; "(failed)" when there was no result.
std::string ToNative(const std::u16string& text, const char* codepage) {
    char* out = nullptr;
    if (!fxutf16tonative(&out, text.c_str(), codepage)) {
        return "(failed)";
    }
    std::string bytes(out);
    // fxfree takes the address of a void*, so the typed pointer is first copied into one; the
    // bytes are already in the string.
    void* block = out;
    fxfree(&block);
    return bytes;
}

std::u16string ToUnits(const std::string& bytes, const char* codepage) {
    char16_t* out = nullptr;
    if (!fxnativetoutf16(&out, bytes.c_str(), codepage)) {
        return u"(failed)";
    }
    std::u16string units(out);
    void* block = out;
    fxfree(&block);
    return units;
}

std::u16string FromUtf16LE(const std::string& bytes) {
    std::u16string units;
    // Two bytes make one unit, and an odd byte at the end is left out.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The casts to unsigned char stop bytes from 0x80 up being sign-extended over the other
        // half: AC 20 gives 0x20AC.
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

std::string ToUtf16LE(const std::u16string& units) {
    std::string bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Splits iconv's UTF-16LE output at its line feeds.
std::vector<std::u16string> Lines(const std::u16string& units) {
    // Starting with one empty line means that input ending in a line feed yields an extra empty
    // last line, so callers may get more lines than they sent.
    std::vector<std::u16string> lines(1);
    for (char16_t unit : units) {
        if (unit == u'\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(unit);
        }
    }
    return lines;
}

// Every byte but the line feed of an 8-bit code page, one per line, through iconv -c (which
// leaves out what it cannot map) and through the cache, and each mapped unit back.
void CheckSingleByteCodePage(const char* codepage) {
    SCOPED_TRACE(codepage);
    std::string input;
    std::vector<int> bytes;
    for (int byte = 1; byte < 256; ++byte) {
        // The line feed separates the entries, so it cannot be tested as one; 254 bytes remain.
        if (byte != '\n') {
            input += static_cast<char>(byte);
            input += '\n';
            bytes.push_back(byte);
        }
    }
    int status = 0;
    const std::vector<std::u16string> expected = Lines(
        FromUtf16LE(RunOracle({"iconv", "-c", "-f", codepage, "-t", "UTF-16LE"}, input, status)));
    // The loop below indexes expected by the position in bytes, so a short answer from iconv has
    // to stop the check here.
    ASSERT_GE(expected.size(), bytes.size());
    int compared = 0;
    // Line i belongs to bytes[i], not to byte i: index 0 is byte 1, and index 9 is byte 11, as 10
    // was left out.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (expected[i].empty()) {
            continue;  // iconv does not map this byte
        }
        const std::string byte(1, static_cast<char>(bytes[i]));
        EXPECT_EQ(ToUnits(byte, codepage), expected[i]) << "byte " << bytes[i];
        EXPECT_EQ(ToNative(expected[i], codepage), byte) << "byte " << bytes[i];
        ++compared;
    }
    // Guards against a run in which iconv returned mostly empty lines and the loop skipped nearly
    // everything.
    EXPECT_GT(compared, 200);
}

// Texts (one per line) through iconv from UTF-16LE and through the cache, and back.
void CheckTexts(const char* codepage, const std::vector<std::u16string>& texts) {
    SCOPED_TRACE(codepage);
    std::u16string input;
    for (const std::u16string& text : texts) {
        input += text + u'\n';
    }
    const std::string output =
        RunOracle({"iconv", "-f", "UTF-16LE", "-t", codepage}, ToUtf16LE(input));
    size_t at = 0;
    for (const std::u16string& text : texts) {
        // Searching raw bytes for the line feed works because neither UTF-8 nor GB18030 uses 0x0A
        // inside a multi-byte form. The texts themselves must hold no line feed.
        const size_t end = output.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string expected = output.substr(at, end - at);
        at = end + 1;
        EXPECT_EQ(ToNative(text, codepage), expected);
        EXPECT_EQ(ToUnits(expected, codepage), text);
    }
}

std::vector<std::u16string> MultiByteTexts() {
    std::u16string cjk;
    // Sixty-four consecutive ideographs, U+4E00 to U+4E3F.
    for (char16_t unit = 0x4E00; unit < 0x4E40; ++unit) {
        cjk.push_back(unit);
    }
    // Most Latin letters and symbols have four-byte forms in GB18030: four bytes for one unit,
    // more than three per unit.
    const std::u16string fourByteForms(300, u'\u00DF');
    return {u"plain ASCII",
            u"caf\u00e9 \u00fc\u00df \u20ac \u0416\u0436 \u03a9",
            cjk,
            u"\u00e9",
            fourByteForms,
            u"\U00010000 \U0001F600 \U00020000",
            u"\uac00\ud7a3 \u3042\u30a2"};
}

// The cache has a single slot for named code pages, so each change of name here closes one
// converter and opens another. Returning to an earlier name shows that a reopened converter gives
// the same results.
TEST(NativeTextTest, CodePagesAgreeWithIconvWhileTheCacheSwitches) {
    CheckSingleByteCodePage("ISO-8859-15");
    CheckSingleByteCodePage("CP1251");
    CheckTexts("GB18030", MultiByteTexts());
    CheckSingleByteCodePage("ISO-8859-15");
    CheckTexts("UTF-8", MultiByteTexts());
    CheckSingleByteCodePage("CP1251");
    CheckTexts("GB18030", MultiByteTexts());
}

TEST(NativeTextTest, NullTextsAndUnknownCodePagesGiveNoBlock) {
    // The pointer starts non-null, so the check for null below proves that the call itself cleared
    // it.
    char* bytes = reinterpret_cast<char*>(&bytes);
    EXPECT_FALSE(fxutf16tonative(&bytes, nullptr));
    EXPECT_EQ(bytes, nullptr);
    char16_t* units = reinterpret_cast<char16_t*>(&units);
    EXPECT_FALSE(fxnativetoutf16(&units, nullptr, "UTF-8"));
    EXPECT_EQ(units, nullptr);
    // The cached named converter is closed before the unknown name is tried, so this failure
    // leaves the slot empty.
    EXPECT_EQ(ToNative(u"x", "no-such-code-page"), "(failed)");
    // The cache recovers with the next name.
    EXPECT_EQ(ToNative(u"\u20ac", "ISO-8859-15"), "\xa4");
    // Empty text is a success: the measured length is 0 and the block holds just the terminator.
    EXPECT_EQ(ToNative(u"", "UTF-8"), "");
}

TEST(NativeTextTest, TheDefaultCodePageIsThePlatformsOne) {
    // The tests run under C.UTF-8.
    EXPECT_EQ(ToNative(u"\u00e9\U0001F600", nullptr), "\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(ToUnits("\xe2\x82\xac", nullptr), u"\u20ac");
    const FXNativeString native(FXString(u"\u00e9t\u00e9"));
    EXPECT_STREQ(native.text(), "\xc3\xa9t\xc3\xa9");
    // Braces are needed: with parentheses this would declare a function instead of a variable.
    const FXNativeString empty{FXString()};
    EXPECT_STREQ(empty.text(), "");
}

// The two threads ask for different names, so they keep replacing each other's converter in the
// one named slot. A conversion that ran outside the lock could use a converter the other thread
// had closed.
TEST(NativeTextTest, ThreadsShareTheCacheOneConversionAtATime) {
    auto convert = [](const char* codepage, const std::u16string& text, const std::string& bytes,
                      bool& ok) {
        ok = true;
        for (int i = 0; i < 300; ++i) {
            // The && stops converting after the first mismatch, and ok then stays false.
            ok = ok && ToNative(text, codepage) == bytes && ToUnits(bytes, codepage) == text;
        }
    };
    bool first = false;
    bool second = false;
    // std::thread copies its arguments, so the result flag has to go through std::ref.
    std::thread a(convert, "ISO-8859-15", u"\u20ac", "\xa4", std::ref(first));
    std::thread b(convert, "CP1251", u"\u0416", "\xc6", std::ref(second));
    // The flags are plain bools, so they may be read only after both joins.
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

// This ICU is built with UTF-8 as the fixed platform code page.
TEST(FXNativeString, DefaultCodePageCopies) {
    ASSERT_STREQ(ucnv_getDefaultName(), "UTF-8");
    // The temporary wrapper lives until the end of the full statement, which keeps text() valid
    // during the comparison.
    EXPECT_STREQ(FXNativeString(FXString()).text(), "");
    const FXString name = S("/tmp/caf\u00E9 \u20AC \U0001F600");
    const std::string expected = RunOracle({"iconv", "-f", "UTF-16LE", "-t", "UTF-8"},
                                           ToUtf16LE(std::u16string(name.data(), name.length())));
    EXPECT_EQ(std::string(FXNativeString(name).text()), expected);
}

TEST(FXNativeWideString, UnitsWidenedUnchanged) {
    EXPECT_EQ(FXNativeWideString(FXString()).text(), nullptr);
    // 0xD83D and 0xDE00 form one surrogate pair (U+1F600); the result must still hold them as two
    // separate wide characters.
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0x20AC, 0};
    FXNativeWideString wide{FXString(units)};
    ASSERT_NE(wide.text(), nullptr);
    EXPECT_EQ(std::wstring(wide.text()), (std::wstring{L'a', 0xD83D, 0xDE00, 0x20AC}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
