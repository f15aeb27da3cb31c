// Format: a new, empty aggregate in the layout CalculateParameters planned, written from the
// journal at the end back to the superblocks at the start, so that a format cut off midway
// leaves no superblock naming half-written metadata.
#include <algorithm>
#include <cstring>
#include <utility>

#include "common/util/random.h"
#include "resizer/error.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/jfs_writers.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

constexpr uint64_t kBootAreaBytes = 0x8000;
constexpr uint32_t kAggregateInodesUsed = 6;
constexpr uint32_t kFilesetInodesUsed = 4;
constexpr uint32_t kSystemFileMode = jfs::kModeRegular | jfs::kModeJournaled;

}  // namespace

void JFSProcessor::WriteBytes(uint64_t byteOffset, uint64_t bytes, const void* buffer) {
    Write(byteOffset / sectorSize, bytes / sectorSize, buffer);
}

uint32_t JFSProcessor::JournalPages() const {
    return static_cast<uint32_t>(uint64_t{journalBlocks} * blockSize / pageSectors) & ~3u;
}

void JFSProcessor::WriteJournal(uint8_t* identifier) {
    const uint32_t pages = JournalPages();
    Common::random_bytes(identifier, 16);
    SectorBuffer journal(uint64_t{pages - 1} * jfs::kPageBytes, sectorSize);
    jfs::BuildJournal(journal.Data(), pages, BlockBytes(), identifier, volumeLabel);
    const uint64_t first = uint64_t{journalBlock} * BlockBytes() + jfs::kPageBytes;
    const uint32_t step = std::max(pages / 32, 1u);
    for (uint32_t done = 0; done < pages - 1;) {
        const uint32_t n = std::min(step, pages - 1 - done);
        WriteBytes(first + uint64_t{done} * jfs::kPageBytes, uint64_t{n} * jfs::kPageBytes,
                   journal.Data() + uint64_t{done} * jfs::kPageBytes);
        done += n;
        ReportProgress();
    }
}

void JFSProcessor::WriteInodeMap(uint32_t fileset, uint64_t mapByte, uint64_t tableByte,
                                 uint32_t used) {
    SectorBuffer map(2 * jfs::kPageBytes, sectorSize);
    jfs::BuildNewInodeMap(map.Data(), fileset, tableByte / BlockBytes(), agSize, used,
                          BlockBytes());
    WriteBytes(mapByte, 2 * jfs::kPageBytes, map.Data());
    ReportProgress();
}

void JFSProcessor::WriteAggregateTables(uint32_t time) {
    const uint64_t secondaryTable =
        uint64_t{inodeTableBlock} * BlockBytes() - jfs::kInodeExtentBytes;
    const uint64_t secondaryMap = secondaryTable - 2 * jfs::kPageBytes;
    const uint64_t primaryMap = jfs::kAggregateInodeTableOffset - 2 * jfs::kPageBytes;
    SectorBuffer table(jfs::kInodeExtentBytes, sectorSize);
    for (const auto& [tableByte, mapByte] : {std::pair{jfs::kAggregateInodeTableOffset, primaryMap},
                                             std::pair{secondaryTable, secondaryMap}}) {
        WriteInodeMap(jfs::kAggregateFileset, mapByte, tableByte, kAggregateInodesUsed);
        std::memset(table.Data(), 0, jfs::kInodeExtentBytes);
        jfs::PutLe32(table.Data() + 40, 1);  // inode 0: one link
        const struct {
            uint32_t number;
            uint64_t data;
            uint64_t size;
            uint32_t mode;
            jfs::InodeTree tree;
        } inodes[] = {
            {jfs::kAggregateInodeMapInode, mapByte, 2 * jfs::kPageBytes, kSystemFileMode,
             jfs::InodeTree::kOneExtent},
            {jfs::kBlockMapInode, jfs::kBlockMapOffset,
             jfs::BlockMapPages(blockCount) * jfs::kPageBytes, kSystemFileMode,
             jfs::InodeTree::kOneExtent},
            {3, 0, 0, kSystemFileMode, jfs::InodeTree::kEmpty},
            {4, 0, 0, kSystemFileMode | 0x20000, jfs::InodeTree::kEmpty},
            {jfs::kFilesetInodeMapInode,
             uint64_t{inodeTableBlock} * BlockBytes() + jfs::kInodeExtentBytes, 2 * jfs::kPageBytes,
             kSystemFileMode, jfs::InodeTree::kOneExtent},
        };
        for (const auto& inode : inodes) {
            jfs::BuildInode(
                table.Data(),
                jfs::InodeSpec{jfs::kAggregateFileset, inode.number, inode.data, tableByte,
                               inode.size, inode.mode, static_cast<uint32_t>(inode.tree), time},
                BlockBytes());
        }
        WriteBytes(tableByte, jfs::kInodeExtentBytes, table.Data());
        ReportProgress();
    }
}

