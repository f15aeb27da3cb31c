/*
 * Hands the minor rule to numbered_disk_minor and builds errors whose cause is a system error
 * number.
 */
#include "disk_admin/device/disk_minor.h"

#include "fdisk/ver2/proc_partitions.h"

uint32_t disk_minor(uint32_t major, uint32_t minor) {
    return numbered_disk_minor(major, minor);
}

Fdisk::Error make_system_error(uint32_t code, int error_number, uint64_t tag) {
    Fdisk::Error error(tag, code);
    error.SetSystemCause(error_number);
    return error;
}
