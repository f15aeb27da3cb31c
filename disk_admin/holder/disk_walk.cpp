/*
 * Walks the disks of all holder owners as one sequence; the lookup and the table re-reading are
 * both loops over da_next_disk.
 */
#include "disk_admin/holder/disk_walk.h"

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder_owner.h"

stddisk* da_next_disk(const stddisk* disk) {
    holder_owner* owner = first_holder_owner();
    if (disk != nullptr) {
        if (disk->next_disk() != nullptr)
            return disk->next_disk();
        owner = holder_owner_of(*disk);
        if (owner == nullptr)
            return nullptr;
        // The current owner's list is used up, so the search starts at the one after it; the loop
        // below skips owners without disks.
        owner = owner->next_owner();
    }
    for (; owner != nullptr; owner = owner->next_owner()) {
        if (owner->first_disk() != nullptr)
            return owner->first_disk();
    }
    return nullptr;
}

stddisk* da_find_disk(uint32_t serial_id) {
    // Id 0 never matches, even if a disk reports it.
    if (serial_id == 0)
        return nullptr;
    for (stddisk* disk = da_next_disk(nullptr); disk != nullptr; disk = da_next_disk(disk)) {
        if (disk->serial_id() == serial_id)
            return disk;
    }
    return nullptr;
}

void da_reread_partition_tables() {
    for (stddisk* disk = da_next_disk(nullptr); disk != nullptr; disk = da_next_disk(disk))
        (void)disk->reread_partition_table();
}
