// The composite disk of a dynamic volume of several pieces: a disk of this layer whose transfers
// go to the device mapper that the disk model built from the volume's composite table. The
// computer keeps such disks in its list of composite disks until the next volume rescan.
#pragma once

#include <cstdint>

#include "disk_admin/disk/stddisk.h"
#include "fdisk/ver2/dm/device_mapper.h"

namespace Fdisk::Old::CompositeVolumeFactory {

class DMStdDisk : public stddisk {
public:
    // Takes the mapper over; sectors of sector_size bytes, last sector size - 1.
    DMStdDisk(DM::DeviceMapperPtr mapper, uint64_t size, uint32_t sector_size);
    // Deletes the mapper, then the disk.
    ~DMStdDisk() override;

    // The transfer, arguments unchanged, on the mapper's I/O object, and its result.
    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;

    [[nodiscard]] DM::DeviceMapper& mapper() { return *mapper_; }

private:
    DM::DeviceMapperPtr mapper_;
};

// A new composite disk (the caller's) over the mapper.
[[nodiscard]] DMStdDisk* CreateDisk(DM::DeviceMapperPtr mapper, uint64_t size,
                                    uint32_t sector_size);

}  // namespace Fdisk::Old::CompositeVolumeFactory
