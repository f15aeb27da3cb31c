/*
 * Breaks a vector request into single transfers for devices that have no combined one, and screens
 * the requests of a restricted view. Both I/O methods of the view ask Refusal first and touch the
 * wrapped disk only when it returns an empty error.
 */
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagViewWithoutDisk = 0x3D5C1E0A9B270001ull;
constexpr uint64_t kTagViewNoIo = 0x3D5C1E0A9B270002ull;
constexpr uint64_t kTagViewBadMode = 0x3D5C1E0A9B270003ull;
}  // namespace

SimpleDisk::~SimpleDisk() = default;

Error SimpleDisk::IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                             size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Pieces of 8 and 4 sectors from sector 100 become transfers at 100 and 108. When a piece
        // fails, those before it stay transferred; a count of 0 succeeds without reaching the
        // device.
        if (Error failure = IoOp(operation, first, pieces[i].buffer, pieces[i].count))
            return failure;
        first += pieces[i].count;
    }
    return Error();
}

SimpleDiskRestricted::SimpleDiskRestricted(SimpleDisk* disk, int32_t mode)
    : disk_(nullptr), mode_(mode) {
    Rebind(disk);
}

void SimpleDiskRestricted::Rebind(SimpleDisk* disk) {
    disk_ = disk;
    // Without a disk the view keeps the sizes and geometry it had: the defaults when newly
    // constructed, the former disk's after a rebind.
    if (disk == nullptr)
        return;
    SetSectorSize(disk->GetSectorSize());
    SetLastSector(disk->GetLastSector());
    CopyGeometry(*disk);
}

namespace {
// Why a view of this mode over disk lets no request through, empty when it forwards them.
Error Refusal(int32_t mode, const SimpleDisk* disk) {
    switch (mode) {
        case kViewFull:
        case kViewPassThrough:
            // Thrown rather than returned, so an empty result from Refusal guarantees that disk_
            // can be dereferenced.
            if (disk == nullptr)
                throw Error(kTagViewWithoutDisk, Codes::kNoDisk);
            return Error();
        // The disk is not looked at here, so a no-I/O view refuses in the same way with or without
        // one.
        case kViewNoIo:
            return Error(kTagViewNoIo, Codes::kIoRefused);
        default:
            return Error(kTagViewBadMode, Codes::kNotImplemented);
    }
}
}  // namespace

Error SimpleDiskRestricted::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (Error refused = Refusal(mode_, disk_))
        return refused;
    return disk_->IoOp(operation, first, buffer, count);
}

Error SimpleDiskRestricted::IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                       size_t count) {
    if (Error refused = Refusal(mode_, disk_))
        return refused;
    // Passed on whole, so that a disk which overrides IoOpVector still gets one transfer.
    return disk_->IoOpVector(operation, first, pieces, count);
}

}  // namespace Fdisk
