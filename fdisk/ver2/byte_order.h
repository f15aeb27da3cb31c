// Little-endian fields of on-disk records, read from and written to their bytes, and the few
// big-endian helpers of the structures that store their fields the other way round.
#pragma once

#include <cstdint>

namespace Fdisk {

inline uint16_t GetLittleEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t GetLittleEndian32(const uint8_t* bytes) {
    return uint32_t{GetLittleEndian16(bytes)} | uint32_t{GetLittleEndian16(bytes + 2)} << 16;
}

inline uint64_t GetLittleEndian64(const uint8_t* bytes) {
    return uint64_t{GetLittleEndian32(bytes)} | uint64_t{GetLittleEndian32(bytes + 4)} << 32;
}

inline void PutLittleEndian16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLittleEndian32(uint8_t* bytes, uint32_t value) {
    PutLittleEndian16(bytes, static_cast<uint16_t>(value));
    PutLittleEndian16(bytes + 2, static_cast<uint16_t>(value >> 16));
}

inline void PutLittleEndian64(uint8_t* bytes, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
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

// Big-endian fields (the LDM and Apple structures, easy-volume ids).
inline void PutBigEndian16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

inline void PutBigEndian32(uint8_t* bytes, uint32_t value) {
    PutBigEndian16(bytes, static_cast<uint16_t>(value >> 16));
    PutBigEndian16(bytes + 2, static_cast<uint16_t>(value));
}

inline uint16_t GetBigEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline uint32_t GetBigEndian32(const uint8_t* bytes) {
    return uint32_t{GetBigEndian16(bytes)} << 16 | GetBigEndian16(bytes + 2);
}

}  // namespace Fdisk
