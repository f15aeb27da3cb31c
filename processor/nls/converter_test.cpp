#include "processor/nls/converter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "processor/nls/catalog_text.h"
#include "processor/nls/encoding_constants.h"
#include "processor/nls/language_settings.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using TestSupport::U16;

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

char* out_unused() {
    static char buffer[4];
    return buffer;
}

// Runs iconv on `input` and returns what it writes.
std::string RunIconv(const char* from, const char* to, const std::string& input) {
    TestSupport::Sandbox box;
    box.WriteFile("input", input);
    std::string output;
    EXPECT_EQ(TestSupport::Shell(
                  std::string("iconv -f ") + from + " -t " + to + " '" + box.File("input") + "'",
                  &output),
              0)
        << from << " to " << to;
    return output;
}

std::u16string FromUtf16le(const std::string& bytes) {
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                            (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    return out;
}

// The language's code pages agree with iconv on every byte value, in both directions.
TEST(ConverterTest, CodePagesAgreeWithIconvOnAllBytes) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    struct {
        int32_t kind;
        const char* iconvName;
    } pages[] = {{Converter::kDos, "CP850"}, {Converter::kIso, "ISO-8859-1"}};
    for (const auto& page : pages) {
        std::u16string expected = FromUtf16le(RunIconv(page.iconvName, "UTF-16LE", all));
        ASSERT_EQ(expected.size(), 256u) << page.iconvName;
        std::unique_ptr<Converter> converter(Converter::Create(page.kind));
        ASSERT_NE(converter, nullptr);

        char16_t units[256];
        ASSERT_EQ(converter->ToUnicode(units, 256, all.data(), 256), 256) << page.iconvName;
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(units[i], expected[i]) << page.iconvName << " byte " << i;
        }
        icu::UnicodeString text;
        converter->ToUnicodeString(text, all.data(), 256);
        EXPECT_EQ(U16(text), expected) << page.iconvName;

        char bytes[256];
        ASSERT_EQ(converter->FromUnicode(bytes, 256, expected.data(), 256), 256);
        EXPECT_EQ(std::string(bytes, 256), all) << page.iconvName;
        ASSERT_EQ(converter->FromUnicodeString(bytes, 256, text), 256);
        EXPECT_EQ(std::string(bytes, 256), all) << page.iconvName;
    }
}

TEST(ConverterTest, Utf8Encoding) {
    ConverterUTF8 utf8;
    struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"A", "A"},
        {u"\u00E9", Bytes({0xC3, 0xA9})},
        {u"\u20AC", Bytes({0xE2, 0x82, 0xAC})},
        // A surrogate pair is written as two three-byte sequences.
        {u"\U0001F600", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
    };
    for (const auto& c : cases) {
        char out[16];
        int32_t n = utf8.FromUnicode(out, 16, c.text.data(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.bytes);
    }
    // A code unit is written only when all its bytes fit.
    char out[4];
    EXPECT_EQ(utf8.FromUnicode(out, 3, u"a\u20ACb", 3), 1);  // stops, never skips a unit
    EXPECT_EQ(utf8.FromUnicodeString(out, 4, icu::UnicodeString(u"\u00E9\u00E9\u00E9")), 4);
    EXPECT_EQ(utf8.GetMaxBytes(3), 12);
}

TEST(ConverterTest, Utf8Decoding) {
    ConverterUTF8 utf8;
    struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {Bytes({0xC3, 0xA9}), u"\u00E9"},
        {Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
        // A four-byte sequence gives its surrogate pair, not an unrelated BMP character.
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
        {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
        {Bytes({0x80}), u"\u0080"},  // a lone continuation byte stands for itself
        {Bytes({0xFF, 0x41}), u"\u00FFA"},
        {Bytes({0x41, 0xE2, 0x82}), u"A"},  // a sequence cut off by the end is not decoded
        {Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), u"\U0001F600"},  // our own encoding back
    };
    for (const auto& c : cases) {
        char16_t out[8];
        int32_t n = utf8.ToUnicode(out, 8, c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), c.text);
        icu::UnicodeString text(u"x");
        int32_t length =
            utf8.ToUnicodeString(text, c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(U16(text), u"x" + c.text);  // appended
        EXPECT_EQ(length, text.length());
    }
    // A surrogate pair is not split by a full destination.
    std::string emoji = Bytes({0x41, 0xF0, 0x9F, 0x98, 0x80});
    char16_t out[2];
    EXPECT_EQ(utf8.ToUnicode(out, 2, emoji.data(), 5), 1);
}

