// Fdisk::DM::DeviceMapperIO: the I/O interface of every object of the plex layer (sub-disks,
// plexes, volumes). Fdisk::DM::SubIO is a sub-disk's I/O object, which reports its failures to a
// message subject.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fdisk/ver2/dm/error.h"
#include "fdisk/ver2/io_segment.h"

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
    // The same for the consecutive sectors from first whose data lie in the pieces, in order
    // (counts in 512-byte sectors). By default each piece is one Io, in order, and the first
    // failure ends the request; an object that can pass them on as one request overrides it.
    [[nodiscard]] virtual Error IoVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                         size_t count);
};

class SubIO : public DeviceMapperIO {
public:
    explicit SubIO(MessageSubject* receiver) : receiver_(receiver) {}

    MessageSubject* GetReceiver() const { return receiver_; }

private:
    MessageSubject* receiver_;  // not owned; may be null, then failures are reported to nobody
};

}  // namespace Fdisk::DM
