// Format: a new, empty aggregate in the layout CalculateParameters planned, written from the
// journal at the end back to the superblocks at the start, so that a format cut off midway
// leaves no superblock naming half-written metadata.
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "common/util/random.h"
#include "resizer/base/error.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/jfs_writers.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

// Format writes an aggregate front to back in memory, one structure at a time, through WriteBytes,
// taking block positions from fields that must already be set. The random journal identifier made
// by WriteJournal travels on into the superblocks, which are written last. WriteAggregateTables
// writes two copies of the aggregate inode table, each with an inode map of its own, and takes an
// optional hook to alter a table before it goes out. WriteCopyInodeMap is separate from Format: it
// builds a whole inode map from MapPages and ExtentByInode, and writes only once all pages are
// linked.
constexpr uint64_t kBootAreaBytes = 0x8000;
// Inode 0 and the five inodes listed in WriteAggregateTables make six, so the count must follow
// that list.
constexpr uint32_t kAggregateInodesUsed = 6;
constexpr uint32_t kFilesetInodesUsed = 4;
constexpr uint32_t kSystemFileMode = jfs::kModeRegular | jfs::kModeJournaled;

}  // namespace

// Both divisions drop a remainder, so offset and length must be multiples of the sector size.
void JFSProcessor::WriteBytes(uint64_t byteOffset, uint64_t bytes, const void* buffer) {
    Write(byteOffset / sectorSize, bytes / sectorSize, buffer);
}

// blockSize counts sectors here, unlike BlockBytes(). The page count is rounded down to a multiple
// of four: 1030 blocks of 2 sectors with 8-sector pages give 257, then 256.
uint32_t JFSProcessor::JournalPages() const {
    return static_cast<uint32_t>(uint64_t{journalBlocks} * blockSize / pageSectors) & ~3u;
}

