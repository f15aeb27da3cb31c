/*
 * Mounts an ext2 volume and holds its volume-wide state between the block cache and memory.
 * Construction copies the superblock out of the cache, checks it, derives the block geometry and
 * then loads the group descriptors, in that order because the later steps use values the earlier
 * ones have checked. That geometry turns an inode number into a block and an offset, and a map
 * keeps one object per inode number in use. Superblock and descriptor changes stay in memory until
 * a flush copies them into cached blocks and marks those dirty.
 */
#include "file/filesys/ext2/ext2_super.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_inode.h"

namespace roziri_ext2 {
namespace {

// Distinct tags tell apart refusals that share file_error::corrupted. Two places that enforce the
// same rule share a tag, as with kInodeZeroTag and kSystemBlockTag.
constexpr uint64_t kBlockSizeTag = 0x4558320200000002ull;
constexpr uint64_t kInodeSizeTag = 0x4558320200000004ull;
constexpr uint64_t kStateTag = 0x4558320200000005ull;
constexpr uint64_t kFragmentTag = 0x4558320200000006ull;
constexpr uint64_t kBlocksPerGroupTag = 0x4558320200000007ull;
constexpr uint64_t kFragsPerGroupTag = 0x4558320200000008ull;
constexpr uint64_t kInodesPerGroupTag = 0x4558320200000009ull;
constexpr uint64_t kSectorTag = 0x455832020000000Aull;
constexpr uint64_t kFirstDataTag = 0x455832020000000Bull;
constexpr uint64_t kGroupCountTag = 0x455832020000000Cull;
constexpr uint64_t kInodeZeroTag = 0x455832020000000Dull;
constexpr uint64_t kInodeRangeTag = 0x455832020000000Eull;
constexpr uint64_t kInodeGroupTag = 0x455832020000000Full;
constexpr uint64_t kReadOnlyTag = 0x4558320200000010ull;
constexpr uint64_t kNoInodesTag = 0x4558320200000011ull;
constexpr uint64_t kInodeTableTag = 0x4558320200000012ull;
constexpr uint64_t kSystemBlockTag = 0x4558320200000013ull;
constexpr uint64_t kGroupPlacementTag = 0x4558320200000014ull;

}  // namespace

// The allocators and the xattr cache receive this pointer before the geometry members are
// initialised and before the superblock is read, so their constructors must not ask the volume for
// anything.
ext2Super::ext2Super(ext2Driver& driver)
    : driver_(&driver), blockAllocator_(this), inodeAllocator_(this), xattrCache_(this) {
    // The superblock comes from the sectors holding bytes 1024 to 2047: on devices with sectors
    // above 1024 bytes that is one sector, the superblock inside it at byte 1024.
    const uint32_t sectorSize = driver.sector_size();
    superSector_ = kSuperblockOffset / sectorSize;
    superOffset_ = kSuperblockOffset % sectorSize;
    // Rounded up to whole sectors. With 512-byte sectors the run is sector 2, offset 0, two
    // sectors; with 4096-byte sectors it is sector 0, offset 1024, one sector.
    superSectors_ = (superOffset_ + kSuperblockSize + sectorSize - 1) / sectorSize;
    {
        const FileSystemDriver::BlockRef run = SuperblockRun();
        std::memcpy(superblock_.bytes.data(), run.Data() + superOffset_, kSuperblockSize);
    }
    CheckSuperblock();
    LoadGroups();
    // The new count stays in memory and dirty_ is not set here, so a mount that changes nothing
    // does not write it. It goes out with the first flush of a real change.
    superblock_.set_mnt_count(static_cast<uint16_t>(superblock_.mnt_count() + 1));
}

ext2Super::~ext2Super() {
    // Starts again from begin() each time, because destroying an inode may change the map and
    // invalidate a held iterator. Doing this in the destructor body means the groups and
    // allocators still exist while the inodes go.
    while (!inodeCache_.empty()) {
        ForgetInode(inodeCache_.begin()->first);
    }
}

FileSystemDriver::BlockRef ext2Super::SuperblockRun() {
    // Counted in device sectors, unlike the file system blocks of DescriptorRun, since this run is
    // first needed before the block size is known.
    return driver_->GetBlock(superSector_, superSectors_);
}

FileSystemDriver::BlockRef ext2Super::DescriptorRun() {
    return driver_->GetBlocks(descriptorBlock_, descriptorBlocks_);
}

// The order matters: a shift count is bounded before it is used, and the block size is compared
// with the sector size before it is divided by it. The driver gets its geometry after the last
// check that can refuse the volume.
void ext2Super::CheckSuperblock() {
    Superblock& sb = superblock_;
    if (sb.magic() != kMagic) {
        Raise(kMagicTag, file_error::corrupted);
    }
    // Allows blocks of 1024, 2048, 4096 and 8192 bytes.
    if (sb.log_block_size() > 3) {
        Raise(kBlockSizeTag, file_error::corrupted);
    }
    blockSize_ = 1024u << sb.log_block_size();
    // An incompatible feature outside the two listed refuses the mount. The recovery flag passes
    // here so that the next test can report it with its own message.
    if ((sb.feature_incompat() & ~(kIncompatFiletype | kIncompatRecover)) != 0) {
        throw Common::Error(kUnsupportedFeatureTag, file_error::corrupted,
                            "The file system uses features this program cannot read");
    }
    if ((sb.feature_incompat() & kIncompatRecover) != 0) {
        throw Common::Error(kNeedsRecoveryTag, file_error::corrupted,
                            "The file system's journal needs recovery");
    }
    // Revision 0 has fixed values for these two fields. Filling them in lets the rest of the code
    // use inode_size() without asking for the revision.
    if (sb.rev_level() == 0) {
        sb.set_inode_size(128);
        sb.set_first_ino(11);
    } else if (sb.inode_size() < 128 || !std::has_single_bit(sb.inode_size()) ||
               sb.inode_size() > blockSize_) {
        // A power of two no larger than a block keeps a record from straddling two blocks, which
        // LocateInode and the single-block copies below rely on.
        Raise(kInodeSizeTag, file_error::corrupted);
    }
    // Bit 0 is ext2's mark of a valid file system; a volume without it is refused, not repaired.
    if ((sb.state() & 1) == 0) {
        Raise(kStateTag, file_error::corrupted);
    }
    if (sb.log_frag_size() > 3 || (1024u << sb.log_frag_size()) != blockSize_) {
        Raise(kFragmentTag, file_error::corrupted);
    }
    // A group has one bitmap block for its blocks and one for its inodes, so neither count may
    // exceed the bits in a block: 8192 for 1024-byte blocks.
    const uint32_t bitsPerBlock = 8 * blockSize_;
    if (sb.blocks_per_group() > bitsPerBlock || sb.blocks_per_group() == 0) {
        Raise(kBlocksPerGroupTag, file_error::corrupted);
    }
    if (sb.frags_per_group() > bitsPerBlock) {
        Raise(kFragsPerGroupTag, file_error::corrupted);
    }
    if (sb.inodes_per_group() > bitsPerBlock) {
        Raise(kInodesPerGroupTag, file_error::corrupted);
    }
    // Without inodes per group every inode lookup would divide by zero.
    if (sb.inodes_per_group() == 0 || sb.inodes_count() == 0) {
        Raise(kNoInodesTag, file_error::corrupted);
    }
    // A block smaller than a device sector cannot be addressed in the cache's units.
    if (blockSize_ < driver_->sector_size()) {
        Raise(kSectorTag, file_error::corrupted);
    }
    // Leaves at least one block to divide into groups, so the subtraction in LoadGroups cannot go
    // below zero.
    if (sb.first_data_block() >= sb.blocks_count()) {
        Raise(kFirstDataTag, file_error::corrupted);
    }
    sectorsPerBlock_ = blockSize_ / driver_->sector_size();
    driver_->SetGeometry(sectorsPerBlock_, sb.blocks_count());
    fragmentSize_ = 1024u << sb.log_frag_size();
    sectorsPerFragment_ = fragmentSize_ / driver_->sector_size();
    // Block numbers take 4 bytes. A 1024-byte block holds 256 of them, giving a log2 of 8 and a
    // square of 65536; the log2 is exact because block sizes are powers of two.
    addressesPerBlock_ = blockSize_ / 4;
    addressesLog2_ = static_cast<uint32_t>(std::countr_zero(addressesPerBlock_));
    addressesSquared_ = 1u << (2 * addressesLog2_);
    // Read-only-compatible features beyond those the driver keeps right (checksums of groups or
    // metadata, ...) leave the volume readable only.
    readOnly_ = (sb.feature_ro_compat() & ~kRoCompatWritable) != 0;
}

void ext2Super::LoadGroups() {
    const Superblock& sb = superblock_;
    // Rounds up, so a short last group counts. For 32768 blocks, first data block 1 and 8192
    // blocks per group, (32767 + 8191) / 8192 gives 4.
    const uint64_t groups =
        (uint64_t{sb.blocks_count()} - sb.first_data_block() + sb.blocks_per_group() - 1) /
        sb.blocks_per_group();
    if (groups == 0 || groups > 0xFFFFFFFFull) {
        Raise(kGroupCountTag, file_error::corrupted);
    }
    const uint32_t perBlock = blockSize_ / GroupDescriptor::kSize;
    // The table begins in the block after the one holding the superblock: block 2 with 1024-byte
    // blocks, block 1 with larger ones.
    descriptorBlock_ = kSuperblockOffset / blockSize_ + 1;
    descriptorBlocks_ = static_cast<uint32_t>((groups + perBlock - 1) / perBlock);
    // Held through the loop, because the groups are constructed from pointers into these cached
    // bytes.
    const FileSystemDriver::BlockRef table = DescriptorRun();
    groups_.reserve(groups);
    for (uint32_t i = 0; i < groups; ++i) {
        groups_.push_back(std::make_unique<ext2Group>(
            *driver_, table.Data() + uint64_t{i} * GroupDescriptor::kSize, i,
            sb.first_data_block() + i * sb.blocks_per_group(), i * sb.inodes_per_group() + 1));
        CheckGroupPlacement(groups_.back()->descriptor());
    }
}

void ext2Super::CheckGroupPlacement(const GroupDescriptor& descriptor) const {
    // A bitmap or inode table on the boot block, the superblock or the descriptor table would
    // have its bits and inodes read from those blocks, and written back over them. The volume is
    // refused before anything of the group is read. Every layout mke2fs makes places them after
    // the table (and after the blocks reserved for its growth).
    const uint32_t systemEnd = FirstBlockAfterDescriptors();
    // With 1024-byte blocks and a one-block table systemEnd is 3: a bitmap in block 2 is refused,
    // one in block 3 passes.
    if (descriptor.block_bitmap() < systemEnd || descriptor.inode_bitmap() < systemEnd ||
        descriptor.inode_table() < systemEnd) {
        Raise(kGroupPlacementTag, file_error::corrupted);
    }
}

// The throw comes before dirty_ is set, so on a read-only volume Flush returns early and writes
// nothing.
void ext2Super::MarkDirty() {
    if (readOnly_) {
        Raise(kReadOnlyTag, file_error::read_only);
    }
    dirty_ = true;
}

// Keeps the first failure until Flush has thrown it; later ones are dropped.
void ext2Super::KeepFailure(const Common::Error& failure) noexcept {
    if (!pendingFailure_) {
        pendingFailure_ = failure;
    }
}

void ext2Super::Flush() {
    if (pendingFailure_) {
        // Moved out and reset before the throw, so a failure is reported once and the next Flush
        // goes on to the writing. dirty_ is left as it was.
        Common::Error failure = std::move(pendingFailure_);
        pendingFailure_ = Common::Error();
        throw failure;
    }
    if (!dirty_) {
        return;
    }
    {
        const FileSystemDriver::BlockRef table = DescriptorRun();
        // The writers here share one order: PrepareWrite, then the change to the cached bytes,
        // then SetDirty. If PrepareWrite throws, the cached bytes are still the old ones.
        driver_->PrepareWrite(table);
        for (const auto& group : groups_) {
            group->WriteBack();
            std::memcpy(table.Data() + uint64_t{group->index()} * GroupDescriptor::kSize,
                        group->descriptor().bytes.data(), GroupDescriptor::kSize);
        }
        table.SetDirty();
    }
    // Storing an inode flushes again; the nested pass repeats this one while dirty_ is set.
    std::vector<uint32_t> numbers;
    numbers.reserve(inodeCache_.size());
    for (const auto& [number, inode] : inodeCache_) {
        numbers.push_back(number);
    }
    // Works from a list of numbers and looks each one up again, since a store may run code that
    // alters the map. A number whose object has gone is skipped.
    for (const uint32_t number : numbers) {
        const auto it = inodeCache_.find(number);
        if (it != inodeCache_.end()) {
            it->second->Store();
        }
    }
    {
        const FileSystemDriver::BlockRef run = SuperblockRun();
        driver_->PrepareWrite(run);
        // Copied in at superOffset_, so the other bytes of a sector larger than the superblock
        // keep their contents.
        std::memcpy(run.Data() + superOffset_, superblock_.bytes.data(), kSuperblockSize);
        run.SetDirty();
    }
    dirty_ = false;
}

// Preallocated blocks are returned first because that changes what Flush has to write. The loop
// walks the map itself, so DiscardPreallocation must not add or remove cached inodes.
void ext2Super::Quiesce() {
    for (const auto& [number, inode] : inodeCache_) {
        inode->DiscardPreallocation();
    }
    Flush();
}

// With 2048 inodes per group, 128-byte records and 1024-byte blocks, inode 2060 has n = 2059:
// group 1, index 11, byte 1408, so the table's second block at offset 384.
void ext2Super::LocateInode(uint32_t number, uint32_t& block, uint32_t& offset) const {
    if (number == 0) {
        Raise(kInodeZeroTag, file_error::corrupted);
    }
    const uint32_t n = number - 1;
    if (n >= superblock_.inodes_count()) {
        Raise(kInodeRangeTag, file_error::corrupted);
    }
    const uint32_t group = n / superblock_.inodes_per_group();
    // The inode count and the group count come from separate superblock fields, so passing the
    // range test above does not bound the group index.
    if (group >= groups_.size()) {
        Raise(kInodeGroupTag, file_error::corrupted);
    }
    const uint64_t byte = uint64_t{n % superblock_.inodes_per_group()} * superblock_.inode_size();
    // Summed in 64 bits: an inode table near the top of the block numbers must not wrap round
    // to the volume's first blocks.
    const uint64_t tableBlock = groups_[group]->descriptor().inode_table() + byte / blockSize_;
    if (tableBlock >= superblock_.blocks_count()) {
        Raise(kInodeTableTag, file_error::corrupted);
    }
    block = static_cast<uint32_t>(tableBlock);
    offset = static_cast<uint32_t>(byte % blockSize_);
}

void ext2Super::ReadInode(uint32_t number, InodeRecord& record) {
    uint32_t block = 0;
    uint32_t offset = 0;
    LocateInode(number, block, offset);
    const FileSystemDriver::BlockRef ref = driver_->GetBlocks(block, 1);
    std::memcpy(record.bytes.data(), ref.Data() + offset, InodeRecord::kSize);
}

// Replaces InodeRecord::kSize bytes; with larger on-disk inodes the rest of the record keeps its
// contents.
void ext2Super::WriteInode(uint32_t number, const InodeRecord& record) {
    uint32_t block = 0;
    uint32_t offset = 0;
    LocateInode(number, block, offset);
    const FileSystemDriver::BlockRef ref = driver_->GetBlocks(block, 1);
    driver_->PrepareWrite(ref);
    std::memcpy(ref.Data() + offset, record.bytes.data(), InodeRecord::kSize);
    ref.SetDirty();
}

void ext2Super::ClearInodeRecord(uint32_t number) {
    uint32_t block = 0;
    uint32_t offset = 0;
    LocateInode(number, block, offset);
    const FileSystemDriver::BlockRef ref = driver_->GetBlocks(block, 1);
    driver_->PrepareWrite(ref);
    // Clears by the on-disk inode size, so a reused number does not inherit the tail that
    // WriteInode leaves alone.
    std::memset(ref.Data() + offset, 0, superblock_.inode_size());
    ref.SetDirty();
}

InodeRef ext2Super::GetInode(uint32_t number) {
    if (number == 0) {
        Raise(kInodeZeroTag, file_error::corrupted);
    }
    const auto found = inodeCache_.find(number);
    if (found != inodeCache_.end()) {
        return InodeRef(found->second.get());
    }
    // A plain object is built first to learn the type from its image. Types with a class of their
    // own get a second object and the plain one is dropped; other types keep it.
    auto plain = std::make_unique<ext2InodeImpl>(*driver_, number);
    std::unique_ptr<ext2InodeImpl> inode;
    switch (plain->image().type()) {
        case kTypeCharDevice:
        case kTypeBlockDevice:
            inode = std::make_unique<ext2InodeDeviceImpl>(*driver_, number);
            break;
        case kTypeDirectory:
            inode = std::make_unique<ext2InodeDirImpl>(*driver_, number);
            break;
        case kTypeRegular:
            inode = std::make_unique<ext2InodeFileImpl>(*driver_, number);
            break;
        case kTypeSymlink:
            inode = std::make_unique<ext2InodeSymlinkImpl>(*driver_, number);
            break;
        default:
            inode = std::move(plain);
            break;
    }
    // The address stays valid after the move, as the map owns the object through a unique_ptr. The
    // entry is made after construction has succeeded, so a throwing constructor leaves the cache
    // unchanged.
    ext2InodeImpl* object = inode.get();
    inodeCache_.emplace(number, std::move(inode));
    return InodeRef(object);
}

void ext2Super::ForgetInode(uint32_t number) noexcept {
    const auto it = inodeCache_.find(number);
    if (it == inodeCache_.end()) {
        return;
    }
    // Taken out first: the destructor may reach the cache again.
    std::unique_ptr<ext2InodeImpl> inode = std::move(it->second);
    inodeCache_.erase(it);
}

void ext2Super::CheckNotSystemRun(uint32_t first, uint32_t count) const {
    if (count == 0) {
        return;
    }
    const uint64_t end = uint64_t{first} + count;
    // Testing the start is enough, because a run beginning at or after this boundary cannot reach
    // back over it.
    if (first < FirstBlockAfterDescriptors()) {
        Raise(kSystemBlockTag, file_error::corrupted);
    }
    // Both ranges are half open: a run of 4 blocks from 100 overlaps a bitmap in block 103 but not
    // one in block 104.
    const auto overlaps = [&](uint64_t from, uint64_t blocks) {
        return from < end && first < from + blocks;
    };
    const uint64_t tableBlocks =
        (uint64_t{superblock_.inodes_per_group()} * superblock_.inode_size() + blockSize_ - 1) /
        blockSize_;
    const uint32_t perGroup = superblock_.blocks_per_group();
    const uint64_t last = groups_.size() - 1;
    // Visits the groups the run touches. With first data block 1 and 8192 blocks per group, 10
    // blocks from 8190 touch groups 0 and 1. Clamping to the last group keeps the index in range
    // for block numbers beyond the volume.
    for (uint64_t g = std::min<uint64_t>((first - superblock_.first_data_block()) / perGroup, last),
                  lastTouched = std::min<uint64_t>(
                      (end - 1 - superblock_.first_data_block()) / perGroup, last);
         g <= lastTouched; ++g) {
        const GroupDescriptor& d = groups_[g]->descriptor();
        if (overlaps(d.block_bitmap(), 1) || overlaps(d.inode_bitmap(), 1) ||
            overlaps(d.inode_table(), tableBlocks)) {
            Raise(kSystemBlockTag, file_error::corrupted);
        }
    }
}

// Sums the descriptors in memory, so changes not yet flushed are counted.
uint32_t ext2Super::CountDirectories() const {
    uint32_t total = 0;
    for (const auto& group : groups_) {
        total += group->descriptor().used_dirs_count();
    }
    return total;
}

}  // namespace roziri_ext2
