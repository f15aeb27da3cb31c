// The on-disk formats of Linux MD superblocks, all integers little-endian, with accessors over
// their bytes: the 4096-byte record of version 0.90 (near the end of a member) with its 128-byte
// disk descriptors, and the version 1.x record (a 256-byte header and a table of 16-bit device
// roles, at the end of the member for 1.0, at its start for 1.1, 4 KiB in for 1.2). Every reader
// and writer of MD superblocks uses these declarations; the checksums are in md_checksum.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

namespace Fdisk::MD {

inline constexpr uint32_t kMagic = 0xA92B4EFC;
// The bytes read and written at a superblock's position, whatever its version.
inline constexpr uint32_t kAreaBytes = 4096;
// Positions and sizes are counted in sectors of 512 bytes, relative to the member partition.
inline constexpr uint32_t kUnitBytes = 512;

// Version 0.90: 4096 bytes. Descriptor k (k = 0 to 26) lies at 512 + 128 k; the member's own
// descriptor at 3968, which is where a descriptor 27 would lie.
class Super90Record : public little_endian::Record<kAreaBytes> {
public:
    static constexpr uint32_t kSize = kAreaBytes;
    static constexpr uint32_t kMajor = 0;
    static constexpr uint32_t kMinor = 90;
    // Descriptors in the table; raid disks above this make a record invalid.
    static constexpr uint32_t kDescriptors = 27;
    static constexpr uint32_t kOwnDescriptor = kDescriptors;
    static constexpr size_t kChecksumOffset = 152;
    static constexpr size_t kDescriptorBase = 512;
    static constexpr size_t kDescriptorSize = 128;

    // Descriptor state bits.
    static constexpr uint32_t kStateFaulty = 1;
    static constexpr uint32_t kStateActive = 2;
    static constexpr uint32_t kStateSync = 4;
    static constexpr uint32_t kStateRemoved = 8;
    static constexpr uint32_t kStateActiveSync = kStateActive | kStateSync;        // 6
    static constexpr uint32_t kStateFaultyRemoved = kStateFaulty | kStateRemoved;  // 9

    uint32_t GetMagic() const { return U32(0); }
    uint32_t GetMajor() const { return U32(4); }
    uint32_t GetMinor() const { return U32(8); }
    uint32_t GetPatch() const { return U32(12); }
    // Word i (0 to 3) of the array UUID.
    uint32_t GetUuidWord(int i) const { return U32(UuidOffset(i)); }
    uint32_t GetCreationTime() const { return U32(24); }
    uint32_t GetLevel() const { return U32(28); }
    uint32_t GetSizeKiB() const { return U32(32); }
    uint32_t GetDisks() const { return U32(36); }
    uint32_t GetRaidDisks() const { return U32(40); }
    uint32_t GetUpdateTime() const { return U32(128); }
    uint32_t GetState() const { return U32(132); }
    uint32_t GetActiveDisks() const { return U32(136); }
    uint32_t GetWorkingDisks() const { return U32(140); }
    uint32_t GetFailedDisks() const { return U32(144); }
    uint32_t GetSpareDisks() const { return U32(148); }
    uint32_t GetChecksum() const { return U32(kChecksumOffset); }
    uint64_t GetEvents() const { return uint64_t{U32(160)} << 32 | U32(156); }
    uint64_t GetCheckpointEvents() const { return uint64_t{U32(168)} << 32 | U32(164); }
    uint32_t GetRecoveryCheckpoint() const { return U32(172); }
    uint32_t GetLayout() const { return U32(256); }
    uint32_t GetChunkBytes() const { return U32(260); }

    void SetMagic(uint32_t v) { SetU32(0, v); }
    void SetMajor(uint32_t v) { SetU32(4, v); }
    void SetMinor(uint32_t v) { SetU32(8, v); }
    void SetPatch(uint32_t v) { SetU32(12, v); }
    void SetUuidWord(int i, uint32_t v) { SetU32(UuidOffset(i), v); }
    void SetCreationTime(uint32_t v) { SetU32(24, v); }
    void SetLevel(uint32_t v) { SetU32(28, v); }
    void SetSizeKiB(uint32_t v) { SetU32(32, v); }
    void SetDisks(uint32_t v) { SetU32(36, v); }
    void SetRaidDisks(uint32_t v) { SetU32(40, v); }
    void SetUpdateTime(uint32_t v) { SetU32(128, v); }
    void SetState(uint32_t v) { SetU32(132, v); }
    void SetActiveDisks(uint32_t v) { SetU32(136, v); }
    void SetWorkingDisks(uint32_t v) { SetU32(140, v); }
    void SetFailedDisks(uint32_t v) { SetU32(144, v); }
    void SetSpareDisks(uint32_t v) { SetU32(148, v); }
    void SetChecksum(uint32_t v) { SetU32(kChecksumOffset, v); }
    void SetEvents(uint64_t v) { SetU32(156, static_cast<uint32_t>(v)), SetU32(160, v >> 32); }
    void SetCheckpointEvents(uint64_t v) {
        SetU32(164, static_cast<uint32_t>(v)), SetU32(168, v >> 32);
    }
    void SetRecoveryCheckpoint(uint32_t v) { SetU32(172, v); }
    void SetLayout(uint32_t v) { SetU32(256, v); }
    void SetChunkBytes(uint32_t v) { SetU32(260, v); }

