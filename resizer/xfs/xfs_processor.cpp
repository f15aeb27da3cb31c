/*
 * Reads the geometry and free-space records of an XFS volume and turns them into a used-block
 * bitmap. Reading the superblock comes first: it checks and stores the block and group sizes that
 * the later reads compute with. The bitmap starts with every block used; each allocation group
 * then clears its free-list entries and the extents of its by-block tree, and the log is marked
 * used again at the end. Inconsistent structures raise an error instead of being repaired. A
 * finished map is handed out once by swapping, so the next request reads the disk again.
 */
#include "resizer/xfs/xfs_processor.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"
#include "resizer/xfs/xfs_format.h"

namespace resizer {
namespace {

// The low byte is zero, so each record below can OR its own number into it.
constexpr uint64_t kTag = 0x82DB9339B70D0500ull;

constinit ErrorRecord kInvalidJournalPosition =
    MakeRecord(kInternalErrorCode, kTag | 0x01, "Internal error: Invalid journal position");
constinit ErrorRecord kBadTreeMagic =
    MakeRecord(kInternalErrorCode, kTag | 0x02, "Internal error: Bad magic in XFS SBtree block");

// XFS v4 volumes only: versions 1 to 3, or any whose low four bits are 4.
bool SupportedVersion(uint16_t version) {
    // Only the low four bits decide for version 4, as the higher bits are feature flags: 0xB4A4
    // passes, while a version ending in 5 does not.
    return (version >= 1 && version <= 3) || (version & 0x0F) == 4;
}

[[noreturn]] void RaiseBitmapCorrupted() {
    Raise(kBlockBitmapCorruptedRecord);
}

template <typename Record>
void ReadSector(FSProcessor& processor, uint64_t sector, Record& record) {
    // The record must hold exactly 512 bytes, and one sector of the processor must be that long
    // too, which ReadSuperblock checks before its first call.
    SectorBuffer buffer(Xfs::kSectorBytes, Xfs::kSectorBytes);
    processor.Read(sector, 1, buffer.Data());
    std::memcpy(record.Data(), buffer.Data(), Xfs::kSectorBytes);
}

}  // namespace

int32_t XFSProcessor::GetType() const {
    return kFsXFS;
}

void XFSProcessor::ReadSuperblock() {
    // The header positions in xfs_format.h count 512-byte sectors, so a disk with any other sector
    // size would yield the wrong bytes.
    if (sectorSize != Xfs::kSectorBytes) {
        RaiseInvalidFileSystem();
    }
    Xfs::Superblock super;
    ReadSector(*this, 0, super);
    if (super.Magic() != Xfs::kSuperMagic) {
        RaiseInvalidFileSystem();
    }
    const uint16_t version = super.VersionNumber();
    // The shared version counts only when its feature bit is set. A log start of zero means the
    // log is on another device, where this copy would not reach it.
    if (!SupportedVersion(version) ||
        ((version & Xfs::kVersionSharedBit) != 0 && super.SharedVersion() != 0) ||
        super.LogStart() == 0) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }

