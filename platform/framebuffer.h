// The framebuffer seam: how the display reaches the Linux framebuffer device. It opens the
// device node, asks its control requests (the fixed and variable screen information, the colour
// map) and maps its memory shared for reading and writing. Paths are boot-medium paths
// ("/dev/fb0") resolved through the path root, so tests reach only their sandbox. The calls answer
// as the C library does (-1, or MAP_FAILED, with errno set on failure).
//
// The default seam calls the C library; MemoryFramebuffer (platform/testing/memory_framebuffer.h)
// stands in for a device in tests.
//
// The development program (corvalen-dev, app/programs/corvalen_dev.cpp) installs the stand-in
// for a whole run when the environment variable CORVALEN_FRAMEBUFFER names a mode,
// "WIDTHxHEIGHTxDEPTH" (depth 4, 8, 15, 16, 24 or 32; "1024x768x16"): it then writes the screen
// as a PNG file (CORVALEN_SCREEN) whenever its loop goes idle after the screen changed and plays
// the key and mouse events of the file named by CORVALEN_EVENTS through the recorded console and
// the scripted mouse. The program itself (corvalen) always uses the device.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/seam.h"

namespace Platform {

class FramebufferSeam {
public:
    virtual ~FramebufferSeam() = default;
    // Paths given to the seam are already resolved through the path root.
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int handle) = 0;
    virtual int Ioctl(int handle, unsigned long request, void* argument) = 0;
    // A shared, readable and writable mapping of `length` bytes from offset 0; MAP_FAILED when
    // the device refuses it.
    virtual void* Map(int handle, size_t length) = 0;
    virtual int Unmap(void* address, size_t length) = 0;

    [[nodiscard]] static SeamSlot<FramebufferSeam>& Slot() noexcept;
};

class SystemFramebuffer : public FramebufferSeam {
public:
    int Open(const char* path, int flags) override;
    int Close(int handle) override;
    int Ioctl(int handle, unsigned long request, void* argument) override;
    void* Map(int handle, size_t length) override;
    int Unmap(void* address, size_t length) override;
};

namespace Framebuffer {

// Opens a boot-medium path resolved through the path root; the handle is close-on-exec.
[[nodiscard]] int Open(std::string_view path, int flags);
int Close(int handle);
[[nodiscard]] int Ioctl(int handle, unsigned long request, void* argument);
[[nodiscard]] void* Map(int handle, size_t length);
int Unmap(void* address, size_t length);

}  // namespace Framebuffer

}  // namespace Platform
