// The on-disk format of the GUID partition table: the 92-byte header and the 128-byte partition
// entry, all integers little-endian, with accessors over their bytes. The GPT table code and
// every other reader of these structures use this declaration.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/util/guid.h"
#include "fdisk/ver2/byte_order.h"

namespace Fdisk::Gpt {

// The bytes of a partition array that this system writes: 128 entries of 128 bytes.
inline constexpr uint32_t kArrayBytes = 16384;
inline constexpr uint32_t kDefaultEntryCount = 128;
inline constexpr uint32_t kRevision = 0x00010000;
inline constexpr std::string_view kSignature = "EFI PART";

class GptHeader {
public:
    static constexpr uint32_t kSize = 92;

    GptHeader() { bytes_.fill(0); }

    std::array<uint8_t, kSize>& Bytes() { return bytes_; }
    const std::array<uint8_t, kSize>& Bytes() const { return bytes_; }

    bool HasSignature() const {
        return std::memcmp(bytes_.data(), kSignature.data(), kSignature.size()) == 0;
    }
    void SetSignature() { std::memcpy(bytes_.data(), kSignature.data(), kSignature.size()); }

    uint32_t GetRevision() const { return Get32(8); }
    uint32_t GetHeaderSize() const { return Get32(12); }
    uint32_t GetHeaderCrc() const { return Get32(16); }
    uint64_t GetMyLba() const { return Get64(24); }
    uint64_t GetAlternateLba() const { return Get64(32); }
    uint64_t GetFirstUsableLba() const { return Get64(40); }
    uint64_t GetLastUsableLba() const { return Get64(48); }
    Common::Guid GetDiskGuid() const {
        Common::Guid guid;
        std::memcpy(guid.bytes, bytes_.data() + 56, sizeof guid.bytes);
        return guid;
    }
    uint64_t GetEntryLba() const { return Get64(72); }
    uint32_t GetEntryCount() const { return Get32(80); }
    uint32_t GetEntrySize() const { return Get32(84); }
    uint32_t GetArrayCrc() const { return Get32(88); }

    void SetRevision(uint32_t v) { Put32(8, v); }
    void SetHeaderSize(uint32_t v) { Put32(12, v); }
    void SetHeaderCrc(uint32_t v) { Put32(16, v); }
    void SetReserved(uint32_t v) { Put32(20, v); }
    void SetMyLba(uint64_t v) { Put64(24, v); }
    void SetAlternateLba(uint64_t v) { Put64(32, v); }
    void SetFirstUsableLba(uint64_t v) { Put64(40, v); }
    void SetLastUsableLba(uint64_t v) { Put64(48, v); }
    void SetDiskGuid(const Common::Guid& guid) {
        std::memcpy(bytes_.data() + 56, guid.bytes, sizeof guid.bytes);
    }
    void SetEntryLba(uint64_t v) { Put64(72, v); }
    void SetEntryCount(uint32_t v) { Put32(80, v); }
    void SetEntrySize(uint32_t v) { Put32(84, v); }
    void SetArrayCrc(uint32_t v) { Put32(88, v); }

    // The bytes of the partition array the header describes (entry count x entry size).
    uint64_t GetArrayBytes() const { return uint64_t{GetEntryCount()} * GetEntrySize(); }

private:
    uint32_t Get32(size_t at) const { return GetLittleEndian32(bytes_.data() + at); }
    uint64_t Get64(size_t at) const { return GetLittleEndian64(bytes_.data() + at); }
    void Put32(size_t at, uint32_t v) { PutLittleEndian32(bytes_.data() + at, v); }
    void Put64(size_t at, uint64_t v) { PutLittleEndian64(bytes_.data() + at, v); }

    std::array<uint8_t, kSize> bytes_;
};
static_assert(sizeof(GptHeader) == GptHeader::kSize);

class GptEntry {
public:
    static constexpr uint32_t kSize = 128;
    // The name field: 36 UTF-16LE code units.
    static constexpr size_t kNameUnits = 36;
    // Attribute bit 0: the platform requires the partition.
    static constexpr uint64_t kRequiredAttribute = 1;

    GptEntry() { bytes_.fill(0); }

    std::array<uint8_t, kSize>& Bytes() { return bytes_; }
    const std::array<uint8_t, kSize>& Bytes() const { return bytes_; }

    Common::Guid GetTypeGuid() const { return GuidAt(0); }
    Common::Guid GetUniqueGuid() const { return GuidAt(16); }
    uint64_t GetFirstLba() const { return GetLittleEndian64(bytes_.data() + 32); }
    uint64_t GetLastLba() const { return GetLittleEndian64(bytes_.data() + 40); }
    uint64_t GetAttributes() const { return GetLittleEndian64(bytes_.data() + 48); }
    // The name up to its first zero code unit (all 36 units when there is none).
    std::u16string GetName() const {
        std::u16string name;
        for (size_t i = 0; i < kNameUnits; ++i) {
            const char16_t unit =
                static_cast<char16_t>(GetLittleEndian16(bytes_.data() + 56 + 2 * i));
            if (unit == 0)
                break;
            name.push_back(unit);
        }
        return name;
    }

    void SetTypeGuid(const Common::Guid& guid) { PutGuid(0, guid); }
    void SetUniqueGuid(const Common::Guid& guid) { PutGuid(16, guid); }
    void SetFirstLba(uint64_t v) { PutLittleEndian64(bytes_.data() + 32, v); }
    void SetLastLba(uint64_t v) { PutLittleEndian64(bytes_.data() + 40, v); }
    void SetAttributes(uint64_t v) { PutLittleEndian64(bytes_.data() + 48, v); }
    // The first 36 code units of the name, then a zero unit when it is shorter; the rest of the
    // field is cleared.
    void SetName(std::u16string_view name) {
        std::memset(bytes_.data() + 56, 0, 2 * kNameUnits);
        for (size_t i = 0; i < name.size() && i < kNameUnits; ++i)
            PutLittleEndian16(bytes_.data() + 56 + 2 * i, static_cast<uint16_t>(name[i]));
    }

    // An unused slot of the array: all 128 bytes zero.
    bool IsUnused() const {
        for (const uint8_t b : bytes_) {
            if (b != 0)
                return false;
        }
        return true;
    }

private:
    Common::Guid GuidAt(size_t at) const {
        Common::Guid guid;
        std::memcpy(guid.bytes, bytes_.data() + at, sizeof guid.bytes);
        return guid;
    }
    void PutGuid(size_t at, const Common::Guid& guid) {
        std::memcpy(bytes_.data() + at, guid.bytes, sizeof guid.bytes);
    }

    std::array<uint8_t, kSize> bytes_;
};
static_assert(sizeof(GptEntry) == GptEntry::kSize);

}  // namespace Fdisk::Gpt
