/*
 * Lists the sectors of a disk that either no volume covers or its partition tables take up. The
 * public query picks one of two collectors: one sweeps the holder list with a cursor, the other
 * walks the original tree with a scratch walker. The total is the same query with its lengths
 * added up.
 */
#include "disk_admin/walker/sector_ranges.h"

#include <algorithm>

#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/walker/partition_walker.h"

namespace {

std::vector<sector_range> free_gaps(const stddisk& disk) {
    std::vector<sector_range> gaps;
    uint64_t cursor = 0;
    for (const holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (!h->is_volume() || h->size() == 0)
            continue;
        // With volumes on sectors 63 to 99 and 200 to 299 of a disk ending at 399, the gaps are
        // {0, 63}, {100, 100} and {300, 100}.
        if (h->start() > cursor)
            gaps.push_back({cursor, h->start() - cursor});
        // The maximum keeps the cursor from moving back when a volume lies inside an earlier one.
        // The list must be ordered by start, or a gap could cover a volume listed later.
        cursor = std::max(cursor, h->last() + 1);
    }
    if (cursor <= disk.GetLastSector())
        gaps.push_back({cursor, disk.GetLastSector() - cursor + 1});
    return gaps;
}

std::vector<sector_range> table_sectors(stddisk& disk, bool skip_extended) {
    std::vector<sector_range> ranges;
    table_holder** original = disk.original_table();
    if (original == nullptr || *original == nullptr)
        return ranges;
    // A disk without tracks still has its MBR.
    const uint64_t track = std::max<uint64_t>(disk.GetSectorsPerTrack(), 1);
    partition_walker walk(&disk, partition_walker::kScratch, original);
    do {
        walk.visit();
        const holder* h = walk.current();
        // In a do-while loop, continue still evaluates walk.next(), so skipped entries do not
        // stall the walk.
        if (walk.entry_type() == 0 || h == nullptr || !h->is_table())
            continue;
        // The root's range already covers the whole first track, so a table starting inside it is
        // not added again.
        if (walk.on_root())
            ranges.push_back({0, track});
        else if (!skip_extended && h->start() >= track)
            ranges.push_back({h->start(), 1});
    } while (walk.next());
    return ranges;
}

}  // namespace

std::optional<std::vector<sector_range>> sector_ranges(stddisk& disk, bool free_mode,
                                                       bool skip_extended) {
    // No value differs from an empty list, which a plain disk gives when it has no gaps or no
    // original tree.
    if (dynamic_cast<plain_disk*>(&disk) == nullptr)
        return std::nullopt;
    return free_mode ? free_gaps(disk) : table_sectors(disk, skip_extended);
}

uint64_t sector_ranges_total(stddisk& disk, bool free_mode, bool skip_extended) {
    uint64_t total = 0;
    if (const auto ranges = sector_ranges(disk, free_mode, skip_extended)) {
        for (const sector_range& range : *ranges)
            total += range.length;
    }
    return total;
}
