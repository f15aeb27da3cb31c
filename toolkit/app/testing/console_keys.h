// The console's medium-raw key codes (the kernel's codes of the keys) that the tests type through
// the recorded console, and the bit that makes a code the key's release.
//
//     using namespace ToolkitTesting::ConsoleKeys;
//     screen.Tap(kA, kCtrlL);
#pragma once

#include <cstdint>

namespace ToolkitTesting::ConsoleKeys {

inline constexpr uint8_t kEscape = 1;
inline constexpr uint8_t kBackSpace = 14;
inline constexpr uint8_t kTab = 15;
inline constexpr uint8_t kReturn = 28;
inline constexpr uint8_t kCtrlL = 29;
inline constexpr uint8_t kA = 30;
inline constexpr uint8_t kH = 35;
inline constexpr uint8_t kShiftL = 42;
inline constexpr uint8_t kX = 45;
inline constexpr uint8_t kV = 47;
inline constexpr uint8_t kB = 48;
inline constexpr uint8_t kN = 49;
inline constexpr uint8_t kM = 50;
inline constexpr uint8_t kAltL = 56;
inline constexpr uint8_t kSpace = 57;
// The keypad's arrows without Num Lock, and its Enter.
inline constexpr uint8_t kKeypadUp = 72;
inline constexpr uint8_t kKeypadLeft = 75;
inline constexpr uint8_t kKeypadRight = 77;
inline constexpr uint8_t kKeypadDown = 80;
inline constexpr uint8_t kKeypadEnter = 96;
inline constexpr uint8_t kHome = 102;
inline constexpr uint8_t kUp = 103;
inline constexpr uint8_t kLeft = 105;
inline constexpr uint8_t kRight = 106;
inline constexpr uint8_t kEnd = 107;
inline constexpr uint8_t kDown = 108;
inline constexpr uint8_t kRelease = 0x80;

}  // namespace ToolkitTesting::ConsoleKeys
