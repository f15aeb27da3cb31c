// The on-disk format of the Apple partition map: the driver descriptor of block 0 (of which the
// first 26 bytes are kept) and the 140-byte map entry that starts each map sector, all integers
// big-endian, with accessors over their bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/util/little_endian.h"
#include "fdisk/ver2/scheme_constants.h"

namespace Fdisk::ApplePT {

inline constexpr uint16_t kBlock0Signature = 0x4552;  // "ER"
inline constexpr uint16_t kEntrySignature = 0x504D;   // "PM"

class Block0 : public big_endian::Record<26> {
public:
    static constexpr size_t kSize = 26;

    std::array<uint8_t, kSize>& Bytes() { return bytes; }
    const std::array<uint8_t, kSize>& Bytes() const { return bytes; }

    uint16_t GetSignature() const { return U16(0); }
    uint16_t GetBlockSize() const { return U16(2); }
    uint32_t GetBlockCount() const { return U32(4); }
    void SetSignature(uint16_t v) { SetU16(0, v); }
    void SetBlockSize(uint16_t v) { SetU16(2, v); }
    void SetBlockCount(uint32_t v) { SetU32(4, v); }
};
static_assert(sizeof(Block0) == Block0::kSize);

class MapEntry : public big_endian::Record<140> {
public:
    static constexpr size_t kSize = 140;
    static constexpr size_t kNameSize = 32;

    std::array<uint8_t, kSize>& Bytes() { return bytes; }
    const std::array<uint8_t, kSize>& Bytes() const { return bytes; }

    uint16_t GetSignature() const { return U16(0); }
    uint32_t GetMapEntries() const { return U32(4); }
    uint32_t GetFirst() const { return U32(8); }
    uint32_t GetLength() const { return U32(12); }
    // The name up to its first zero byte (all 32 bytes when it has none).
    std::string GetName() const {
        const char* text = reinterpret_cast<const char*>(&bytes[16]);
        return std::string(text, strnlen(text, kNameSize));
    }
    ApplePartitionType GetType() const {
        char text[ApplePartitionType::kSize + 1] = {};
        std::memcpy(text, &bytes[48], ApplePartitionType::kSize);
        return ApplePartitionType(text);
    }
    uint32_t GetDataStart() const { return U32(80); }
    uint32_t GetDataLength() const { return U32(84); }
    uint32_t GetStatus() const { return U32(88); }
    uint64_t GetEnd() const { return uint64_t{GetFirst()} + GetLength(); }

    void SetSignature(uint16_t v) { SetU16(0, v); }
    void SetMapEntries(uint32_t v) { SetU32(4, v); }
    void SetFirst(uint32_t v) { SetU32(8, v); }
    void SetLength(uint32_t v) { SetU32(12, v); }
    // Zero-padded; a 32-byte name has no terminator, a longer one is cut to 32 bytes.
    void SetName(std::string_view name) {
        std::fill_n(&bytes[16], kNameSize, 0);
        std::memcpy(&bytes[16], name.data(), std::min(name.size(), kNameSize));
    }
    void SetType(const ApplePartitionType& type) {
        std::memcpy(&bytes[48], type.Bytes().data(), ApplePartitionType::kSize);
    }
    void SetDataStart(uint32_t v) { SetU32(80, v); }
    void SetDataLength(uint32_t v) { SetU32(84, v); }
    void SetStatus(uint32_t v) { SetU32(88, v); }
};
static_assert(sizeof(MapEntry) == MapEntry::kSize);

}  // namespace Fdisk::ApplePT
