// The copy of a checked ext2/ext3 source into a destination's layout, on another disk, elsewhere
// on the same disk or over itself. Source and destination share one block space: used blocks on
// destination data positions stay, the others move to free data positions in order; inode-table
// blocks move as whole blocks, so inodes are renumbered and every directory block, indirect block
// and inode is rewritten. Everything that can refuse the plan does so before the first write.
#include <algorithm>
#include <cstring>
#include <functional>

#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_errors.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/ext2fs_relocation.h"
#include "resizer/ext2fs/jbd_format.h"
#include "resizer/fs_types.h"
#include "resizer/generic/batch_writer.h"

namespace resizer {
namespace {

using ext2fs::RaiseRelocation;
using ext2fs::RelocationFault;
using roziri_ext2::InodeRecord;
using roziri_ext2::Superblock;

constexpr uint32_t kBadBlocksIndex = 0;
constexpr uint32_t kResizeIndex = 6;
constexpr uint32_t kJournalIndex = 7;
constexpr uint32_t kIncompatRecover = 0x4;
constexpr uint64_t kBatchBytes = uint64_t{4} << 20;
// The inode blocks kept in memory for the rotation of pass S1; a plan needing more is refused.
constexpr uint64_t kSavedBlocksLimit = uint64_t{256} << 20;
constexpr uint32_t kJournalInodeFlagsCleared = 0x50;

}  // namespace

void Ext2fsProcessor::Resize(FSProcessor& sourceBase) {
    auto* source = dynamic_cast<Ext2fsProcessor*>(&sourceBase);
    if (source == nullptr) {
        RaiseResizeImpossible();
    }
    source->Relocate(*this);
}

void Ext2fsProcessor::PlanRelocation(Relocation& r) {
    Ext2fsProcessor& t = *r.target;
    const uint64_t sourceEnd = commonOffset + blockCount;
    const uint64_t targetEnd = t.commonOffset + t.blockCount;
    const uint64_t both = std::max(commonOffset, t.commonOffset);
    const uint64_t bothEnd = std::min(sourceEnd, targetEnd);

    // Source inode-table blocks (positions from reservedInodeBlocks on) with and without used
    // inodes.
    const uint64_t positions = uint64_t{groupCount} * inodeTableBlocks;
    r.sourceInodeBlocks.Resize(static_cast<uint32_t>(blockCount));
    r.sourceEmptyInodeBlocks.Resize(static_cast<uint32_t>(blockCount));
    for (uint64_t p = reservedInodeBlocks; p < positions; ++p) {
        const uint64_t first = p * inodesPerBlock;
        const bool used = inodeBitmap.CountSet(static_cast<uint32_t>(first),
                                               static_cast<uint32_t>(first + inodesPerBlock)) != 0;
        (used ? r.sourceInodeBlocks : r.sourceEmptyInodeBlocks).Set(InodeTableBlock(p), true);
    }
    r.sourceTables.clear();
    for (uint32_t g = 0; g < groupCount; ++g) {
        r.sourceTables.emplace_back(groupDescriptors[g].inode_table(), g);
    }
    std::sort(r.sourceTables.begin(), r.sourceTables.end());

    // Destination data positions and inode-table positions.
    r.destData.Resize(static_cast<uint32_t>(t.blockCount));
    r.destInode.Resize(static_cast<uint32_t>(t.blockCount));
    for (uint32_t g = 0; g < t.groupCount; ++g) {
        const uint64_t table = t.groupDescriptors[g].inode_table();
        const uint64_t end =
            std::min<uint64_t>(t.blockCount, t.GroupFirstBlock(g) + t.blocksPerGroup);
        r.destData.SetRange(static_cast<uint32_t>(table + t.inodeTableBlocks),
                            static_cast<uint32_t>(end), true);
        for (uint64_t b = 0; b < t.inodeTableBlocks; ++b) {
            if (uint64_t{g} * t.inodeTableBlocks + b >= reservedInodeBlocks) {
                r.destInode.Set(static_cast<uint32_t>(table + b), true);
            }
        }
    }

    const uint64_t so = commonOffset;
    const uint64_t to = t.commonOffset;
    auto inSource = [&](uint64_t x) { return x >= so && x - so < blockCount; };
    auto M = [&](uint64_t x) { return inSource(x) && InUse(static_cast<uint32_t>(x - so)); };
    auto I = [&](uint64_t x) { return TestAt(r.sourceInodeBlocks, so, x); };
    auto D = [&](uint64_t x) { return TestAt(r.destData, to, x); };
    auto E = [&](uint64_t x) { return TestAt(r.destInode, to, x); };
    r.s1.Build(both, bothEnd, [&](uint64_t x) { return M(x) && E(x); });
    r.s2.Build(both, bothEnd, [&](uint64_t x) { return I(x) && E(x); });
    r.s3.Build(both, bothEnd, [&](uint64_t x) { return I(x) && D(x); });
    r.s4.Build(so, sourceEnd, [&](uint64_t x) { return M(x) && !D(x) && !E(x); });
    r.s5.Build(so, sourceEnd, [&](uint64_t x) { return I(x) && !D(x) && !E(x); });
    r.f.Build(to, targetEnd, [&](uint64_t x) { return D(x) && !M(x) && !I(x); });
    r.g.Build(to, targetEnd, [&](uint64_t x) { return E(x) && !M(x) && !I(x); });
    r.k = std::min(r.s1.Size(), r.f.Size());

    // The internal numbering and which of its indices hold used inodes.
    const uint64_t internalPositions =
        uint64_t{reservedInodeBlocks} + r.s2.Size() + r.s3.Size() + r.s5.Size();
    r.internalSize = internalPositions * inodesPerBlock;
    r.usedInternal.Resize(static_cast<uint32_t>(r.internalSize));
    for (uint64_t q = 0; q < internalPositions; ++q) {
        const uint64_t source = InodeInt2Src(q * inodesPerBlock);
        for (uint32_t slot = 0; slot < inodesPerBlock; ++slot) {
            if (inodeBitmap.Test(static_cast<uint32_t>(source + slot))) {
                r.usedInternal.Set(static_cast<uint32_t>(q * inodesPerBlock + slot), true);
            }
        }
    }
    r.usedInternalCounts.Build(r.usedInternal);
    // Inodes beyond the destination's count go to the lowest unused internal indices, in order.
    const uint64_t beyond =
        t.inodeCount < r.internalSize
            ? r.usedInternalCounts.Count(t.inodeCount, static_cast<uint32_t>(r.internalSize))
            : 0;
    r.packTargets.clear();
    for (uint32_t j = r.usedInternal.FindClear(0);
         r.packTargets.size() < beyond && j < t.inodeCount; j = r.usedInternal.FindClear(j + 1)) {
        r.packTargets.push_back(j);
    }
    if (r.packTargets.size() < beyond) {
        RaiseResizeImpossible();
    }
    r.packingBound = r.packTargets.empty() ? 0 : uint64_t{r.packTargets.back()} + 1;

    // The destination's inode-table positions must take every internal position below its
    // inode count, and pass S1's overflow needs a source inode block for each of its blocks.
    if (r.s1.Size() - r.k > r.s3.Size()) {
        RaiseResizeImpossible();
    }
}

void Ext2fsProcessor::SaveOverwrittenInodeBlocks(Relocation& r) {
    const uint64_t count = r.s1.Size() - r.k;
    if (count == 0) {
        return;
    }
    const uint64_t blockBytes = BlockBytes();
    if (count * blockBytes > kSavedBlocksLimit) {
        RaiseResizeImpossible();
    }
    try {
        r.savedData.Allocate(count * blockBytes, sectorSize);
    } catch (const Error&) {
        RaiseResizeImpossible();
    }
    std::vector<uint32_t> blocks;
    blocks.reserve(count);
    for (uint64_t n = 0; n < count; ++n) {
        const uint64_t z = r.s3.Select(n);
        if (z == kNoPosition) {
            RaiseRelocation(RelocationFault::kS3FindFailed);
        }
        const uint32_t block = static_cast<uint32_t>(z - commonOffset);
        r.savedBlocks.emplace(block, n);
        blocks.push_back(block);
    }
    ReadBlockListReplayed(blocks.data(), blocks.size(), r.savedData.Data());
}

void Ext2fsProcessor::WriteBackReplay(Relocation& r) {
    // Blocks that stay are not copied, so the replayed state must be on the disk first.
    const uint32_t blockBytes = BlockBytes();
    const uint64_t batch = std::max<uint64_t>(1, kBatchBytes / blockBytes);
    SectorBuffer buffer(batch * blockBytes, sectorSize);
    std::vector<uint32_t> list;
    auto flush = [&] {
        ReadBlockListReplayed(list.data(), list.size(), buffer.Data());
        const uint64_t before = writtenSectors;
        for (uint64_t i = 0; i < list.size();) {
            uint64_t k = 1;
            while (i + k < list.size() && list[i + k] == list[i] + k) {
                ++k;
            }
            Write(uint64_t{list[i]} * blockSize, k * blockSize, buffer.Data() + i * blockBytes);
            i += k;
        }
        // Counted by the destination: a failure from here on has changed the source's disk.
        r.target->writtenSectors += writtenSectors - before;
        r.target->ReportProgress();
        list.clear();
    };
    for (uint32_t i = 0; i < replayMap.SortedCount(); ++i) {
        list.push_back(replayMap.KeyAt(i));
        if (list.size() == batch) {
            flush();
        }
    }
    if (!list.empty()) {
        flush();
    }
    replayMap = RemapTable();
}

void Ext2fsProcessor::CopyBlocks(BlockWriter& writer, uint64_t count,
                                 const std::function<uint32_t(uint64_t)>& block) {
    uint64_t filled = 0;
    for (uint64_t n = 0; n < count; ++n) {
        BlockWriter::Slice& slice = writer.Current();
        slice.list[filled] = block(n);
        if (++filled == slice.capacity) {
            RewriteBlocks(slice.list, filled, slice.buffer);
            writer.Submit(filled);
            filled = 0;
        }
    }
    if (filled != 0) {
        BlockWriter::Slice& slice = writer.Current();
        RewriteBlocks(slice.list, filled, slice.buffer);
        writer.Submit(filled);
    }
}

void Ext2fsProcessor::CopyInode(Relocation& r, BlockWriter& writer, uint32_t index) {
    Ext2fsProcessor& t = *r.target;
    const uint32_t blockBytes = BlockBytes();
    const uint32_t dest = RemapInode(index);
    const uint64_t destPosition = dest / inodesPerBlock;
    uint8_t* slot = nullptr;
    if (destPosition < reservedInodeBlocks) {
        slot = t.reservedInodeData.data() + uint64_t{dest} * kInodeSize;
    } else {
        const uint32_t destBlock = t.InodeTableBlock(destPosition);
        if (!r.haveCurrentDest || destBlock != r.currentDest) {
            if (r.filled == writer.Current().capacity) {
                writer.Submit(r.filled);
                r.filled = 0;
            }
            BlockWriter::Slice& slice = writer.Current();
            slice.list[r.filled] = destBlock;
            std::memset(slice.buffer + r.filled * blockBytes, 0, blockBytes);
            ++r.filled;
            r.currentDest = destBlock;
            r.haveCurrentDest = true;
        }
        slot = writer.Current().buffer + (r.filled - 1) * blockBytes +
               uint64_t{dest % inodesPerBlock} * kInodeSize;
    }

    // The source inode: reserved ones from the copy the check kept, the inode blocks pass S1
    // overwrote from their saved copies, the others read once per block.
    const uint64_t position = index / inodesPerBlock;
    InodeRecord inode;
    if (position < reservedInodeBlocks) {
        std::memcpy(inode.bytes.data(), reservedInodeData.data() + uint64_t{index} * kInodeSize,
                    kInodeSize);
    } else {
        const uint32_t block = InodeTableBlock(position);
        const uint8_t* data = nullptr;
        const auto saved = r.savedBlocks.find(block);
        if (saved != r.savedBlocks.end()) {
            data = r.savedData.Data() + saved->second * blockBytes;
        } else {
            if (!r.haveLastSource || r.lastSource != block) {
                ReadBlocksReplayed(block, 1, r.sourceBlock.Data());
                r.lastSource = block;
                r.haveLastSource = true;
            }
            data = r.sourceBlock.Data();
        }
        std::memcpy(inode.bytes.data(), data + uint64_t{index % inodesPerBlock} * kInodeSize,
                    kInodeSize);
    }

    if (clearIndexFlags != 0) {
        inode.set_flags(inode.flags() & ~roziri_ext2::kIndexFlag);
    }
    const bool journal = journalInodeIndex >= 0 && index == journalInodeIndex;
    const uint32_t checked = t.superblock.U32(Superblock::kLastCheck);
    if (index == kBadBlocksIndex || index == kResizeIndex) {
        inode.bytes.fill(0);
    } else if (journal && t.GetType() != kFsExt3) {
        if (index == kJournalIndex) {
            inode.bytes.fill(0);
        } else {
            inode.set_size_low(0);
            for (uint32_t w = 0; w < roziri_ext2::kBlockSlots; ++w) {
                inode.set_block(w, 0);
            }
            inode.set_flags(inode.flags() & ~kJournalInodeFlagsCleared);
            inode.set_dir_acl(0);
            inode.set_blocks(0);
            inode.set_atime(checked);
            inode.set_mtime(checked);
        }
    } else if (dest == kJournalIndex && newJournalBlocks != 0) {
        t.BuildJournalInode(inode);
    } else {
        uint64_t blocks = inode.blocks() / (blockBytes / 512);
        if (inode.file_acl() != 0) {
            inode.set_file_acl(RemapBlock(inode.file_acl()));
            blocks = blocks != 0 ? blocks - 1 : 0;
        }
        if (blocks != 0) {
            for (uint32_t w = 0; w < roziri_ext2::kBlockSlots; ++w) {
                if (inode.block(w) != 0) {
                    inode.set_block(w, RemapBlock(inode.block(w)));
                }
            }
        }
        if (inode.type() == roziri_ext2::kTypeDirectory) {
            auto& gd = t.groupDescriptors[dest / t.inodesPerGroup];
            gd.set_used_dirs_count(static_cast<uint16_t>(gd.used_dirs_count() + 1));
        }
        if (journal) {
            t.superblock.SetU8(Superblock::kJournalBackupType, 1);
            for (uint32_t w = 0; w < roziri_ext2::kBlockSlots; ++w) {
                t.superblock.SetU32(Superblock::kJournalBlocks + 4 * w, inode.block(w));
            }
            t.superblock.SetU32(Superblock::kJournalBlocks + 4 * 15, 0);
            t.superblock.SetU32(Superblock::kJournalBlocks + 4 * 16, inode.size_low());
            t.superblock.SetU32(Superblock::kJournalInum, dest + 1);
        }
    }
    std::memcpy(slot, inode.bytes.data(), kInodeSize);
}

void Ext2fsProcessor::CopyInodeTables(Relocation& r, BlockWriter& writer) {
    const Ext2fsProcessor& t = *r.target;
    r.sourceBlock.Allocate(BlockBytes(), sectorSize);
    r.filled = 0;
    r.haveCurrentDest = false;
    r.haveLastSource = false;
    const uint64_t limit = std::min<uint64_t>(t.inodeCount, r.internalSize) / inodesPerBlock;
    // The packed inodes, in order: used internal indices at or beyond the destination's count.
    uint32_t nextPacked =
        t.inodeCount < r.internalSize ? r.usedInternal.FindSet(t.inodeCount) : Bitmap::kNone;
    for (uint64_t q = 0; q < limit; ++q) {
        const uint64_t first = q * inodesPerBlock;
        for (uint64_t j = first; j < first + inodesPerBlock; ++j) {
            if (r.usedInternal.Test(static_cast<uint32_t>(j))) {
                CopyInode(r, writer, InodeInt2Src(j));
            }
        }
        for (uint64_t j = first; j < first + inodesPerBlock && j < r.packingBound; ++j) {
            if (r.usedInternal.Test(static_cast<uint32_t>(j)) || nextPacked == Bitmap::kNone) {
                continue;
            }
            CopyInode(r, writer, InodeInt2Src(nextPacked));
            nextPacked = r.usedInternal.FindSet(nextPacked + 1);
        }
    }
    if (r.filled != 0) {
        writer.Submit(r.filled);
        r.filled = 0;
    }
}

void Ext2fsProcessor::WriteDestinationBitmaps(Relocation& r) {
    Ext2fsProcessor& t = *r.target;
    const uint32_t blockBytes = t.BlockBytes();
    SectorBuffer bitmaps(2 * uint64_t{blockBytes}, sectorSize);
    const uint64_t run = std::max<uint64_t>(1, kRunBytes / blockBytes);
    SectorBuffer zeros(run * blockBytes, sectorSize);
    std::memset(zeros.Data(), 0, zeros.Size());
    uint64_t freeBlockTotal = 0;
    uint64_t freeInodeTotal = 0;
    const uint32_t bytesPerTableBlock = inodesPerBlock / 8;
    for (uint32_t g = 0; g < t.groupCount; ++g) {
        auto& gd = t.groupDescriptors[g];
        uint8_t* blockBits = bitmaps.Data();
        uint8_t* inodeBits = blockBits + blockBytes;
        t.GroupBlockBitmap(g, blockBits);
        const uint64_t first = t.GroupFirstBlock(g);
        const uint64_t end = std::min<uint64_t>(t.blockCount, first + t.blocksPerGroup);
        uint64_t freeInGroup = 0;
        for (uint64_t d = uint64_t{gd.inode_table()} + t.inodeTableBlocks; d < end; ++d) {
            const uint64_t bit = d - first;
            if (DestBlockIsUsed(static_cast<uint32_t>(d))) {
                blockBits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
            } else {
                ++freeInGroup;
            }
        }
        std::memset(inodeBits, 0xFF, blockBytes);
        uint64_t freeInodesInGroup = 0;
        const uint64_t firstInode = uint64_t{g} * t.inodesPerGroup;
        for (uint64_t i = 0; i < t.inodesPerGroup; ++i) {
            if (!DestInodeIsUsed(static_cast<uint32_t>(firstInode + i))) {
                inodeBits[i / 8] &= static_cast<uint8_t>(~(1u << (i % 8)));
                ++freeInodesInGroup;
            }
        }
        gd.set_free_blocks_count(static_cast<uint16_t>(freeInGroup));
        gd.set_free_inodes_count(static_cast<uint16_t>(freeInodesInGroup));
        freeBlockTotal += freeInGroup;
        freeInodeTotal += freeInodesInGroup;
        t.Write(uint64_t{gd.block_bitmap()} * t.blockSize, t.blockSize, blockBits);
        t.Write(uint64_t{gd.inode_bitmap()} * t.blockSize, t.blockSize, inodeBits);

        // Inode-table blocks without a used inode get zeros, unless the same place already holds
        // a source inode block without one.
        uint64_t runFirst = 0;
        uint64_t runLength = 0;
        auto flush = [&] {
            if (runLength != 0) {
                t.Write(runFirst * t.blockSize, runLength * t.blockSize, zeros.Data());
            }
            runLength = 0;
        };
        for (uint64_t b = 0; b < t.inodeTableBlocks; ++b) {
            const uint64_t position = uint64_t{g} * t.inodeTableBlocks + b;
            const uint64_t d = uint64_t{gd.inode_table()} + b;
            const uint8_t* bits = inodeBits + b * bytesPerTableBlock;
            if (position < reservedInodeBlocks ||
                std::any_of(bits, bits + bytesPerTableBlock, [](uint8_t v) { return v != 0; })) {
                flush();
                continue;
            }
            const uint64_t x = d + t.commonOffset;
            if (TestAt(r.sourceEmptyInodeBlocks, commonOffset, x)) {
                flush();
                t.writtenSectors += t.blockSize;
                continue;
            }
            if (runLength != 0 && (runFirst + runLength != d || runLength == run)) {
                flush();
            }
            if (runLength == 0) {
                runFirst = d;
            }
            ++runLength;
        }
        flush();
        t.ReportProgress();
    }
    t.freeBlocks = freeBlockTotal;
    t.freeInodes = static_cast<uint32_t>(freeInodeTotal);
}

void Ext2fsProcessor::ResetKeptJournal() {
    const uint32_t block = superblock.U32(Superblock::kJournalBlocks);
    const uint32_t blockBytes = BlockBytes();
    SectorBuffer buffer(blockBytes, sectorSize);
    uint8_t* data = buffer.Data();
    if (block == 0 || block >= blockCount) {
        RaiseRelocation(RelocationFault::kJournalSuperblockCorrupted);
    }
    Read(uint64_t{block} * blockSize, blockSize, data);
    const uint32_t type = jbd::Get(data, jbd::kBlockTypeAt);
    if (jbd::Get(data, jbd::kMagicAt) != jbd::kMagic ||
        (type != jbd::kSuperblockV1 && type != jbd::kSuperblockV2)) {
        RaiseRelocation(RelocationFault::kJournalSuperblockCorrupted);
    }
    jbd::Put(data, jbd::kStartAt, 0);
    jbd::Put(data, jbd::kFirstSequenceAt, nextTransactionId);
    Write(uint64_t{block} * blockSize, blockSize, data);
}

// The bad-block inode (number 1) and the resize inode (number 7) give up their blocks; both
// arrive zeroed.
void Ext2fsProcessor::ReleaseSpecialInodes() {
    WalkInodeBlocks(kBadBlocksIndex, static_cast<int64_t>(badBlocks), 2);
    WalkInodeBlocks(kResizeIndex, -1, 0);
}

// The journal: a new one where only the destination is ext3, given up where only the source
// is, kept where both are and the source has transactions to recover.
void Ext2fsProcessor::SettleJournal(Relocation& r) {
    Ext2fsProcessor& t = *r.target;
    const bool sourceExt3 = GetType() == kFsExt3;
    const bool targetExt3 = t.GetType() == kFsExt3;
    newJournalBlocks = 0;
    const bool sourceJournal = sourceExt3 && journalInodeIndex >= 0;
    if (!sourceJournal && targetExt3 && t.journalDataBlocks != 0 &&
        t.journalInodeIndex == kJournalIndex) {
        newJournalBlocks = t.journalTotalBlocks;
    } else if (sourceJournal && !targetExt3) {
        WalkInodeBlocks(static_cast<uint32_t>(journalInodeIndex), journalTotalBlocks, 0);
        dataBlocksInUse -= std::min(dataBlocksInUse, journalTotalBlocks);
        freeBlocks += journalTotalBlocks;
    }
    r.keepJournal =
        sourceJournal && targetExt3 && (superblock.feature_incompat() & kIncompatRecover) != 0;
}

// Offsets, the destination's superblock and descriptors, its reserved blocks.
void Ext2fsProcessor::PlaceDestination(Relocation& r) {
    Ext2fsProcessor& t = *r.target;
    t.minBlocks = static_cast<uint32_t>(t.blockCount);
    r.overlap = t.Overlaps(*this);
    if (!r.overlap) {
        commonOffset = 0;
        t.commonOffset = blockCount;
    } else if (t.start >= start) {
        commonOffset = 0;
        t.commonOffset = (t.start - start) / blockSize;
    } else {
        t.commonOffset = 0;
        commonOffset = (start - t.start) / blockSize;
    }
    t.reservedInodeData.assign(uint64_t{reservedInodeBlocks} * BlockBytes(), 0);
    t.superblock = superblock;
    t.InitSuperblock();
    {
        const uint64_t w = uint64_t{dataBlocksInUse} + freeBlocks;
        const uint64_t rs = std::min<uint64_t>(w, superblock.U32(Superblock::kReservedBlocksCount));
        const uint64_t fd = uint64_t{dataBlocksInUse} + t.freeBlocks;
        // In 64 bits: the product passes 32 bits on large volumes. At most half the blocks,
        // as e2fsck refuses a superblock reserving more.
        const uint64_t reserved = w == 0 ? 0 : (fd * rs + w / 2) / w;
        t.superblock.SetU32(Superblock::kReservedBlocksCount,
                            static_cast<uint32_t>(std::min<uint64_t>(reserved, t.blockCount / 2)));
    }
    if (newJournalBlocks != 0) {
        t.journalInodeIndex = kJournalIndex;
        t.superblock.SetU32(Superblock::kJournalInum, kJournalIndex + 1);
        t.superblock.SetU32(Superblock::kJournalDev, 0);
    }
}

// The source's group metadata leaves the used blocks.
void Ext2fsProcessor::DropSourceMetadata() {
    usedBlockMap.SetRange(0, firstDataBlock, false);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const uint64_t first = GroupFirstBlock(g);
        usedBlockMap.SetRange(static_cast<uint32_t>(first),
                              static_cast<uint32_t>(first + groupOverhead(g)), false);
        const auto& gd = groupDescriptors[g];
        usedBlockMap.Set(gd.block_bitmap(), false);
        usedBlockMap.Set(gd.inode_bitmap(), false);
        usedBlockMap.SetRange(gd.inode_table(), gd.inode_table() + inodeTableBlocks, false);
    }
}

