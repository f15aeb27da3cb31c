/*
 * Checks the typed variable store by writing through one key and reading back through the same or
 * another key of the same name. Each test builds its own containers or Vars, so the tests share no
 * state and may run in any order. Failures come back in two ways: container writes return an
 * Error, while reads and a direct Var::Set throw, and the tests compare the codes of both.
 */
#include "fdisk/ver2/named_vars.h"

#include <gtest/gtest.h>

#include "common/ustring.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::NamedVars {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Codes::kVarMissing;
using Fdisk::Codes::kVarReadOnly;
using Fdisk::Codes::kVarRequired;
using Fdisk::Codes::kVarWrongType;

using Testing::ThrownCode;

TEST(NamedVars, ReadsCheckTheExactValueType) {
    VarContainer vars;
    ASSERT_TRUE(vars.Set(Keys::SectorSize, 512u).IsEmpty());
    // Same name, other value type: Has looks at the name alone and finds the variable, while Get
    // compares type ids and converts nothing, even where both integers have the same width.
    const Key<unsigned long> asLong("SectorSize");
    EXPECT_TRUE(vars.Has(asLong));
    EXPECT_EQ(vars.Get(Keys::SectorSize), 512u);
    try {
        (void)vars.Get(asLong);
        FAIL() << "read with the wrong type succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), kVarWrongType);
    }
    // A wrong type is an error for the default read too.
    EXPECT_EQ(ThrownCode([&] { (void)vars.GetDefault(asLong, 7ul); }), kVarWrongType);
}

TEST(NamedVars, AbsentNames) {
    const VarContainer vars;
    try {
        (void)vars.Get(Keys::Model);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), kVarMissing);
    }
    // The required read throws the base class: the disk model's handlers do not take it.
    bool caughtAsFdisk = false;
    uint32_t code = 0;
    std::string text;
    try {
        try {
            (void)vars.GetRequired(Keys::PortionID);
        } catch (const Fdisk::Error&) {
            caughtAsFdisk = true;
        }
    } catch (const Common::Error& error) {
        code = error.GetCode();
        // The message is UTF-16; the cast loses nothing here because the variable name is plain
        // ASCII.
        for (char16_t c : error.GetMessage())
            text.push_back(static_cast<char>(c));
    }
    EXPECT_FALSE(caughtAsFdisk);
    EXPECT_EQ(code, kVarRequired);
    EXPECT_EQ(text, "PortionID");
    EXPECT_EQ(vars.GetDefault(Keys::Ordinal, 9u), 9u);
    EXPECT_FALSE(vars.Has(Keys::Model));  // reads never create variables
}

TEST(NamedVars, SetWithAnotherTypeReplacesTheVariable) {
    VarContainer vars;
    ASSERT_TRUE(vars.Set(Keys::BIOS_NUMBER, 0x80).IsEmpty());
    const Key<std::string> asText("BIOS_NUMBER");
    // The name is found and the variable is read-write, so the int holder gives way to a string
    // holder; the int key then fails the type check.
    ASSERT_TRUE(vars.Set(asText, std::string("eighty")).IsEmpty());
    EXPECT_EQ(vars.Get(asText), "eighty");
    EXPECT_EQ(ThrownCode([&] { (void)vars.Get(Keys::BIOS_NUMBER); }), kVarWrongType);
}

TEST(NamedVars, ReadOnlyVariables) {
    VarContainer vars;
    // The first Set stores the key's mode in the variable. Later writes are judged by that stored
    // mode, not by the key they come through.
    const Key<unsigned int> readOnly("Ordinal", kReadOnly);
    ASSERT_TRUE(vars.Set(readOnly, 3u).IsEmpty());
    const Error refused = vars.Set(Keys::Ordinal, 4u);
    EXPECT_EQ(refused.GetCode(), kVarReadOnly);
    EXPECT_EQ(vars.Get(Keys::Ordinal), 3u);

    Var var(std::make_unique<VarT<int>>("Major", kReadOnly, 8));
    EXPECT_EQ(ThrownCode([&] { var.Set(9); }), kVarReadOnly);
    EXPECT_EQ(ThrownCode([&] { var.Set(VarT<int>("Major", 10)); }), kVarReadOnly);
    EXPECT_EQ(var.Get<int>(), 8);
}

TEST(NamedVars, VarSetKeepsTheNameAndMayChangeTheType) {
    Var var(std::make_unique<VarT<int>>("Minor", 1));
    var.Set(std::string("one"));
    EXPECT_EQ(var.GetVar().GetName(), "Minor");
    EXPECT_EQ(var.Get<std::string>(), "one");
    EXPECT_EQ(ThrownCode([&] { (void)var.Get<int>(); }), kVarWrongType);
    // Passing a whole variable takes over its name and mode too, so a further Set on var would
    // throw.
    var.Set(VarT<UString>("Other", kReadOnly, u"x"));
    EXPECT_EQ(var.GetVar().GetName(), "Other");
    EXPECT_EQ(var.GetMode(), kReadOnly);

    const Var empty;
    EXPECT_EQ(empty.Get<int>(), 0);
    EXPECT_EQ(empty.GetVar().GetName(), "");
}

TEST(NamedVars, CopiesAreIndependent) {
    VarContainer source;
    ASSERT_TRUE(source.Set(Keys::PhysicalName, UString(u"/dev/sda")).IsEmpty());
    // Copying the container clones each variable, so later writes to either side stay apart.
    VarContainer copy = source;
    ASSERT_TRUE(copy.Set(Keys::PhysicalName, UString(u"/dev/sdb")).IsEmpty());
    ASSERT_TRUE(copy.Set(Keys::NtSerial, 5u).IsEmpty());
    EXPECT_EQ(source.Get(Keys::PhysicalName), u"/dev/sda");
    EXPECT_FALSE(source.Has(Keys::NtSerial));
    EXPECT_EQ(copy.Get(Keys::PhysicalName), u"/dev/sdb");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::NamedVars