    const uint64_t blockBytes = super.BlockBytes();
    const uint64_t dataBlocks = super.DataBlocks();
    const uint64_t agTotal = uint64_t{super.AgCount()} * super.AgBlocks();
    // The order matters: the block log is known to be 9 to 16 before it is used as a shift. All
    // groups but the last are full and the last has at least 64 blocks, so 4 groups of 19200 allow
    // 57664 to 76800 data blocks. The limits below 2^32 let block numbers fit the bitmap's 32-bit
    // indexes.
    const bool consistent =
        super.AgCount() != 0 && super.SectorBytes() >= 512 && super.SectorBytes() <= 32768 &&
        super.SectorLog() >= 9 && super.SectorLog() <= 15 && blockBytes >= 512 &&
        blockBytes <= 65536 && super.BlockLog() >= 9 && super.BlockLog() <= 16 &&
        super.InodeBytes() >= 256 && super.InodeBytes() <= 2048 &&
        blockBytes * super.RealtimeExtentBlocks() >= 4096 &&
        blockBytes * super.RealtimeExtentBlocks() <= (1ull << 30) &&
        super.MaxInodePercent() <= 100 && dataBlocks != 0 && dataBlocks < (1ull << 32) &&
        dataBlocks <= agTotal &&
        dataBlocks >= (uint64_t{super.AgCount()} - 1) * super.AgBlocks() + Xfs::kMinAgBlocks &&
        (dataBlocks << (super.BlockLog() - 9)) < (1ull << 32) &&
        super.RealtimeBlocks() < (1ull << 32) &&
        (super.RealtimeBlocks() << (super.BlockLog() - 9)) < (1ull << 32);
    if (!consistent) {
        RaiseErrorInSuperblock(kUnsupportedFilesystemRecord);
    }
    // Larger blocks are valid XFS and pass the checks above, but are refused here with a different
    // error. The remainder test keeps blockSize a whole number of sectors, 8 for 4096 bytes.
    if (blockBytes % sectorSize != 0 || blockBytes > 4096) {
        RaiseInvalidFileSystem();
    }

    versionNumber = version;
    features2 = super.Features2();
    agCount = super.AgCount();
    agBlocks = super.AgBlocks();
    blockCount = dataBlocks;
    blockSize = static_cast<uint32_t>(blockBytes / sectorSize);
    if (blockCount * blockSize > size) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    freeBlocks = super.FreeDataBlocks();
    logBlocks = super.LogBlocks();
    // The log start packs the group number above agLog bits and the block within the group below
    // them. Groups need not fill that power of two, so it is converted to a linear block: with
    // agLog 15 and 19200 blocks per group, 65542 is group 2, block 6, hence 38406.
    const uint8_t agLog = super.AgBlockLog();
    if (agLog >= 32) {
        Raise(kInvalidJournalPosition);
    }
    logStart = (super.LogStart() & ((1ull << agLog) - 1)) + (super.LogStart() >> agLog) * agBlocks;
    // ReadFreeSpace later marks this range in the bitmap, so it has to lie inside the volume.
    if (logStart > blockCount || logStart + logBlocks >= blockCount) {
        Raise(kInvalidJournalPosition);
    }
    rootInode = super.RootInode();
    inodeSize = super.InodeBytes();
    inodesPerBlock = super.InodesPerBlock();
    freeInodes = super.FreeInodes();
    inodeCount = super.InodeCount();
    std::memcpy(volumeId, super.Identifier(), Xfs::Superblock::kIdentifierBytes);
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, super.Name(), Xfs::Superblock::kNameBytes);
}

void XFSProcessor::ReadControlStructures(uint32_t level, const PartitionParameters* known) {
    if (level % 2 == 1) {
        return;
    }
    // Figures supplied by the caller replace the disk scan. usedMap stays as it was, and GetBitmap
    // runs the scan itself if a map is needed.
    if (known != nullptr) {
        freeBlocks = known->freeBlocks;
        fileCount = known->fileCount;
        directoryCount = known->directoryCount;
        fileBytes = known->fileBytes;
        TakeFileTypeCounts(*known, fileTypeCounts);
        // Sectors become whole blocks here and GetParameters multiplies back, so a remainder is
        // dropped: with 8-sector blocks, 1005 becomes 125 and returns as 1000.
        safeShrinkWord = blockSize == 0 ? 0 : known->SafeShrinkSize / blockSize;
        return;
    }
    ReadFreeSpace();
    fileCount = 0;
    directoryCount = 0;
    fileBytes = 0;
    std::fill(std::begin(fileTypeCounts), std::end(fileTypeCounts), 0);
    controlStructuresRead = true;
}

void XFSProcessor::FreeBlocks(uint64_t first, uint64_t count) {
    // An extent of no blocks counts as damage. The sum is taken in 64 bits, so it cannot wrap past
    // the check.
    if (count == 0 || first + count > blockCount) {
        RaiseBitmapCorrupted();
    }
    usedMap.SetRange(static_cast<uint32_t>(first), static_cast<uint32_t>(first + count), false);
}

