// The partition-table sector of the MBR family: the master boot record in sector 0 and the
// extended boot records (EBRs) of the extended-partition chain share one 512-byte layout. On a
// device with larger sectors the table is the first 512 bytes of the sector.
//
//   0x000  426 bytes  boot code (sector 0); zeros in the EBRs this system writes
//   0x1AA   14 bytes  hidden-type block: the real types of partitions their type byte hides
//   0x1B8    4 bytes  disk signature, kept as read
//   0x1BC    2 bytes  kept as read
//   0x1BE   4 x 16    partition entries, slots 0 to 3
//   0x1FE    2 bytes  signature 0xAA55
//
// Every multi-byte number is little-endian. These are the one declaration of the format: the
// partition-scheme driver and the disk-administration layer both read tables through them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/util/little_endian.h"

namespace Fdisk::Mbr {

inline constexpr uint32_t kTableSectorSize = 512;
inline constexpr uint32_t kSlotCount = 4;
inline constexpr uint16_t kTableSignature = 0xAA55;

// One 16-byte partition entry. A slot is free when its type byte and its start field are 0.
struct RawEntry : little_endian::Record<16> {
    static constexpr size_t kSize = 16;
    static constexpr size_t kStatusAt = 0;
    static constexpr size_t kFirstChsAt = 1;  // CHS address of the first sector, 3 bytes
    static constexpr size_t kTypeAt = 4;
    static constexpr size_t kLastChsAt = 5;  // CHS address of the last sector, 3 bytes
    static constexpr size_t kStartAt = 8;
    static constexpr size_t kCountAt = 12;

    uint8_t Status() const { return bytes[kStatusAt]; }
    void SetStatus(uint8_t status) { bytes[kStatusAt] = status; }
    uint8_t Type() const { return bytes[kTypeAt]; }
    void SetType(uint8_t type) { bytes[kTypeAt] = type; }
    // The first sector: absolute in the MBR, relative in an EBR.
    uint32_t Start() const { return U32(kStartAt); }
    void SetStart(uint32_t start) { SetU32(kStartAt, start); }
    uint32_t Count() const { return U32(kCountAt); }
    void SetCount(uint32_t count) { SetU32(kCountAt, count); }
    bool IsFree() const { return Type() == 0 && Start() == 0; }

    // The two 4-byte groups of a byte followed by a packed CHS address (the status byte with the
    // first sector's address, the type byte with the last sector's), as the CHS packing takes them.
    std::span<uint8_t, 4> FirstChsGroup() { return std::span<uint8_t, 4>(&bytes[kStatusAt], 4); }
    std::span<uint8_t, 4> LastChsGroup() { return std::span<uint8_t, 4>(&bytes[kTypeAt], 4); }
    std::span<const uint8_t, 4> FirstChsGroup() const {
        return std::span<const uint8_t, 4>(&bytes[kStatusAt], 4);
    }
    std::span<const uint8_t, 4> LastChsGroup() const {
        return std::span<const uint8_t, 4>(&bytes[kTypeAt], 4);
    }

    bool operator==(const RawEntry&) const = default;
};
static_assert(sizeof(RawEntry) == RawEntry::kSize);

// The hidden-type block at 0x1AA: one byte per slot with the real type of a partition whose type
// byte does not show it (0 for none), a checksum that makes the 14 bytes add up to 0 modulo 256,
// and the 16-bit value 14 at its end. The other bytes are kept as read.
struct HiddenTypeBlock : little_endian::Record<14> {
    static constexpr size_t kSize = 14;
    static constexpr size_t kTypesAt = 4;
    static constexpr size_t kChecksumAt = 11;
    static constexpr size_t kMarkerAt = 12;
    static constexpr uint16_t kMarker = 14;

    uint8_t RecordedType(uint32_t slot) const { return bytes[kTypesAt + slot]; }
    void SetRecordedType(uint32_t slot, uint8_t type) { bytes[kTypesAt + slot] = type; }
    uint16_t Marker() const { return U16(kMarkerAt); }
    uint8_t Checksum() const { return bytes[kChecksumAt]; }
    // The boot entry the block also names: the sector to start (bytes 0-3), its BIOS drive
    // (byte 8, bit 7 set when the block names one) and two further bytes (9 and 10).
    static constexpr size_t kBootSectorAt = 0;
    static constexpr size_t kBootDriveAt = 8;
    static constexpr size_t kBootExtraAt = 9;
    uint32_t BootSector() const { return U32(kBootSectorAt); }
    uint8_t BootDrive() const { return bytes[kBootDriveAt]; }
    uint8_t BootExtra(uint32_t i) const { return bytes[kBootExtraAt + i]; }
    // Sets the boot entry and seals the block.
    void SetBootEntry(uint32_t sector, uint8_t drive, uint8_t extra0, uint8_t extra1);
    // The marker is 14 and the bytes add up to 0.
    bool IsValid() const;
    // Makes the block valid: writes the marker and the checksum. A block that was not valid
    // recorded nothing, so its four type bytes are cleared first; whatever stood there was not
    // a type and must not be read as one later.
    void Seal();
    // Seals the block with the slot's byte set to type.
    void Record(uint32_t slot, uint8_t type);

