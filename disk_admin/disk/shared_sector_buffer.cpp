/*
 * Owns one block that is replaced by a larger one on demand and never shrinks. A replacement frees
 * the old block without copying its bytes, so callers reserve first and fetch the pointer
 * afterwards.
 */
#include "disk_admin/disk/shared_sector_buffer.h"

#include <memory>
#include <new>

namespace {

struct AlignedDelete {
    // Kept with the block because aligned delete must be given the alignment used for new.
    std::align_val_t alignment;
    void operator()(uint8_t* block) const { ::operator delete[](block, alignment); }
};

std::unique_ptr<uint8_t[], AlignedDelete> g_buffer{nullptr, AlignedDelete{std::align_val_t{1}}};
uint32_t g_size = 0;

}  // namespace

uint8_t* shared_sector_buffer() {
    return g_buffer.get();
}

uint32_t shared_sector_buffer_size() {
    return g_size;
}

bool reserve_shared_sector_buffer(uint32_t size) {
    if (size <= g_size)
        return true;
    const std::align_val_t alignment{size};
    auto* block = static_cast<uint8_t*>(::operator new[](size, alignment, std::nothrow));
    if (block == nullptr)
        return false;
    g_buffer = std::unique_ptr<uint8_t[], AlignedDelete>(block, AlignedDelete{alignment});
    g_size = size;
    return true;
}