void XFSProcessor::FreeByBlockTree(uint64_t agFirst, uint32_t agLength, uint32_t root,
                                   uint32_t levels) {
    // Depth-first, each pending block with the levels below it; a block seen twice is a loop or
    // a shared subtree, both damage.
    const uint32_t blockBytes = blockSize * sectorSize;
    SectorBuffer buffer(blockBytes, sectorSize);
    std::set<uint32_t> seen;
    // levels must be at least 1, or the subtraction would wrap; ReadAllocationGroup checks that.
    std::vector<std::pair<uint32_t, uint32_t>> pending{{root, levels - 1}};
    while (!pending.empty()) {
        const auto [block, below] = pending.back();
        pending.pop_back();
        // No tree block may lie in the four header sectors: that excludes block 0 with 4096-byte
        // blocks, but blocks 0 to 3 with 512-byte ones.
        if (uint64_t{block} * blockSize < Xfs::kAgHeaderSectors || block >= agLength ||
            !seen.insert(block).second) {
            RaiseBitmapCorrupted();
        }
        Read((agFirst + block) * blockSize, blockSize, buffer.Data());
        const Xfs::TreeBlock node(buffer.Data(), blockBytes);
        if (node.Magic() != Xfs::kByBlockMagic) {
            Raise(kBadTreeMagic);
        }
        if (node.Level() != below) {
            RaiseBitmapCorrupted();
        }
        const uint32_t records = node.RecordCount();
        if (below == 0) {
            // The count comes from disk and must not lead past the buffer: a 4096-byte leaf holds
            // (4096 - 16) / 8 = 510 records. An empty leaf is accepted, an empty interior node is
            // not.
            if (records > node.LeafCapacity()) {
                RaiseBitmapCorrupted();
            }
            for (uint32_t i = 0; i < records; ++i) {
                const uint64_t start = node.ExtentStart(i);
                const uint64_t length = node.ExtentLength(i);
                // Checked against the group as well, because FreeBlocks knows only the volume's
                // end and would let an extent run into the next group.
                if (start + length > agLength) {
                    RaiseBitmapCorrupted();
                }
                FreeBlocks(agFirst + start, length);
            }
            continue;
        }
        if (records == 0 || records > node.NodeCapacity()) {
            RaiseBitmapCorrupted();
        }
        // Pushed in reverse so that the first child is popped first. All children are queued
        // before the next Read overwrites the buffer.
        for (uint32_t i = records; i-- > 0;) {
            pending.emplace_back(node.Child(i), below - 1);
        }
    }
}

void XFSProcessor::ReadAllocationGroup(uint32_t ag, uint64_t& lengths) {
    const uint64_t agFirst = uint64_t{ag} * agBlocks;
    Xfs::Agf agf;
    ReadSector(*this, agFirst * blockSize + Xfs::kAgfSector, agf);
    if (agf.Magic() != Xfs::kAgfMagic || agf.Version() != 1) {
        RaiseErrorInSuperblock(kUnsupportedFilesystemRecord);
    }
    const uint32_t agLength = agf.Length();
    // The last group may be shorter than agBlocks, but none may be longer or pass the end of the
    // volume.
    if (agLength > agBlocks || agFirst + agLength > blockCount) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    if (agLength < Xfs::kAgHeaderBlocks) {
        RaiseBitmapCorrupted();
    }

    Xfs::Agfl agfl;
    ReadSector(*this, agFirst * blockSize + Xfs::kAgflSector, agfl);
    const uint32_t count = agf.FreeListCount();
    if (count != 0) {
        const uint32_t first = agf.FreeListFirst();
        const uint32_t last = agf.FreeListLast();
        if (first >= Xfs::kAgflEntries || last >= Xfs::kAgflEntries || count > Xfs::kAgflEntries) {
            RaiseBitmapCorrupted();
        }
        // The free list is a ring, walked from first to last inclusive: first 126 and last 1 visit
        // entries 126, 127, 0 and 1.
        for (uint32_t i = first;; i = (i + 1) % Xfs::kAgflEntries) {
            const uint32_t entry = agfl.Entry(i);
            if (entry >= agLength) {
                RaiseBitmapCorrupted();
            }
            FreeBlocks(agFirst + entry, 1);
            if (i == last) {
                break;
            }
        }
    }

    const uint32_t levels = agf.ByBlockLevel();
    if (levels == 0 || levels > 32) {
        RaiseBitmapCorrupted();
    }
    FreeByBlockTree(agFirst, agLength, agf.ByBlockRoot(), levels);
    // Runs after both sources of free blocks, so it catches a list entry or an extent that covered
    // the group's first blocks.
    for (uint32_t b = 0; b < Xfs::kAgHeaderBlocks; ++b) {
        if (!usedMap.Test(static_cast<uint32_t>(agFirst + b))) {
            RaiseBitmapCorrupted();
        }
    }
    lengths += agLength;
}

