#include "products/oss/registry/raw_reg_key.h"

#include <gtest/gtest.h>

#include "products/oss/registry/hive_format.h"
#include "products/oss/testing/hive_export.h"
#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/memory_dir.h"

namespace {
namespace CORVALEN_UNIT {

using namespace oss_testing;
using Fdisk::RegBytes;
using Fdisk::NamedVars::Var;
using Fdisk::NamedVars::VarT;
namespace hive = oss::hive;

template <typename T>
Var tagged(const char* tag, T value) {
    return Var(std::make_unique<VarT<T>>(tag, std::move(value)));
}

class RegKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        original_ = TestSupport::ReadFile(seed_hive("rich-lh.hive"));
        if (original_.empty())
            GTEST_SKIP() << "no seed hives";
        dir_.put(u"h", original_);
    }
    std::unique_ptr<Fdisk::RegKey> root(bool readOnly) {
        return oss::OpenHiveRootKey(&dir_, u"h", readOnly);
    }
    std::string original_;
    memory_dir dir_;
};

TEST_F(RegKeyTest, ValuesReadAsTheirTags) {
    auto r = root(true);
    ASSERT_TRUE(r);
    auto vendor = r->OpenKey(u"Software\\Vendor");
    ASSERT_TRUE(vendor);
    EXPECT_EQ(vendor->GetName(), u"Vendor");
    auto get = [&](const char16_t* name) { return vendor->GetValue(name)->Get(); };
    struct text_case {
        const char16_t* name;
        const char* tag;
        std::u16string text;
    };
    const text_case texts[] = {
        {u"String", "SZ", u"hello world"},
        {u"NoZero", "SZ", u"ab"},
        {u"EmptyString", "SZ", u""},
        {u"Multi", "MSZ", std::u16string(u"one\0two\0\0", 9)},
    };
    for (const text_case& c : texts) {
        Var v = get(c.name);
        EXPECT_EQ(v.GetVar().GetName(), c.tag) << utf8(c.name);
        EXPECT_EQ(v.Get<UString>(), c.text) << utf8(c.name);
    }
    Var dw = get(u"dword");
    EXPECT_EQ(dw.GetVar().GetName(), "DW");
    EXPECT_EQ(dw.Get<unsigned long>(), 0x12345678ul);
    Var qw = get(u"Qword");
    EXPECT_EQ(qw.GetVar().GetName(), "QW");
    EXPECT_EQ(qw.Get<long long>(), 0x0807060504030201ll);
    struct bytes_case {
        const char16_t* name;
        std::string bytes;
    };
    const bytes_case binaries[] = {
        {u"Expand", std::string("%\0S\0y\0s\0t\0e\0m\0R\0o\0o\0t\0%\0\0\0", 26)},
        {u"OddType", "\x09\x08"},
        {u"Four", "\xaa\xbb\xcc\xdd"},
        {u"Empty", ""},
    };
    for (const bytes_case& c : binaries) {
        Var v = get(c.name);
        EXPECT_EQ(v.GetVar().GetName(), "BNR") << utf8(c.name);
        RegBytes bytes = v.Get<RegBytes>();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << utf8(c.name);
    }
    Var missing = get(u"Missing");
    EXPECT_EQ(missing.GetVar().GetName(), "");
    EXPECT_EQ(missing.Get<int>(), 0);
}

