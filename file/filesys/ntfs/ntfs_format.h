// NTFS on-disk structures: the boot sector, the file reference, FILE records with their update
// sequence, attribute records (common, resident and non-resident parts), $AttrDef entries and
// attribute-list entries. All fields are little-endian; they are read and written through
// little_endian.h's typed accessors so that no structure depends on the host's byte order, layout
// or alignment. Declared once here for every NTFS part of the program (the driver and the NTFS
// resizers).
#pragma once

#include <cstdint>
#include <cstring>

#include "common/util/little_endian.h"

namespace ntfs {

// Every field is read and written little-endian by its offset, whatever the host's byte order.
using little_endian::Get;
using little_endian::Put;

// Boot sector (the volume's first sector).
namespace boot {
inline constexpr uint32_t kOemId = 3;               // 8 bytes, "NTFS    "
inline constexpr uint32_t kBytesPerSector = 11;     // u16
inline constexpr uint32_t kSectorsPerCluster = 13;  // u8
inline constexpr uint32_t kSectorsPerTrack = 24;    // u16, with the heads one geometry word
inline constexpr uint32_t kHeads = 26;              // u16
inline constexpr uint32_t kHiddenSectors = 28;      // u32
inline constexpr uint32_t kTotalSectors = 40;       // u64
inline constexpr uint32_t kMftCluster = 48;         // u64
inline constexpr uint32_t kMftMirrCluster = 56;     // u64
inline constexpr uint32_t kClustersPerRecord = 64;  // s8
inline constexpr uint32_t kClustersPerIndex = 68;   // s8
inline constexpr uint32_t kSerialNumber = 72;       // u64
inline constexpr uint32_t kSignature = 510;         // u16, 0xAA55
}  // namespace boot

// The 8-byte file reference: a 48-bit record number and a sequence number.
struct MftReference {
    uint32_t low = 0;
    uint16_t high = 0;
    uint16_t sequence = 0;

    [[nodiscard]] uint64_t number() const noexcept { return uint64_t{high} << 32 | low; }
    bool operator==(const MftReference&) const = default;

