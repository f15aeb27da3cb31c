// The check that a repaired table reads back as it stands in memory: the walk of the chain is run
// over the tables a commit would leave on the disk, served from memory, and must yield the list.
#include <algorithm>
#include <cstring>
#include <map>

#include "fdisk/ver2/mbr/chain_walker.h"
#include "fdisk/ver2/mbr/disk_table.h"

namespace Fdisk::Mbr {

namespace {

constexpr uint64_t kTagNotATable = 0x6D62725242000001ull;

// The disk as a commit of a table would leave it, as far as the walk of its chain reads it: sector
// 0 and the sector of every EBR of the list, each with the table the list holds for it. Any other
// sector is one the chain did not reach when it was read, and cannot be read here.
class CommittedTables : public SimpleDisk {
public:
    explicit CommittedTables(const DiskTable& table) {
        SetSectorSize(table.GetDevice().GetSectorSize());
        SetLastSector(table.GetDevice().GetLastSector());
        CopyGeometry(table.GetDevice());
        for (const Entry& e : table.GetEntries()) {
            if (e.GetTable() && (e.GetStart() == 0 || e.IsExtended()))
                tables_.emplace(e.GetStart(), *e.GetTable());
        }
    }

    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        const auto it = tables_.find(first);
        if (operation != kRead || count != 1 || it == tables_.end())
            return Fdisk::Error(kTagNotATable, Codes::kTableIo);
        TableSector sector;
        sector.table = it->second;
        std::memset(buffer, 0, GetSectorSize());
        sector.ToBytes(static_cast<uint8_t*>(buffer));
        return Error();
    }

private:
    std::map<uint64_t, TableImage> tables_;
};

// What a reader of the disk sees of an entry: where it lies, the table and slot that hold it, its
// bytes, its type and the table it holds.
bool SameEntry(const Entry& a, const Entry& b) {
    return a.GetStart() == b.GetStart() && a.GetTableSector() == b.GetTableSector() &&
           a.GetSlot() == b.GetSlot() && a.GetRaw() == b.GetRaw() &&
           a.IsMbrLevel() == b.IsMbrLevel() && a.GetBase() == b.GetBase() &&
           a.GetType() == b.GetType() && a.GetHiddenMode() == b.GetHiddenMode() &&
           a.GetTable() == b.GetTable();
}

}  // namespace

bool DiskTable::ReadsBack() const {
    CommittedTables committed(*this);
    DiskTable reader(committed);
    std::vector<Entry> walked;
    try {
        ChainWalker walker(reader);
        for (; !walker.AtEnd(); walker.Advance())
            walked.push_back(walker.Current());
        // A link back into the chain would be cut by the next load, which changes a table.
        if (!walker.GetLoopLinks().empty())
            return false;
    } catch (const Common::Error&) {
        // The chain now reaches a sector it did not reach when it was read.
        return false;
    }
    std::stable_sort(walked.begin(), walked.end(),
                     [](const Entry& a, const Entry& b) { return a.GetStart() < b.GetStart(); });
    return std::equal(walked.begin(), walked.end(), entries_.begin(), entries_.end(), SameEntry);
}

}  // namespace Fdisk::Mbr
