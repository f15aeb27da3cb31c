#include "disk_admin/volume/vol_handler.h"

namespace {
constexpr uint32_t kHandlerSectorSize = 512;
}  // namespace

vol_handler::vol_handler(uint32_t flags) : flags_(flags), kept_mark_((flags & kKeptTaken) != 0) {
    SetSectorSize(kHandlerSectorSize);
}

vol_handler::~vol_handler() = default;

Fdisk::Error vol_handler::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    return transfer(operation, first, buffer, count);
}

void vol_handler::release() {
    if (--refcount_ == 0)
        delete this;
}