// The new journal's blocks, after the places the moved blocks take.
void Ext2fsProcessor::PlaceNewJournal(Relocation& r) {
    Ext2fsProcessor& t = *r.target;
    t.journalBlockList.clear();
    const uint64_t from = uint64_t{r.s1.Size()} + r.s4.Size();
    for (uint64_t n = from; n < from + newJournalBlocks; ++n) {
        const uint64_t x = n < r.f.Size() ? r.f.Select(n) : r.s3.Select(n - r.f.Size());
        if (x == kNoPosition) {
            RaiseRelocation(RelocationFault::kInvalidJournalBlock);
        }
        t.journalBlockList.push_back(static_cast<uint32_t>(x - t.commonOffset));
    }
    std::sort(t.journalBlockList.begin(), t.journalBlockList.end());
    if (t.journalBlockList.back() >= t.blockCount) {
        RaiseRelocation(RelocationFault::kInvalidJournalBlock);
    }
}

// Directory and indirect blocks that stay where they are.
void Ext2fsProcessor::FindStayingBlocks(Relocation& r) {
    r.staying.clear();
    for (uint32_t s = rewriteBlockMap.FindSet(0); s != Bitmap::kNone;
         s = rewriteBlockMap.FindSet(s + 1)) {
        const uint64_t x = s + commonOffset;
        if (TestAt(r.destData, r.target->commonOffset, x)) {
            r.staying.push_back(s);
        }
    }
}

