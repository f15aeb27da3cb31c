// Fdisk::MD::Log: the lines of the MD driver and the other MD classes on the runtime's trace.
#pragma once

#include "fdisk/ver2/scheme_log.h"

namespace Fdisk::MD {

inline constexpr int kLogLevel = 1;
inline constexpr unsigned kLogCategory = 33;

// Formats the line printf-style (at most 1023 characters; the rest is cut) and hands it to the
// trace at level 1, category 33, code 0.
inline constexpr TraceLog Log{kLogLevel, kLogCategory};

}  // namespace Fdisk::MD
