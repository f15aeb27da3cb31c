// The device facade: every open, close, transfer, flush, control request and status query that
// the disk layers make on device nodes and disk images goes through here. Paths are boot-medium
// paths ("/dev/sda", "/dev/loop0") and are resolved through the path root, so tests reach only the
// nodes and images of their sandbox. The calls follow the C library: they answer what it answers
// (-1 with errno set on failure).
//
// Behind the facade stands a seam: the C library by default, or an installed one such as
// ScriptedDevices (platform/testing/scripted_devices.h), which answers control requests per node
// and injects faults for tests.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/utsname.h>

#include <cstddef>
#include <string_view>

#include "platform/seam.h"

namespace Platform {

class DeviceSeam {
public:
    virtual ~DeviceSeam() = default;
    // The slot of the seam in force (ScopedDeviceSeam installs one for a scope).
    static SeamSlot<DeviceSeam>& Slot() noexcept;
    // Paths given to the seam are already resolved through the path root.
    virtual int Open(const char* path, int flags, mode_t mode) = 0;
    virtual int Close(int handle) = 0;
    virtual ssize_t Pread(int handle, void* buffer, size_t length, off_t offset) = 0;
    virtual ssize_t Pwrite(int handle, const void* buffer, size_t length, off_t offset) = 0;
    // Transfers into or out of several buffers, as preadv and pwritev. By default each buffer is
    // one Pread or Pwrite in turn, stopping at the first that moves less than asked; what was
    // moved before a failure is answered as a short transfer.
    virtual ssize_t Preadv(int handle, const struct iovec* vector, int count, off_t offset);
    virtual ssize_t Pwritev(int handle, const struct iovec* vector, int count, off_t offset);
    virtual int Fsync(int handle) = 0;
    // Flushes the written data (not the file's times); by default the full flush of Fsync.
    virtual int Fdatasync(int handle);
    virtual int Ioctl(int handle, unsigned long request, void* argument) = 0;
    virtual int Stat(const char* path, struct stat* status) = 0;
    virtual int Fstat(int handle, struct stat* status) = 0;
    // The running kernel's names (release, machine, ...), as uname answers them.
    virtual int Uname(struct utsname* name);
};

// The seam that forwards every call to the C library.
class SystemDevices : public DeviceSeam {
public:
    int Open(const char* path, int flags, mode_t mode) override;
    int Close(int handle) override;
    ssize_t Pread(int handle, void* buffer, size_t length, off_t offset) override;
    ssize_t Pwrite(int handle, const void* buffer, size_t length, off_t offset) override;
    ssize_t Preadv(int handle, const struct iovec* vector, int count, off_t offset) override;
    ssize_t Pwritev(int handle, const struct iovec* vector, int count, off_t offset) override;
    int Fsync(int handle) override;
    int Fdatasync(int handle) override;
    int Ioctl(int handle, unsigned long request, void* argument) override;
    int Stat(const char* path, struct stat* status) override;
    int Fstat(int handle, struct stat* status) override;
};

// The seam in force: the installed one, or the C library.
[[nodiscard]] DeviceSeam& GetDeviceSeam() noexcept;
// Installs a seam (null restores the C library); returns the one installed before (null for the
// default). The caller keeps the seam alive while it is installed.
DeviceSeam* SetDeviceSeam(DeviceSeam* seam) noexcept;

// Installs a seam for the length of a scope.
using ScopedDeviceSeam = ScopedSeam<DeviceSeam>;

namespace Devices {

// Opens a boot-medium path resolved through the path root; the handle is close-on-exec.
[[nodiscard]] int Open(std::string_view path, int flags, mode_t mode = 0);
int Close(int handle);
// One transfer each; a transfer may move fewer bytes than asked, as the C library's may.
[[nodiscard]] ssize_t Pread(int handle, void* buffer, size_t length, off_t offset);
[[nodiscard]] ssize_t Pwrite(int handle, const void* buffer, size_t length, off_t offset);
// One transfer into or out of count buffers (at most IOV_MAX); it may move fewer bytes than asked.
[[nodiscard]] ssize_t Preadv(int handle, const struct iovec* vector, int count, off_t offset);
[[nodiscard]] ssize_t Pwritev(int handle, const struct iovec* vector, int count, off_t offset);
[[nodiscard]] int Fsync(int handle);
[[nodiscard]] int Fdatasync(int handle);
[[nodiscard]] int Ioctl(int handle, unsigned long request, void* argument = nullptr);
// The status of a boot-medium path resolved through the path root, following symbolic links.
[[nodiscard]] int Stat(std::string_view path, struct stat* status);
[[nodiscard]] int Fstat(int handle, struct stat* status);
// The running kernel's names; 0 on success.
[[nodiscard]] int Uname(struct utsname* name);

}  // namespace Devices

}  // namespace Platform
