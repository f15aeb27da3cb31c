// Writing a destination's ext2/ext3 metadata: the fresh superblock and descriptor table, the
// block bitmap a group starts from, the closing write of every superblock and descriptor copy
// (after a new journal), and the format of an empty file system with its root directory,
// lost+found and, for ext3, a journal.
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "common/util/random.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_errors.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/jbd_format.h"
#include "resizer/fs_types.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

using roziri_ext2::GroupDescriptor;
using roziri_ext2::InodeRecord;
using roziri_ext2::Superblock;

constexpr uint32_t kCompatDirPrealloc = 0x1;
constexpr uint32_t kCompatHasJournal = 0x4;
constexpr uint32_t kCompatExtAttr = 0x8;
constexpr uint32_t kCompatDirIndex = 0x20;
constexpr uint32_t kIncompatFileType = 0x2;
constexpr uint32_t kRoCompatSparseSuper = 0x1;
constexpr uint32_t kRoCompatLargeFile = 0x2;

constexpr size_t kJournalBackupBytes = 68;
constexpr uint32_t kCheckInterval = 15552000;  // 180 days
constexpr uint8_t kHashVersion = 2;
constexpr uint16_t kMaxMountCount = 20;
constexpr uint16_t kErrorsContinue = 1;
constexpr size_t kHashSeedSize = 16;

// Indexes count from 0 while inode numbers count from 1, so the root at index 1 is inode 2 and the
// journal at index 7 is inode 8.
constexpr uint32_t kRootIndex = 1;
constexpr uint32_t kJournalIndex = 7;
constexpr uint16_t kRootMode = 0x41ED;
constexpr uint16_t kLostFoundMode = 0x41C0;
constexpr uint8_t kDirectoryType = 2;

// Writes an entry's eight-byte head and the name without a terminator. The record length must be a
// multiple of 4 and at least 8 plus the name's length: lost+found needs 18 bytes and so gets 20.
// The rest of the record isn't touched, so the caller clears the block first.
void PutEntry(uint8_t* at, uint32_t inode, uint16_t recordLength, const char* name, uint8_t type) {
    const size_t length = std::strlen(name);
    little_endian::PutLe32(at, inode);
    little_endian::PutLe16(at + 4, recordLength);
    at[6] = static_cast<uint8_t>(length);
    at[7] = type;
    std::memcpy(at + 8, name, length);
}

}  // namespace

