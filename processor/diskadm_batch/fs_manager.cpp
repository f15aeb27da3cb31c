/*
 * Answers lookups over a constant code table through the pointer and count set at construction.
 */
#include "processor/diskadm_batch/fs_manager.h"

namespace DaProcessor {

FsManager::FsManager() noexcept : codes_(kCodes), count_(kCodeCount) {}

bool FsManager::IsAvailable(uint32_t) {
    return true;
}

uint32_t FsManager::GetDefault() {
    return kDefaultCode;
}

uint32_t FsManager::IndexOf(uint32_t code) {
    for (uint32_t i = 0; i < count_; ++i) {
        if (codes_[i] == code)
            return i;
    }
    // A miss looks the same as a match on the first entry, code 7.
    return 0;
}

uint32_t FsManager::GetCount() {
    return count_;
}

uint32_t FsManager::Get(uint32_t index) {
    return index < count_ ? codes_[index] : 0;
}

}  // namespace DaProcessor
