// The failures of the JFS processor that carry a text of their own rather than a resizer record:
// Common::Error values with code 7 and a 64-bit tag whose high word names the part of the
// processor and whose low word names the raising place.
#pragma once

#include <cstdint>

namespace resizer::jfs {

inline constexpr uint32_t kTextErrorCode = 7;

[[noreturn]] void RaiseText(uint64_t tag, const char* text);

}  // namespace resizer::jfs
