// The on-disk records of ext2 and ext3 as the driver reads and writes them: the superblock (1024
// bytes at byte 1024 of the volume), the 32-byte group descriptor and the first 128 bytes of an
// inode record. Every number is little-endian. Fields the driver does not use are carried as
// they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

namespace roziri_ext2 {

// A byte position, independent of the block size: with 1024-byte blocks the superblock is block 1,
// with 4096-byte blocks it lies inside block 0.
inline constexpr uint32_t kSuperblockOffset = 1024;
inline constexpr uint32_t kSuperblockSize = 1024;
// Stored low byte first, so the volume holds 0x53 at byte 1080 (1024 + 56) and 0xEF at byte 1081.
inline constexpr uint16_t kMagic = 0xEF53;
// Inode numbers start at 1, so a number is turned into a table position by subtracting 1 first.
inline constexpr uint32_t kRootInode = 2;

// Incompatible features: the one a mount accepts, and the journal's mark that it needs recovery
// (which the driver cannot give, so such a volume is refused).
inline constexpr uint32_t kIncompatFiletype = 0x0002;
inline constexpr uint32_t kIncompatRecover = 0x0004;
// Read-only-compatible features the driver can write: sparse superblocks, large files, b-tree
// directories.
inline constexpr uint32_t kRoCompatSparseSuper = 0x0001;
inline constexpr uint32_t kRoCompatLargeFile = 0x0002;
inline constexpr uint32_t kRoCompatBtreeDir = 0x0004;
// The mask comes to 0x7. A feature word of 0x3 lies within it, while 0x13 has bit 0x10 outside it.
inline constexpr uint32_t kRoCompatWritable =
    kRoCompatSparseSuper | kRoCompatLargeFile | kRoCompatBtreeDir;

// The record is nothing but its raw bytes. Getters decode at each call and setters change only
// this copy in memory, so whoever edits it must also see to the write. The constants are byte
// offsets, even where a name sounds like a quantity (kBlocksCount is 4 because the count is stored
// there); only the two name and UUID sizes are lengths.
struct Superblock : little_endian::Record<kSuperblockSize> {
    static constexpr size_t kInodesCount = 0;
    static constexpr size_t kBlocksCount = 4;
    static constexpr size_t kFreeBlocksCount = 12;
    static constexpr size_t kFreeInodesCount = 16;
    // 1 on volumes with 1024-byte blocks, where block 0 lies before the superblock, and 0 with
    // larger blocks. Group 0 starts at this block.
    static constexpr size_t kFirstDataBlock = 20;
    // A shift, not a size: the block size is 1024 << value, so 0 means 1024 and 2 means 4096.
    static constexpr size_t kLogBlockSize = 24;
    static constexpr size_t kLogFragSize = 28;
    static constexpr size_t kBlocksPerGroup = 32;
    static constexpr size_t kFragsPerGroup = 36;
    static constexpr size_t kInodesPerGroup = 40;
    static constexpr size_t kMntCount = 52;
    // The offset of the magic number; kMagic at namespace level is the value expected there.
    static constexpr size_t kMagicAt = 56;
    static constexpr size_t kState = 58;
    static constexpr size_t kRevLevel = 76;
    static constexpr size_t kFirstIno = 84;
    // The distance between inode records in the table. It may exceed the 128 bytes that
    // InodeRecord covers, so table positions must be computed from this field and not from
    // InodeRecord::kSize.
    static constexpr size_t kInodeSize = 88;
    static constexpr size_t kFeatureCompat = 92;
    static constexpr size_t kFeatureIncompat = 96;
    static constexpr size_t kFeatureRoCompat = 100;
    static constexpr size_t kVolumeName = 120;
    static constexpr size_t kVolumeNameSize = 16;
    static constexpr size_t kPreallocBlocks = 204;
    // The fields the resizer reads and writes besides those above.
    static constexpr size_t kReservedBlocksCount = 8;
    static constexpr size_t kMountTime = 44;
    static constexpr size_t kWriteTime = 48;
    static constexpr size_t kMaxMntCount = 54;
    static constexpr size_t kErrors = 60;
    static constexpr size_t kLastCheck = 64;
    static constexpr size_t kCheckInterval = 68;
    static constexpr size_t kCreatorOs = 72;
    static constexpr size_t kBlockGroupNr = 90;
    static constexpr size_t kUuid = 104;
    static constexpr size_t kUuidSize = 16;
    static constexpr size_t kReservedGdtBlocks = 206;
    static constexpr size_t kJournalUuid = 208;
    static constexpr size_t kJournalInum = 224;
    static constexpr size_t kJournalDev = 228;
    static constexpr size_t kLastOrphan = 232;
    static constexpr size_t kHashSeed = 236;
    static constexpr size_t kDefHashVersion = 252;
    static constexpr size_t kJournalBackupType = 253;
    static constexpr size_t kFirstMetaBg = 260;
    static constexpr size_t kMkfsTime = 264;
    // The block words fill bytes 268 to 327, the spare word is at 328 and the size at 332.
    static constexpr size_t kJournalBlocks = 268;  // 15 block words, a spare word, the size

