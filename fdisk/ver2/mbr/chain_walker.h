// Fdisk::Mbr::ChainWalker: walks every entry of a disk's MBR and of its chain of extended boot
// records, reading each table once: the holder of sector 0 first, then the entries in the order
// their tables are reached. An entry whose first sector was already reached is dropped, which ends
// loops in the chain and entries shared by two tables.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "fdisk/ver2/mbr/entry.h"

namespace Fdisk::Mbr {

class DiskTable;

class ChainWalker {
public:
    // Reads the MBR and the tables its extended entries name. A table that cannot be read, or
    // carries no signature, is raised as kNoMbr with that error as cause.
    explicit ChainWalker(DiskTable& table);

    Entry& Current() { return queue_.front(); }
    // Goes on to the next entry, reading its table when it is an extended one (read errors are
    // raised as they come).
    void Advance();
    bool AtEnd() const { return queue_.empty(); }

    // The links of an EBR that were dropped because they lead to a sector already reached:
    // (first sector of the EBR that holds the link, slot).
    const std::vector<std::pair<uint64_t, int32_t>>& GetLoopLinks() const { return loopLinks_; }

private:
    // Queues the entries of holder's table (relative start r, base b, MBR level m of the holder).
    void ScanTable(const Entry& holder, uint64_t relativeStart, uint64_t base, bool mbrLevel);
    // Records a first sector; false when it was reached before.
    bool Reach(uint32_t first);

    DiskTable& table_;
    std::deque<Entry> queue_;
    std::vector<uint32_t> seen_;  // sorted
    std::vector<std::pair<uint64_t, int32_t>> loopLinks_;
};

}  // namespace Fdisk::Mbr
