#include "fdisk/ver2/id_object.h"

#include <atomic>
#include <map>
#include <mutex>

namespace Fdisk {

namespace {
// Taken by every thread that builds model objects (listener threads reach the model too), so
// each identifier is handed out once.
constinit std::atomic<uint32_t> idCounter{0};

// The reserved identifiers with their counts; reservedCount says whether there are any, so that
// the counter needs no lock while nothing is reserved.
std::mutex reservedLock;
std::map<uint32_t, uint32_t>& Reserved() {
    static std::map<uint32_t, uint32_t> reserved;
    return reserved;
}
constinit std::atomic<uint32_t> reservedCount{0};

bool IsReserved(uint32_t id) {
    if (reservedCount.load(std::memory_order_acquire) == 0)
        return false;
    const std::lock_guard<std::mutex> lock(reservedLock);
    return Reserved().count(id) != 0;
}
}  // namespace

uint32_t IdObject::NewId() {
    for (;;) {
        const uint32_t id = idCounter.fetch_add(1, std::memory_order_relaxed) + 1;
        if (id != 0 && !IsReserved(id))
            return id;
    }
}

void IdObject::ReserveId(uint32_t id) {
    const std::lock_guard<std::mutex> lock(reservedLock);
    if (Reserved()[id]++ == 0)
        reservedCount.fetch_add(1, std::memory_order_release);
}

void IdObject::ReleaseId(uint32_t id) {
    const std::lock_guard<std::mutex> lock(reservedLock);
    auto it = Reserved().find(id);
    if (it == Reserved().end())
        return;
    if (--it->second == 0) {
        Reserved().erase(it);
        reservedCount.fetch_sub(1, std::memory_order_release);
    }
}

IdObject::IdObject() : id_(NewId()) {}

IdObject::~IdObject() = default;

}  // namespace Fdisk
