// Chain maintenance: unlinking empty EBRs, moving EBRs that lie far before their partition, moving
// a chain onto a new base and the extent of what an extended entry describes.
#include <algorithm>
#include <cassert>
#include <functional>

#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/mbr/disk_table.h"

namespace Fdisk::Mbr {

namespace {
constexpr uint64_t kTagMoveBeyondEnd = 0x6D62725250000001ull;
constexpr uint64_t kTagMoveBehindPartition = 0x6D62725250000002ull;
}  // namespace

void DiskTable::Repair() {
    // A walk can make a repair possible that an earlier entry of the same walk could not have
    // (an EBR moves towards the EBR that took the place of an empty one). The walk is repeated
    // until it changes nothing, so that what one load repairs is complete: every walk but the
    // last removes or moves an EBR, and EBRs only move forward.
    while (RepairWalk()) {
    }
}

bool DiskTable::RepairWalk() {
    bool changed = false;
    for (size_t i = 1; i < entries_.size();) {
        const Entry& e = entries_[i];
        const bool table = e.IsExtended() && e.GetTable();
        if (table && e.GetTableState() == TableState::kEmptyEbr &&
            TryRepair([i](DiskTable& copy) { return copy.RemoveEmptyEbr(i), true; })) {
            changed = true;
            continue;  // the entry that followed is at i now
        }
        if (table && e.GetTableState() == TableState::kDistantEbr &&
            TryRepair([i](DiskTable& copy) { return copy.MoveDistantEbr(i); }))
            changed = true;
        ++i;
    }
    return changed;
}

bool DiskTable::TryRepair(const std::function<bool(DiskTable&)>& repair) {
    // A damaged chain may not be expressible once repaired (a sector that would lie behind its
    // base); such a repair is left undone and the chain stays as it was read. Nor is a repair
    // kept whose tables would read back as other partitions than the list holds: the tables of a
    // damaged disk keep entries that the walk dropped (a second entry at a sector already
    // reached), and moving or removing an EBR can make such an entry reachable again, in any
    // table of the chain or in the MBR.
    DiskTable copy(*this);
    try {
        if (!repair(copy))
            return false;
    } catch (const Error& error) {
        if (error.GetCode() != Codes::kDoesNotFit)
            throw;
        return false;
    }
    if (!copy.ReadsBack())
        return false;
    swap(copy);
    return true;
}

void DiskTable::RemoveEmptyEbr(size_t index) {
    const Entry removed = entries_[index];
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    const int32_t slot = removed.GetSlot();
    // The EBR's link to the next one. It is looked for in the whole list: a damaged chain may
    // link back to an EBR at a lower sector, which must stay linked.
    Entry* next = nullptr;
    for (size_t i = 1; i < entries_.size(); ++i) {
        if (entries_[i].IsLink() && entries_[i].GetTableSector() == removed.GetStart()) {
            next = &entries_[i];
            break;
        }
    }
    if (removed.IsMbrLevel()) {
        // The next EBR becomes the extended partition, in the same slot of the MBR. It spans to
        // the chain's last logical partition, but never beyond the old extended partition.
        if (next != nullptr) {
            uint64_t end = std::min(RegionEnd(removed), removed.End());
            end = std::max(end, next->GetStart() + 1);
            next->SetTableSector(0);
            Rebase(removed.GetBase(), next->GetStart());
            next->SetCount(end - next->GetStart());
            Holder().PutEntry(*next, slot);
        } else {
            Holder().ClearSlot(slot);
        }
        MarkDirty(true);
        return;
    }
    Entry* holder = FindHolder(removed);
    if (holder == nullptr)
        return;
    if (next != nullptr) {
        holder->PutEntry(*next, slot);
        return;
    }
    holder->ClearSlot(slot);
    // The extended partition of the chain shrinks to its new last logical partition.
    for (size_t i = 1; i < entries_.size(); ++i) {
        Entry& extended = entries_[i];
        if (!extended.IsExtended() || !extended.IsMbrLevel() ||
            extended.GetBase() != removed.GetBase())
            continue;
        const uint64_t end = RegionEnd(extended);
        if (end > extended.GetStart() && end < extended.End()) {
            extended.SetCount(end - extended.GetStart());
            Holder().PutEntry(extended, extended.GetSlot());
        }
        break;
    }
}

bool DiskTable::MoveDistantEbr(size_t index) {
    // Only an EBR directly followed by its own partition moves, to the start of the cylinder
    // that holds the partition, when nothing else lies there.
    if (index + 1 >= entries_.size())
        return false;
    const Entry& ebr = entries_[index];
    const Entry& partition = entries_[index + 1];
    if (partition.GetTableSector() != ebr.GetStart())
        return false;
    uint64_t target = partition.GetStart();
    if (!AlignByLocus(AlignMode::kThisCylinderStart, target, GetGeometry()))
        return false;
    // The EBR must stay inside its region and on the disk, where it can be written.
    if (target <= ebr.GetStart() || target >= ebr.End() || target > device_->GetLastSector())
        return false;
    const size_t covering = FindCovering(target);
    if (covering < entries_.size() && covering != index && entries_[covering].GetStart() <= target)
        return false;
    // Nor may anything begin there, not even a partition of no sectors.
    for (size_t i = 1; i < entries_.size(); ++i) {
        if (entries_[i].GetStart() == target)
            return false;
    }
    MoveEbr(index, target);
    entries_[index].ComputeTableState();
    return true;
}

void DiskTable::Rebase(uint64_t oldBase, uint64_t newBase) {
    // Base 0 is that of the MBR's own entries, which belong to no chain.
    assert(oldBase != 0);
    if (oldBase == 0)
        return;
    for (size_t i = 1; i < entries_.size(); ++i) {
        if (entries_[i].GetBase() == oldBase)
            entries_[i].Rebase(newBase);
    }
}

void DiskTable::MoveEbr(size_t index, uint64_t first) {
    Entry& ebr = entries_[index];
    const uint64_t oldFirst = ebr.GetStart();
    const uint64_t end = ebr.End();
    if (first > end)
        throw Error(kTagMoveBeyondEnd, Codes::kDoesNotFit);
    ebr.SetStart(first);
    ebr.SetCount(end - first);
    for (size_t i = 1; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (i == index || e.GetTableSector() != oldFirst)
            continue;
        e.SetTableSector(first);
        if (e.IsLink())
            continue;
        if (e.GetStart() < first)
            throw Error(kTagMoveBehindPartition, Codes::kDoesNotFit);
        e.SetStartField(e.GetStart() - first);
        ebr.PutEntry(e, e.GetSlot());
    }
    if (ebr.IsMbrLevel()) {
        Rebase(oldFirst, first);
        Holder().PutEntry(ebr, ebr.GetSlot());
    } else {
        if (first < ebr.GetBase())
            throw Error(kTagMoveBehindPartition, Codes::kDoesNotFit);
        ebr.SetStartField(first - ebr.GetBase());
        Entry* holder = FindHolder(ebr);
        assert(holder != nullptr);
        if (holder != nullptr)
            holder->PutEntry(ebr, ebr.GetSlot());
    }
    ebr.SetDirty(true);
}

uint64_t DiskTable::RegionEnd(const Entry& extended) const {
    // The farthest end of the partitions the entry describes (the last one's in a sound chain).
    uint64_t end = 0;
    bool found = false;
    for (size_t i = 1; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const bool described = extended.IsMbrLevel()
                                   ? !e.IsExtended() && e.GetBase() == extended.GetBase()
                                   : !e.IsLink() && e.GetTableSector() == extended.GetStart();
        if (!described)
            continue;
        end = std::max(end, e.End());
        found = true;
    }
    return found ? end : extended.End();
}

}  // namespace Fdisk::Mbr
