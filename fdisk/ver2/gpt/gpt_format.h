// The on-disk format of the GUID partition table: the 92-byte header and the 128-byte partition
// entry, all integers little-endian, with accessors over their bytes. The GPT table code and
// every other reader of these structures use this declaration.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/util/guid.h"
#include "common/util/little_endian.h"

namespace Fdisk::Gpt {

// The bytes of a partition array that this system writes: 128 entries of 128 bytes.
inline constexpr uint32_t kArrayBytes = 16384;
inline constexpr uint32_t kDefaultEntryCount = 128;
inline constexpr uint32_t kRevision = 0x00010000;
inline constexpr std::string_view kSignature = "EFI PART";

class GptHeader : public little_endian::Record<92> {
public:
    static constexpr uint32_t kSize = 92;

    std::array<uint8_t, kSize>& Bytes() { return bytes; }
    const std::array<uint8_t, kSize>& Bytes() const { return bytes; }

    bool HasSignature() const {
        return std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) == 0;
    }
    void SetSignature() { std::memcpy(bytes.data(), kSignature.data(), kSignature.size()); }

    uint32_t GetRevision() const { return U32(8); }
    uint32_t GetHeaderSize() const { return U32(12); }
    uint32_t GetHeaderCrc() const { return U32(16); }
    uint64_t GetMyLba() const { return U64(24); }
    uint64_t GetAlternateLba() const { return U64(32); }
    uint64_t GetFirstUsableLba() const { return U64(40); }
    uint64_t GetLastUsableLba() const { return U64(48); }
    Common::Guid GetDiskGuid() const {
        Common::Guid guid;
        std::memcpy(guid.bytes, bytes.data() + 56, sizeof guid.bytes);
        return guid;
    }
    uint64_t GetEntryLba() const { return U64(72); }
    uint32_t GetEntryCount() const { return U32(80); }
    uint32_t GetEntrySize() const { return U32(84); }
    uint32_t GetArrayCrc() const { return U32(88); }

    void SetRevision(uint32_t v) { SetU32(8, v); }
    void SetHeaderSize(uint32_t v) { SetU32(12, v); }
    void SetHeaderCrc(uint32_t v) { SetU32(16, v); }
    void SetReserved(uint32_t v) { SetU32(20, v); }
    void SetMyLba(uint64_t v) { SetU64(24, v); }
    void SetAlternateLba(uint64_t v) { SetU64(32, v); }
    void SetFirstUsableLba(uint64_t v) { SetU64(40, v); }
    void SetLastUsableLba(uint64_t v) { SetU64(48, v); }
    void SetDiskGuid(const Common::Guid& guid) {
        std::memcpy(bytes.data() + 56, guid.bytes, sizeof guid.bytes);
    }
    void SetEntryLba(uint64_t v) { SetU64(72, v); }
    void SetEntryCount(uint32_t v) { SetU32(80, v); }
    void SetEntrySize(uint32_t v) { SetU32(84, v); }
    void SetArrayCrc(uint32_t v) { SetU32(88, v); }

    // The bytes of the partition array the header describes (entry count x entry size).
    uint64_t GetArrayBytes() const { return uint64_t{GetEntryCount()} * GetEntrySize(); }

private:
};
static_assert(sizeof(GptHeader) == GptHeader::kSize);

class GptEntry : public little_endian::Record<128> {
public:
    static constexpr uint32_t kSize = 128;
    // The name field: 36 UTF-16LE code units.
    static constexpr size_t kNameUnits = 36;
    // Attribute bit 0: the platform requires the partition.
    static constexpr uint64_t kRequiredAttribute = 1;

    std::array<uint8_t, kSize>& Bytes() { return bytes; }
    const std::array<uint8_t, kSize>& Bytes() const { return bytes; }

    Common::Guid GetTypeGuid() const { return GuidAt(0); }
    Common::Guid GetUniqueGuid() const { return GuidAt(16); }
    uint64_t GetFirstLba() const { return U64(32); }
    uint64_t GetLastLba() const { return U64(40); }
    uint64_t GetAttributes() const { return U64(48); }
    // The name up to its first zero code unit (all 36 units when there is none).
    std::u16string GetName() const {
        std::u16string name;
        for (size_t i = 0; i < kNameUnits; ++i) {
            const char16_t unit = static_cast<char16_t>(U16(56 + 2 * i));
            if (unit == 0)
                break;
            name.push_back(unit);
        }
        return name;
    }

    void SetTypeGuid(const Common::Guid& guid) { PutGuid(0, guid); }
    void SetUniqueGuid(const Common::Guid& guid) { PutGuid(16, guid); }
    void SetFirstLba(uint64_t v) { SetU64(32, v); }
    void SetLastLba(uint64_t v) { SetU64(40, v); }
    void SetAttributes(uint64_t v) { SetU64(48, v); }
    // The first 36 code units of the name, then a zero unit when it is shorter; the rest of the
    // field is cleared.
    void SetName(std::u16string_view name) {
        std::memset(bytes.data() + 56, 0, 2 * kNameUnits);
        for (size_t i = 0; i < name.size() && i < kNameUnits; ++i)
            SetU16(56 + 2 * i, static_cast<uint16_t>(name[i]));
    }

    // An unused slot of the array: all 128 bytes zero.
    bool IsUnused() const {
        for (const uint8_t b : bytes) {
            if (b != 0)
                return false;
        }
        return true;
    }

private:
    Common::Guid GuidAt(size_t at) const {
        Common::Guid guid;
        std::memcpy(guid.bytes, bytes.data() + at, sizeof guid.bytes);
        return guid;
    }
    void PutGuid(size_t at, const Common::Guid& guid) {
        std::memcpy(bytes.data() + at, guid.bytes, sizeof guid.bytes);
    }
};
static_assert(sizeof(GptEntry) == GptEntry::kSize);

}  // namespace Fdisk::Gpt
