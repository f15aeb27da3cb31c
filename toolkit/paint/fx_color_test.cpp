/*
 * Checks colour parsing and formatting against the installed X colour database, the name table and
 * hand-worked digit forms. Database supplies the expected names and colours; Folded and Cased
 * reshape the names for comparison.
 */
#include "toolkit/paint/fx_color.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "tests/support/sandbox.h"
#include "toolkit/paint/fx_color_table.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::S;
using ToolkitTesting::U8;

struct DatabaseColor {
    std::string name;  // as written, blanks included
    FXColor color;
};

// The colour database of the X Window System as Debian's x11-common installs it, without
// Debian's own "DebianRed".
std::vector<DatabaseColor> Database() {
    const std::string text = TestSupport::ReadFile("/usr/share/X11/rgb.txt");
    EXPECT_FALSE(text.empty()) << "rgb.txt of x11-common is missing";
    std::vector<DatabaseColor> colors;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and comment lines, which start with "!", hold no colour.
        if (line.empty() || line[0] == '!') {
            continue;
        }
        std::istringstream fields(line);
        unsigned red = 0, green = 0, blue = 0;
        fields >> red >> green >> blue;
        std::string name;
        // Skips the blanks after the numbers, then takes the rest of the line, because a name such
        // as "alice blue" contains spaces.
        std::getline(fields >> std::ws, name);
        if (name != "DebianRed") {
            colors.push_back({name, fxrgb(red, green, blue)});
        }
    }
    return colors;
}

// Drops spaces and lowers the case, so that "alice blue" and "AliceBlue" compare equal, as they do
// for the parser.
std::string Folded(std::string name) {
    std::string folded;
    for (char c : name) {
        if (c != ' ') {
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return folded;
}

std::string Cased(std::string name, bool upper) {
    for (char& c : name) {
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

TEST(ColorNameTest, EveryDatabaseNameParsesToItsColour) {
    const std::vector<DatabaseColor> colors = Database();
    // More entries than the table has names, since the database lists many colours in both a
    // spaced and a joined spelling. A different count means another database is installed.
    ASSERT_EQ(colors.size(), 752u);
    for (const DatabaseColor& c : colors) {
        EXPECT_EQ(fxparseColor(S(c.name.c_str())), c.color) << c.name;
        // The same name in upper case, then in lower case with white space around it, must give
        // the same colour.
        EXPECT_EQ(fxparseColor(S(Cased(c.name, true).c_str())), c.color) << c.name;
        EXPECT_EQ(fxparseColor(S((" \t" + Cased(c.name, false) + " \n").c_str())), c.color)
            << c.name;
    }
}

// The first name of a colour in the table is the first in case-folded order of the names it
// has in the database.
TEST(ColorNameTest, FormattingAColourGivesItsFirstTableName) {
    std::map<FXColor, std::string> first;
    for (const DatabaseColor& c : Database()) {
        const std::string folded = Folded(c.name);
        auto found = first.find(c.color);
        // Keeps the smallest folded name per colour, which is the one a search from the start of
        // the sorted table meets first.
        if (found == first.end() || folded < found->second) {
            first[c.color] = folded;
        }
    }
    // Guards the loop below, which would pass without checking anything on an empty map.
    ASSERT_GT(first.size(), 400u);
    for (const auto& [color, folded] : first) {
        const std::string name = U8(fxformatColor(color));
        // Compared in folded form, because the table's spelling can differ from the database's in
        // case and spaces.
        EXPECT_EQ(Folded(name), folded) << std::hex << color;
        EXPECT_NE(name[0], '#');
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0])) != 0) << name;
    }
    EXPECT_EQ(U8(fxformatColor(0xFF000000u)), "Black");
    EXPECT_EQ(U8(fxformatColor(0)), "None");
    EXPECT_EQ(fxparseColor(S("none")), 0u);
}

TEST(ColorNameTest, TheTableIsTheCatalogsSortedNames) {
    const FXColorName* table = fxcolornames();
    EXPECT_EQ(U8(table[0].name), "AliceBlue");
    EXPECT_EQ(table[0].color, fxrgb(240, 248, 255));
    EXPECT_EQ(U8(table[22].name), "Black");
    EXPECT_EQ(U8(table[488].name), "Navy");
    EXPECT_EQ(U8(table[489].name), "NavyBlue");
    EXPECT_EQ(U8(table[490].name), "None");
    EXPECT_EQ(table[490].color, 0u);
    EXPECT_EQ(U8(table[491].name), "OldLace");
    EXPECT_EQ(U8(table[657].name), "YellowGreen");
    EXPECT_EQ(table[657].color, fxrgb(154, 205, 50));
    // Ties the first and last rows to their message numbers, so values shifted against the catalog
    // would show.
    EXPECT_EQ(table[0].name, FXString(catalog_message(60)));
    EXPECT_EQ(table[657].name, FXString(catalog_message(2398)));
    for (int32_t i = 1; i < kColorNameCount; ++i) {
        // Strictly ascending means sorted and free of duplicates. The binary search in
        // fxparseColor relies on this order.
        EXPECT_LT(comparecase(table[i - 1].name, table[i].name), 0) << U8(table[i].name);
    }
}

