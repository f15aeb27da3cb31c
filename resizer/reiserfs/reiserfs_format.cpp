// A new, empty ReiserFS 3.6 file system: the zeroed area before the superblock, the superblock
// with the journal fields, the bitmaps, an empty journal with its header, and a root leaf that
// holds the root directory's stat data and its entries "." and "..".
#include <algorithm>
#include <cstring>

#include "common/util/random.h"
#include "resizer/reiserfs/reiserfs_layout.h"
#include "resizer/reiserfs/reiserfs_processor.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

using little_endian::MutableView;
using reiserfs::BlockHead;
using reiserfs::DirectoryEntryHead;
using reiserfs::ItemHead;
using reiserfs::JournalHeader;
using reiserfs::StatData;
using reiserfs::Superblock;

constexpr uint32_t kHashR5 = 3;
// Octal 040755: the directory bit 0x4000 plus 0x1ED, the permissions rwxr-xr-x.
constexpr uint16_t kRootMode = 0x41ED;
// The top four bits of a version-2 key's last word hold the item type; 3 is a directory item.
constexpr uint32_t kDirectoryType = 0x30000000;
constexpr uint16_t kEntryVisible = 4;
constexpr uint32_t kRootDirectoryId = 1;
constexpr uint32_t kRootObjectId = 2;

// Covers the half-open range [from, to), lowest bit of each byte first: block 9 is bit 1 of byte
// 1. When from is not below to, nothing changes, and Format relies on that.
void SetBits(uint8_t* map, uint32_t from, uint32_t to, bool value) {
    for (uint32_t b = from; b < to; ++b) {
        map[b / 8] = static_cast<uint8_t>(value ? map[b / 8] | (1u << (b % 8))
                                                : map[b / 8] & ~(1u << (b % 8)));
    }
}

// The root leaf: the root directory's stat data at the end of the block, its directory item of
// "." and ".." before it.
void BuildRootLeaf(uint8_t* node, uint32_t bytes) {
    std::memset(node, 0, bytes);
    // Two entry heads of 16 bytes and two name slots of 8 bytes, 48 in all.
    constexpr uint32_t kDirectoryBytes = 2 * DirectoryEntryHead::kBytes + 16;
    BlockHead head(node);
    head.SetU16(BlockHead::kLevel, BlockHead::kLeafLevel);
    head.SetU16(BlockHead::kItemCount, 2);
    // What remains after the block head, two item heads and both item bodies: for 4096 bytes, 4096
    // - 24 - 48 - 44 - 48 = 3932.
    head.SetU16(BlockHead::kFreeSpace,
                static_cast<uint16_t>(bytes - BlockHead::kBytes - 2 * ItemHead::kBytes -
                                      StatData::kNewBytes - kDirectoryBytes));
    // Bodies fill the block from its end while item heads grow from the front. With 4096 bytes the
    // stat data starts at 4052 and the directory item at 4004.
    const uint32_t statAt = bytes - StatData::kNewBytes;
    const uint32_t directoryAt = statAt - kDirectoryBytes;

    // Offset and type stay zero from the memset, which makes this the stat data key and sorts it
    // before the directory item of the same object. Items of a leaf must be in key order.
    ItemHead stat(node + BlockHead::kBytes);
    stat.SetU32(ItemHead::kDirectoryId, kRootDirectoryId);
    stat.SetU32(ItemHead::kObjectId, kRootObjectId);
    stat.SetU16(ItemHead::kLength, StatData::kNewBytes);
    stat.SetU16(ItemHead::kLocation, static_cast<uint16_t>(statAt));
    stat.SetU16(ItemHead::kVersion, 1);
    StatData data(node + statAt);
    const uint32_t now = CurrentTime();
    data.SetU16(StatData::kMode, kRootMode);
    data.SetU32(StatData::kNewLinks, 3);
    data.SetU64(StatData::kNewSize, kDirectoryBytes);
    data.SetU32(StatData::kNewAccessTime, now);
    data.SetU32(StatData::kNewModifyTime, now);
    data.SetU32(StatData::kNewChangeTime, now);
    data.SetU32(StatData::kNewBlocks, 1);

    ItemHead directory(node + BlockHead::kBytes + ItemHead::kBytes);
    directory.SetU32(ItemHead::kDirectoryId, kRootDirectoryId);
    directory.SetU32(ItemHead::kObjectId, kRootObjectId);
    directory.SetU32(ItemHead::kOffset, 1);
    directory.SetU32(ItemHead::kTypeWord, kDirectoryType);
    directory.SetU16(ItemHead::kEntryCount, 2);
    directory.SetU16(ItemHead::kLength, kDirectoryBytes);
    directory.SetU16(ItemHead::kLocation, static_cast<uint16_t>(directoryAt));
    directory.SetU16(ItemHead::kVersion, 1);
    uint8_t* entries = node + directoryAt;
    // Entry heads run upward in order of their offsets, 1 and 2, while the names are laid from the
    // end of the item downward: "." at 40, ".." at 32. Locations count from the start of the item,
    // and the zeroed rest of each slot pads the name.
    DirectoryEntryHead dot(entries);
    dot.SetU32(DirectoryEntryHead::kOffset, 1);
    dot.SetU32(DirectoryEntryHead::kDirectoryId, kRootDirectoryId);
    dot.SetU32(DirectoryEntryHead::kObjectId, kRootObjectId);
    dot.SetU16(DirectoryEntryHead::kLocation, 40);
    dot.SetU16(DirectoryEntryHead::kState, kEntryVisible);
    DirectoryEntryHead dotDot(entries + DirectoryEntryHead::kBytes);
    dotDot.SetU32(DirectoryEntryHead::kOffset, 2);
    dotDot.SetU32(DirectoryEntryHead::kDirectoryId, 0);
    dotDot.SetU32(DirectoryEntryHead::kObjectId, kRootDirectoryId);
    dotDot.SetU16(DirectoryEntryHead::kLocation, 32);
    dotDot.SetU16(DirectoryEntryHead::kState, kEntryVisible);
    std::memcpy(entries + 32, "..", 2);
    std::memcpy(entries + 40, ".", 1);
}

}  // namespace

