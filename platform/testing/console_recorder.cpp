#include "platform/testing/console_recorder.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/path_root.h"

namespace Platform {
namespace {

// "console: <what> mode <value>\n", written without memory or locks.
void Echo(int fd, const char* what, int value) {
    if (fd < 0) {
        return;
    }
    char line[64] = "console: ";
    size_t at = std::strlen(line);
    for (const char* c = what; *c != '\0' && at < 40; ++c) {
        line[at++] = *c;
    }
    for (const char* c = " mode "; *c != '\0'; ++c) {
        line[at++] = *c;
    }
    char digits[12];
    size_t count = 0;
    unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && count < sizeof digits);
    if (value < 0) {
        line[at++] = '-';
    }
    while (count > 0) {
        line[at++] = digits[--count];
    }
    line[at++] = '\n';
    (void)!::write(fd, line, at);
}

}  // namespace

ConsoleRecorder::ConsoleRecorder() : keyboardMode_(K_XLATE), consoleMode_(KD_TEXT) {
    vtMode_.mode = VT_AUTO;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (master_ >= 0) {
            ::close(master_);
        }
        master_ = -1;
        return;
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    slaveName_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    SetPresent({"/dev/tty0"});
}

ConsoleRecorder::~ConsoleRecorder() {
    for (const int handle : handles_) {
        ::close(handle);
    }
    if (slave_ >= 0) {
        ::close(slave_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

void ConsoleRecorder::SetPresent(std::initializer_list<std::string_view> paths) {
    const std::lock_guard<std::mutex> lock(mutex_);
    present_.clear();
    for (const std::string_view path : paths) {
        present_.insert(ResolvePath(path));
    }
}

void ConsoleRecorder::Refuse(unsigned long request, int error) {
    const std::lock_guard<std::mutex> lock(mutex_);
    refused_[request] = error;
}

bool ConsoleRecorder::Type(const std::vector<uint8_t>& bytes) {
    if (master_ < 0) {
        return false;
    }
    return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void ConsoleRecorder::Hangup() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

int ConsoleRecorder::keyboardMode() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return keyboardMode_;
}

int ConsoleRecorder::consoleMode() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return consoleMode_;
}

uint8_t ConsoleRecorder::leds() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return leds_;
}

void ConsoleRecorder::setLeds(uint8_t leds) {
    const std::lock_guard<std::mutex> lock(mutex_);
    leds_ = leds;
}

vt_mode ConsoleRecorder::switchingMode() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return vtMode_;
}

std::vector<int> ConsoleRecorder::activations() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return activations_;
}

std::vector<int> ConsoleRecorder::switchAnswers() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
}

std::vector<uint8_t> ConsoleRecorder::ledWrites() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return ledWrites_;
}

int ConsoleRecorder::opens() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
}

int ConsoleRecorder::openHandles() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(handles_.size());
}

bool ConsoleRecorder::attributes(::termios& out) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return slave_ >= 0 && ::tcgetattr(slave_, &out) == 0;
}

int ConsoleRecorder::Open(const char* path, int flags) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (present_.count(path) == 0 || slave_ < 0) {
        errno = ENOENT;
        return -1;
    }
    const int handle = ::open(slaveName_.c_str(), flags | O_NOCTTY | O_CLOEXEC);
    if (handle >= 0) {
        handles_.insert(handle);
        ++opens_;
    }
    return handle;
}

int ConsoleRecorder::Close(int handle) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        handles_.erase(handle);
    }
    return ::close(handle);
}

int ConsoleRecorder::Ioctl(int handle, unsigned long request, void* argument) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (handles_.count(handle) == 0) {
        errno = EBADF;
        return -1;
    }
    if (const auto refused = refused_.find(request); refused != refused_.end()) {
        errno = refused->second;
        return -1;
    }
    const auto value = static_cast<int>(reinterpret_cast<uintptr_t>(argument));
    switch (request) {
        case KDGKBMODE:
            *static_cast<int*>(argument) = keyboardMode_;
            return 0;
        case KDSKBMODE:
            keyboardMode_ = value;
            Echo(echo_, "keyboard", value);
            return 0;
        case KDGETMODE:
            *static_cast<int*>(argument) = consoleMode_;
            return 0;
        case KDSETMODE:
            consoleMode_ = value;
            Echo(echo_, "console", value);
            return 0;
        case KDGKBLED:
            *static_cast<char*>(argument) = static_cast<char>(leds_);
            return 0;
        case KDSKBLED:
            leds_ = static_cast<uint8_t>(value & 7);
            ledWrites_.push_back(leds_);
            return 0;
        case VT_GETMODE:
            *static_cast<vt_mode*>(argument) = vtMode_;
            return 0;
        case VT_SETMODE:
            vtMode_ = *static_cast<const vt_mode*>(argument);
            Echo(echo_, "switching", vtMode_.mode);
            return 0;
        case VT_ACTIVATE:
            activations_.push_back(value);
            return 0;
        case VT_RELDISP:
            answers_.push_back(value);
            return 0;
        default:
            errno = ENOTTY;
            return -1;
    }
}

}  // namespace Platform
