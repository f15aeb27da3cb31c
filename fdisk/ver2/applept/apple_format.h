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

class Block0 {
public:
    static constexpr size_t kSize = 26;

    Block0() { bytes_.fill(0); }
    std::array<uint8_t, kSize>& Bytes() { return bytes_; }
    const std::array<uint8_t, kSize>& Bytes() const { return bytes_; }

    uint16_t GetSignature() const { return big_endian::GetBe16(&bytes_[0]); }
    uint16_t GetBlockSize() const { return big_endian::GetBe16(&bytes_[2]); }
    uint32_t GetBlockCount() const { return big_endian::GetBe32(&bytes_[4]); }
    void SetSignature(uint16_t v) { big_endian::PutBe16(&bytes_[0], v); }
    void SetBlockSize(uint16_t v) { big_endian::PutBe16(&bytes_[2], v); }
    void SetBlockCount(uint32_t v) { big_endian::PutBe32(&bytes_[4], v); }

private:
    std::array<uint8_t, kSize> bytes_;
};
static_assert(sizeof(Block0) == Block0::kSize);

class MapEntry {
public:
    static constexpr size_t kSize = 140;
    static constexpr size_t kNameSize = 32;

    MapEntry() { bytes_.fill(0); }
    std::array<uint8_t, kSize>& Bytes() { return bytes_; }
    const std::array<uint8_t, kSize>& Bytes() const { return bytes_; }

    uint16_t GetSignature() const { return big_endian::GetBe16(&bytes_[0]); }
    uint32_t GetMapEntries() const { return big_endian::GetBe32(&bytes_[4]); }
    uint32_t GetFirst() const { return big_endian::GetBe32(&bytes_[8]); }
    uint32_t GetLength() const { return big_endian::GetBe32(&bytes_[12]); }
    // The name up to its first zero byte (all 32 bytes when it has none).
    std::string GetName() const {
        const char* text = reinterpret_cast<const char*>(&bytes_[16]);
        return std::string(text, strnlen(text, kNameSize));
    }
    ApplePartitionType GetType() const {
        char text[ApplePartitionType::kSize + 1] = {};
        std::memcpy(text, &bytes_[48], ApplePartitionType::kSize);
        return ApplePartitionType(text);
    }
    uint32_t GetDataStart() const { return big_endian::GetBe32(&bytes_[80]); }
    uint32_t GetDataLength() const { return big_endian::GetBe32(&bytes_[84]); }
    uint32_t GetStatus() const { return big_endian::GetBe32(&bytes_[88]); }
    uint64_t GetEnd() const { return uint64_t{GetFirst()} + GetLength(); }

    void SetSignature(uint16_t v) { big_endian::PutBe16(&bytes_[0], v); }
    void SetMapEntries(uint32_t v) { big_endian::PutBe32(&bytes_[4], v); }
    void SetFirst(uint32_t v) { big_endian::PutBe32(&bytes_[8], v); }
    void SetLength(uint32_t v) { big_endian::PutBe32(&bytes_[12], v); }
    // Zero-padded; a 32-byte name has no terminator, a longer one is cut to 32 bytes.
    void SetName(std::string_view name) {
        std::fill_n(&bytes_[16], kNameSize, 0);
        std::memcpy(&bytes_[16], name.data(), std::min(name.size(), kNameSize));
    }
    void SetType(const ApplePartitionType& type) {
        std::memcpy(&bytes_[48], type.Bytes().data(), ApplePartitionType::kSize);
    }
    void SetDataStart(uint32_t v) { big_endian::PutBe32(&bytes_[80], v); }
    void SetDataLength(uint32_t v) { big_endian::PutBe32(&bytes_[84], v); }
    void SetStatus(uint32_t v) { big_endian::PutBe32(&bytes_[88], v); }

private:
    std::array<uint8_t, kSize> bytes_;
};
static_assert(sizeof(MapEntry) == MapEntry::kSize);

}  // namespace Fdisk::ApplePT
