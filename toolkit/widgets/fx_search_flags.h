// The search flags that lists, trees and the text editor take: bit 0 searches backward, bit 1
// wraps at the end, bit 2 ignores case (and, in the text editor, accents: primary strength),
// bit 4 matches a prefix of the label.
#pragma once

#include <cstdint>

inline constexpr uint32_t SEARCH_FORWARD = 0;
inline constexpr uint32_t SEARCH_BACKWARD = 0x1;
inline constexpr uint32_t SEARCH_WRAP = 0x2;
inline constexpr uint32_t SEARCH_IGNORECASE = 0x4;
inline constexpr uint32_t SEARCH_PREFIX = 0x10;