// The first page of the journal area is left untouched, so the buffer starts at page 1 and holds
// pages - 1 pages. The identifier is handed back to the caller because the superblock has to carry
// the same one.
void JFSProcessor::WriteJournal(uint8_t* identifier) {
    const uint32_t pages = JournalPages();
    Common::random_bytes(identifier, 16);
    SectorBuffer journal(uint64_t{pages - 1} * jfs::kPageBytes, sectorSize);
    jfs::BuildJournal(journal.Data(), pages, BlockBytes(), identifier, volumeLabel);
    const uint64_t first = uint64_t{journalBlock} * BlockBytes() + jfs::kPageBytes;
    // Writing in about 32 steps keeps progress moving: 1024 pages give 31 writes of 32 pages and a
    // last one of 31. The lower bound of 1 keeps the loop advancing when there are fewer than 32
    // pages.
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

void JFSProcessor::WriteAggregateTables(uint32_t time,
                                        const std::function<void(uint64_t, uint8_t*)>& patch) {
    // The second copy lies directly below the file-set inode table: two map pages, then one inode
    // extent ending where inodeTableBlock starts.
    const uint64_t secondaryTable =
        uint64_t{inodeTableBlock} * BlockBytes() - jfs::kInodeExtentBytes;
    const uint64_t secondaryMap = secondaryTable - 2 * jfs::kPageBytes;
    const uint64_t primaryMap = jfs::kAggregateInodeTableOffset - 2 * jfs::kPageBytes;
    SectorBuffer table(jfs::kInodeExtentBytes, sectorSize);
    for (const auto& [tableByte, mapByte] : {std::pair{jfs::kAggregateInodeTableOffset, primaryMap},
                                             std::pair{secondaryTable, secondaryMap}}) {
        WriteInodeMap(jfs::kAggregateFileset, mapByte, tableByte, kAggregateInodesUsed);
        // The buffer serves both copies, so it is cleared again to drop the first copy's inodes
        // and whatever patch changed in them.
        std::memset(table.Data(), 0, jfs::kInodeExtentBytes);
        jfs::PutLe32(table.Data() + 40, 1);  // inode 0: one link
        // The inode map's own inode points at the map beside this copy, so each table describes
        // itself. The block map and the file-set inode map exist once, and both copies name the
        // same place for them.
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
        if (patch) {
            // The hook runs after the inodes are built and before the write, so its changes reach
            // the disk and are not overwritten. It is called once for each copy, with that copy's
            // byte offset.
            patch(tableByte, table.Data());
        }
        WriteBytes(tableByte, jfs::kInodeExtentBytes, table.Data());
        ReportProgress();
    }
}

void JFSProcessor::Format() {
    // Refuses a layout before anything is written. With 4096-byte blocks, a firstFreeBlock of 33
    // is too low and 34 passes; at least one block must also remain free below blockCount.
    if (uint64_t{firstFreeBlock} * BlockBytes() < 0x22000 || firstFreeBlock >= blockCount) {
        RaiseFormatImpossible();
    }
    const uint32_t journalPages = JournalPages();
    // The total is in sectors: everything below firstFreeBlock, plus the journal without its
    // unwritten first page. A change to what gets written has to be matched here, since
    // VerifyCopiedCount closes the format.
    uint64_t total =
        uint64_t{firstFreeBlock} * blockSize + uint64_t{pageSectors} * (journalPages - 1);

    // A boot area a JFS boot loader left is kept; anything else there is cleared.
    SectorBuffer boot(kBootAreaBytes, sectorSize);
    // One sector is enough for the signature test, which looks at bytes 36 to 43. The rest of the
    // buffer is not filled, so it is cleared in full before it is used to wipe the area.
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
    // These four inodes are the ones kFilesetInodesUsed counts. The root starts with the same
    // empty tree as the others, and MakeRootDirectory then works on it, so that call has to follow
    // the loop.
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
    // The map sits right behind the table, at the address WriteAggregateTables already stored in
    // the kFilesetInodeMapInode inode. The two places must agree.
    WriteInodeMap(jfs::kFileset, tableByte + jfs::kInodeExtentBytes, tableByte, kFilesetInodesUsed);

    const uint64_t mapPages = jfs::BlockMapPages(blockCount);
    SectorBuffer map(mapPages * jfs::kPageBytes, sectorSize);
    std::memset(map.Data(), 0, mapPages * jfs::kPageBytes);
    jfs::FillNewDmaps(map.Data(), blockCount, firstFreeBlock);
    // The processor's own bitmap is emptied and regrown so that it describes the new aggregate: it
    // covers just the blocks below firstFreeBlock, all of them used.
    BlockBitmap.Resize(0);
    BlockBitmap.Resize(firstFreeBlock);
    BlockBitmap.SetRange(0, firstFreeBlock, true);
    // The summary pages are derived from the dmaps, so they come after FillNewDmaps. The last
    // argument is the highest used block, one below the first free one.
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

namespace resizer {

// Expects MapPages to hold the block of the control page, followed by the block of each group
// page. The inodes in use are taken to be dense, filling the extents in order, so a single count
// is enough to describe them.
void JFSProcessor::WriteCopyInodeMap(uint32_t used) {
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    const auto groups = static_cast<uint32_t>(MapPages.size() - 1);
    const uint32_t perExtent = BlocksPerExtent();
    SectorBuffer pages(uint64_t{groups + 1} * jfs::kPageBytes, sectorSize);
    std::memset(pages.Data(), 0, uint64_t{groups + 1} * jfs::kPageBytes);
    uint8_t* control = pages.Data();
    const auto agEntry = [&](uint64_t ag) {
        return control + jfs::InodeMapControlLayout::kGroups +
               ag * jfs::InodeMapControlLayout::kGroupBytes;
    };
    jfs::PutLe32(control + jfs::InodeMapControlLayout::kFreeGroup, kNone);
    jfs::PutLe32(control + 4, groups);
    jfs::PutLe32(control + 16, perExtent);
    // The base-2 logarithm of the extent length, exact only for a power of two: 4 blocks give 3 -
    // 1 = 2.
    jfs::PutLe32(control + 20, static_cast<uint32_t>(std::bit_width(perExtent) - 1));
    for (uint32_t ag = 0; ag < 128; ++ag) {
        jfs::PutLe32(agEntry(ag) + 0, kNone);
        jfs::PutLe32(agEntry(ag) + 4, kNone);
    }
    const auto add = [](uint8_t* at, uint32_t n) { jfs::PutLe32(at, jfs::GetLe32(at) + n); };
    // The last group page of each allocation group on its extent free list.
    std::vector<uint32_t> extentTail(128, kNone);
    // The used inodes fill the extents in their order: the one of rank (used - 1) / 32 is the
    // last, partly used one.
    uint32_t lastInode = kNone;
    uint32_t lastTaken = 0;
    // With 70 inodes used, the rank is 69 / 32 = 2 and the third extent holds 70 - 64 = 6 of them.
    // With 64, the rank is 1 and all 32 are taken, so no extent is partly free.
    if (used != 0) {
        auto last = ExtentByInode.begin();
        for (uint32_t r = 0; r < (used - 1) / jfs::kInodesPerExtent && last != ExtentByInode.end();
             ++r) {
            ++last;
        }
        if (last != ExtentByInode.end()) {
            lastInode = last->first;
            lastTaken = used - (used - 1) / jfs::kInodesPerExtent * jfs::kInodesPerExtent;
        }
    }

    for (uint32_t k = 0; k < groups; ++k) {
        uint8_t* page = pages.Data() + uint64_t{k + 1} * jfs::kPageBytes;
        const auto first = ExtentByInode.find(k * jfs::kInodesPerGroupPage);
        // The group's position is derived from the extent of its first inode, so a group without
        // that extent cannot be placed. Nothing has been written yet when this raises.
        if (first == ExtentByInode.end()) {
            Raise(kInodeBitmapCorruptedRecord);
        }
        // Rounds down to the start of the allocation group: block 20000 with an agSize of 8192
        // gives 16384, group 2.
        const uint64_t groupStart = first->second / agSize * agSize;
        const uint64_t ag = groupStart / agSize;
        jfs::PutLe64(page + jfs::InodeGroupLayout::kGroupStart, groupStart);
        jfs::PutLe32(page + jfs::InodeGroupLayout::kGroupNumber, k);
        for (uint32_t at = 12; at < 32; at += 4) {
            jfs::PutLe32(page + at, kNone);
        }
        // A set bit means the extent offers no free inode. All start set, including those of
        // extents without blocks, and only the partly used extent clears its bit.
        for (uint32_t w = 0; w < 4; ++w) {
            jfs::PutLe32(page + jfs::InodeGroupLayout::kInodeSummary + 4 * w, kNone);
        }
        uint32_t backed = 0;
        uint32_t freeInodes = 0;
        for (uint32_t j = 0; j < jfs::kExtentsPerGroupPage; ++j) {
            const uint32_t inode = k * jfs::kInodesPerGroupPage + j * jfs::kInodesPerExtent;
            const auto extent = ExtentByInode.find(inode);
            // An extent that is absent or lies outside this allocation group leaves its map words
            // and descriptor zero and is counted among the free extents.
            if (extent == ExtentByInode.end() || extent->second < groupStart ||
                extent->second >= groupStart + agSize) {
                continue;
            }
            ++backed;
            const uint32_t bit = 0x80000000u >> (j % 32);
            // Adding works as a bitwise or here, because each j contributes a different bit once.
            add(page + jfs::InodeGroupLayout::kExtentSummary + 4 * (j / 32), bit);
            uint32_t word = kNone;
            if (inode == lastInode && lastTaken < jfs::kInodesPerExtent) {
                // The extent in which the used inodes end keeps the rest free.
                const uint32_t taken = lastTaken;
                // Inodes are numbered from the high bit: with 6 taken, the word is 0xFC000000 and
                // 26 inodes stay free. The condition above keeps the shift below 32. Only one
                // extent can be partly used, so the totals below are stored rather than added up.
                word = ~(kNone >> taken);
                freeInodes = jfs::kInodesPerExtent - taken;
                uint8_t* summary = page + jfs::InodeGroupLayout::kInodeSummary + 4 * (j / 32);
                jfs::PutLe32(summary, jfs::GetLe32(summary) & ~bit);
                jfs::PutLe32(agEntry(ag) + 12, freeInodes);
                jfs::PutLe32(control + jfs::InodeMapControlLayout::kFreeInodes, freeInodes);
            }
            jfs::PutLe32(page + jfs::InodeGroupLayout::kWorkingMap + 4 * j, word);
            jfs::PutLe32(page + jfs::InodeGroupLayout::kPersistentMap + 4 * j, word);
            uint8_t* descriptor = page + jfs::InodeGroupLayout::kExtents + 8 * j;
            // The descriptor holds a 24-bit length, then the high address byte, then the low 32
            // address bits.
            descriptor[0] = static_cast<uint8_t>(perExtent);
            descriptor[1] = static_cast<uint8_t>(perExtent >> 8);
            descriptor[2] = static_cast<uint8_t>(perExtent >> 16);
            descriptor[3] = static_cast<uint8_t>(uint64_t{extent->second} >> 32);
            jfs::PutLe32(descriptor + 4, extent->second);
            add(agEntry(ag) + 8, jfs::kInodesPerExtent);
            add(control + jfs::InodeMapControlLayout::kInodes, jfs::kInodesPerExtent);
        }
        jfs::PutLe32(page + jfs::InodeGroupLayout::kFreeInodes, freeInodes);
        jfs::PutLe32(page + jfs::InodeGroupLayout::kFreeExtents,
                     jfs::kExtentsPerGroupPage - backed);
        if (freeInodes != 0 && jfs::GetLe32(agEntry(ag) + 0) == kNone) {
            jfs::PutLe32(agEntry(ag) + 0, k);
        }
        // Groups with room for more extents form a doubly linked list per allocation group. If
        // groups 0 and 2 share one, its head is 0, page 0 points on to 2 and page 2 back to 0; the
        // outer ends stay kNone.
        if (backed < jfs::kExtentsPerGroupPage) {
            if (extentTail[ag] == kNone) {
                jfs::PutLe32(agEntry(ag) + 4, k);
            } else {
                uint8_t* previous = pages.Data() + uint64_t{extentTail[ag] + 1} * jfs::kPageBytes;
                jfs::PutLe32(previous + jfs::InodeGroupLayout::kExtentFreeNext, k);
                jfs::PutLe32(page + jfs::InodeGroupLayout::kExtentFreePrevious, extentTail[ag]);
            }
            extentTail[ag] = k;
        }
    }
    // Linking a group may change an earlier page, so writing waits until all groups are done. The
    // pages go out one at a time because each has its own block in MapPages.
    for (uint32_t i = 0; i <= groups; ++i) {
        WriteBytes(uint64_t{MapPages[i]} * BlockBytes(), jfs::kPageBytes,
                   pages.Data() + uint64_t{i} * jfs::kPageBytes);
    }
    ReportProgress();
}

}  // namespace resizer
