// The layout of a destination ext2 or ext3 file system: features, block size, groups, inode
// tables and journal, for a copy of a source or for a new, empty file system.
#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_errors.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/fs_types.h"

namespace resizer {
namespace {

// Three masks over the same feature bits: those a copy may take from its source, those a new file
// system starts with, and those the options may change. Bit 0x10 is carried but cannot be changed
// by an option; bit 0x20 can be switched on by an option but is not set in a new file system.
constexpr uint32_t kCarriedFeatures = 0x76;
constexpr uint32_t kNewFeatures = 0x46;
constexpr uint32_t kOptionFeatures = 0x66;
// Upper bound for both the blocks and the inodes of a group, and a multiple of 8, so that a bitmap
// takes whole bytes.
constexpr uint32_t kGroupLimit = 0xfff8;
constexpr uint32_t kDefaultBytesPerInode = 8192;
constexpr uint32_t kNewJournalBlocks = 1024;
constexpr uint64_t kSmallPartitionBytes = 0x20000000;
constexpr uint32_t kJournalIndex = 7;

// v & (v - 1) clears the lowest set bit, which leaves 0 when there was just one. Zero has none and
// is refused by the first test.
bool IsPowerOfTwo(uint64_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

}  // namespace

// Searches for inode tables that leave room for the data. Each pass tries one table size, and a
// failed pass raises the reduction or drops the last group. Needs neededInodeBlocks and groupCount
// of at least 1. On success freeBlocks is set; on failure groupCount and blockCount are put back,
// but inodeTableBlocks and descriptorBlocks keep the last values tried.
bool Ext2fsProcessor::DoCalculateParameters(const FsOptions& options, uint32_t bytesPerInode) {
    const uint32_t blockBytes = BlockBytes();
    const uint32_t savedGroups = groupCount;
    const uint64_t savedBlocks = blockCount;
    uint64_t reduction = 0;
    for (;;) {
        uint64_t tableBlocks = 0;
        if (!options.MinimizeSize) {
            const uint64_t ratio =
                bytesPerInode != 0 ? std::max(bytesPerInode, blockBytes) : kDefaultBytesPerInode;
            const uint64_t groupBlocks =
                groupCount == 1 ? blockCount - firstDataBlock : blocksPerGroup;
            // The block size cancels out: the group's bytes over the ratio give the inodes, and
            // these times kInodeSize give the table. A group of 8192 blocks at 8192 bytes per
            // inode gets kInodeSize table blocks. With MinimizeSize the value stays 0 and the need
            // below decides.
            tableBlocks = groupBlocks * kInodeSize / ratio;
        }
        // Rounded up: 10 inode blocks over 4 groups need 9 / 4 + 1 = 3 in each. The search gives
        // up when the limit lies below the need or the reduction would cut into it.
        const uint64_t need = (uint64_t{neededInodeBlocks} - 1) / groupCount + 1;
        tableBlocks = std::min<uint64_t>(std::max(tableBlocks, need), kGroupLimit / inodesPerBlock);
        if (tableBlocks < need || tableBlocks - need < reduction) {
            break;
        }
        inodeTableBlocks = static_cast<uint32_t>(tableBlocks - reduction);
        descriptorBlocks =
            (groupCount - 1) / (blockBytes / roziri_ext2::GroupDescriptor::kSize) + 1;

        const uint64_t lastStart = uint64_t{groupCount - 1} * blocksPerGroup + firstDataBlock;
        // The last group may be a short one. Past its tables and overhead it must hold at least
        // three more blocks, since the comparison is strict.
        if (lastStart + inodeTableBlocks + groupOverhead(groupCount - 1) + 2 < blockCount) {
            const uint64_t required = totalOverhead() + dataBlocksInUse;
            if (blockCount >= required) {
                freeBlocks = blockCount - required;
                return true;
            }
            // Too little room for the data: shrink the inode tables by what is missing.
            reduction += (required - blockCount - 1) / groupCount;
            // Groups dropped in this search come back, because smaller tables may let the last
            // group fit. Together with the increment at the end of the loop, the reduction grows
            // by the missing blocks per group, rounded up: 10 missing over 4 groups give 9 / 4 + 1
            // = 3.
            groupCount = savedGroups;
            blockCount = savedBlocks;
        } else if (groupCount > 1 && (blockCount - firstDataBlock) % blocksPerGroup != 0) {
            // The last group would keep no data block: drop it and start again.
            --groupCount;
            blockCount = uint64_t{groupCount} * blocksPerGroup + firstDataBlock;
            continue;
        }
        ++reduction;
    }
    groupCount = savedGroups;
    blockCount = savedBlocks;
    return false;
}

// The count must be below groupCount. With 8192 blocks per group, first data block 1 and 20000
// blocks in three groups, dropping one leaves 2 * 8192 + 1 = 16385 blocks.
void Ext2fsProcessor::DropGroups(uint32_t count) {
    groupCount -= count;
    blockCount =
        std::min<uint64_t>(blockCount, uint64_t{groupCount} * blocksPerGroup + firstDataBlock);
}

void Ext2fsProcessor::SetCopyFeatures(const FsOptions& options, Ext2fsProcessor* source) {
    if (source != nullptr) {
        featureMap = source->featureMap & kCarriedFeatures;
        if (source->hasLargeFile != 0) {
            featureMap |= kExt2LargeFile;
        }
        hasLargeFile = source->hasLargeFile;
    } else {
        featureMap = kNewFeatures;
    }
    // Bits that differ from the wish, lie in the mask and may be changed; the XOR then flips just
    // these. For 0x46 with a wish of 0x20 and a mask of 0x60, changed is 0x60 and the result 0x26.
    const uint32_t changed =
        (featureMap ^ options.FSOptions) & options.FSOptionsMask & kOptionFeatures;
    featureMap ^= changed;
    // The order is set on the source processor, not on this one, and applies when the bit was
    // flipped in either direction.
    if (source != nullptr && (changed & kExt2FileType) != 0) {
        source->clearEntryTypes = 1;
    }
    if (source != nullptr && (changed & kExt2DirIndex) != 0) {
        source->clearIndexFlags = 1;
    }
}

// A copy keeps the block size of its source, so a source block that is no whole number of sectors,
// or an option asking for another size, is an error. The option counts in sectors: 8 sectors of
// 512 bytes mean 4096.
uint64_t Ext2fsProcessor::ChooseBlockBytes(const FsOptions& options, Ext2fsProcessor* source) {
    uint64_t blockBytes = 0;
    if (source != nullptr) {
        blockBytes = source->BlockBytes();
        if (blockBytes % sectorSize != 0 ||
            (options.BlockSize != 0 && blockBytes != uint64_t{options.BlockSize} * sectorSize)) {
            RaiseResizeImpossible();
        }
        flags = (flags & ~kExt2MalformedSymlink) | (source->flags & kExt2MalformedSymlink);
    } else {
        if (options.BlockSize != 0) {
            blockBytes = uint64_t{options.BlockSize} * sectorSize;
            if (blockBytes < 1024 || blockBytes > 8192 || !IsPowerOfTwo(blockBytes)) {
                RaiseFormatImpossible();
            }
        } else {
            blockBytes = 4096;
            if (options.MinimizeSize || sectorCount * sectorSize < kSmallPartitionBytes) {
                // Takes the smallest size that holds a sector: 1024 for 512-byte sectors, 2048 for
                // 2048. If none does, 4096 stays and the check below raises the error.
                for (const uint64_t candidate : {1024u, 2048u, 4096u}) {
                    if (candidate >= sectorSize) {
                        blockBytes = candidate;
                        break;
                    }
                }
            }
        }
        if (blockBytes % sectorSize != 0) {
            RaiseFormatImpossible();
        }
    }
    return blockBytes;
}

void Ext2fsProcessor::PlaceAgainstSource(const FsOptions& options, Ext2fsProcessor* source) {
    if (disk == nullptr) {
        if (size < blockSize) {
            RaiseFormatImpossible();
        }
        // Without a disk, blockSize - 1 sectors are held back here and added again in
        // SetInodeCounts. With 8 sectors per block, 1000 becomes 993, which is 124 blocks, and the
        // final size is 992 + 7 = 999.
        size = size - blockSize + 1;
    } else if (source != nullptr && Overlaps(*source)) {
        if (source->badBlocks != 0) {
            Raise(kBadBlocksRecord);
        }
        AlignStartWith(*source, options.DisableFitting);
    }
}

// Returns the number of inodes in use. bytesPerInode goes in as the option and, when that is 0,
// comes out as the ratio of the source, found by turning round the table formula of
// DoCalculateParameters. inodesPerBlock must be set before the call.
uint64_t Ext2fsProcessor::TakeSourceCounts(const FsOptions& options, Ext2fsProcessor* source,
                                           uint32_t& bytesPerInode) {
    const bool ext3 = GetType() == kFsExt3;
    uint64_t inodesInUse = 0;
    if (source != nullptr) {
        inodesInUse = uint64_t{source->inodeCount} - source->freeInodes;
        dataBlocksInUse = source->dataBlocksInUse;
        reservedInodes = source->reservedInodes;
        reservedInodeBlocks = source->reservedInodeBlocks;
        hardLinkCount = source->hardLinkCount;
        symLinkCount = source->symLinkCount;
        blockDeviceCount = source->blockDeviceCount;
        charDeviceCount = source->charDeviceCount;
        socketCount = source->socketCount;
        fifoCount = source->fifoCount;
        fileCount = source->fileCount;
        directoryCount = source->directoryCount;
        fileBytes = source->fileBytes;
        std::memcpy(volumeLabel, source->volumeLabel, sizeof volumeLabel);
        if (!options.NewSerialNumber) {
            std::memcpy(volumeId, source->volumeId, sizeof volumeId);
        }
        if (bytesPerInode == 0 && source->inodeTableBlocks != 0) {
            bytesPerInode = static_cast<uint32_t>(uint64_t{source->blocksPerGroup} * kInodeSize /
                                                  source->inodeTableBlocks);
        }
        if (source->GetType() == kFsExt3) {
            if (ext3) {
                journalInodeIndex = source->journalInodeIndex;
                journalDataBlocks = source->journalDataBlocks;
                journalTotalBlocks = source->journalTotalBlocks;
            } else {
                // An ext2 copy of an ext3 source leaves the journal behind, so its blocks no
                // longer count as data. The minimum keeps the unsigned count from wrapping below
                // 0.
                dataBlocksInUse -= std::min(dataBlocksInUse, source->journalTotalBlocks);
            }
        }
    } else {
        // A new file system starts with two directories of one block each and 11 inodes in use, 10
        // of them reserved. The reserved inode blocks are rounded up: with 8 inodes per block, 9 /
        // 8 + 1 = 2.
        dataBlocksInUse = 2;
        reservedInodes = 10;
        directoryCount = 2;
        reservedInodeBlocks = 9 / inodesPerBlock + 1;
        inodesInUse = 11;
    }
    return inodesInUse;
}

void Ext2fsProcessor::DropFreeGroups(const FsOptions& options, uint32_t bytesPerInode) {
    // Whole groups' worth of free blocks go in one step, leaving at least one group. The loop
    // below then tries one group less at a time.
    const uint32_t whole =
        static_cast<uint32_t>(std::min<uint64_t>(freeBlocks / blocksPerGroup, groupCount - 1));
    if (whole != 0) {
        DropGroups(whole);
        if (!DoCalculateParameters(options, bytesPerInode)) {
            ext2fs::RaiseNewGroupCountFailed();
        }
    }
    while (groupCount > 1) {
        const uint32_t keptGroups = groupCount;
        const uint64_t keptBlocks = blockCount;
        DropGroups(1);
        if (!DoCalculateParameters(options, bytesPerInode)) {
            groupCount = keptGroups;
            blockCount = keptBlocks;
            // The failed attempt left table and descriptor sizes of a smaller layout behind.
            // Putting the counts back is not enough: the calculation must run again for the layout
            // that is kept.
            if (!DoCalculateParameters(options, bytesPerInode)) {
                ext2fs::RaiseRestoreFailed();
            }
            break;
        }
    }
    // What is still free is cut off the end, so freeBlocks must come from the calculation that
    // succeeded last.
    blockCount -= freeBlocks;
    freeBlocks = 0;
}

void Ext2fsProcessor::GrowNewJournal() {
    // A larger journal where the free blocks allow it.
    for (uint32_t wanted = blockCount < 0x40000 ? 4096 : 8192; wanted > journalDataBlocks;
         wanted /= 2) {
        // With 256 addresses per block, 2048 journal blocks take 2057 in all, 1028 more than the
        // 1029 of a 1024-block journal. The extra moves from free to used, so the sum stays the
        // same; if no size fits, the journal is left as it is.
        const uint32_t total = BlocksWithIndirect(wanted);
        const uint32_t extra = total - journalTotalBlocks;
        if (extra <= freeBlocks) {
            journalDataBlocks = wanted;
            journalTotalBlocks = total;
            dataBlocksInUse += extra;
            freeBlocks -= extra;
            break;
        }
    }
}

void Ext2fsProcessor::SetInodeCounts(const FsOptions& options, uint64_t inodesInUse) {
    inodesPerGroup = inodesPerBlock * inodeTableBlocks;
    const uint64_t inodes = uint64_t{inodesPerGroup} * groupCount;
    size = uint64_t{blockSize} * blockCount + (disk == nullptr ? blockSize - 1 : 0);
    // The last check before the counts are narrowed to 32 bits: the layout must fit the partition
    // and hold every inode in use.
    if (size > sectorCount || inodes < inodesInUse || inodes > UINT32_MAX) {
        ext2fs::RaiseParametersIncorrect();
    }
    inodeCount = static_cast<uint32_t>(inodes);
    freeInodes = static_cast<uint32_t>(inodes - inodesInUse);
    if (groupCount == 1) {
        // Bitmaps are read and checked in whole bytes: e2fsprogs takes blocksPerGroup / 8 bytes
        // of a group's block bitmap, so a count that is no multiple of 8 loses the group's last
        // blocks. The bits past the block count are padding and stay set.
        const uint64_t blocks = (blockCount - firstDataBlock + 7) / 8 * 8;
        // For 10004 blocks with first data block 1, (10003 + 7) / 8 * 8 gives 10008. The value is
        // raised to inodesPerGroup if that is larger.
        blocksPerGroup = static_cast<uint32_t>(std::max<uint64_t>(blocks, inodesPerGroup));
    }
    if (options.SetVolumeLabel) {
        std::memset(volumeLabel, 0, sizeof volumeLabel);
        std::memcpy(volumeLabel, options.VolumeLabel, roziri_ext2::Superblock::kVolumeNameSize);
    }
}

void Ext2fsProcessor::CalculateParameters(const FsOptions& options, FSProcessor* sourceBase) {
    Ext2fsProcessor* source = nullptr;
    if (sourceBase != nullptr) {
        // Both tests are needed: the cast gives access to the ext2 fields, and the type must be
        // one of the two supported ones.
        source = dynamic_cast<Ext2fsProcessor*>(sourceBase);
        if (source == nullptr ||
            (sourceBase->GetType() != kFsExt2 && sourceBase->GetType() != kFsExt3)) {
            RaiseResizeImpossible();
        }
    }
    const bool ext3 = GetType() == kFsExt3;

    // Features.
    SetCopyFeatures(options, source);

    // Block size.
    const uint64_t blockBytes = ChooseBlockBytes(options, source);
    // These are set before the helpers below run: PlaceAgainstSource works with blockSize and
    // TakeSourceCounts divides by inodesPerBlock. In the same way addressesPerBlock must be known
    // before BlocksWithIndirect.
    blockSize = static_cast<uint32_t>(blockBytes / sectorSize);
    inodesPerBlock = static_cast<uint32_t>(blockBytes / kInodeSize);
    if (options.BytesPerInode != 0) {
        bytesPerInodeGiven = 1;
    }

    // Placement against the source.
    PlaceAgainstSource(options, source);

    uint32_t bytesPerInode = options.BytesPerInode;
    const uint64_t inodesInUse = TakeSourceCounts(options, source, bytesPerInode);

    addressesPerBlock = static_cast<uint32_t>(blockBytes / 4);
    const bool newJournal = ext3 && (source == nullptr || source->GetType() != kFsExt3);
    if (newJournal) {
        journalInodeIndex = kJournalIndex;
        journalDataBlocks = kNewJournalBlocks;
        journalTotalBlocks = BlocksWithIndirect(kNewJournalBlocks);
        dataBlocksInUse += journalTotalBlocks;
    }

    neededInodeBlocks =
        static_cast<uint32_t>((std::max<uint64_t>(inodesInUse, 1) - 1) / inodesPerBlock + 1);
    // The superblock holds 32-bit block counts: a larger partition gets the largest it can hold.
    blockCount = std::min<uint64_t>(size / blockSize, UINT32_MAX);
    firstDataBlock = blockBytes == 1024 ? 1 : 0;
    if (blockCount <= firstDataBlock) {
        RaiseFormatImpossible();
    }
    // One bitmap block has a bit for each block of its group: 8192 for 1 KiB and 32768 for 4 KiB.
    // For 8 KiB, 65536 is cut to the limit of 65528. The group count is rounded up, so 20000
    // blocks of 1 KiB make three groups.
    blocksPerGroup = static_cast<uint32_t>(std::min<uint64_t>(8 * blockBytes, kGroupLimit));
    groupCount = static_cast<uint32_t>((blockCount - firstDataBlock - 1) / blocksPerGroup + 1);

    if (!DoCalculateParameters(options, bytesPerInode)) {
        RaiseResizeImpossible();
    }

    // Minimizing leaves no free blocks, so a new journal can grow in the other case alone.
    // SetInodeCounts comes last, because both paths may change the counts it works from.
    if (options.MinimizeSize) {
        DropFreeGroups(options, bytesPerInode);
    } else if (newJournal && blockCount > 0x7fff) {
        GrowNewJournal();
    }
    SetInodeCounts(options, inodesInUse);
}

}  // namespace resizer