TEST(ConverterTest, ByteMapping) {
    std::unique_ptr<ConverterFast> fast(ConverterFast::Create());
    char out[4];
    EXPECT_EQ(fast->FromUnicode(out, 4, u"\u0141\u00E9", 2), 2);
    EXPECT_EQ(std::string(out, 2), Bytes({0x41, 0xE9}));
    char16_t units[4];
    std::string bytes = Bytes({0xE9, 0x00, 0xFF});
    EXPECT_EQ(fast->ToUnicode(units, 2, bytes.data(), 3), 2);  // up to the capacity
    EXPECT_EQ(std::u16string(units, 2), std::u16string(u"\u00E9\0", 2));
    icu::UnicodeString text(u"a");
    EXPECT_EQ(fast->ToUnicodeString(text, bytes.data(), 3), 3);
    EXPECT_EQ(U16(text), std::u16string(u"a\u00E9\0\u00FF", 4));
    EXPECT_EQ(fast->FromUnicodeString(out, 1, icu::UnicodeString(u"\u0141\u00E9")), 1);
    EXPECT_EQ(out[0], 0x41);
}

// The DOS code page is the one the catalog names: a name that cannot be opened leaves the shared
// converter missing, and once the catalog names another code page the next opening follows it.
class DosCodePageName : public ::testing::Test {
protected:
    void SetUp() override { saved_ = message_table[kMsgDosCodePage]; }
    void TearDown() override {
        message_table[kMsgDosCodePage] = saved_;
        LanguageSettings::Reset();
    }
    // The catalog stores a code-page name as 8-bit text in its UTF-16 table.
    static void Name(const char* bytes) {
        message_table[kMsgDosCodePage] = reinterpret_cast<const char16_t*>(bytes);
    }

private:
    const char16_t* saved_ = nullptr;
};

TEST_F(DosCodePageName, UnopenableNameThenRenamed) {
    alignas(char16_t) static const char kMissing[18] = "no-such-code-page";
    alignas(char16_t) static const char kLatin2[12] = "iso-8859-2";
    Name(kMissing);
    LanguageSettings::Init();
    EXPECT_STREQ(LanguageSettings::Get().dos_code_page(), "no-such-code-page");
    EXPECT_EQ(GetDosConverter(), nullptr);
    char16_t units[2];
    {
        std::unique_ptr<Converter> dos(Converter::Create(Converter::kDos));
        ASSERT_NE(dos, nullptr);
        EXPECT_EQ(dos->ToUnicode(units, 2, "a", 1), 0);
        char out[2];
        EXPECT_EQ(dos->FromUnicode(out, 2, u"a", 1), 0);
        EXPECT_EQ(dos->GetMaxBytes(2), 0);
    }  // deleted cleanly, and the settings are untouched
    EXPECT_EQ(GetDosConverter(), nullptr);

    Name(kLatin2);
    ASSERT_NE(GetDosConverter(), nullptr);
    EXPECT_STREQ(LanguageSettings::Get().dos_code_page(), "iso-8859-2");
    std::unique_ptr<Converter> dos(Converter::Create(Converter::kDos));
    const char byte = static_cast<char>(0xA3);
    EXPECT_EQ(dos->ToUnicode(units, 2, &byte, 1), 1);
    EXPECT_EQ(units[0], u'\u0141');
}

