// Creating partitions: primary partitions in the MBR, logical partitions with their EBRs linked
// into the chain (after the last EBR, before the first or between two), and the extended
// partition of a disk that has none.
#include <cassert>

#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/edit_checks.h"

namespace Fdisk::Mbr {

namespace {

constexpr uint64_t kTagEndNotAlignable = 0x6D62724543000001ull;
constexpr uint64_t kTagPrimaryEmpty = 0x6D62724543000002ull;
constexpr uint64_t kTagPrimaryOnSectorZero = 0x6D62724543000003ull;
constexpr uint64_t kTagPrimaryPastEnd = 0x6D62724543000004ull;
constexpr uint64_t kTagPrimaryOverlap = 0x6D62724543000005ull;
constexpr uint64_t kTagLogicalEmpty = 0x6D62724543000006ull;
constexpr uint64_t kTagLogicalOnSectorZero = 0x6D62724543000007ull;
constexpr uint64_t kTagLogicalPastEnd = 0x6D62724543000008ull;
constexpr uint64_t kTagLogicalOverlap = 0x6D62724543000009ull;
constexpr uint64_t kTagNoHolder = 0x6D6272454300000Aull;
constexpr uint64_t kTagBehindBase = 0x6D6272454300000Bull;
constexpr uint64_t kTagLogicalNoRoom = 0x6D6272454300000Cull;

constexpr uint32_t kExtendedType = 0x05;

}  // namespace

Entry DiskTable::CreateEntry(uint64_t first, uint64_t count, bool primary, uint32_t type,
                             bool beginAligned) {
    return OnCopy([&](DiskTable& copy) {
        Entry created = copy.DoCreateEntry(first, count, primary, type, beginAligned, -1);
        copy.CheckExtendedClear(*this);
        return created;
    });
}

Entry DiskTable::CreatePrimary(uint64_t first, uint64_t count, uint32_t type, bool beginAligned) {
    return OnCopy([&](DiskTable& copy) {
        Entry created = copy.DoCreatePrimary(first, count, type, beginAligned, -1);
        copy.CheckExtendedClear(*this);
        return created;
    });
}

Entry DiskTable::CreateLogical(uint64_t first, uint64_t count, uint32_t type, bool beginAligned) {
    return OnCopy([&](DiskTable& copy) {
        Entry created = copy.DoCreateLogical(first, count, type, beginAligned);
        copy.CheckExtendedClear(*this);
        return created;
    });
}

Entry DiskTable::DoCreateEntry(uint64_t first, uint64_t count, bool primary, uint32_t type,
                               bool beginAligned, int32_t slot) {
    CheckRequest(first, count, type);
    // The partition must be able to end on a cylinder end.
    uint64_t last = first + count - 1;
    if (!AlignByLocus(AlignMode::kCylinderEndOrPrevious, last, GetGeometry()))
        throw Error(kTagEndNotAlignable, Codes::kEndNotAlignable);
    if (primary)
        return DoCreatePrimary(first, count, type, beginAligned, slot);
    return DoCreateLogical(first, count, type, beginAligned);
}

Entry DiskTable::DoCreatePrimary(uint64_t first, uint64_t count, uint32_t type, bool beginAligned,
                                 int32_t slot) {
    CheckRequest(first, count, type);
    const Geometry& geometry = GetGeometry();
    uint64_t last = first + count - 1;
    if (beginAligned)
        // A sector that cannot be aligned stays where it is; the emptiness check below takes it as
        // it comes
        (void)AlignByLocus(AlignMode::kCylinderStartOrNextTrack, first, geometry);
    // A sector that cannot be aligned stays where it is; the emptiness check below takes it as it
    // comes
    (void)AlignByLocus(AlignMode::kCylinderEndOrPrevious, last, geometry);
    if (last < first)
        throw Error(kTagPrimaryEmpty, Codes::kEmptyAfterAlignment);
    // Sector 0 holds the MBR itself; nothing may lie beyond the disk.
    if (first == 0)
        throw Error(kTagPrimaryOnSectorZero, Codes::kOverlap);
    if (last > device_->GetLastSector())
        throw Error(kTagPrimaryPastEnd, Codes::kEndNotAlignable);
    const size_t next = FindCovering(first);
    if (next < entries_.size() && entries_[next].GetStart() <= last)
        throw Error(kTagPrimaryOverlap, Codes::kOverlap);

    Entry partition = Entry::Init(this, first, last - first + 1);
    partition.SetMbrLevel(true);
    partition.SetStartField(first);
    partition.SetType(type);
    // A slot asked for is taken only while it is free.
    const std::optional<TableImage>& mbr = Holder().GetTable();
    if (slot >= 0 && mbr && !mbr->entries[static_cast<size_t>(slot)].IsFree())
        slot = -1;
    Holder().PutEntry(partition, slot);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(next), partition);
    return partition;
}

