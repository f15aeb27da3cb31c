#include "disk_admin/disk/disk_identity.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "disk_admin/disk/disk_holds.h"
#include "disk_admin/disk/stddisk.h"

namespace {

// The disks whose hold da_lock_disk took, so that da_unlock_disk gives back only those.
std::mutex locked_mutex;
std::vector<const stddisk*> locked_disks;

bool remember(const stddisk* disk) {
    std::lock_guard<std::mutex> lock(locked_mutex);
    if (std::find(locked_disks.begin(), locked_disks.end(), disk) != locked_disks.end())
        return false;
    locked_disks.push_back(disk);
    return true;
}

bool forget(const stddisk* disk) {
    std::lock_guard<std::mutex> lock(locked_mutex);
    const auto it = std::find(locked_disks.begin(), locked_disks.end(), disk);
    if (it == locked_disks.end())
        return false;
    locked_disks.erase(it);
    return true;
}

}  // namespace

bool da_lock_disk(stddisk* disk, uint32_t flags) {
    if (disk == nullptr)
        return false;
    if (disk->held())
        return true;
    if (!da_hold_disk(disk, (flags & kLockEvenIfBusy) != 0 ? kHoldEvenIfBusy : 0))
        return false;
    // An answer "go on" leaves the disk unheld: there is nothing to give back then.
    if (disk->held())
        (void)remember(disk);
    return true;
}

void da_unlock_disk(stddisk* disk) {
    if (disk != nullptr && forget(disk))
        (void)disk->release_hold();
}

bool da_disk_locked(const stddisk* disk) {
    std::lock_guard<std::mutex> lock(locked_mutex);
    return std::find(locked_disks.begin(), locked_disks.end(), disk) != locked_disks.end();
}
