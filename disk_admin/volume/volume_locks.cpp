#include "disk_admin/volume/volume_locks.h"

#include <vector>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/disk/disk_holds.h"
#include "disk_admin/disk/disk_lookups.h"
#include "disk_admin/disk/disk_owner.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/holder/user_holder_data.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/tree_list.h"

namespace {

constexpr uint32_t kStopOnFailure = 1;
constexpr uint32_t kClearHeldWord = 4;
// The bit of a handler class that marks a volume to lock before any other.
constexpr uint32_t kClass2 = 2;

bool asks_for_disk(uint32_t flags) {
    return (flags & (vol_handler::kTaken | vol_handler::kKeptTaken)) != 0 &&
           (flags & vol_handler::kIgnoreAll) == 0;
}

}  // namespace

bool da_lock_partition_volume(holder& h, uint32_t flags, bool quiet) {
    if (user_holder_data* data = h.user_data())
        data->refresh();
    vol_handler* volume = h.volume();
    if (volume == nullptr)
        return true;
    stddisk* disk = h.disk();
    if (asks_for_disk(flags) && disk != nullptr) {
        stddisk* boot = find_disk_by_bios_number(disk->owner(), stddisk::kBootDiskNumber);
        if (boot != nullptr && boot != disk && !da_hold_disk(boot, 0))
            return false;
        if (!da_hold_disk(disk, 0)) {
            (void)da_release_disk_holds(disk);
            return false;
        }
    }
    const bool taken = volume->take_volume(flags, h.id(), quiet);
    if (disk != nullptr)
        (void)da_release_disk_holds(disk);
    return taken;
}

void unlock_partition_volume(holder& h, uint32_t flags) {
    if (vol_handler* volume = h.volume())
        (void)volume->release_volume(flags);
    if (h.disk() != nullptr)
        (void)da_release_disk_holds(h.disk());
}

bool lock_root_volume(stddisk& disk, uint32_t flags) {
    table_holder* root = disk.current_root();
    return root == nullptr || da_lock_partition_volume(*root, flags, true);
}

void unlock_root_volume(stddisk& disk, uint32_t flags) {
    if (table_holder* root = disk.current_root())
        unlock_partition_volume(*root, flags);
}

bool lock_disk_volumes(stddisk& disk, uint32_t flags, const uint32_t* stop, bool keep_counters,
                       uint32_t except_id) {
    const std::vector<holder*> all = tree_holders(disk.current_root());
    da_progress_pair* progress = da_volume_progress_counters();
    if (!keep_counters)
        *progress = {0, count_free_volumes(disk)};

    std::vector<holder*> locked;
    bool failed = false;
    for (holder* h : all) {
        if (stop != nullptr && *stop != 0)
            break;
        if (except_id != 0 && h->id() == except_id)
            continue;
        if (da_lock_partition_volume(*h, flags, false)) {
            locked.push_back(h);
            continue;
        }
        if ((flags & kStopOnFailure) != 0) {
            failed = true;
            break;
        }
    }
    if (!keep_counters) {
        da_notify_volume_progress(vol_handler::kNoHolder, progress->total, progress->total, 0);
        *progress = {0, 0};
    }
    if (!failed)
        return true;
    const uint32_t release =
        (flags & kStopOnFailure) != 0 ? flags & ~vol_handler::kKeptTaken : flags;
    for (holder* h : locked)
        unlock_partition_volume(*h, release);
    return false;
}

void unlock_disk_volumes(stddisk& disk, uint32_t flags, uint32_t except_id) {
    for (holder* h : tree_holders(disk.current_root())) {
        if (except_id == 0 || h->id() != except_id)
            unlock_partition_volume(*h, flags);
    }
}

void release_all_volumes(uint32_t flags) {
    for (stddisk* d = da_next_disk(nullptr); d != nullptr; d = da_next_disk(d)) {
        table_holder** original = d->original_table();
        if (original == nullptr)
            continue;
        for (holder* h : tree_holders(*original)) {
            unlock_partition_volume(*h, flags);
            if ((flags & kClearHeldWord) != 0 && h->volume() != nullptr)
                h->volume()->set_held_word(0);
        }
    }
}

void set_volume_modes(disk_owner& computer, uint32_t mode) {
    for (stddisk* d = computer.first_disk(); d != nullptr; d = d->next_disk()) {
        for (holder* h : tree_holders(d->current_root())) {
            vol_handler* volume = h->volume();
            if (volume == nullptr)
                continue;
            if (mode <= vol_handler::kLeaveOpenMode)
                // False when the mode cannot be applied now: the handler keeps it, and applies it
                // when its open state is known
                (void)volume->set_open_mode(mode);
            else if (volume->open_mode() == vol_handler::kLeaveOpenMode)
                // False when the mode cannot be applied now: the handler keeps it, and applies it
                // when its open state is known
                (void)volume->set_open_mode(1);
        }
    }
}

uint32_t count_free_volumes(stddisk& disk) {
    table_holder** current = disk.current_table();
    uint32_t count = 0;
    for_each_tree_holder(current != nullptr ? *current : nullptr, [&](holder& h) {
        if (h.volume() != nullptr && h.volume()->flags() == 0)
            ++count;
    });
    return count;
}

holder* find_class2_volume_holder(const disk_owner& computer) {
    for (stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
        holder* found = nullptr;
        for_each_tree_holder(disk->current_root(), [&](holder& h) {
            if (found == nullptr && h.volume() != nullptr &&
                (h.volume()->handler_class() & kClass2) != 0)
                found = &h;
        });
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool lock_class2_volume(disk_owner& computer, bool take, uint32_t flags) {
    holder* h = find_class2_volume_holder(computer);
    if (h == nullptr)
        return true;
    if (take)
        return da_lock_partition_volume(*h, flags, true);
    unlock_partition_volume(*h, flags);
    return true;
}
