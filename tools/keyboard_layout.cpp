#include "tools/keyboard_layout.h"

#include <cstdlib>
#include <regex>
#include <sstream>

#include "graphics/keyboard/gr_kbd_format.h"

namespace keyboard_layout {
namespace {

using kbd_format::KeyEntry;
using kbd_format::LayoutBlock;
using kbd_format::SetValue;

constexpr uint32_t kKeypadBit = 0x8000;

// Keys named by their key symbol, with the medium-raw code the console gives them.
struct NamedKey {
    uint32_t code;
    const char* name;
    uint16_t flags;
};

constexpr NamedKey kNamedKeys[] = {
    {1, "Escape", 0},
    {14, "BackSpace", 0},
    {15, "Tab", kbd_format::kFlagCapsShifts},
    {28, "Return", 0},
    {29, "Control_L", 0},
    {42, "Shift_L", 0},
    {54, "Shift_R", 0},
    {56, "Alt_L", 0},
    {57, "space", kbd_format::kFlagCapsShifts},
    {58, "Caps_Lock", 0},
    {59, "F1", 0},
    {60, "F2", 0},
    {61, "F3", 0},
    {62, "F4", 0},
    {63, "F5", 0},
    {64, "F6", 0},
    {65, "F7", 0},
    {66, "F8", 0},
    {67, "F9", 0},
    {68, "F10", 0},
    {69, "Num_Lock", 0},
    {70, "Scroll_Lock", 0},
    {87, "F11", 0},
    {88, "F12", 0},
    {97, "Control_R", 0},
    {99, "Sys_Req", 0},
    {100, "Alt_R", 0},
    {102, "Home", 0},
    {103, "Up", 0},
    {104, "Prior", 0},
    {105, "Left", 0},
    {106, "Right", 0},
    {107, "End", 0},
    {108, "Down", 0},
    {109, "Next", 0},
    {110, "Insert", 0},
    // The keypad operators and Enter.
    {55, "KP_Multiply", kbd_format::kFlagCapsShifts},
    {74, "KP_Subtract", kbd_format::kFlagCapsShifts},
    {78, "KP_Add", kbd_format::kFlagCapsShifts},
    {98, "KP_Divide", kbd_format::kFlagCapsShifts},
    {96, "KP_Enter", 0},
};

// The keypad keys that Num Lock turns into digits (and the point).
struct KeypadKey {
    uint32_t code;
    const char* navigation;
    const char* number;
};

constexpr KeypadKey kKeypadKeys[] = {
    {71, "KP_Home", "KP_7"},   {72, "KP_Up", "KP_8"},           {73, "KP_Prior", "KP_9"},
    {75, "KP_Left", "KP_4"},   {76, "KP_Begin", "KP_5"},        {77, "KP_Right", "KP_6"},
    {79, "KP_End", "KP_1"},    {80, "KP_Down", "KP_2"},         {81, "KP_Next", "KP_3"},
    {82, "KP_Insert", "KP_0"}, {83, "KP_Delete", "KP_Decimal"},
};

// The program's own values, where they differ from the rules above.
struct Override {
    uint32_t code;
    size_t index;
    uint16_t value;
};

constexpr Override kOverrides[] = {
    {26, kbd_format::kKeysym, '{'},          {27, kbd_format::kKeysym, '}'},
    {52, kbd_format::kKeysym, 0x2A},         {96, kbd_format::kCharacter, 0x13},
    {96, kbd_format::kShiftCharacter, 0x13}, {111, kbd_format::kKeysym, 0xFF1C},
    {119, kbd_format::kKeysym, 0xFF13},      {125, kbd_format::kKeysym, 0xFF60},
    {126, kbd_format::kKeysym, 0xFF61},      {127, kbd_format::kKeysym, 0xFF67},
};

// Dead keys: the dead key symbol's name in the Compose file, and its spacing character.
struct DeadKey {
    const char* name;
    uint32_t character;
};

constexpr DeadKey kDeadKeys[] = {
    {"dead_grave", '`'}, {"dead_acute", '\''},    {"dead_circumflex", '^'},
    {"dead_tilde", '~'}, {"dead_diaeresis", '"'},
};

bool IsKeypad(uint32_t keysym) {
    return keysym >= 0xFF80 && keysym <= 0xFFBD;
}

uint16_t Keysym16(uint32_t keysym) {
    return static_cast<uint16_t>(IsKeypad(keysym) ? keysym & ~kKeypadBit : keysym);
}

// The code point of one UTF-8 character, or 0 when the text is not one.
uint32_t DecodeOne(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    const auto b0 = static_cast<uint8_t>(text[0]);
    if (b0 < 0x80) {
        return text.size() == 1 ? b0 : 0;
    }
    if ((b0 & 0xE0) == 0xC0 && text.size() == 2) {
        return (b0 & 0x1Fu) << 6 | (static_cast<uint8_t>(text[1]) & 0x3Fu);
    }
    if ((b0 & 0xF0) == 0xE0 && text.size() == 3) {
        return (b0 & 0x0Fu) << 12 | (static_cast<uint8_t>(text[1]) & 0x3Fu) << 6 |
               (static_cast<uint8_t>(text[2]) & 0x3Fu);
    }
    return 0;
}

}  // namespace

std::map<std::string, uint32_t> ParseKeysyms(const std::string& text) {
    std::map<std::string, uint32_t> names;
    static const std::regex line(R"(^#define XK_(\w+)\s+0x([0-9a-fA-F]+))");
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        std::smatch match;
        if (std::regex_search(row, match, line)) {
            names.emplace(match[1],
                          static_cast<uint32_t>(std::strtoul(match[2].str().c_str(), nullptr, 16)));
        }
    }
    return names;
}

