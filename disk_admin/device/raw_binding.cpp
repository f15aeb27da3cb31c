/*
 * Binds block devices to numbered raw character devices through the raw control node. raw_binder
 * opens that node on first use and searches upward from next_ for a free number; release moves
 * next_ back so that a freed number is found again. Its mutex covers the descriptor and next_,
 * while the RawBinding steps take no lock themselves.
 */
#include "disk_admin/device/raw_binding.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include "disk_admin/device/linux_requests.h"

namespace RawBinding {

void open_control(fd_holder& control) {
    // Only -2 leads to an attempt, so a failed open, stored as -1, is not repeated.
    if (control.get() != -2) {
        return;
    }
    int fd = Platform::Devices::Open("/dev/rawctl", O_RDWR);
    if (fd < 0) {
        fd = Platform::Devices::Open("/dev/raw/rawctl", O_RDWR);
    }
    control.set(fd < 0 ? -1 : fd);
}

bool block_device(const std::string& path, dev_t& rdev) {
    struct stat status {};
    if (Platform::Devices::Stat(path, &status) != 0 || !S_ISBLK(status.st_mode)) {
        return false;
    }
    rdev = status.st_rdev;
    return true;
}

int query(int control, int number) {
    LinuxRequests::raw_config_request request{};
    request.raw_minor = number;
    if (Platform::Devices::Ioctl(control, LinuxRequests::kRawGetBind, &request) != 0) {
        return -1;
    }
    // A block device number of 0:0 stands for no binding, which is also what unbind sets.
    return request.block_major != 0 || request.block_minor != 0 ? 1 : 0;
}

std::string node_path(int number) {
    return "/dev/raw/raw" + std::to_string(number);
}

bool bind_number(int control, int number, dev_t rdev, std::string& node) {
    // Filled in before the checks, so it changes even on failure; bind passes a local string to
    // keep the caller's path intact.
    node = node_path(number);
    struct stat status {};
    if (Platform::Devices::Stat(node, &status) != 0 || !S_ISCHR(status.st_mode)) {
        return false;
    }
    LinuxRequests::raw_config_request request{};
    request.raw_minor = number;
    request.block_major = major(rdev);
    request.block_minor = minor(rdev);
    return Platform::Devices::Ioctl(control, LinuxRequests::kRawSetBind, &request) == 0;
}

bool unbind(int control, int number) {
    LinuxRequests::raw_config_request request{};
    request.raw_minor = number;
    return Platform::Devices::Ioctl(control, LinuxRequests::kRawSetBind, &request) == 0;
}

}  // namespace RawBinding

int raw_binder::bind(std::string& path) {
    Common::MutexLock lock(mutex_);
    dev_t rdev = 0;
    if (!RawBinding::block_device(path, rdev)) {
        return -1;
    }
    RawBinding::open_control(control_);
    if (control_.get() < 0 || next_ == -1) {
        return -1;
    }
    for (;;) {
        const int bound = RawBinding::query(control_.get(), next_);
        // A refused query is taken as the end of the raw numbers; later calls then fail at once
        // until a release supplies a number.
        if (bound < 0) {
            next_ = -1;
            return -1;
        }
        if (bound == 0) {
            break;
        }
        ++next_;
    }
    std::string node;
    struct stat status {};
    if (Platform::Devices::Stat(RawBinding::node_path(next_), &status) != 0 ||
        !S_ISCHR(status.st_mode)) {
        next_ = -1;
        return -1;
    }
    // next_ is left alone here, so the next call tries the same number again.
    if (!RawBinding::bind_number(control_.get(), next_, rdev, node)) {
        return -1;
    }
    path = node;
    // Answers the number just bound and starts the next search one above it.
    return next_++;
}

void raw_binder::release(int number) {
    if (number == -1) {
        return;
    }
    Common::MutexLock lock(mutex_);
    if (control_.get() < 0 || !RawBinding::unbind(control_.get(), number)) {
        return;
    }
    // Only ever lowers next_, or revives it from -1: with next_ at 6, releasing 2 sets it to 2,
    // and the next bind steps over those still bound.
    if (next_ == -1 || next_ > number) {
        next_ = number;
    }
}

namespace {
raw_binder& process_binder() {
    // Never destroyed: the disks of the computers destroyed at exit still give their bindings back.
    static raw_binder& binder = *new raw_binder;
    return binder;
}
}  // namespace

int bind_raw_device(std::string& path) {
    return process_binder().bind(path);
}

void release_raw_device(int number) {
    process_binder().release(number);
}
