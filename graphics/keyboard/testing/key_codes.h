// Medium-raw key codes and layout files for the keyboard tests.
#pragma once

#include <cstdint>
#include <string>

namespace key_testing {

inline constexpr uint8_t kEscape = 1;
inline constexpr uint8_t kDigit1 = 2;
inline constexpr uint8_t kBracketLeft = 26;
inline constexpr uint8_t kBracketRight = 27;
inline constexpr uint8_t kReturn = 28;
inline constexpr uint8_t kControlL = 29;
inline constexpr uint8_t kA = 30;
inline constexpr uint8_t kApostrophe = 40;
inline constexpr uint8_t kShiftL = 42;
inline constexpr uint8_t kE = 18;
inline constexpr uint8_t kQ = 16;
inline constexpr uint8_t kPeriod = 52;
inline constexpr uint8_t kShiftR = 54;
inline constexpr uint8_t kKeypadMultiply = 55;
inline constexpr uint8_t kAltL = 56;
inline constexpr uint8_t kSpace = 57;
inline constexpr uint8_t kCapsLock = 58;
inline constexpr uint8_t kF1 = 59;
inline constexpr uint8_t kF2 = 60;
inline constexpr uint8_t kNumLock = 69;
inline constexpr uint8_t kKeypad7 = 71;
inline constexpr uint8_t kKeypadPoint = 83;
inline constexpr uint8_t kKeypadEnter = 96;
inline constexpr uint8_t kAltR = 100;
inline constexpr uint8_t kRelease = 0x80;

// The layout file the build made ("EN"), and the one with dead-key tables.
[[nodiscard]] std::string BuiltLayouts();
[[nodiscard]] std::string DeadKeyLayouts();
// The built file with a second layout named `name` (the same keys) after the first.
[[nodiscard]] std::string TwoLayouts(const std::u16string& name);

}  // namespace key_testing
