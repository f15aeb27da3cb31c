/*
 * Looks up key codes and characters in one layout block and composes characters through its
 * dead-key tables. Lookups decode the little-endian bytes in place on each call; the name alone is
 * copied, by the constructor. findDeadKey gives the table index that compose takes, and translate
 * reports used-up modifiers by clearing them in the caller's state.
 */
#include "graphics/keyboard/gr_key_layout.h"

#include "graphics/keyboard/gr_key_state.h"

using kbd_format::GetLe16;
using kbd_format::GetLe32;
using kbd_format::Value;

GrSmartKeyLayout::GrSmartKeyLayout(const kbd_format::LayoutBlock* block,
                                   std::vector<const uint8_t*> deadTables)
    : block_(block), deadTables_(std::move(deadTables)) {
    // The ninth unit stays zero from the member's initialiser, so a name that fills all eight
    // units is still terminated.
    for (size_t i = 0; i < kbd_format::kNameUnits; ++i) {
        name_[i] = static_cast<char16_t>(GetLe16(block_->name + 2 * i));
    }
}

uint32_t GrSmartKeyLayout::translate(uint32_t code, uint32_t& state, uint32_t& character) const {
    using namespace kbd_format;
    character = 0;
    if (code >= kKeyCount) {
        return 0;
    }
    const KeyEntry& entry = block_->keys[code];
    const bool shift = (state & kGrStateShift) != 0;
    const bool caps = (state & kGrStateCapsLock) != 0;
    // Tested before AltGr because keypad entries keep their Num Lock character and key symbol in
    // values 4 and 5, where other entries keep the AltGr characters.
    if ((state & kGrStateNumLock) != 0 && (Value(entry, kFlags) & kFlagKeypad) != 0) {
        if (!shift) {
            character = Value(entry, kNumLockCharacter);
            return Value(entry, kNumLockKeysym);
        }
        // Shift undoes Num Lock for this key, and is used up.
        state &= ~kGrStateShift;
        character = Value(entry, kCharacter);
    } else if ((state & kGrStateAltGr) != 0) {
        const bool shifted = shift != (caps && (Value(entry, kAltGrFlags) & kFlagCapsShifts) != 0);
        character = Value(entry, shifted ? kAltGrShiftCharacter : kAltGrCharacter);
        // Without an AltGr character both Alt bits stay in the state, so the key still reads as an
        // Alt combination.
        if (character != 0) {
            state &= ~(kGrStateAltGr | kGrStateAlt);
        }
    } else {
        // With kFlagCapsShifts, Shift and Caps Lock cancel each other: both on give the unshifted
        // character. Without the flag Caps Lock has no say.
        const bool shifted = shift != (caps && (Value(entry, kFlags) & kFlagCapsShifts) != 0);
        character = Value(entry, shifted ? kShiftCharacter : kCharacter);
    }
    return Value(entry, kKeysym);
}

uint32_t GrSmartKeyLayout::keysymForChar(uint32_t character) const {
    using namespace kbd_format;
    if (character == 0) {
        return 0;
    }
    // The last entry is not searched.
    for (size_t code = 0; code + 1 < kKeyCount; ++code) {
        const KeyEntry& entry = block_->keys[code];
        // The lowest key code wins when several keys type the character.
        for (const size_t index :
             {kCharacter, kShiftCharacter, kAltGrCharacter, kAltGrShiftCharacter}) {
            if (Value(entry, index) == character) {
                return Value(entry, kKeysym);
            }
        }
    }
    return 0;
}

int32_t GrSmartKeyLayout::findDeadKey(uint32_t character) const {
    for (size_t i = 0; i < deadTables_.size(); ++i) {
        if (GetLe32(deadTables_[i] + 4) == character) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool GrSmartKeyLayout::compose(int32_t table, uint32_t& character) const {
    // The -1 of findDeadKey is refused here, so its result can be passed on unchecked.
    if (table < 0 || static_cast<size_t>(table) >= deadTables_.size()) {
        return false;
    }
    const uint8_t* bytes = deadTables_[static_cast<size_t>(table)];
    const uint32_t pairs = GetLe32(bytes + 8);
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint8_t* pair =
            bytes + kbd_format::kDeadTableHeaderSize + kbd_format::kDeadPairSize * i;
        if (GetLe16(pair) == character) {
            character = GetLe16(pair + 2);
            return true;
        }
    }
    return false;
}
