#include "disk_admin/walker/refresh_holders.h"

#include <algorithm>
#include <vector>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/free_space_checks.h"
#include "disk_admin/holder/holder_query.h"
#include "disk_admin/holder/holder_references.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/types/partition_types.h"
#include "disk_admin/walker/bios_order.h"
#include "disk_admin/walker/drive_letters.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/table_trees.h"
#include "disk_admin/walker/walker_owner.h"
#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/mbr_type_classes.h"

namespace {

constexpr uint32_t kFirstLogicalNumber = 5;
constexpr da_letter_scheme kDosScheme = da_letter_scheme::kDosOrder;
constexpr da_letter_scheme kDosPrimaryScheme = da_letter_scheme::kDosPrimaries;

// Numbers the partitions of the disk's tree in walk order (and writes or compresses the tables
// as the flags say); answers the walk's write result.
Fdisk::Error number_partitions(stddisk& disk, uint32_t flags) {
    uint32_t counters[kPartitionNumbers] = {1, 1, 1};
    uint32_t order = 0;
    partition_walker walk(&disk, flags);
    do {
        walk.visit();
        holder* h = walk.current();
        if (walk.entry_type() == 0 || h == nullptr)
            continue;
        h->set_order(++order);
        if (is_extended_type(walk.entry_type()))
            continue;
        h->reset_letters();
        const bool hidden_empty = h->hide_code() == partition_entry::kHiddenEmpty;
        if (walk.table() != nullptr && walk.table()->parent() == nullptr) {
            h->set_number(0, walk.slot() + 1u);
            if (!hidden_empty) {
                h->take_number(1, counters);
                h->take_number(2, counters);
            }
            continue;
        }
        counters[0] = std::max(counters[0], kFirstLogicalNumber);
        h->take_number(0, counters);
        if (!hidden_empty) {
            if (walk.level_a() == 0)
                h->take_number(1, counters);
            if (walk.level_b() == 0)
                h->take_number(2, counters);
        }
        if (h->removal_mark() == 0)
            walk.count_logical();
    } while (walk.next());
    return walk.write_error();
}

struct occupied {
    uint64_t first;
    uint64_t last;
};

// Rebuilds the free-space holders of the disk from the gaps between its listed holders; answers
// whether some free space exists and whether one can hold a partition on a cylinder start.
// A space of the former list that comes back with the same start and size is put back as it is
// (its entry in `former` becomes null): its handle, held by the selection, a saved selection or
// a caller, still names it. Refreshes come often (every change of the walk disk makes one), and
// a handle that changed with each of them would lose the space a user chose.
struct free_space_result {
    bool any = false;
    bool fits = false;
};

holder* take_former_space(std::vector<holder*>& former, uint64_t start, uint64_t size) {
    for (holder*& space : former) {
        if (space != nullptr && space->start() == start && space->size() == size) {
            holder* kept = space;
            space = nullptr;
            return kept;
        }
    }
    return nullptr;
}

free_space_result rebuild_free_spaces(stddisk& disk, std::vector<holder*>& former) {
    std::vector<occupied> ranges;
    for (const holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (h->size() != 0)
            ranges.push_back({h->start(), h->last()});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const occupied& a, const occupied& b) { return a.first < b.first; });
    std::vector<occupied> merged;
    for (const occupied& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().last + 1 &&
            merged.back().last != UINT64_MAX) {
            merged.back().last = std::max(merged.back().last, range.last);
            continue;
        }
        if (!merged.empty() && merged.back().last == UINT64_MAX)
            continue;
        merged.push_back(range);
    }
    free_space_result result;
    const Fdisk::Geometry& geometry = disk.GetGeometry();
    for (size_t i = 0; i < merged.size(); ++i) {
        if (merged[i].last >= disk.GetLastSector())
            break;
        const uint64_t gap_first = merged[i].last + 1;
        const uint64_t gap_last =
            i + 1 < merged.size() ? merged[i + 1].first - 1 : disk.GetLastSector();
        if (gap_first > gap_last)
            continue;
        uint64_t aligned_first = gap_first;
        uint64_t aligned_last = gap_last;
        if (!Fdisk::AlignByLocus(Fdisk::AlignMode::kCylinderStartOrNextTrack, aligned_first,
                                 geometry) ||
            !Fdisk::AlignByLocus(Fdisk::AlignMode::kCylinderEndOrPrevious, aligned_last,
                                 geometry) ||
            aligned_first > aligned_last || aligned_last < gap_first)
            continue;
        const uint64_t length = aligned_last - gap_first + 1;
        holder* space = take_former_space(former, gap_first, length);
        if (space == nullptr)
            space = new holder(&disk, gap_first, length, 0, nullptr);
        disk.holders().insert_sorted(space);
        result.any = true;
        result.fits = result.fits || !too_small_for_partition(*space);
    }
    return result;
}

