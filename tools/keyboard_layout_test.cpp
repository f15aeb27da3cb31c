// The layout tool's readers of the X sources, and its refusal of sources that lack a key.
#include "tools/keyboard_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace CORVALEN_UNIT {

const char kKeysyms[] =
    "#define XK_Escape                        0xff1b  /* U+001B */\n"
    "#define XK_a                             0x0061  /* U+0061 LATIN SMALL LETTER A */\n"
    "#define XK_A                             0x0041\n"
    "#ifdef XK_MISCELLANY\n";
const char kKeycodes[] =
    "xkb_keycodes \"evdev\" {\n\t<ESC> = 9;\n\t<AC01> = 38;\n\talias <X> = <ESC>;\n};\n";
const char kSymbols[] =
    "partial\nxkb_symbols \"other\" {\n    key <AC01> {\t[ b, B ]\t};\n};\n"
    "default partial\nxkb_symbols \"basic\" {\n    name[Group1]= \"English (US)\";\n"
    "    key <AC01> {\t[\t  a,\tA \t\t]\t};\n};\n"
    "xkb_symbols \"euro\" {\n    key <AC01> {\t[ x, X ]\t};\n};\n";

TEST(KeyboardLayoutTool, ReadsKeysymsKeycodesAndOneSection) {
    const auto keysyms = keyboard_layout::ParseKeysyms(kKeysyms);
    EXPECT_EQ(keysyms.size(), 3u);
    EXPECT_EQ(keysyms.at("Escape"), 0xFF1Bu);
    EXPECT_EQ(keysyms.at("A"), 0x41u);
    const auto codes = keyboard_layout::ParseKeycodes(kKeycodes);
    EXPECT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes.at("AC01"), 38u);
    const auto keys = keyboard_layout::ParseSymbols(kSymbols, "basic");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.at("AC01"), (std::vector<std::string>{"a", "A"}));
}

TEST(KeyboardLayoutTool, CharactersOfKeySymbols) {
    const struct {
        uint32_t keysym;
        uint32_t character;
    } cases[] = {
        {'a', 'a'},    {0xE9, 0xE9}, {0x7F, 0},     {0xFF1B, 27},
        {0xFF0D, 13},  {0xFF8D, 13}, {0xFFAA, '*'}, {0xFFB7, '7'},
        {0xFFAE, '.'}, {0xFF95, 0},  {0xFFE1, 0},   {0x10020AC, 0x20AC},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyboard_layout::CharacterOf(c.keysym), c.character) << std::hex << c.keysym;
    }
}

TEST(KeyboardLayoutTool, RefusesSourcesWithoutTheKeysItNeeds) {
    keyboard_layout::Sources sources{kKeysyms, kKeycodes, kSymbols, ""};
    std::string file;
    std::string error;
    // The named keys (BackSpace, the function keys, ...) are not among these key symbols.
    EXPECT_FALSE(keyboard_layout::Build(sources, file, error));
    EXPECT_NE(error.find("no key symbol"), std::string::npos) << error;
    sources.keycodes = "";
    EXPECT_FALSE(keyboard_layout::Build(sources, file, error));
}

}  // namespace CORVALEN_UNIT
}  // namespace
