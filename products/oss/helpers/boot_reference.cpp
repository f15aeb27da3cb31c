/*
 * Resolves a device reference in two steps, first the disk and then the partition on it. The first
 * item the entry has decides each step, and a failed lookup gives null instead of trying the next
 * item.
 */
#include "products/oss/helpers/boot_reference.h"

#include "products/oss/boot/nt_boot_entry.h"
#include "products/oss/workspace/computers_workspace.h"

namespace oss {

std::unique_ptr<partition_info> resolve_boot_reference(nt_boot_entry& entry, int reference,
                                                       disk_info& disk, uint32_t scheme) {
    const bool os = reference == kOsDevice;
    std::unique_ptr<computer_info> computer = disk.computer();
    if (!computer)
        return nullptr;

    std::unique_ptr<disk_info> target;
    uint32_t signature = 0;
    uint32_t bios = 0;
    // An unknown signature ends in null even if the entry also has a BIOS number.
    if (os ? entry.os_device_signature(signature) : entry.app_device_signature(signature)) {
        target = computer->disk_by_signature(signature);
    } else if (os ? entry.os_device_bios_disk(bios) : entry.app_device_bios_disk(bios)) {
        // Started from disk 0x81, a reference to 0x80 still means that disk.
        target = bios == 0x80 ? disk.clone() : computer->disk_by_bios_number(bios);
    } else {
        target = disk.clone();
    }
    if (!target)
        return nullptr;

    uint64_t start = 0;
    if (os ? entry.os_device_offset(start) : entry.app_device_offset(start))
        return target->partition_by_start(start);
    uint32_t number = 0;
    if (os ? entry.os_device_partition(number) : entry.app_device_partition(number))
        return target->partition_by_number(scheme, number);
    return nullptr;
}

}  // namespace oss
