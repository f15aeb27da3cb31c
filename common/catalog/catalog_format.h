// The message catalog file "dravo.msg" (all numbers little-endian):
//   0        u32  count of messages
//   4        u32  size of the string area in bytes
//   8        u32  offset of each message from the start of the string area, count times
//   8+4*count     the string area: UTF-16LE texts, each ended by a 0 unit
// Shared by the loader and the build-time compiler, so it stays header-only.
#pragma once

#include <cstdint>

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

inline uint32_t GetLe32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void PutLe32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace catalog_format