// Sets the fields that depend on the destination and leaves the others as they were, which is why
// Format clears the superblock beforehand. The layout members, such as groupCount and
// inodeTableBlocks, must be final, since the descriptors are rebuilt from them.
void Ext2fsProcessor::InitSuperblock() {
    Superblock& sb = superblock;
    sb.SetU32(Superblock::kRevLevel, 1);
    uint32_t compat = 0;
    uint32_t incompat = 0;
    uint32_t ro = 0;
    // Descriptors are written as one plain run after a superblock copy, with no blocks reserved
    // for growth, and neither of these features fits that.
    if ((featureMap & (kExt2MetaBg | kExt2ResizeInode)) != 0) {
        ext2fs::RaiseInvalidDestinationOptions();
    }
    incompat |= (featureMap & kExt2FileType) != 0 ? kIncompatFileType : 0;
    ro |= (featureMap & kExt2SparseSuper) != 0 ? kRoCompatSparseSuper : 0;
    ro |= (featureMap & kExt2LargeFile) != 0 ? kRoCompatLargeFile : 0;
    compat |= (featureMap & kExt2ExtAttr) != 0 ? kCompatExtAttr : 0;
    compat |= (featureMap & kExt2DirPrealloc) != 0 ? kCompatDirPrealloc : 0;
    compat |= (featureMap & kExt2DirIndex) != 0 ? kCompatDirIndex : 0;
    sb.SetU16(Superblock::kMagicAt, roziri_ext2::kMagic);

    const uint32_t logSize = FloorLog2(BlockBytes() / 1024);
    sb.SetU32(Superblock::kInodesCount, inodeCount);
    sb.SetU32(Superblock::kBlocksCount, static_cast<uint32_t>(blockCount));
    sb.SetU32(Superblock::kFirstDataBlock, firstDataBlock);
    sb.SetU32(Superblock::kLogBlockSize, logSize);
    sb.SetU32(Superblock::kLogFragSize, logSize);
    sb.SetU16(Superblock::kInodeSize, kInodeSize);
    sb.SetU16(Superblock::kReservedGdtBlocks, 0);
    sb.SetU32(Superblock::kBlocksPerGroup, blocksPerGroup);
    sb.SetU32(Superblock::kFragsPerGroup, blocksPerGroup);
    sb.SetU32(Superblock::kInodesPerGroup, inodesPerGroup);
    sb.SetU32(Superblock::kFirstIno, reservedInodes + 1);
    std::memcpy(&sb.bytes[Superblock::kUuid], volumeId, Superblock::kUuidSize);
    std::memcpy(&sb.bytes[Superblock::kVolumeName], volumeLabel, Superblock::kVolumeNameSize);
    const uint32_t now = CurrentTime();
    sb.SetU32(Superblock::kMountTime, now);
    sb.SetU32(Superblock::kWriteTime, now);
    sb.SetU32(Superblock::kLastCheck, now);
    sb.SetU32(Superblock::kLastOrphan, 0);
    sb.SetU16(Superblock::kState, 1);
    sb.SetU16(Superblock::kMntCount, 0);

    groupDescriptors.assign(groupCount, GroupDescriptor{});
    // A group is laid out as overhead, block bitmap, inode bitmap, inode table, data. With first
    // block 1, 8192 blocks per group, overhead 2 and a table of 256, the bitmaps are blocks 3 and
    // 4, the table starts at 5 and 8193 - 3 - 256 - 2 = 7932 blocks are free. A short last group
    // must still hold its metadata, or the subtraction would wrap.
    for (uint32_t g = 0; g < groupCount; ++g) {
        const uint64_t first = uint64_t{firstDataBlock} + uint64_t{g} * blocksPerGroup;
        const uint64_t metadata = first + groupOverhead(g);
        const uint64_t end = std::min<uint64_t>(blockCount, first + blocksPerGroup);
        GroupDescriptor& gd = groupDescriptors[g];
        gd.SetU32(GroupDescriptor::kBlockBitmap, static_cast<uint32_t>(metadata));
        gd.SetU32(GroupDescriptor::kInodeBitmap, static_cast<uint32_t>(metadata + 1));
        gd.SetU32(GroupDescriptor::kInodeTable, static_cast<uint32_t>(metadata + 2));
        gd.set_free_blocks_count(static_cast<uint16_t>(end - metadata - inodeTableBlocks - 2));
        gd.set_free_inodes_count(static_cast<uint16_t>(inodesPerGroup));
        gd.set_used_dirs_count(0);
    }

    // The journal bit joins compat here, so the feature words can be stored just after this
    // branch. An index of -1 leaves the journal's inode number as it was.
    if (GetType() == kFsExt3) {
        compat |= kCompatHasJournal;
        if (journalInodeIndex != -1) {
            sb.SetU32(Superblock::kJournalInum, static_cast<uint32_t>(journalInodeIndex + 1));
            sb.SetU32(Superblock::kJournalDev, 0);
        }
    } else {
        sb.SetU8(Superblock::kJournalBackupType, 0);
        sb.SetU32(Superblock::kJournalInum, 0);
        sb.SetU32(Superblock::kJournalDev, 0);
        std::memset(&sb.bytes[Superblock::kJournalBlocks], 0, kJournalBackupBytes);
        std::memset(&sb.bytes[Superblock::kJournalUuid], 0, Superblock::kUuidSize);
    }
    sb.SetU32(Superblock::kFeatureCompat, compat);
    sb.SetU32(Superblock::kFeatureIncompat, incompat);
    sb.SetU32(Superblock::kFeatureRoCompat, ro);
}

uint64_t Ext2fsProcessor::GroupFirstBlock(uint32_t group) const {
    return uint64_t{firstDataBlock} + uint64_t{group} * blocksPerGroup;
}

