#include "fdisk/ver2/testing/model_fakes.h"

#include <cerrno>

#include "fdisk/ver2/testing/io_range.h"

namespace Fdisk::Testing {

namespace {
constexpr uint64_t kTagLock = 0x7E57000000000201ull;
constexpr uint64_t kTagUnlock = 0x7E57000000000202ull;
constexpr uint32_t kLockRefused = 0x7E0001;
constexpr uint32_t kUnlockRefused = 0x7E0002;
}  // namespace

Error TestDisk::Lock() {
    if (log_)
        log_->push_back("lock " + std::to_string(GetId()));
    if (failLock)
        return Error(kTagLock, kLockRefused);
    ++locked;
    return Error();
}

Error TestDisk::Unlock() {
    if (log_)
        log_->push_back("unlock " + std::to_string(GetId()));
    if (failUnlock)
        return Error(kTagUnlock, kUnlockRefused);
    --locked;
    return Error();
}

WindowDisk::WindowDisk(SimpleDisk* disk, uint64_t start, uint64_t length)
    : disk_(disk), start_(start) {
    SetSectorSize(disk->GetSectorSize());
    SetLastSector(length - 1);
    CopyGeometry(*disk);
}

Error WindowDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (operation != kRead && operation != kWrite) {
        return disk_->IoOp(operation, first, buffer, count);
    }
    uint64_t bytes = 0;
    if (!RangeFits(first, count, GetLastSector(), GetSectorSize(), bytes)) {
        return Error(Common::Error::System(EINVAL));
    }
    return disk_->IoOp(operation, start_ + first, buffer, count);
}

}  // namespace Fdisk::Testing
