/*
 * Supplies layout files as byte strings for the keyboard tests, read whole or extended in memory.
 */
#include "graphics/keyboard/testing/key_codes.h"

#include "graphics/font/testing/served_files.h"
#include "graphics/keyboard/gr_kbd_format.h"

namespace key_testing {

std::string BuiltLayouts() {
    return font_testing::ReadFile(CORVALEN_KEYBOARD_LAYOUT);
}

std::string DeadKeyLayouts() {
    return font_testing::ReadFile(CORVALEN_DEAD_KEY_LAYOUT);
}

std::string TwoLayouts(const std::u16string& name) {
    std::string file = BuiltLayouts();
    std::string block = file.substr(kbd_format::kHeaderSize, sizeof(kbd_format::LayoutBlock));
    for (size_t i = 0; i < kbd_format::kNameUnits; ++i) {
        // Shorter names are filled with zeros and longer ones cut; units are stored low byte
        // first.
        const char16_t unit = i < name.size() ? name[i] : u'\0';
        block[2 * i] = static_cast<char>(unit & 0xFF);
        block[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    // Sets the low byte of the layout count. The appended block is found only if the file ends
    // right after its first block.
    file[0] = 2;
    return file + block;
}

}  // namespace key_testing