std::map<std::string, uint32_t> ParseKeycodes(const std::string& text) {
    std::map<std::string, uint32_t> codes;
    static const std::regex line(R"(^\s*<(\w+)>\s*=\s*(\d+)\s*;)");
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        std::smatch match;
        if (std::regex_search(row, match, line)) {
            codes.emplace(match[1], static_cast<uint32_t>(std::stoul(match[2])));
        }
    }
    return codes;
}

std::map<std::string, std::vector<std::string>> ParseSymbols(const std::string& text,
                                                             const std::string& section) {
    std::map<std::string, std::vector<std::string>> keys;
    static const std::regex key(R"(^\s*key\s*<(\w+)>\s*\{\s*\[([^\]]*)\])");
    static const std::regex level(R"([A-Za-z0-9_]+)");
    const std::string opening = "xkb_symbols \"" + section + "\"";
    std::istringstream in(text);
    std::string row;
    bool inside = false;
    while (std::getline(in, row)) {
        if (!inside) {
            inside = row.find(opening) != std::string::npos;
            continue;
        }
        if (row.rfind("};", 0) == 0) {
            break;
        }
        std::smatch match;
        if (!std::regex_search(row, match, key)) {
            continue;
        }
        std::vector<std::string> levels;
        const std::string list = match[2];
        for (auto it = std::sregex_iterator(list.begin(), list.end(), level);
             it != std::sregex_iterator(); ++it) {
            levels.push_back(it->str());
        }
        keys[match[1]] = levels;
    }
    return keys;
}

uint32_t CharacterOf(uint32_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        return keysym;
    }
    switch (keysym) {
        case 0xFF08:  // BackSpace
        case 0xFF09:  // Tab
        case 0xFF0D:  // Return
        case 0xFF1B:  // Escape
            return keysym & 0xFF;
        case 0xFF80:  // KP_Space
            return ' ';
        case 0xFF89:  // KP_Tab
            return 9;
        case 0xFF8D:  // KP_Enter
            return 13;
        default:
            break;
    }
    // KP_Multiply .. KP_9 and KP_Equal.
    if ((keysym >= 0xFFAA && keysym <= 0xFFB9) || keysym == 0xFFBD) {
        return keysym - 0xFF80;
    }
    if (keysym >= 0x01000020 && keysym <= 0x0100FFFF) {
        return keysym & 0xFFFF;
    }
    return 0;
}

