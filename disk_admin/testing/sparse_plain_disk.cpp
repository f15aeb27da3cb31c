#include "disk_admin/testing/sparse_plain_disk.h"

namespace DaTesting {

SparsePlainDisk::SparsePlainDisk(std::unique_ptr<Fdisk::Testing::SparseDisk> device)
    : device_(std::move(device)) {
    (void)set_sector_size(device_->GetSectorSize());
    SetLastSector(device_->GetLastSector());
    SetGeometry(device_->GetGeometry());
    set_present(true);
}

Fdisk::Error SparsePlainDisk::device_io(int32_t operation, uint64_t sector, void* buffer,
                                        uint64_t count) {
    return device_->IoOp(operation, sector, buffer, count);
}

}  // namespace DaTesting
