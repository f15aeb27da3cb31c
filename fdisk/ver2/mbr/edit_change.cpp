// Deleting partitions, changing their type and hidden mode, forgetting a whole table, and what
// the edits share: the checks of a request, the searches they use and the rule that a primary
// partition never comes to lie inside an extended partition.
#include <algorithm>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/edit_checks.h"
#include "fdisk/ver2/mbr_type_classes.h"

namespace Fdisk::Mbr {

namespace {

// Changes existing partitions by keeping two views in step: the sorted list of entries and the
// slots of the table image that holds each entry. Deleting, retyping and hiding run on a copy of
// the table through OnCopy, find the entry by its first sector, and then update both the entry and
// its holder. The request checks and the overlap rule here also serve the code that creates
// partitions. Each throw carries its own tag, so equal error codes can be told apart by where they
// were raised.
constexpr uint64_t kTagBadType = 0x6D62724544000001ull;
constexpr uint64_t kTagFirstDoesNotFit = 0x6D62724544000002ull;
constexpr uint64_t kTagCountDoesNotFit = 0x6D62724544000003ull;
constexpr uint64_t kTagEmptyRequest = 0x6D62724544000004ull;
constexpr uint64_t kTagNoPartitionToRemove = 0x6D62724544000005ull;
constexpr uint64_t kTagNoHolderToRemove = 0x6D62724544000006ull;
constexpr uint64_t kTagNoPartitionToRetype = 0x6D62724544000007ull;
constexpr uint64_t kTagNoPartitionToHide = 0x6D62724544000008ull;
constexpr uint64_t kTagNoHolderToPutBack = 0x6D62724544000009ull;
constexpr uint64_t kTagPrimaryInExtended = 0x6D6272454400000Aull;

constexpr uint64_t kMaxField = 0xFFFFFFFFu;
constexpr uint32_t kMaxType = 0xFF;

}  // namespace

// The type is taken as 32 bits so that a value such as 0x105 is refused instead of being cut down
// to the byte 0x05.
void CheckDataType(uint32_t type) {
    if (type == 0 || type > kMaxType || IsExtendedType(type))
        throw Error(kTagBadType, Codes::kBadType);
}

// Callers compute first + count - 1 right after this. With both values at most 0xFFFFFFFF and
// count at least 1, that sum can neither wrap in 64 bits nor drop below first.
void CheckRequest(uint64_t first, uint64_t count, uint32_t type) {
    if (first > kMaxField)
        throw Error(kTagFirstDoesNotFit, Codes::kDoesNotFit);
    if (count > kMaxField)
        throw Error(kTagCountDoesNotFit, Codes::kDoesNotFit);
    if (count == 0)
        throw Error(kTagEmptyRequest, Codes::kEmptyAfterAlignment);
    CheckDataType(type);
}

size_t DiskTable::IndexAt(uint64_t first, uint64_t tag) const {
    const size_t index = FindAt(first);
    if (index == entries_.size())
        throw Error(tag, Codes::kNoPartitionAt);
    return index;
}

// Starts at 1 because entry 0 is the holder of the MBR. The result points into entries_, so it
// must not be used after an insert or erase; null means no extended partition starts at base.
Entry* DiskTable::FindExtended(uint64_t base) {
    for (size_t i = 1; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.IsLink() && e.IsMbrLevel() && e.GetStart() == base)
            return &e;
    }
    return nullptr;
}

std::vector<uint64_t> DiskTable::PrimariesInExtended() const {
    std::vector<uint64_t> inside;
    for (size_t x = 1; x < entries_.size(); ++x) {
        const Entry& extended = entries_[x];
        if (!extended.IsLink() || !extended.IsMbrLevel())
            continue;
        for (size_t p = 1; p < entries_.size(); ++p) {
            const Entry& primary = entries_[p];
            if (primary.GetTableSector() != 0 || primary.IsExtended())
                continue;
            // Ends are exclusive, so any shared sector counts but touching does not. A primary at
            // 2048 with 16384 sectors ends at 18432 and is clear of an extended partition starting
            // at 20480.
            if (primary.GetStart() < extended.End() && extended.GetStart() < primary.End())
                inside.push_back(primary.GetStart());
        }
    }
    // CheckExtendedClear runs a binary search on this list, which needs it sorted.
    std::sort(inside.begin(), inside.end());
    return inside;
}

