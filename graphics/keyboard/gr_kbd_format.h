// The keyboard-layout file "keyboard.kbd" (all integers little-endian):
//
//   0     2     number of layouts N
//   2     2     zero (not read)
//   4 + 1816 × i   layout block i
//   after the blocks: dead-key tables, addressed by file offsets
//
// A layout block begins with its name (8 UTF-16 code units, zero-padded), then holds one key
// entry of seven 16-bit values per key code 0 to 127, the number of its dead-key tables and the
// file offset of the first one; each following table starts at the previous one's offset plus
// its size. A dead-key table: its size in bytes, the dead character and the number of pairs
// (32 bits each), then the pairs of 16-bit values (base character, composed character).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

namespace kbd_format {

inline constexpr size_t kHeaderSize = 4;
inline constexpr size_t kKeyCount = 128;
inline constexpr size_t kNameUnits = 8;
// The smallest file the keyboard takes: the header and one layout block.
inline constexpr size_t kMinimumFileSize = 1820;
// A layout may have this many dead-key tables at most.
inline constexpr uint32_t kMaxDeadTables = 127;
inline constexpr size_t kDeadTableHeaderSize = 12;
inline constexpr size_t kDeadPairSize = 4;

// The values of a key entry.
enum KeyValue : size_t {
    kKeysym = 0,
    kCharacter = 1,
    kShiftCharacter = 2,
    kFlags = 3,
    // For keypad keys (kFlagKeypad): the Num Lock character and key symbol.
    kAltGrCharacter = 4,
    kAltGrShiftCharacter = 5,
    kAltGrFlags = 6,
    kNumLockCharacter = 4,
    kNumLockKeysym = 5,
};
// Flags: Caps Lock acts as Shift for the characters; the key is on the keypad.
inline constexpr uint16_t kFlagCapsShifts = 1;
inline constexpr uint16_t kFlagKeypad = 4;

struct KeyEntry {
    uint8_t values[14];
};
static_assert(sizeof(KeyEntry) == 14);

struct LayoutBlock {
    uint8_t name[16];
    KeyEntry keys[kKeyCount];
    uint8_t deadTableCount[4];
    uint8_t firstDeadTable[4];
};
static_assert(sizeof(LayoutBlock) == 1816);
static_assert(kHeaderSize + sizeof(LayoutBlock) == kMinimumFileSize);

using little_endian::GetLe16;
using little_endian::GetLe32;
using little_endian::PutLe16;
using little_endian::PutLe32;

inline uint16_t Value(const KeyEntry& entry, size_t index) {
    return GetLe16(entry.values + 2 * index);
}

inline void SetValue(KeyEntry& entry, size_t index, uint16_t value) {
    PutLe16(entry.values + 2 * index, value);
}

}  // namespace kbd_format
