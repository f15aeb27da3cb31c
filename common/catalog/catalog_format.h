// The message catalog file "dravo.msg" (all numbers little-endian):
//   0        u32  count of messages
//   4        u32  size of the string area in bytes
//   8        u32  offset of each message from the start of the string area, count times
//   8+4*count     the string area: UTF-16LE texts, each ended by a 0 unit
// Shared by the loader and the build-time compiler, so it stays header-only.
#pragma once

#include <cstdint>

#include "common/util/little_endian.h"

namespace catalog_format {

// The number of messages of the program's catalog.
inline constexpr uint32_t kMessageCount = 2400;
// Larger string areas are taken for damage rather than allocated.
inline constexpr uint32_t kMaxAreaSize = 64u << 20;

struct Header {
    uint8_t count[4];
    uint8_t size[4];
};
static_assert(sizeof(Header) == 8);

using little_endian::GetLe32;
using little_endian::PutLe32;

}  // namespace catalog_format
