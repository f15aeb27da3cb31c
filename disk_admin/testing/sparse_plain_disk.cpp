/*
 * Puts a plain disk over an owned in-memory device and lets a test make writes to chosen sectors
 * fail.
 */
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
    if (operation == Fdisk::SimpleDisk::kWrite) {
        // With 100 listed, a write of 96..103 fails, since 100 < 104; a write of 96..99 passes.
        auto failing = failingWrites.lower_bound(sector);
        if (failing != failingWrites.end() && *failing < sector + count)
            return Fdisk::Error(0x5350415253450001ull, 0x1003EB);
    }
    return device_->IoOp(operation, sector, buffer, count);
}

}  // namespace DaTesting
