/*
 * Checks the typed entries of FXSettings in memory, without reading or writing a file. Values go
 * in through the write calls, come back through the matching read calls, and are also inspected as
 * stored text through SettingsEntries. Other tests cover the defaults for text that does not
 * convert, the effect of deletions on sections and on the modified flag, and the fatal messages
 * for empty names.
 */
#include "toolkit/settings/fx_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/testing/settings_entries.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::FatalMessage;
using ToolkitTesting::S;
using ToolkitTesting::SettingsEntries;
using ToolkitTesting::U8;

TEST(SettingsTest, TypedWritesReadBack) {
    FXSettings settings;
    EXPECT_FALSE(settings.isModified());
    EXPECT_TRUE(settings.writeStringEntry(S("Colors"), S("Name"), S("Main window")));
    EXPECT_TRUE(settings.isModified());
    EXPECT_TRUE(settings.writeIntEntry(S("Colors"), S("Int"), -42));
    EXPECT_TRUE(settings.writeUnsignedEntry(S("Colors"), S("Unsigned"), 4000000000u));
    EXPECT_TRUE(settings.writeRealEntry(S("Colors"), S("Real"), 0.1));
    EXPECT_TRUE(settings.writeColorEntry(S("Colors"), S("Back"), 0xFFBFBFBFu));
    EXPECT_TRUE(settings.writeColorEntry(S("Colors"), S("Glass"), 0x80FF0000u));

    // The lookups here and below vary the case of the names to show that it does not matter.
    EXPECT_EQ(U8(settings.readStringEntry(S("colors"), S("NAME"))), "Main window");
    EXPECT_EQ(settings.readIntEntry(S("Colors"), S("int")), -42);
    EXPECT_EQ(settings.readUnsignedEntry(S("Colors"), S("Unsigned")), 4000000000u);
    // Exact equality is intended: the stored text must lead back to the same double.
    EXPECT_EQ(settings.readRealEntry(S("Colors"), S("Real")), 0.1);
    EXPECT_EQ(settings.readColorEntry(S("Colors"), S("Back")), 0xFFBFBFBFu);
    EXPECT_EQ(settings.readColorEntry(S("Colors"), S("Glass")), 0x80FF0000u);

    // The texts as the formats made them.
    const auto entries = SettingsEntries(settings);
    // Looks a key up in the Colors section by its spelling at the first write.
    auto text = [&](const char* key) {
        return U8(FXString(entries.at(std::string("Colors/") + key).text.c_str()));
    };
    EXPECT_EQ(text("Int"), "-42");
    EXPECT_EQ(text("Unsigned"), "4000000000");
    EXPECT_EQ(text("Real"), "0.1");
    // A colour that has a name is stored under it. Others are stored as hexadecimal bytes from the
    // lowest to the highest: 0x80FF0000 has the bytes 00, 00, ff and 80, which gives #0000ff80.
    EXPECT_EQ(text("Back"), "Gray75");
    EXPECT_EQ(text("Glass"), "#0000ff80");
    // Each typed write has to mark its entry, since writeFile leaves unmarked entries out.
    for (const auto& [key, value] : entries) {
        EXPECT_TRUE(value.mark) << key;
    }
}

