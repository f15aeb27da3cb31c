#include "fdisk/ver2/testing/model_fakes.h"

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

}  // namespace Fdisk::Testing
