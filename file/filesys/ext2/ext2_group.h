// roziri_ext2::ext2Group: one block group, with a copy of its descriptor, its bitmaps (loaded on
// first use, bit i of the vector is bit i mod 8 of byte i / 8 of the bitmap block, set = in use)
// and the directory debt of the directory placement. Counts and bitmaps change in memory; the
// superblock object's Flush writes them back.
#pragma once

#include <cstdint>

#include "file/filesys/ext2/ext2_format.h"
#include "resizer/base/bitmap.h"

namespace roziri_ext2 {

class ext2Driver;

class ext2Group {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    ext2Group(ext2Driver& driver, const uint8_t* descriptor, uint32_t index, uint32_t firstBlock,
              uint32_t firstInode);

    void MarkGroupDirty();
    void LoadBlockBitmap();
    void LoadInodeBitmap();
    // Up to `window` free blocks in a row near the goal; answers how many were taken (0 when
    // none) and the first in `first`.
    [[nodiscard]] uint32_t AllocateBlocksInGroup(uint32_t window, uint32_t goal, uint32_t& first);
    void FreeBlocksInGroup(uint32_t first, uint32_t count);
    // The inode number taken, or kNone.
    [[nodiscard]] uint32_t AllocateInodeInGroup();
    void FreeInodeInGroup(uint32_t number);
    // Whether the inode bitmap holds the inode in use (false for a number outside the group).
    [[nodiscard]] bool InodeInUse(uint32_t number);
    // Both counts against the bitmaps: file_error::corrupted when they differ, then set to the
    // bitmaps'.
    void VerifyCounts();
    // When dirty, the loaded bitmaps into their blocks.
    void WriteBack();

    [[nodiscard]] GroupDescriptor& descriptor() noexcept { return descriptor_; }
    [[nodiscard]] uint32_t index() const noexcept { return index_; }
    [[nodiscard]] uint32_t firstBlock() const noexcept { return firstBlock_; }
    [[nodiscard]] uint32_t firstInode() const noexcept { return firstInode_; }
    [[nodiscard]] bool dirty() const noexcept { return dirty_; }
    [[nodiscard]] uint8_t& debt() noexcept { return debt_; }
    [[nodiscard]] const resizer::Bitmap& blockBitmap() const noexcept { return blockBitmap_; }
    [[nodiscard]] const resizer::Bitmap& inodeBitmap() const noexcept { return inodeBitmap_; }

private:
    void LoadBitmap(resizer::Bitmap& bitmap, uint32_t block, uint32_t bits);
    void StoreBitmap(const resizer::Bitmap& bitmap, uint32_t block);
    // The blocks of this group that lie inside the volume.
    [[nodiscard]] uint32_t BlocksInVolume() const;

    ext2Driver* driver_;
    GroupDescriptor descriptor_;
    uint32_t index_;
    uint32_t firstBlock_;
    uint32_t firstInode_;
    bool dirty_ = false;
    resizer::Bitmap blockBitmap_;
    resizer::Bitmap inodeBitmap_;
    uint8_t debt_ = 0;
};

}  // namespace roziri_ext2
