// An entry's own table: reading and writing its sector, recording entries into its slots with
// their hidden types, and classifying it (normal, empty EBR, EBR distant from its partition).
#include <array>
#include <cassert>
#include <limits>

#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/entry.h"
#include "fdisk/ver2/mbr/error.h"
#include "fdisk/ver2/mbr_type_classes.h"

namespace Fdisk::Mbr {

namespace {

constexpr uint64_t kTagNoFreeSlot = 0x6D627254E0000001ull;

bool IsDataEntry(const Entry& e) {
    return e.GetType() != 0 && !e.IsExtended();
}

}  // namespace

int32_t FindFreeSlot(const TableImage& table, const Entry& e) {
    static constexpr std::array<int32_t, kSlotCount> kDataOrder = {0, 1, 2, 3};
    static constexpr std::array<int32_t, kSlotCount> kOtherOrder = {1, 2, 3, 0};
    for (const int32_t slot : IsDataEntry(e) ? kDataOrder : kOtherOrder) {
        if (table.entries[slot].IsFree())
            return slot;
    }
    return -1;
}

void StoreHiddenType(TableImage& table, const Entry& e, int32_t slot) {
    const bool recorded =
        e.GetHiddenMode() == HiddenMode::kByZeroType ||
        (e.GetHiddenMode() == HiddenMode::kByType && !HasHiddenVariant(e.GetType()));
    table.hidden.Record(static_cast<uint32_t>(slot),
                        recorded ? static_cast<uint8_t>(e.GetType()) : 0);
}

void Entry::ReadTable() {
    assert(owner_ != nullptr && "only an entry of a disk table reads a table");
    ParseTable(owner_->ReadTableSector(start_));
}

void Entry::ParseTable(const TableSector& sector) {
    table_ = sector.table;
    blockValid_ = table_->hidden.IsValid();
    ComputeTableState();
}

void Entry::WriteTable() {
    assert(owner_ != nullptr && "only an entry of a disk table writes a table");
    if (!table_)
        InitTable();
    // Every table this system writes carries a valid hidden-type block.
    table_->hidden.Seal();
    owner_->WriteTableSector(start_, *table_);
    dirty_ = false;
}

void Entry::InitTable() {
    table_ = TableImage::Fresh();
}

void Entry::PutEntry(Entry& e, int32_t slot) {
    assert(slot >= -1 && slot < static_cast<int32_t>(kSlotCount));
    if (!table_)
        InitTable();
    if (slot == -1)
        slot = FindFreeSlot(*table_, e);
    if (slot == -1)
        throw Error(kTagNoFreeSlot, Codes::kNoFreeSlot);
    table_->entries[slot] = e.raw_;
    e.slot_ = slot;
    StoreHiddenType(*table_, e, slot);
    e.tableSector_ = start_;
    ComputeTableState();
    dirty_ = true;
}

void Entry::ClearSlot(int32_t slot) {
    Entry empty;
    PutEntry(empty, slot);
}

void Entry::ComputeTableState() {
    tableState_ = TableState::kNormal;
    if (start_ == 0 || !table_)
        return;
    // A data partition that begins within a cylinder and a track of its EBR is close to it.
    // Without a geometry to measure by, every data partition counts as close.
    uint64_t gap = std::numeric_limits<uint64_t>::max();
    if (owner_ != nullptr) {
        const Geometry& geometry = owner_->GetGeometry();
        const uint64_t from = start_ + 1;
        uint64_t p = from;
        if (AlignByLocus(AlignMode::kNextCylinderStart, p, geometry) &&
            AlignByLocus(AlignMode::kNextTrackStart, p, geometry))
            gap = p - from;
    }
    int links = 0;
    bool close = false;
    for (const RawEntry& slot : table_->entries) {
        if (slot.IsFree())
            continue;
        if (IsExtendedType(slot.Type())) {
            ++links;
            continue;
        }
        links = 2;
        if (slot.Start() < gap)
            close = true;
    }
    if (links <= 1) {
        tableState_ = TableState::kEmptyEbr;
    } else if (!close) {
        tableState_ = TableState::kDistantEbr;
    }
}

}  // namespace Fdisk::Mbr