    uint32_t inodes_count() const { return U32(kInodesCount); }
    uint32_t blocks_count() const { return U32(kBlocksCount); }
    uint32_t free_blocks_count() const { return U32(kFreeBlocksCount); }
    void set_free_blocks_count(uint32_t v) { SetU32(kFreeBlocksCount, v); }
    uint32_t free_inodes_count() const { return U32(kFreeInodesCount); }
    void set_free_inodes_count(uint32_t v) { SetU32(kFreeInodesCount, v); }
    uint32_t first_data_block() const { return U32(kFirstDataBlock); }
    uint32_t log_block_size() const { return U32(kLogBlockSize); }
    uint32_t log_frag_size() const { return U32(kLogFragSize); }
    uint32_t blocks_per_group() const { return U32(kBlocksPerGroup); }
    uint32_t frags_per_group() const { return U32(kFragsPerGroup); }
    uint32_t inodes_per_group() const { return U32(kInodesPerGroup); }
    uint16_t mnt_count() const { return U16(kMntCount); }
    void set_mnt_count(uint16_t v) { SetU16(kMntCount, v); }
    uint16_t magic() const { return U16(kMagicAt); }
    uint16_t state() const { return U16(kState); }
    // Revision 0 does not define first_ino and inode_size: such volumes use 11 and 128 by
    // convention, so the revision must be looked at before those two fields are relied on.
    uint32_t rev_level() const { return U32(kRevLevel); }
    uint32_t first_ino() const { return U32(kFirstIno); }
    void set_first_ino(uint32_t v) { SetU32(kFirstIno, v); }
    uint16_t inode_size() const { return U16(kInodeSize); }
    void set_inode_size(uint16_t v) { SetU16(kInodeSize, v); }
    uint32_t feature_compat() const { return U32(kFeatureCompat); }
    uint32_t feature_incompat() const { return U32(kFeatureIncompat); }
    uint32_t feature_ro_compat() const { return U32(kFeatureRoCompat); }
    void set_feature_ro_compat(uint32_t v) { SetU32(kFeatureRoCompat, v); }
    uint8_t prealloc_blocks() const { return U8(kPreallocBlocks); }
    // Points into this record and is valid as long as it is. A name that fills all 16 bytes has no
    // terminating zero, so a reader must stop at kVolumeNameSize.
    const uint8_t* volume_name() const { return &bytes[kVolumeName]; }
};
// Holds only while the struct adds no data member or virtual method, which would break copying it
// as a raw record.
static_assert(sizeof(Superblock) == kSuperblockSize);

// Descriptors lie back to back, so the one for group 3 starts at byte 96 of the table. The bitmap
// and inode table fields hold block numbers counted from the start of the volume, not from the
// start of the group.
struct GroupDescriptor : little_endian::Record<32> {
    static constexpr size_t kSize = 32;
    static constexpr size_t kBlockBitmap = 0;
    static constexpr size_t kInodeBitmap = 4;
    static constexpr size_t kInodeTable = 8;
    static constexpr size_t kFreeBlocksCount = 12;
    static constexpr size_t kFreeInodesCount = 14;
    static constexpr size_t kUsedDirsCount = 16;

