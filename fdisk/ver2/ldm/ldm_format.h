// The on-disk structures of a dynamic disk's LDM database: PRIVHEAD, TOCBLOCK, VMDB, KLOG and the
// 16-byte header of a VBLK slot. Every number is big-endian; PRIVHEAD and TOCBLOCK carry a 16-bit
// sum of their sector at offset 10.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/util/little_endian.h"

namespace Fdisk::Ldm {

inline constexpr uint32_t kSectorSize = 512;
inline constexpr uint64_t kPrivateRegionSize = 2048;
// Sector of the first PRIVHEAD copy on an MBR disk.
inline constexpr uint64_t kMbrPrivHeadSector = 6;
// Sectors of the database, relative to the private region's first sector.
inline constexpr uint64_t kTocSectors[4] = {1, 2, 2046, 2045};  // in read order
inline constexpr uint64_t kConfigStart = 17;
inline constexpr uint64_t kConfigSize = 1481;
inline constexpr uint64_t kLogStart = 1498;
inline constexpr uint64_t kLogSize = 224;
inline constexpr uint64_t kSecondPrivHead = 1856;
inline constexpr uint64_t kLastPrivHead = 2047;
// On a GPT disk the second PRIVHEAD copy lies this far before the metadata partition's end.
inline constexpr uint64_t kGptSecondPrivHeadBack = 192;

inline constexpr uint32_t kVblkSize = 128;
inline constexpr uint32_t kVblkHeaderSize = 16;
inline constexpr uint32_t kVblkDataSize = kVblkSize - kVblkHeaderSize;
inline constexpr uint32_t kSlotsPerSector = kSectorSize / kVblkSize;
// Slots 0 to 3 are the VMDB's sector.
inline constexpr uint32_t kFirstVblkSlot = 4;
inline constexpr uint32_t kNewHighestSlot = 5808;

// The 16-bit sum of a sector's 512 bytes without bytes 10 and 11.
uint16_t HeaderChecksum(const uint8_t* sector);

// A text field of a fixed size, NUL-padded: its characters up to the first NUL.
std::string GetFieldText(const uint8_t* field, size_t size);
// Stores text into a field of size bytes, NUL-padded, cutting what does not fit.
void PutFieldText(uint8_t* field, size_t size, const std::string& text);

// One sector of a header: the bytes and the accessors shared by the sector structures.
class HeaderSector : public big_endian::Record<kSectorSize> {
public:
    std::array<uint8_t, kSectorSize>& Bytes() { return bytes; }
    const std::array<uint8_t, kSectorSize>& Bytes() const { return bytes; }

    bool HasMagic(const char* magic) const { return HasText(0, magic); }
    uint16_t GetChecksum() const { return U16(0x0A); }
    // Recomputes the checksum at offset 10 (for PRIVHEAD and TOCBLOCK).
    void Seal() { SetU16(0x0A, HeaderChecksum(bytes.data())); }

protected:
    std::string GetText(size_t at, size_t size) const {
        return GetFieldText(bytes.data() + at, size);
    }
    void PutText(size_t at, size_t size, const std::string& text) {
        PutFieldText(bytes.data() + at, size, text);
    }
    void PutMagic(const char* magic) { std::memcpy(bytes.data(), magic, std::strlen(magic)); }
};

class PrivHead : public HeaderSector {
public:
    static constexpr const char* kMagic = "PRIVHEAD";
    static constexpr size_t kGuidSize = 64;
    static constexpr size_t kNameSize = 31;

    bool IsValid() const { return HasMagic(kMagic); }
    uint16_t GetVersionMajor() const { return U16(0x0C); }
    uint16_t GetVersionMinor() const { return U16(0x0E); }
    uint64_t GetTimeStamp() const { return U64(0x10); }
    uint64_t GetSequence() const { return U64(0x18); }
    uint64_t GetLastCopy() const { return U64(0x20); }
    uint64_t GetSecondCopy() const { return U64(0x28); }
    std::string GetDiskGuid() const { return GetText(0x30, kGuidSize); }
    std::string GetHostGuid() const { return GetText(0x70, kGuidSize); }
    std::string GetGroupGuid() const { return GetText(0xB0, kGuidSize); }
    std::string GetGroupName() const { return GetText(0xF0, kNameSize); }
    uint64_t GetPublicStart() const { return U64(0x11B); }
    uint64_t GetPublicSize() const { return U64(0x123); }
    uint64_t GetPrivateStart() const { return U64(0x12B); }
    uint64_t GetPrivateSize() const { return U64(0x133); }
    uint64_t GetConfigSize() const { return U64(0x153); }
    uint64_t GetLogSize() const { return U64(0x15B); }