void DiskTable::CheckExtendedClear(const DiskTable& before) const {
    // A table read from a disk may already hold such a primary partition; only an edit that
    // makes a new one is refused.
    const std::vector<uint64_t> had = before.PrimariesInExtended();
    // Partitions are matched by first sector. The check on the finished copy is needed because
    // adding a logical partition can grow the extended partition: from 20480 up to a new region at
    // 120000 it would swallow a primary at 90000, though the region itself overlaps nothing.
    for (const uint64_t first : PrimariesInExtended()) {
        if (!std::binary_search(had.begin(), had.end(), first))
            throw Error(kTagPrimaryInExtended, Codes::kOverlap);
    }
}

bool DiskTable::DeleteEntry(uint64_t first) {
    return OnCopy([&](DiskTable& copy) { return copy.DoDeleteEntry(first); });
}

bool DiskTable::DoDeleteEntry(uint64_t first) {
    const bool emptied = RemoveEntry(first);
    if (emptied)
        Repair();
    return emptied;
}

// Returns true when the removal left the holding EBR empty, which tells DoDeleteEntry to call
// Repair.
bool DiskTable::RemoveEntry(uint64_t first) {
    const size_t index = IndexAt(first, kTagNoPartitionToRemove);
    Entry& e = entries_[index];
    // Erasing shifts the later entries and invalidates e and holder, so slots are cleared and the
    // table state is read before this is called.
    const auto erase = [&] {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    };
    if (e.GetTableSector() == 0 && !e.IsExtended()) {
        Holder().ClearSlot(e.GetSlot());
        erase();
        return false;
    }
    Entry* holder = FindHolder(e);
    if (holder == nullptr)
        throw Error(kTagNoHolderToRemove, Codes::kNoPartitionAt);
    holder->ClearSlot(e.GetSlot());
    const bool emptied = holder->GetTableState() == TableState::kEmptyEbr;
    erase();
    return emptied;
}

// The new type is checked before the partition is looked up, so a bad type is reported even if
// nothing starts at first. Failure is a throw; the result is true otherwise.
bool DiskTable::ChangeType(uint64_t first, uint32_t type) {
    return OnCopy([&](DiskTable& copy) {
        CheckDataType(type);
        Entry& e = copy.entries_[copy.IndexAt(first, kTagNoPartitionToRetype)];
        e.SetType(type);
        copy.PutBack(e);
        return true;
    });
}

Entry DiskTable::SetHiddenMode(uint64_t first, HiddenMode mode) {
    return OnCopy([&](DiskTable& copy) { return copy.DoSetHiddenMode(first, mode); });
}

Entry DiskTable::DoSetHiddenMode(uint64_t first, HiddenMode mode) {
    Entry& e = entries_[IndexAt(first, kTagNoPartitionToHide)];
    e.SetHiddenMode(mode);
    PutBack(e);
    return e;
}

// Writes an entry already changed in the list into the slot it came from, without which the table
// image would keep the old values. The entry has been modified by the time this can throw, so both
// callers work on a copy.
void DiskTable::PutBack(Entry& e) {
    Entry* holder = FindHolder(e);
    if (holder == nullptr)
        throw Error(kTagNoHolderToPutBack, Codes::kNoPartitionAt);
    holder->PutEntry(e, e.GetSlot());
}

// Works in place, not on a copy, and does no I/O itself. The dirty flag marks the blank image as
// changed.
void DiskTable::Erase() {
    image_ = TableSector();
    entries_.clear();
    imageDirty_ = true;
}

}  // namespace Fdisk::Mbr
