#include "fdisk/ver2/id_object.h"

#include <atomic>

namespace Fdisk {

namespace {
// Taken by every thread that builds model objects (listener threads reach the model too), so
// each identifier is handed out once.
constinit std::atomic<uint32_t> idCounter{0};
}  // namespace

uint32_t IdObject::NewId() {
    return idCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

IdObject::IdObject() : id_(NewId()) {}

IdObject::~IdObject() = default;

}  // namespace Fdisk