TEST(ColorTextTest, HashForms) {
    struct Case {
        const char* text;
        FXColor color;
    };
    // Expected values read alpha, blue, green, red from the left: "#1234" gives the bytes 11, 22,
    // 33, 44 and so 0x44332211. In the form with four digits per field, alpha 8000 is 32768 / 257
    // = 127, hence 0x7F.
    const Case cases[] = {
        {"#fff", 0xFFFFFFFFu},
        {"#f00", 0xFF0000FFu},
        {"#1234", 0x44332211u},
        {"#ff000080", 0x800000FFu},
        {"#C0c0C0", 0xFFC0C0C0u},
        {"#123456", 0xFF563412u},
        {"#fff000800", 0xFF8000FFu},
        {"#ffff00000000", 0xFF0000FFu},
        {"#ffff0000ffff8000", 0x7FFF00FFu},
        {"#0101fefe7f7f", 0xFF7FFE01u},
        {" # f f f ", 0xFFFFFFFFu},
        // Lengths without a form.
        {"#", 0},
        {"#1", 0},
        {"#12", 0},
        {"#12345", 0},
        {"#1234567", 0},
        {"#1234567890", 0},
        {"#12345678901", 0},
        {"#1234567890123", 0},
        {"#12345678901234", 0},
        {"#123456789012345", 0},
        {"#123456789012345678", 0},
        // Digits that are not hexadecimal, signs and prefixes the C scanner would take.
        {"#ggg", 0},
        {"#12g", 0},
        {"#+12345", 0},
        {"#-1-1-1", 0},
        {"#0x1234", 0},
        {"#\xd9\xa1\xd9\xa2\xd9\xa3", 0},  // Arabic-Indic digits
        {"", 0},
        {"NoSuchColour", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fxparseColor(S(c.text)), c.color) << c.text;
    }
}

TEST(ColorTextTest, WhiteSpaceAnywhereAndTheLengthLimit) {
    // ICU's white space: separators, the controls 9-13 and 28-31, and U+0085.
    EXPECT_EQ(fxparseColor(S("\xc2\xa0"
                             "Alice\xe2\x80\xa8"
                             "Blue\x1c\xc2\x85\xe3\x80\x80")),
              0xFFFFF8F0u);
    EXPECT_EQ(fxparseColor(S("  Alice Blue  ")), 0xFFFFF8F0u);
    EXPECT_EQ(fxparseColor(S("aliceblue")), 0xFFFFF8F0u);
    // 99 units without white space are the most that is looked at.
    const std::string padding(500, ' ');
    // A thousand blanks around seven units: the limit counts what remains after stripping.
    EXPECT_EQ(fxparseColor(S((padding + "#ff0000" + padding).c_str())), 0xFF0000FFu);
    // Exactly 99 units are still looked up, and no such name exists.
    EXPECT_EQ(fxparseColor(S(std::string(99, 'a').c_str())), 0u);
    // Nine letters and 91 more make 100 units, one over the limit.
    EXPECT_EQ(fxparseColor(S(("AliceBlue" + std::string(91, 'x')).c_str())), 0u);
    EXPECT_EQ(fxparseColor(S(("#fff" + std::string(1000, 'f')).c_str())), 0u);
}

TEST(ColorTextTest, FormattedColours) {
    // Red and green are 0, blue is ff and alpha 80; the text puts red first, while the number has
    // it in its lowest byte.
    EXPECT_EQ(U8(fxformatColor(0x80FF0000u)), "#0000ff80");
    EXPECT_EQ(U8(fxformatColor(0xFF010203u)), "#030201");
    // Alpha is 0 but the value is not, so this is not "None" and all eight digits are written.
    EXPECT_EQ(U8(fxformatColor(0x00010203u)), "#03020100");
    EXPECT_EQ(U8(fxformatColor(0xFFFFF8F0u)), "AliceBlue");
    // Each formatted colour parses back.
    for (FXColor color : {0x80FF0000u, 0xFF010203u, 0x00010203u, 0xFF7F7F7Fu, 0u}) {
        EXPECT_EQ(fxparseColor(fxformatColor(color)), color) << std::hex << color;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
