#include "tests/support/loop_device.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace TestSupport {

namespace {

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

std::string Failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

AttachedLoop::AttachedLoop(const std::string& image, const std::string& options) {
    std::string out;
    const std::string command = "losetup --find --show " + options + " " + Quoted(image);
    if (Shell(ToolCommand(command + " 2>&1"), &out) != 0 || out.rfind("/dev/", 0) != 0) {
        error_ = command + ": " + Trimmed(out);
        return;
    }
    device_ = out.substr(0, out.find('\n'));
    // From here on the device lives only as long as a descriptor of it is open: ours, held until
    // the object goes or the process ends, or one that the test opened itself.
    hold_ = ::open(device_.c_str(), O_RDONLY | O_CLOEXEC);
    loop_info64 info{};
    struct stat status {};
    if (hold_ < 0) {
        error_ = Failure("open " + device_);
    } else if (::ioctl(hold_, LOOP_GET_STATUS64, &info) != 0) {
        error_ = Failure("LOOP_GET_STATUS64 " + device_);
    } else if (info.lo_flags |= LO_FLAGS_AUTOCLEAR; ::ioctl(hold_, LOOP_SET_STATUS64, &info) != 0) {
        error_ = Failure("LOOP_SET_STATUS64 " + device_);
    } else if (::fstat(hold_, &status) != 0) {
        error_ = Failure("stat " + device_);
    } else {
        rdev_ = status.st_rdev;
        return;
    }
    const std::string why = error_;
    (void)Detach();
    error_ = why;
}

AttachedLoop::~AttachedLoop() {
    (void)Detach();
}

AttachedLoop::AttachedLoop(AttachedLoop&& other) noexcept
    : device_(std::exchange(other.device_, {})),
      error_(std::move(other.error_)),
      rdev_(std::exchange(other.rdev_, 0)),
      hold_(std::exchange(other.hold_, -1)) {}

AttachedLoop& AttachedLoop::operator=(AttachedLoop&& other) noexcept {
    if (this != &other) {
        (void)Detach();
        device_ = std::exchange(other.device_, {});
        error_ = std::move(other.error_);
        rdev_ = std::exchange(other.rdev_, 0);
        hold_ = std::exchange(other.hold_, -1);
    }
    return *this;
}

bool AttachedLoop::Flush() {
    if (hold_ < 0) {
        error_ = "no device to flush";
        return false;
    }
    if (::fsync(hold_) != 0) {
        error_ = Failure("fsync " + device_);
        return false;
    }
    return true;
}

bool AttachedLoop::Detach() {
    if (device_.empty()) {
        return true;
    }
    // Detached by name while our descriptor still holds the number, so that it cannot name a
    // device that another test attached meanwhile. The kernel lets the device go when the last
    // descriptor closes.
    std::string out;
    const bool detached = Shell(ToolCommand("losetup -d " + Quoted(device_) + " 2>&1"), &out) == 0;
    if (!detached) {
        error_ = "losetup -d " + device_ + ": " + Trimmed(out);
    }
    if (hold_ >= 0) {
        (void)::close(hold_);
        hold_ = -1;
    }
    device_.clear();
    rdev_ = 0;
    return detached;
}

std::string LoopsOf(const std::string& image) {
    std::string out;
    (void)Shell(ToolCommand("losetup -j " + Quoted(image) + " 2>&1"), &out);
    return out;
}

}  // namespace TestSupport
