// The overlay read of the check: metadata blocks as they are on disk with the journal's pending
// changes (replay_info entries) laid over them, the backward reader of journal data, and the
// rebuild of a directory page's free list that a new directory page or root needs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_log_replay_internal.h"
#include "resizer/jfs/jfs_processor.h"

namespace resizer {
namespace {

using jfs::replay::RaiseInvalidRecord;

// Records occupy bytes 8 to 4087 of a journal page.
constexpr uint32_t kRecordStart = jfs::kLogRecordStart;
constexpr uint32_t kRecordEnd = jfs::kLogRecordEnd;
// With records between bytes 8 and 4088 this is 1020 words.
constexpr uint32_t kWordsPerPage = (kRecordEnd - kRecordStart) / 4;

[[noreturn]] void RaiseInvalidEntry() {
    jfs::RaiseText(0x557CFD1F00000040ull, "invalid dir entry");
}

}  // namespace

// Fills out from its end towards its start, so the bytes come out in forward order although the
// pages are visited backwards.
void JFSProcessor::ReadJournalBackwards(uint32_t words, uint32_t& page, uint32_t& offset,
                                        uint8_t* out) {
    const uint32_t pages = journalBlocks / BlocksPerPage();
    // The last condition allows the rest of the current page plus one full page, so a read crosses
    // at most one page boundary. With offset 48 that is 10 + 1020 words: 1030 pass, 1031 raise.
    // Pages 0 and 1 hold no records to read.
    if (offset <= kRecordStart || offset > kRecordEnd || page < 2 || page >= pages ||
        words > (offset - kRecordStart) / 4 + kWordsPerPage) {
        RaiseInvalidRecord();
    }
    SectorBuffer buffer(jfs::kPageBytes, sectorSize);
    uint32_t left = words;
    while (left != 0) {
        Read(
            (uint64_t{journalBlock} * BlockBytes() + uint64_t{page} * jfs::kPageBytes) / sectorSize,
            pageSectors, buffer.Data());
        const uint32_t here = std::min(left, (offset - kRecordStart) / 4);
        offset -= here * 4;
        left -= here;
        // left is already reduced, so each piece lands just before the one copied earlier. For 100
        // words ending at offset 48, 10 words go to out + 360, then 90 words from offset 3728 of
        // the previous page go to out.
        std::memcpy(out + left * 4, buffer.Data() + offset, here * 4);
        if (left != 0) {
            page = page == 2 ? pages - 1 : page - 1;
            offset = kRecordEnd;
        }
    }
}

void JFSProcessor::OverlayRead(uint32_t first, uint32_t count, void* buffer) {
    Read(uint64_t{first} * blockSize, uint64_t{count} * blockSize, buffer);
    if (ReplayInfoMap.empty()) {
        return;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    const uint32_t blockBytes = BlockBytes();
    const uint64_t end = uint64_t{first} + count;
    std::vector<uint8_t> data;
    const replay_info* last = nullptr;
    // Runs once a block has all its entries, because the rebuild follows the entry table and slot
    // chains, which must be in their final state. The subtype of the last entry laid decides
    // whether and what to rebuild.
    const auto finishBlock = [&]() {
        if (last == nullptr) {
            return;
        }
        uint8_t* block = bytes + uint64_t{last->block - first} * blockBytes;
        if (last->subtype == kSubtypeNewDtreePage) {
            RepairDirectoryPage(block, false);
        } else if (last->subtype == kSubtypeNewDtreeRoot) {
            // The root of the inode whose bytes the entry laid: its slot in the block.
            const uint32_t inode = last->offset / jfs::kInodeBytes * jfs::kInodeBytes;
            if (inode + jfs::kInodeBytes <= blockBytes) {
                RepairDirectoryPage(block + inode + jfs::InodeView::kTreeRootAt, true);
            }
        }
        last = nullptr;
    };
    // The map is sorted by block, then offset, so entries of one block are adjacent and a change
    // of block means the previous one is complete.
    for (auto it = ReplayInfoMap.lower_bound({first, 0});
         it != ReplayInfoMap.end() && it->first.first < end; ++it) {
        const replay_info& entry = it->second;
        if (last != nullptr && last->block != entry.block) {
            finishBlock();
        }
        const uint64_t at = uint64_t{entry.block - first} * blockBytes + entry.offset;
        // An entry that would end past the buffer is skipped whole, not cut short, and does not
        // become last.
        if (at + entry.length > uint64_t{count} * blockBytes) {
            continue;
        }
        // The journal is read in whole words, so a length of 510 reads 512 bytes and the copy
        // below drops the final two.
        const uint32_t words = (entry.length + 3) / 4;
        data.resize(uint64_t{words} * 4);
        uint32_t page = entry.journalAddress / jfs::kPageBytes;
        uint32_t offset = entry.journalAddress % jfs::kPageBytes;
        ReadJournalBackwards(words, page, offset, data.data());
        std::memcpy(bytes + at, data.data(), entry.length);
        last = &entry;
    }
    finishBlock();
}

// Marks every slot in use, then links the rest in ascending order. The page is changed only after
// the whole walk has succeeded, so a raised error leaves it as it was.
void JFSProcessor::RepairDirectoryPage(uint8_t* page, bool root) const {
    const jfs::DtreeView view{page};
    uint8_t* freeCount = page + 18;
    uint8_t* freeHead = page + 19;
    if (view.entryCount() == -1) {
        *freeCount = 0;
        *freeHead = 0xFF;
        return;
    }
    uint32_t slots = jfs::DtreeView::kRootSlots;
    const uint8_t* table = page + jfs::DtreeView::kRootTableAt;
    uint32_t tableBytes = 8;
    std::vector<bool> taken;
    if (root) {
        taken.assign(slots, false);
    } else {
        // The page's size comes from its own extent, and the slot count and table size follow from
        // it: 4096 bytes give 128 slots of 32 bytes and a 4-slot table with room for 128 one-byte
        // indexes.
        const uint64_t bytes = uint64_t{view.ownExtent().length} * BlockBytes();
        if (bytes != 512 && bytes != 1024 && bytes != 2048 && bytes != 4096) {
            RaiseInvalidEntry();
        }
        slots = static_cast<uint32_t>(bytes / jfs::DtreeView::kSlotBytes);
        const uint32_t tableSlots = bytes == 512 ? 1 : static_cast<uint32_t>(bytes / 1024);
        // Slot 0 is the header, and the table must lie wholly inside the page because the marking
        // loop below does not check its index.
        if (view.tableSlot() == 0 || view.tableSlot() + tableSlots > slots) {
            RaiseInvalidEntry();
        }
        taken.assign(slots, false);
        for (uint32_t i = 0; i < tableSlots; ++i) {
            taken[view.tableSlot() + i] = true;
        }
        table = view.slot(view.tableSlot());
        tableBytes = tableSlots * jfs::DtreeView::kSlotBytes;
    }
    taken[0] = true;
    // Bounds the reads of table below. A negative count other than -1 becomes a huge unsigned
    // number and is refused here too.
    if (static_cast<uint32_t>(view.entryCount()) > tableBytes) {
        RaiseInvalidEntry();
    }
    const bool leaf = (view.flags() & jfs::kTreeLeaf) != 0;
    // Refusing a slot already taken also ends a looping chain, since each slot can be visited only
    // once.
    const auto take = [&](int32_t slot) {
        if (slot < 0 || static_cast<uint32_t>(slot) >= slots || taken[slot]) {
            RaiseInvalidEntry();
        }
        taken[slot] = true;
    };
    for (int i = 0; i < view.entryCount(); ++i) {
        const uint8_t index = table[i];
        take(index);
        // Leaf and internal entries keep the link to their first continuation at different places;
        // -1 ends a chain.
        int8_t next = leaf ? jfs::LeafNext(view.slot(index)) : jfs::InternalNext(view.slot(index));
        while (next != -1) {
            take(next);
            next = jfs::ContinuationNext(view.slot(static_cast<uint32_t>(next)));
        }
    }
    uint32_t free = 0;
    int32_t previous = -1;
    for (uint32_t slot = 0; slot < slots; ++slot) {
        if (taken[slot]) {
            continue;
        }
        ++free;
        // The first free slot goes into the header, each later one into the first byte of the free
        // slot before it. Free slots 5, 9 and 12 give head 5, then 9, 12 and 0xFF, with a count of
        // 3.
        if (previous < 0) {
            *freeHead = static_cast<uint8_t>(slot);
        } else {
            page[static_cast<uint32_t>(previous) * jfs::DtreeView::kSlotBytes] =
                static_cast<uint8_t>(slot);
        }
        previous = static_cast<int32_t>(slot);
    }
    if (previous < 0) {
        *freeHead = 0xFF;
    } else {
        page[static_cast<uint32_t>(previous) * jfs::DtreeView::kSlotBytes] = 0xFF;
    }
    *freeCount = static_cast<uint8_t>(free);
}

}  // namespace resizer
