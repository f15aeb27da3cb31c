/*
 * Checks the variant's construction, ownership, typed access, conversion in mixed comparisons and
 * arithmetic, and its interface queries, along with the enumeration names behind TypeName. The
 * relation and arithmetic tests run tables of named cases, and the name is printed when a case
 * fails. Ownership is observed from outside, by reading reference counts before, during and after
 * a scope that holds variants. Error tests look at codes, tags and full message texts, so a change
 * of wording breaks them too. The interface tests rely on no interface resolver being set in the
 * process.
 */
#include "processor/variant/variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "processor/nls/enum_names.h"
#include "processor/variant/compare.h"
#include "processor/variant/variant_error.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using V = Variant;

std::u16string Message(const Common::Error& error) {
    return error.GetMessage();
}

// The caller gets the only reference to the new block, which is what the count checks start from.
ObjectRef<Binary> Block(std::initializer_list<uint8_t> bytes) {
    auto binary = MakeObject<Binary>(static_cast<uint32_t>(bytes.size()));
    // An empty list may have a null begin(), which must not be passed to memcpy.
    if (bytes.size() != 0) {
        std::memcpy(binary->GetData(), bytes.begin(), bytes.size());
    }
    return binary;
}

V BinaryValue(std::initializer_list<uint8_t> bytes) {
    return V(Block(bytes));
}

// An object that counts how often it is destroyed; it compares equal to anything with the same
// tag when `comparing` is set.
class Thing : public Compare {
public:
    // The tag decides equality; `comparing` decides only whether QueryInterface answers.
    Thing(int tag, bool comparing) : tag_(tag), comparing_(comparing) {}
    // With `comparing` unset the object denies even Compare, which pushes the variant's == back to
    // comparing pointers.
    Ref<> QueryInterface(InterfaceId id) override {
        return comparing_ ? Compare::QueryInterface(id) : Ref<>();
    }
    bool IsEqual(Interface* other) override {
        // A null pointer or an object of another class makes the cast null, and the answer is then
        // false. The other object's comparing_ is not looked at.
        auto* thing = dynamic_cast<Thing*>(other);
        return thing != nullptr && thing->tag_ == tag_;
    }

private:
    int tag_;
    bool comparing_;
};

TEST(VariantTest, ConstructorsSetTheTypeCodes) {
    // The literal suffixes pick the constructor: -3 is TLong, -3l and -3ll are both TLong64. Null
    // references differ by kind: a null ObjectRef gives TEmpty, a null Ref stays TInterface. An
    // error without a record is still TError.
    struct {
        V value;
        uint32_t type;
    } cases[] = {
        {V(), V::TEmpty},
        {V(V::Date{5.0}), V::TDate},
        {V(1.5), V::TDouble},
        {V(-3), V::TLong},
        {V(3u), V::TULong},
        {V(-3l), V::TLong64},
        {V(3ul), V::TULong64},
        {V(-3ll), V::TLong64},
        {V(true), V::TBool},
        {V(u"text"), V::TString},
        {V("text"), V::TString},
        {V(icu::UnicodeString(u"x")), V::TString},
        {V(std::string("id")), V::TIdentifier},
        {V(Common::Error(1, 2)), V::TError},
        {V(Common::Error()), V::TError},
        {BinaryValue({1}), V::TBinary},
        {V(ObjectRef<Binary>()), V::TEmpty},
        {V(MakeObject<Thing>(1, false)), V::TInterface},
        {V(ObjectRef<Thing>()), V::TEmpty},
        {V(Ref<Compare>()), V::TInterface},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.GetType(), c.type) << V::TypeName(c.type);
    }
}

