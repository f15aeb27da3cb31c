// The ext2 superblock as a source: what is accepted, and the processor's description filled from
// it; the processors' types, registration and stored parameters.
#include <algorithm>
#include <cstring>
#include <memory>

#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_errors.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"

namespace resizer {
namespace {

using roziri_ext2::Superblock;

// Decides whether a partition holds an ext2 or ext3 file system this code can handle, and fills
// the processor's geometry, counts, label and feature map from the superblock. Ext3 shares the
// reader and differs through GetType, which switches the journal rules. Refusals come in two
// kinds: invalid means not this file system, while an error in the superblock means recognised but
// unusable. The parameter methods carry the description out to a record and back, and must agree
// on the slots they use. The label is changed in memory and on disk together.
constexpr uint32_t kCompatDirPrealloc = 0x1;
constexpr uint32_t kCompatHasJournal = 0x4;
constexpr uint32_t kCompatExtAttr = 0x8;
constexpr uint32_t kCompatResizeInode = 0x10;
constexpr uint32_t kCompatDirIndex = 0x20;
constexpr uint32_t kIncompatFileType = 0x2;
constexpr uint32_t kIncompatRecover = 0x4;
constexpr uint32_t kIncompatJournalDev = 0x8;
constexpr uint32_t kIncompatMetaBg = 0x10;
constexpr uint32_t kRoCompatSparseSuper = 0x1;
constexpr uint32_t kRoCompatLargeFile = 0x2;

// The five compat bits declared above: 0x1 + 0x4 + 0x8 + 0x10 + 0x20. Any other bit makes the
// version unsupported.
constexpr uint32_t kSupportedCompat = 0x3d;
// File type, recover and meta group. The journal device bit is absent because ReadSuperblock
// raises on it earlier.
constexpr uint32_t kSupportedIncompat = 0x16;
constexpr uint32_t kSupportedRoCompat = 0x3;
// Takes effect only with 8 KiB blocks, where one bitmap block would allow 65536 bits and this caps
// the group at 65528.
constexpr uint32_t kGroupLimit = 0xfff8;

// Folds the three feature words into one map. The journal and recover bits are not carried over; a
// journal inode shows in journalInodeIndex instead.
uint32_t FeatureMapOf(const Superblock& sb) {
    const uint32_t compat = sb.feature_compat();
    const uint32_t incompat = sb.feature_incompat();
    const uint32_t ro = sb.feature_ro_compat();
    uint32_t map = 0;
    map |= (ro & kRoCompatSparseSuper) != 0 ? kExt2SparseSuper : 0;
    map |= (incompat & kIncompatFileType) != 0 ? kExt2FileType : 0;
    map |= (ro & kRoCompatLargeFile) != 0 ? kExt2LargeFile : 0;
    map |= (compat & kCompatExtAttr) != 0 ? kExt2ExtAttr : 0;
    map |= (compat & kCompatDirPrealloc) != 0 ? kExt2DirPrealloc : 0;
    map |= (compat & kCompatDirIndex) != 0 ? kExt2DirIndex : 0;
    map |= (incompat & kIncompatMetaBg) != 0 ? kExt2MetaBg : 0;
    map |= (compat & kCompatResizeInode) != 0 ? kExt2ResizeInode : 0;
    return map;
}

std::unique_ptr<FSProcessor> NewExt2fsProcessor() {
    return std::make_unique<Ext2fsProcessor>();
}

std::unique_ptr<FSProcessor> NewExt3fsProcessor() {
    return std::make_unique<Ext3fsProcessor>();
}

}  // namespace

Ext2fsProcessor::Ext2fsProcessor() = default;
Ext2fsProcessor::~Ext2fsProcessor() = default;

int32_t Ext2fsProcessor::GetType() const {
    return kFsExt2;
}

int32_t Ext3fsProcessor::GetType() const {
    return kFsExt3;
}

void RegisterExt2fsProcessor() {
    RegisterProcessor(kFsExt2, NewExt2fsProcessor);
}

void RegisterExt3fsProcessor() {
    RegisterProcessor(kFsExt3, NewExt3fsProcessor);
}

// Fields are checked before they are used as divisors or shift counts, so the order of the steps
// matters. Apart from the journal device case, the checks that raise an error in the superblock
// come after those that raise an invalid file system, because the former claims the type was
// recognised.
void Ext2fsProcessor::ReadSuperblock() {
    const bool ext3 = GetType() == kFsExt3;
    // The superblock occupies bytes 1024 to 2047 of the partition.
    if (sectorCount < 2047 / sectorSize + 1) {
        RaiseInvalidFileSystem();
    }
    // Provisional, the whole partition; replaced once the block count is known.
    size = sectorCount;
    // With 512-byte sectors this reads 2 sectors from sector 2. With 4096-byte sectors it reads
    // sector 0 alone, and the superblock is copied from offset 1024 of the buffer.
    const uint64_t firstSector = roziri_ext2::kSuperblockOffset / sectorSize;
    const uint64_t sectors = 2047 / sectorSize - firstSector + 1;
    SectorBuffer buffer(sectors * sectorSize, sectorSize);
    Read(firstSector, sectors, buffer.Data());
    std::memcpy(superblock.bytes.data(),
                buffer.Data() + (roziri_ext2::kSuperblockOffset - firstSector * sectorSize),
                roziri_ext2::kSuperblockSize);
    const Superblock& sb = superblock;

    if (sb.magic() != roziri_ext2::kMagic || sb.log_block_size() > 3) {
        RaiseInvalidFileSystem();
    }
    const uint32_t blockBytes = 1024u << sb.log_block_size();
    // A block must be a whole number of sectors, so 1 KiB blocks on 4096-byte sectors are refused
    // and blockSize is at least 1.
    if (blockBytes % sectorSize != 0) {
        RaiseInvalidFileSystem();
    }
    blockSize = blockBytes / sectorSize;
    addressesPerBlock = blockBytes / 4;
    if (sb.blocks_count() == 0) {
        RaiseInvalidFileSystem();
    }
    blockCount = sb.blocks_count();
    size = uint64_t{blockSize} * blockCount;

    if ((sb.feature_incompat() & kIncompatJournalDev) != 0) {
        if (!ext3) {
            RaiseInvalidFileSystem();
        }
        // The partition size is tested here as well, since a journal device never reaches the
        // general size check further down.
        RaiseErrorInSuperblock(size > sectorCount ? kInvalidPartitionSizeRecord
                                                  : kUnsupportedFsVersionRecord);
    }

    const uint32_t revision = sb.rev_level();
    // Revision 0 has no field for the first ordinary inode; it is fixed at 11, which leaves 10
    // reserved inodes.
    uint32_t firstInode = 11;
    if (revision != 0) {
        firstInode = sb.first_ino();
        if (firstInode < 11) {
            RaiseInvalidFileSystem();
        }
    }
    reservedInodes = firstInode - 1;

    blocksPerGroup = sb.blocks_per_group();
    inodesPerGroup = sb.inodes_per_group();
    // One bitmap block must cover the group: 8192 blocks or inodes with 1 KiB blocks.
    const uint32_t groupLimit = std::min(8 * blockBytes, kGroupLimit);
    if (blocksPerGroup == 0 || blocksPerGroup > groupLimit || inodesPerGroup == 0 ||
        inodesPerGroup > groupLimit) {
        RaiseInvalidFileSystem();
    }

    const uint32_t inodeSize = revision == 0 ? kInodeSize : sb.inode_size();
    // The lower bound also keeps a zero size out of the division. A size of 256 passes here, so
    // that it can be reported as unsupported below.
    if (inodeSize < kInodeSize || blockBytes % inodeSize != 0) {
        RaiseInvalidFileSystem();
    }
    inodesPerBlock = blockBytes / inodeSize;
    if (inodesPerGroup % inodesPerBlock != 0) {
        RaiseInvalidFileSystem();
    }
    inodeTableBlocks = inodesPerGroup / inodesPerBlock;

    firstDataBlock = sb.first_data_block();
    if (firstDataBlock >= blockCount) {
        RaiseInvalidFileSystem();
    }
    // Rounds up, so a short last group counts. With first data block 1 and 8192 blocks per group,
    // 8193 blocks make one group and 8194 make two.
    const uint64_t groups = (blockCount - firstDataBlock - 1) / blocksPerGroup + 1;
    groupCount = static_cast<uint32_t>(groups);
    if (uint64_t{inodesPerGroup} * groups != sb.inodes_count() ||
        reservedInodes >= sb.inodes_count()) {
        RaiseInvalidFileSystem();
    }
    inodeCount = sb.inodes_count();

    const uint32_t perBlock = blockBytes / roziri_ext2::GroupDescriptor::kSize;
    // With 32-byte descriptors a 1 KiB block holds 32, so 33 groups need 2 blocks.
    descriptorBlocks = (groupCount - 1) / perBlock + 1;
    if ((sb.feature_incompat() & kIncompatMetaBg) != 0) {
        const uint32_t firstMeta = sb.U32(Superblock::kFirstMetaBg);
        if (firstMeta > descriptorBlocks) {
            RaiseInvalidFileSystem();
        }
        // With meta groups the count comes from the superblock and may be zero, which is why the
        // next check takes at least 1.
        descriptorBlocks = firstMeta;
    }
    // The metadata must leave at least one block over in a full group, or in the whole file system
    // if that is smaller than a group.
    if (uint64_t{inodeTableBlocks} + std::max(descriptorBlocks, 1u) + 3 >=
        std::min<uint64_t>(blocksPerGroup, blockCount - firstDataBlock)) {
        RaiseInvalidFileSystem();
    }

    // Reset on every read, so nothing of an earlier superblock survives. The index stays -1
    // without a journal inode, also when the journal is on another device.
    journalInodeIndex = -1;
    journalReplayed = false;
    replayMap = RemapTable();
    if ((sb.feature_compat() & kCompatHasJournal) != 0) {
        if (!ext3) {
            RaiseInvalidFileSystem();
        }
        const uint32_t journalInode = sb.U32(Superblock::kJournalInum);
        const uint32_t journalDevice = sb.U32(Superblock::kJournalDev);
        if (journalInode != 0) {
            // A journal inode excludes a journal device. It must be inode 8 or an ordinary inode
            // within the count.
            if (journalDevice != 0 || (journalInode != 8 && (journalInode <= reservedInodes ||
                                                             journalInode > inodeCount))) {
                RaiseInvalidFileSystem();
            }
            journalInodeIndex = int64_t{journalInode} - 1;
        } else if (journalDevice == 0) {
            RaiseInvalidFileSystem();
        }
    } else if (ext3 || (sb.feature_incompat() & kIncompatRecover) != 0) {
        // Ext3 needs a journal, and a file system without one cannot be waiting for recovery.
        RaiseInvalidFileSystem();
    }

    if (size > sectorCount) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    // First data block 1 belongs to 1 KiB blocks and to no other size, hence the comparison of the
    // two conditions.
    if ((firstDataBlock == 1) != (blockBytes == 1024) ||
        sb.log_frag_size() != sb.log_block_size() || sb.frags_per_group() != blocksPerGroup ||
        revision > 1 || inodeSize != kInodeSize || (sb.feature_compat() & ~kSupportedCompat) != 0 ||
        (sb.feature_incompat() & ~kSupportedIncompat) != 0 ||
        (sb.feature_ro_compat() & ~kSupportedRoCompat) != 0 ||
        sb.U32(Superblock::kCreatorOs) != 0) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }

