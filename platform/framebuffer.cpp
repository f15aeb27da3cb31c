/*
 * Passes framebuffer calls to the seam in force, the C library by default, and resolves the device
 * path before the seam receives it.
 */
#include "platform/framebuffer.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/path_root.h"

namespace Platform {

SeamSlot<FramebufferSeam>& FramebufferSeam::Slot() noexcept {
    static SystemFramebuffer system;
    static SeamSlot<FramebufferSeam> slot(system);
    return slot;
}

int SystemFramebuffer::Open(const char* path, int flags) {
    return ::open(path, flags);
}

int SystemFramebuffer::Close(int handle) {
    return ::close(handle);
}

int SystemFramebuffer::Ioctl(int handle, unsigned long request, void* argument) {
    return ::ioctl(handle, request, argument);
}

void* SystemFramebuffer::Map(int handle, size_t length) {
    // MAP_SHARED carries what is drawn through to the device; a private mapping would keep it in
    // this process's own copy. Failure is MAP_FAILED, which is not null, so a null check would
    // miss it.
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
}

int SystemFramebuffer::Unmap(void* address, size_t length) {
    return ::munmap(address, length);
}

namespace Framebuffer {

int Open(std::string_view path, int flags) {
    const std::string resolved = ResolvePath(path);
    return FramebufferSeam::Slot().Get().Open(resolved.c_str(), flags | O_CLOEXEC);
}

int Close(int handle) {
    return FramebufferSeam::Slot().Get().Close(handle);
}

int Ioctl(int handle, unsigned long request, void* argument) {
    return FramebufferSeam::Slot().Get().Ioctl(handle, request, argument);
}

void* Map(int handle, size_t length) {
    return FramebufferSeam::Slot().Get().Map(handle, length);
}

int Unmap(void* address, size_t length) {
    // Takes the address and length of the mapping: munmap given a smaller length leaves the pages
    // beyond it mapped.
    return FramebufferSeam::Slot().Get().Unmap(address, length);
}

}  // namespace Framebuffer

}  // namespace Platform
