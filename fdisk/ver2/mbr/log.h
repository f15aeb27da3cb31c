// Fdisk::Mbr::Log: the MBR driver's lines on the runtime's trace.
#pragma once

#include "fdisk/ver2/scheme_log.h"

namespace Fdisk::Mbr {

// The trace level and category of the driver's lines.
inline constexpr int kLogLevel = 1;
inline constexpr unsigned kLogCategory = 30;

// Formats the line printf-style (at most 1023 characters; the rest is cut) and hands it to the
// trace at level 1, category 30, code 0.
inline constexpr TraceLog Log{kLogLevel, kLogCategory};

}  // namespace Fdisk::Mbr