    void SetMagic() { PutMagic(kMagic); }
    void SetVersion(uint16_t major, uint16_t minor) { SetU16(0x0C, major), SetU16(0x0E, minor); }
    void SetTimeStamp(uint64_t v) { SetU64(0x10, v); }
    void SetSequence(uint64_t v) { SetU64(0x18, v); }
    void SetLastCopy(uint64_t v) { SetU64(0x20, v); }
    void SetSecondCopy(uint64_t v) { SetU64(0x28, v); }
    void SetDiskGuid(const std::string& t) { PutText(0x30, kGuidSize, t); }
    void SetHostGuid(const std::string& t) { PutText(0x70, kGuidSize, t); }
    void SetGroupGuid(const std::string& t) { PutText(0xB0, kGuidSize, t); }
    void SetGroupName(const std::string& t) { PutText(0xF0, kNameSize, t); }
    void SetPublic(uint64_t start, uint64_t size) { SetU64(0x11B, start), SetU64(0x123, size); }
    void SetPrivate(uint64_t start, uint64_t size) { SetU64(0x12B, start), SetU64(0x133, size); }
    // The constant fields of a PRIVHEAD the database layer creates, with the area sizes.
    void SetConstants() {
        SetU32(0x10F, 512);
        SetU64(0x13B, 2);
        SetU64(0x143, 2045);
        SetU32(0x14B, 1);
        SetU32(0x14F, 1);
        SetU64(0x153, kConfigSize);
        SetU64(0x15B, kLogSize);
    }
};

class TocBlock : public HeaderSector {
public:
    static constexpr const char* kMagic = "TOCBLOCK";
    static constexpr size_t kEntries = 2;
    static constexpr size_t kNameSize = 10;
    // The flags both entries carry.
    static constexpr uint8_t kEntryFlags[8] = {0x00, 0x06, 0x00, 0x01, 0, 0, 0, 0};

    bool IsValid() const { return HasMagic(kMagic); }
    uint64_t GetSequence() const { return U64(0x0C); }
    std::string GetEntryName(size_t i) const { return GetText(Entry(i) + 2, kNameSize); }
    uint64_t GetEntryStart(size_t i) const { return U64(Entry(i) + 12); }
    uint64_t GetEntrySize(size_t i) const { return U64(Entry(i) + 20); }

    void SetMagic() { PutMagic(kMagic); }
    void SetSequence(uint64_t v) { SetU64(0x0C, v); }
    void SetEntry(size_t i, const std::string& name, uint64_t start, uint64_t size) {
        PutText(Entry(i) + 2, kNameSize, name);
        SetU64(Entry(i) + 12, start);
        SetU64(Entry(i) + 20, size);
        std::memcpy(Bytes().data() + Entry(i) + 28, kEntryFlags, sizeof kEntryFlags);
    }

private:
    static size_t Entry(size_t i) { return 0x22 + 34 * i; }
};

class Vmdb : public HeaderSector {
public:
    static constexpr const char* kMagic = "VMDB";
    // The system keeps a group's VMDB in a buffer of this size and writes its first sector.
    static constexpr size_t kBufferSize = 528;

    bool IsValid() const { return HasMagic(kMagic); }
    uint32_t GetHighestSlot() const { return U32(0x04); }
    uint32_t GetVblkSize() const { return U32(0x08); }
    uint32_t GetFirstVblkOffset() const { return U32(0x0C); }
    uint16_t GetState() const { return U16(0x10); }
    uint16_t GetVersionMajor() const { return U16(0x12); }
    uint16_t GetVersionMinor() const { return U16(0x14); }
    std::string GetGroupName() const { return GetText(0x16, 31); }
    std::string GetGroupGuid() const { return GetText(0x35, 64); }
    uint64_t GetTransactionId() const { return U64(0x75); }
    uint64_t GetTransactionId2() const { return U64(0x7D); }
    uint32_t GetVolumeCount() const { return U32(0x85); }
    uint32_t GetComponentCount() const { return U32(0x89); }
    uint32_t GetPartitionCount() const { return U32(0x8D); }
    uint32_t GetDiskCount() const { return U32(0x91); }
    uint64_t GetTimeStamp() const { return U64(0xBD); }