// What the copy writes. Pass S1 writes each of its blocks once; the source inode blocks it
// overwrites are kept in memory, not written anywhere.
void Ext2fsProcessor::SetRelocationProgress(Relocation& r) {
    Ext2fsProcessor& t = *r.target;
    r.replayed = r.overlap ? replayMap.SortedCount() : 0;
    t.SetProgressTotal(r.replayed * blockSize +
                       uint64_t{t.blockSize} *
                           (r.staying.size() + t.totalOverhead() + r.s1.Size() +
                            (r.keepJournal ? 1 : 0) + r.s4.Size() + newJournalBlocks));
}

// The block copy through one writer: source data on the new inode-table positions (pass S1),
// the inode tables, the other data without a place at its position (pass S4), and the
// directory and indirect blocks that stay, rewritten in place.
void Ext2fsProcessor::CopyRelocatedBlocks(Relocation& r) {
    Ext2fsProcessor& t = *r.target;
    const uint32_t blockBytes = BlockBytes();
    const uint64_t slots =
        std::max<uint64_t>(std::max<uint64_t>(kBatchBytes * SliceCount(t, disk),
                                              8196 * uint64_t{reservedInodeBlocks}) /
                               blockBytes,
                           2 * kWriterSlices);
    SectorBuffer batch(slots * blockBytes, sectorSize);
    std::vector<uint32_t> list(slots);
    BlockWriter writer(list.data(), slots, batch.Data(), t, disk);
    // Pass S1: source data on the new inode-table positions moves first.
    CopyBlocks(writer, r.s1.Size(), [&](uint64_t n) {
        const uint64_t y = r.s1.Select(n);
        if (y == kNoPosition) {
            RaiseRelocation(RelocationFault::kS1FindFailed);
        }
        return static_cast<uint32_t>(y - commonOffset);
    });
    CopyInodeTables(r, writer);
    // Pass S4: the other data without a place at its position.
    CopyBlocks(writer, r.s4.Size(), [&](uint64_t n) {
        const uint64_t x = r.s4.Select(n);
        if (x == kNoPosition) {
            RaiseRelocation(RelocationFault::kS4FindFailed);
        }
        return static_cast<uint32_t>(x - commonOffset);
    });
    // Directory and indirect blocks that stay are rewritten in place.
    CopyBlocks(writer, r.staying.size(), [&](uint64_t n) { return r.staying[n]; });
    writer.Wait();
}

