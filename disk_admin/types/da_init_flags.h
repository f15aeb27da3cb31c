// The bits of the initialisation's flag word: real operations (without it the layer is
// model-only), and no local computer made by the initialisation.
#pragma once

#include <cstdint>

inline constexpr uint32_t kDaInitReal = 0x100;
inline constexpr uint32_t kDaInitNoLocal = 0x200;
