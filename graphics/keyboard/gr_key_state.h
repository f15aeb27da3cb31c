// The modifier and lock-key state of key and mouse events, and the key symbols the keyboard
// itself acts on (X Window System key symbols).
#pragma once

#include <cstdint>

inline constexpr uint32_t kGrStateShift = 0x1;
inline constexpr uint32_t kGrStateCapsLock = 0x2;
inline constexpr uint32_t kGrStateControl = 0x4;
inline constexpr uint32_t kGrStateAlt = 0x8;
// Right Alt; sets kGrStateAlt too.
inline constexpr uint32_t kGrStateAltGr = 0x10;
inline constexpr uint32_t kGrStateNumLock = 0x20;
inline constexpr uint32_t kGrStateScrollLock = 0x40;
inline constexpr uint32_t kGrStateInsert = 0x400;

// The console's LED bits (KDGKBLED, KDSKBLED).
inline constexpr uint8_t kGrLedScrollLock = 1;
inline constexpr uint8_t kGrLedNumLock = 2;
inline constexpr uint8_t kGrLedCapsLock = 4;

inline constexpr uint32_t kGrKeyScrollLock = 0xFF14;
inline constexpr uint32_t kGrKeyInsert = 0xFF63;
inline constexpr uint32_t kGrKeyNumLock = 0xFF7F;
inline constexpr uint32_t kGrKeyF1 = 0xFFBE;
inline constexpr uint32_t kGrKeyF10 = 0xFFC7;
inline constexpr uint32_t kGrKeyShiftL = 0xFFE1;
inline constexpr uint32_t kGrKeyShiftR = 0xFFE2;
inline constexpr uint32_t kGrKeyControlL = 0xFFE3;
inline constexpr uint32_t kGrKeyControlR = 0xFFE4;
inline constexpr uint32_t kGrKeyCapsLock = 0xFFE5;
inline constexpr uint32_t kGrKeyAltL = 0xFFE9;
inline constexpr uint32_t kGrKeyAltR = 0xFFEA;
