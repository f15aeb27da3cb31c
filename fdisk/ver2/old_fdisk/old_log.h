// Fdisk::Old::Log: the progress lines of the bridge from the older disk layer, formatted
// printf-style into 1024 bytes (at most 1023 characters; the rest is cut) and put on the
// runtime's trace at level 1, category 16, code 0.
#pragma once

#include "fdisk/ver2/scheme_log.h"

namespace Fdisk::Old {

inline constexpr int kLogLevel = 1;
inline constexpr unsigned kLogCategory = 16;

inline constexpr TraceLog Log{kLogLevel, kLogCategory};

}  // namespace Fdisk::Old
