/*
 * Brings a computer's disks, holders and volumes into line with what changed since the last call.
 * update takes the pending bits, lets discover_disks find new and gone disks, then re-reads each
 * present disk to which bind_records could bind a change record. Refreshes, commits and snapshots
 * follow, in that order, because each builds on the tables left by the one before. add_new_disks
 * is the discovery half; it passes gone disks on to update through kStateGone. Change records and
 * state flags are shared with threads that report changes, so the DA lock is held briefly around
 * them and not during a walk.
 */
#include "disk_admin/computer/computer_update.h"

#include <vector>

#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/disk/da_lock.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_snapshots.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/bios_order.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/table_trees.h"

namespace {

// The partitions of a tree (not its tables).
std::vector<holder*> partitions_of(table_holder* root) {
    // The pointers belong to the tree and die with it, so reread_disk finishes matching before it
    // discards the old tables.
    std::vector<holder*> found;
    for_each_tree_holder(root, [&](holder& h) {
        if (!h.is_table())
            found.push_back(&h);
    });
    return found;
}

// Under the DA lock: binds the computer's change records that concern the disk; true when one
// was bound. A volume record is bound to the range of the original tree's holder whose handler
// has the volume number.
bool bind_records(da_computer& computer, stddisk& disk) {
    const da_lock_scope lock;
    bool bound = false;
    const uint32_t number = disk.disk_number();
    for (change_record& r : computer.change_records()) {
        // A bound record is skipped, so it names one disk only, and the records that reread_disk
        // adds, which arrive bound, do not cause another re-read by themselves.
        if (r.disk != nullptr)
            continue;
        // A record with a disk number is matched by that number alone and keeps its own range;
        // only volume records take the range of a holder.
        if (r.disk_number != 0) {
            if (number != 0 && r.disk_number == number) {
                r.disk = &disk;
                bound = true;
            }
            continue;
        }
        if (r.volume_number == 0 || disk.original_table() == nullptr)
            continue;
        for (holder* h : partitions_of(*disk.original_table())) {
            if (h->volume() != nullptr && h->volume()->disk_number() == r.volume_number) {
                r.disk = &disk;
                r.first = h->start();
                r.count = h->size();
                bound = true;
                break;
            }
        }
    }
    return bound;
}

// Drops the records bound to the disk: the disk is re-read for them.
void drop_bound_records(da_computer& computer, const stddisk& disk) {
    const da_lock_scope lock;
    // Records that still have no disk stay, among them any that another thread appended after the
    // binding.
    computer.change_records().remove_if([&](const change_record& r) { return r.disk == &disk; });
}

// Re-reads a disk whose records were bound; true when its tables changed.
bool reread_disk(da_computer& computer, stddisk& disk) {
    table_holder** current = disk.current_table();
    table_holder** original = disk.original_table();
    if (current == nullptr || original == nullptr)
        return false;
    disk.clear_holders();
    // The old tree is set aside, not freed, so that the walk builds a separate one to compare with
    // and the old one can be put back.
    table_holder* saved = *current;
    *current = nullptr;
    disk.set_scheme_code(0xBB);
    walk_disk(disk);

    if (same_structure(disk) && disk.pending_state_unchanged()) {
        // Nothing changed: the fresh tree goes and the old one returns, so holder pointers and ids
        // that callers keep stay valid.
        destroy_tree(disk, *current);
        *current = saved;
        return false;
    }

    // Partitions that are still there keep their ids; a partition that went away reports its
    // volume as changed.
    const std::vector<holder*> fresh = partitions_of(*current);
    for (holder* old : partitions_of(*original)) {
        holder* match = nullptr;
        for (holder* h : fresh) {
            // Type, start and size must all agree. A partition of type 7 at 10240 that shrank from
            // 8192 to 4096 sectors counts as gone, and its successor keeps its new id.
            if (h->type() == old->type() && h->start() == old->start() &&
                h->size() == old->size()) {
                match = h;
                break;
            }
        }
        if (match != nullptr) {
            match->set_id(old->id());
            continue;
        }
        if (old->volume() == nullptr)
            continue;
        const uint32_t volume_number = old->volume()->disk_number();
        if (volume_number == 0)
            continue;
        const da_lock_scope lock;
        // The record is bound and given its range here because the old tree is discarded below,
        // after which bind_records could no longer find the volume in it.
        computer.change_records().push_back({0, volume_number, &disk, old->start(), old->size()});
    }

    table_holder* fresh_root = *current;
    *current = saved;
    // discard_tables works on the trees the disk holds at that moment, so the old root is back in
    // place for it and the fresh root goes in only afterwards.
    discard_tables(disk);
    *current = fresh_root;
    disk.set_state_flags(disk.state_flags() & ~stddisk::kStateKeepSnapshot);
    return true;
}

}  // namespace

