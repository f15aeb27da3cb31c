// roziri_ext2::ext2Super: the mounted volume. It reads and checks the superblock, derives the
// block geometry, loads the group descriptor table, and owns what is volume-wide: the superblock
// copy, the groups, the inode objects (one per inode number) and the allocators. Changes stay in
// memory until Flush writes bitmaps, descriptors, inodes and the superblock into the block cache.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/error.h"
#include "file/file_system_driver.h"
#include "file/filesys/ext2/ext2_allocators.h"
#include "file/filesys/ext2/ext2_format.h"
#include "file/filesys/ext2/ext2_group.h"
#include "file/filesys/ext2/ext2_inode_ref.h"
#include "file/filesys/ext2/ext2_xattr_cache.h"

namespace roziri_ext2 {

class ext2Driver;
class ext2InodeImpl;

class ext2Super {
public:
    // The mount checks; raises file_error::corrupted for a superblock the driver refuses.
    explicit ext2Super(ext2Driver& driver);
    // Destroys the inode objects still cached and the groups; writes nothing.
    virtual ~ext2Super();
    ext2Super(const ext2Super&) = delete;
    ext2Super& operator=(const ext2Super&) = delete;

    // When dirty: the groups' bitmaps and descriptors, every cached inode (in number order) and
    // the superblock into the block cache. First raises a failure kept from a release.
    void Flush();
    // Returns every cached inode's preallocation, then Flush: what unmount and "DMNT" run, so the
    // volume on the device is consistent without the inodes' last releases.
    void Quiesce();
    // Raises file_error::read_only when the volume may only be read.
    void MarkDirty();
    [[nodiscard]] bool dirty() const noexcept { return dirty_; }

    // The one object of the inode, made on first request of the class its type asks for.
    // file_error::corrupted for number 0 or a number outside the volume.
    [[nodiscard]] InodeRef GetInode(uint32_t number);
    // The first 128 bytes of the on-disk record.
    void ReadInode(uint32_t number, InodeRecord& record);
    void WriteInode(uint32_t number, const InodeRecord& record);
    // Zeroes the whole on-disk record (also what lies beyond its first 128 bytes).
    void ClearInodeRecord(uint32_t number);
    // Removes and destroys the inode's object.
    void ForgetInode(uint32_t number) noexcept;
    [[nodiscard]] bool HasCachedInode(uint32_t number) const {
        return inodeCache_.find(number) != inodeCache_.end();
    }
    [[nodiscard]] uint32_t CountDirectories() const;

    // A failure of a last release, raised by the next Flush.
    void KeepFailure(const Common::Error& failure) noexcept;

    [[nodiscard]] ext2Driver& driver() const noexcept { return *driver_; }
    [[nodiscard]] Superblock& superblock() noexcept { return superblock_; }
    [[nodiscard]] const Superblock& superblock() const noexcept { return superblock_; }
    [[nodiscard]] uint32_t blockSize() const noexcept { return blockSize_; }
    [[nodiscard]] uint32_t sectorsPerBlock() const noexcept { return sectorsPerBlock_; }
    // i_blocks units (512 bytes) in one block.
    [[nodiscard]] uint32_t unitsPerBlock() const noexcept { return blockSize_ / 512; }
    [[nodiscard]] uint32_t addressesPerBlock() const noexcept { return addressesPerBlock_; }
    [[nodiscard]] uint32_t addressesPerBlockLog2() const noexcept { return addressesLog2_; }
    [[nodiscard]] uint32_t addressesPerBlockSquared() const noexcept { return addressesSquared_; }
    [[nodiscard]] uint32_t groupCount() const noexcept {
        return static_cast<uint32_t>(groups_.size());
    }
    [[nodiscard]] ext2Group& group(uint32_t index) { return *groups_[index]; }
    [[nodiscard]] bool readOnly() const noexcept { return readOnly_; }
    [[nodiscard]] ext2BlockAllocator& blockAllocator() noexcept { return blockAllocator_; }
    [[nodiscard]] ext2InodeAllocator& inodeAllocator() noexcept { return inodeAllocator_; }
    [[nodiscard]] ext2XattrCache& xattrCache() noexcept { return xattrCache_; }

    // file_error::corrupted when the run of blocks, taken from an inode's block map or to be freed,
    // overlaps the volume's own structures: the superblock and descriptor table at its start, or
    // the bitmaps or inode table of a group it touches. Writing file data there, or freeing such a
    // block for reuse, would destroy the volume.
    void CheckNotSystemRun(uint32_t first, uint32_t count) const;

    // The device sector (from the volume's start) that holds byte 1024, where the superblock's
    // run begins.
    [[nodiscard]] uint64_t superblockSector() const noexcept { return superSector_; }

private:
    void CheckSuperblock();
    void LoadGroups();
    // file_error::corrupted for a group whose bitmaps or inode table lie on the volume's first
    // blocks (boot block, superblock, descriptor table).
    void CheckGroupPlacement(const GroupDescriptor& descriptor) const;
    // The blocks before it hold the boot block, the superblock and the descriptor table.
    [[nodiscard]] uint32_t FirstBlockAfterDescriptors() const noexcept {
        return descriptorBlock_ + descriptorBlocks_;
    }
    // The block of the inode's record and the record's byte offset in it.
    void LocateInode(uint32_t number, uint32_t& block, uint32_t& offset) const;
    [[nodiscard]] FileSystemDriver::BlockRef SuperblockRun();
    [[nodiscard]] FileSystemDriver::BlockRef DescriptorRun();

    ext2Driver* driver_;
    bool dirty_ = false;
    Superblock superblock_;
    ext2BlockAllocator blockAllocator_;
    ext2InodeAllocator inodeAllocator_;
    ext2XattrCache xattrCache_;
    std::vector<std::unique_ptr<ext2Group>> groups_;
    uint32_t blockSize_ = 0;
    uint32_t sectorsPerBlock_ = 0;
    uint32_t fragmentSize_ = 0;
    uint32_t sectorsPerFragment_ = 0;
    uint32_t addressesPerBlock_ = 0;
    uint32_t addressesLog2_ = 0;
    uint32_t addressesSquared_ = 0;
    std::map<uint32_t, std::unique_ptr<ext2InodeImpl>> inodeCache_;

    bool readOnly_ = false;
    uint64_t superSector_ = 0;
    uint32_t superSectors_ = 0;
    uint32_t superOffset_ = 0;
    uint32_t descriptorBlock_ = 0;
    uint32_t descriptorBlocks_ = 0;
    Common::Error pendingFailure_;
};

}  // namespace roziri_ext2
