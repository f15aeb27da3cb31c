/*
 * Hands out and takes back the blocks and inodes of one block group. Each bitmap is read on first
 * need and kept in memory, and a change to it goes together with the free counts in the group's
 * descriptor and in the superblock, so the three must stay in step. Allocating and freeing mark
 * the group and the superblock object dirty before anything else. WriteBack later copies the
 * loaded bitmaps into their blocks; the descriptor is not stored here.
 */
#include "file/filesys/ext2/ext2_group.h"

#include <algorithm>
#include <cstring>

#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_super.h"
#include "resizer/base/counter_reservation.h"

namespace roziri_ext2 {
namespace {

// Each tag is used by exactly one check, which tells apart failures that all carry
// file_error::corrupted. A new check needs a tag of its own.
constexpr uint64_t kFreeCountTag = 0x4558320600000001ull;
constexpr uint64_t kFreeTotalTag = 0x4558320600000002ull;
constexpr uint64_t kFreeRangeTag = 0x4558320600000003ull;
constexpr uint64_t kAlreadyFreeTag = 0x4558320600000004ull;
constexpr uint64_t kInodeCountTag = 0x4558320600000005ull;
constexpr uint64_t kInodeTotalTag = 0x4558320600000006ull;
constexpr uint64_t kInodeRangeTag = 0x4558320600000007ull;
constexpr uint64_t kInodeFreeTag = 0x4558320600000008ull;
constexpr uint64_t kVerifyBlocksTag = 0x4558320600000009ull;
constexpr uint64_t kVerifyInodesTag = 0x455832060000000Aull;

}  // namespace

ext2Group::ext2Group(ext2Driver& driver, const uint8_t* descriptor, uint32_t index,
                     uint32_t firstBlock, uint32_t firstInode)
    : driver_(&driver), index_(index), firstBlock_(firstBlock), firstInode_(firstInode) {
    // Works on its own copy from here on; the caller's pointer must offer 32 readable bytes and is
    // not kept.
    std::memcpy(descriptor_.bytes.data(), descriptor, GroupDescriptor::kSize);
}

void ext2Group::MarkGroupDirty() {
    driver_->super().MarkDirty();
    dirty_ = true;
}

void ext2Group::LoadBitmap(resizer::Bitmap& bitmap, uint32_t block, uint32_t bits) {
    // A bitmap with no bits stands for one not loaded yet. Later calls must not read it again, as
    // that would discard changes held in memory.
    if (bitmap.Count() != 0) {
        return;
    }
    // Fetched before the resize, so a failed read leaves the bitmap empty and the next call tries
    // again.
    const FileSystemDriver::BlockRef ref = driver_->GetBlocks(block, 1);
    bitmap.Resize(bits);
    // Rounded up to whole bytes: 2001 bits take 251. The bits must fit in the one block fetched.
    std::memcpy(bitmap.Bytes(), ref.Data(), (bits + 7) / 8);
}

void ext2Group::LoadBlockBitmap() {
    LoadBitmap(blockBitmap_, descriptor_.block_bitmap(),
               driver_->super().superblock().blocks_per_group());
}

void ext2Group::LoadInodeBitmap() {
    LoadBitmap(inodeBitmap_, descriptor_.inode_bitmap(),
               driver_->super().superblock().inodes_per_group());
}

void ext2Group::StoreBitmap(const resizer::Bitmap& bitmap, uint32_t block) {
    // A bitmap that was never loaded cannot have changed, so its block is left alone.
    if (bitmap.Count() == 0) {
        return;
    }
    const FileSystemDriver::BlockRef ref = driver_->GetBlocks(block, 1);
    driver_->PrepareWrite(ref);
    // Only the bytes that hold bits are replaced; the rest of the block keeps its content.
    std::memcpy(ref.Data(), bitmap.Bytes(), (bitmap.Count() + 7) / 8);
    ref.SetDirty();
}

void ext2Group::WriteBack() {
    if (!dirty_) {
        return;
    }
    StoreBitmap(blockBitmap_, descriptor_.block_bitmap());
    StoreBitmap(inodeBitmap_, descriptor_.inode_bitmap());
    // Cleared last, so if storing a bitmap throws, the group stays dirty.
    dirty_ = false;
}

uint32_t ext2Group::BlocksInVolume() const {
    const Superblock& sb = driver_->super().superblock();
    // Only the last group can be short: with 20000 blocks, 8192 per group and a first block of
    // 16385, 3615 are left.
    const uint64_t left = uint64_t{sb.blocks_count()} - firstBlock_;
    return static_cast<uint32_t>(std::min<uint64_t>(left, sb.blocks_per_group()));
}

// Tries places in falling order of preference: the goal itself, a free block close to it, a wholly
// free byte of the bitmap, then any free block. From the chosen bit it takes a single unbroken
// run, so the result may be shorter than the window even when more blocks are free elsewhere.
uint32_t ext2Group::AllocateBlocksInGroup(uint32_t window, uint32_t goal, uint32_t& first) {
    MarkGroupDirty();
    LoadBlockBitmap();
    Superblock& sb = driver_->super().superblock();
    // The search takes at most what both free counts allow.
    uint32_t superFree = sb.free_blocks_count();
    uint16_t groupFree = descriptor_.free_blocks_count();
    resizer::CounterReservation fromSuper;
    resizer::CounterReservation fromGroup;
    uint32_t wanted = window;
    fromSuper.Take(superFree, wanted);
    fromGroup.Take(groupFree, wanted);
    uint32_t taken = 0;
    // No block past the volume's end is handed out, whatever the bitmap says of it.
    const uint32_t limit = std::min(BlocksInVolume(), blockBitmap_.Count());
    if (wanted != 0) {
        // The goal as a bit number, or 0 when it lies outside the group. With a first block of
        // 8193, goal 8300 becomes bit 107. The first comparison keeps the unsigned subtraction
        // from wrapping.
        const uint32_t n =
            goal >= firstBlock_ && goal - firstBlock_ < limit ? goal - firstBlock_ : 0;
        uint32_t chosen = resizer::Bitmap::kNone;
        if (!blockBitmap_.Test(n) && n < limit) {
            chosen = n;
        }
        if (chosen == resizer::Bitmap::kNone && n != 0) {
            // Ends at the next multiple of 64, capped at the limit: for bit 107 that is 128.
            const uint32_t windowEnd = std::min<uint32_t>((n + 63) / 64 * 64, limit);
            chosen = blockBitmap_.FindClear(n, 0, windowEnd);
        }
        if (chosen == resizer::Bitmap::kNone) {
            const uint8_t* bytes = blockBitmap_.Bytes();
            // A zero byte means eight free blocks in a row. Only bytes that lie wholly below the
            // limit are looked at.
            for (uint32_t byte = n / 8; uint64_t{byte} * 8 + 8 <= limit; ++byte) {
                if (bytes[byte] == 0) {
                    chosen = byte * 8;
                    // Moves back to the start of the free run, so no small gap is left in front:
                    // if byte 20 is zero and bits 158 and 159 are clear, the choice goes from 160
                    // to 158.
                    while (chosen > 0 && !blockBitmap_.Test(chosen - 1)) {
                        --chosen;
                    }
                    break;
                }
            }
        }
        if (chosen == resizer::Bitmap::kNone) {
            chosen = blockBitmap_.FindClear(0, 0, limit);
        }
        if (chosen != resizer::Bitmap::kNone) {
            for (uint32_t bit = chosen; taken < wanted && bit < limit && !blockBitmap_.Test(bit);
                 ++bit) {
                blockBitmap_.Set(bit, true);
                ++taken;
            }
            first = chosen + firstBlock_;
        }
    }
    fromSuper.Use(taken);
    fromGroup.Use(taken);
    fromSuper.GiveBack(superFree);
    fromGroup.GiveBack(groupFree);
    // The counts were worked on in local copies and are stored only now, after both reservations
    // are settled.
    sb.set_free_blocks_count(superFree);
    descriptor_.set_free_blocks_count(groupFree);
    return taken;
}

void ext2Group::FreeBlocksInGroup(uint32_t first, uint32_t count) {
    MarkGroupDirty();
    LoadBlockBitmap();
    Superblock& sb = driver_->super().superblock();
    const uint32_t perGroup = sb.blocks_per_group();
    // Freeing may not lift the count above the group's size: with 8000 of 8192 free, at most 192
    // more can come back.
    if (uint32_t{descriptor_.free_blocks_count()} + count > perGroup) {
        VerifyCounts();
        if (uint32_t{descriptor_.free_blocks_count()} + count > perGroup) {
            Raise(kFreeCountTag, file_error::corrupted);
        }
    }
    // Added in 64 bits, so a huge count cannot wrap and slip past the comparison.
    if (uint64_t{sb.free_blocks_count()} + count > sb.blocks_count()) {
        Raise(kFreeTotalTag, file_error::corrupted);
    }
    // The lower bound is tested first because the differences after it are unsigned.
    if (first < firstBlock_ || first - firstBlock_ >= perGroup ||
        uint64_t{first - firstBlock_} + count > blockBitmap_.Count()) {
        Raise(kFreeRangeTag, file_error::corrupted);
    }
    const uint32_t offset = first - firstBlock_;
    // Checked whole before any bit changes, so a damaged request frees nothing.
    if (blockBitmap_.CountSet(offset, offset + count) != count) {
        Raise(kAlreadyFreeTag, file_error::corrupted);
    }
    // All checks are behind this point, so the bits and both counts change together or not at all.
    blockBitmap_.SetRange(offset, offset + count, false);
    descriptor_.set_free_blocks_count(
        static_cast<uint16_t>(descriptor_.free_blocks_count() + count));
    sb.set_free_blocks_count(sb.free_blocks_count() + count);
}

uint32_t ext2Group::AllocateInodeInGroup() {
    MarkGroupDirty();
    LoadInodeBitmap();
    Superblock& sb = driver_->super().superblock();
    if (descriptor_.free_inodes_count() == 0 || sb.free_inodes_count() == 0) {
        return kNone;
    }
    const uint32_t bit = inodeBitmap_.FindClear(0, 0, inodeBitmap_.Count());
    if (bit == resizer::Bitmap::kNone) {
        // The count promised a free inode but the bitmap has none. With the count at 0, the next
        // call returns before searching.
        descriptor_.set_free_inodes_count(0);
        return kNone;
    }
    inodeBitmap_.Set(bit, true);
    descriptor_.set_free_inodes_count(static_cast<uint16_t>(descriptor_.free_inodes_count() - 1));
    sb.set_free_inodes_count(sb.free_inodes_count() - 1);
    // Bit 0 stands for the group's first inode: with a first inode of 2001, bit 4 is inode 2005.
    return bit + firstInode_;
}

void ext2Group::FreeInodeInGroup(uint32_t number) {
    MarkGroupDirty();
    LoadInodeBitmap();
    Superblock& sb = driver_->super().superblock();
    const uint32_t perGroup = sb.inodes_per_group();
    if (descriptor_.free_inodes_count() == perGroup) {
        VerifyCounts();
        if (descriptor_.free_inodes_count() == perGroup) {
            Raise(kInodeCountTag, file_error::corrupted);
        }
    }
    if (sb.free_inodes_count() == sb.inodes_count()) {
        Raise(kInodeTotalTag, file_error::corrupted);
    }
    if (number < firstInode_ || number - firstInode_ >= perGroup) {
        Raise(kInodeRangeTag, file_error::corrupted);
    }
    const uint32_t bit = number - firstInode_;
    // A clear bit means the inode is already free; going on would count it twice.
    if (!inodeBitmap_.Test(bit)) {
        Raise(kInodeFreeTag, file_error::corrupted);
    }
    inodeBitmap_.Set(bit, false);
    descriptor_.set_free_inodes_count(static_cast<uint16_t>(descriptor_.free_inodes_count() + 1));
    sb.set_free_inodes_count(sb.free_inodes_count() + 1);
}

bool ext2Group::InodeInUse(uint32_t number) {
    // Only reads: the group is not marked dirty, and a number outside it gives false instead of an
    // error.
    LoadInodeBitmap();
    return number >= firstInode_ && number - firstInode_ < inodeBitmap_.Count() &&
           inodeBitmap_.Test(number - firstInode_);
}

void ext2Group::VerifyCounts() {
    LoadBlockBitmap();
    LoadInodeBitmap();
    // Counts clear bits over the full group size, even where the volume ends earlier. In a short
    // last group the bits past the end must therefore be set, or the counts will not agree.
    const auto freeBlocks = static_cast<uint16_t>(blockBitmap_.Count() -
                                                  blockBitmap_.CountSet(0, blockBitmap_.Count()));
    const auto freeInodes = static_cast<uint16_t>(inodeBitmap_.Count() -
                                                  inodeBitmap_.CountSet(0, inodeBitmap_.Count()));
    if (descriptor_.free_blocks_count() != freeBlocks) {
        Raise(kVerifyBlocksTag, file_error::corrupted);
    }
    if (descriptor_.free_inodes_count() != freeInodes) {
        Raise(kVerifyInodesTag, file_error::corrupted);
    }
    descriptor_.set_free_blocks_count(freeBlocks);
    descriptor_.set_free_inodes_count(freeInodes);
}

}  // namespace roziri_ext2