uint32_t update(da_computer* computer, uint32_t flags) {
    if (computer == nullptr)
        return 0;
    // Taken before the test for blocking, so changes marked while the update is blocked are used
    // up and do not start a discovery later.
    const uint32_t pending = computer->take_pending_changes();
    if (computer->update_blocked() != 0)
        return 0;

    uint32_t answer = 0;
    if ((pending & da_computer::kDisksChanged) != 0) {
        if (computer->discover_disks(flags))
            answer |= kUpdateDisksChanged;
        // Asked again because discovery itself may have blocked the update; what it found is still
        // reported.
        if (computer->update_blocked() != 0)
            return answer;
    }

    bool changed = false;
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        uint32_t state = 0;
        {
            const da_lock_scope lock;
            state = disk->state_flags();
        }
        if ((state & stddisk::kStateGone) != 0) {
            discard_tables(*disk);
            disk->set_present(false);
            answer |= kUpdateVolumesChanged;
            changed = true;
            continue;
        }
        if (!bind_records(*computer, *disk) || !disk->present())
            continue;
        // Must come before the re-read: reread_disk adds records bound to this same disk, and
        // dropping later would lose them.
        drop_bound_records(*computer, *disk);
        if (reread_disk(*computer, *disk)) {
            answer |= kUpdateDisksChanged | kUpdateVolumesChanged;
            changed = true;
        }
    }

    // A gone disk sets only the volumes bit, so it leads to a refresh and a rescan but not to the
    // commit below.
    const bool disks_changed = (answer & kUpdateDisksChanged) != 0;
    const bool volumes_pending = (pending & da_computer::kVolumesChanged) != 0;
    if (disks_changed || changed || volumes_pending) {
        (void)refresh_holders(computer, 0, nullptr);
        if (computer->rescan_volumes())
            answer |= kUpdateVolumesChanged;
    }

    if (disks_changed) {
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (disk->present())
                commit_table(*disk);
        }
        (void)refresh_holders(computer, 1, nullptr);
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (disk->present() && (disk->state_flags() & stddisk::kStateKeepSnapshot) == 0)
                take_free_space_snapshot(*disk);
        }
    }
    return answer;
}

bool add_new_disks(plain_computer* computer, uint32_t flags,
                   da_volume_disk_maker make_volume_disk) {
    if (computer == nullptr)
        return false;
    if (computer->probe_state() < plain_computer::kProbed) {
        // Only state 0 starts a probe; a state between 0 and kProbed answers false without
        // starting another.
        if (computer->probe_state() == 0 && !computer->probe(flags))
            return false;
        if (computer->probe_state() < plain_computer::kProbed)
            return false;
    }

    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk == computer->volume_disk() || !disk->is_gone())
            continue;
        disk->forget_device();
        const da_lock_scope lock;
        // The disk stays in the list; update sees this flag in its loop and discards the tables.
        // This runs before the count is asked, so gone disks are marked even when the count fails
        // or is 0.
        disk->set_state_flags(disk->state_flags() | stddisk::kStateGone);
    }

    uint32_t count = 0;
    if (!computer->disk_count(&count) || count == 0)
        return false;

    stddisk* volume_disk = computer->volume_disk();
    // Out of the list while disks are added, so that last_disk is a numbered disk; no return may
    // come before it is appended again.
    if (volume_disk != nullptr)
        computer->unlink_disk(volume_disk);

    bool added = false;
    const bool device_order = computer->has_option(da_computer_option::kDeviceOrderInsert);
    for (uint32_t number = 1; number <= count; ++number) {
        bool present = false;
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (disk->disk_number() == number) {
                present = true;
                break;
            }
        }
        if (present)
            continue;
        stddisk* disk = computer->create_disk(number);
        // The number stays missing from the list, so the next discovery tries it again.
        if (disk == nullptr)
            continue;
        added = true;
        if (!device_order) {
            computer->append_disk(disk);
            continue;
        }
        // Behind the last disk that precedes the new one, always with the ranks that put SCSI
        // first; at the front when none does.
        stddisk* after = computer->last_disk();
        while (after != nullptr && !device_order_precedes(*after, *disk, false))
            after = after->prev_disk();
        computer->insert_disk_after(disk, after);
    }

    if ((flags & kDiscoverVolumeDisk) != 0 && volume_disk == nullptr &&
        make_volume_disk != nullptr) {
        volume_disk = make_volume_disk(*computer);
        computer->set_volume_disk(volume_disk);
    }
    if (volume_disk != nullptr)
        computer->append_disk(volume_disk);
    // Making the volume pseudo-disk alone does not count as adding a disk.
    return added;
}