TEST(SettingsTest, ReadsGiveTheDefaultForAbsentEntriesAndTextsThatDoNotConvert) {
    FXSettings settings;
    EXPECT_EQ(U8(settings.readStringEntry(S("None"), S("k"), S("dflt"))), "dflt");
    EXPECT_EQ(settings.readIntEntry(S("None"), S("k"), 7), 7);
    EXPECT_EQ(settings.readColorEntry(S("None"), S("k"), 5u), 5u);
    // One text with the result expected from each numeric read. Where the text does not convert,
    // that is the default passed below: -1, 99 or NaN.
    struct Case {
        const char* text;
        int32_t integer;
        uint32_t unsignedValue;
        double real;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Integer reads need the whole text to be a number, so "12 " and "12abc" give the default,
    // while the real read accepts the leading 12. A leading 0 means octal for integers only: "010"
    // is 8 but 10.0 as a real. Integers that are too large stop at the limit of their type, and -1
    // read as unsigned wraps to 4294967295.
    const Case cases[] = {
        {"0x10", 16, 16, 16.0},  // the C library's scanner takes hexadecimal reals
        {"010", 8, 8, 10.0},
        {"12 ", -1, 99, 12.0},
        {"-1", -1, 4294967295u, -1.0},
        {"12abc", -1, 99, 12.0},
        {"", -1, 99, nan},
        {"abc", -1, 99, nan},
        {"1e3", -1, 99, 1000.0},
        {"99999999999", 2147483647, 4294967295u, 99999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings.writeStringEntry(S("S"), S("k"), S(c.text));
        EXPECT_EQ(settings.readIntEntry(S("S"), S("k"), -1), c.integer);
        EXPECT_EQ(settings.readUnsignedEntry(S("S"), S("k"), 99), c.unsignedValue);
        const double real = settings.readRealEntry(S("S"), S("k"), nan);
        // NaN compares unequal even to itself, so the default needs its own check.
        if (std::isnan(c.real)) {
            EXPECT_TRUE(std::isnan(real));
        } else {
            EXPECT_EQ(real, c.real);
        }
    }
}

TEST(SettingsTest, DeletingAndExistence) {
    FXSettings settings;
    settings.writeStringEntry(S("A"), S("k"), S("v"));
    // The flag is cleared before each group of operations so that the next check shows which call
    // set it.
    settings.setModified(false);
    EXPECT_TRUE(settings.existingSection(S("a")));
    EXPECT_TRUE(settings.existingEntry(S("a"), S("K")));
    EXPECT_FALSE(settings.existingEntry(S("a"), S("other")));
    EXPECT_FALSE(settings.existingSection(S("B")));

    EXPECT_TRUE(settings.deleteEntry(S("A"), S("K")));
    EXPECT_TRUE(settings.isModified());
    EXPECT_FALSE(settings.existingEntry(S("A"), S("k")));
    // A section outlives its last entry; only deleteSection or clear removes it.
    EXPECT_TRUE(settings.existingSection(S("A")));
    // Deleting from an absent section leaves it behind, empty.
    EXPECT_TRUE(settings.deleteEntry(S("B"), S("k")));
    EXPECT_TRUE(settings.existingSection(S("B")));

    settings.setModified(false);
    EXPECT_TRUE(settings.deleteSection(S("b")));
    EXPECT_TRUE(settings.isModified());
    EXPECT_FALSE(settings.existingSection(S("B")));
    settings.setModified(false);
    EXPECT_TRUE(settings.clear());
    EXPECT_TRUE(settings.isModified());
    EXPECT_FALSE(settings.existingSection(S("A")));
    // The settings must stay usable after clear, and the write creates the section anew.
    EXPECT_TRUE(settings.writeIntEntry(S("A"), S("k"), 1));
    EXPECT_EQ(settings.readIntEntry(S("A"), S("k")), 1);
}

TEST(SettingsTest, EmptySectionsAndKeysAreFatalWithTheOperationsName) {
    // Not used by name again; it takes effect by being alive for the whole test.
    ToolkitTesting::ScopedFatalCatcher catcher;
    FXSettings settings;
    const FXString none;
    const FXString s = S("S");
    const FXString k = S("k");
    struct Case {
        const char* operation;
        // The operations share one signature so that a single loop can run them. Those that take
        // only a section ignore the second argument, and hasKey keeps them out of the key check.
        std::function<void(const FXString&, const FXString&)> call;
        bool hasKey;
    };
    const Case cases[] = {
        {"readStringEntry", [&](auto& a, auto& b) { (void)settings.readStringEntry(a, b); }, true},
        {"readIntEntry", [&](auto& a, auto& b) { (void)settings.readIntEntry(a, b); }, true},
        {"readUnsignedEntry", [&](auto& a, auto& b) { (void)settings.readUnsignedEntry(a, b); },
         true},
        {"readRealEntry", [&](auto& a, auto& b) { (void)settings.readRealEntry(a, b); }, true},
        {"readColorEntry", [&](auto& a, auto& b) { (void)settings.readColorEntry(a, b); }, true},
        {"writeStringEntry", [&](auto& a, auto& b) { settings.writeStringEntry(a, b, a); }, true},
        {"writeIntEntry", [&](auto& a, auto& b) { settings.writeIntEntry(a, b, 1); }, true},
        {"writeUnsignedEntry", [&](auto& a, auto& b) { settings.writeUnsignedEntry(a, b, 1); },
         true},
        {"writeRealEntry", [&](auto& a, auto& b) { settings.writeRealEntry(a, b, 1); }, true},
        {"writeColorEntry", [&](auto& a, auto& b) { settings.writeColorEntry(a, b, 1); }, true},
        {"deleteEntry", [&](auto& a, auto& b) { settings.deleteEntry(a, b); }, true},
        {"existingEntry", [&](auto& a, auto& b) { (void)settings.existingEntry(a, b); }, true},
        {"deleteSection", [&](auto& a, auto&) { settings.deleteSection(a); }, false},
        {"existingSection", [&](auto& a, auto&) { (void)settings.existingSection(a); }, false},
    };
    for (const Case& c : cases) {
        const std::string prefix = std::string("FXSettings::") + c.operation + ": NULL ";
        // The other argument is valid in each call, so the message can only concern the empty one.
        // For readIntEntry, an empty section must give "FXSettings::readIntEntry: NULL section
        // argument." and a line feed.
        EXPECT_EQ(FatalMessage([&] { c.call(none, k); }), prefix + "section argument.\n");
        if (c.hasKey) {
            EXPECT_EQ(FatalMessage([&] { c.call(s, none); }), prefix + "key argument.\n");
        }
    }
    // The calls with an empty key named a valid section, "S". A count of 0 shows that they stopped
    // before creating it, which matters for deleteEntry, as it otherwise leaves an absent section
    // behind.
    EXPECT_EQ(settings.no(), 0);
}

// An FXSettings reports the name FXDict, so getClassName() cannot tell the two apart.
TEST(SettingsTest, ItsClassIsTheDictionarys) {
    FXSettings settings;
    EXPECT_STREQ(settings.getClassName(), "FXDict");
}

}  // namespace CORVALEN_UNIT
}  // namespace
