#include "disk_admin/holder/holder_snapshots.h"

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_owner.h"
#include "disk_admin/holder/tree_iteration.h"

void take_free_space_snapshot(stddisk& disk) {
    // The volume pseudo-disk's snapshot holds the volumes of the last rescan, which the next
    // rescan reconciles its holders with; it has no free spaces.
    const holder_owner* owner = holder_owner_of(disk);
    if (owner != nullptr && owner->volume_disk() == &disk)
        return;
    holder_list& snapshot = disk.holder_snapshot();
    snapshot.delete_all();
    for (const holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_plain())
            snapshot.append(new holder(holder::plain_copy_t{}, *h));
    }
}

void da_take_free_space_snapshots() {
    for (stddisk* disk = da_next_disk(nullptr); disk != nullptr; disk = da_next_disk(disk)) {
        if (disk->present())
            take_free_space_snapshot(*disk);
    }
}

bool take_snapshot_holder(stddisk& disk, uint64_t start, uint64_t size, holder** out) {
    holder_list& snapshot = disk.holder_snapshot();
    for (holder* h = snapshot.first(); h != nullptr; h = h->next_holder) {
        if (!ranges_overlap(h->start(), h->size(), start, size))
            continue;
        snapshot.unlink(h);
        if (out != nullptr)
            *out = h;
        else
            delete h;
        return true;
    }
    return false;
}

void da_clear_use_marks() {
    for (stddisk* disk = da_next_disk(nullptr); disk != nullptr; disk = da_next_disk(disk)) {
        disk->set_in_use_mark(false);
        const auto clear = [](holder& h) { h.set_in_use_mark(false); };
        for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder)
            clear(*h);
        // Holders of the trees that no list holds (marked ones, the original tree) too.
        for (table_holder** root : {disk->current_table(), disk->original_table()}) {
            if (root != nullptr)
                for_each_tree_holder(*root, clear);
        }
    }
}
