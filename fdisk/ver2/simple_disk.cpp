#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagViewWithoutDisk = 0x3D5C1E0A9B270001ull;
constexpr uint64_t kTagViewNoIo = 0x3D5C1E0A9B270002ull;
constexpr uint64_t kTagViewBadMode = 0x3D5C1E0A9B270003ull;
}  // namespace

SimpleDisk::~SimpleDisk() = default;

SimpleDiskRestricted::SimpleDiskRestricted(SimpleDisk* disk, int32_t mode)
    : disk_(nullptr), mode_(mode) {
    Rebind(disk);
}

void SimpleDiskRestricted::Rebind(SimpleDisk* disk) {
    disk_ = disk;
    if (disk == nullptr)
        return;
    SetSectorSize(disk->GetSectorSize());
    SetLastSector(disk->GetLastSector());
    CopyGeometry(*disk);
}

Error SimpleDiskRestricted::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    switch (mode_) {
        case kViewFull:
        case kViewPassThrough:
            if (disk_ == nullptr)
                throw Error(kTagViewWithoutDisk, Codes::kNoDisk);
            return disk_->IoOp(operation, first, buffer, count);
        case kViewNoIo:
            return Error(kTagViewNoIo, Codes::kIoRefused);
        default:
            return Error(kTagViewBadMode, Codes::kNotImplemented);
    }
}

}  // namespace Fdisk