    featureMap = FeatureMapOf(sb);
    // Rounded up: 10 reserved inodes at 8 per block take 2 table blocks.
    reservedInodeBlocks = (reservedInodes - 1) / inodesPerBlock + 1;
    freeInodes = sb.free_inodes_count();
    freeBlocks = sb.free_blocks_count();
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, sb.volume_name(), Superblock::kVolumeNameSize);
    std::memcpy(volumeId, &sb.bytes[Superblock::kUuid], Superblock::kUuidSize);
    // Needs the block and free counts set above.
    RecountDataBlocks();
}

void Ext2fsProcessor::RecountDataBlocks() {
    // A free count beyond what the layout leaves is damage the check finds; it counts as none.
    const uint64_t overhead = totalOverhead();
    // Compared before subtracting, so the difference cannot wrap. 4096 blocks with 3500 free and
    // 250 of overhead give 346.
    dataBlocksInUse = blockCount >= freeBlocks + overhead
                          ? static_cast<uint32_t>(blockCount - freeBlocks - overhead)
                          : 0;
}

void Ext2fsProcessor::GetParameters(PartitionParameters& out) const {
    FSProcessor::GetParameters(out);
    out.FSOptions = featureMap;
    out.InodeSize = kInodeSize;
    out.InodeCount = inodeCount;
    // The block size cancels out of bytes per group over inodes per group. 8192 blocks per group
    // and 256 table blocks give 8192 * 128 / 256 = 4096.
    out.BytesPerInode =
        inodeTableBlocks != 0
            ? static_cast<uint32_t>(uint64_t{blocksPerGroup} * kInodeSize / inodeTableBlocks)
            : 0;
    out.FreeInodeCount = freeInodes;
    out.HardLinkCount = hardLinkCount;
    out.SymLinkCount = symLinkCount;
    out.BlockDeviceCount = blockDeviceCount;
    out.CharDeviceCount = charDeviceCount;
    out.SocketCount = socketCount;
    out.FifoCount = fifoCount;
    out.JournalSize = journalDataBlocks;
    out.SafeShrinkSize = uint64_t{minBlocks} * blockSize;
    // These three slots carry ext2 values; SetParameters reads them back by the same indices.
    out.clustersNeeded[0] = dataBlocksInUse;
    out.clustersNeeded[1] = journalTotalBlocks;
    out.clustersNeeded[2] = hasLargeFile;
}

