#include "processor/nls/variant_convert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "processor/variant/value_provider.h"
#include "processor/variant/variant_error.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using V = Variant;

V BinaryValue(const std::string& bytes) {
    auto binary = MakeObject<Binary>(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) {
        std::memcpy(binary->GetData(), bytes.data(), bytes.size());
    }
    return V(std::move(binary));
}

std::string BytesOf(const V& value) {
    ObjectRef<Binary> binary = value.GetBinary();
    return std::string(reinterpret_cast<const char*>(binary->GetData()), binary->GetSize());
}

std::u16string Text(const V& value) {
    return TestSupport::U16(value.GetString());
}

struct ConvertCase {
    const char* name;
    V source;
    uint32_t target;
    V expected;
};

TEST(VariantConvertTest, TableOfConversions) {
    const ConvertCase cases[] = {
        {"hex text to double", V(u"0x1F"), V::TDouble, V(31.0)},
        {"locale text to double", V(u"1,234.5"), V::TDouble, V(1234.5)},
        {"On to bool", V(u"On"), V::TBool, V(true)},
        {"OFF to bool", V(u"OFF"), V::TBool, V(false)},
        {"0 to bool", V(std::string("0")), V::TBool, V(false)},
        {"long 0 to interface", V(0), V::TInterface, V()},
        {"tiny double to interface", V(1e-17), V::TInterface, V()},
        {"empty to interface", V(), V::TInterface, V()},
        {"seconds to date", V(3600), V::TDate, V(V::Date{3600000.0})},
        {"ulong64 seconds to date", V(4294967296ul), V::TDate, V(V::Date{4294967296000.0})},
        {"date 0 to text", V(V::Date{0.0}), V::TString, V(u"")},
        {"date to seconds", V(V::Date{-2500.0}), V::TLong, V(-2)},
        {"date to ulong64", V(V::Date{-2500.0}), V::TULong64, V(~1ul)},
        {"date to bool", V(V::Date{0.0}), V::TBool, V(true)},
        {"binary to base64", BinaryValue("Man"), V::TString, V(u"TWFu")},
        {"one byte to base64", BinaryValue("M"), V::TString, V(u"TQ==")},
        {"two bytes to base64", BinaryValue("Ma"), V::TString, V(u"TWE=")},
        {"no bytes to base64", BinaryValue(""), V::TString, V(u"")},
        {"empty binary to empty", BinaryValue(""), V::TEmpty, V()},
        {"ulong64 to digits", V(10000ul), V::TString, V(u"10000")},
        {"long64 to signed digits", V(-10000l), V::TString, V(u"-10000")},
        {"ulong to locale text", V(10000u), V::TString, V(u"10,000")},
        {"double to locale text", V(2.5), V::TString, V(u"2.5")},
        {"bool to text", V(true), V::TString, V(u"true")},
        {"empty to text", V(), V::TString, V(u"")},
        {"identifier to text", V(std::string("abc")), V::TString, V(u"abc")},
        {"text to identifier narrowed", V(u"a\u0141"), V::TIdentifier, V(std::string("aA"))},
        {"long64 to identifier", V(12l), V::TIdentifier, V(std::string("12"))},
        {"identifier to bytes", V(std::string("xy")), V::TBinary, BinaryValue("xy")},
        {"empty to binary", V(), V::TBinary, BinaryValue("")},
        {"double truncates", V(-2.9), V::TLong, V(-2)},
        {"double to ulong", V(4294967297.0), V::TULong, V(1u)},
        {"big ulong64 to double stays positive", V(~0ul), V::TDouble, V(18446744073709551615.0)},
        {"long sign-extends", V(-1), V::TULong64, V(~0ul)},
        {"double above 2^63 to ulong64", V(1e19), V::TULong64, V(10000000000000000000ul)},
        {"negative double to ulong64", V(-2.5), V::TULong64, V(~1ul)},
        {"long64 to ulong64", V(-3l), V::TULong64, V(~2ul)},
        {"bool to ulong64", V(true), V::TULong64, V(1ul)},
        {"size text to ulong64", V(u"2 TB"), V::TULong64, V(2199023255552ul)},
        {"ulong zero-extends", V(4294967295u), V::TLong64, V(4294967295l)},
        {"long64 low bits", V(0x100000005l), V::TLong, V(5)},
        {"size text to long64", V(u"1.5 GB"), V::TLong64, V(1610612736l)},
        {"size text to ulong", V(u"10 KB"), V::TULong, V(10240u)},
        {"hex text to long", V(u"0x10"), V::TLong, V(16)},
        {"text truncated to long", V(u"2.75"), V::TLong, V(2)},
        {"bool to double", V(true), V::TDouble, V(1.0)},
        {"nan to bool", V(std::nan("")), V::TBool, V(false)},
        {"empty to bool", V(), V::TBool, V(false)},
        {"null interface to bool", V(Ref<ValueProvider>()), V::TBool, V(false)},
        {"same type copies", V(u"x"), V::TString, V(u"x")},
        {"any type copies", V(5), V::TVariant, V(5)},
    };
    for (const auto& c : cases) {
        V result;
        try {
            result = V::Convert(c.source, c.target);
        } catch (const Common::Error& error) {
            ADD_FAILURE() << c.name << ": "
                          << std::string(error.GetMessage().begin(), error.GetMessage().end());
            continue;
        }
        EXPECT_EQ(result.GetType(), c.expected.GetType()) << c.name;
        EXPECT_TRUE(result == c.expected) << c.name;
    }
}