bool Build(const Sources& sources, std::string& file, std::string& error) {
    const std::map<std::string, uint32_t> keysyms = ParseKeysyms(sources.keysymdef);
    const std::map<std::string, uint32_t> codes = ParseKeycodes(sources.keycodes);
    const auto us = ParseSymbols(sources.symbols, "basic");
    if (keysyms.empty() || codes.empty() || us.empty()) {
        error = "a source holds no key symbols, key codes or US keys";
        return false;
    }
    const auto keysym = [&](const std::string& name, uint32_t& value) {
        const auto found = keysyms.find(name);
        if (found == keysyms.end()) {
            error = "no key symbol " + name;
            return false;
        }
        value = found->second;
        return true;
    };
    LayoutBlock block{};
    const char16_t name[] = u"EN";
    for (size_t i = 0; i < 2; ++i) {
        kbd_format::PutLe16(block.name + 2 * i, name[i]);
    }
    for (const auto& [keyName, levels] : us) {
        const auto code = codes.find(keyName);
        if (code == codes.end() || code->second < 8 || code->second - 8 >= kbd_format::kKeyCount ||
            levels.empty()) {
            error = "no medium-raw code for <" + keyName + ">";
            return false;
        }
        uint32_t plain = 0;
        uint32_t shifted = 0;
        if (!keysym(levels[0], plain) ||
            !keysym(levels.size() > 1 ? levels[1] : levels[0], shifted)) {
            return false;
        }
        KeyEntry& entry = block.keys[code->second - 8];
        SetValue(entry, kbd_format::kKeysym, Keysym16(plain));
        SetValue(entry, kbd_format::kCharacter, static_cast<uint16_t>(CharacterOf(plain)));
        SetValue(entry, kbd_format::kShiftCharacter, static_cast<uint16_t>(CharacterOf(shifted)));
        const bool letter = plain >= 'a' && plain <= 'z';
        SetValue(entry, kbd_format::kFlags, letter ? kbd_format::kFlagCapsShifts : 0);
    }
    for (const NamedKey& key : kNamedKeys) {
        uint32_t value = 0;
        if (!keysym(key.name, value)) {
            return false;
        }
        KeyEntry& entry = block.keys[key.code];
        SetValue(entry, kbd_format::kKeysym, Keysym16(value));
        SetValue(entry, kbd_format::kCharacter, static_cast<uint16_t>(CharacterOf(value)));
        SetValue(entry, kbd_format::kShiftCharacter, static_cast<uint16_t>(CharacterOf(value)));
        SetValue(entry, kbd_format::kFlags, key.flags);
    }
    for (const KeypadKey& key : kKeypadKeys) {
        uint32_t navigation = 0;
        uint32_t number = 0;
        if (!keysym(key.navigation, navigation) || !keysym(key.number, number)) {
            return false;
        }
        KeyEntry& entry = block.keys[key.code];
        SetValue(entry, kbd_format::kKeysym, Keysym16(navigation));
        SetValue(entry, kbd_format::kFlags, kbd_format::kFlagKeypad);
        SetValue(entry, kbd_format::kNumLockCharacter, static_cast<uint16_t>(CharacterOf(number)));
        SetValue(entry, kbd_format::kNumLockKeysym, Keysym16(number));
    }
    for (const Override& change : kOverrides) {
        SetValue(block.keys[change.code], change.index, change.value);
    }

    // Dead-key tables, after the block.
    std::string tables;
    uint32_t tableCount = 0;
    if (!sources.compose.empty()) {
        static const std::regex line(R"re(^<(dead_\w+)>\s*<(\w+)>\s*:\s*"([^"]+)")re");
        std::map<std::string, std::vector<std::pair<uint16_t, uint16_t>>> pairs;
        std::istringstream in(sources.compose);
        std::string row;
        while (std::getline(in, row)) {
            std::smatch match;
            if (!std::regex_search(row, match, line)) {
                continue;
            }
            const auto base = keysyms.find(match[2]);
            const uint32_t composed = DecodeOne(match[3]);
            if (base == keysyms.end() || composed == 0 || composed > 0xFFFF) {
                continue;
            }
            const uint32_t baseCharacter = CharacterOf(base->second);
            // Only bases the layout types.
            if (baseCharacter < 'A' || baseCharacter > 'z') {
                continue;
            }
            pairs[match[1]].emplace_back(static_cast<uint16_t>(baseCharacter),
                                         static_cast<uint16_t>(composed));
        }
        for (const DeadKey& dead : kDeadKeys) {
            const auto& list = pairs[dead.name];
            if (list.empty()) {
                continue;
            }
            std::string table(
                kbd_format::kDeadTableHeaderSize + kbd_format::kDeadPairSize * list.size(), '\0');
            auto* bytes = reinterpret_cast<uint8_t*>(table.data());
            kbd_format::PutLe32(bytes, static_cast<uint32_t>(table.size()));
            kbd_format::PutLe32(bytes + 4, dead.character);
            kbd_format::PutLe32(bytes + 8, static_cast<uint32_t>(list.size()));
            for (size_t i = 0; i < list.size(); ++i) {
                kbd_format::PutLe16(bytes + 12 + 4 * i, list[i].first);
                kbd_format::PutLe16(bytes + 14 + 4 * i, list[i].second);
            }
            tables += table;
            ++tableCount;
        }
        if (tableCount == 0) {
            error = "the Compose file holds no dead-key compositions";
            return false;
        }
    }
    kbd_format::PutLe32(block.deadTableCount, tableCount);
    kbd_format::PutLe32(block.firstDeadTable,
                        tableCount != 0 ? static_cast<uint32_t>(kbd_format::kMinimumFileSize) : 0);
    file.assign(kbd_format::kHeaderSize, '\0');
    file[0] = 1;
    file.append(reinterpret_cast<const char*>(&block), sizeof block);
    file += tables;
    return true;
}

}  // namespace keyboard_layout