    uint32_t block_bitmap() const { return U32(kBlockBitmap); }
    uint32_t inode_bitmap() const { return U32(kInodeBitmap); }
    uint32_t inode_table() const { return U32(kInodeTable); }
    // The per-group counts have 16 bits, while the superblock's totals of the same name have 32;
    // sums should be formed in 32 bits and narrowed only after a range check.
    uint16_t free_blocks_count() const { return U16(kFreeBlocksCount); }
    void set_free_blocks_count(uint16_t v) { SetU16(kFreeBlocksCount, v); }
    uint16_t free_inodes_count() const { return U16(kFreeInodesCount); }
    void set_free_inodes_count(uint16_t v) { SetU16(kFreeInodesCount, v); }
    uint16_t used_dirs_count() const { return U16(kUsedDirsCount); }
    void set_used_dirs_count(uint16_t v) { SetU16(kUsedDirsCount, v); }
};
static_assert(sizeof(GroupDescriptor) == GroupDescriptor::kSize);

// Types in bits 12-15 of i_mode.
inline constexpr uint16_t kTypeMask = 0xF000;
// These are values of one 4-bit field, not flags: 0x6000 contains the bits of both 0x4000 and
// 0x2000. Mask with kTypeMask and compare for equality: 0x81A4 gives 0x8000, a regular file with
// permissions 0644.
inline constexpr uint16_t kTypeFifo = 0x1000;
inline constexpr uint16_t kTypeCharDevice = 0x2000;
inline constexpr uint16_t kTypeDirectory = 0x4000;
inline constexpr uint16_t kTypeBlockDevice = 0x6000;
inline constexpr uint16_t kTypeRegular = 0x8000;
inline constexpr uint16_t kTypeSymlink = 0xA000;
inline constexpr uint16_t kTypeSocket = 0xC000;

// A count of 12 direct slots, 0 to 11, which makes 12 also the index of the first indirect slot.
// With 1024-byte blocks an indirect block holds 256 numbers, so file blocks 12 to 267 go through
// slot 12 and block 268 is the first under slot 13.
inline constexpr uint32_t kDirectBlocks = 12;
inline constexpr uint32_t kSingleIndirect = 12;
inline constexpr uint32_t kDoubleIndirect = 13;
inline constexpr uint32_t kTripleIndirect = 14;
inline constexpr uint32_t kBlockSlots = 15;

// Similar names differ in meaning: kSize is the record's length while kSizeLow locates the file
// size, and kBlocks locates the count of 512-byte units while kBlock locates the array of block
// numbers.
struct InodeRecord : little_endian::Record<128> {
    static constexpr size_t kSize = 128;
    static constexpr size_t kMode = 0;
    static constexpr size_t kUid = 2;
    static constexpr size_t kSizeLow = 4;
    static constexpr size_t kAtime = 8;
    static constexpr size_t kCtime = 12;
    static constexpr size_t kMtime = 16;
    static constexpr size_t kDtime = 20;
    static constexpr size_t kGid = 24;
    static constexpr size_t kLinksCount = 26;
    static constexpr size_t kBlocks = 28;
    static constexpr size_t kFlags = 32;
    static constexpr size_t kBlock = 40;  // 15 block numbers
    static constexpr size_t kGeneration = 100;
    static constexpr size_t kFileAcl = 104;
    static constexpr size_t kDirAcl = 108;  // high half of a regular file's size
    static constexpr size_t kFragmentAddress = 112;
    static constexpr size_t kFragment = 116;  // fragment number and size
    // The upper halves have no accessors of their own. set_uid and set_gid change only the lower
    // 16 bits, so storing a full 32-bit id takes a second write here.
    static constexpr size_t kUidHigh = 120;
    static constexpr size_t kGidHigh = 122;

