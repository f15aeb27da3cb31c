// Fdisk::DM::DeviceMapperIO: the I/O interface of every object of the plex layer (sub-disks,
// plexes, volumes). Fdisk::DM::SubIO is a sub-disk's I/O object, which reports its failures to a
// message subject.
#pragma once

#include <cstdint>

#include "fdisk/ver2/dm/error.h"

namespace Fdisk::DM {

class MessageSubject;

class DeviceMapperIO {
public:
    DeviceMapperIO() = default;
    DeviceMapperIO(const DeviceMapperIO&) = delete;
    DeviceMapperIO& operator=(const DeviceMapperIO&) = delete;
    virtual ~DeviceMapperIO() = default;

    // Carries out operation (the codes of Fdisk::SimpleDisk::IoOp: 2 read, 3 write) on count
    // 512-byte sectors from first; the buffer holds count * 512 bytes. Returns the failure,
    // empty for success. Requests past the end of a sub-disk throw instead (0x11ADBB).
    [[nodiscard]] virtual Error Io(int32_t operation, uint64_t first, void* buffer,
                                   uint64_t count) = 0;
};

class SubIO : public DeviceMapperIO {
public:
    explicit SubIO(MessageSubject* receiver) : receiver_(receiver) {}

    MessageSubject* GetReceiver() const { return receiver_; }

private:
    MessageSubject* receiver_;  // not owned; may be null, then failures are reported to nobody
};

}  // namespace Fdisk::DM