TEST_F(RegKeyTest, SetWritesEachTagAndReadsBack) {
    {
        auto r = root(false);
        ASSERT_TRUE(r);
        auto key = r->CreateKey(u"Software\\Repaired");
        ASSERT_TRUE(key);
        auto fresh = key->GetValue(u"Text");
        EXPECT_EQ(fresh->Get().GetVar().GetName(), "");  // not there before the Set
        EXPECT_TRUE(fresh->Set(tagged("SZ", UString(u"ab"))));
        EXPECT_EQ(fresh->Get().Get<UString>(), u"ab");
        EXPECT_TRUE(key->GetValue(u"Multi")->Set(tagged("MSZ", UString(u"a\0b\0\0", 5))));
        EXPECT_TRUE(key->GetValue(u"Quad")->Set(tagged("QW", -2ll)));
        EXPECT_TRUE(key->GetValue(u"Dw")->Set(tagged("DW", 5ul)));
        EXPECT_FALSE(key->GetValue(u"Wide")->Set(tagged("DW", 0x100000000ul)));
        EXPECT_TRUE(key->GetValue(u"Raw")->Set(tagged("BNR", RegBytes{'x', 'y', 'z', 'w', 'v'})));
        EXPECT_TRUE(key->GetValue(u"Nothing")->Set(Var()));
        EXPECT_FALSE(key->GetValue(u"Strange")->Set(tagged("ESZ", UString(u"x"))));
        // A tag whose variable holds another type throws and writes nothing.
        try {
            (void)key->GetValue(u"Bad")->Set(tagged("DW", 5));
            ADD_FAILURE() << "no throw";
        } catch (const Fdisk::NamedVars::Error& e) {
            EXPECT_EQ(e.GetCode(), 0x1007D0u);
        }
        // Another type replaces the value; the name stays one value.
        EXPECT_TRUE(key->GetValue(u"Dw")->Set(tagged("SZ", UString(u"now text"))));
        key->DeleteValue(u"Quad");
        EXPECT_TRUE(key->GetValue(u"Quad")->Set(tagged("QW", -2ll)));
    }
    std::unique_ptr<oss::file_reg> r(oss::file_reg::open(&dir_, u"h", true));
    ASSERT_TRUE(r);
    std::unique_ptr<oss::file_reg> key(r->open_key(u"Software\\Repaired"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value_count(), 5u);
    // A REG_SZ is written with its terminating zero.
    uint8_t text[8] = {};
    uint32_t size = sizeof text;
    uint32_t type = 0;
    ASSERT_TRUE(key->query_value(u"Text", text, size, type));
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(hex_bytes(text, size), "61,00,62,00,00,00");
    EXPECT_EQ(key->get_string(u"Dw", u"-"), u"now text");
    EXPECT_EQ(key->find_value_index(u"Bad"), ~0ull);
    EXPECT_EQ(key->find_value_index(u"Nothing"), ~0ull);
    EXPECT_EQ(key->find_value_index(u"Wide"), ~0ull);
    auto reread = oss::OpenHiveRootKey(&dir_, u"h", true);
    auto repaired = reread->OpenKey(u"Software\\Repaired");
    EXPECT_EQ(repaired->GetValue(u"Multi")->Get().Get<UString>(), UString(u"a\0b\0\0", 5));
    EXPECT_EQ(repaired->GetValue(u"Quad")->Get().Get<long long>(), -2ll);
    RegBytes raw = repaired->GetValue(u"Raw")->Get().Get<RegBytes>();
    EXPECT_EQ(std::string(raw.begin(), raw.end()), "xyzwv");
}

TEST_F(RegKeyTest, IteratorsWalkListOrder) {
    auto r = root(true);
    ASSERT_TRUE(r);
    auto empty = r->OpenKey(u"Empty Key");
    ASSERT_TRUE(empty);
    auto none = empty->GetKeys();
    EXPECT_FALSE(none->IsValid());
    auto many = r->OpenKey(u"Software\\Many");
    auto keys = many->GetKeys();
    EXPECT_TRUE(keys->IsValid());
    keys->Prev();
    EXPECT_FALSE(keys->IsValid());
    keys->Next();
    std::vector<std::string> names;
    for (; keys->IsValid(); keys->Next())
        names.push_back(utf8(keys->Current()->GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "DELTA", "epsilon", "eta-2",
                                               "eta_1", "gamma", "Zeta"}));
    auto vendor = r->OpenKey(u"Software\\Vendor");
    auto values = vendor->GetValues();
    size_t count = 0;
    for (; values->IsValid(); values->Next()) {
        auto v = values->Get();
        EXPECT_EQ(v->Get().GetVar().GetName().empty(), false) << utf8(v->GetName());
        ++count;
    }
    EXPECT_EQ(count, 13u);
}

// The subkey iterator takes each subkey by its list position: a subkey whose name lookup misses
// (here its hash is damaged) is still the one returned, and nothing is created.
TEST_F(RegKeyTest, IteratingNeverWrites) {
    std::string bytes = original_;
    size_t list = bytes.find(std::string("lh\x08\x00", 4));
    ASSERT_NE(list, std::string::npos);
    bytes[list + 8] ^= 0x55;
    dir_.put(u"h", bytes);
    {
        auto r = root(false);
        ASSERT_TRUE(r);
        auto many = r->OpenKey(u"Software\\Many");
        ASSERT_TRUE(many);
        size_t seen = 0;
        for (auto keys = many->GetKeys(); keys->IsValid(); keys->Next()) {
            auto sub = keys->Current();
            ASSERT_TRUE(sub);
            EXPECT_FALSE(sub->GetName().empty());
            ++seen;
        }
        EXPECT_EQ(seen, 8u);
    }
    EXPECT_EQ(dir_.store().writes, 0u);
    EXPECT_EQ(dir_.get(u"h"), bytes);
}

}  // namespace CORVALEN_UNIT
}  // namespace
