/*
 * Both request methods put their whole sector range through one rule check before anything reaches
 * the wrapped disk, so a match returns the injected error and leaves that disk untouched. Rules
 * sit behind a mutex and last until Heal clears them, while the atomic counters keep their values.
 * The wrapped disk is borrowed and must outlive this object.
 */
#include "fdisk/ver2/dm/testing/failing_disk.h"

namespace Fdisk::DM::Testing {

namespace {
constexpr uint64_t kTagInjected = 0x7E57D00000000001ull;
}  // namespace

FailingDisk::FailingDisk(SimpleDisk* disk) : disk_(disk) {
    SetSectorSize(disk->GetSectorSize());
    SetLastSector(disk->GetLastSector());
    CopyGeometry(*disk);
}

void FailingDisk::Fail(int32_t operation, uint64_t first, uint64_t count) {
    std::lock_guard lock(mutex_);
    rules_.push_back({operation, first, count});
}

void FailingDisk::Heal() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

bool FailingDisk::Fails(int32_t operation, uint64_t first, uint64_t count) {
    ++calls_;
    std::lock_guard lock(mutex_);
    for (const Rule& rule : rules_) {
        // The end saturates: a rule from sector 10 with count UINT64_MAX would otherwise wrap
        // round to 9 and miss later sectors.
        const uint64_t end =
            rule.count > UINT64_MAX - rule.first ? UINT64_MAX : rule.first + rule.count;
        // A rule for sectors 10 to 19 catches a request for 8 to 11, as 8 < 20 and 10 < 12.
        const bool overlaps = first < end && rule.first < first + count;
        if (rule.operation == operation && overlaps) {
            ++failures_;
            return true;
        }
    }
    return false;
}

Fdisk::Error FailingDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (Fails(operation, first, count))
        return Fdisk::Error(kTagInjected, kInjectedCode);
    return disk_->IoOp(operation, first, buffer, count);
}

Fdisk::Error FailingDisk::IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                     size_t count) {
    uint64_t sectors = 0;
    for (size_t i = 0; i < count; ++i)
        sectors += pieces[i].count;
    if (Fails(operation, first, sectors))
        return Fdisk::Error(kTagInjected, kInjectedCode);
    return disk_->IoOpVector(operation, first, pieces, count);
}

}  // namespace Fdisk::DM::Testing