void set_creation_flags(stddisk& disk, const free_space_result& spaces, walker_owner& computer) {
    bool can_create = false;
    bool can_create_more = false;
    bool primary_slot_free = false;
    const table_holder* root = disk.current_root();
    if (root != nullptr && root->is_read() && spaces.any) {
        for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot) {
            const partition_entry& entry = root->entry(slot);
            const uint8_t type = entry.type();
            const bool extended = is_extended_type(type);
            if (type == 0 ||
                (!extended && entry.entry_holder != nullptr &&
                 entry.entry_holder->removal_mark() != 0) ||
                (extended && entry.logical_count == 0)) {
                can_create = true;
                primary_slot_free = true;
            } else if (extended) {
                can_create = true;
            } else if (Fdisk::IsFatOrNtfsType(type)) {
                can_create_more = true;
            }
        }
        if (!primary_slot_free)
            can_create_more = true;
    }
    if (!spaces.fits) {
        can_create = false;
        can_create_more = false;
    }
    disk.set_can_create(can_create);
    disk.set_can_create_more(can_create_more);
    disk.set_primary_slot_free(primary_slot_free);
    if (primary_slot_free || can_create)
        computer.set_can_create_somewhere(true);
}

// Schemes 0 and 5: the letters DOS gives, over the BIOS-visible disks in BIOS order.
void assign_dos_letters(const da_disk_list& disks) {
    uint8_t all_fat = kFirstLetter;
    uint8_t dos_primary = kFirstLetter;
    for (stddisk* disk : disks) {
        partition_walker walk(disk, partition_walker::kScratch);
        do {
            walk.visit();
            holder* h = walk.current();
            const uint8_t type = walk.entry_type();
            if (type == 0 || h == nullptr || is_extended_type(type) || !Fdisk::IsFatType(type))
                continue;
            h->assign_next_letter(kDosScheme, all_fat, 0);
            if (h->hide_code() == 0 && Fdisk::IsFat16ChsType(type) && walk.level_c() == 0)
                h->assign_next_letter(kDosPrimaryScheme, dos_primary, 0);
        } while (walk.next());
    }
}

}  // namespace

Fdisk::Error refresh_holders(walker_owner* computer, uint32_t flags, stddisk* disk) {
    if (computer == nullptr || !computer->refreshes_holders()) {
        da_refresh_holder_query();
        return {};
    }
    Fdisk::Error result;
    computer->set_can_create_somewhere(false);
    // A selected free space is deleted with its disk's list below and made anew; the selection
    // follows it to the new free space at the same start, so a walk of the disk's list goes on
    // from there instead of starting again at the first holder.
    da_held_holders& manager = da_manager_holders();
    for (stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk()) {
        // Only disks with a table tree are walked here; the volume pseudo-disk keeps its own.
        if (!d->present() || d->current_table() == nullptr)
            continue;
        const holder* selected = manager.current_holder;
        const bool selected_space = selected != nullptr && selected->is_plain() &&
                                    selected->disk() == d && d->holders().contains(selected);
        const uint64_t selected_start = selected_space ? selected->start() : 0;
        // The free spaces are taken out before the list is cleared, so that the rebuild can put
        // back those that did not change.
        std::vector<holder*> former;
        for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->is_plain())
                former.push_back(h);
        }
        for (holder* h : former) {
            d->holders().unlink(h);
            h->query_link = nullptr;
        }
        d->clear_holders();
        uint32_t disk_flags = flags;
        if (disk != nullptr && d != disk)
            disk_flags &= ~partition_walker::kCompress;
        if (disk == nullptr || d != disk)
            disk_flags &= ~partition_walker::kWrite;
        const Fdisk::Error written = number_partitions(*d, disk_flags);
        if (result.IsEmpty() && !written.IsEmpty())
            result = written;
        set_creation_flags(*d, rebuild_free_spaces(*d, former), *computer);
        if (selected_space) {
            holder* followed = nullptr;
            for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder) {
                if (h->is_plain() && h->start() == selected_start) {
                    followed = h;
                    break;
                }
            }
            // A selected space that is gone, with none at its start, leaves nothing selected
            // rather than a handle of a deleted holder.
            manager.current_holder = followed;
        }
        for (holder* gone : former)
            delete gone;
    }
    const da_disk_list disks = list_bios_visible(*computer);
    assign_dos_letters(disks);
    assign_drive_letters(*computer, disks);
    da_refresh_holder_query();
    return result;
}

Fdisk::Error refresh_disk(stddisk& disk) {
    Fdisk::Error first = refresh_holders(walker_owner_of(disk), partition_walker::kScratch, &disk);
    commit_table(disk);
    (void)refresh_holders(walker_owner_of(disk), partition_walker::kCompress, &disk);
    return first;
}