void ReiserFSProcessor::WriteZeros(ReiserFSProcessor& target, uint32_t first, uint32_t count,
                                   uint32_t run) {
    // A run of zero would make n zero below, and the loop would never advance.
    run = std::max<uint32_t>(run, 1);
    SectorBuffer zeros(uint64_t{run} * target.BlockBytes(), target.sectorSize);
    std::memset(zeros.Data(), 0, zeros.Size());
    for (uint32_t done = 0; done < count;) {
        // The last run may be shorter; the buffer of zeros is sized for a full run and reused for
        // each write.
        const uint32_t n = std::min(run, count - done);
        target.Write(uint64_t{first + done} * target.blockSize, uint64_t{n} * target.blockSize,
                     zeros.Data());
        target.ReportProgress();
        done += n;
    }
}

// Expects blockCount, freeBlocks, superblockBlock and journalEnd to be set already; rootBlock,
// journalSize and oldFormat are set here.
void ReiserFSProcessor::Format() {
    const uint32_t bytes = BlockBytes();
    const uint32_t bits = BitsPerBitmap();
    const uint32_t count = static_cast<uint32_t>(blockCount);
    // Blocks in the 64 KiB before the superblock, also used as the size of one zeroing write: 16
    // for blocks of 4096 bytes.
    const uint32_t run = static_cast<uint32_t>(reiserfs::kSuperblockOffset / bytes);
    SetProgressTotal((blockCount - freeBlocks) * blockSize);
    WriteZeros(*this, 0, superblockBlock, run);

    // The root leaf follows the journal. If the journal ends where the second bitmap's range
    // begins, that first block belongs to the bitmap and the root moves one further.
    rootBlock = journalEnd == bits ? journalEnd + 1 : journalEnd;
    // Takes off the superblock, the first bitmap and the journal header. With the superblock at 16
    // and journalEnd 8211 the journal has 8192 blocks, 18 to 8209, its header is block 8210 and
    // the root is 8211.
    journalSize = journalEnd - superblockBlock - 3;
    oldFormat = false;

    // The superblock block and the first bitmap.
    SectorBuffer head(2ull * bytes, sectorSize);
    std::memset(head.Data(), 0, head.Size());
    Superblock sb(head.Data());
    sb.SetU32(Superblock::kBlockCount, count);
    sb.SetU32(Superblock::kFreeBlocks, static_cast<uint32_t>(freeBlocks));
    sb.SetU32(Superblock::kRootBlock, rootBlock);
    sb.SetU32(Superblock::kJournalFirstBlock, superblockBlock + 2);
    sb.SetU32(Superblock::kJournalDevice, 0);
    sb.SetU32(Superblock::kJournalSize, journalSize);
    Common::random_bytes(head.Data() + Superblock::kJournalMagic, 4);
    sb.SetU16(Superblock::kBlockSize, static_cast<uint16_t>(bytes));
    // The object id map fills the rest of the superblock's block, and its capacity is kept even
    // because ids are stored in pairs: (4096 - 204) / 8 * 2 = 972.
    sb.SetU16(Superblock::kObjectIdMax,
              static_cast<uint16_t>((bytes - Superblock::kObjectIdMap) / 8 * 2));
    sb.SetU16(Superblock::kObjectIdCurrent, 2);
    sb.SetU16(Superblock::kUnmountState, 1);
    std::memcpy(head.Data() + Superblock::kMagic, reiserfs::kMagic36,
                std::strlen(reiserfs::kMagic36));
    sb.SetU32(Superblock::kHash, kHashR5);
    // The height counts one more than the level of the root, so a root that is itself a leaf gives
    // 2.
    sb.SetU16(Superblock::kTreeHeight, 2);
    sb.SetU16(Superblock::kVersion, 2);
    UpdateSuperblockCopy(head.Data());
    // The pair 1, 3 says that ids from 1 up to but not including 3 are in use: the root
    // directory's parent id and its own id.
    sb.SetU32(Superblock::kObjectIdMap, 1);
    sb.SetU32(Superblock::kObjectIdMap + 4, 3);
    uint8_t* firstMap = head.Data() + bytes;
    // Starts with everything in use and frees only what lies after the root and inside the volume,
    // so bits past the end stay set. When the root moved past this bitmap, the range is empty and
    // no bit is cleared.
    std::memset(firstMap, 0xFF, bytes);
    SetBits(firstMap, rootBlock + 1, std::min(bits, count), false);
    Write(uint64_t{superblockBlock} * blockSize, 2ull * blockSize, head.Data());
    ReportProgress();
    // The first piece stops at the end of the superblock's own run, so the later writes start on
    // run boundaries: with the superblock at 16 and runs of 16, blocks 18 to 31 go first, then
    // runs from 32.
    const uint32_t zeroEnd = std::min(journalEnd - 1, superblockBlock + run);
    if (zeroEnd > superblockBlock + 2) {
        WriteZeros(*this, superblockBlock + 2, zeroEnd - superblockBlock - 2, run);
    }
    if (journalEnd - 1 > zeroEnd) {
        WriteZeros(*this, zeroEnd, journalEnd - 1 - zeroEnd, run);
    }

    // The journal header, the second bitmap when the root moved past it, and the root leaf.
    const uint32_t tail = rootBlock - (journalEnd - 1) + 1;
    // Two blocks as a rule, header and root; three when the second bitmap lies between them. One
    // buffer lets them go out in a single write.
    SectorBuffer blocks(uint64_t{tail} * bytes, sectorSize);
    std::memset(blocks.Data(), 0, blocks.Size());
    // The journal header must repeat the superblock's journal fields, the random magic included,
    // so this copy has to come after they are filled in. The flushed id and offset stay zero,
    // which names no transaction to replay.
    std::memcpy(blocks.Data() + JournalHeader::kJournal, head.Data() + Superblock::kJournal,
                Superblock::kJournalBytes);
    if (tail == 3) {
        uint8_t* second = blocks.Data() + bytes;
        // Bit 0 is the bitmap's own block and bit 1 the root leaf.
        SetBits(second, 0, 2, true);
        if (uint64_t{2} * bits > count) {
            SetBits(second, count - bits, bits, true);
        }
    }
    BuildRootLeaf(blocks.Data() + uint64_t{tail - 1} * bytes, bytes);
    Write(uint64_t{journalEnd - 1} * blockSize, uint64_t{tail} * blockSize, blocks.Data());
    ReportProgress();

    SectorBuffer map(bytes, sectorSize);
    // Skips the bitmaps already written above. Each further one marks its own block, and the last
    // also marks the blocks past the end: with 32768 bits per bitmap and 40000 blocks, bitmap 1
    // sets bits 7232 and up.
    for (uint32_t i = tail == 3 ? 2 : 1; i < BitmapCount(); ++i) {
        std::memset(map.Data(), 0, bytes);
        SetBits(map.Data(), 0, 1, true);
        if (uint64_t{i + 1} * bits > count) {
            SetBits(map.Data(), count - i * bits, bits, true);
        }
        Write(uint64_t{BitmapBlock(i)} * blockSize, blockSize, map.Data());
        ReportProgress();
    }
    VerifyCopiedCount();
}

}  // namespace resizer
