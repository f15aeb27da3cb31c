// Fdisk::Gpt::Log: the lines of the GPT table and driver on the runtime's trace.
#pragma once

#include "fdisk/ver2/scheme_log.h"

namespace Fdisk::Gpt {

inline constexpr int kLogLevel = 1;
inline constexpr unsigned kLogCategory = 32;

// Formats the line printf-style (at most 1023 characters; the rest is cut) and hands it to the
// trace at level 1, category 32, code 0.
inline constexpr TraceLog Log{kLogLevel, kLogCategory};

}  // namespace Fdisk::Gpt
