/*
 * Chooses block groups for new blocks and inodes, drives the groups' bitmap operations and fills
 * in or retires inode records. Block requests walk the groups from the goal's own, and freed runs
 * are cut back into per-group parts. For an inode, NewInode asks one of the two group finders for
 * a start, takes a number from a group, stores a fresh record and only then gets the object for
 * it; DeleteInode empties the inode before its number is given back. The descriptors' counts and
 * each group's debt link the calls: NewInode updates them and the next directory search reads
 * them.
 */
#include "file/filesys/ext2/ext2_allocators.h"

#include <algorithm>

#include "common/util/random.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"

namespace roziri_ext2 {
namespace {

constexpr uint64_t kNoSuperTag = 0x4558320700000001ull;
constexpr uint64_t kNoBlockTag = 0x4558320700000002ull;
constexpr uint64_t kFreeRangeTag = 0x4558320700000003ull;
constexpr uint64_t kOtherVolumeTag = 0x4558320700000004ull;
constexpr uint64_t kNoGroupTag = 0x4558320700000005ull;
constexpr uint64_t kNoInodeTag = 0x4558320700000006ull;
constexpr uint64_t kInodeInUseTag = 0x4558320700000007ull;
constexpr uint64_t kDeleteLinkedTag = 0x4558320700000008ull;
constexpr uint64_t kBlocksLeftTag = 0x4558320700000009ull;
constexpr uint64_t kNoSuperInodeTag = 0x455832070000000Bull;
constexpr uint64_t kNotInUseTag = 0x455832070000000Cull;

// Bits of the inode flags word. InheritedFlags strips the first four, depending on the new inode's
// type; the last steers FindGroupForDirectory.
constexpr uint32_t kFlagIndexed = 0x1000;
constexpr uint32_t kFlagSyncDirectory = 0x10000;
constexpr uint32_t kFlagImmutable = 0x10;
constexpr uint32_t kFlagAppendOnly = 0x20;
constexpr uint32_t kFlagTopDirectory = 0x20000;

}  // namespace

ext2Super& ext2BlockAllocator::super() const {
    if (super_ == nullptr) {
        Raise(kNoSuperTag, file_error::corrupted);
    }
    return *super_;
}

// Tries the goal's group first and then the following ones, wrapping round, so a block lands as
// near the goal as the group order allows. The first pass believes the descriptors' free counts;
// the second verifies them before disk_full is reported, so counts that contradict the bitmap end
// as corruption and not as a full volume.
uint32_t ext2BlockAllocator::AllocateBlock(uint32_t goal, uint32_t* next, uint32_t* count) {
    ext2Super& s = super();
    const Superblock& sb = s.superblock();
    uint32_t window = sb.prealloc_blocks() != 0 ? sb.prealloc_blocks() : 8;
    // The extra blocks can only be reported through both outputs. With either one missing a single
    // block is taken, since further ones would be marked used with nobody knowing of them.
    if (next == nullptr || count == nullptr) {
        window = 1;
    }
    // A goal outside the volume, such as the 0 a caller passes for no preference, becomes the
    // first data block. This also keeps the subtraction below from wrapping.
    if (goal < sb.first_data_block() || goal >= sb.blocks_count()) {
        goal = sb.first_data_block();
    }
    const uint32_t groups = s.groupCount();
    const uint32_t goalGroup = (goal - sb.first_data_block()) / sb.blocks_per_group();
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t step = 0; step < groups; ++step) {
            ext2Group& group = s.group((goalGroup + step) % groups);
            if (pass == 1) {
                group.VerifyCounts();
            }
            if (group.descriptor().free_blocks_count() == 0) {
                continue;
            }
            uint32_t first = 0;
            // The goal means something only in its own group, so later groups, and every group of
            // the second pass, are searched with goal 0.
            const uint32_t taken =
                group.AllocateBlocksInGroup(window, pass == 0 && step == 0 ? goal : 0, first);
            if (taken != 0) {
                // The first block is the return value and the outputs describe the rest: a run of
                // 8 from block 1000 gives count 7 and next 1001.
                if (next != nullptr && count != nullptr) {
                    *count = taken - 1;
                    *next = first + 1;
                }
                return first;
            }
        }
    }
    Raise(kNoBlockTag, file_error::disk_full);
}

