/*
 * Joins the disk layer to a device mapper: the base class keeps the geometry and the mapper
 * carries out the transfers, so it must not be null.
 */
#include "disk_admin/volume/composite_disk.h"

namespace Fdisk::Old::CompositeVolumeFactory {

DMStdDisk::DMStdDisk(DM::DeviceMapperPtr mapper, uint64_t size, uint32_t sector_size)
    : mapper_(std::move(mapper)) {
    SetSectorSize(sector_size);
    // A size of 4096 gives last sector 4095; zero is caught first because size - 1 would wrap
    // around.
    SetLastSector(size != 0 ? size - 1 : 0);
}

DMStdDisk::~DMStdDisk() {
    mapper_.reset();
}

Fdisk::Error DMStdDisk::device_io(int32_t operation, uint64_t sector, void* buffer,
                                  uint64_t count) {
    return mapper_->GetPlextor().GetIO().Io(operation, sector, buffer, count);
}

DMStdDisk* CreateDisk(DM::DeviceMapperPtr mapper, uint64_t size, uint32_t sector_size) {
    return new DMStdDisk(std::move(mapper), size, sector_size);
}

}  // namespace Fdisk::Old::CompositeVolumeFactory
