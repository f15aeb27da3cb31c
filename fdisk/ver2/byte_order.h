// The names the disk code gives the fields of on-disk records, read from and written to their
// bytes: little-endian ones, and the few big-endian ones of the structures that store their
// fields the other way round. The byte work is common/util/little_endian.h's.
#pragma once

#include <cstdint>

#include "common/util/little_endian.h"

namespace Fdisk {

// The little-endian fields under the names the disk code uses; the byte work is
// common/util/little_endian.h's.
inline uint16_t GetLittleEndian16(const uint8_t* bytes) {
    return little_endian::GetLe16(bytes);
}

inline uint32_t GetLittleEndian32(const uint8_t* bytes) {
    return little_endian::GetLe32(bytes);
}

inline uint64_t GetLittleEndian64(const uint8_t* bytes) {
    return little_endian::GetLe64(bytes);
}

inline void PutLittleEndian16(uint8_t* bytes, uint16_t value) {
    little_endian::PutLe16(bytes, value);
}

inline void PutLittleEndian32(uint8_t* bytes, uint32_t value) {
    little_endian::PutLe32(bytes, value);
}

inline void PutLittleEndian64(uint8_t* bytes, uint64_t value) {
    little_endian::PutLe64(bytes, value);
}

// Reversed byte order of a value.
inline uint16_t ByteSwap16(uint16_t value) {
    return static_cast<uint16_t>(value >> 8 | value << 8);
}

inline uint32_t ByteSwap32(uint32_t value) {
    return uint32_t{ByteSwap16(static_cast<uint16_t>(value))} << 16 |
           ByteSwap16(static_cast<uint16_t>(value >> 16));
}

inline uint64_t ByteSwap64(uint64_t value) {
    return uint64_t{ByteSwap32(static_cast<uint32_t>(value))} << 32 |
           ByteSwap32(static_cast<uint32_t>(value >> 32));
}

// Big-endian fields (the LDM and Apple structures, easy-volume ids), also the byte work of
// common/util/little_endian.h.
inline void PutBigEndian16(uint8_t* bytes, uint16_t value) {
    big_endian::PutBe16(bytes, value);
}

inline void PutBigEndian32(uint8_t* bytes, uint32_t value) {
    big_endian::PutBe32(bytes, value);
}

inline uint16_t GetBigEndian16(const uint8_t* bytes) {
    return big_endian::GetBe16(bytes);
}

inline uint32_t GetBigEndian32(const uint8_t* bytes) {
    return big_endian::GetBe32(bytes);
}

}  // namespace Fdisk
