/*
 * Routes device calls to the seam in force, read from one process-wide slot at each call, so a
 * seam installed later also receives calls on handles opened earlier. The calls that take a path
 * resolve it before the seam sees it; the rest pass through unchanged, errno included. A seam need
 * not write its own vectored transfers, data flush or kernel names, because the base class builds
 * the first two from its single transfers and full flush and asks the C library for the third.
 */
#include "platform/devices.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/path_root.h"

namespace Platform {
namespace {

SystemDevices g_system;
// Statics of one source file are initialised in order of definition, so g_system exists before the
// slot is built from it.
SeamSlot<DeviceSeam> g_slot{g_system};

// A vectored transfer as a series of single ones through transfer(buffer, length, offset).
template <typename Transfer>
ssize_t EachBuffer(const struct iovec* vector, int count, off_t offset, Transfer transfer) {
    ssize_t total = 0;
    for (int i = 0; i < count; ++i) {
        // The file position follows the bytes moved so far: with two 512-byte buffers at offset
        // 1024, the second transfer starts at 1536. A count of 0 makes no transfer and answers 0.
        const ssize_t done = transfer(vector[i].iov_base, vector[i].iov_len, offset + total);
        // If the second of two 512-byte buffers fails, the answer is 512 and the error is not
        // reported; a failure on the first answers -1 with errno as the transfer left it.
        if (done < 0)
            return total > 0 ? total : done;
        total += done;
        // Going on after a short transfer would fill the next buffer while this one still has a
        // gap, and the total could no longer say which bytes moved. done is not negative here, so
        // the cast keeps its value.
        if (static_cast<size_t>(done) < vector[i].iov_len)
            break;
    }
    return total;
}

}  // namespace

int SystemDevices::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int SystemDevices::Close(int handle) {
    return ::close(handle);
}

ssize_t SystemDevices::Pread(int handle, void* buffer, size_t length, off_t offset) {
    return ::pread(handle, buffer, length, offset);
}

ssize_t SystemDevices::Pwrite(int handle, const void* buffer, size_t length, off_t offset) {
    return ::pwrite(handle, buffer, length, offset);
}

ssize_t SystemDevices::Preadv(int handle, const struct iovec* vector, int count, off_t offset) {
    return ::preadv(handle, vector, count, offset);
}

ssize_t SystemDevices::Pwritev(int handle, const struct iovec* vector, int count, off_t offset) {
    return ::pwritev(handle, vector, count, offset);
}

int SystemDevices::Fsync(int handle) {
    return ::fsync(handle);
}

int SystemDevices::Fdatasync(int handle) {
    return ::fdatasync(handle);
}

int SystemDevices::Ioctl(int handle, unsigned long request, void* argument) {
    return ::ioctl(handle, request, argument);
}

int SystemDevices::Stat(const char* path, struct stat* status) {
    return ::stat(path, status);
}

int SystemDevices::Fstat(int handle, struct stat* status) {
    return ::fstat(handle, status);
}

SeamSlot<DeviceSeam>& DeviceSeam::Slot() noexcept {
    return g_slot;
}

DeviceSeam& GetDeviceSeam() noexcept {
    return g_slot.Get();
}

DeviceSeam* SetDeviceSeam(DeviceSeam* seam) noexcept {
    return g_slot.Set(seam);
}

// Pread is the derived seam's own, so its faults and limits apply to each buffer separately.
ssize_t DeviceSeam::Preadv(int handle, const struct iovec* vector, int count, off_t offset) {
    return EachBuffer(vector, count, offset, [&](void* buffer, size_t length, off_t at) {
        return Pread(handle, buffer, length, at);
    });
}

ssize_t DeviceSeam::Pwritev(int handle, const struct iovec* vector, int count, off_t offset) {
    return EachBuffer(vector, count, offset, [&](void* buffer, size_t length, off_t at) {
        return Pwrite(handle, buffer, length, at);
    });
}

int DeviceSeam::Fdatasync(int handle) {
    return Fsync(handle);
}

int DeviceSeam::Uname(struct utsname* name) {
    return ::uname(name);
}

namespace Devices {

int Open(std::string_view path, int flags, mode_t mode) {
    const std::string resolved = ResolvePath(path);
    return GetDeviceSeam().Open(resolved.c_str(), flags | O_CLOEXEC, mode);
}

int Close(int handle) {
    return GetDeviceSeam().Close(handle);
}

ssize_t Pread(int handle, void* buffer, size_t length, off_t offset) {
    return GetDeviceSeam().Pread(handle, buffer, length, offset);
}

ssize_t Pwrite(int handle, const void* buffer, size_t length, off_t offset) {
    return GetDeviceSeam().Pwrite(handle, buffer, length, offset);
}

ssize_t Preadv(int handle, const struct iovec* vector, int count, off_t offset) {
    return GetDeviceSeam().Preadv(handle, vector, count, offset);
}

ssize_t Pwritev(int handle, const struct iovec* vector, int count, off_t offset) {
    return GetDeviceSeam().Pwritev(handle, vector, count, offset);
}

int Fsync(int handle) {
    return GetDeviceSeam().Fsync(handle);
}

int Fdatasync(int handle) {
    return GetDeviceSeam().Fdatasync(handle);
}

int Ioctl(int handle, unsigned long request, void* argument) {
    return GetDeviceSeam().Ioctl(handle, request, argument);
}

int Stat(std::string_view path, struct stat* status) {
    const std::string resolved = ResolvePath(path);
    return GetDeviceSeam().Stat(resolved.c_str(), status);
}

int Fstat(int handle, struct stat* status) {
    return GetDeviceSeam().Fstat(handle, status);
}

int Uname(struct utsname* name) {
    return GetDeviceSeam().Uname(name);
}

}  // namespace Devices

}  // namespace Platform