// Each round frees the part of the run that lies in one group and moves on to the next. A count of
// 0 frees nothing and returns 0, even for a block number out of range.
uint32_t ext2BlockAllocator::FreeBlocks(uint32_t first, uint32_t count) {
    ext2Super& s = super();
    const Superblock& sb = s.superblock();
    // Checked whole before any bit changes: a freed structure block would be handed out again.
    if (first >= sb.first_data_block() && first < sb.blocks_count()) {
        s.CheckNotSystemRun(first, count);
    }
    uint32_t freed = 0;
    while (count != 0) {
        if (first < sb.first_data_block() || first >= sb.blocks_count()) {
            Raise(kFreeRangeTag, file_error::corrupted);
        }
        const uint32_t index = (first - sb.first_data_block()) / sb.blocks_per_group();
        if (index >= s.groupCount()) {
            Raise(kFreeRangeTag + 1, file_error::corrupted);
        }
        ext2Group& group = s.group(index);
        // The part ends at the group's last block. With 8192 blocks per group and group 0 starting
        // at block 1, freeing 3 blocks from 8191 takes 1 + 8192 - 8191 = 2 here and leaves block
        // 8193 for group 1. The sum is 64 bits wide because the end of a group near the top of the
        // block range need not fit in 32.
        const uint32_t part =
            std::min<uint64_t>(count, uint64_t{group.firstBlock()} + sb.blocks_per_group() - first);
        group.FreeBlocksInGroup(first, part);
        freed += part;
        first += part;
        count -= part;
    }
    return freed;
}

// Methods that touch the volume come through here first, so an allocator without a superblock
// object raises an error before anything is read or changed.
ext2Super& ext2InodeAllocator::super() const {
    if (super_ == nullptr) {
        Raise(kNoSuperInodeTag, file_error::corrupted);
    }
    return *super_;
}

uint16_t ext2InodeAllocator::ModeOfType(uint32_t type) noexcept {
    switch (type) {
        case 0:
            return kTypeRegular | 0640;
        case 1:
            return kTypeCharDevice | 0640;
        case 2:
            return kTypeBlockDevice | 0640;
        case 3:
            return kTypeFifo | 0640;
        case 4:
            return kTypeSocket | 0640;
        case 5:
            return kTypeSymlink | 0640;
        case 128:
            return kTypeDirectory | 0750;
        default:
            return 0;
    }
}

// Parent flags 0x11030 become 0x10030 for a directory, 0x30 for a regular file and 0 for a
// symbolic link. The index bit goes in every case, because it describes the parent's own contents
// and a new directory has no index yet.
uint32_t ext2InodeAllocator::InheritedFlags(uint32_t parentFlags, uint16_t mode) noexcept {
    uint32_t flags = parentFlags & ~kFlagIndexed;
    const uint16_t type = mode & kTypeMask;
    if (type != kTypeDirectory) {
        flags &= ~kFlagSyncDirectory;
    }
    if (type == kTypeSymlink) {
        flags &= ~(kFlagImmutable | kFlagAppendOnly);
    }
    return flags;
}

// Prefers the parent's group, then probes at doubling distances for a group with both free blocks
// and free inodes, and last accepts a free inode alone, since data blocks can come from another
// group. Returns kNone when no descriptor shows a free inode.
uint32_t ext2InodeAllocator::FindGroupForFile(ext2InodeImpl& parent) {
    ext2Super& s = super();
    const uint32_t groups = s.groupCount();
    uint32_t p = 0;
    uint32_t index = 0;
    parent.GroupOfInode(p, index);
    p %= groups;
    const auto usable = [&](uint32_t g) {
        const GroupDescriptor& d = s.group(g).descriptor();
        return d.free_blocks_count() != 0 && d.free_inodes_count() != 0;
    };
    if (usable(p)) {
        return p;
    }
    // The parent's number shifts the start, so directories sharing a group spread their overflow
    // over different groups. With 4 groups and the root (inode 2) in group 0, g starts at 2 and
    // the first step tests group 3.
    uint32_t g = static_cast<uint32_t>((uint64_t{p} + parent.number()) % groups);
    for (uint32_t step = 1; step < groups; step *= 2) {
        g = static_cast<uint32_t>((uint64_t{g} + step) % groups);
        if (usable(g)) {
            return g;
        }
        // Doubling a step this large would wrap to 0 and the loop would never end.
        if (step > 0x7FFFFFFFu) {
            break;
        }
    }
    // Running k up to groups brings the parent's own group in last; it may have been passed over
    // above just for lack of free blocks.
    for (uint32_t k = 1; k <= groups; ++k) {
        const uint32_t candidate = static_cast<uint32_t>((uint64_t{p} + k) % groups);
        if (s.group(candidate).descriptor().free_inodes_count() != 0) {
            return candidate;
        }
    }
    return kNone;
}

