// The ext3 journal of a source: replayed in memory, never written. The replay map sends every
// read of a block that a committed transaction logged to the journal block with its newest copy,
// so that what is read is the file system after recovery. Also the journal inode of a new journal.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/util/little_endian.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_errors.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/jbd_format.h"
#include "resizer/replay_reader.h"

namespace resizer {
namespace {

using roziri_ext2::InodeRecord;
using roziri_ext2::Superblock;

constexpr uint32_t kEscapedBit = 0x80000000u;
constexpr uint32_t kIncompatRecover = 0x4;
constexpr uint32_t kIncompatMetaBg = 0x10;

bool IsRegular(const InodeRecord& inode) {
    return (inode.mode() & roziri_ext2::kTypeMask) == roziri_ext2::kTypeRegular;
}

void RestoreJournalMagic(uint8_t* block) {
    jbd::Put(block, jbd::kMagicAt, jbd::kMagic);
}

}  // namespace

void Ext2fsProcessor::ReadBlocksReplayed(uint32_t first, uint32_t count, void* buffer) {
    ReplayReader{*this, replayMap, kEscapedBit, RestoreJournalMagic}.ReadBlocks(first, count,
                                                                                buffer);
}

void Ext2fsProcessor::ReadBlockListReplayed(const uint32_t* numbers, uint64_t n, void* buffer) {
    ReplayReader{*this, replayMap, kEscapedBit, RestoreJournalMagic}.ReadBlockList(numbers, n,
                                                                                   buffer);
}

uint32_t Ext2fsProcessor::BlocksWithIndirect(uint32_t n) const {
    const uint64_t a = addressesPerBlock;
    if (n < 13) {
        return n;
    }
    const uint64_t c = (uint64_t{n} - 13) / a;
    if (c == 0) {
        return n + 1;
    }
    const uint64_t d = (c - 1) / a;
    if (d == 0) {
        return static_cast<uint32_t>(n + c + 2);
    }
    const uint64_t e = (d - 1) / a;
    if (e == 0 && n + c + d + 3 <= UINT32_MAX) {
        return static_cast<uint32_t>(n + c + d + 3);
    }
    ext2fs::RaiseTooManyIndirectBlocks();
}

void Ext2fsProcessor::BuildJournalInode(InodeRecord& inode) {
    if (journalBlockList.empty()) {
        ext2fs::RaiseJournalListNotInitialized();
    }
    const uint32_t indirect = journalTotalBlocks - journalDataBlocks;
    if (journalTotalBlocks < journalDataBlocks || journalBlockList.size() < journalTotalBlocks) {
        ext2fs::RaiseJournalListNotInitialized();
    }
    inode.bytes.fill(0);
    inode.set_mode(0x8180);
    inode.set_links_count(1);
    inode.set_size_low(journalDataBlocks * BlockBytes());
    const uint32_t checked = superblock.U32(Superblock::kLastCheck);
    inode.set_atime(checked);
    inode.set_ctime(checked);
    inode.set_mtime(checked);
    inode.set_blocks(journalTotalBlocks * (BlockBytes() / 512));
    const uint32_t direct = std::min<uint32_t>(journalDataBlocks, roziri_ext2::kDirectBlocks);
    for (uint32_t i = 0; i < direct; ++i) {
        inode.set_block(i, journalBlockList[indirect + i]);
    }
    if (journalDataBlocks > addressesPerBlock + 12) {
        inode.set_block(roziri_ext2::kSingleIndirect, journalBlockList[1]);
        inode.set_block(roziri_ext2::kDoubleIndirect, journalBlockList[0]);
    } else if (indirect != 0) {
        inode.set_block(roziri_ext2::kSingleIndirect, journalBlockList[0]);
    }
    superblock.SetU8(Superblock::kJournalBackupType, 1);
    for (uint32_t i = 0; i < roziri_ext2::kBlockSlots; ++i) {
        superblock.SetU32(Superblock::kJournalBlocks + 4 * i, inode.block(i));
    }
    superblock.SetU32(Superblock::kJournalBlocks + 4 * 15, 0);
    superblock.SetU32(Superblock::kJournalBlocks + 4 * 16, inode.size_low());
    std::memset(&superblock.bytes[Superblock::kJournalUuid], 0, 16);
}

// Journal blocks are read where they are: the replay map is about the file system's blocks.
void Ext2fsProcessor::ReadJournalBlock(uint32_t block, uint8_t* data) {
    Read(uint64_t{block} * blockSize, blockSize, data);
}

// A walk over the journal: the physical block of every journal block, the log area's bounds
// from the journal superblock, where the walk stands and the sequence it expects.
struct Ext2fsProcessor::JournalWalk {
    std::vector<uint32_t> blocks;
    SectorBuffer block;
    uint32_t firstLog = 0;
    uint32_t maxLength = 0;
    uint32_t position = 0;
    // One pass over the log area at most: a log whose every block carries the expected
    // sequence but that never commits ends where it began.
    uint64_t remaining = 0;
    uint32_t expected = 0;

