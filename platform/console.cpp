/*
 * Sends console calls through whichever seam the slot holds, after turning an opened path into one
 * under the path root, so a seam never resolves paths itself.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/path_root.h"

namespace Platform {

SeamSlot<ConsoleSeam>& ConsoleSeam::Slot() noexcept {
    static SystemConsole system;
    // The slot is constructed from system, so system comes first; both are built once, on the
    // first call, even when threads race.
    static SeamSlot<ConsoleSeam> slot(system);
    return slot;
}

int SystemConsole::Open(const char* path, int flags) {
    return ::open(path, flags);
}

int SystemConsole::Close(int handle) {
    return ::close(handle);
}

int SystemConsole::Ioctl(int handle, unsigned long request, void* argument) {
    return ::ioctl(handle, request, argument);
}

namespace Console {

int Open(std::string_view path, int flags) {
    const std::string resolved = ResolvePath(path);
    return ConsoleSeam::Slot().Get().Open(resolved.c_str(), flags | O_CLOEXEC | O_NOCTTY);
}

int Close(int handle) {
    return ConsoleSeam::Slot().Get().Close(handle);
}

int Ioctl(int handle, unsigned long request, void* argument) {
    return ConsoleSeam::Slot().Get().Ioctl(handle, request, argument);
}

}  // namespace Console

}  // namespace Platform
