// The flag word of a messenger record: icon kind, logging, offered buttons and default button.
#pragma once

#include <cstdint>

namespace Processor::MessageFlags {

inline constexpr uint32_t kIconMask = 0xF;
inline constexpr uint32_t kIconError = 1;
inline constexpr uint32_t kIconInformation = 2;
inline constexpr uint32_t kIconWarning = 3;
inline constexpr uint32_t kIconQuestion = 4;
// The user interface's messenger first writes the message into the trace.
inline constexpr uint32_t kLogFirst = 0x10;

// Buttons; an answer is one of these bits.
inline constexpr uint32_t kOk = 0x20;
inline constexpr uint32_t kYes = 0x40;
inline constexpr uint32_t kNo = 0x80;
inline constexpr uint32_t kReboot = 0x100;
inline constexpr uint32_t kRetry = 0x200;
inline constexpr uint32_t kIgnore = 0x400;
inline constexpr uint32_t kIgnoreAll = 0x800;
inline constexpr uint32_t kCustom1 = 0x1000;  // the four buttons without a label of their own
inline constexpr uint32_t kCustom2 = 0x2000;
inline constexpr uint32_t kCustom3 = 0x4000;
inline constexpr uint32_t kCustom4 = 0x8000;
inline constexpr uint32_t kQuit = 0x10000;
inline constexpr uint32_t kCancel = 0x20000;

// Bits 20 and 21: index of the default button among the offered ones.
inline constexpr uint32_t kDefaultIndexShift = 20;
inline constexpr uint32_t kDefaultIndexMask = 0x300000;

constexpr uint32_t DefaultIndex(uint32_t index) {
    return (index & 3) << kDefaultIndexShift;
}

}  // namespace Processor::MessageFlags
