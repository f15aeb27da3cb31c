// The ReiserFS superblock: acceptance of a 3.5 or 3.6 superblock, the parameters a job keeps
// between runs, relabelling and the superblock image of a copy.
#include <cstring>
#include <memory>

#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"
#include "resizer/reiserfs/reiserfs_errors.h"
#include "resizer/reiserfs/reiserfs_layout.h"
#include "resizer/reiserfs/reiserfs_processor.h"

namespace resizer {
namespace {

using reiserfs::Superblock;

constexpr uint32_t kOldFormatOption = 0x200;

bool ValidBlockBytes(uint32_t bytes) {
    return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096 || bytes == 8192;
}

// Sectors covering bytes [offset, offset + bytes) of the partition, read into a buffer that
// starts at offset.
struct ByteRange {
    uint64_t firstSector;
    uint64_t sectors;
};

ByteRange SectorsOf(uint64_t offset, uint64_t bytes, uint32_t sectorSize) {
    return {offset / sectorSize, (offset % sectorSize + bytes + sectorSize - 1) / sectorSize};
}

}  // namespace

ReiserFSProcessor::ReiserFSProcessor() = default;
ReiserFSProcessor::~ReiserFSProcessor() = default;

int32_t ReiserFSProcessor::GetType() const {
    return kFsReiserFS;
}

// Checks the fields of a superblock image that do not depend on the partition; the format
// (oldFormat) is set by the caller from the magic.
bool ReiserFSProcessor::SuperblockValid(const uint8_t* image, bool oldLayout) const {
    Superblock sb(const_cast<uint8_t*>(image));
    const uint32_t bytes = sb.U16(Superblock::kBlockSize);
    if (!ValidBlockBytes(bytes) || bytes % sectorSize != 0) {
        return false;
    }
    const uint32_t sbBlock = static_cast<uint32_t>(reiserfs::kSuperblockOffset / bytes);
    const uint32_t journalFirst = sb.U32(Superblock::kJournalFirstBlock);
    if (journalFirst < 2 || sbBlock != journalFirst - 2) {
        return false;
    }
    const uint32_t mapMax = sb.U16(Superblock::kObjectIdMax);
    // The object-id map follows the superblock: at 76 in the 3.5 form, at 204 in the 3.6 one.
    const uint32_t mapLimit = oldLayout ? bytes / 4 - 19 : bytes / 4 - 51;
    if (mapMax > mapLimit || sb.U16(Superblock::kObjectIdCurrent) > mapMax) {
        return false;
    }
    const uint64_t count = sb.U32(Superblock::kBlockCount);
    const uint64_t journal = sb.U32(Superblock::kJournalSize);
    // A journal without blocks would leave the replay no position to walk.
    if (count == 0 || journal == 0 || journalFirst >= count || journal >= count - journalFirst) {
        return false;
    }
    const uint64_t bitsPerBitmap = uint64_t{bytes} * 8;
    const uint64_t bitmaps = (count - 1) / bitsPerBitmap + 1;
    const uint64_t end = uint64_t{journalFirst} + journal + 1;
    const uint64_t root = sb.U32(Superblock::kRootBlock);
    if (end > bitsPerBitmap || root < end || root >= count || root % bitsPerBitmap == 0) {
        return false;
    }
    return sb.U32(Superblock::kFreeBlocks) < count - bitmaps;
}

void ReiserFSProcessor::TakeSuperblock(const uint8_t* image) {
    Superblock sb(const_cast<uint8_t*>(image));
    rootBlock = sb.U32(Superblock::kRootBlock);
    freeBlocks = sb.U32(Superblock::kFreeBlocks);
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memset(volumeId, 0, sizeof volumeId);
    if (!oldFormat) {
        std::memcpy(volumeLabel, image + Superblock::kLabel, Superblock::kLabelBytes);
        std::memcpy(volumeId, image + Superblock::kIdentifier, sizeof volumeId);
    }
}

void ReiserFSProcessor::ReadSuperblock() {
    const uint64_t partitionBytes = sectorCount * sectorSize;
    std::vector<uint8_t> image(reiserfs::kSuperblockBytes);
    bool found = false;
    if (sectorSize != 0 && reiserfs::kSuperblockOffset % sectorSize == 0 &&
        partitionBytes >= reiserfs::kSuperblockOffset + reiserfs::kSuperblockBytes) {
        const ByteRange range =
            SectorsOf(reiserfs::kSuperblockOffset, reiserfs::kSuperblockBytes, sectorSize);
        SectorBuffer buffer(range.sectors * sectorSize, sectorSize);
        Read(range.firstSector, range.sectors, buffer.Data());
        std::memcpy(image.data(), buffer.Data(), image.size());
        const Superblock sb(image.data());
        found = sb.HasText(Superblock::kMagic, reiserfs::kMagic35) ||
                sb.HasText(Superblock::kMagic, reiserfs::kMagic36) ||
                sb.HasText(Superblock::kMagic, reiserfs::kMagicJournalDevice);
    }
    if (!found) {
        // The layout of before ReiserFS 3.5.10 kept the superblock at 8 KiB.
        if (sectorSize == 0 || reiserfs::kOldSuperblockOffset % sectorSize != 0 ||
            partitionBytes < reiserfs::kOldSuperblockOffset + reiserfs::kOldSuperblockBytes) {
            RaiseInvalidFileSystem();
        }
        const ByteRange range =
            SectorsOf(reiserfs::kOldSuperblockOffset, reiserfs::kOldSuperblockBytes, sectorSize);
        SectorBuffer buffer(range.sectors * sectorSize, sectorSize);
        Read(range.firstSector, range.sectors, buffer.Data());
        const Superblock old(buffer.Data());
        if (old.HasText(Superblock::kMagic, reiserfs::kMagic35) ||
            old.HasText(Superblock::kOldMagic, reiserfs::kMagic35)) {
            RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
        }
        RaiseInvalidFileSystem();
    }
    const Superblock sb(image.data());
    const uint16_t version = sb.U16(Superblock::kVersion);
    if (sb.HasText(Superblock::kMagic, reiserfs::kMagicJournalDevice)) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }
    if (sb.HasText(Superblock::kMagic, reiserfs::kMagic36)) {
        if (version != 0 && version != 2) {
            RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
        }
        oldFormat = false;
    } else {
        if (version != 0) {
            RaiseInvalidFileSystem();
        }
        oldFormat = true;
    }
    if (!SuperblockValid(image.data(), oldFormat)) {
        RaiseInvalidFileSystem();
    }
    const uint32_t bytes = sb.U16(Superblock::kBlockSize);
    blockSize = bytes / sectorSize;
    blockCount = sb.U32(Superblock::kBlockCount);
    superblockBlock = static_cast<uint32_t>(reiserfs::kSuperblockOffset / bytes);
    journalSize = sb.U32(Superblock::kJournalSize);
    journalEnd = sb.U32(Superblock::kJournalFirstBlock) + journalSize + 1;
    if (blockCount * blockSize > sectorCount) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    size = blockCount * blockSize;
    superblock = image;
    TakeSuperblock(image.data());
}