// The reserved inodes, as the inode copy gathered them.
void Ext2fsProcessor::WriteReservedInodes(Relocation& r) {
    Ext2fsProcessor& t = *r.target;
    const uint32_t blockBytes = BlockBytes();
    SectorBuffer reserved(blockBytes, sectorSize);
    for (uint64_t p = 0; p < reservedInodeBlocks; ++p) {
        std::memcpy(reserved.Data(), t.reservedInodeData.data() + p * blockBytes, blockBytes);
        t.Write(uint64_t{t.InodeTableBlock(p)} * t.blockSize, t.blockSize, reserved.Data());
    }
    t.ReportProgress();
}

void Ext2fsProcessor::Relocate(Ext2fsProcessor& t) {
    Relocation r;
    r.target = &t;
    relocation_ = &r;
    struct Scope {
        Relocation*& slot;
        ~Scope() { slot = nullptr; }
    } scope{relocation_};
    destination = &t;

    ReleaseSpecialInodes();
    SettleJournal(r);
    PlaceDestination(r);
    DropSourceMetadata();
    // Sets, counts and the internal numbering.
    PlanRelocation(r);
    if (newJournalBlocks != 0) {
        PlaceNewJournal(r);
    }
    FindStayingBlocks(r);
    // The inode blocks pass S1 overwrites are read now, before anything is written.
    SaveOverwrittenInodeBlocks(r);
    SetRelocationProgress(r);
    // In place, the replayed blocks go home first.
    if (r.replayed != 0) {
        WriteBackReplay(r);
    }
    CopyRelocatedBlocks(r);
    WriteReservedInodes(r);
    // Bitmaps and empty inode-table blocks.
    WriteDestinationBitmaps(r);
    // A kept journal starts empty, after the transactions the copy holds.
    if (r.keepJournal) {
        t.nextTransactionId = nextTransactionId;
        t.ResetKeptJournal();
    }
    t.WriteMetadata();
}

}  // namespace resizer
