/*
 * Keeps a whole disk in memory and serves requests by copying to or from it under one mutex. Bytes
 * takes the same lock, so a snapshot never shows half of a request.
 */
#include "fdisk/ver2/dm/testing/shared_disk.h"

#include <cstring>

#include "fdisk/ver2/testing/io_range.h"

namespace Fdisk::DM::Testing {

SharedDisk::SharedDisk(uint64_t sectors, uint32_t sectorSize) : bytes_(sectors * sectorSize) {
    SetSectorSize(sectorSize);
    // At least one sector is needed, since 0 - 1 would wrap to the largest sector number.
    SetLastSector(sectors - 1);
}

Fdisk::Error SharedDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    uint64_t bytes = 0;
    const Fdisk::Error refused =
        Fdisk::Testing::CheckRequest(*this, operation, first, count, bytes);
    // A partition table reread that passes the check returns the empty error here, without
    // touching the buffer.
    if (refused || operation == kRereadPartitionTable)
        return refused;
    std::lock_guard lock(mutex_);
    uint8_t* at = bytes_.data() + first * GetSectorSize();
    if (operation == kRead) {
        std::memcpy(buffer, at, bytes);
    } else {
        std::memcpy(at, buffer, bytes);
    }
    return Fdisk::Error();
}

std::vector<uint8_t> SharedDisk::Bytes(uint64_t first, uint64_t count) const {
    std::lock_guard lock(mutex_);
    const auto* at = bytes_.data() + first * GetSectorSize();
    return {at, at + count * GetSectorSize()};
}

}  // namespace Fdisk::DM::Testing
