// Little-endian 16-, 32- and 64-bit values in byte arrays: the fields of the program's own file
// formats and of on-disk records (fdisk/ver2/byte_order.h gives them their names there).
// Header-only: the build-time tools that write those files use it too.
#pragma once

#include <cstdint>

namespace little_endian {

inline uint16_t GetLe16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t GetLe32(const uint8_t* bytes) {
    return uint32_t{GetLe16(bytes)} | uint32_t{GetLe16(bytes + 2)} << 16;
}

inline uint64_t GetLe64(const uint8_t* bytes) {
    return uint64_t{GetLe32(bytes)} | uint64_t{GetLe32(bytes + 4)} << 32;
}

inline void PutLe16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(uint8_t* bytes, uint32_t value) {
    PutLe16(bytes, static_cast<uint16_t>(value));
    PutLe16(bytes + 2, static_cast<uint16_t>(value >> 16));
}

inline void PutLe64(uint8_t* bytes, uint64_t value) {
    PutLe32(bytes, static_cast<uint32_t>(value));
    PutLe32(bytes + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace little_endian