    bool operator==(const HiddenTypeBlock&) const = default;

private:
    void UpdateChecksum();
};
static_assert(sizeof(HiddenTypeBlock) == HiddenTypeBlock::kSize);

// Two older forms of the block, which are read but never written. Form B: 16 bytes from 0x1A8
// that add up to 0 modulo 256 and end with the 16-bit value 16: the real types of slots 0 to 3,
// the boot drive (bit 7 set when the block names a boot entry) and the boot sector.
struct HiddenTypeBlockB : little_endian::Record<16> {
    static constexpr size_t kSize = 16;
    static constexpr size_t kOffsetInSector = 0x1A8;
    static constexpr size_t kTypesAt = 0;
    static constexpr size_t kBootDriveAt = 4;
    static constexpr size_t kBootSectorAt = 5;
    static constexpr size_t kMarkerAt = 14;
    static constexpr uint16_t kMarker = 16;

    // The block of the first 512 bytes of a sector.
    static HiddenTypeBlockB FromSector(const uint8_t* sector);
    uint8_t RecordedType(uint32_t slot) const { return bytes[kTypesAt + slot]; }
    uint8_t BootDrive() const { return bytes[kBootDriveAt]; }
    uint32_t BootSector() const { return U32(kBootSectorAt); }
    bool IsValid() const;
};
static_assert(sizeof(HiddenTypeBlockB) == HiddenTypeBlockB::kSize);

// Form C: no types and no checksum; the 16-bit value 0x5678 at 0x1AC, then the boot drive (bit 7
// set when the block names a boot entry) and the packed CHS address of the boot sector, the two
// as an entry's status byte and first-sector address stand.
struct HiddenTypeBlockC : little_endian::Record<6> {
    static constexpr size_t kSize = 6;
    static constexpr size_t kOffsetInSector = 0x1AC;
    static constexpr size_t kMarkAt = 0;
    static constexpr uint16_t kMark = 0x5678;
    static constexpr size_t kBootDriveAt = 2;

    static HiddenTypeBlockC FromSector(const uint8_t* sector);
    bool IsMarked() const { return U16(kMarkAt) == kMark; }
    uint8_t BootDrive() const { return bytes[kBootDriveAt]; }
    // The drive byte and the three bytes of the address, as the CHS packing takes them.
    std::span<const uint8_t, 4> BootChsGroup() const {
        return std::span<const uint8_t, 4>(&bytes[kBootDriveAt], 4);
    }
};
static_assert(sizeof(HiddenTypeBlockC) == HiddenTypeBlockC::kSize);

// Bytes 0x1AA to 0x1FF of a table sector: what the system keeps of every table it reads.
struct TableImage {
    static constexpr size_t kSize = 86;
    static constexpr size_t kOffsetInSector = 0x1AA;

    HiddenTypeBlock hidden;
    std::array<uint8_t, 4> diskSignature{};
    std::array<uint8_t, 2> reserved{};
    std::array<RawEntry, kSlotCount> entries{};
    std::array<uint8_t, 2> signature{};

    // All zeros with the table signature: the table of a new EBR.
    static TableImage Fresh();
    uint16_t Signature() const { return little_endian::GetLe16(signature.data()); }
    bool HasSignature() const { return Signature() == kTableSignature; }

    bool operator==(const TableImage&) const = default;
};
static_assert(sizeof(TableImage) == TableImage::kSize);
static_assert(offsetof(TableImage, diskSignature) == 0x1B8 - TableImage::kOffsetInSector);
static_assert(offsetof(TableImage, entries) == 0x1BE - TableImage::kOffsetInSector);
static_assert(offsetof(TableImage, signature) == 0x1FE - TableImage::kOffsetInSector);

// The whole 512-byte table sector.
struct TableSector {
    static constexpr size_t kBootCodeSize = TableImage::kOffsetInSector;

    std::array<uint8_t, kBootCodeSize> bootCode{};
    TableImage table;

    // The first 512 bytes of a sector as a table sector, and back.
    static TableSector FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* bytes) const;

    bool operator==(const TableSector&) const = default;
};
static_assert(sizeof(TableSector) == kTableSectorSize);
static_assert(offsetof(TableSector, table) == TableImage::kOffsetInSector);

}  // namespace Fdisk::Mbr
