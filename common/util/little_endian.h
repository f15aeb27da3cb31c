// The fields of the program's own file formats and of on-disk records, in bytes that hold them
// little-endian (most formats) or big-endian (XFS, the LDM and Apple structures): raw reads and
// writes of 16-, 32- and 64-bit values, a typed read and write at an offset of a buffer, and a
// fixed-size record with accessors by offset that format headers derive their structures from.
// Every value is assembled byte by byte, so nothing depends on the host's byte order or on the
// alignment of the field. Header-only: the build-time tools that write those files use it too.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// An integer of any width (signed ones in two's complement) at an offset of a buffer; the type
// says the width, as in Get<uint32_t>(record, kFlags).
template <std::integral T>
[[nodiscard]] inline T Get(const uint8_t* bytes, size_t offset) {
    using U = std::make_unsigned_t<T>;
    const uint8_t* at = bytes + offset;
    if constexpr (sizeof(T) == 1)
        return static_cast<T>(at[0]);
    else if constexpr (sizeof(T) == 2)
        return static_cast<T>(static_cast<U>(GetLe16(at)));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(static_cast<U>(GetLe32(at)));
    else
        return static_cast<T>(static_cast<U>(GetLe64(at)));
}

template <std::integral T>
inline void Put(uint8_t* bytes, size_t offset, T value) {
    using U = std::make_unsigned_t<T>;
    uint8_t* at = bytes + offset;
    if constexpr (sizeof(T) == 1)
        at[0] = static_cast<uint8_t>(value);
    else if constexpr (sizeof(T) == 2)
        PutLe16(at, static_cast<uint16_t>(static_cast<U>(value)));
    else if constexpr (sizeof(T) == 4)
        PutLe32(at, static_cast<uint32_t>(static_cast<U>(value)));
    else
        PutLe64(at, static_cast<uint64_t>(static_cast<U>(value)));
}

// The bytes of one on-disk record, its fields read and written by their offsets. A format header
// derives a structure from it and names the offsets.
template <size_t Size>
struct Record {
    std::array<uint8_t, Size> bytes{};

    uint8_t* Data() { return bytes.data(); }
    const uint8_t* Data() const { return bytes.data(); }
    [[nodiscard]] uint8_t U8(size_t at) const { return bytes[at]; }
    [[nodiscard]] uint16_t U16(size_t at) const { return GetLe16(&bytes[at]); }
    [[nodiscard]] uint32_t U32(size_t at) const { return GetLe32(&bytes[at]); }
    [[nodiscard]] uint64_t U64(size_t at) const { return GetLe64(&bytes[at]); }
    void SetU8(size_t at, uint8_t v) { bytes[at] = v; }
    void SetU16(size_t at, uint16_t v) { PutLe16(&bytes[at], v); }
    void SetU32(size_t at, uint32_t v) { PutLe32(&bytes[at], v); }
    void SetU64(size_t at, uint64_t v) { PutLe64(&bytes[at], v); }
};

}  // namespace little_endian

namespace big_endian {

inline uint16_t GetBe16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline uint32_t GetBe32(const uint8_t* bytes) {
    return uint32_t{GetBe16(bytes)} << 16 | uint32_t{GetBe16(bytes + 2)};
}

inline uint64_t GetBe64(const uint8_t* bytes) {
    return uint64_t{GetBe32(bytes)} << 32 | uint64_t{GetBe32(bytes + 4)};
}

inline void PutBe16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

inline void PutBe32(uint8_t* bytes, uint32_t value) {
    PutBe16(bytes, static_cast<uint16_t>(value >> 16));
    PutBe16(bytes + 2, static_cast<uint16_t>(value));
}

inline void PutBe64(uint8_t* bytes, uint64_t value) {
    PutBe32(bytes, static_cast<uint32_t>(value >> 32));
    PutBe32(bytes + 4, static_cast<uint32_t>(value));
}

// The big-endian counterpart of little_endian::Record.
template <size_t Size>
struct Record {
    std::array<uint8_t, Size> bytes{};

    uint8_t* Data() { return bytes.data(); }
    const uint8_t* Data() const { return bytes.data(); }
    [[nodiscard]] uint8_t U8(size_t at) const { return bytes[at]; }
    [[nodiscard]] uint16_t U16(size_t at) const { return GetBe16(&bytes[at]); }
    [[nodiscard]] uint32_t U32(size_t at) const { return GetBe32(&bytes[at]); }
    [[nodiscard]] uint64_t U64(size_t at) const { return GetBe64(&bytes[at]); }
    void SetU8(size_t at, uint8_t v) { bytes[at] = v; }
    void SetU16(size_t at, uint16_t v) { PutBe16(&bytes[at], v); }
    void SetU32(size_t at, uint32_t v) { PutBe32(&bytes[at], v); }
    void SetU64(size_t at, uint64_t v) { PutBe64(&bytes[at], v); }
};

}  // namespace big_endian