// An interface object without a value provider.
class ValueProviderFree : public Interface {};

struct FailCase {
    const char* name;
    V source;
    uint32_t target;
};

TEST(VariantConvertTest, ImpossibleConversionsFail) {
    const FailCase cases[] = {
        {"upper-case X is the locale format's", V(u"0X1F"), V::TDouble},
        {"yes is no flag", V(u"yes"), V::TBool},
        {"long 5 to interface", V(5), V::TInterface},
        {"-0.5 to interface", V(-0.5), V::TInterface},
        {"one byte to empty", BinaryValue("x"), V::TEmpty},
        {"text to empty", V(u"x"), V::TEmpty},
        {"base64 pad then x", V(u"TQ=x"), V::TBinary},
        {"base64 without padding", V(u"TQ"), V::TBinary},
        {"base64 outside alphabet", V(u"TW-u"), V::TBinary},
        {"base64 non-ASCII", V(u"TWF\u00FC"), V::TBinary},
        {"base64 single pad too early", V(u"T===="), V::TBinary},
        {"anything to error", V(5), V::TError},
        {"error to text", V(Common::Error(1, 1)), V::TString},
        {"error to empty", V(Common::Error()), V::TEmpty},
        {"empty to long", V(), V::TLong},
        {"empty to double", V(), V::TDouble},
        {"binary to long", BinaryValue("1"), V::TLong},
        {"binary to identifier", BinaryValue("1"), V::TIdentifier},
        {"bool to interface", V(true), V::TInterface},
        {"text to interface", V(u"0"), V::TInterface},
        {"partial number", V(u"12abc"), V::TDouble},
        {"empty text to double", V(u""), V::TDouble},
        {"text to long", V(u"ten"), V::TLong},
        {"bool to date", V(true), V::TDate},
        {"object without provider to long", V(MakeObject<ValueProviderFree>()), V::TLong},
        {"null interface to date", V(Ref<ValueProvider>()), V::TDate},
        {"null interface to double", V(Ref<ValueProvider>()), V::TDouble},
        {"null interface to long", V(Ref<ValueProvider>()), V::TLong},
        {"null interface to ulong64", V(Ref<ValueProvider>()), V::TULong64},
        {"null interface to text", V(Ref<ValueProvider>()), V::TString},
        {"null interface to identifier", V(Ref<ValueProvider>()), V::TIdentifier},
    };
    for (const auto& c : cases) {
        try {
            (void)V::Convert(c.source, c.target);
            ADD_FAILURE() << c.name << ": converted";
        } catch (const V::Error& error) {
            EXPECT_EQ(error.GetCode(), kVariantConvertCode) << c.name;
            EXPECT_EQ(error.GetTag(), kVariantConvertTag) << c.name;
        }
    }
}