    void SetMagic() { PutMagic(kMagic); }
    void SetHighestSlot(uint32_t v) { SetU32(0x04, v); }
    void SetLayout() { SetU32(0x08, kVblkSize), SetU32(0x0C, kSectorSize); }
    void SetState(uint16_t v) { SetU16(0x10, v); }
    void SetVersion(uint16_t major, uint16_t minor) { SetU16(0x12, major), SetU16(0x14, minor); }
    void SetGroupName(const std::string& t) { PutText(0x16, 31, t); }
    void SetGroupGuid(const std::string& t) { PutText(0x35, 64, t); }
    void SetTransactionId(uint64_t v) { SetU64(0x75, v), SetU64(0x7D, v); }
    void SetCounts(uint32_t volumes, uint32_t components, uint32_t partitions, uint32_t disks) {
        SetU32(0x85, volumes), SetU32(0x89, components), SetU32(0x8D, partitions);
        SetU32(0x91, disks);
        SetU32(0xA1, volumes), SetU32(0xA5, components), SetU32(0xA9, partitions);
    }
    void SetTimeStamp(uint64_t v) { SetU64(0xBD, v); }
};

class Klog : public HeaderSector {
public:
    static constexpr const char* kMagic = "KLOG";

    bool IsValid() const { return HasMagic(kMagic); }
    uint32_t GetIndex() const { return U32(0x14); }
    uint8_t GetStoreMark() const { return Data()[0x18]; }
    uint64_t GetPreviousTransaction() const { return U64(0x19); }
    uint64_t GetTransaction() const { return U64(0x21); }

    // A KLOG sector of the log area: magic, 2, its index, the store mark and the transaction.
    void Set(uint32_t index, uint8_t mark, uint64_t transaction) {
        Bytes().fill(0);
        PutMagic(kMagic);
        SetU32(0x10, 2);
        SetU32(0x14, index);
        Bytes()[0x18] = mark;
        SetU64(0x19, transaction - 1);
        SetU64(0x21, transaction);
    }
};

static_assert(sizeof(PrivHead) == kSectorSize);
static_assert(sizeof(TocBlock) == kSectorSize);
static_assert(sizeof(Vmdb) == kSectorSize);
static_assert(sizeof(Klog) == kSectorSize);

// The 16-byte header that starts every 128-byte VBLK slot.
struct VblkHeader : big_endian::Record<kVblkHeaderSize> {
    static constexpr const char* kMagic = "VBLK";

    static VblkHeader From(const uint8_t* slot) {
        VblkHeader h;
        std::memcpy(h.bytes.data(), slot, kVblkHeaderSize);
        return h;
    }
    bool IsValid() const { return std::memcmp(bytes.data(), kMagic, 4) == 0; }
    uint32_t GetSequence() const { return U32(4); }
    uint32_t GetGroup() const { return U32(8); }
    uint16_t GetFragment() const { return U16(12); }
    uint16_t GetFragmentCount() const { return U16(14); }

    void Set(uint32_t sequence, uint32_t group, uint16_t fragment, uint16_t count) {
        std::memcpy(bytes.data(), kMagic, 4);
        SetU32(4, sequence);
        SetU32(8, group);
        SetU16(12, fragment);
        SetU16(14, count);
    }
    void WriteTo(uint8_t* slot) const { std::memcpy(slot, bytes.data(), kVblkHeaderSize); }
};
static_assert(sizeof(VblkHeader) == kVblkHeaderSize);

// Where slot i of the config area lies: the sector relative to the config start and the byte.
inline uint64_t SlotSector(uint32_t slot) {
    return slot / kSlotsPerSector;
}
inline uint32_t SlotOffset(uint32_t slot) {
    return (slot % kSlotsPerSector) * kVblkSize;
}

// GUID text of the LDM records: lower-case, from the bytes 3 2 1 0 - 5 4 - 7 6 - 8 9 - 10..15.
std::string LdmGuidText(const uint8_t* bytes);

}  // namespace Fdisk::Ldm
