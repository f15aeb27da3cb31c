// The fields of the program's own file formats and of on-disk records, in bytes that hold them
// little-endian (most formats) or big-endian (XFS, the LDM and Apple structures): raw reads and
// writes of 16-, 32- and 64-bit values, a typed read and write at an offset of a buffer, and a
// fixed-size record and a view into a caller's buffer, with accessors by offset, that format
// headers derive their structures from.
// Every value is assembled byte by byte, so nothing depends on the host's byte order or on the
// alignment of the field. Header-only: the build-time tools that write those files use it too.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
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

// A UTF-16LE text of `units` code units (names in NTFS records), read unit by unit.
[[nodiscard]] inline std::u16string GetUtf16(const uint8_t* bytes, size_t units) {
    std::u16string text(units, u'\0');
    for (size_t i = 0; i < units; ++i) {
        text[i] = static_cast<char16_t>(GetLe16(bytes + 2 * i));
    }
    return text;
}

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

}  // namespace big_endian

namespace byte_order {

// The two byte orders of record fields, for the record and view templates below.
struct Little {
    static uint16_t Get16(const uint8_t* at) { return little_endian::GetLe16(at); }
    static uint32_t Get32(const uint8_t* at) { return little_endian::GetLe32(at); }
    static uint64_t Get64(const uint8_t* at) { return little_endian::GetLe64(at); }
    static void Put16(uint8_t* at, uint16_t v) { little_endian::PutLe16(at, v); }
    static void Put32(uint8_t* at, uint32_t v) { little_endian::PutLe32(at, v); }
    static void Put64(uint8_t* at, uint64_t v) { little_endian::PutLe64(at, v); }
};

struct Big {
    static uint16_t Get16(const uint8_t* at) { return big_endian::GetBe16(at); }
    static uint32_t Get32(const uint8_t* at) { return big_endian::GetBe32(at); }
    static uint64_t Get64(const uint8_t* at) { return big_endian::GetBe64(at); }
    static void Put16(uint8_t* at, uint16_t v) { big_endian::PutBe16(at, v); }
    static void Put32(uint8_t* at, uint32_t v) { big_endian::PutBe32(at, v); }
    static void Put64(uint8_t* at, uint64_t v) { big_endian::PutBe64(at, v); }
};

// The accessors by offset of a record's fields, over the bytes that Holder::Data() gives: a
// fixed-size record that owns them, or a view into a block the caller owns. A view that writes
// does so also when it is const (the bytes are not its own); a const record is read only.
template <typename Holder, typename Order, bool kWritesWhenConst = false>
struct Fields {
    [[nodiscard]] uint8_t U8(size_t at) const { return Bytes()[at]; }
    [[nodiscard]] uint16_t U16(size_t at) const { return Order::Get16(Bytes() + at); }
    [[nodiscard]] uint32_t U32(size_t at) const { return Order::Get32(Bytes() + at); }
    [[nodiscard]] uint64_t U64(size_t at) const { return Order::Get64(Bytes() + at); }
    void SetU8(size_t at, uint8_t v) { Out()[at] = v; }
    void SetU16(size_t at, uint16_t v) { Order::Put16(Out() + at, v); }
    void SetU32(size_t at, uint32_t v) { Order::Put32(Out() + at, v); }
    void SetU64(size_t at, uint64_t v) { Order::Put64(Out() + at, v); }
    void SetU8(size_t at, uint8_t v) const requires kWritesWhenConst { Out()[at] = v; }
    void SetU16(size_t at, uint16_t v) const requires kWritesWhenConst {
        Order::Put16(Out() + at, v);
    }
    void SetU32(size_t at, uint32_t v) const requires kWritesWhenConst {
        Order::Put32(Out() + at, v);
    }
    void SetU64(size_t at, uint64_t v) const requires kWritesWhenConst {
        Order::Put64(Out() + at, v);
    }
    // Whether the bytes at the offset are the text, without its terminating zero (a magic).
    [[nodiscard]] bool HasText(size_t at, const char* text) const {
        return std::memcmp(Bytes() + at, text, std::strlen(text)) == 0;
    }

    bool operator==(const Fields&) const = default;

private:
    const uint8_t* Bytes() const { return static_cast<const Holder*>(this)->Data(); }
    uint8_t* Out() { return static_cast<Holder*>(this)->Data(); }
    uint8_t* Out() const requires kWritesWhenConst {
        return static_cast<const Holder*>(this)->Data();
    }
};

// The bytes of one on-disk record, its fields read and written by their offsets. A format header
// derives a structure from it and names the offsets.
template <typename Order, size_t Size>
struct Record : Fields<Record<Order, Size>, Order> {
    std::array<uint8_t, Size> bytes{};

    uint8_t* Data() { return bytes.data(); }
    const uint8_t* Data() const { return bytes.data(); }

    bool operator==(const Record&) const = default;
};

// The fields of a record inside a buffer the caller owns and has checked for size (records of
// variable-size blocks and pages); Byte is uint8_t for a view that writes, const uint8_t for one
// that only reads. It never copies.
template <typename Order, typename Byte = const uint8_t>
struct View : Fields<View<Order, Byte>, Order, std::is_same_v<Byte, uint8_t>> {
    View() = default;
    // Not explicit: a format's view is built in place from its pointer, as in InodeView{page}.
    View(Byte* at) : bytes(at) {}  // NOLINT(google-explicit-constructor)

    Byte* Data() const { return bytes; }

    Byte* bytes = nullptr;
};

}  // namespace byte_order

namespace little_endian {

template <size_t Size>
using Record = byte_order::Record<byte_order::Little, Size>;
using View = byte_order::View<byte_order::Little>;
using MutableView = byte_order::View<byte_order::Little, uint8_t>;

}  // namespace little_endian

namespace big_endian {

template <size_t Size>
using Record = byte_order::Record<byte_order::Big, Size>;
using View = byte_order::View<byte_order::Big>;

}  // namespace big_endian