TEST(VariantConvertTest, ConversionErrorNamesTheValue) {
    try {
        (void)V::Convert(V(u"yes"), V::TBool);
        FAIL() << "converted";
    } catch (const V::Error& error) {
        EXPECT_EQ(error.GetMessage(), u"Failed to convert from TString(\"yes\") to TBool.");
    }
    try {
        // A failure of an identifier's text names the text as a TString.
        (void)V::Convert(V(std::string("ten")), V::TLong64);
        FAIL() << "converted";
    } catch (const V::Error& error) {
        EXPECT_EQ(error.GetMessage(), u"Failed to convert from TString(\"ten\") to TLong64.");
    }
    try {
        (void)V::Convert(V(5), V::TInterface);
        FAIL() << "converted";
    } catch (const V::Error& error) {
        EXPECT_EQ(error.GetMessage(), u"Failed to convert from TLong(\"5\") to TInterface.");
    }
}

TEST(VariantConvertTest, Base64Decoding) {
    struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"TQ==", "M"},
        {u"TQ= =", "M"},  // white space between the padding characters
        {u" T W\tF\r\nu ", "Man"},
        {u"TWE=", "Ma"},
        {u"TWFu\n", "Man"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        V result = V::Convert(
            V(icu::UnicodeString(c.text.data(), static_cast<int32_t>(c.text.size()))), V::TBinary);
        EXPECT_EQ(BytesOf(result), c.bytes) << TestSupport::U8(c.text);
    }
    EXPECT_THROW((void)V::Convert(V(u"TQ==TQ=="), V::TBinary), V::Error);
}

// Runs coreutils base64 on `input` and returns its one-line output.
std::string RunBase64(const std::string& input) {
    TestSupport::Sandbox box;
    box.WriteFile("input", input);
    std::string output;
    EXPECT_EQ(TestSupport::Shell("base64 -w 0 '" + box.File("input") + "'", &output), 0);
    return output;
}

TEST(VariantConvertTest, Base64AgreesWithCoreutils) {
    std::mt19937 random(1234);
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 255u, 1000u}) {
        std::string bytes(size, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random());
        }
        std::string expected = RunBase64(bytes);
        std::u16string text = Text(V::Convert(BinaryValue(bytes), V::TString));
        EXPECT_EQ(TestSupport::U8(text), expected) << size;
        EXPECT_EQ(
            BytesOf(V::Convert(V(icu::UnicodeString(expected.c_str(), -1, US_INV)), V::TBinary)),
            bytes)
            << size;
    }
}

// An object that gives a value of the requested type, or of a wrong one.
class Provider : public ValueProvider {
public:
    explicit Provider(bool wrongType) : wrongType_(wrongType) {}
    Variant GetValue(uint32_t type) override {
        if (wrongType_) {
            return Variant(u"wrong");
        }
        return Variant::Convert(Variant(42), type);
    }

private:
    bool wrongType_;
};

TEST(VariantConvertTest, InterfaceValuesAskTheirValueProvider) {
    V value{MakeObject<Provider>(false)};
    EXPECT_EQ(ConvertToLong(value), 42);
    EXPECT_EQ(ConvertToDouble(value), 42.0);
    EXPECT_TRUE(ConvertToBool(value));
    EXPECT_EQ(ConvertToString(value), icu::UnicodeString(u"42"));
    EXPECT_TRUE(V::Convert(value, V::TULong64) == V(42ul));
    // An answer of another type than asked is a typed-access error.
    V wrong{MakeObject<Provider>(true)};
    try {
        (void)ConvertToLong(wrong);
        FAIL() << "converted";
    } catch (const V::Error& error) {
        EXPECT_EQ(error.GetCode(), kVariantTypeCode);
    }
    // The same object converts to itself; a binary or empty target fails or checks emptiness.
    EXPECT_TRUE(V::Convert(value, V::TInterface) == value);
    EXPECT_THROW((void)V::Convert(value, V::TEmpty), V::Error);
    EXPECT_THROW((void)V::Convert(value, V::TBinary), V::Error);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

// Text conversions run on several threads at once: each thread parses with formats of its own.
TEST(VariantConvertTest, ConversionsRunOnManyThreads) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                int n = t * 1000 + i;
                std::u16string text =
                    std::u16string(u"0x") + std::u16string(1, static_cast<char16_t>(u'1' + t));
                if (Variant::Convert(Variant(icu::UnicodeString(text.data(), 3)), Variant::TLong)
                            .GetLong() != 1 + t ||
                    !(Variant(n) == Variant(Variant::Convert(Variant(n), Variant::TString)))) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