// Restores what GetParameters stored. The base class goes first, and blockSize must be nonzero by
// the division below.
void Ext2fsProcessor::SetParameters(const PartitionParameters& in) {
    FSProcessor::SetParameters(in);
    featureMap = in.FSOptions;
    inodeCount = in.InodeCount;
    freeInodes = in.FreeInodeCount;
    hardLinkCount = in.HardLinkCount;
    symLinkCount = in.SymLinkCount;
    blockDeviceCount = in.BlockDeviceCount;
    charDeviceCount = in.CharDeviceCount;
    socketCount = in.SocketCount;
    fifoCount = in.FifoCount;
    journalDataBlocks = in.JournalSize;
    minBlocks = static_cast<uint32_t>(in.SafeShrinkSize / blockSize);
    dataBlocksInUse = in.clustersNeeded[0];
    journalTotalBlocks = in.clustersNeeded[1];
    hasLargeFile = static_cast<uint8_t>(in.clustersNeeded[2] & 0xFF);
    addressesPerBlock = BlockBytes() / 4;
    inodesPerBlock = BlockBytes() / kInodeSize;
    // The ratio of bytes per inode comes back as blocksPerGroup * 128 / inodeTableBlocks.
    blocksPerGroup = in.BytesPerInode;
    // Together with the line above this keeps only the ratio, not the real group layout: 4096 *
    // 128 / 128 gives 4096 again.
    inodeTableBlocks = kInodeSize;
}

