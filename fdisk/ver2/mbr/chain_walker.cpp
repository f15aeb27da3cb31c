/*
 * Walks the tables breadth first through a queue of entries. A table is read when its extended
 * entry is queued and scanned when that entry comes to the front, which queues its own entries in
 * turn. Since an entry is queued only if its first sector is new, the walk ends even on a looping
 * chain.
 */
#include "fdisk/ver2/mbr/chain_walker.h"

#include <algorithm>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/error.h"

namespace Fdisk::Mbr {

namespace {
constexpr uint64_t kTagFirstTable = 0x6D62724357000001ull;
}  // namespace

ChainWalker::ChainWalker(DiskTable& table) : table_(table) {
    // Sector 0 is reached from the start: an entry there would describe the MBR itself.
    (void)Reach(0);
    try {
        Entry holder = table.MakeHolder();
        holder.ReadTable();
        queue_.push_back(holder);
        ScanTable(queue_.front(), 0, 0, false);
    } catch (const Common::Error& error) {
        if (error.GetCode() != Codes::kTableIo && error.GetCode() != Codes::kNoTableSignature)
            throw;
        Error noMbr(kTagFirstTable, Codes::kNoMbr);
        noMbr.SetCause(error);
        throw noMbr;
    }
}

bool ChainWalker::Reach(uint32_t first) {
    // The list stays sorted, so the search is binary and the insertion keeps its order.
    const auto at = std::lower_bound(seen_.begin(), seen_.end(), first);
    if (at != seen_.end() && *at == first)
        return false;
    seen_.insert(at, first);
    return true;
}

void ChainWalker::ScanTable(const Entry& holder, uint64_t relativeStart, uint64_t base,
                            bool mbrLevel) {
    // First sectors are reckoned in 32 bits, as the fields that hold them.
    const auto sum = [](uint64_t a, uint64_t b) { return static_cast<uint32_t>(a + b); };
    const uint64_t tableSector = mbrLevel ? relativeStart : sum(base, relativeStart);
    const TableImage& table = *holder.GetTable();
    const bool valid = holder.IsBlockValid();
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        Entry e = Entry::FromRaw(&table_, table.entries[slot],
                                 valid ? table.hidden.RecordedType(slot) : 0);
        e.slot_ = static_cast<int32_t>(slot);
        if (e.type_ == 0)
            continue;
        // Only the scan of sector 0 has a relative start of 0; a link with field 0 leads to its
        // base, already reached, and is dropped.
        e.mbrLevel_ = relativeStart == 0;
        const uint64_t field = e.GetStartField();
        if (e.IsExtended()) {
            // Links count from the extended partition, data entries from their own table. With the
            // extended partition at 2048, a link of 10000 leads to an EBR at 12048, whose entry
            // with field 63 begins at 12111.
            e.start_ = sum(field, base);
            e.base_ = e.mbrLevel_ ? field : base;
        } else {
            e.start_ = sum(field, tableSector);
            e.base_ = e.mbrLevel_ ? 0 : base;
        }
        e.tableSector_ = tableSector;
        // Tested before ReadTable, so a table already reached is not read again.
        if (!Reach(static_cast<uint32_t>(e.start_))) {
            if (e.IsExtended() && tableSector != 0)
                loopLinks_.emplace_back(tableSector, e.slot_);
            continue;
        }
        if (e.IsExtended())
            e.ReadTable();
        queue_.push_back(e);
    }
}

void ChainWalker::Advance() {
    // The caller must check AtEnd first, as popping an empty queue is undefined.
    queue_.pop_front();
    if (queue_.empty() || !queue_.front().IsExtended())
        return;
    // Appending to a deque leaves references to its elements valid, so front survives the pushes
    // in ScanTable.
    const Entry& front = queue_.front();
    ScanTable(front, front.GetStartField(), front.GetBase(), front.IsMbrLevel());
}

}  // namespace Fdisk::Mbr