    [[nodiscard]] static MftReference Load(const uint8_t* p) noexcept {
        return {Get<uint32_t>(p, 0), Get<uint16_t>(p, 4), Get<uint16_t>(p, 6)};
    }
    void Store(uint8_t* p) const noexcept {
        Put(p, 0, low);
        Put(p, 4, high);
        Put(p, 6, sequence);
    }
};

// FILE record header.
namespace record {
inline constexpr uint32_t kMagic = 0x454C4946;    // "FILE"
inline constexpr uint32_t kUsaOffset = 4;         // u16
inline constexpr uint32_t kUsaCount = 6;          // u16
inline constexpr uint32_t kLsn = 8;               // u64
inline constexpr uint32_t kSequence = 16;         // u16
inline constexpr uint32_t kLinkCount = 18;        // u16
inline constexpr uint32_t kFirstAttribute = 20;   // u16
inline constexpr uint32_t kFlags = 22;            // u16
inline constexpr uint32_t kBytesInUse = 24;       // u32
inline constexpr uint32_t kBytesAllocated = 28;   // u32
inline constexpr uint32_t kBaseReference = 32;    // MftReference
inline constexpr uint32_t kNextAttributeId = 40;  // u16
inline constexpr uint32_t kOwnUsaOffset = 42;     // where this system places the array
inline constexpr uint16_t kInUse = 0x0001;
inline constexpr uint16_t kHasFileNameIndex = 0x0002;
inline constexpr uint16_t kHasViewIndex = 0x0008;
inline constexpr uint32_t kEndMarker = 0xFFFFFFFF;
}  // namespace record

// Attribute record header: the common part, then the resident or the non-resident fields.
namespace attr {
inline constexpr uint32_t kType = 0;         // u32
inline constexpr uint32_t kLength = 4;       // u32
inline constexpr uint32_t kNonResident = 8;  // u8
inline constexpr uint32_t kNameLength = 9;   // u8, units
inline constexpr uint32_t kNameOffset = 10;  // u16
inline constexpr uint32_t kFlags = 12;       // u16
inline constexpr uint32_t kInstance = 14;    // u16
// Resident.
inline constexpr uint32_t kValueLength = 16;  // u32
inline constexpr uint32_t kValueOffset = 20;  // u16
inline constexpr uint32_t kIndexed = 22;      // u16 (0 or 1)
inline constexpr uint32_t kResidentHeader = 24;
// Non-resident.
inline constexpr uint32_t kLowestVcn = 16;        // u64
inline constexpr uint32_t kHighestVcn = 24;       // u64
inline constexpr uint32_t kPairsOffset = 32;      // u16
inline constexpr uint32_t kCompressionUnit = 34;  // u8
inline constexpr uint32_t kAllocatedSize = 40;    // u64
inline constexpr uint32_t kDataSize = 48;         // u64
inline constexpr uint32_t kInitializedSize = 56;  // u64
inline constexpr uint32_t kNonResidentHeader = 64;
inline constexpr uint32_t kCompressedSize = 64;  // u64, only when compressed or sparse

inline constexpr uint16_t kCompressionMask = 0x00FF;
inline constexpr uint16_t kEncrypted = 0x4000;
inline constexpr uint16_t kSparse = 0x8000;
}  // namespace attr

// Attribute types.
inline constexpr uint32_t kStandardInformation = 0x10;
inline constexpr uint32_t kAttributeList = 0x20;
inline constexpr uint32_t kFileName = 0x30;
inline constexpr uint32_t kObjectId = 0x40;
inline constexpr uint32_t kSecurityDescriptor = 0x50;
inline constexpr uint32_t kVolumeName = 0x60;
inline constexpr uint32_t kVolumeInformation = 0x70;
inline constexpr uint32_t kData = 0x80;
inline constexpr uint32_t kIndexRoot = 0x90;
inline constexpr uint32_t kIndexAllocation = 0xA0;
inline constexpr uint32_t kBitmap = 0xB0;
inline constexpr uint32_t kReparsePoint = 0xC0;

// System records reached by number.
inline constexpr uint64_t kMftRecord = 0;
inline constexpr uint64_t kMftMirrRecord = 1;
inline constexpr uint64_t kLogFileRecord = 2;
inline constexpr uint64_t kVolumeRecord = 3;
inline constexpr uint64_t kAttrDefRecord = 4;
inline constexpr uint64_t kRootRecord = 5;
inline constexpr uint64_t kBitmapRecord = 6;
inline constexpr uint64_t kUpCaseRecord = 10;

// $VOLUME_INFORMATION value.
namespace volumeinfo {
inline constexpr uint32_t kFlags = 10;  // u16
inline constexpr uint16_t kDirty = 0x0001;
}  // namespace volumeinfo

// $AttrDef entry (160 bytes).
namespace attrdef {
inline constexpr uint32_t kSize = 160;
inline constexpr uint32_t kType = 128;     // u32, 0xFFFFFFFF ends the table
inline constexpr uint32_t kFlags = 140;    // u32
inline constexpr uint32_t kMinSize = 144;  // u64
inline constexpr uint32_t kMaxSize = 152;  // u64
inline constexpr uint32_t kResidentOnly = 0x40;
}  // namespace attrdef

// $ATTRIBUTE_LIST entry.
namespace listentry {
inline constexpr uint32_t kType = 0;        // u32
inline constexpr uint32_t kLength = 4;      // u16
inline constexpr uint32_t kNameLength = 6;  // u8
inline constexpr uint32_t kNameOffset = 7;  // u8
inline constexpr uint32_t kLowestVcn = 8;   // u64
inline constexpr uint32_t kReference = 16;  // MftReference
inline constexpr uint32_t kInstance = 24;   // u16
inline constexpr uint32_t kHeader = 26;
}  // namespace listentry

// $LogFile restart page header (a system page, update-sequence protected; array at 30 or later).
namespace restart {
inline constexpr uint32_t kRstr = 0x52545352;    // "RSTR"
inline constexpr uint32_t kChkd = 0x444B4843;    // "CHKD", left by a disk check
inline constexpr uint32_t kRcrd = 0x44524352;    // "RCRD", a log record page
inline constexpr uint32_t kMagic = 0;            // u32
inline constexpr uint32_t kUsaOffset = 4;        // u16
inline constexpr uint32_t kUsaCount = 6;         // u16
inline constexpr uint32_t kCheckDiskLsn = 8;     // u64
inline constexpr uint32_t kSystemPageSize = 16;  // u32
inline constexpr uint32_t kLogPageSize = 20;     // u32
inline constexpr uint32_t kRestartOffset = 24;   // u16
inline constexpr uint32_t kMinorVersion = 26;    // u16
inline constexpr uint32_t kMajorVersion = 28;    // u16
inline constexpr uint32_t kSmallestUsaOffset = 30;
}  // namespace restart

// The restart area, at the restart offset of the page.
namespace restartarea {
inline constexpr uint32_t kCurrentLsn = 0;           // u64
inline constexpr uint32_t kLogClients = 8;           // u16
inline constexpr uint32_t kFirstFree = 10;           // u16, kNoClient: none
inline constexpr uint32_t kFirstInUse = 12;          // u16, kNoClient: none
inline constexpr uint32_t kFlags = 14;               // u16
inline constexpr uint32_t kSequenceBits = 16;        // u32
inline constexpr uint32_t kLength = 20;              // u16, from version 1.1
inline constexpr uint32_t kClientArrayOffset = 22;   // u16, from version 1.1 (before: 40)
inline constexpr uint32_t kFileSize = 24;            // u64
inline constexpr uint32_t kRecordHeaderLength = 36;  // u16
inline constexpr uint32_t kPageDataOffset = 38;      // u16
inline constexpr uint32_t kOldClientArrayOffset = 40;
inline constexpr uint16_t kNoClient = 0xFFFF;
inline constexpr uint16_t kVolumeClean = 0x0002;  // flag: nothing left to replay
}  // namespace restartarea

// A log client record (160 bytes) of the restart area's client array.
namespace logclient {
inline constexpr uint32_t kSize = 160;
inline constexpr uint32_t kOldestLsn = 0;    // u64
inline constexpr uint32_t kRestartLsn = 8;   // u64
inline constexpr uint32_t kPrevious = 16;    // u16
inline constexpr uint32_t kNext = 18;        // u16
inline constexpr uint32_t kSequence = 20;    // u16
inline constexpr uint32_t kNameLength = 28;  // u32, bytes
inline constexpr uint32_t kName = 32;        // 128 bytes of UTF-16
}  // namespace logclient

// Index root value ($INDEX_ROOT): the root's own fields, then an index header and the entries.
namespace indexroot {
inline constexpr uint32_t kIndexedType = 0;        // u32, 0 for view indexes
inline constexpr uint32_t kCollation = 4;          // u32
inline constexpr uint32_t kBlockSize = 8;          // u32, bytes per index block
inline constexpr uint32_t kClustersPerBlock = 12;  // u8, sectors when a block is below a cluster
inline constexpr uint32_t kHeader = 16;            // the index header of the root node
inline constexpr uint32_t kEmptySize = 48;         // root with only its end entry
}  // namespace indexroot

// Index header of a node (at byte 16 of the root, at byte 24 of an index block); offsets count
// from the header's start.
namespace indexheader {
inline constexpr uint32_t kFirstEntry = 0;  // u32
inline constexpr uint32_t kLength = 4;      // u32, end of the end entry
inline constexpr uint32_t kAllocated = 8;   // u32
inline constexpr uint32_t kFlags = 12;      // u32
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kHasChildren = 1;
}  // namespace indexheader

// Index entry: 8 instance bytes (a file reference, or a view index's data offset and length),
// lengths and flags, the key, data, and the child VCN in the last 8 bytes when it has a child.
namespace indexentry {
inline constexpr uint32_t kReference = 0;   // MftReference (directory index)
inline constexpr uint32_t kDataOffset = 0;  // u16 (view indexes)
inline constexpr uint32_t kDataLength = 2;  // u16 (view indexes)
inline constexpr uint32_t kLength = 8;      // u16
inline constexpr uint32_t kKeyLength = 10;  // u16
inline constexpr uint32_t kFlags = 12;      // u32
inline constexpr uint32_t kKey = 16;
inline constexpr uint32_t kHasChild = 1;
inline constexpr uint32_t kLast = 2;
inline constexpr uint32_t kEndSize = 16;
}  // namespace indexentry

// Index block ($INDEX_ALLOCATION), update-sequence protected in 512-byte strides.
namespace indexblock {
inline constexpr uint32_t kMagic = 0x58444E49;  // "INDX"
inline constexpr uint32_t kMagicOffset = 0;     // u32
inline constexpr uint32_t kUsaOffset = 4;       // u16
inline constexpr uint32_t kUsaCount = 6;        // u16
inline constexpr uint32_t kLsn = 8;             // u64
inline constexpr uint32_t kVcn = 16;            // u64
inline constexpr uint32_t kHeader = 24;         // the index header of the node
inline constexpr uint32_t kOwnUsaOffset = 0x28;
}  // namespace indexblock

// $STANDARD_INFORMATION value: 48 bytes before version 3.0, 72 from it on.
namespace stdinfo {
inline constexpr uint32_t kCreation = 0x00;      // u64 NTFS time
inline constexpr uint32_t kModification = 0x08;  // u64
inline constexpr uint32_t kChange = 0x10;        // u64, record change
inline constexpr uint32_t kAccess = 0x18;        // u64
inline constexpr uint32_t kAttributes = 0x20;    // u32
inline constexpr uint32_t kSecurityId = 0x34;    // u32 (3.0 on)
inline constexpr uint32_t kShortSize = 48;
inline constexpr uint32_t kLongSize = 72;
}  // namespace stdinfo

// $FILE_NAME value; the same bytes are the key of the name's $I30 entry.
namespace filename {
inline constexpr uint32_t kParent = 0x00;         // MftReference
inline constexpr uint32_t kCreation = 0x08;       // u64 NTFS time
inline constexpr uint32_t kModification = 0x10;   // u64
inline constexpr uint32_t kChange = 0x18;         // u64
inline constexpr uint32_t kAccess = 0x20;         // u64
inline constexpr uint32_t kAllocatedSize = 0x28;  // u64
inline constexpr uint32_t kDataSize = 0x30;       // u64
inline constexpr uint32_t kAttributes = 0x38;     // u32
inline constexpr uint32_t kReparse = 0x3C;        // u32, reparse tag
inline constexpr uint32_t kNameLength = 0x40;     // u8, UTF-16 units
inline constexpr uint32_t kNamespace = 0x41;      // u8
inline constexpr uint32_t kName = 0x42;
inline constexpr uint32_t kMaxName = 255;
inline constexpr uint8_t kPosix = 0;
inline constexpr uint8_t kWin32 = 1;
inline constexpr uint8_t kDos = 2;
inline constexpr uint8_t kWin32AndDos = 3;
}  // namespace filename

// File attribute bits.
inline constexpr uint32_t kAttrHidden = 0x2;
inline constexpr uint32_t kAttrDirectoryBit = 0x10;
inline constexpr uint32_t kAttrReparsePoint = 0x400;
inline constexpr uint32_t kAttrIndexed = 0x10000000;  // a directory: the file-name index is there
inline constexpr uint32_t kUserAttributes = 0x3127;

// The raw export of an encrypted file (the Windows backup-stream records are
// file/backup/backup_records.h's): a file header ("ROBS"), per stream a stream header ("NTFS")
// and data records ("GURE"): the key blob whole, then the ciphertext in blocks whose
// header fills one sector.
namespace rawefs {
inline constexpr uint32_t kVersion = 0x100;
inline constexpr uint32_t kFileHeaderSize = 20;    // version u32, "ROBS" (8 bytes), 8 reserved
inline constexpr uint32_t kSignature = 4;          // 8 bytes in every header
inline constexpr uint32_t kStreamHeaderSize = 28;  // length, "NTFS", flag, reserved, name length
inline constexpr uint32_t kStreamNameLength = 24;  // u32
inline constexpr uint32_t kStreamName = 28;
inline constexpr uint32_t kDataHeaderSize = 16;  // length, "GURE", flag
inline constexpr uint32_t kBlockOffset = 16;     // u64, file offset of the block
inline constexpr uint32_t kDataOffset = 24;      // u32, of the data from byte 16
inline constexpr uint32_t kFileBytes = 28;       // u32
inline constexpr uint32_t kValidBytes = 32;      // u32
inline constexpr uint32_t kCompression = 36;     // u16
inline constexpr uint32_t kUnitShift = 38;       // u8
inline constexpr uint32_t kChunkShift = 39;      // u8
inline constexpr uint32_t kClusterShift = 40;    // u8
inline constexpr uint32_t kEncryption = 41;      // u8, 1
inline constexpr uint32_t kBlockCount = 42;      // u16
inline constexpr uint32_t kBlockSizes = 44;      // u32 each
inline constexpr char kRobs[8] = {'R', 0, 'O', 0, 'B', 0, 'S', 0};
inline constexpr char kNtfs[8] = {'N', 0, 'T', 0, 'F', 0, 'S', 0};
inline constexpr char kGure[8] = {'G', 0, 'U', 0, 'R', 0, 'E', 0};
}  // namespace rawefs

// Stands for the root node where a VCN is expected.
inline constexpr uint64_t kRootVcn = ~uint64_t{0};

// Update-sequence protection of multi-sector structures (FILE records, index blocks, log
// pages), in 512-byte strides whatever the sector size. Protect raises the sequence number
// (0xFFFF wraps to 1) and stores it at each stride's end, keeping the real bytes in the array.
// Check answers why a buffer of `size` bytes is refused: an array count that does not match the
// size, an array before `smallestArrayOffset` or reaching the first stride's end, a sequence
// number 0, or a stride whose end does not hold the number (the strides before it are counted
// in `soundStrides`). Unprotect checks the header and every stride (0x4000d, the refusal's
// number in the site tag) and puts the real bytes back; strides before a failing one stay
// restored. TryUnprotect answers false for a refused buffer and leaves it as it was.
inline constexpr uint32_t kStride = 512;
enum class UsaRefusal : uint32_t { kNone, kCount, kOffset, kNumber, kStride };
void ProtectUpdateSequence(uint8_t* buffer) noexcept;
[[nodiscard]] UsaRefusal CheckUpdateSequence(const uint8_t* buffer, uint32_t size,
                                             uint32_t smallestArrayOffset,
                                             uint32_t* soundStrides = nullptr) noexcept;
void UnprotectUpdateSequence(uint8_t* buffer, uint32_t size, uint32_t smallestArrayOffset);
[[nodiscard]] bool TryUnprotectUpdateSequence(uint8_t* buffer, uint32_t size,
                                              uint32_t smallestArrayOffset) noexcept;

// A fresh FILE header in a record buffer of `size` bytes; the sequence number is kept (0
// becomes 1) and the log sequence number left as it was.
void InitRecordHeader(uint8_t* buffer, uint32_t size) noexcept;

}  // namespace ntfs
