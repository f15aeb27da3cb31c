// The console seam: how the keyboard reaches the Linux console tty. It opens the tty node and
// asks its keyboard and virtual-terminal control requests (KDGKBMODE, KDSKBMODE, KDGETMODE,
// KDSETMODE, KDGKBLED, KDSKBLED, VT_GETMODE, VT_SETMODE, VT_ACTIVATE, VT_RELDISP). Paths are
// boot-medium paths ("/dev/tty0") resolved through the path root. Requests whose argument is a
// value (KDSKBMODE, KDSETMODE, KDSKBLED, VT_ACTIVATE, VT_RELDISP) carry it in the pointer's bits,
// as the kernel takes them. The calls answer as the C library does (-1 with errno set on failure).
// The handle is a real descriptor: the key bytes are read from it, and its terminal attributes
// are read and set with tcgetattr and tcsetattr.
//
// The default seam calls the C library; ConsoleRecorder (platform/testing/console_recorder.h)
// stands in for a console in tests, with a pseudo-terminal carrying the key bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/seam.h"

namespace Platform {

class ConsoleSeam {
public:
    virtual ~ConsoleSeam() = default;
    // Paths given to the seam are already resolved through the path root.
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int handle) = 0;
    // Must stay async-signal-safe for the requests that give the console back (KDSKBMODE,
    // KDSETMODE, VT_SETMODE): the crash report asks them from a signal handler.
    virtual int Ioctl(int handle, unsigned long request, void* argument) = 0;

    [[nodiscard]] static SeamSlot<ConsoleSeam>& Slot() noexcept;
};

class SystemConsole : public ConsoleSeam {
public:
    int Open(const char* path, int flags) override;
    int Close(int handle) override;
    int Ioctl(int handle, unsigned long request, void* argument) override;
};

namespace Console {

// Opens a boot-medium path resolved through the path root; the handle is close-on-exec and
// does not become the controlling terminal.
[[nodiscard]] int Open(std::string_view path, int flags);
int Close(int handle);
[[nodiscard]] int Ioctl(int handle, unsigned long request, void* argument);
// A request that takes its argument by value.
[[nodiscard]] inline int IoctlValue(int handle, unsigned long request, uintptr_t value) {
    return Ioctl(handle, request, reinterpret_cast<void*>(value));
}

}  // namespace Console

}  // namespace Platform
