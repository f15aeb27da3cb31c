// The keyboard layout the build writes into "keyboard.kbd": one layout, "EN", US English. The
// key symbols are X Window System key symbols, looked up by name in keysymdef.h; the characters
// of the alphanumeric keys (plain and shifted) come from a free US keymap (xkb-data's
// symbols/us with the evdev key codes, whose code - 8 is the console's medium-raw code). The
// rest follows the program's own rules: bit 15 of keypad key symbols cleared, Caps Lock acting on
// letters, Tab, space and the keypad operators, Num Lock entries for the keypad digits and point,
// and the program's own key symbols and characters for a few keys.
//
// For tests and fuzzing the layout can also carry dead-key tables: the dead keys grave, acute,
// circumflex, tilde and diaeresis on the keys of their spacing characters, with the compositions
// of the X Compose file (libx11-data's en_US.UTF-8/Compose).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace keyboard_layout {

struct Sources {
    std::string keysymdef;  // keysymdef.h
    std::string keycodes;   // xkb keycodes/evdev
    std::string symbols;    // xkb symbols/us
    std::string compose;    // the Compose file; empty: no dead keys
};

// Builds the file; false with the reason when a source lacks what the layout needs.
[[nodiscard]] bool Build(const Sources& sources, std::string& file, std::string& error);

// The parts, for the tests.
// "#define XK_name 0xvalue" lines: name (without XK_) to value.
[[nodiscard]] std::map<std::string, uint32_t> ParseKeysyms(const std::string& text);
// "<NAME> = code;" lines.
[[nodiscard]] std::map<std::string, uint32_t> ParseKeycodes(const std::string& text);
// The key symbol names of each key in the section `xkb_symbols "name"`, by level.
[[nodiscard]] std::map<std::string, std::vector<std::string>> ParseSymbols(
    const std::string& text, const std::string& section);
// The character a key symbol types, or 0.
[[nodiscard]] uint32_t CharacterOf(uint32_t keysym);

}  // namespace keyboard_layout
