// Moving and resizing partitions and turning primary partitions into logical ones and back. A
// move and a conversion re-create the partition; what the re-created one must keep of the old
// one (its status byte, so that an active partition stays active, and its hidden mode) is carried
// over. A resize keeps the partition where it is: only its end moves.
#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/edit_checks.h"

namespace Fdisk::Mbr {

namespace {

constexpr uint64_t kTagNoPartitionToMove = 0x6D6272454D000001ull;
constexpr uint64_t kTagNoPartitionToConvert = 0x6D6272454D000002ull;
constexpr uint64_t kTagNoEbrToConvert = 0x6D6272454D000003ull;
constexpr uint64_t kTagNoPartitionCarried = 0x6D6272454D000004ull;
constexpr uint64_t kTagResizeNotAlignable = 0x6D6272454D000005ull;
constexpr uint64_t kTagResizeEmpty = 0x6D6272454D000006ull;
constexpr uint64_t kTagResizePastEnd = 0x6D6272454D000007ull;
constexpr uint64_t kTagResizeOverlap = 0x6D6272454D000008ull;

}  // namespace

Entry DiskTable::MoveEntry(uint64_t first, uint64_t& newFirst, uint64_t& newCount) {
    return OnCopy([&](DiskTable& copy) {
        uint64_t at = newFirst;
        uint64_t count = newCount;
        Entry moved = copy.DoMoveEntry(first, at, count);
        copy.CheckExtendedClear(*this);
        newFirst = at;
        newCount = count;
        return moved;
    });
}

Entry DiskTable::DoMoveEntry(uint64_t first, uint64_t& newFirst, uint64_t& newCount) {
    const size_t index = IndexAt(first, kTagNoPartitionToMove);
    Entry moved;
    if (newFirst == first) {
        moved = Resize(index, newCount);
    } else {
        const Entry old = entries_[index];
        (void)DoDeleteEntry(first);
        // A primary partition keeps its slot, and with it its number, when the slot is free.
        const bool primary = old.GetTableSector() == 0;
        const Entry created = DoCreateEntry(newFirst, newCount, primary, old.GetType(), true,
                                            primary ? old.GetSlot() : -1);
        moved = CarryOver(old, created.GetStart());
    }
    newFirst = moved.GetStart();
    newCount = moved.GetCount();
    return moved;
}

Entry DiskTable::Resize(size_t index, uint64_t count) {
    const uint64_t first = entries_[index].GetStart();
    CheckRequest(first, count, entries_[index].GetType());
    uint64_t last = first + count - 1;
    if (!AlignByLocus(AlignMode::kCylinderEndOrPrevious, last, GetGeometry()))
        throw Error(kTagResizeNotAlignable, Codes::kEndNotAlignable);
    if (last < first)
        throw Error(kTagResizeEmpty, Codes::kEmptyAfterAlignment);
    if (last > device_->GetLastSector())
        throw Error(kTagResizePastEnd, Codes::kEndNotAlignable);
    // Nothing else may begin in the new extent, nor may a table sector lie there.
    for (size_t i = 1; i < entries_.size(); ++i) {
        const Entry& other = entries_[i];
        const uint64_t end = other.IsLink() ? other.GetStart() + 1 : other.End();
        if (i != index && other.GetStart() <= last && end > first)
            throw Error(kTagResizeOverlap, Codes::kOverlap);
    }

    Entry& e = entries_[index];
    e.SetCount(last - first + 1);
    PutBack(e);
    if (e.GetTableSector() == 0)
        return e;
    // The link to the partition's EBR counts up to the partition's end, and the extended
    // partition grows to hold it (a smaller partition leaves the extended partition as it is).
    Entry* ebr = FindHolder(e);
    if (ebr != nullptr && !ebr->IsMbrLevel()) {
        ebr->SetCount(RegionEnd(*ebr) - ebr->GetStart());
        PutBack(*ebr);
    }
    Entry* extended = FindExtended(e.GetBase());
    if (extended != nullptr && e.End() > extended->End()) {
        extended->SetCount(e.End() - extended->GetStart());
        PutBack(*extended);
    }
    return e;
}

Entry DiskTable::ConvertEntry(uint64_t first, bool primary) {
    return OnCopy([&](DiskTable& copy) {
        Entry converted = copy.DoConvertEntry(first, primary);
        copy.CheckExtendedClear(*this);
        return converted;
    });
}

Entry DiskTable::DoConvertEntry(uint64_t first, bool primary) {
    const size_t index = IndexAt(first, kTagNoPartitionToConvert);
    const Entry old = entries_[index];
    if ((old.GetTableSector() == 0) == primary)
        return old;
    const Geometry& geometry = GetGeometry();
    if (!primary) {
        (void)DoDeleteEntry(first);
        const Entry created = DoCreateLogical(old.GetStart(), old.GetCount(), old.GetType(), true);
        return CarryOver(old, created.GetStart());
    }

    const Entry* ebr = FindHolder(old);
    if (ebr == nullptr)
        throw Error(kTagNoEbrToConvert, Codes::kNoPartitionAt);
    const uint64_t ebrSector = ebr->GetStart();
    (void)DoDeleteEntry(first);
    uint64_t start = first;
    // A start that cannot be aligned stays where it is; the checks below take it as it comes
    (void)AlignByLocus(AlignMode::kCylinderStartOrNext, start, geometry);
    uint64_t count = old.GetCount() > start - first ? old.GetCount() - (start - first) : 0;
    if (start > ebrSector) {
        const size_t covering = FindCovering(ebrSector);
        const bool ebrStays =
            covering < entries_.size() && entries_[covering].GetStart() == ebrSector;
        if (!ebrStays) {
            // The EBR went with the partition: the primary partition takes its place, or, when
            // nothing lies before it, begins on the second track.
            if (covering == 1) {
                start = 1;
                // A start that cannot be aligned stays on sector 1; the checks below take it as it
                // comes
                (void)AlignByLocus(AlignMode::kCylinderStartOrNextTrack, start, geometry);
            } else {
                start = ebrSector;
            }
            count = old.End() - start;
        }
    }
    const Entry created = DoCreatePrimary(start, count, old.GetType(), true, -1);
    return CarryOver(old, created.GetStart());
}

Entry DiskTable::CarryOver(const Entry& old, uint64_t first) {
    Entry& e = entries_[IndexAt(first, kTagNoPartitionCarried)];
    e.SetStatus(old.GetRaw().Status());
    PutBack(e);
    if (old.GetHiddenMode() != HiddenMode::kVisible) {
        // An MBR that records no hidden types cannot hide a partition moved into it; it comes
        // out visible.
        try {
            (void)DoSetHiddenMode(first, old.GetHiddenMode());
        } catch (const Error& error) {
            if (error.GetCode() != Codes::kHiddenRefused)
                throw;
        }
    }
    return entries_[IndexAt(first, kTagNoPartitionCarried)];
}

}  // namespace Fdisk::Mbr
