// The seam for kernel mounts: mount and umount2 of device nodes on mount points. Paths are
// boot-medium paths resolved through the path root; the calls answer what the C library answers
// (-1 with errno set on failure). The default calls the kernel; a test installs a seam that
// refuses or records the calls.
#pragma once

#include <string_view>

#include "platform/seam.h"

namespace Platform {

class MountSeam {
public:
    virtual ~MountSeam() = default;
    // The slot of the seam in force (ScopedMountSeam installs one for a scope).
    static SeamSlot<MountSeam>& Slot() noexcept;
    // Paths given to the seam are already resolved through the path root.
    virtual int Mount(const char* source, const char* target, const char* type, unsigned long flags,
                      const char* data) = 0;
    virtual int Unmount(const char* target, int flags) = 0;
};

// The seam that calls the kernel.
class SystemMounts : public MountSeam {
public:
    int Mount(const char* source, const char* target, const char* type, unsigned long flags,
              const char* data) override;
    int Unmount(const char* target, int flags) override;
};

using ScopedMountSeam = ScopedSeam<MountSeam>;

namespace Mounts {

// Mounts the node (a boot-medium path) on the mount point with the file-system type, flags and
// data text.
[[nodiscard]] int Mount(std::string_view source, std::string_view target, const char* type,
                        unsigned long flags, const char* data);
[[nodiscard]] int Unmount(std::string_view target, int flags);

}  // namespace Mounts

}  // namespace Platform
