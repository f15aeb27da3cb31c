// The byte-order services of the disk code: values with their bytes reversed, and the big-endian
// stores that turn a GUID into its big-endian field order. Record fields are read and written
// through common/util/little_endian.h.
#pragma once

#include <cstdint>

#include "common/util/little_endian.h"

namespace Fdisk {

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

// Big-endian stores of a 16- and 32-bit value (a GUID's first fields in big-endian order).
inline void PutBigEndian16(uint8_t* bytes, uint16_t value) {
    big_endian::PutBe16(bytes, value);
}

inline void PutBigEndian32(uint8_t* bytes, uint32_t value) {
    big_endian::PutBe32(bytes, value);
}

}  // namespace Fdisk
