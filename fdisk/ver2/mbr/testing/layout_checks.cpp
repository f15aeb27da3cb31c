/*
 * Walks a layout once, checks each record by itself and against the one before it, and returns a
 * message for the first rule broken. Records with an owner count as partitions, while those
 * without one are free space and are compared with the table's entries. The final count then shows
 * whether the layout lists as many partitions as the table holds.
 */
#include "fdisk/ver2/mbr/testing/layout_checks.h"

#include <algorithm>

namespace Fdisk::Mbr::Testing {

namespace {

std::string Where(const char* what, const Entry& e) {
    return std::string(what) + " at " + std::to_string(e.GetStart()) + " (" +
           std::to_string(e.GetCount()) + " sectors)";
}

// The sectors an entry of the table occupies: a link its table sector, a partition its sectors.
bool Overlaps(const Entry& used, uint64_t first, uint64_t last) {
    const uint64_t usedFirst = used.GetStart();
    // For a link only its table sector is taken, whatever count it carries.
    const uint64_t usedEnd = used.IsLink() ? usedFirst + 1 : used.End();
    // The used range excludes its end while last is included: an entry at 2048 with 100 sectors
    // ends at 2148, so free space may start at 2148. An empty entry overlaps nothing.
    return usedEnd > usedFirst && usedFirst <= last && usedEnd > first;
}

}  // namespace

std::string CheckLayout(const DiskTable& table, const std::vector<Entry>& layout) {
    const uint64_t lastSector = table.GetDevice().GetLastSector();
    const std::vector<Entry>& entries = table.GetEntries();
    size_t partitions = 0;
    // Entry 0 is left out here and in the overlap check below.
    for (size_t i = 1; i < entries.size(); ++i)
        partitions += entries[i].IsLink() ? 0 : 1;
    size_t listed = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
        const Entry& record = layout[i];
        if (i > 0 && record.GetStart() < layout[i - 1].GetStart())
            return Where("out of order", record);
        if (record.IsLink())
            return Where("link in the layout", record);
        if (record.GetOwner() != nullptr) {
            ++listed;
            continue;
        }
        if (record.GetType() != 0 || record.GetCount() == 0)
            return Where("free record of a type or empty", record);
        // The count is known to be non-zero here, so End() - 1 is the record's own last sector.
        const uint64_t last = record.End() - 1;
        if (record.GetStart() == 0 || last > lastSector || last > 0xFFFFFFFFu)
            return Where("free record outside the disk or beyond 32 bits", record);
        for (size_t j = 1; j < entries.size(); ++j) {
            if (Overlaps(entries[j], record.GetStart(), last))
                return Where("free record", record) + " over " + Where("entry", entries[j]);
        }
    }
    if (listed != partitions)
        return "the layout lists " + std::to_string(listed) + " of " + std::to_string(partitions) +
               " partitions";
    return std::string();
}

}  // namespace Fdisk::Mbr::Testing
