/*
 * Gives inodes their attribute blocks and shares equal ones through two in-memory maps: byBlock_
 * holds a record for a block number, byHash_ leads from a header hash to block numbers. SetXattr
 * is the main path: it finds an equal block and counts a user, or writes a fresh one, then has
 * ReleaseXattrBlock drop the old block before the inode points at the new. CacheXattrBlock and
 * ForgetXattrBlock change both maps together.
 */
#include <cstring>

#include "common/util/little_endian.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/ext2_xattr_cache.h"

namespace roziri_ext2 {
namespace {

// The header rules and the zero count in ReleaseXattrBlock raise under the same kHeaderTag, so the
// tag alone does not tell them apart.
constexpr uint64_t kHeaderTag = 0x4558320B00000001ull;
constexpr uint64_t kTooLongTag = 0x4558320B00000002ull;
constexpr uint64_t kTooShortTag = 0x4558320B00000003ull;
constexpr uint64_t kCacheTag = 0x4558320B00000004ull;

}  // namespace

void ext2XattrCache::CheckXattrHeader(const uint8_t* header) {
    XattrHeader h;
    std::memcpy(h.bytes.data(), header, XattrHeader::kSize);
    // A count of 0 passes here and 1024 is the highest allowed; ReleaseXattrBlock turns 0 away
    // itself.
    if ((h.magic() != XattrHeader::kMagicV2 && h.magic() != XattrHeader::kMagicV1) ||
        h.refcount() > XattrHeader::kMaxRefcount || h.blocks() != 1) {
        Raise(kHeaderTag, file_error::corrupted);
    }
}

// The length must be at least the header's 32 bytes, or the subtraction below wraps; SetXattr
// checks that first.
uint32_t ext2XattrCache::FindSharedXattrBlock(const uint8_t* content, uint32_t length) {
    XattrHeader h;
    std::memcpy(h.bytes.data(), content, XattrHeader::kSize);
    const auto [first, last] = byHash_.equal_range(h.hash());
    for (auto it = first; it != last; ++it) {
        // Equal hashes only make a candidate, the bytes decide. The header stays out of the
        // comparison because its count may differ: the caller's may say 7 where the block's says
        // 2.
        const FileSystemDriver::BlockRef ref = super_->driver().GetBlocks(it->second, 1);
        if (std::memcmp(ref.Data() + XattrHeader::kSize, content + XattrHeader::kSize,
                        length - XattrHeader::kSize) == 0) {
            return it->second;
        }
    }
    return 0;
}

void ext2XattrCache::CacheXattrBlock(uint32_t block) {
    // The old entry goes first: byHash_ would take a second one for the same block, and emplace on
    // byBlock_ would keep the old record.
    ForgetXattrBlock(block);
    const FileSystemDriver::BlockRef ref = super_->driver().GetBlocks(block, 1);
    CheckXattrHeader(ref.Data());
    Record record;
    record.block = block;
    std::memcpy(record.header.bytes.data(), ref.Data(), XattrHeader::kSize);
    byHash_.emplace(record.header.hash(), block);
    byBlock_.emplace(block, record);
}

void ext2XattrCache::ForgetXattrBlock(uint32_t block) {
    const auto found = byBlock_.find(block);
    if (found == byBlock_.end()) {
        return;
    }
    // The hash recorded when the block was cached is the key it was filed under, so the search
    // uses that and not the bytes on disk.
    const auto [first, last] = byHash_.equal_range(found->second.header.hash());
    for (auto it = first; it != last; ++it) {
        if (it->second == block) {
            // Erasing ends the life of the iterator, hence the return straight after.
            byHash_.erase(it);
            byBlock_.erase(found);
            return;
        }
    }
    // Reached only when byBlock_ knows the block but byHash_ does not, so the maps disagree.
    Raise(kCacheTag, file_error::corrupted);
}

void ext2XattrCache::ReleaseXattrBlock(ext2InodeImpl& inode) {
    const uint32_t block = inode.image().file_acl();
    if (block == 0) {
        return;
    }
    super_->CheckNotSystemRun(block, 1);
    const FileSystemDriver::BlockRef ref = super_->driver().GetBlocks(block, 1);
    CheckXattrHeader(ref.Data());
    const uint32_t count = little_endian::GetLe32(ref.Data() + XattrHeader::kRefcount);
    // With 0, count - 1 would wrap to 0xFFFFFFFF.
    if (count == 0) {
        Raise(kHeaderTag, file_error::corrupted);
    }
    // Comes before the inode and the count change, so that an error here leaves both as they were,
    // which the rollback in SetXattr counts on.
    super_->driver().PrepareWrite(ref);
    inode.SetXattrBlock(0);
    little_endian::PutLe32(ref.Data() + XattrHeader::kRefcount, count - 1);
    ref.SetDirty();
    // From 2 to 1 the block stays and is cached for later sharing; from 1 to 0 it leaves the cache
    // before it is freed, so that no lookup returns a freed block.
    if (count - 1 > 0) {
        CacheXattrBlock(block);
        return;
    }
    ForgetXattrBlock(block);
    (void)super_->blockAllocator().FreeBlocks(block, 1);
}

// SetXattr calls this before it releases the old block, so for a moment the inode is counted in
// both.
void ext2XattrCache::CountUser(uint32_t block) {
    const FileSystemDriver::BlockRef ref = super_->driver().GetBlocks(block, 1);
    CheckXattrHeader(ref.Data());
    super_->driver().PrepareWrite(ref);
    const uint32_t count = little_endian::GetLe32(ref.Data() + XattrHeader::kRefcount) + 1;
    little_endian::PutLe32(ref.Data() + XattrHeader::kRefcount, count);
    ref.SetDirty();
    if (count >= XattrHeader::kMaxRefcount) {
        ForgetXattrBlock(block);
    } else {
        CacheXattrBlock(block);
    }
}

void ext2XattrCache::SetXattr(ext2InodeImpl& inode, const uint8_t* content, uint32_t length) {
    const uint32_t blockSize = super_->blockSize();
    if (length > blockSize) {
        Raise(kTooLongTag, file_error::not_supported);
    }
    if (length < XattrHeader::kSize) {
        Raise(kTooShortTag, file_error::corrupted);
    }
    CheckXattrHeader(content);
    inode.MarkDirty();
    const uint32_t old = inode.image().file_acl();
    uint32_t block = FindSharedXattrBlock(content, length);
    // The inode already uses this block and is in its count.
    if (block != 0 && block == old) {
        return;
    }
    if (block != 0) {
        CountUser(block);
    } else {
        // The new block first: should the volume be full, the old attributes stay.
        block = super_->blockAllocator().AllocateBlock(0);
        try {
            const FileSystemDriver::BlockRef ref = super_->driver().GetBlocks(block, 1, true);
            super_->driver().PrepareWrite(ref);
            // Content may be shorter than the block: 512 bytes in a 1024-byte block leave 512 that
            // would otherwise keep what the block held before.
            std::memset(ref.Data(), 0, blockSize);
            std::memcpy(ref.Data(), content, length);
            little_endian::PutLe32(ref.Data() + XattrHeader::kBlocks, 1);
            // Replaces the count in the caller's header: content that says 7 is stored with 1, its
            // one user.
            little_endian::PutLe32(ref.Data() + XattrHeader::kRefcount, 1);
            ref.SetDirty();
        } catch (const Common::Error&) {
            (void)super_->blockAllocator().FreeBlocks(block, 1);
            throw;
        }
    }
    try {
        ReleaseXattrBlock(inode);
    } catch (const Common::Error&) {
        // The inode keeps its old block; the new one (or the new user) goes again.
        const FileSystemDriver::BlockRef ref = super_->driver().GetBlocks(block, 1);
        // A fresh block reads 1 here and is freed; a shared one that CountUser raised from 2 to 3
        // goes back to 2 and stays.
        const uint32_t count = little_endian::GetLe32(ref.Data() + XattrHeader::kRefcount);
        little_endian::PutLe32(ref.Data() + XattrHeader::kRefcount, count - 1);
        ref.SetDirty();
        if (count == 1) {
            ForgetXattrBlock(block);
            (void)super_->blockAllocator().FreeBlocks(block, 1);
        }
        throw;
    }
    inode.SetXattrBlock(block);
    // A fresh block enters the cache only here, once the inode points at it.
    CacheXattrBlock(block);
}

}  // namespace roziri_ext2
