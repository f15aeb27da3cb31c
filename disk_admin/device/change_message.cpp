#include "disk_admin/device/change_message.h"

#include <unistd.h>

#include <cstring>

#include "common/platform_services.h"
#include "disk_admin/device/device_record.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/device/linux_requests.h"
#include "platform/devices.h"

namespace {

void post(change_message message) {
    const int fd = device_scan_settings().snapshot_fd;
    if (fd == -1) {
        return;
    }
    message.words[7] = static_cast<uint32_t>(::getpid());
    if (::write(fd, &message, sizeof(message)) != static_cast<ssize_t>(sizeof(message))) {
        return;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        uint32_t request[2] = {0, 0};
        uint32_t pending = 0;
        uint32_t* pointer = &pending;
        std::memcpy(request, &pointer, std::min(sizeof(pointer), sizeof(request)));
        if (Platform::Devices::Ioctl(fd, LinuxRequests::kSnapPending, request) != 0) {
            return;
        }
        Common::SleepMs(100);
        if (pending == 0) {
            return;
        }
    }
}

}  // namespace

void post_change_message(uint32_t type) {
    post(change_message{{type, 0, 0, 0, 0, 0, 0, 0}});
}

void post_change_message(uint32_t type, uint32_t major, uint32_t minor) {
    post(change_message{{type, major, minor, 0, 0, 0, 0, 0}});
}

void post_change_message(uint32_t type, uint32_t major, uint32_t minor, uint64_t first,
                         uint64_t count) {
    // The message has 32-bit words; the high halves of the range travel in words 4 and 6.
    post(change_message{{type, major, minor, static_cast<uint32_t>(first),
                         static_cast<uint32_t>(first >> 32), static_cast<uint32_t>(count),
                         static_cast<uint32_t>(count >> 32), 0}});
}

bool announce_disk_write(const device_record& record) {
    const int fd = device_scan_settings().snapshot_fd;
    if (fd == -1) {
        return false;
    }
    uint32_t request[2] = {record.major, record.minor};
    return Platform::Devices::Ioctl(fd, LinuxRequests::kSnapAnnounceWrite, request) == 0;
}
