#include "disk_admin/computer/disk_walk.h"

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"

stddisk* da_next_disk(const stddisk* disk) {
    da_computer* computer = da_first_computer();
    if (disk != nullptr) {
        if (disk->next_disk() != nullptr)
            return disk->next_disk();
        if (disk->computer() == nullptr)
            return nullptr;
        computer = disk->computer()->next_computer();
    }
    for (; computer != nullptr; computer = computer->next_computer()) {
        if (computer->first_disk() != nullptr)
            return computer->first_disk();
    }
    return nullptr;
}

stddisk* da_find_disk(uint32_t serial_id) {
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
