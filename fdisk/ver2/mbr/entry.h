// Fdisk::Mbr::Entry: one entry of a disk's MBR table, as it stands or will stand in the table that
// holds it: the 16 raw bytes and what they mean on this disk (absolute first sector, the table
// that holds it, the chain's base sector, the real type behind a hidden one). Entries of an
// extended type and the holder of sector 0 also carry their own table (the 86 bytes the system
// keeps of a table sector) and write it. Entries are values; the disk table keeps them in a list.
#pragma once

#include <cstdint>
#include <optional>

#include "fdisk/ver2/mbr/hidden_mode.h"
#include "fdisk/ver2/mbr/table_sector.h"

namespace Fdisk::Mbr {

class DiskTable;
class ChainWalker;

// The state of an entry's own table.
enum class TableState : int32_t {
    kNormal = 0,
    kEmptyEbr = 1,    // neither a data partition nor more than one link
    kDistantEbr = 2,  // its data partition begins a cylinder and a track or more after it
};

class Entry {
public:
    // A free record: no owner, type 0, nothing at sector 0.
    Entry() = default;

    // Decodes an entry read from a table. recorded is the byte of the table's hidden-type block
    // for the entry's slot when the block is valid, else 0.
    static Entry FromRaw(DiskTable* owner, const RawEntry& raw, uint8_t recorded);
    // A fresh visible entry of type 0 in no slot and without a table; its CHS fields follow
    // first and count. Without owner (the free records of a layout) it has no CHS fields. A count
    // beyond 32 bits raises kDoesNotFit.
    static Entry Init(DiskTable* owner, uint64_t first, uint64_t count);

    // The logical type: the real type, also while hidden. 256 or more raises kBadType (the value
    // is kept); the type byte then follows the hidden mode and the CHS-limit variant.
    void SetType(uint32_t type);
    // Refuses (kHiddenRefused) an entry of the MBR when the MBR had no valid hidden-type block
    // when it was read; the type byte changes, the block is written at the next PutEntry.
    void SetHiddenMode(HiddenMode mode);
    // The absolute first sector and the count; both update the CHS fields and the type variant.
    void SetStart(uint64_t first);
    void SetCount(uint64_t count);
    // Marks an entry of the MBR (the CHS-limit typing applies to those) and adjusts the type.
    void SetMbrLevel(bool mbrLevel);
    // The entry's start field: relative to its table or its chain as its place requires. A value
    // beyond 32 bits raises kDoesNotFit.
    void SetStartField(uint64_t field);
    // Moves the entry onto another chain base; an extended entry re-expresses its start field
    // and the links of its table against it (kDoesNotFit when one would lie behind the base).
    void Rebase(uint64_t newBase);

    // The status byte (the boot indicator); nothing else depends on it.
    void SetStatus(uint8_t status) { raw_.SetStatus(status); }
    void SetTableSector(uint64_t sector) { tableSector_ = sector; }
    void SetBase(uint64_t base) { base_ = base; }
    void SetSlot(int32_t slot) { slot_ = slot; }
    void SetDirty(bool dirty) { dirty_ = dirty; }

    // Writes the CHS addresses of the first and last sector into the raw entry and adjusts the
    // type for the CHS limit. Nothing without owner.
    void UpdateChs();
    // An entry of the MBR that ends above the disk's CHS limit takes the LBA variant of its type
    // (0x05 to 0x0F, 0x0B to 0x0C, 0x04 to 0x0E); every other entry takes the CHS variant.
    void AdjustTypeForChs();

    // This entry's own table, at its first sector.
    void ReadTable();
    void ParseTable(const TableSector& sector);
    void WriteTable();
    void InitTable();
    // Records e into a slot of this entry's table (-1: the first free slot for it) with its byte of
    // the hidden-type block; e takes the slot and this table's sector. No free slot: kNoFreeSlot.
    void PutEntry(Entry& e, int32_t slot);
    // Empties a slot of this entry's table as PutEntry would record an empty entry.
    void ClearSlot(int32_t slot);
    void ComputeTableState();

    DiskTable* GetOwner() const { return owner_; }
    const RawEntry& GetRaw() const { return raw_; }
    uint64_t GetStart() const { return start_; }
    uint64_t GetCount() const { return raw_.Count(); }
    uint64_t GetStartField() const { return raw_.Start(); }
    uint64_t End() const { return start_ + GetCount(); }
    uint64_t GetTableSector() const { return tableSector_; }
    bool IsMbrLevel() const { return mbrLevel_; }
    uint64_t GetBase() const { return base_; }
    int32_t GetSlot() const { return slot_; }
    bool IsDirty() const { return dirty_; }
    TableState GetTableState() const { return tableState_; }
    HiddenMode GetHiddenMode() const { return hiddenMode_; }
    uint32_t GetType() const { return type_; }
    bool IsBlockValid() const { return blockValid_; }
    const std::optional<TableImage>& GetTable() const { return table_; }

    bool IsExtended() const;
    // An extended entry away from sector 0: it describes a table, never a partition of its own.
    bool IsLink() const;

private:
    friend class DiskTable;
    friend class ChainWalker;

    void ApplyHiddenMode();
    // The last sector the entry covers; its first when it counts nothing.
    uint64_t LastSector() const;

    DiskTable* owner_ = nullptr;  // not owned
    RawEntry raw_;
    uint64_t start_ = 0;
    uint64_t tableSector_ = 0;
    bool mbrLevel_ = false;
    uint64_t base_ = 0;
    int32_t slot_ = -1;
    bool dirty_ = false;
    TableState tableState_ = TableState::kNormal;
    HiddenMode hiddenMode_ = HiddenMode::kVisible;
    uint32_t type_ = 0;
    bool blockValid_ = false;
    std::optional<TableImage> table_;
};

// The slot of a table that a new entry takes: the first free one in the order 0, 1, 2, 3 for a data
// entry and 1, 2, 3, 0 for an extended entry or one of type 0; -1 when none is free.
int32_t FindFreeSlot(const TableImage& table, const Entry& e);
// Records e's real type in the slot's byte of the table's hidden-type block when its type byte
// does not show it (0 otherwise) and seals the block.
void StoreHiddenType(TableImage& table, const Entry& e, int32_t slot);

// True for the types with a hidden variant (the type with 0x10 added).
bool HasHiddenVariant(uint32_t type);

}  // namespace Fdisk::Mbr
