// The on-disk records of FAT12/16/32 volumes, declared once: the boot sector fields the driver
// reads, the FAT32 FSInfo sector, the 32-byte short directory entry and the long-name entry.
// Every multi-byte field is little-endian; the records are views (little_endian::View) over the
// bytes of a cached sector run and never copy them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

namespace FatFormat {

inline constexpr uint16_t kSectorSignature = 0xAA55;
inline constexpr uint32_t kFsInfoLeadSignature = 0x41615252;
inline constexpr uint32_t kFsInfoStructSignature = 0x61417272;
inline constexpr uint32_t kEntrySize = 32;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFF;

// Offsets of the boot sector fields that are read.
struct BootSector : little_endian::View {
    static constexpr size_t kJumpAt = 0;
    static constexpr size_t kBytesPerSectorAt = 11;
    static constexpr size_t kSectorsPerClusterAt = 13;
    static constexpr size_t kReservedSectorsAt = 14;
    static constexpr size_t kFatCountAt = 16;
    static constexpr size_t kRootEntriesAt = 17;
    static constexpr size_t kTotalSectors16At = 19;
    static constexpr size_t kSectorsPerFat16At = 22;
    static constexpr size_t kTotalSectors32At = 32;
    static constexpr size_t kSectorsPerFat32At = 36;
    static constexpr size_t kExtendedFlagsAt = 40;
    static constexpr size_t kVersionAt = 42;
    static constexpr size_t kLabel16At = 43;
    static constexpr size_t kRootClusterAt = 44;
    static constexpr size_t kFsInfoSectorAt = 48;
    static constexpr size_t kBackupBootAt = 50;
    static constexpr size_t kLabel32At = 71;
    static constexpr size_t kSignatureAt = 510;
    static constexpr size_t kLabelLength = 11;
    static constexpr size_t kSize = 512;

    uint8_t Jump() const { return U8(kJumpAt); }
    uint16_t BytesPerSector() const { return U16(kBytesPerSectorAt); }
    uint8_t SectorsPerCluster() const { return U8(kSectorsPerClusterAt); }
    uint16_t ReservedSectors() const { return U16(kReservedSectorsAt); }
    int8_t FatCount() const { return static_cast<int8_t>(U8(kFatCountAt)); }
    uint16_t RootEntries() const { return U16(kRootEntriesAt); }
    uint16_t TotalSectors16() const { return U16(kTotalSectors16At); }
    uint16_t SectorsPerFat16() const { return U16(kSectorsPerFat16At); }
    uint32_t TotalSectors32() const { return U32(kTotalSectors32At); }
    uint32_t SectorsPerFat32() const { return U32(kSectorsPerFat32At); }
    uint16_t ExtendedFlags() const { return U16(kExtendedFlagsAt); }
    uint16_t Version() const { return U16(kVersionAt); }
    uint32_t RootCluster() const { return U32(kRootClusterAt); }
    uint16_t FsInfoSector() const { return U16(kFsInfoSectorAt); }
    uint16_t BackupBootSector() const { return U16(kBackupBootAt); }
    uint16_t Signature() const { return U16(kSignatureAt); }
};

// The FAT32 FSInfo sector.
struct FsInfo : little_endian::MutableView {
    static constexpr size_t kLeadSignatureAt = 0;
    static constexpr size_t kStructSignatureAt = 484;
    static constexpr size_t kFreeCountAt = 488;
    static constexpr size_t kTrailSignatureAt = 510;

