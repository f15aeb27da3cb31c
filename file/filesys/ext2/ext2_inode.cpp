#include "file/filesys/ext2/ext2_inode.h"

#include <cstring>

#include "common/file/process_paths.h"
#include "common/util/little_endian.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/write_back_trace.h"

namespace roziri_ext2 {
namespace {

constexpr uint64_t kNumberTag = 0x4558320300000001ull;
constexpr uint64_t kLinkOverflowTag = 0x4558320300000002ull;
constexpr uint64_t kLinkUnderflowTag = 0x4558320300000003ull;
constexpr uint64_t kInlineReadTag = 0x4558320300000004ull;
constexpr uint64_t kInlineWriteTag = 0x4558320300000005ull;
constexpr uint64_t kXattrSetTag = 0x4558320300000006ull;
constexpr uint64_t kXattrBlocksTag = 0x4558320300000007ull;
constexpr uint64_t kSymlinkTypeTag = 0x4558320300000008ull;
constexpr uint64_t kSlowTargetTag = 0x4558320300000009ull;
constexpr uint64_t kTargetTag = 0x455832030000000Aull;

// Files above this size need the large-file feature.
constexpr uint64_t kLargeFileSize = 0x7FFFFFFF;

}  // namespace

uint32_t CurrentTimeSeconds() {
    return static_cast<uint32_t>(current_time_ms() / 1000);
}

ext2Ref::~ext2Ref() = default;

void ext2Ref::OnFinalRelease() {}

InodeRef::InodeRef(ext2InodeImpl* inode) noexcept : inode_(inode) {
    if (inode_ != nullptr) {
        ++inode_->refCount;
    }
}

void InodeRef::Reset() noexcept {
    ext2InodeImpl* inode = std::exchange(inode_, nullptr);
    if (inode == nullptr || --inode->refCount != 0) {
        return;
    }
    ext2Super& super = inode->super();
    try {
        inode->OnFinalRelease();
    } catch (const Common::Error& failure) {
        // The inode stays cached and dirty; the next Flush raises the failure.
        TraceWriteBackFailure(super.driver().first_sector(), failure,
                              u"An ext2 inode could not be written at its last release");
        super.KeepFailure(failure);
    }
}

ext2InodeFileImpl* InodeRef::AsFile() const noexcept {
    return dynamic_cast<ext2InodeFileImpl*>(inode_);
}

ext2InodeImpl::ext2InodeImpl(ext2Driver& driver, uint32_t number)
    : driver_(&driver), super_(&driver.super()), number_(number) {
    if (number == 0) {
        Raise(kNumberTag, file_error::corrupted);
    }
    super_->ReadInode(number, image_);
}

ext2InodeImpl::~ext2InodeImpl() {
    try {
        DiscardPreallocation();
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(driver_->first_sector(), failure,
                              u"An ext2 inode's preallocated blocks could not be returned");
    }
}

void ext2InodeImpl::OnFinalRelease() {
    // The reserved inodes below the first ordinary one (bad blocks, boot loader, journal, ...)
    // have no links either; they are never freed.
    if (image_.links_count() == 0 && unlinked_ && number_ >= super_->superblock().first_ino()) {
        if (deleting_) {
            return;
        }
        deleting_ = true;
        super_->inodeAllocator().DeleteInode(*this);
    }
    // The preallocation goes back before the last Store, so that the bitmaps written with it
    // match the inode.
    DiscardPreallocation();
    Store();
    super_->ForgetInode(number_);
}

void ext2InodeImpl::BeforeStore() {}

bool ext2InodeImpl::HasBlockData() const {
    return false;
}

void ext2InodeImpl::MarkDirty() {
    super_->MarkDirty();
    dirty_ = true;
}

void ext2InodeImpl::TouchMtime() {
    image_.set_mtime(CurrentTimeSeconds());
    MarkDirty();
}

uint64_t ext2InodeImpl::GetSize() const noexcept {
    const uint64_t high = image_.type() == kTypeRegular ? image_.dir_acl() : 0;
    return high << 32 | image_.size_low();
}

void ext2InodeImpl::SetSize(uint64_t size) {
    TouchMtime();
    const uint64_t old = GetSize();
    if (size == old) {
        return;
    }
    if (size < old) {
        truncatePending_ = true;
        ZeroTailOfLastBlock(size);
    }
    image_.set_size_low(static_cast<uint32_t>(size));
    if (image_.type() == kTypeRegular) {
        image_.set_dir_acl(static_cast<uint32_t>(size >> 32));
        Superblock& sb = super_->superblock();
        if (size > kLargeFileSize && (sb.feature_ro_compat() & kRoCompatLargeFile) == 0) {
            sb.set_feature_ro_compat(sb.feature_ro_compat() | kRoCompatLargeFile);
        }
    }
    MarkDirty();
}

void ext2InodeImpl::ZeroTailOfLastBlock(uint64_t size) {
    const uint32_t blockSize = super_->blockSize();
    if (!HasBlockData() || size % blockSize == 0) {
        return;
    }
    const uint32_t block = MapBlock(size / blockSize);
    if (block == 0) {
        return;
    }
    const FileSystemDriver::BlockRef ref = driver_->GetBlocks(block, 1);
    driver_->PrepareWrite(ref);
    const uint32_t within = static_cast<uint32_t>(size % blockSize);
    std::memset(ref.Data() + within, 0, blockSize - within);
    ref.SetDirty();
}

uint64_t ext2InodeImpl::BlockCount() const noexcept {
    const uint64_t size = GetSize();
    return size / super_->blockSize() + (size % super_->blockSize() != 0 ? 1 : 0);
}

void ext2InodeImpl::GroupOfInode(uint32_t& group, uint32_t& index) const noexcept {
    const uint32_t perGroup = super_->superblock().inodes_per_group();
    group = (number_ - 1) / perGroup;
    index = (number_ - 1) % perGroup;
}

void ext2InodeImpl::IncrementLinks() {
    if (image_.links_count() >= kMaxLinks) {
        Raise(kLinkOverflowTag, file_error::corrupted);
    }
    MarkDirty();
    image_.set_links_count(static_cast<uint16_t>(image_.links_count() + 1));
}

void ext2InodeImpl::DecrementLinks() {
    if (image_.links_count() == 0) {
        Raise(kLinkUnderflowTag, file_error::corrupted);
    }
    MarkDirty();
    image_.set_links_count(static_cast<uint16_t>(image_.links_count() - 1));
    if (image_.links_count() == 0) {
        unlinked_ = true;
    }
}

void ext2InodeImpl::Store() {
    if (!dirty_) {
        return;
    }
    BeforeStore();
    if (truncatePending_) {
        Truncate();
        truncatePending_ = false;
    }
    super_->WriteInode(number_, image_);
    dirty_ = false;
    super_->Flush();
}

void ext2InodeImpl::ReadInlineData(void* buffer, uint32_t length) const {
    if (length > kInlineDataSize) {
        Raise(kInlineReadTag, file_error::corrupted);
    }
    std::memcpy(buffer, &image_.bytes[InodeRecord::kBlock], length);
}

void ext2InodeImpl::WriteInlineData(const void* buffer, uint32_t length) {
    if (length > kInlineDataSize) {
        Raise(kInlineWriteTag, file_error::corrupted);
    }
    MarkDirty();
    std::memset(image_.block_bytes(), 0, kInlineDataSize);
    std::memcpy(image_.block_bytes(), buffer, length);
}

void ext2InodeImpl::ClearInlineData() {
    MarkDirty();
    std::memset(image_.block_bytes(), 0, kInlineDataSize);
}

void ext2InodeImpl::EncodeDeviceNumber(uint32_t major, uint32_t minor) {
    uint8_t words[12] = {};
    if (major < 256 && minor < 256) {
        little_endian::PutLe32(words, (major << 8 | minor) & 0xFFFF);
    } else {
        little_endian::PutLe32(words + 4, (minor & 0xFF) | major << 8 | (minor & 0xFFF00) << 12);
    }
    WriteInlineData(words, sizeof words);
}

void ext2InodeImpl::SetXattrBlock(uint32_t block) {
    const uint32_t units = super_->unitsPerBlock();
    if (image_.file_acl() != 0 && block != 0) {
        Raise(kXattrSetTag, file_error::corrupted);
    }
    if (image_.file_acl() != 0 && block == 0 && image_.blocks() < units) {
        Raise(kXattrBlocksTag, file_error::corrupted);
    }
    TouchMtime();
    if (image_.file_acl() == 0 && block != 0) {
        image_.set_blocks(image_.blocks() + units);
    } else if (image_.file_acl() != 0 && block == 0) {
        image_.set_blocks(image_.blocks() - units);
    }
    image_.set_file_acl(block);
}

bool ext2InodeFileImpl::HasBlockData() const {
    return true;
}

uint64_t ext2InodeDeviceImpl::DecodeDevice() {
    const uint32_t word0 = image_.block(0);
    uint32_t major = 0;
    uint32_t minor = 0;
    if (word0 != 0) {
        major = (word0 >> 8) & 0xFF;
        minor = word0 & 0xFF;
    } else {
        const uint32_t word1 = image_.block(1);
        major = (word1 >> 8) & 0xFFF;
        minor = (word1 & 0xFF) | ((word1 >> 12) & 0xFFF00);
    }
    device_ = uint64_t{major} << 20 | minor;
    return device_;
}

void ext2InodeDeviceImpl::SetDeviceMajor(uint32_t major) {
    const uint64_t device = DecodeDevice();
    EncodeDeviceNumber(major & 0xFFF, static_cast<uint32_t>(device & 0xFFFFF));
    (void)DecodeDevice();
}

void ext2InodeDeviceImpl::SetDeviceMinor(uint32_t minor) {
    const uint64_t device = DecodeDevice();
    EncodeDeviceNumber(static_cast<uint32_t>(device >> 20), minor & 0xFFFFF);
    (void)DecodeDevice();
}

ext2InodeSymlinkImpl::ext2InodeSymlinkImpl(ext2Driver& driver, uint32_t number)
    : ext2InodeImpl(driver, number) {
    if (image_.type() != kTypeSymlink) {
        Raise(kSymlinkTypeTag, file_error::corrupted);
    }
}

void ext2InodeSymlinkImpl::LoadTarget() {
    if (loaded_) {
        return;
    }
    // The whole size is checked: one past 64 KiB whose low 16 bits look short does not fit the
    // link's place any more than another too large one.
    const uint32_t size = image_.size_low();
    const uint32_t length = size & 0xFFFF;
    std::string target(length, '\0');
    if (IsFastLink()) {
        if (size != length) {
            Raise(kSlowTargetTag, file_error::corrupted);
        }
        ReadInlineData(target.data(), length);
    } else {
        if (size >= super_->blockSize()) {
            Raise(kSlowTargetTag, file_error::corrupted);
        }
        const FileSystemDriver::BlockRef block = GetBlockForRead(0);
        std::memcpy(target.data(), block.Data(), length);
    }
    target_ = std::move(target);
    loaded_ = true;
}

const std::string& ext2InodeSymlinkImpl::GetTarget() {
    LoadTarget();
    return target_;
}

void ext2InodeSymlinkImpl::SetTarget(const std::string& target) {
    if (target.empty() || target.find('\0') != std::string::npos ||
        target.size() >= super_->blockSize()) {
        Raise(kTargetTag, file_error::create);
    }
    MarkDirty();
    target_ = target;
    loaded_ = true;
    pending_ = true;
}

void ext2InodeSymlinkImpl::BeforeStore() {
    // A link not linked yet (or deleted again) gets no block for its target.
    if (!pending_ || image_.links_count() == 0) {
        return;
    }
    const uint32_t length = static_cast<uint32_t>(target_.size());
    // e2fsck takes a link of 60 bytes or more for one with a data block.
    if (length < kInlineDataSize) {
        if (!IsFastLink()) {
            SetSize(0);
            Truncate();
            truncatePending_ = false;
        }
        SetSize(length);
        WriteInlineData(target_.data(), length);
    } else {
        if (IsFastLink()) {
            ClearInlineData();
        }
        const FileSystemDriver::BlockRef block = GetBlockForWrite(0);
        driver_->PrepareWrite(block);
        std::memset(block.Data(), 0, super_->blockSize());
        std::memcpy(block.Data(), target_.data(), length);
        block.SetDirty();
        SetSize(length);
    }
    pending_ = false;
}

bool ext2InodeSymlinkImpl::IsFastLink() const noexcept {
    const uint64_t expected = image_.file_acl() != 0 ? super_->blockSize() : 0;
    return uint64_t{image_.blocks()} * 512 == expected;
}

bool ext2InodeSymlinkImpl::HasBlockData() const {
    return !IsFastLink();
}

}  // namespace roziri_ext2