Entry DiskTable::DoCreateLogical(uint64_t first, uint64_t count, uint32_t type, bool beginAligned) {
    CheckRequest(first, count, type);
    const Geometry& geometry = GetGeometry();
    // The region of the new EBR and its logical partition.
    uint64_t last = first + count - 1;
    if (beginAligned)
        // A sector that cannot be aligned stays where it is; the emptiness check below takes it as
        // it comes
        (void)AlignByLocus(AlignMode::kCylinderStartOrNext, first, geometry);
    // A sector that cannot be aligned stays where it is; the emptiness check below takes it as it
    // comes
    (void)AlignByLocus(AlignMode::kCylinderEndOrPrevious, last, geometry);
    if (last < first)
        throw Error(kTagLogicalEmpty, Codes::kEmptyAfterAlignment);
    if (first == 0)
        throw Error(kTagLogicalOnSectorZero, Codes::kOverlap);
    if (last > device_->GetLastSector())
        throw Error(kTagLogicalPastEnd, Codes::kEndNotAlignable);
    const uint64_t region = last - first + 1;
    const size_t next = FindCovering(first);
    if (next < entries_.size() && entries_[next].GetStart() <= last)
        throw Error(kTagLogicalOverlap, Codes::kOverlap);

    // The first link at or after the entry that follows the region.
    size_t link = next;
    while (link < entries_.size() && !entries_[link].IsLink())
        ++link;
    const auto insert = [&](const Entry& ebr, const Entry& partition) {
        const auto at = entries_.begin() + static_cast<std::ptrdiff_t>(next);
        entries_.insert(entries_.insert(at, ebr) + 1, partition);
    };

    if (link == entries_.size()) {
        size_t lastLink = 0;
        for (size_t i = 1; i < entries_.size(); ++i) {
            if (entries_[i].IsLink())
                lastLink = i;
        }
        if (lastLink == 0)
            return CreateExtended(next, first, region, type);
        // After the last EBR: it links to the new one, and the extended partition grows to the
        // new region's end.
        Entry& predecessor = entries_[lastLink];
        Entry none;
        Entry ebr = MakeEbr(first, region, predecessor, none);
        Entry partition = MakeLogical(first, region, type, ebr.GetBase());
        ebr.PutEntry(partition, 0);
        predecessor.PutEntry(ebr, ebr.GetSlot());
        if (Entry* extended = FindExtended(predecessor.GetBase())) {
            extended->SetCount(ebr.End() - extended->GetStart());
            extended->SetDirty(true);
            Holder().PutEntry(*extended, extended->GetSlot());
        }
        insert(ebr, partition);
        return partition;
    }

    Entry& following = entries_[link];
    if (following.IsMbrLevel()) {
        // Before the first EBR: the new EBR becomes the extended partition, in the same slot of
        // the MBR, and the chain is re-expressed against it.
        const uint64_t end = RegionEnd(following);
        if (end <= first)
            throw Error(kTagLogicalNoRoom, Codes::kOverlap);
        Entry ebr = Entry::Init(this, first, end - first);
        ebr.SetMbrLevel(true);
        ebr.SetType(kExtendedType);
        ebr.SetTableSector(0);
        ebr.SetBase(first);
        ebr.SetStartField(first);
        Holder().PutEntry(ebr, following.GetSlot());
        ebr.InitTable();
        Entry partition = MakeLogical(first, region, type, first);
        ebr.PutEntry(partition, 0);
        Rebase(following.GetBase(), first);
        following.SetCount(RegionEnd(following) - following.GetStart());
        ebr.PutEntry(following, 1);
        insert(ebr, partition);
        return partition;
    }

    // Between two EBRs: the earlier one links to the new one, which links to the later one.
    Entry* predecessor = FindHolder(following);
    if (predecessor == nullptr)
        throw Error(kTagNoHolder, Codes::kNoPartitionAt);
    Entry ebr = MakeEbr(first, region, *predecessor, following);
    Entry partition = MakeLogical(first, region, type, ebr.GetBase());
    ebr.PutEntry(partition, 0);
    insert(ebr, partition);
    return partition;
}

Entry DiskTable::CreateExtended(size_t next, uint64_t first, uint64_t count, uint32_t type) {
    Entry extended = Entry::Init(this, first, count);
    extended.SetStartField(first);
    extended.SetBase(first);
    extended.SetType(kExtendedType);
    extended.SetMbrLevel(true);
    extended.InitTable();
    Entry partition = MakeLogical(first, count, type, first);
    extended.PutEntry(partition, 0);
    Holder().PutEntry(extended, -1);
    const auto at = entries_.begin() + static_cast<std::ptrdiff_t>(next);
    entries_.insert(entries_.insert(at, extended) + 1, partition);
    return partition;
}

Entry DiskTable::MakeEbr(uint64_t first, uint64_t count, Entry& predecessor, Entry& linked) {
    // The new EBR starts as a copy of the one that will link to it, table image included; its
    // slots are then filled: the caller's partition in slot 0, the linked EBR (or nothing) in
    // slot 1.
    if (first < predecessor.GetBase())
        throw Error(kTagBehindBase, Codes::kDoesNotFit);
    Entry ebr = predecessor;
    ebr.SetStartField(first - predecessor.GetBase());
    ebr.SetStart(first);
    ebr.SetCount(count);
    ebr.SetMbrLevel(false);
    predecessor.PutEntry(ebr, linked.GetSlot());
    ebr.PutEntry(linked, 1);
    ebr.ClearSlot(2);
    ebr.ClearSlot(3);
    ebr.SetDirty(true);
    return ebr;
}

Entry DiskTable::MakeLogical(uint64_t first, uint64_t count, uint32_t type, uint64_t base) {
    // The logical partition begins one track after its EBR; without a track to align to, on
    // the sector after it.
    uint64_t start = first;
    if (!AlignByLocus(AlignMode::kNextTrackStart, start, GetGeometry()))
        start = first + 1;
    const uint64_t distance = start - first;
    if (count <= distance)
        throw Error(kTagLogicalEmpty, Codes::kEmptyAfterAlignment);
    Entry partition = Entry::Init(this, start, count - distance);
    partition.SetStartField(distance);
    partition.SetType(type);
    partition.SetTableSector(first);
    partition.SetBase(base);
    assert(!partition.IsMbrLevel());
    return partition;
}

}  // namespace Fdisk::Mbr
