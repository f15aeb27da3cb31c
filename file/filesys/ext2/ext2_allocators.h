// The block and inode allocators of the ext2 driver. Each holds only a back-reference to the
// superblock object; the groups keep the bitmaps and counts.
#pragma once

#include <cstdint>

#include "file/filesys/ext2/ext2_inode_ref.h"

namespace roziri_ext2 {

class ext2Super;
class ext2InodeImpl;

class ext2BlockAllocator {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    explicit ext2BlockAllocator(ext2Super* super) noexcept : super_(super) {}
    // A free block near the goal. With both outputs given, up to the preallocation window of
    // further blocks in a row are taken too: `count` of them, from `next` on. file_error::disk_full
    // when the volume has no free block.
    [[nodiscard]] uint32_t AllocateBlock(uint32_t goal, uint32_t* next = nullptr,
                                         uint32_t* count = nullptr);
    // Frees the run, split at group boundaries; answers how many blocks were freed.
    uint32_t FreeBlocks(uint32_t first, uint32_t count);

private:
    [[nodiscard]] ext2Super& super() const;
    ext2Super* super_;
};

class ext2InodeAllocator {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    explicit ext2InodeAllocator(ext2Super* super) noexcept : super_(super) {}
    // A new inode of the entry type (0 file, 1 character device, 2 block device, 3 FIFO,
    // 4 socket, 5 symbolic link, 128 directory) placed for the parent directory. It has no link:
    // it is deleted when its last reference goes unless IncrementLinks keeps it.
    [[nodiscard]] InodeRef NewInode(ext2InodeImpl& parent, uint32_t type);
    // Frees an unlinked inode's blocks and number; file_error::corrupted before anything changes
    // when the inode bitmap holds the inode free.
    void DeleteInode(ext2InodeImpl& inode);
    [[nodiscard]] uint32_t FindGroupForFile(ext2InodeImpl& parent);
    [[nodiscard]] uint32_t FindGroupForDirectory(ext2InodeImpl& parent);

    // The i_mode of a new inode of the entry type; 0 for an unknown type.
    [[nodiscard]] static uint16_t ModeOfType(uint32_t type) noexcept;
    // The parent's flags as a new inode of the mode inherits them.
    [[nodiscard]] static uint32_t InheritedFlags(uint32_t parentFlags, uint16_t mode) noexcept;

private:
    [[nodiscard]] ext2Super& super() const;
    ext2Super* super_;
};

}  // namespace roziri_ext2
