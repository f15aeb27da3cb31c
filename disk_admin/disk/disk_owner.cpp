#include "disk_admin/disk/disk_owner.h"

#include <atomic>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/util/linked_list.h"

namespace {
std::atomic<disk_owner*> g_local_owner{nullptr};
}  // namespace

bool disk_owner::link_disk_after(stddisk* disk, stddisk* after) {
    if (disk == nullptr || disk->owner_ != nullptr)
        return false;
    if (after != nullptr && after->owner_ != this)
        return false;
    da_list::link_after<stddisk, &stddisk::next_disk_, &stddisk::prev_disk_>(
        first_disk_, last_disk_, disk, after);
    disk->owner_ = this;
    return true;
}

void disk_owner::unlink_disk(stddisk* disk) {
    if (disk == nullptr || disk->owner_ != this)
        return;
    da_list::unlink<stddisk, &stddisk::next_disk_, &stddisk::prev_disk_>(first_disk_, last_disk_,
                                                                         disk);
    disk->owner_ = nullptr;
    disk->computer_ = nullptr;
}

disk_owner* local_disk_owner() {
    return g_local_owner.load(std::memory_order_acquire);
}

void set_local_disk_owner(disk_owner* owner) {
    g_local_owner.store(owner, std::memory_order_release);
}
