// Test support: the checks of a sector request against a device's size.
#pragma once

#include <cerrno>
#include <cstdint>

#include "fdisk/ver2/sector_range.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Testing {

// Checks a request against the device: the re-read of the partition table needs nothing, only
// reads and writes are implemented, and they must lie inside the device. Returns the refusal,
// else empty with bytes set to the transfer's length (0 for the re-read).
inline Error CheckRequest(const SimpleDisk& disk, int32_t operation, uint64_t first, uint64_t count,
                          uint64_t& bytes) {
    constexpr uint64_t kTagBadOp = 0x7E57000000000002ull;
    bytes = 0;
    if (operation == SimpleDisk::kRereadPartitionTable)
        return Error();
    if (operation != SimpleDisk::kRead && operation != SimpleDisk::kWrite)
        return Error(kTagBadOp, Codes::kNotImplemented);
    if (!SectorRangeFits(first, count, disk.GetLastSector(), disk.GetSectorSize(), bytes))
        return Error(Common::Error::System(EINVAL));
    return Error();
}

}  // namespace Fdisk::Testing