uint32_t ext2InodeAllocator::FindGroupForDirectory(ext2InodeImpl& parent) {
    ext2Super& s = super();
    const Superblock& sb = s.superblock();
    const uint32_t groups = s.groupCount();
    const uint32_t perGroup = sb.inodes_per_group();
    uint32_t averageInodes = sb.free_inodes_count() / groups;
    const uint32_t averageBlocks = sb.free_blocks_count() / groups;
    // The count is used as a divisor below, hence at least 1.
    uint32_t directories = s.CountDirectories();
    if (directories == 0) {
        directories = 1;
    }
    const auto at = [&](uint32_t start, uint32_t k) -> ext2Group& {
        return s.group(static_cast<uint32_t>((uint64_t{start} + k) % groups));
    };
    uint32_t p = 0;
    // Directories directly under the root, or under a parent flagged as a top directory, are
    // spread out: among groups with at least average free inodes and blocks, the one with the
    // fewest directories wins. The comparison is strict, so the first group found keeps a tie, and
    // the random start varies which one that is.
    if (parent.number() == kRootInode || (parent.image().flags() & kFlagTopDirectory) != 0) {
        uint32_t random = 0;
        Common::random_bytes(&random, sizeof random);
        p = random % groups;
        uint32_t best = kNone;
        uint32_t bestDirs = perGroup;
        for (uint32_t k = 0; k < groups; ++k) {
            const GroupDescriptor& d = at(p, k).descriptor();
            if (d.free_inodes_count() != 0 && d.used_dirs_count() < bestDirs &&
                d.free_inodes_count() >= averageInodes && d.free_blocks_count() >= averageBlocks) {
                best = at(p, k).index();
                bestDirs = d.used_dirs_count();
            }
        }
        if (best != kNone) {
            return best;
        }
    } else {
        uint32_t index = 0;
        parent.GroupOfInode(p, index);
        p %= groups;
        const uint32_t maxDirs = directories / groups + perGroup / 16;
        const uint32_t minInodes = averageInodes - perGroup / 4;
        const uint32_t minBlocks = averageBlocks - sb.blocks_per_group() / 4;
        const uint32_t perDirectory = (sb.blocks_count() - sb.free_blocks_count()) / directories;
        // Debt limits how many directories a group takes without files in between. With 8192
        // blocks per group and at most 256 used blocks per directory the limit is 32; with 1024
        // inodes per group, 32 * 64 exceeds 1024 and it drops to 16. The lower bound of 1 lets a
        // group without debt qualify, and 255 is where NewInode stops counting.
        uint32_t maxDebt = sb.blocks_per_group() / std::max<uint32_t>(perDirectory, 256);
        if (uint64_t{maxDebt} * 64 > perGroup) {
            maxDebt = perGroup / 64;
        }
        maxDebt = std::clamp<uint32_t>(maxDebt, 1, 255);
        for (uint32_t k = 0; k < groups; ++k) {
            ext2Group& group = at(p, k);
            const GroupDescriptor& d = group.descriptor();
            if (d.free_inodes_count() != 0 && d.used_dirs_count() < maxDirs &&
                d.free_inodes_count() >= minInodes && d.free_blocks_count() >= minBlocks &&
                group.debt() < maxDebt) {
                return group.index();
            }
        }
    }
    // Last resort for both branches, looking at inodes alone. The first round wants an average
    // share, the second takes any free inode, and a round that began with average 0 ends the
    // search with kNone.
    for (;;) {
        for (uint32_t k = 0; k < groups; ++k) {
            const GroupDescriptor& d = at(p, k).descriptor();
            if (d.free_inodes_count() != 0 && d.free_inodes_count() >= averageInodes) {
                return at(p, k).index();
            }
        }
        if (averageInodes == 0) {
            return kNone;
        }
        averageInodes = 0;
    }
}

