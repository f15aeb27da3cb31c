// Fdisk::Mbr::DiskTable: the MBR partition table of one disk in memory: the image of sector 0, the
// list of every entry of the MBR and of its chain of extended boot records, sorted by first
// sector, and the disk's sector device. Load reads it and mends a damaged or loose chain in
// memory, GetLayout lays the partitions and the free gaps between them out in disk order, and
// Commit writes the table sectors that changed. Edits work on the list and the table images; a
// table can be copied (deeply) and swapped, so that an edit can run on a copy.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <vector>

#include "fdisk/ver2/geometry.h"
#include "fdisk/ver2/mbr/entry.h"
#include "fdisk/ver2/mbr/error.h"
#include "fdisk/ver2/mbr/table_sector.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Mbr {

class DiskTable {
public:
    // An empty table over the device (not owned); nothing is read.
    explicit DiskTable(SimpleDisk& device);
    DiskTable(const DiskTable& other);
    DiskTable& operator=(const DiskTable& other);
    void swap(DiskTable& other) noexcept;
    friend void swap(DiskTable& a, DiskTable& b) noexcept { a.swap(b); }

    // Reads sector 0 and the chain, sorts the entries, drops the links that lead back into the
    // chain and repairs it (the repairs are written by Commit). Returns the error, never throws
    // for a table problem; failures of the device are also traced. A failed load leaves the table
    // empty.
    [[nodiscard]] Error Load();
    // Sector 0 into the image: kSectorZeroIo when it cannot be read, kNoMbr without signature.
    void ReadSectorZero();
    // The image to sector 0 (beyond its first 512 bytes the sector keeps what it held).
    void WriteSectorZero();
    // The table of a blank disk: an image with only the signature and the holder of sector 0.
    // Nothing is marked to be written.
    void InitEmpty();
    // Writes every table marked dirty, sector 0 first, then the image when it is marked. Write
    // failures are raised (kTableIo, kSectorZeroIo); what was written before stays written.
    [[nodiscard]] Error Commit();

    // The data partitions and the free gaps between them, in disk order (see layout.cpp).
    std::vector<Entry> GetLayout() const;

    // Edits of the table (edit_*.cpp). They work on the list and the table images and mark the
    // tables that must be written; nothing is written before Commit. Each edit is whole or not
    // at all: one that fails raises its error and leaves the table as it was. Sectors and counts
    // must fit the 32-bit fields of an entry (kDoesNotFit otherwise). Partitions begin on a
    // track start (with begin alignment the one after the requested sector, unless that is a
    // cylinder start) and end on a cylinder end; an EBR begins on a cylinder start and its
    // logical partition one track later.
    //
    // A new data partition of the type (not 0, not an extended type), primary or logical; its
    // entry as it stands in the list.
    Entry CreateEntry(uint64_t first, uint64_t count, bool primary, uint32_t type,
                      bool beginAligned);
    Entry CreatePrimary(uint64_t first, uint64_t count, uint32_t type, bool beginAligned);
    // A logical partition with its EBR, linked into the chain; the extended partition is made
    // when the disk has none.
    Entry CreateLogical(uint64_t first, uint64_t count, uint32_t type, bool beginAligned);
    // Removes the data partition that begins at first; true when that left its EBR empty (the
    // chain was then repaired).
    bool DeleteEntry(uint64_t first);
    // The partition's logical type (not 0, not an extended type); true.
    bool ChangeType(uint64_t first, uint32_t type);
    Entry SetHiddenMode(uint64_t first, HiddenMode mode);
    // Makes a primary partition logical or a logical one primary, re-created with begin
    // alignment; status byte and hidden mode go with it (a hidden mode the MBR refuses is
    // dropped).
    Entry ConvertEntry(uint64_t first, bool primary);
    // Moves the partition to newFirst with newCount sectors, re-created with begin alignment and
    // with its status byte and hidden mode (a hidden mode the MBR refuses is dropped); when
    // newFirst is its own first sector, it is resized where it stands. The arguments receive the
    // first sector and the count it has then.
    Entry MoveEntry(uint64_t first, uint64_t& newFirst, uint64_t& newCount);
    // Writes the entry into its own slot of the table that holds it.
    void PutBack(Entry& e);

    // Forgets the table: the image of sector 0 becomes 512 zero bytes, marked to be written, and
    // the list is emptied. Commit then writes those zeros (the rest of a larger sector stays as
    // it was) and nothing else: boot code, disk signature and table are gone from sector 0, and
    // the EBRs are no longer reached by anything. An erased table has no layout and takes no
    // edits.
    void Erase();

    // Unlinks empty EBRs and moves EBRs that lie a cylinder or more before their partition; the
    // changed tables are marked to be written. References into the list do not survive it.
    void Repair();
    // Moves every entry of the chain based at oldBase onto newBase.
    void Rebase(uint64_t oldBase, uint64_t newBase);
    // Moves the EBR at index ebr to sector first, keeping its region's end.
    void MoveEbr(size_t ebr, uint64_t first);
    // The end (exclusive) of what an extended entry describes: for the extended partition the end
    // of the chain's last logical partition, for a link the end of its EBR's logical partition;
    // the entry's own end when it describes none.
    uint64_t RegionEnd(const Entry& extended) const;

    // Marks the MBR's table to be written, and the whole image of sector 0 when flag is set (the
    // image's mark is cleared otherwise).
    void MarkDirty(bool flag);