    // Descriptor k: 0 to 26 for the table, kOwnDescriptor for the member's own one.
    uint32_t GetDescNumber(uint32_t k) const { return U32(Desc(k)); }
    uint32_t GetDescMajor(uint32_t k) const { return U32(Desc(k) + 4); }
    uint32_t GetDescMinor(uint32_t k) const { return U32(Desc(k) + 8); }
    uint32_t GetDescRaidSlot(uint32_t k) const { return U32(Desc(k) + 12); }
    uint32_t GetDescState(uint32_t k) const { return U32(Desc(k) + 16); }
    void SetDescNumber(uint32_t k, uint32_t v) { SetU32(Desc(k), v); }
    void SetDescMajor(uint32_t k, uint32_t v) { SetU32(Desc(k) + 4, v); }
    void SetDescMinor(uint32_t k, uint32_t v) { SetU32(Desc(k) + 8, v); }
    void SetDescRaidSlot(uint32_t k, uint32_t v) { SetU32(Desc(k) + 12, v); }
    void SetDescState(uint32_t k, uint32_t v) { SetU32(Desc(k) + 16, v); }
    // Copies the whole 128 bytes of descriptor from over descriptor to.
    void CopyDescriptor(uint32_t from, uint32_t to);

    static constexpr size_t Desc(uint32_t k) { return kDescriptorBase + kDescriptorSize * k; }

private:
    static constexpr size_t UuidOffset(int i) { return i == 0 ? 20 : 48 + 4 * size_t(i); }
};
static_assert(sizeof(Super90Record) == Super90Record::kSize);
static_assert(Super90Record::Desc(Super90Record::kOwnDescriptor) == 3968);

// Version 1.x: the 256-byte header and max-devices role entries behind it, kept with the rest of
// the 4096-byte area it was read from, so that a record stored back unchanged is the same bytes.
class Super1Record : public little_endian::Record<kAreaBytes> {
public:
    static constexpr uint32_t kHeaderSize = 256;
    static constexpr uint32_t kMajor = 1;
    // Role entries that fit into the area behind the header.
    static constexpr uint32_t kMaxDevices = (kAreaBytes - kHeaderSize) / 2;  // 1920
    static constexpr size_t kChecksumOffset = 216;
    // Feature bits: an internal write-intent bitmap, which moves no data.
    static constexpr uint32_t kFeatureBitmap = 0x1;
    // Role entries that are no place in the array.
    static constexpr uint16_t kRoleSpare = 0xFFFF;
    static constexpr uint16_t kRoleFaulty = 0xFFFE;

    uint32_t GetMagic() const { return U32(0); }
    uint32_t GetMajor() const { return U32(4); }
    uint32_t GetFeatureMap() const { return U32(8); }
    const uint8_t* GetUuid() const { return Data() + 16; }
    uint32_t GetLevel() const { return U32(72); }
    uint32_t GetLayout() const { return U32(76); }
    uint32_t GetChunkSectors() const { return U32(88); }
    uint32_t GetRaidDisks() const { return U32(92); }
    // Sectors of each member that the array uses; 0 for linear and RAID 0 arrays, whose members
    // give all their data area.
    uint64_t GetUsedSize() const { return U64(80); }
    uint64_t GetDataOffset() const { return U64(128); }
    // Sectors of this member's data area.
    uint64_t GetDataSize() const { return U64(136); }
    uint32_t GetDeviceNumber() const { return U32(160); }
    uint32_t GetChecksum() const { return U32(kChecksumOffset); }
    uint32_t GetMaxDevices() const { return U32(220); }
    // Role entry i; i must be below the max devices.
    uint16_t GetRole(uint32_t i) const { return U16(kHeaderSize + 2 * size_t(i)); }

    void SetMagic(uint32_t v) { SetU32(0, v); }
    void SetMajor(uint32_t v) { SetU32(4, v); }
    void SetFeatureMap(uint32_t v) { SetU32(8, v); }
    void SetUuid(const uint8_t* uuid);
    void SetLevel(uint32_t v) { SetU32(72, v); }
    void SetLayout(uint32_t v) { SetU32(76, v); }
    void SetChunkSectors(uint32_t v) { SetU32(88, v); }
    void SetRaidDisks(uint32_t v) { SetU32(92, v); }
    void SetUsedSize(uint64_t v) { SetU64(80, v); }
    void SetDataOffset(uint64_t v) { SetU64(128, v); }
    void SetDataSize(uint64_t v) { SetU64(136, v); }
    void SetDeviceNumber(uint32_t v) { SetU32(160, v); }
    void SetChecksum(uint32_t v) { SetU32(kChecksumOffset, v); }
    void SetMaxDevices(uint32_t v) { SetU32(220, v); }
    // Times: seconds since 1970 in the low 40 bits.
    void SetCreationTime(uint64_t v) { SetU64(64, v); }
    void SetSuperOffset(uint64_t v) { SetU64(144, v); }
    void SetRecoveryOffset(uint64_t v) { SetU64(152, v); }
    void SetDeviceUuid(const uint8_t* uuid);
    void SetUpdateTime(uint64_t v) { SetU64(192, v); }
    void SetEvents(uint64_t v) { SetU64(200, v); }
    // Sectors of the array known to be in sync; all of them when the array is clean.
    void SetResyncOffset(uint64_t v) { SetU64(208, v); }
    uint64_t GetSuperOffset() const { return U64(144); }
    uint64_t GetResyncOffset() const { return U64(208); }
    void SetRole(uint32_t i, uint16_t v) { SetU16(kHeaderSize + 2 * size_t(i), v); }

    // The bytes the checksum covers: the header and the role table (max devices at most 1920).
    uint32_t GetImageSize() const { return kHeaderSize + 2 * GetMaxDevices(); }
};
static_assert(sizeof(Super1Record) == kAreaBytes);

}  // namespace Fdisk::MD