    void Advance() {
        position = position + 1 == maxLength ? firstLog : position + 1;
        --remaining;
    }
};

// The physical block of every journal block, checked before any of them is read.
void Ext2fsProcessor::ListJournalBlocks(JournalWalk& walk) {
    if (journalInodeIndex < 0 || journalInodeIndex >= inodeCount) {
        ext2fs::RaiseInvalidJournalInode();
    }
    const uint32_t blockBytes = BlockBytes();
    const uint64_t a = addressesPerBlock;
    InodeRecord inode;
    ReadInode(static_cast<uint32_t>(journalInodeIndex), inode);
    const uint64_t length = InodeSize64(inode) / blockBytes;
    if (!IsRegular(inode) || inode.links_count() == 0 || length == 0 || length > 12 + a + a * a) {
        Raise(kInodeCorruptedRecord);
    }

    std::vector<uint32_t>& journal = walk.blocks;
    journal.reserve(std::min<uint64_t>(length, blockCount));
    SectorBuffer indirect(blockBytes, sectorSize);
    SectorBuffer second(blockBytes, sectorSize);
    // A block named twice would make two log positions one; it also bounds the list by the
    // block count, whatever length the inode claims.
    Bitmap taken;
    taken.Resize(static_cast<uint32_t>(blockCount));
    auto take = [&](uint32_t block) {
        if (block >= blockCount || usedBlockMap.Test(block) || taken.Test(block)) {
            Raise(kInvalidBlockListRecord);
        }
        taken.Set(block, true);
        journal.push_back(block);
    };
    auto readIndirect = [&](uint32_t block, SectorBuffer& into) {
        if (block == 0 || block >= blockCount) {
            Raise(kInvalidBlockListRecord);
        }
        ReadBlocksReplayed(block, 1, into.Data());
    };
    for (uint32_t i = 0; i < roziri_ext2::kDirectBlocks && journal.size() < length; ++i) {
        take(inode.block(i));
    }
    if (journal.size() < length) {
        readIndirect(inode.block(roziri_ext2::kSingleIndirect), indirect);
        for (uint64_t i = 0; i < a && journal.size() < length; ++i) {
            take(little_endian::GetLe32(indirect.Data() + 4 * i));
        }
    }
    if (journal.size() < length) {
        readIndirect(inode.block(roziri_ext2::kDoubleIndirect), second);
        for (uint64_t i = 0; i < a && journal.size() < length; ++i) {
            readIndirect(little_endian::GetLe32(second.Data() + 4 * i), indirect);
            for (uint64_t j = 0; j < a && journal.size() < length; ++j) {
                take(little_endian::GetLe32(indirect.Data() + 4 * j));
            }
        }
    }
}

// The journal superblock: the log area's bounds, where the log starts and its first sequence.
// False where the log holds nothing to replay.
bool Ext2fsProcessor::ReadJournalSuperblock(JournalWalk& walk) {
    const uint32_t blockBytes = BlockBytes();
    walk.block.Allocate(blockBytes, sectorSize);
    uint8_t* data = walk.block.Data();
    // The list holds as many blocks as the inode claims: each step adds one or refuses.
    const uint64_t length = walk.blocks.size();
    ReadJournalBlock(walk.blocks[0], data);
    const uint32_t type = jbd::Get(data, jbd::kBlockTypeAt);
    if (jbd::Get(data, jbd::kMagicAt) != jbd::kMagic ||
        (type != jbd::kSuperblockV1 && type != jbd::kSuperblockV2)) {
        RaiseUnfinishedTransactions();
    }
    if (type == jbd::kSuperblockV1) {
        std::memset(data + jbd::kVersion1Size, 0, jbd::kSuperblockSize - jbd::kVersion1Size);
    }
    const uint32_t maxLength = jbd::Get(data, jbd::kMaxLenAt);
    const uint32_t firstLog = jbd::Get(data, jbd::kFirstAt);
    if (jbd::Get(data, jbd::kUsersAt) > 1 ||
        (jbd::Get(data, jbd::kFeatureIncompatAt) & ~jbd::kIncompatRevoke) != 0 ||
        jbd::Get(data, jbd::kFeatureRoCompatAt) != 0 ||
        jbd::Get(data, jbd::kBlockSizeAt) != blockBytes || firstLog == 0 || firstLog >= maxLength ||
        length < maxLength) {
        RaiseUnfinishedTransactions();
    }
    const uint32_t start = jbd::Get(data, jbd::kStartAt);
    if (start < firstLog || start >= maxLength) {
        return false;
    }
    walk.firstLog = firstLog;
    walk.maxLength = maxLength;
    walk.position = start;
    walk.remaining = uint64_t{maxLength} - firstLog;
    walk.expected = jbd::Get(data, jbd::kFirstSequenceAt);
    return true;
}

// The log from its start to the first block that does not carry the expected sequence: commits
// close transactions, revoke blocks drop pairs, descriptors add them.
void Ext2fsProcessor::ScanJournalLog(JournalWalk& walk) {
    const uint32_t blockBytes = BlockBytes();
    uint8_t* data = walk.block.Data();
    while (walk.remaining > 0) {
        ReadJournalBlock(walk.blocks[walk.position], data);
        if (jbd::Get(data, jbd::kMagicAt) != jbd::kMagic ||
            jbd::Get(data, jbd::kSequenceAt) != walk.expected) {
            break;
        }
        const uint32_t blockType = jbd::Get(data, jbd::kBlockTypeAt);
        if (blockType == jbd::kCommit) {
            replayMap.Commit();
            ++walk.expected;
            walk.Advance();
            continue;
        }
        if (blockType == jbd::kRevoke) {
            const uint64_t used =
                std::min<uint64_t>(jbd::Get(data, jbd::kRevokeCountAt), blockBytes);
            for (uint64_t at = jbd::kRevokeFirstAt; at + 4 <= used; at += 4) {
                const uint32_t revoked = jbd::Get(data, at);
                if (revoked < blockCount) {
                    replayMap.Remove(revoked);
                }
            }
            walk.Advance();
            continue;
        }
        if (blockType != jbd::kDescriptor) {
            break;
        }
        walk.Advance();
        ReadDescriptorTags(walk);
    }
}

// A descriptor's tags, each naming the file-system block that the next log block holds.
void Ext2fsProcessor::ReadDescriptorTags(JournalWalk& walk) {
    const uint32_t blockBytes = BlockBytes();
    const uint8_t* data = walk.block.Data();
    for (uint64_t at = jbd::kHeaderSize;
         at + jbd::kTagShortSize <= blockBytes && walk.remaining > 0;) {
        const uint32_t target = jbd::Get(data, at + jbd::kTagBlockAt);
        const uint32_t tagFlags = jbd::Get(data, at + jbd::kTagFlagsAt);
        const uint64_t tagSize =
            (tagFlags & jbd::kTagSameUuid) != 0 ? jbd::kTagShortSize : jbd::kTagLongSize;
        if (at + tagSize > blockBytes) {
            break;
        }
        const uint32_t logged = walk.blocks[walk.position];
        walk.Advance();
        if (target < blockCount) {
            // The top bit marks an escaped copy, and all ones is the table's "no mapping".
            if (logged >= kEscapedBit - 1) {
                ext2fs::RaiseJournalOffsetTooLarge();
            }
            replayMap.Add(target, logged | ((tagFlags & jbd::kTagEscaped) != 0 ? kEscapedBit : 0));
        }
        if ((tagFlags & jbd::kTagLast) != 0) {
            break;
        }
        at += tagSize;
    }
}

// Pairs of a transaction without its commit block are dropped.
void Ext2fsProcessor::KeepCommittedPairs() {
    RemapTable committed;
    for (uint32_t i = 0; i < replayMap.SortedCount(); ++i) {
        committed.Add(replayMap.KeyAt(i), replayMap.ValueAt(i));
    }
    committed.Commit();
    replayMap = std::move(committed);
}

// The superblock (where the journal logged it) and the group metadata, read again through the
// replay.
void Ext2fsProcessor::RereadReplayedMetadata(JournalWalk& walk) {
    const uint32_t blockBytes = BlockBytes();
    uint8_t* data = walk.block.Data();
    const uint32_t superBlockNumber = blockBytes == 1024 ? 1 : 0;
    if (replayMap.FindAtOrAfter(superBlockNumber).first == superBlockNumber) {
        ReadBlocksReplayed(superBlockNumber, 1, data);
        CheckLoggedSuperblock(data + (blockBytes == 1024 ? 0 : roziri_ext2::kSuperblockOffset));
    }
    ReadGroupDescriptors();
    MarkGroupMetadata();
}

void Ext2fsProcessor::ReplayJournal() {
    // Once is enough: a later call (GetBitmap after the check) would find the journal's blocks
    // marked as file data and refuse them, and would drop the check's marks with the metadata.
    if ((superblock.feature_incompat() & kIncompatRecover) == 0 || journalReplayed) {
        return;
    }
    replayMap = RemapTable();
    JournalWalk walk;
    ListJournalBlocks(walk);
    if (!ReadJournalSuperblock(walk)) {
        journalReplayed = true;
        return;
    }
    ScanJournalLog(walk);
    KeepCommittedPairs();
    nextTransactionId = walk.expected + 1;
    journalReplayed = true;
    if (replayMap.SortedCount() == 0) {
        return;
    }
    RereadReplayedMetadata(walk);
}

void Ext2fsProcessor::CheckLoggedSuperblock(const uint8_t* logged) {
    Superblock copy;
    std::memcpy(copy.bytes.data(), logged, roziri_ext2::kSuperblockSize);
    const Superblock& now = superblock;
    const bool metaBg = (now.feature_incompat() & kIncompatMetaBg) != 0;
    const bool same =
        copy.magic() == now.magic() && copy.log_block_size() == now.log_block_size() &&
        copy.blocks_count() == now.blocks_count() && copy.rev_level() == now.rev_level() &&
        copy.blocks_per_group() == now.blocks_per_group() &&
        copy.inodes_per_group() == now.inodes_per_group() &&
        copy.first_data_block() == now.first_data_block() &&
        copy.inodes_count() == now.inodes_count() &&
        copy.feature_compat() == now.feature_compat() &&
        int64_t{copy.U32(Superblock::kJournalInum)} == journalInodeIndex + 1 &&
        copy.U32(Superblock::kJournalDev) == 0 && copy.log_frag_size() == copy.log_block_size() &&
        copy.frags_per_group() == copy.blocks_per_group() &&
        (copy.feature_incompat() & ~kIncompatRecover) ==
            (now.feature_incompat() & ~kIncompatRecover) &&
        copy.feature_ro_compat() == now.feature_ro_compat() &&
        (copy.rev_level() == 0 ||
         (copy.first_ino() - 1 == reservedInodes && copy.inode_size() == kInodeSize)) &&
        (!metaBg || copy.U32(Superblock::kFirstMetaBg) == descriptorBlocks);
    if (!same) {
        RaiseUnfinishedTransactions();
    }
    superblock.set_free_inodes_count(copy.free_inodes_count());
    superblock.set_free_blocks_count(copy.free_blocks_count());
    std::memcpy(&superblock.bytes[Superblock::kVolumeName], &copy.bytes[Superblock::kVolumeName],
                Superblock::kVolumeNameSize);
    std::memcpy(&superblock.bytes[Superblock::kUuid], &copy.bytes[Superblock::kUuid],
                Superblock::kUuidSize);
    freeInodes = copy.free_inodes_count();
    freeBlocks = copy.free_blocks_count();
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, superblock.volume_name(), Superblock::kVolumeNameSize);
    std::memcpy(volumeId, &superblock.bytes[Superblock::kUuid], Superblock::kUuidSize);
    RecountDataBlocks();
}

}  // namespace resizer