    uint16_t mode() const { return U16(kMode); }
    void set_mode(uint16_t v) { SetU16(kMode, v); }
    uint16_t type() const { return mode() & kTypeMask; }
    uint16_t uid() const { return U16(kUid); }
    void set_uid(uint16_t v) { SetU16(kUid, v); }
    uint16_t gid() const { return U16(kGid); }
    void set_gid(uint16_t v) { SetU16(kGid, v); }
    // For a regular file this is only the lower half of the size: 5 GiB is stored as 0x40000000
    // here and 1 in dir_acl.
    uint32_t size_low() const { return U32(kSizeLow); }
    void set_size_low(uint32_t v) { SetU32(kSizeLow, v); }
    uint32_t dir_acl() const { return U32(kDirAcl); }
    void set_dir_acl(uint32_t v) { SetU32(kDirAcl, v); }
    uint32_t atime() const { return U32(kAtime); }
    void set_atime(uint32_t v) { SetU32(kAtime, v); }
    uint32_t ctime() const { return U32(kCtime); }
    void set_ctime(uint32_t v) { SetU32(kCtime, v); }
    uint32_t mtime() const { return U32(kMtime); }
    void set_mtime(uint32_t v) { SetU32(kMtime, v); }
    uint32_t dtime() const { return U32(kDtime); }
    void set_dtime(uint32_t v) { SetU32(kDtime, v); }
    uint16_t links_count() const { return U16(kLinksCount); }
    void set_links_count(uint16_t v) { SetU16(kLinksCount, v); }
    uint32_t blocks() const { return U32(kBlocks); }
    void set_blocks(uint32_t v) { SetU32(kBlocks, v); }
    uint32_t flags() const { return U32(kFlags); }
    void set_flags(uint32_t v) { SetU32(kFlags, v); }
    // The slot is not checked and must be below kBlockSlots. Slot 13 is read at byte 92; slot 15
    // would land on byte 100, the generation field.
    uint32_t block(uint32_t slot) const { return U32(kBlock + 4 * slot); }
    void set_block(uint32_t slot, uint32_t v) { SetU32(kBlock + 4 * slot, v); }
    // The 60 bytes of the slot array as raw storage, which is where ext2 keeps the text of a short
    // symbolic link. Writes through the pointer go straight into the record.
    uint8_t* block_bytes() { return &bytes[kBlock]; }
    uint32_t file_acl() const { return U32(kFileAcl); }
    void set_file_acl(uint32_t v) { SetU32(kFileAcl, v); }
};
static_assert(sizeof(InodeRecord) == InodeRecord::kSize);

// i_flags: the directory carries a hashed index (its first block's ".." record hides the index
// root, further index blocks look like one unused record each).
inline constexpr uint32_t kIndexFlag = 0x1000;

// The 8-byte header of a directory record; the name's bytes follow it. Records chain by their
// lengths and exactly cover each directory block.
struct DirEntryHeader : little_endian::Record<8> {
    static constexpr size_t kSize = 8;
    static constexpr size_t kInode = 0;
    static constexpr size_t kRecLen = 4;
    static constexpr size_t kNameLen = 6;
    static constexpr size_t kFileType = 7;

    uint32_t inode() const { return U32(kInode); }
    // The step to the next record, not the length of the name: in a fresh 1024-byte directory
    // block \".\" takes 12 bytes and \"..\" the other 1012. A zero here would keep a walk on the
    // same spot.
    uint16_t rec_len() const { return U16(kRecLen); }
    uint8_t name_len() const { return U8(kNameLen); }
    // Meaningful only with the filetype feature; without it, this byte is the upper half of a
    // 16-bit name length.
    uint8_t file_type() const { return U8(kFileType); }
};
static_assert(sizeof(DirEntryHeader) == DirEntryHeader::kSize);

inline constexpr uint32_t kMaxNameLength = 255;

// The room a record with a name of `nameLength` bytes needs: header and name, rounded up to 4.
[[nodiscard]] constexpr uint32_t DirRecordLength(uint32_t nameLength) noexcept {
    // 11 is the 8-byte header plus 3 for rounding up. Names of 1 to 4 bytes need 12, a name of 5
    // needs 16, and the longest, 255, needs 264.
    return (nameLength + 11) & ~uint32_t{3};
}

// The entry type byte of a record from its target's i_mode.
[[nodiscard]] constexpr uint8_t DirFileType(uint16_t mode) noexcept {
    // The results are stored on disk, so the numbers are fixed. Permission bits are masked off
    // first: 0x41ED becomes 0x4000 and yields 2.
    switch (mode & kTypeMask) {
        case kTypeRegular:
            return 1;
        case kTypeDirectory:
            return 2;
        case kTypeCharDevice:
            return 3;
        case kTypeBlockDevice:
            return 4;
        case kTypeFifo:
            return 5;
        case kTypeSocket:
            return 6;
        case kTypeSymlink:
            return 7;
        default:
            // A mode with none of the known types is recorded as 0, the value for an unknown type.
            return 0;
    }
}

}  // namespace roziri_ext2
