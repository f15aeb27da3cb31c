/*
 * Mounts an ext2 or ext3 volume for the framework and carries its block traffic. TryOpen turns an
 * error raised during the mount into a null result and a classified refusal, while the constructor
 * builds the ext2Super that holds the mounted state. Block numbers are checked by CheckBlockRange
 * and then scaled to sectors for the framework's cache, with the geometry that SetGeometry must
 * have stored before. Changes need PrepareWrite first; Quiesce then brings the volume state into
 * the cache, and Flush brings the cache to the device.
 */
#include "file/filesys/ext2/ext2_driver.h"

#include <algorithm>
#include <cstring>

#include "common/file/codepage_text.h"
#include "common/file/file_identifier.h"
#include "file/driver_requests.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_objects.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/open_file_system_driver.h"
#include "file/write_back_trace.h"

namespace roziri_ext2 {
namespace {

// One tag per raising place: a bad range in GetBlocks and one in ReadBlocks carry the same code,
// file_error::seek, and differ by the tag alone.
constexpr uint64_t kBlocksRangeTag = 0x4558320100000001ull;
constexpr uint64_t kReadRangeTag = 0x4558320100000002ull;
constexpr uint64_t kReadOnlyTag = 0x4558320100000003ull;
constexpr uint64_t kDirectoryTag = 0x4558320100000004ull;

}  // namespace

bool ext2NameConverter::ConvertToUnicode(const char* bytes, uint32_t length, UString& out) const {
    return codepage_to_ustring(out, bytes, length);
}

uint32_t ext2NameConverter::ConvertFromUnicode(const UString& text, char* buffer,
                                               uint32_t capacity) const {
    return ustring_to_codepage(buffer, capacity, text);
}

namespace {

// A superblock without the magic is no ext2 volume; one with it that the mount refused is an
// ext2 volume this driver will not take, and the refusal says why.
Common::Error RefusalOf(const Common::Error& failure) {
    if (failure.GetTag() == kMagicTag) {
        return failure;
    }
    // This tag and the next come with file_error::corrupted too, so they are tested before the
    // code is looked at; otherwise both refusals would be reported as kDamaged.
    if (failure.GetTag() == kNeedsRecoveryTag) {
        return MarkRefusal(failure, RefusalKind::kNeedsRecovery);
    }
    if (failure.GetTag() == kUnsupportedFeatureTag) {
        return MarkRefusal(failure, RefusalKind::kUnsupported);
    }
    // A failed read may come before the magic was seen: it claims nothing.
    return failure.GetCode() == file_error::corrupted ? MarkRefusal(failure, RefusalKind::kDamaged)
                                                      : failure;
}

}  // namespace

FileSystemDriver* ext2Driver::TryOpen(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                      uint64_t sectorCount, const void*, Common::Error* refusal) {
    try {
        // When the constructor throws, C++ frees the memory and does not run ~ext2Driver, so a
        // failed mount reaches neither Quiesce nor the Flush there.
        FileSystemDriver* driver = new ext2Driver(device, firstSector, sectorCount);
        if (refusal != nullptr) {
            *refusal = Common::Error();
        }
        return driver;
    } catch (const Common::Error& failure) {
        if (refusal != nullptr) {
            *refusal = RefusalOf(failure);
        }
        return nullptr;
    }
}

ext2Driver::ext2Driver(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount)
    : FileSystemDriverPosix(device, firstSector, sectorCount) {
    // super_ stays null until the ext2Super constructor returns. The mount may therefore call
    // SetGeometry, GetBlocks and ReadBlocks on this driver, but not PrepareWrite or GetSpace,
    // which reach through super_.
    super_ = std::make_unique<ext2Super>(*this);
}

// The order matters. Directory objects are given inode references, so their cache is emptied while
// super_ still exists; Quiesce writes only into the cache, so Flush has to follow it. Each step
// has its own try block: a failed Quiesce does not keep the other changed blocks from the device,
// and no Common::Error leaves the destructor, which would end the program.
ext2Driver::~ext2Driver() {
    ClearDirectoryCache();
    if (super_) {
        try {
            super_->Quiesce();
        } catch (const Common::Error& failure) {
            TraceWriteBackFailure(first_sector(), failure,
                                  u"The state of an ext2 volume could not be written at unmount");
        }
        super_.reset();
    }
    try {
        Flush();
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(first_sector(), failure,
                              u"An ext2 volume's changed blocks could not be written at unmount");
    }
}

void ext2Driver::GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) {
    const Superblock& sb = super_->superblock();
    // Block size is widened before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000
    // bytes, more than 32 bits hold. No reserve is taken off, so available equals free.
    capacity = uint64_t{super_->blockSize()} * sb.blocks_count();
    free = uint64_t{super_->blockSize()} * sb.free_blocks_count();
    available = free;
}

