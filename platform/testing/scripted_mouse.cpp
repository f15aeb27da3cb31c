#include "platform/testing/scripted_mouse.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/path_root.h"

namespace Platform {
namespace {

uint8_t Byte(int32_t value) {
    return static_cast<uint8_t>(static_cast<int8_t>(std::clamp(value, -128, 127)));
}

// Makes the folders of a file's path.
void MakeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    }
}

}  // namespace

ScriptedMouse::ScriptedMouse(Source source) {
    fifoPath_ = ResolvePath(source == Source::kKernel        ? "/dev/mice"
                            : source == Source::kKernelInput ? "/dev/input/mice"
                                                             : "/dev/gpmdata");
    MakeParents(fifoPath_);
    ::unlink(fifoPath_.c_str());
    if (::mkfifo(fifoPath_.c_str(), 0600) != 0) {
        return;
    }
    if (source == Source::kGpm) {
        socketPath_ = ResolvePath("/dev/gpmctl");
        ::unlink(socketPath_.c_str());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (socketPath_.size() >= sizeof address.sun_path) {
            return;
        }
        std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            return;
        }
    }
    fifo_ = ::open(fifoPath_.c_str(), O_RDWR | O_CLOEXEC);
}

ScriptedMouse::~ScriptedMouse() {
    Hangup();
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(socketPath_.c_str());
    }
    ::unlink(fifoPath_.c_str());
}

bool ScriptedMouse::Send(const std::vector<uint8_t>& bytes) {
    if (fifo_ < 0) {
        return false;
    }
    ssize_t written = 0;
    do {
        written = ::write(fifo_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(bytes.size());
}

bool ScriptedMouse::SendPs2(uint32_t buttons, int32_t dx, int32_t dy) {
    const uint8_t x = Byte(dx);
    const uint8_t y = Byte(-dy);
    const uint8_t first = static_cast<uint8_t>(
        0x08 | ((buttons & kMouseLeft) != 0 ? 1 : 0) | ((buttons & kMouseRight) != 0 ? 2 : 0) |
        ((buttons & kMouseMiddle) != 0 ? 4 : 0) | ((x & 0x80) != 0 ? 0x10 : 0) |
        ((y & 0x80) != 0 ? 0x20 : 0));
    return Send({first, x, y});
}

bool ScriptedMouse::SendMouseSystems(uint32_t buttons, int32_t dx, int32_t dy) {
    // A set bit means released: left in bit 2, middle in bit 1, right in bit 0.
    const uint8_t released = static_cast<uint8_t>(((buttons & kMouseLeft) == 0 ? 4 : 0) |
                                                  ((buttons & kMouseMiddle) == 0 ? 2 : 0) |
                                                  ((buttons & kMouseRight) == 0 ? 1 : 0));
    const int32_t x1 = dx / 2;
    const int32_t y1 = -dy / 2;
    return Send(
        {static_cast<uint8_t>(0x80 | released), Byte(x1), Byte(y1), Byte(dx - x1), Byte(-dy - y1)});
}

void ScriptedMouse::Hangup() {
    if (fifo_ >= 0) {
        ::close(fifo_);
        fifo_ = -1;
    }
}

int ScriptedMouse::Connections() {
    if (listener_ >= 0) {
        for (int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); client >= 0;
             client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) {
            ::close(client);
            ++connections_;
        }
    }
    return connections_;
}

}  // namespace Platform
