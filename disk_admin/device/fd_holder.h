// fd_holder: owns one descriptor (-1 when empty) and closes it with the holder. The raw control
// descriptor also uses it with -2 for "not tried yet", which is never closed.
#pragma once

#include "platform/devices.h"

class fd_holder {
public:
    fd_holder() = default;
    explicit fd_holder(int fd) : fd_(fd) {}
    ~fd_holder() { close(); }
    fd_holder(const fd_holder&) = delete;
    fd_holder& operator=(const fd_holder&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ != -1; }
    // Takes the descriptor; a different one held before is closed first.
    void set(int fd) {
        if (fd != fd_) {
            close();
        }
        fd_ = fd;
    }
    // Answers the descriptor and leaves the holder empty.
    [[nodiscard]] int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes a descriptor of 0 or more and empties the holder.
    void close() {
        if (fd_ >= 0) {
            Platform::Devices::Close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};
