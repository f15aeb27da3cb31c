#include "disk_admin/device/disk_minor.h"

uint32_t disk_minor(uint32_t major, uint32_t minor) {
    if (major == 3 || major == 22) {
        return minor & ~0x3Fu;
    }
    if (major == 8) {
        return minor & ~0x0Fu;
    }
    return minor;
}

Fdisk::Error make_system_error(uint32_t code, int error_number, uint64_t tag) {
    Fdisk::Error error(tag, code);
    error.SetSystemCause(error_number);
    return error;
}
