// Walks and lookups over the disks of every computer, in the order of the computer list (the
// holder owners' list).
#pragma once

#include <cstdint>

#include "disk_admin/disk/stddisk.h"
#include "fdisk/ver2/old_fdisk/older_layer.h"

// The disk after the given one in its computer's list, crossing to the first disk of the next
// computer that has disks; the first disk of all for null; null at the end.
[[nodiscard]] stddisk* da_next_disk(const stddisk* disk);
// The disk with the serial id over all computers; null for 0 or when none has it.
[[nodiscard]] stddisk* da_find_disk(uint32_t serial_id);
// Every disk re-reads its partition table when sector 0 was written, in walk order.
void da_reread_partition_tables();

// The same walk and lookup as the disk model's bridge asks for them.
class da_disk_directory : public virtual Fdisk::Old::OlderDisks {
public:
    Fdisk::Old::OlderDisk* find_disk(uint32_t serial_id) override {
        return da_find_disk(serial_id);
    }
    Fdisk::Old::OlderDisk* next_disk(Fdisk::Old::OlderDisk* disk) override {
        return da_next_disk(disk != nullptr ? dynamic_cast<stddisk*>(disk) : nullptr);
    }
};
