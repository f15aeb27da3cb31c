/*
 * Decides whether a partition can be created in a free space, and which free space of a disk is
 * preferred for it.
 */
#include "disk_admin/holder/free_space_checks.h"

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "fdisk/ver2/align_by_locus.h"

bool too_small_for_partition(const holder& free_space) {
    const stddisk* disk = free_space.disk();
    if (disk == nullptr || free_space.start() > UINT32_MAX)
        return true;
    // The check above keeps this narrowing from cutting off high bits.
    auto start = static_cast<uint32_t>(free_space.start());
    if (!align32(Fdisk::AlignMode::kCylinderStartOrNext, start, disk->GetGeometry()))
        return true;
    // If alignment moves a start of 100 to 16065 and the last sector is 1099, nothing is left; a
    // start equal to the last sector still passes.
    return start > free_space.last() || free_space.size() == 0;
}

bool can_create_primary_here(const holder& free_space) {
    return free_space.is_plain() && free_space.disk() != nullptr &&
           free_space.disk()->primary_slot_free();
}

bool can_create_here(const holder& free_space) {
    return free_space.is_plain() && free_space.disk() != nullptr &&
           free_space.disk()->can_create() && !too_small_for_partition(free_space);
}

bool is_preferred_free_space(const holder& free_space) {
    if (!can_create_here(free_space))
        return false;
    for (const holder* h = free_space.disk()->holders().first(); h != nullptr; h = h->next_holder) {
        if (h == &free_space || !can_create_here(*h))
            continue;
        // The largest usable space wins, and among equal sizes the lowest start: of two 500-sector
        // spaces at 100 and 900, the one at 100.
        if (h->size() > free_space.size() ||
            (h->size() == free_space.size() && h->start() < free_space.start()))
            return false;
    }
    return true;
}