void XFSProcessor::ReadFreeSpace() {
    usedMap.Resize(static_cast<uint32_t>(blockCount));
    usedMap.SetRange(0, static_cast<uint32_t>(blockCount), true);
    uint64_t lengths = 0;
    for (uint32_t ag = 0; ag < agCount; ++ag) {
        ReadAllocationGroup(ag, lengths);
    }
    // The groups' own lengths must add up to the superblock's block count, or part of the map
    // would rest on no group.
    if (lengths != blockCount || blockCount > size / blockSize) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    // Must follow the groups, so that the log is copied whatever their free extents say.
    usedMap.SetRange(static_cast<uint32_t>(logStart), static_cast<uint32_t>(logStart + logBlocks),
                     true);
    usedMapFilled_ = true;
}

void XFSProcessor::GetBitmap(Bitmap& bitmap) {
    if (!usedMapFilled_) {
        ReadFreeSpace();
    }
    // The caller's old bitmap lands in usedMap; clearing the flag keeps it from being taken for a
    // finished map.
    bitmap.Swap(usedMap);
    usedMapFilled_ = false;
}

void XFSProcessor::GetParameters(PartitionParameters& out) const {
    NoResizeFSProcessor::GetParameters(out);
    GiveFileTypeCounts(fileTypeCounts, out);
    out.JournalSize = logBlocks;
    out.SafeShrinkSize = safeShrinkWord * blockSize;
    out.FSOptions = (versionNumber & 0x0F) == 4 ? 0x400 : 0;
}

void XFSProcessor::SetParameters(const PartitionParameters& in) {
    NoResizeFSProcessor::SetParameters(in);
    TakeFileTypeCounts(in, fileTypeCounts);
}

void XFSProcessor::SetVolumeLabel(const FsOptions& options) {
    if (!options.SetVolumeLabel) {
        return;
    }
    ResetCancelFlag();
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, options.VolumeLabel, Xfs::Superblock::kNameBytes);
    // Every AG's copy of the superblock gets the label: the tools read it from all of them and
    // a repair would otherwise see copies that disagree.
    SectorBuffer sector(sectorSize, sectorSize);
    // Without a superblock read agCount is 0, and the first copy is still written. Each sector is
    // read first so that only the 12 name bytes change.
    for (uint32_t ag = 0; ag < std::max<uint32_t>(agCount, 1); ++ag) {
        const uint64_t at = uint64_t{ag} * agBlocks * blockSize;
        Read(at, 1, sector.Data());
        std::memcpy(sector.Data() + Xfs::Superblock::kNameOffset, volumeLabel,
                    Xfs::Superblock::kNameBytes);
        Write(at, 1, sector.Data());
    }
}

namespace {

std::unique_ptr<FSProcessor> MakeXFSProcessor() {
    return std::make_unique<XFSProcessor>();
}

}  // namespace

void RegisterXFSProcessor() {
    RegisterProcessor(kFsXFS, MakeXFSProcessor);
}

}  // namespace resizer