TEST(VariantTest, EmptinessAndClear) {
    V value(u"abc");
    EXPECT_FALSE(value.IsEmpty());
    value.Clear();
    EXPECT_EQ(value.GetType(), V::TEmpty);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(V() == V());
    EXPECT_TRUE(V(u"").IsEmpty());
    EXPECT_TRUE(V(std::string()).IsEmpty());
    EXPECT_TRUE(BinaryValue({}).IsEmpty());
    // The size counts, not the content: one zero byte is already a value.
    EXPECT_FALSE(BinaryValue({0}).IsEmpty());
    EXPECT_FALSE(V(0).IsEmpty());
    EXPECT_FALSE(V(Ref<Compare>()).IsEmpty());  // a null interface is not empty
}

TEST(VariantTest, CopiesOwnTextsAndCountObjects) {
    V text(u"abc");
    V copy(text);
    // Different addresses show that the copy has a text of its own, so clearing one variant cannot
    // invalidate the other's.
    EXPECT_NE(&text.GetString(), &copy.GetString());
    EXPECT_EQ(copy.GetString(), icu::UnicodeString(u"abc"));
    V id(std::string("name"));
    V idCopy = id;
    EXPECT_NE(&id.GetIdentifier(), &idCopy.GetIdentifier());

    auto thing = MakeObject<Thing>(1, false);
    {
        // The temporary Ref is gone after this statement, so the count of 2 is `thing` itself plus
        // the reference in `a`.
        V a(Ref<Compare>(thing.Get()));
        EXPECT_EQ(thing->GetCount(), 2);
        V b = a;
        EXPECT_EQ(thing->GetCount(), 3);
        // Assigning a number must first let go of the object held before, which takes the count
        // from 3 back to 2.
        b = V(5);
        EXPECT_EQ(thing->GetCount(), 2);
        // A move hands the reference over without touching the count and leaves the source TEmpty.
        V c(std::move(a));
        EXPECT_EQ(thing->GetCount(), 2);
        EXPECT_EQ(a.GetType(), V::TEmpty);
        EXPECT_EQ(c.GetInterface().Get(), static_cast<Interface*>(thing.Get()));
    }
    EXPECT_EQ(thing->GetCount(), 1);

    auto block = Block({1, 2, 3});
    {
        // The braces matter: with parentheses this would declare a function with a parameter named
        // `block`. The inner copy leaves `block` its own reference, so `block`, `a` and `b` make
        // 3.
        V a{ObjectRef<Binary>(block)};
        V b = a;
        EXPECT_EQ(block->GetCount(), 3);
        EXPECT_EQ(b.GetBinary().Get(), block.Get());
    }
    EXPECT_EQ(block->GetCount(), 1);

    Common::Error error(0x1234, 7, "failed");
    {
        V a(error);
        V b(a);
        // `error`, `a` and `b` share one record, hence 3; a deep copy would leave the count at 1.
        EXPECT_EQ(error.GetRecord()->count, 3);
        EXPECT_EQ(b.GetError().GetCode(), 7u);
        EXPECT_EQ(b.GetError().GetRecord(), error.GetRecord());
    }
    EXPECT_EQ(error.GetRecord()->count, 1);
}

TEST(VariantTest, TypedAccessWrongTypeThrows) {
    // Typed access does not convert, so 5 is refused as a TLong although it would fit. The message
    // names the requested type first, then the actual one.
    try {
        (void)V(5u).GetLong();
        FAIL() << "no error";
    } catch (const V::Error& error) {
        EXPECT_EQ(error.GetCode(), kVariantTypeCode);
        EXPECT_EQ(error.GetTag(), kVariantTypeTag);
        EXPECT_EQ(Message(error),
                  u"Failed to get value of type \"TLong\" from variant value of type \"TULong\".");
    }
    V value(1.5);
    // The cast to void is there because the accessors are [[nodiscard]].
    EXPECT_THROW((void)value.GetDate(), V::Error);
    EXPECT_THROW((void)value.GetString(), Common::Error);
    EXPECT_EQ(value.GetDouble(), 1.5);  // unchanged
    EXPECT_THROW((void)V().GetBool(), V::Error);
    EXPECT_THROW((void)V(1).GetInterface(), V::Error);
    EXPECT_THROW((void)V(1).GetBinary(), V::Error);
    EXPECT_THROW((void)V(1).GetError(), V::Error);
}

