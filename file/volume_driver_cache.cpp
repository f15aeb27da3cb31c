#include "file/volume_driver_cache.h"

#include <map>
#include <vector>

#include "common/mutex.h"
#include "file/driver_requests.h"
#include "file/write_back_trace.h"

namespace {

struct CacheState {
    Common::Mutex mutex;
    std::map<uint32_t, FileSystemDriver*> drivers;
};

CacheState& State() {
    // Never destroyed: the exit flush below may run after other static objects are gone.
    static CacheState* const state = new CacheState;
    return *state;
}

// Flushes the cached drivers when the program ends.
struct ExitFlush {
    ExitFlush() { State(); }
    ~ExitFlush() { VolumeDriverCache::FlushAll(); }
};
const ExitFlush gExitFlush;

}  // namespace

FileSystemDriver* VolumeDriverCache::Find(uint32_t handle) {
    CacheState& state = State();
    Common::MutexLock lock(state.mutex);
    const auto it = state.drivers.find(handle);
    if (it == state.drivers.end()) {
        return nullptr;
    }
    it->second->AddRef();
    return it->second;
}

bool VolumeDriverCache::Insert(uint32_t handle, FileSystemDriver& driver) {
    if (handle == 0) {
        return false;
    }
    CacheState& state = State();
    Common::MutexLock lock(state.mutex);
    if (!state.drivers.emplace(handle, &driver).second) {
        return false;
    }
    driver.volume_handle = handle;
    return true;
}

void VolumeDriverCache::FlushAll() noexcept {
    CacheState& state = State();
    Common::MutexLock lock(state.mutex);
    for (const auto& [handle, driver] : state.drivers) {
        // "DMNT" rather than the cache's flush alone: a driver that keeps volume state of its own
        // (the ext2 driver's inodes, bitmaps and preallocations) writes it into the cache first.
        try {
            Common::MutexLock operation(driver->operation_lock());
            dmnt_request request;
            driver->Control(&request);
        } catch (const Common::Error& failure) {
            TraceWriteBackFailure(driver->first_sector(), failure,
                                  u"A volume's changed sectors could not be written at program "
                                  u"exit");
        }
    }
}

void ReleaseUnusedDriver(FileSystemDriver* driver, uint32_t handle) noexcept {
    if (handle != 0) {
        // Only the map is consulted before the driver is known to be alive: two last releases
        // may race when Find handed the driver out in between, and only one of them finds it.
        CacheState& state = State();
        Common::MutexLock lock(state.mutex);
        const auto it = state.drivers.find(handle);
        if (it == state.drivers.end() || it->second != driver || driver->GetCount() != 0) {
            return;
        }
        state.drivers.erase(it);
    }
    // Nobody can find the driver any more. It is deleted outside the cache's mutex, so that its
    // destructor's write-back does not hold up the opener.
    delete driver;
}
