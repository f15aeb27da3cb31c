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
    // did something (it answers true) and could be expressed.
    bool TryRepair(const std::function<bool(DiskTable&)>& repair);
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