TEST(VariantTest, TypeNames) {
    // The index is the type code, so this order must follow the Type enumeration.
    const char* names[] = {"TDate",   "TDouble",  "TLong",      "TULong",  "TString",
                           "TLong64", "TULong64", "TInterface", "TBinary", "TIdentifier",
                           "TBool",   "TVariant", "TError",     "TEmpty"};
    for (uint32_t code = 0; code < 14; ++code) {
        EXPECT_EQ(V::TypeName(code), names[code]);
    }
    // 14 is the first code past TEmpty. The error carries the rejected code as decimal text.
    try {
        (void)V::TypeName(14);
        FAIL() << "no error";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), kEnumToStringCode);
        EXPECT_EQ(error.GetTag(), kEnumToStringTag);
        EXPECT_STREQ(error.GetTextField("ErrorValue"), "14");
        EXPECT_STREQ(error.GetTextField("EnumTypeName"), "Type");
        EXPECT_STREQ(error.GetFieldNames(), "ErrorValue,EnumTypeName");
        EXPECT_EQ(Message(error),
                  u"Failed to convert value \"14\" of enumerator \"Type\" to string value.");
        // The record survives being copied into a chain.
        Common::Error outer(1, 1);
        outer.SetCause(error);
        EXPECT_STREQ(outer.GetCause().GetTextField("ErrorValue"), "14");
    }
}

TEST(VariantTest, EnumerationNames) {
    // An entry without a number takes the previous value plus one: A is 0, B is set to 9, C
    // follows with 10, D is set to 4 and E follows with 5.
    const char* declarations[] = {"A", "B = 9", "C", "D\t=-4", "E=x"};
    // The 5 is the number of declarations and must match the array. The last argument comes back
    // as EnumTypeName in the errors.
    EnumNames names(declarations, 5, "Letters");
    EXPECT_EQ(names.FromString("A"), 0);
    EXPECT_EQ(names.FromString("B"), 9);
    EXPECT_EQ(names.FromString("C"), 10);
    EXPECT_EQ(names.FromString("D"), 4);  // a sign is not taken into account
    EXPECT_EQ(names.FromString("E"), 5);  // no digit: the running counter
    EXPECT_EQ(names.ToString(9), "B");
    // Names are case-sensitive: B exists, b does not.
    try {
        (void)names.FromString("b");
        FAIL() << "no error";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), kEnumFromStringCode);
        EXPECT_EQ(error.GetTag(), kEnumFromStringTag);
        EXPECT_STREQ(error.GetTextField("ErrorValue"), "b");
        EXPECT_STREQ(error.GetTextField("EnumTypeName"), "Letters");
        EXPECT_EQ(error.GetTextField("Other"), nullptr);
        EXPECT_EQ(Message(error),
                  u"Failed to convert string value \"b\" to value of enumerator \"Letters\".");
    }
    EXPECT_THROW((void)names.ToString(-1), Common::Error);
}

// Shared by the equality and the order test; `expected` is the result of == in one and of < in the
// other.
struct RelationCase {
    const char* name;
    V left;
    V right;
    bool expected;
};