void JFSProcessor::Format() {
    if (uint64_t{firstFreeBlock} * BlockBytes() < 0x22000 || firstFreeBlock >= blockCount) {
        RaiseFormatImpossible();
    }
    const uint32_t journalPages = JournalPages();
    uint64_t total =
        uint64_t{firstFreeBlock} * blockSize + uint64_t{pageSectors} * (journalPages - 1);

    // A boot area a JFS boot loader left is kept; anything else there is cleared.
    SectorBuffer boot(kBootAreaBytes, sectorSize);
    Read(0, 1, boot.Data());
    const bool keepBoot = std::memcmp(boot.Data() + 36, "JFS     ", 8) == 0;
    if (keepBoot) {
        total -= kBootAreaBytes / sectorSize;
    }
    SetProgressTotal(total);

    uint8_t journalId[16] = {};
    WriteJournal(journalId);
    if (!keepBoot) {
        std::memset(boot.Data(), 0, kBootAreaBytes);
        WriteBytes(0, kBootAreaBytes, boot.Data());
    }

    const uint32_t now = CurrentTime();
    WriteAggregateTables(now);

    const uint64_t tableByte = uint64_t{inodeTableBlock} * BlockBytes();
    SectorBuffer table(jfs::kInodeExtentBytes, sectorSize);
    std::memset(table.Data(), 0, jfs::kInodeExtentBytes);
    for (const uint32_t number : {0u, 1u, 2u, 3u}) {
        const bool root = number == jfs::kRootInode;
        jfs::BuildInode(table.Data(),
                        jfs::InodeSpec{jfs::kFileset, number, 0, tableByte, root ? 256u : 0u,
                                       root ? 0x141EDu : kSystemFileMode,
                                       static_cast<uint32_t>(jfs::InodeTree::kEmpty), now},
                        BlockBytes());
    }
    jfs::MakeRootDirectory(table.Data(), jfs::kRootInode);
    WriteBytes(tableByte, jfs::kInodeExtentBytes, table.Data());
    ReportProgress();
    WriteInodeMap(jfs::kFileset, tableByte + jfs::kInodeExtentBytes, tableByte, kFilesetInodesUsed);

    const uint64_t mapPages = jfs::BlockMapPages(blockCount);
    SectorBuffer map(mapPages * jfs::kPageBytes, sectorSize);
    std::memset(map.Data(), 0, mapPages * jfs::kPageBytes);
    jfs::FillNewDmaps(map.Data(), blockCount, firstFreeBlock);
    BlockBitmap.Resize(0);
    BlockBitmap.Resize(firstFreeBlock);
    BlockBitmap.SetRange(0, firstFreeBlock, true);
    jfs::FinishBlockMap(map.Data(), blockCount, agSize, BlockBytes(), firstFreeBlock - 1);
    WriteBytes(jfs::kBlockMapOffset, mapPages * jfs::kPageBytes, map.Data());
    ReportProgress();

    Common::random_bytes(volumeId, sizeof volumeId);
    SectorBuffer super(jfs::kPageBytes, sectorSize);
    jfs::BuildSuperblock(
        super.Data(), jfs::SuperblockSpec{blockCount, BlockBytes(), sectorSize, agSize,
                                          inodeTableBlock, journalBlock, journalBlocks, fsckBlock,
                                          fsckBlocks, now, volumeId, volumeLabel, journalId});
    WriteBytes(jfs::kSuperblockOffset, jfs::kPageBytes, super.Data());
    WriteBytes(jfs::kSecondarySuperblockOffset, jfs::kPageBytes, super.Data());
    ReportProgress();
    VerifyCopiedCount();
}

}  // namespace resizer