InodeRef ext2InodeAllocator::NewInode(ext2InodeImpl& parent, uint32_t type) {
    ext2Super& s = super();
    if (&parent.super() != &s) {
        Raise(kOtherVolumeTag, file_error::corrupted);
    }
    const uint16_t mode = ModeOfType(type);
    const bool directory = (mode & kTypeMask) == kTypeDirectory;
    // An unknown type has mode 0, so it is placed like a file and raises no error here.
    const uint32_t start = directory ? FindGroupForDirectory(parent) : FindGroupForFile(parent);
    if (start == kNone) {
        Raise(kNoGroupTag, file_error::disk_full);
    }
    const uint32_t groups = s.groupCount();
    uint32_t number = ext2Group::kNone;
    uint32_t chosen = start;
    // The finder judged by descriptor counts, while the number comes from the group itself; if the
    // chosen group yields none, the others are tried in turn.
    for (uint32_t k = 0; k < groups && number == ext2Group::kNone; ++k) {
        chosen = static_cast<uint32_t>((uint64_t{start} + k) % groups);
        number = s.group(chosen).AllocateInodeInGroup();
    }
    if (number == ext2Group::kNone) {
        Raise(kNoInodeTag, file_error::disk_full);
    }
    ext2Group& group = s.group(chosen);
    if (directory) {
        group.descriptor().set_used_dirs_count(
            static_cast<uint16_t>(group.descriptor().used_dirs_count() + 1));
        // Directories raise the debt and other inodes pay it off, held between 0 and 255 so that
        // it cannot wrap.
        if (group.debt() < 255) {
            ++group.debt();
        }
    } else if (group.debt() > 0) {
        --group.debt();
    }
    // Only a link count marks an inode in use: a removed inode keeps its old size. An object
    // still held for the number means someone uses it.
    InodeRecord image;
    s.ReadInode(number, image);
    if (image.links_count() != 0 || s.HasCachedInode(number)) {
        Raise(kInodeInUseTag, file_error::corrupted);
    }
    // The whole record is cleared, also its extra fields and in-inode attributes, and the new
    // image is stored before the object is made, so that its class follows the new type.
    s.ClearInodeRecord(number);
    image = InodeRecord();
    image.set_uid(parent.image().uid());
    image.set_gid(parent.image().gid());
    image.set_mode(mode);
    const uint32_t now = CurrentTimeSeconds();
    image.set_atime(now);
    image.set_ctime(now);
    image.set_mtime(now);
    image.set_flags(InheritedFlags(parent.image().flags(), mode));
    // The record is stored with one link, which is dropped again once the object exists. The
    // caller therefore receives an inode with no links and must call IncrementLinks to keep it.
    image.set_links_count(1);
    s.WriteInode(number, image);
    InodeRef inode = s.GetInode(number);
    inode->MarkDirty();
    inode->DecrementLinks();
    return inode;
}

void ext2InodeAllocator::DeleteInode(ext2InodeImpl& inode) {
    ext2Super& s = super();
    InodeRecord& image = inode.image();
    if (image.links_count() != 0) {
        Raise(kDeleteLinkedTag, file_error::corrupted);
    }
    uint32_t groupIndex = 0;
    uint32_t index = 0;
    inode.GroupOfInode(groupIndex, index);
    if (groupIndex >= s.groupCount()) {
        Raise(kFreeRangeTag + 2, file_error::corrupted);
    }
    ext2Group& group = s.group(groupIndex);
    // Checked before anything changes: an inode the bitmap holds free belongs to nobody, and
    // its block map is no map of blocks it owns.
    if (!group.InodeInUse(inode.number())) {
        Raise(kNotInUseTag, file_error::corrupted);
    }
    // The attribute block loses a user (and is freed with its last one).
    s.xattrCache().ReleaseXattrBlock(inode);
    // The blocks go back while the number is still allocated, so no new inode can take the number
    // while the old block map is in use.
    inode.SetSize(0);
    inode.Truncate();
    image.set_dtime(CurrentTimeSeconds());
    inode.MarkDirty();
    // The test for a count above 0 keeps a descriptor that is already too low from wrapping to
    // 65535.
    if (image.type() == kTypeDirectory && group.descriptor().used_dirs_count() > 0) {
        group.descriptor().set_used_dirs_count(
            static_cast<uint16_t>(group.descriptor().used_dirs_count() - 1));
    }
    // After truncation the sector count may be 0 or exactly one filesystem block, which is 2 for 1
    // KiB blocks. With any other value the number stays allocated.
    if (image.blocks() != 0 && image.blocks() != s.blockSize() / 512) {
        Raise(kBlocksLeftTag, file_error::corrupted);
    }
    group.FreeInodeInGroup(inode.number());
    inode.MarkDirty();
}

}  // namespace roziri_ext2
