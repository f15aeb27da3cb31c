// The DA lock: one recursive mutex that guards what the listener threads change while the thread
// that runs the disk administration layer reads it: the computers' change marks and records, the
// deferred notification and the disks' state flags.
#pragma once

#include <cstdint>

// op 0 creates the lock when it is missing, 1 destroys it, 2 locks it (creating it first when
// missing), 3 unlocks it.
void da_lock(uint32_t op);

inline constexpr uint32_t kDaLockCreate = 0;
inline constexpr uint32_t kDaLockDestroy = 1;
inline constexpr uint32_t kDaLockLock = 2;
inline constexpr uint32_t kDaLockUnlock = 3;

// Holds the DA lock for a scope.
class da_lock_scope {
public:
    da_lock_scope() { da_lock(kDaLockLock); }
    ~da_lock_scope() { da_lock(kDaLockUnlock); }
    da_lock_scope(const da_lock_scope&) = delete;
    da_lock_scope& operator=(const da_lock_scope&) = delete;
};