void ReiserFSProcessor::UpdateSuperblockCopy(uint8_t* image) const {
    Superblock sb(image);
    sb.SetU32(Superblock::kBlockCount, static_cast<uint32_t>(blockCount));
    // More bitmaps than 16 bits hold leave the field 0; the count follows from the block count.
    const uint32_t bitmaps = BitmapCount();
    sb.SetU16(Superblock::kBitmapCount, bitmaps > 0xFFFF ? 0 : static_cast<uint16_t>(bitmaps));
    sb.SetU32(Superblock::kFreeBlocks, static_cast<uint32_t>(freeBlocks));
    sb.SetU32(Superblock::kRootBlock, rootBlock);
    if (!oldFormat) {
        std::memcpy(image + Superblock::kIdentifier, volumeId, sizeof volumeId);
        std::memcpy(image + Superblock::kLabel, volumeLabel, Superblock::kLabelBytes);
    }
}

void ReiserFSProcessor::GetParameters(PartitionParameters& out) const {
    FSProcessor::GetParameters(out);
    GiveFileTypeCounts(fileTypeCounts, out);
    out.JournalSize = journalSize;
    out.SafeShrinkSize = uint64_t{SafeShrinkBlocks} * blockSize;
    out.FSOptions = oldFormat ? kOldFormatOption : 0;
}

void ReiserFSProcessor::SetParameters(const PartitionParameters& in) {
    FSProcessor::SetParameters(in);
    TakeFileTypeCounts(in, fileTypeCounts);
    journalSize = in.JournalSize;
    SafeShrinkBlocks = static_cast<uint32_t>(in.SafeShrinkSize / blockSize);
    oldFormat = (in.FSOptions & kOldFormatOption) != 0;
    if (!ValidBlockBytes(BlockBytes())) {
        RaiseInvalidFileSystem();
    }
    superblockBlock = static_cast<uint32_t>(reiserfs::kSuperblockOffset / BlockBytes());
    journalEnd = superblockBlock + journalSize + 3;
}

void ReiserFSProcessor::SetVolumeLabel(const FsOptions& options) {
    // The 3.5 superblock has no label.
    if (oldFormat || !options.SetVolumeLabel) {
        return;
    }
    ResetCancelFlag();
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, options.VolumeLabel, Superblock::kLabelBytes);
    ReplayReiserJournal();
    SectorBuffer block(BlockBytes(), sectorSize);
    ReadBlocksReplayed(superblockBlock, 1, block.Data());
    std::memcpy(block.Data() + Superblock::kLabel, volumeLabel, Superblock::kLabelBytes);
    Write(uint64_t{superblockBlock} * blockSize, blockSize, block.Data());
}

void RegisterReiserFSProcessor() {
    RegisterProcessor(kFsReiserFS, []() -> std::unique_ptr<FSProcessor> {
        return std::make_unique<ReiserFSProcessor>();
    });
}

}  // namespace resizer
