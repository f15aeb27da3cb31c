// Fdisk::CompoundDisk: the sector device of a volume that lies on several disks (an MD array, a
// spanned or RAID dynamic volume): every request goes to the volume I/O object of its device
// mapper, which spreads it over the member disks and checks the bounds. The disk is shared by
// the locations that hand it out (std::shared_ptr); it holds its mapper through a shared handle
// as well, and the mapper goes with the last handle.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/dm/device_mapper.h"
#include "fdisk/ver2/geometry.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

class CompoundDisk : public SimpleDisk {
public:
    // Takes the mapper over (the given pointer is left empty). Throws Fdisk::Error 0x1003EE,
    // leaving the mapper with the caller, when the shared handle cannot be made.
    CompoundDisk(DM::DeviceMapperPtr&& mapper, uint64_t lastSector, uint32_t sectorSize,
                 const Geometry& geometry);

    // Passes the request unchanged to the mapper's volume I/O object and returns its result,
    // also a request the mapper refuses by throwing (one beyond the volume's end). The mapper
    // counts 512-byte sectors: with any other sector size nothing passes (0x1003E9).
    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;

    const std::shared_ptr<DM::DeviceMapper>& GetMapper() const { return mapper_; }

private:
    std::shared_ptr<DM::DeviceMapper> mapper_;
};

}  // namespace Fdisk