// Does nothing unless the option is set. The label must supply the full name field, since a fixed
// number of bytes is copied.
void Ext2fsProcessor::SetVolumeLabel(const FsOptions& options) {
    if (!options.SetVolumeLabel) {
        return;
    }
    ResetCancelFlag();
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, options.VolumeLabel, Superblock::kVolumeNameSize);
    std::memcpy(&superblock.bytes[Superblock::kVolumeName], options.VolumeLabel,
                Superblock::kVolumeNameSize);
    const uint64_t firstSector = roziri_ext2::kSuperblockOffset / sectorSize;
    const uint64_t sectors = 2047 / sectorSize - firstSector + 1;
    SectorBuffer buffer(sectors * sectorSize, sectorSize);
    // A sector larger than the superblock also holds other bytes, which are read first so that the
    // write puts them back unchanged. Smaller sectors are covered completely by the superblock.
    if (sectorSize > roziri_ext2::kSuperblockSize) {
        Read(firstSector, sectors, buffer.Data());
    }
    // The whole superblock in memory is written, not just the label. Only the copy at byte 1024 is
    // updated.
    std::memcpy(buffer.Data() + (roziri_ext2::kSuperblockOffset - firstSector * sectorSize),
                superblock.bytes.data(), roziri_ext2::kSuperblockSize);
    Write(firstSector, sectors, buffer.Data());
}

}  // namespace resizer