TEST(VariantTest, EqualityWithinAndAcrossTypes) {
    // `thing` offers no Compare and is equal only to itself. `same` and `alsoSeven` share tag 7,
    // but only `same` offers Compare, so swapping these two changes the result.
    auto thing = MakeObject<Thing>(1, false);
    auto same = MakeObject<Thing>(7, true);
    auto alsoSeven = MakeObject<Thing>(7, false);
    Common::Error error(1, 2);
    // Mixed rows follow ConvertsRight. TLong -1 becomes the TULong 4294967295. Text \"1.5 GB\"
    // becomes 1.5 * 1024^3 = 1610612736. TBool on the left turns TLong 2 into true, while \"yes\"
    // cannot become a TBool and makes the pair unequal.
    const RelationCase cases[] = {
        {"0.1+0.2 == 0.3", V(0.1 + 0.2), V(0.3), true},
        {"1e-15 != 0", V(1e-15), V(0.0), false},
        {"dates", V(V::Date{1000.0}), V(V::Date{1000.0}), true},
        {"longs", V(5), V(5), true},
        {"longs differ", V(5), V(6), false},
        {"bools", V(true), V(true), true},
        {"strings", V(u"a"), V(u"a"), true},
        {"strings case", V(u"a"), V(u"A"), false},
        {"identifiers", V(std::string("a")), V(std::string("a")), true},
        {"empties", V(), V(), true},
        {"errors never", V(error), V(error), false},
        {"binary same", BinaryValue({1, 2}), BinaryValue({1, 2}), true},
        {"binary length", BinaryValue({1, 2}), BinaryValue({1, 2, 0}), false},
        {"binary bytes", BinaryValue({1, 2}), BinaryValue({1, 3}), false},
        {"interface same object", V(ObjectRef<Thing>(thing)), V(ObjectRef<Thing>(thing)), true},
        {"interface other object", V(ObjectRef<Thing>(thing)), V(MakeObject<Thing>(1, false)),
         false},
        {"interface through Compare", V(ObjectRef<Thing>(same)), V(ObjectRef<Thing>(alsoSeven)),
         true},
        {"Compare asked of the left only", V(ObjectRef<Thing>(alsoSeven)),
         V(ObjectRef<Thing>(same)), false},
        // Mixed types.
        {"long == text 5", V(5), V(u"5"), true},
        {"text 5 == long", V(u"5"), V(5), true},
        {"long == text 0x5", V(5), V(u"0x5"), true},
        {"long64 == size text", V(1610612736l), V(u"1.5 GB"), true},
        {"bool == yes (fails, false)", V(true), V(u"yes"), false},
        {"bool == On", V(true), V(u"On"), true},
        {"text 1 == bool", V(u"1"), V(true), true},
        {"bool == long 2", V(true), V(2), true},
        {"long -1 == ulong max", V(-1), V(4294967295u), true},
        {"ulong64 3 == double 3", V(3ul), V(3.0), true},
        {"double 3.5 == long 3", V(3.5), V(3), true},  // the left becomes a TLong
        {"long 3 == double 3.5", V(3), V(3.5), false},
        {"identifier == string", V(std::string("abc")), V(u"abc"), true},
        {"long == empty", V(0), V(), false},
        {"empty text == empty", V(u""), V(), true},
        {"empty == empty text", V(), V(u""), true},
        {"empty == text", V(), V(u"x"), false},
        {"empty == long", V(), V(0), false},
        {"empty binary == empty", BinaryValue({}), V(), true},
        {"error == long", V(error), V(1), false},
        {"text abc == long", V(u"abc"), V(1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.expected) << c.name;
        // != is the plain negation, so an error variant is != even to itself, and so is a pair
        // whose conversion fails.
        EXPECT_EQ(c.left != c.right, !c.expected) << c.name;
    }
}

TEST(VariantTest, OrderWithinAndAcrossTypes) {
    auto a = MakeObject<Thing>(1, false);
    auto b = MakeObject<Thing>(2, false);
    // Which object lies at the lower address varies from run to run, so the expected value is
    // computed with the same std::less that the variant uses.
    bool aFirst = std::less<const Interface*>()(a.Get(), b.Get());
    // Several rows would turn out differently under another rule: as text \"10\" sorts before
    // \"5\", but as numbers 10 < 5 is false; ~0ul read as signed would be -1 and less than 3; the
    // byte 0xff read as signed would come before \"a\".
    const RelationCase cases[] = {
        {"long", V(-1), V(0), true},
        {"long reversed", V(0), V(-1), false},
        {"ulong unsigned", V(1u), V(4294967295u), true},
        {"long64", V(-5l), V(3l), true},
        {"ulong64", V(~0ul), V(3ul), false},
        {"double", V(1.5), V(2.5), true},
        {"date", V(V::Date{2}), V(V::Date{1}), false},
        {"bool", V(false), V(true), true},
        {"bool same", V(true), V(true), false},
        {"string by code units", V(u"B"), V(u"a"), true},
        {"string prefix", V(u"ab"), V(u"abc"), true},
        {"identifier bytes unsigned", V(std::string("\xff")), V(std::string("a")), false},
        {"binary bytes", BinaryValue({1, 2}), BinaryValue({1, 3}), true},
        {"binary shorter first", BinaryValue({1}), BinaryValue({1, 0}), true},
        {"interfaces by address", V(ObjectRef<Thing>(a)), V(ObjectRef<Thing>(b)), aFirst},
        {"empty never less", V(), V(), false},
        {"error never less", V(Common::Error(1, 2)), V(Common::Error(1, 3)), false},
        // Mixed types: numbers, not text order.
        {"long 5 < text 10", V(5), V(u"10"), true},
        {"text 10 < long 5", V(u"10"), V(5), false},
        {"double < ulong", V(0.5), V(1u), true},  // the left becomes a TULong 0
        {"bool < text (fails)", V(true), V(u"yes"), false},
        {"text < bool (fails)", V(u"yes"), V(true), false},
        {"bool false < text on", V(false), V(u"on"), true},
        {"long < empty (fails)", V(1), V(), false},
        {"empty < long (fails)", V(), V(1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left < c.right, c.expected) << c.name;
    }
}

// `result` is computed while the table is being built, so an operator that throws ends the whole
// test before the first row is checked.
struct ArithmeticCase {
    const char* name;
    V result;
    V expected;
};

TEST(VariantTest, ArithmeticWithinAndAcrossTypes) {
    // The type that wins decides the arithmetic. Text 6 / TLong 4 is done in TLong and gives 1,
    // while two texts are computed as doubles and give 1.5. 0.5 + TLong 7 turns 0.5 into 0 and
    // gives 7. Integers wrap: LLONG_MAX * 2 is 2^64 - 2, which reads as -2.
    const ArithmeticCase cases[] = {
        {"text 6 / long 4", V(u"6") / V(4), V(1)},
        {"text 6 / text 4", V(u"6") / V(u"4"), V(1.5)},
        {"identifier + text", V(std::string("2")) + V(u"0x10"), V(18.0)},
        {"long + double", V(7) + V(0.5), V(7.5)},
        {"double + long", V(0.5) + V(7), V(7)},  // the left is converted to TLong
        {"long wraps", V(INT_MAX) + V(1), V(INT_MIN)},
        {"ulong wraps", V(0u) - V(1u), V(4294967295u)},
        {"long64 multiply wraps", V(LLONG_MAX) * V(2ll), V(-2ll)},
        {"ulong64 divide", V(7ul) / V(2ul), V(3ul)},
        {"long64 truncates", V(-7l) / V(2l), V(-3l)},
        {"lowest / -1", V(INT_MIN) / V(-1), V(INT_MIN)},
        {"dates subtract", V(V::Date{5000}) - V(V::Date{2000}), V(3000.0)},
        {"date + double", V(V::Date{5000}) + V(1.0), V(5001.0)},
        {"double multiply", V(1.5) * V(4.0), V(6.0)},
        {"negate double", -V(2.5), V(-2.5)},
        {"negate date", -V(V::Date{3}), V(-3.0)},
        {"negate ulong", -V(5u), V(-5)},
        {"negate long lowest", -V(INT_MIN), V(INT_MIN)},
        {"negate ulong64", -V(5ul), V(-5l)},
        {"negate text", -V(u"2.5"), V(-2.5)},
    };
    for (const auto& c : cases) {
        // The type needs its own check because == converts: TLong 1 and TDouble 1.0 would pass the
        // next line as equal.
        EXPECT_EQ(c.result.GetType(), c.expected.GetType()) << c.name;
        EXPECT_TRUE(c.result == c.expected) << c.name;
    }
}

TEST(VariantTest, ArithmeticErrors) {
    // The code tells which step failed. TBool + TLong converts the right side to TBool and then
    // finds no arithmetic for it, while TLong + TEmpty already fails in the conversion.
    struct {
        const char* name;
        V left;
        V right;
        uint32_t code;
    } cases[] = {
        {"bools", V(true), V(false), kVariantArithmeticCode},
        {"bool + long", V(true), V(2), kVariantArithmeticCode},
        {"empties", V(), V(), kVariantArithmeticCode},
        {"binaries", BinaryValue({1}), BinaryValue({2}), kVariantArithmeticCode},
        {"long + empty", V(1), V(), kVariantConvertCode},
        {"long + text abc", V(1), V(u"abc"), kVariantConvertCode},
        {"texts not numbers", V(u"a"), V(u"b"), kVariantConvertCode},
        {"division by zero", V(1), V(0), kVariantDivisionCode},
        {"ulong64 division by zero", V(1ul), V(0ul), kVariantDivisionCode},
    };
    for (const auto& c : cases) {
        try {
            // Rows for the other codes must throw here. The division rows pass, since 1 + 0 is
            // valid, and throw in the division below.
            V result = c.left + c.right;
            if (c.code == kVariantDivisionCode) {
                result = c.left / c.right;
            }
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the function, so
            // the remaining rows still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const V::Error& error) {
            EXPECT_EQ(error.GetCode(), c.code) << c.name;
        }
    }
    try {
        (void)(V(true) * V(true));
    } catch (const V::Error& error) {
        EXPECT_EQ(Message(error), u"Data type \"TBool\" does not support arithmetical operations.");
        EXPECT_EQ(error.GetTag(), kVariantArithmeticTag);
    }
    // Negation has a single operand and so no conversion between types; TBool and TEmpty are
    // refused directly.
    EXPECT_THROW((void)-V(true), V::Error);
    EXPECT_THROW((void)-V(), V::Error);
    // Double division by zero is IEEE arithmetic.
    EXPECT_TRUE(std::isinf((V(1.0) / V(0.0)).GetDouble()));
}

TEST(VariantTest, InterfaceQueries) {
    auto comparing = MakeObject<Thing>(1, true);
    // Built from an ObjectRef, the variant counts through the metaclass of Interface, not of
    // Compare. Query<Compare> below therefore cannot take its shortcut and goes through the
    // object's QueryInterface.
    V value{ObjectRef<Thing>(comparing)};
    EXPECT_TRUE(value.QueryInterface(InterfaceIds::kCompare));
    EXPECT_TRUE(value.Query<Compare>());
    // These three reach the resolver by different ways: an object without the interface, a value
    // that is no interface, and a null interface. With none set, each gives the null reference.
    EXPECT_FALSE(value.QueryInterface(InterfaceIds::kTextInterface));
    EXPECT_FALSE(V(5).QueryInterface(InterfaceIds::kCompare));
    EXPECT_FALSE(V(Ref<Compare>()).QueryInterface(InterfaceIds::kCompare));
    // A typed reference of the metaclass asked for is used directly.
    V typed(Ref<Compare>(comparing.Get()));
    Ref<Compare> direct = typed.Query<Compare>();
    // Both sides are brought to Interface* so that the same object is compared through the same
    // base.
    EXPECT_EQ(static_cast<Interface*>(direct.Get()), static_cast<Interface*>(comparing.Get()));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