    bool Valid() const {
        return U32(kLeadSignatureAt) == kFsInfoLeadSignature &&
               U32(kStructSignatureAt) == kFsInfoStructSignature &&
               U16(kTrailSignatureAt) == kSectorSignature;
    }
    uint32_t FreeCount() const { return U32(kFreeCountAt); }
    void SetFreeCount(uint32_t count) { SetU32(kFreeCountAt, count); }
};

// Attribute bits of a directory entry.
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolumeLabel = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
inline constexpr uint8_t kLongName = 0x0F;
// First bytes with a meaning of their own.
inline constexpr uint8_t kEndMark = 0x00;
inline constexpr uint8_t kDeleted = 0xE5;
inline constexpr uint8_t kEscapedE5 = 0x05;
// Case flags (byte 12).
inline constexpr uint8_t kLowerName = 0x08;
inline constexpr uint8_t kLowerExtension = 0x10;

// A 32-byte short directory entry.
struct DirEntry : little_endian::MutableView {
    static constexpr size_t kNameAt = 0;  // 8 name bytes, 3 extension bytes
    static constexpr size_t kAttributesAt = 11;
    static constexpr size_t kCaseAt = 12;
    static constexpr size_t kCreationCentiAt = 13;
    static constexpr size_t kCreationTimeAt = 14;
    static constexpr size_t kCreationDateAt = 16;
    static constexpr size_t kAccessDateAt = 18;
    static constexpr size_t kClusterHighAt = 20;
    static constexpr size_t kWriteTimeAt = 22;
    static constexpr size_t kWriteDateAt = 24;
    static constexpr size_t kClusterLowAt = 26;
    static constexpr size_t kSizeAt = 28;

    uint8_t* Name() const { return bytes + kNameAt; }
    uint8_t First() const { return U8(0); }
    uint8_t Attributes() const { return U8(kAttributesAt); }
    void SetAttributes(uint8_t value) const { SetU8(kAttributesAt, value); }
    uint8_t CaseFlags() const { return U8(kCaseAt); }
    void SetCaseFlags(uint8_t value) const { SetU8(kCaseAt, value); }
    uint8_t CreationCenti() const { return U8(kCreationCentiAt); }
    void SetCreationCenti(uint8_t value) const { SetU8(kCreationCentiAt, value); }
    uint32_t Size() const { return U32(kSizeAt); }
    void SetSize(uint32_t size) const { SetU32(kSizeAt, size); }
    // Both cluster words; the high word is read only on FAT32.
    uint32_t Cluster(bool fat32) const {
        const uint32_t low = U16(kClusterLowAt);
        return fat32 ? low | uint32_t{U16(kClusterHighAt)} << 16 : low;
    }
    void SetCluster(uint32_t cluster) const {
        SetU16(kClusterLowAt, static_cast<uint16_t>(cluster));
        SetU16(kClusterHighAt, static_cast<uint16_t>(cluster >> 16));
    }
    bool Deleted() const { return First() == kDeleted; }
    bool End() const { return First() == kEndMark; }
    // Neither end mark, deleted, nor a label or long-name entry.
    bool Live() const { return !End() && !Deleted() && (Attributes() & kVolumeLabel) == 0; }
};

// A long-name entry, placed before its short entry.
struct LongNameEntry : little_endian::MutableView {
    static constexpr size_t kSequenceAt = 0;
    static constexpr size_t kAttributesAt = 11;
    static constexpr size_t kTypeAt = 12;
    static constexpr size_t kChecksumAt = 13;
    static constexpr size_t kClusterAt = 26;
    static constexpr uint8_t kLastFlag = 0x40;
    static constexpr uint32_t kUnitsPerEntry = 13;
    // Byte offsets of the 13 name units.
    static constexpr size_t kUnitAt[kUnitsPerEntry] = {1,  3,  5,  7,  9,  14, 16,
                                                       18, 20, 22, 24, 28, 30};

    uint8_t Sequence() const { return U8(kSequenceAt); }
    uint8_t Checksum() const { return U8(kChecksumAt); }
    uint16_t Unit(uint32_t i) const { return U16(kUnitAt[i]); }
    void SetUnit(uint32_t i, uint16_t unit) const { SetU16(kUnitAt[i], unit); }
    uint16_t Cluster() const { return U16(kClusterAt); }
};

}  // namespace FatFormat
