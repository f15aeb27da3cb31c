#include "disk_admin/computer/disk_lookups.h"

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"

stddisk* find_disk_by_bios_number(const da_computer* computer, uint8_t number) {
    if (computer == nullptr)
        return nullptr;
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk->effective_bios_visible() && disk->effective_bios_number() == number)
            return disk;
    }
    return nullptr;
}

stddisk* da_boot_disk(const stddisk* disk) {
    if (disk == nullptr || !disk->effective_bios_visible())
        return nullptr;
    return find_disk_by_bios_number(disk->computer(), stddisk::kBootDiskNumber);
}