    // The entry whose table holds e: the holder for an entry of the MBR, else the entry of an
    // extended type that begins at e's table sector; null when there is none.
    Entry* FindHolder(const Entry& e);
    // The first entry after the holder whose extent ends beyond sector x (a link's extent is its
    // table sector, any other entry's its sectors); GetEntries().size() when none does.
    size_t FindCovering(uint64_t x) const;
    // The first entry after the holder that is not a link and begins at x; size() when none.
    size_t FindAt(uint64_t x) const;

    SimpleDisk& GetDevice() const { return *device_; }
    const Geometry& GetGeometry() const { return device_->GetGeometry(); }
    // The last sector that a CHS address reaches: the end of cylinder min(highest, 1023). A device
    // without geometry reaches none (0).
    uint64_t GetChsLimit() const;
    // Whether the MBR carried a valid hidden-type block when it was read.
    bool MbrHadValidBlock() const;

    const TableSector& GetImage() const { return image_; }
    bool IsImageDirty() const { return imageDirty_; }
    const std::vector<Entry>& GetEntries() const { return entries_; }
    std::vector<Entry>& Entries() { return entries_; }
    // The holder of sector 0, first in the list of a loaded or initialised table.
    Entry& Holder() {
        assert(!entries_.empty());
        return entries_.front();
    }

    // One table sector: read (kTableIo with the device's error as cause, kNoTableSignature), and
    // written: for sector 0 the image with the table put in and the rest of the sector as it
    // was, for an EBR zeros with the table.
    TableSector ReadTableSector(uint64_t sector);
    void WriteTableSector(uint64_t sector, const TableImage& table);

    // The holder of sector 0: first 0, the disk's sectors, type 0x05, MBR level, no table yet.
    Entry MakeHolder();

private:
    // Runs an edit on a copy, which takes this table's place when the edit returns.
    template <typename Edit>
    auto OnCopy(Edit edit) {
        DiskTable copy(*this);
        auto result = edit(copy);
        swap(copy);
        Rehome(result);
        return result;
    }
    // An entry handed out by an edit belongs to this table, not to the copy it was made on.
    void Rehome(Entry& e) {
        if (e.owner_ != nullptr)
            e.owner_ = this;
    }
    static void Rehome(bool) {}
    // The edits themselves (on the table they are called on; what they did before a failure
    // stays done) and their parts.
    Entry DoCreateEntry(uint64_t first, uint64_t count, bool primary, uint32_t type,
                        bool beginAligned, int32_t slot);
    Entry DoCreatePrimary(uint64_t first, uint64_t count, uint32_t type, bool beginAligned,
                          int32_t slot);
    Entry DoCreateLogical(uint64_t first, uint64_t count, uint32_t type, bool beginAligned);
    Entry CreateExtended(size_t next, uint64_t first, uint64_t count, uint32_t type);
    Entry MakeEbr(uint64_t first, uint64_t count, Entry& predecessor, Entry& linked);
    Entry MakeLogical(uint64_t first, uint64_t count, uint32_t type, uint64_t base);
    bool DoDeleteEntry(uint64_t first);
    bool RemoveEntry(uint64_t first);
    Entry DoSetHiddenMode(uint64_t first, HiddenMode mode);
    Entry DoConvertEntry(uint64_t first, bool primary);
    Entry DoMoveEntry(uint64_t first, uint64_t& newFirst, uint64_t& newCount);
    Entry Resize(size_t index, uint64_t count);
    // Gives the re-created partition at first the status byte and hidden mode of the old one.
    Entry CarryOver(const Entry& old, uint64_t first);
    // The index of the data partition at first; none: kNoPartitionAt.
    size_t IndexAt(uint64_t first, uint64_t tag) const;
    // The extended partition of the chain based at base; null when there is none.
    Entry* FindExtended(uint64_t base);
    // The first sectors of the primary partitions that lie inside an extended partition.
    std::vector<uint64_t> PrimariesInExtended() const;
    // Refuses (kOverlap) an edit after which a primary partition lies in an extended partition
    // that did not lie there in the table before.
    void CheckExtendedClear(const DiskTable& before) const;

    // Points every entry of the list at this table.
    void Adopt();
    // The device's sector size, refused (kNotSupported) when a table sector does not fit it.
    uint32_t SectorBytes(uint64_t tag) const;
    // Reads sector 0 whole into buffer (the device's error is returned).
    [[nodiscard]] Error ReadWholeSectorZero(std::vector<uint8_t>& sector);
    // Sector 0 from an image and the rest of the sector as read; reads the sector first when the
    // rest is not known.
    std::vector<uint8_t> SectorZeroBytes(const TableSector& image);
    void WriteSector(uint64_t sector, const std::vector<uint8_t>& bytes, uint64_t tag,
                     uint32_t code);
    // Clears the links that the walk dropped because they lead back to an EBR already reached.
    void ClearLoopLinks(const std::vector<std::pair<uint64_t, int32_t>>& links);
    // One walk of the repairs over the list; true when it removed or moved an EBR.
    bool RepairWalk();
    // Runs one repair on a copy of the table, which takes this table's place when the repair
    // did something (it answers true), could be expressed and reads back as it stands.
    bool TryRepair(const std::function<bool(DiskTable&)>& repair);
    // Whether the tables as a commit would leave them walk to exactly this list (see
    // readback.cpp).
    bool ReadsBack() const;
    void RemoveEmptyEbr(size_t index);
    // True when it moved the EBR.
    bool MoveDistantEbr(size_t index);

    SimpleDisk* device_;
    TableSector image_;
    // Sector 0 beyond its first 512 bytes as read; unknown until sector 0 is read.
    std::vector<uint8_t> imageTail_;
    bool tailKnown_ = false;
    std::vector<Entry> entries_;
    bool imageDirty_ = false;
};

}  // namespace Fdisk::Mbr