TEST(ConverterTest, ProgramEncodingRoundTrip) {
    std::unique_ptr<Converter> encode(Converter::Create(Converter::kEncode));
    ASSERT_NE(encode, nullptr);
    // Empty text: exactly the marker.
    char out[8192];
    EXPECT_EQ(encode->FromUnicode(out, sizeof out, u"", 0), 3);
    EXPECT_EQ(encode->GetMaxBytes(5), 18);
    EXPECT_EQ(encode->FromUnicode(out, 2, u"a", 1), 0);

    // Every code unit value, and a text longer than the key stream so that it wraps.
    std::u16string all;
    for (uint32_t v = 0; v < 0x10000; v += 7) {
        all.push_back(static_cast<char16_t>(v));
    }
    std::u16string text = all.substr(0, 2600);
    int32_t n =
        encode->FromUnicode(out, sizeof out, text.data(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(n, 3 * (1 + static_cast<int32_t>(text.size())));
    for (int32_t i = 0; i < n; ++i) {
        const char* alphabetEnd = kEncodeAlphabet + 64;
        EXPECT_NE(std::find(kEncodeAlphabet, alphabetEnd, out[i]), alphabetEnd);
    }
    std::vector<char16_t> back(text.size());
    ASSERT_EQ(encode->ToUnicode(back.data(), static_cast<int32_t>(back.size()), out, n),
              static_cast<int32_t>(text.size()));
    EXPECT_EQ(std::u16string(back.begin(), back.end()), text);

    std::vector<char> big(3 * (all.size() + 1));
    icu::UnicodeString allText(all.data(), static_cast<int32_t>(all.size()));
    n = encode->FromUnicodeString(big.data(), static_cast<int32_t>(big.size()), allText);
    icu::UnicodeString decoded;
    EXPECT_EQ(encode->ToUnicodeString(decoded, big.data(), n), allText.length());
    EXPECT_EQ(decoded, allText);

    // Room for the marker and one unit only.
    EXPECT_EQ(encode->FromUnicode(out, 7, u"ab", 2), 6);
    // Text that does not begin with the marker decodes to nothing.
    EXPECT_EQ(encode->ToUnicode(back.data(), 4, "AAAAAAAAA", 9), 0);
    icu::UnicodeString none;
    EXPECT_EQ(encode->ToUnicodeString(none, "AAAAAAAAA", 9), 0);
    EXPECT_TRUE(none.isEmpty());
}

// The program encoding's constants never change: a text written by one build must decode in
// every other.
TEST(ConverterTest, ProgramEncodingIsFixed) {
    std::unique_ptr<Converter> encode(Converter::Create(Converter::kEncode));
    char out[64];
    int32_t n = encode->FromUnicode(out, sizeof out, u"CORVALEN", 8);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "M8TOLNBqMJIZPx5DxWMAvK2SKxf");
    char16_t back[8];
    EXPECT_EQ(encode->ToUnicode(back, 8, "M8TOLNBqMJIZPx5DxWMAvK2SKxf", 27), 8);
    EXPECT_EQ(std::u16string(back, 8), u"CORVALEN");
}

TEST(ConverterTest, ByNameAndFailures) {
    std::unique_ptr<Converter> latin2(Converter::Create("iso-8859-2"));
    char16_t units[2];
    const char byte = static_cast<char>(0xA3);
    EXPECT_EQ(latin2->ToUnicode(units, 2, &byte, 1), 1);
    EXPECT_EQ(units[0], u'\u0141');

    std::unique_ptr<Converter> missing(Converter::Create("no-such-code-page"));
    EXPECT_EQ(missing->ToUnicode(units, 2, "a", 1), 0);
    EXPECT_EQ(missing->GetMaxBytes(4), 0);
    EXPECT_FALSE(missing->SetSubstitution(Converter::kSkip));
    EXPECT_EQ(Converter::Create(7), nullptr);
    {
        // A shared converter that failed to open converts nothing and deletes cleanly.
        ConverterStd unopened(nullptr);
        EXPECT_EQ(unopened.ToUnicode(units, 2, "a", 1), 0);
        EXPECT_EQ(unopened.FromUnicode(out_unused(), 1, u"a", 1), 0);
    }

    // Unmappable characters follow the substitution mode.
    std::unique_ptr<Converter> iso(Converter::Create(Converter::kIso));
    char out[8];
    EXPECT_EQ(iso->FromUnicode(out, 8, u"a\u20ACb", 3), 3);  // substituted
    EXPECT_EQ(std::string(out, 3),
              "a\x1A"
              "b");
    EXPECT_TRUE(iso->SetSubstitution(Converter::kSkip));
    EXPECT_EQ(iso->FromUnicode(out, 8, u"a\u20ACb", 3), 2);
    EXPECT_TRUE(iso->SetSubstitution(Converter::kStop));
    EXPECT_EQ(iso->FromUnicode(out, 8, u"a\u20ACb", 3), 0);
    EXPECT_FALSE(iso->SetSubstitution(9));
    EXPECT_TRUE(iso->SetSubstitution(Converter::kSubstitute));
}

// Bytes from a disk are outside data: no converter reads or writes past its buffers, whatever
// the bytes and capacities are.
TEST(ConverterTest, RandomBytesStayWithinTheBuffers) {
    std::mt19937 random(77);
    std::vector<std::unique_ptr<Converter>> converters;
    for (int32_t kind = 0; kind <= 4; ++kind) {
        converters.emplace_back(Converter::Create(kind));
    }
    converters.emplace_back(ConverterFast::Create());
    for (int round = 0; round < 300; ++round) {
        size_t length = random() % 40;
        std::vector<char> bytes(length);
        for (char& b : bytes) {
            b = static_cast<char>(random());
        }
        int32_t capacity = static_cast<int32_t>(random() % 12);
        for (auto& converter : converters) {
            std::vector<char16_t> units(static_cast<size_t>(capacity));
            int32_t n = converter->ToUnicode(units.data(), capacity, bytes.data(),
                                             static_cast<int32_t>(length));
            EXPECT_LE(n, capacity);
            EXPECT_GE(n, 0);
            icu::UnicodeString text;
            converter->ToUnicodeString(text, bytes.data(), static_cast<int32_t>(length));
            std::vector<char> out(static_cast<size_t>(capacity));
            n = converter->FromUnicodeString(out.data(), capacity, text);
            EXPECT_GE(n, 0);
        }
    }
}

TEST(ConverterTest, DefaultConverterIsIcusDefault) {
    std::unique_ptr<Converter> converter(Converter::Create(Converter::kDefault));
    char16_t units[4];
    EXPECT_EQ(converter->ToUnicode(units, 4, "abc", 3), 3);
    EXPECT_EQ(std::u16string(units, 3), u"abc");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
