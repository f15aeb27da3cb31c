// Raw-device binding: on 2.4 kernels disks and media drives are opened through a raw character
// device (/dev/raw/rawN) bound to the block device, which transfers without the page cache.
// The binder keeps the raw control descriptor (-2 before the first attempt, -1 when no control
// node could be opened) and the next raw number to try (-1 once the raw devices are exhausted).
#pragma once

#include <string>

#include "common/mutex.h"
#include "disk_admin/device/fd_holder.h"

class raw_binder {
public:
    raw_binder() : control_(-2) {}

    // Binds a free raw device to the block device the path names; answers its number and
    // replaces the path with the raw node's path; -1 on failure (the path unchanged).
    [[nodiscard]] int bind(std::string& path);
    // Unbinds the raw device; -1 is ignored.
    void release(int number);

private:
    Common::Mutex mutex_;
    fd_holder control_;
    int next_ = 1;
};

// The process's binder.
[[nodiscard]] int bind_raw_device(std::string& path);
void release_raw_device(int number);

// The steps both binders share.
namespace RawBinding {
// Opens the raw control node ("/dev/rawctl", then "/dev/raw/rawctl") when the holder is -2.
void open_control(fd_holder& control);
// Whether the path names a block device; its device number goes to rdev.
[[nodiscard]] bool block_device(const std::string& path, dev_t& rdev);
// RAW_GETBIND: -1 when the request fails, 1 when the number is bound, 0 when it is free.
[[nodiscard]] int query(int control, int number);
// Binds the number to the device after checking that its node is a character device; false
// when the node is missing or the request fails.
[[nodiscard]] bool bind_number(int control, int number, dev_t rdev, std::string& node);
// RAW_SETBIND with major and minor 0.
[[nodiscard]] bool unbind(int control, int number);
// "/dev/raw/raw%d".
[[nodiscard]] std::string node_path(int number);
}  // namespace RawBinding
