#include "disk_admin/disk/disk_lookups.h"

#include "disk_admin/disk/disk_owner.h"
#include "disk_admin/disk/stddisk.h"

stddisk* find_disk_by_bios_number(const disk_owner* computer, uint8_t number) {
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
    return find_disk_by_bios_number(disk->owner(), stddisk::kBootDiskNumber);
}

stddisk* find_disk_by_number(const disk_owner* computer, uint32_t number) {
    if (computer == nullptr || number == 0)
        return nullptr;
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk->disk_number() == number)
            return disk;
    }
    return nullptr;
}

stddisk* find_disk_by_signature(const disk_owner* computer, uint32_t signature,
                                stddisk** duplicate) {
    if (duplicate != nullptr)
        *duplicate = nullptr;
    if (computer == nullptr)
        return nullptr;
    stddisk* found = nullptr;
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk->nt_disk_signature() != signature)
            continue;
        if (found == nullptr) {
            found = disk;
            if (duplicate == nullptr)
                break;
            continue;
        }
        *duplicate = disk;
        break;
    }
    return found;
}

stddisk* find_disk_by_handle(const disk_owner* computer, uint64_t handle) {
    if (computer == nullptr || handle == 0)
        return nullptr;
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk->device_handle() == handle)
            return disk;
    }
    return nullptr;
}
