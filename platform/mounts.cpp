#include "platform/mounts.h"

#include <sys/mount.h>

#include <string>

#include "platform/path_root.h"

namespace Platform {
namespace {

SystemMounts g_system;
SeamSlot<MountSeam> g_slot{g_system};

}  // namespace

SeamSlot<MountSeam>& MountSeam::Slot() noexcept {
    return g_slot;
}

int SystemMounts::Mount(const char* source, const char* target, const char* type,
                        unsigned long flags, const char* data) {
    return ::mount(source, target, type, flags, data);
}

int SystemMounts::Unmount(const char* target, int flags) {
    return ::umount2(target, flags);
}

namespace Mounts {

int Mount(std::string_view source, std::string_view target, const char* type, unsigned long flags,
          const char* data) {
    const std::string from = ResolvePath(source);
    const std::string to = ResolvePath(target);
    return MountSeam::Slot().Get().Mount(from.c_str(), to.c_str(), type, flags, data);
}

int Unmount(std::string_view target, int flags) {
    const std::string to = ResolvePath(target);
    return MountSeam::Slot().Get().Unmount(to.c_str(), flags);
}

}  // namespace Mounts

}  // namespace Platform