void ext2Driver::GetLabel(char16_t* buffer, uint32_t units) {
    // Without room for the terminator nothing is written. The test also keeps the subtraction of 1
    // below from wrapping around at zero units.
    if (units == 0) {
        return;
    }
    // The 16 bytes in the code page; a zero byte converts to code 0, which ends the label.
    UString text;
    if (!names_.ConvertToUnicode(reinterpret_cast<const char*>(super_->superblock().volume_name()),
                                 Superblock::kVolumeNameSize, text)) {
        text.clear();
    }
    // One unit is kept for the terminator: a buffer of 10 units gets at most 9 characters, one of
    // 32 at most the 16 of the volume name.
    const uint32_t limit =
        std::min<uint32_t>(std::min<uint32_t>(units, Superblock::kVolumeNameSize + 1) - 1,
                           static_cast<uint32_t>(text.size()));
    std::copy(text.begin(), text.begin() + limit, buffer);
    buffer[limit] = 0;
}

// Names compare exactly, by UTF-16 code unit, so "B" sorts before "a" and case counts. A null or
// an identifier of another type counts as an empty name, and the result is reduced to -1, 0 or 1.
int ext2Driver::CompareIdentifiers(const file_identifier* a, const file_identifier* b) {
    const auto* left = dynamic_cast<const the_identifier*>(a);
    const auto* right = dynamic_cast<const the_identifier*>(b);
    const std::u16string_view l = left != nullptr ? left->name() : u"";
    const std::u16string_view r = right != nullptr ? right->name() : u"";
    const int order = l.compare(r);
    return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

void ext2Driver::Control(void* request) {
    if (request_tag(request) == control_tag("DMNT")) {
        super_->Quiesce();
    }
    FileSystemDriverPosix::Control(request);
}

FileSystemDriver::DirectoryObject* ext2Driver::CreateDirectoryObject(uint32_t id) {
    InodeRef inode = super_->GetInode(id == 0 ? kRootInode : id);
    if (AsDirectoryInode(inode) == nullptr) {
        Raise(kDirectoryTag, file_error::corrupted);
    }
    return new ext2DirectoryObj(*this, std::move(inode));
}

void ext2Driver::CheckBlockRange(uint32_t first, uint32_t count, uint64_t tag) const {
    // A block number from an inode or a descriptor may point past the file system's last block
    // yet inside the partition: that is no block of this volume either.
    const uint64_t endBlock = uint64_t{first} + count;
    if (endBlock > blockCount_ || endBlock * sectorsPerBlock_ > sector_count()) {
        Raise(tag, file_error::seek);
    }
}

FileSystemDriver::BlockRef ext2Driver::GetBlocks(uint32_t first, uint32_t count, bool noRead) {
    CheckBlockRange(first, count, kBlocksRangeTag);
    // Held in 64 bits so that the products below are too: block 600,000,000 at 8 sectors each
    // starts at sector 4,800,000,000, beyond 32 bits.
    const uint64_t perBlock = sectorsPerBlock_;
    return GetBlock(first * perBlock, count * perBlock, noRead);
}

void ext2Driver::ReadBlocks(void* buffer, uint32_t first, uint32_t count) {
    CheckBlockRange(first, count, kReadRangeTag);
    const uint64_t perBlock = sectorsPerBlock_;
    ReadSectorsUnaligned(buffer, first * perBlock, count * perBlock, perBlock);
}

// Call this before touching the block's bytes: it refuses by raising, and a cached block changed
// earlier would keep the change.
void ext2Driver::PrepareWrite(const BlockRef& block) {
    if (super_->readOnly()) {
        Raise(kReadOnlyTag, file_error::read_only);
    }
    CheckWritable(block);
}

}  // namespace roziri_ext2