// Starts with all bits set and clears those of the blocks open to data. The overhead, the group's
// own metadata and the bits past the end of the group or file system thus stay marked without a
// step of their own; blocks used by files are for the caller to add.
void Ext2fsProcessor::GroupBlockBitmap(uint32_t group, uint8_t* buffer) const {
    std::memset(buffer, 0xFF, BlockBytes());
    const GroupDescriptor& gd = groupDescriptors[group];
    const uint64_t first = GroupFirstBlock(group);
    const uint64_t table = gd.inode_table();
    for (uint64_t bit = groupOverhead(group), j = first + bit;
         bit < blocksPerGroup && j < blockCount; ++bit, ++j) {
        if (j == gd.block_bitmap() || j == gd.inode_bitmap() ||
            (j >= table && j < table + inodeTableBlocks)) {
            continue;
        }
        buffer[bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
    }
}

void Ext2fsProcessor::WriteMetadata() {
    if (!journalBlockList.empty()) {
        WriteNewJournal();
    }
    superblock.set_free_blocks_count(static_cast<uint32_t>(freeBlocks));
    superblock.set_free_inodes_count(freeInodes);

    const uint32_t blockBytes = BlockBytes();
    // A copy is the superblock's block followed by the descriptor table, written in one piece.
    // Buffers are sized by BlockBytes(), whereas Write takes positions and lengths in units of
    // blockSize.
    const uint64_t copyBlocks = uint64_t{descriptorBlocks} + 1;
    SectorBuffer buffer(copyBlocks * blockBytes, sectorSize);
    uint8_t* data = buffer.Data();
    std::memset(data, 0, buffer.Size());
    if (firstDataBlock == 1) {
        // The boot block of a 1 KiB-block file system.
        Write(0, blockSize, data);
    }
    for (uint32_t g = 0; g < groupCount; ++g) {
        std::memcpy(data + blockBytes + uint64_t{g} * GroupDescriptor::kSize,
                    groupDescriptors[g].bytes.data(), GroupDescriptor::kSize);
    }
    // The primary superblock sits at byte 1024 of the partition; every backup starts its group.
    size_t at = firstDataBlock == 1 ? 0 : roziri_ext2::kSuperblockOffset;
    std::memcpy(data + at, superblock.bytes.data(), roziri_ext2::kSuperblockSize);
    for (uint32_t g = 0; g < groupCount; ++g) {
        if (!hasSuperblockCopy(g)) {
            continue;
        }
        little_endian::PutLe16(data + at + Superblock::kBlockGroupNr, static_cast<uint16_t>(g));
        Write(GroupFirstBlock(g) * blockSize, copyBlocks * blockSize, data);
        ReportProgress();
        // With blocks above 1 KiB the primary lies 1024 bytes into block 0, while backups start at
        // the edge of their block. After the first write the superblock therefore moves to the
        // front and its old place is cleared. This counts on group 0 having a copy, so that the
        // primary is the one written first.
        if (at != 0) {
            std::memmove(data, data + at, roziri_ext2::kSuperblockSize);
            std::memset(data + roziri_ext2::kSuperblockSize, 0, at);
            at = 0;
        }
    }
    VerifyCopiedCount();
}

// The list holds, in order, the double-indirect block if there is one, the n single-indirect
// blocks and the data blocks. For 1024 data blocks and 256 addresses per block, c is 1011 / 256 =
// 3, so n is 4 and f is 1, which makes 1029 blocks in all. With 268 data blocks one indirect block
// is enough and f is 0.
void Ext2fsProcessor::WriteNewJournal() {
    const uint32_t blockBytes = BlockBytes();
    const uint64_t a = addressesPerBlock;
    const uint64_t data = journalDataBlocks;
    const uint64_t c = data > roziri_ext2::kDirectBlocks ? (data - 13) / a : 0;
    const uint64_t n = data > roziri_ext2::kDirectBlocks ? c + 1 : 0;
    const uint64_t f = n != 0 ? (a + c - 1) / a : 0;
    if (f >= 2) {
        ext2fs::RaiseTooManyJournalIndirect();
    }
    if (data + n + f != journalTotalBlocks || journalBlockList.size() < journalTotalBlocks) {
        ext2fs::RaiseJournalSizeMiscalculated();
    }
    const uint32_t* list = journalBlockList.data();
    SectorBuffer block(blockBytes, sectorSize);
    uint8_t* bytes = block.Data();
    auto writeBlock = [&](uint32_t number) {
        Write(uint64_t{number} * blockSize, blockSize, bytes);
    };

    if (f == 1) {
        std::memset(bytes, 0, blockBytes);
        // The first single-indirect block, list[1], isn't entered here, since an inode points to
        // it directly; the other c follow from list[2].
        for (uint64_t i = 0; i < c; ++i) {
            little_endian::PutLe32(bytes + 4 * i, list[2 + i]);
        }
        writeBlock(list[0]);
    }
    const uint64_t firstData = n + f;
    for (uint64_t i = 0; i < n; ++i) {
        std::memset(bytes, 0, blockBytes);
        for (uint64_t j = 0; j < a; ++j) {
            const uint64_t logical = roziri_ext2::kDirectBlocks + i * a + j;
            // The last indirect block may be filled in part, and its other addresses stay 0: for
            // 1024 data blocks it covers 780 to 1023, which is 244 entries of 256.
            if (logical >= data) {
                break;
            }
            little_endian::PutLe32(bytes + 4 * j, list[firstData + logical]);
        }
        writeBlock(list[f + i]);
    }

    std::memset(bytes, 0, blockBytes);
    jbd::Put(bytes, jbd::kMagicAt, jbd::kMagic);
    jbd::Put(bytes, jbd::kBlockTypeAt, jbd::kSuperblockV2);
    jbd::Put(bytes, jbd::kBlockSizeAt, blockBytes);
    jbd::Put(bytes, jbd::kMaxLenAt, static_cast<uint32_t>(data));
    // The log begins at block 1, behind this superblock; the start of 0 set below means that it is
    // empty, with nothing to replay.
    jbd::Put(bytes, jbd::kFirstAt, 1);
    jbd::Put(bytes, jbd::kFirstSequenceAt, 1);
    jbd::Put(bytes, jbd::kStartAt, 0);
    jbd::Put(bytes, jbd::kUsersAt, 1);
    std::memcpy(bytes + jbd::kUuidAt, volumeId, 16);
    writeBlock(list[firstData]);
    ReportProgress();

    // The log itself: zeros, in runs of consecutive blocks.
    const uint64_t run = std::max<uint64_t>(1, kRunBytes / blockBytes);
    SectorBuffer zeros(run * blockBytes, sectorSize);
    std::memset(zeros.Data(), 0, zeros.Size());
    // Consecutive block numbers go out in one write, as far as the buffer of zeros reaches: 100,
    // 101, 102, 200 takes two writes, of three blocks and of one. Old data left in the log could
    // later be taken for its records.
    for (uint64_t i = firstData + 1; i < firstData + data;) {
        uint64_t k = 1;
        while (k < run && i + k < firstData + data && list[i + k] == list[i] + k) {
            ++k;
        }
        Write(uint64_t{list[i]} * blockSize, k * blockSize, zeros.Data());
        ReportProgress();
        i += k;
    }
    journalBlockList.clear();
}

// Allocates first and writes after: the directories and the journal are taken off the descriptors'
// counts, then bitmaps, inode tables and directories are written group by group, and WriteMetadata
// closes. freeBlocks isn't lowered on the way, so it must already leave out the directories and
// the journal.
void Ext2fsProcessor::Format() {
    superblock = Superblock{};
    InitSuperblock();
    Superblock& sb = superblock;
    const uint32_t now = sb.U32(Superblock::kWriteTime);
    sb.SetU32(Superblock::kCreatorOs, 0);
    sb.SetU32(Superblock::kCheckInterval, kCheckInterval);
    sb.SetU8(Superblock::kDefHashVersion, kHashVersion);
    sb.SetU16(Superblock::kMaxMntCount, kMaxMountCount);
    sb.SetU16(Superblock::kErrors, kErrorsContinue);
    sb.SetU32(Superblock::kReservedBlocksCount,
              static_cast<uint32_t>((freeBlocks + dataBlocksInUse) / 20));
    sb.SetU32(Superblock::kMkfsTime, now);
    Common::random_bytes(&sb.bytes[Superblock::kHashSeed], kHashSeedSize);

    const uint32_t blockBytes = BlockBytes();
    GroupDescriptor& first = groupDescriptors[0];
    first.set_free_blocks_count(static_cast<uint16_t>(first.free_blocks_count() - 2));
    // The 3 added below stands for the superblock and the two bitmaps. With first block 1, one
    // descriptor block and a table of 256, b is 258, the root directory gets block 261 and
    // lost+found 262; minBlocks, the first block after those in use, becomes 263.
    const uint64_t b = uint64_t{inodeTableBlocks} + firstDataBlock + descriptorBlocks;
    const uint32_t root = static_cast<uint32_t>(b + 3);
    minBlocks = root + 2;

    if (journalDataBlocks != 0) {
        AllocateFormatJournal();
    }

    auto groupOfInode = [&](uint32_t index) -> GroupDescriptor& {
        return groupDescriptors[index / inodesPerGroup];
    };
    // The bound is inclusive because lost+found takes the first inode after the reserved ones.
    // Small groups may spread these inodes over several descriptors, so the group is looked up for
    // each.
    for (uint32_t i = 0; i <= reservedInodes; ++i) {
        GroupDescriptor& gd = groupOfInode(i);
        gd.set_free_inodes_count(static_cast<uint16_t>(gd.free_inodes_count() - 1));
    }
    for (const uint32_t dir : {kRootIndex, reservedInodes}) {
        GroupDescriptor& gd = groupOfInode(dir);
        gd.set_used_dirs_count(static_cast<uint16_t>(gd.used_dirs_count() + 1));
    }

    SetProgressTotal((blockCount - freeBlocks) * blockSize);

    const uint32_t checked = sb.U32(Superblock::kLastCheck);
    auto directoryInode = [&](InodeRecord& inode, uint16_t mode, uint16_t links, uint32_t block) {
        inode.set_mode(mode);
        inode.set_size_low(blockBytes);
        inode.set_links_count(links);
        inode.set_atime(checked);
        inode.set_ctime(checked);
        inode.set_mtime(checked);
        inode.set_blocks(blockBytes / 512);
        inode.set_block(0, block);
    };

    const uint32_t inUse = reservedInodes + 1;
    const uint64_t tableBytes = uint64_t{inodeTableBlocks} * blockBytes;
    const uint64_t chunkBytes = std::min<uint64_t>(tableBytes, kRunBytes / blockBytes * blockBytes);
    SectorBuffer chunk(std::max<uint64_t>(chunkBytes, blockBytes), sectorSize);
    SectorBuffer bitmap(blockBytes, sectorSize);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const GroupDescriptor& gd = groupDescriptors[g];
        const uint64_t groupFirst = GroupFirstBlock(g);
        uint8_t* bits = bitmap.Data();
        GroupBlockBitmap(g, bits);
        // Marks the directories and the journal. Blocks below minBlocks are in use without gaps,
        // as the journal is allocated upwards and steps over the metadata of later groups.
        for (uint64_t j = groupFirst; j < minBlocks && j < groupFirst + blocksPerGroup; ++j) {
            const uint64_t bit = j - groupFirst;
            bits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
        Write(uint64_t{gd.block_bitmap()} * blockSize, blockSize, bits);

        std::memset(bits, 0xFF, blockBytes);
        const uint64_t groupInodes = uint64_t{g} * inodesPerGroup;
        // With reservedInodes 10, bits 0 to 10 of group 0 stay set for the inodes in use. Bits
        // past inodesPerGroup stay set as padding.
        for (uint64_t i = std::max<uint64_t>(groupInodes, inUse); i < groupInodes + inodesPerGroup;
             ++i) {
            const uint64_t bit = i - groupInodes;
            bits[bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
        }
        Write(uint64_t{gd.inode_bitmap()} * blockSize, blockSize, bits);

        // The table goes out in chunks of whole blocks, zeroed each time so that free inodes are
        // blank. slot copies an inode in when its index falls into the chunk at hand, so it
        // doesn't matter which chunk or group holds it.
        for (uint64_t offset = 0; offset < tableBytes; offset += chunkBytes) {
            const uint64_t bytes = std::min(chunkBytes, tableBytes - offset);
            uint8_t* out = chunk.Data();
            std::memset(out, 0, bytes);
            const uint64_t firstIndex = groupInodes + offset / kInodeSize;
            const uint64_t endIndex = firstIndex + bytes / kInodeSize;
            auto slot = [&](uint32_t index, InodeRecord& inode) {
                if (index >= firstIndex && index < endIndex) {
                    std::memcpy(out + (index - firstIndex) * kInodeSize, inode.bytes.data(),
                                kInodeSize);
                }
            };
            InodeRecord inode;
            // The root has three links: its own two dot entries and the ".." of lost+found.
            // lost+found has two, its name in the root and its own ".".
            directoryInode(inode, kRootMode, 3, root);
            slot(kRootIndex, inode);
            if (!journalBlockList.empty() && kJournalIndex >= firstIndex &&
                kJournalIndex < endIndex) {
                InodeRecord journal;
                BuildJournalInode(journal);
                slot(kJournalIndex, journal);
            }
            InodeRecord lostFound;
            directoryInode(lostFound, kLostFoundMode, 2, root + 1);
            if (reservedInodes >= firstIndex && reservedInodes < endIndex) {
                slot(reservedInodes, lostFound);
                minBlocks = std::max<uint32_t>(minBlocks, gd.inode_table() + inodeTableBlocks);
            }
            Write((uint64_t{gd.inode_table()} + offset / blockBytes) * blockSize,
                  bytes / blockBytes * blockSize, out);
        }

        if (g == 0) {
            SectorBuffer directories(2 * uint64_t{blockBytes}, sectorSize);
            uint8_t* dirs = directories.Data();
            std::memset(dirs, 0, directories.Size());
            const uint8_t type = (featureMap & kExt2FileType) != 0 ? kDirectoryType : 0;
            const uint32_t lostFoundNumber = reservedInodes + 1;
            PutEntry(dirs, roziri_ext2::kRootInode, 12, ".", type);
            PutEntry(dirs + 12, roziri_ext2::kRootInode, 12, "..", type);
            PutEntry(dirs + 24, lostFoundNumber, 20, "lost+found", type);
            // An entry with inode 0 is unused and takes up the rest of the block, since the
            // records must fill it exactly: 12 + 12 + 20 = 44 leaves 980 of 1024 bytes.
            PutEntry(dirs + 44, 0, static_cast<uint16_t>(blockBytes - 44), "", 0);
            uint8_t* second = dirs + blockBytes;
            PutEntry(second, lostFoundNumber, 12, ".", type);
            PutEntry(second + 12, roziri_ext2::kRootInode, 12, "..", type);
            PutEntry(second + 24, 0, static_cast<uint16_t>(blockBytes - 24), "", 0);
            Write(uint64_t{root} * blockSize, 2 * uint64_t{blockSize}, dirs);
        }
        ReportProgress();
    }
    // Comes last, as writing the journal empties journalBlockList, which the inode tables above
    // still need.
    WriteMetadata();
}

// Takes blocks upwards from minBlocks in disk order, so the first ones become the indirect blocks
// that WriteNewJournal expects at the head of the list. Each block is also taken off its group's
// free count.
void Ext2fsProcessor::AllocateFormatJournal() {
    journalBlockList.clear();
    journalBlockList.reserve(journalTotalBlocks);
    uint64_t block = minBlocks;
    uint32_t group = static_cast<uint32_t>((block - firstDataBlock) / blocksPerGroup);
    while (journalBlockList.size() < journalTotalBlocks) {
        const uint64_t groupEnd =
            std::min<uint64_t>(blockCount, GroupFirstBlock(group) + blocksPerGroup);
        // At the end of a group the search goes on behind the next group's inode table, the last
        // of its metadata. The loop then tests again, so a group whose table reaches its end is
        // skipped.
        if (block >= groupEnd) {
            ++group;
            if (group >= groupCount) {
                ext2fs::RaiseNoSpaceForJournal();
            }
            block = uint64_t{groupDescriptors[group].inode_table()} + inodeTableBlocks;
            continue;
        }
        GroupDescriptor& gd = groupDescriptors[group];
        if (gd.free_blocks_count() == 0) {
            ext2fs::RaiseNoSpaceForJournal();
        }
        gd.set_free_blocks_count(static_cast<uint16_t>(gd.free_blocks_count() - 1));
        journalBlockList.push_back(static_cast<uint32_t>(block));
        ++block;
    }
    minBlocks = static_cast<uint32_t>(block);
}

}  // namespace resizer
