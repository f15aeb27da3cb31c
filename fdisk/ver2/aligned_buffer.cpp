#include "fdisk/ver2/aligned_buffer.h"

#include <cassert>
#include <cstdlib>

#include "fdisk/ver2/error.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagNoMemory = 0x2F61B3D40C8E0001ull;
}  // namespace

ByteBuffer::~ByteBuffer() {
    Release();
}

void ByteBuffer::Release() {
    std::free(block_);
    block_ = nullptr;
    data_ = nullptr;
    size_ = 0;
}

AlignedBuffer::AlignedBuffer(uint32_t bytes, uint32_t alignment) {
    Allocate(bytes, alignment);
}

AlignedBuffer::~AlignedBuffer() {
    Release();
}

void AlignedBuffer::Allocate(uint32_t bytes, uint32_t alignment) {
    Release();
    if (alignment == 0)
        alignment = 1;
    assert((alignment & (alignment - 1)) == 0 && "alignment must be a power of two");
    // The block has room for the worst misalignment; the usable size counts every byte from the
    // aligned start to the block's end, which is at least what was asked for.
    const uint64_t total = uint64_t{bytes} + alignment - 1;
    if (total > UINT32_MAX)
        throw Error(kTagNoMemory, Codes::kOutOfMemory);
    auto* block = static_cast<uint8_t*>(std::malloc(total == 0 ? 1 : total));
    if (block == nullptr)
        throw Error(kTagNoMemory, Codes::kOutOfMemory);
    const auto address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (address + alignment - 1) & ~uintptr_t{alignment - 1};
    block_ = block;
    data_ = block + (aligned - address);
    size_ = static_cast<uint32_t>(total - (aligned - address));
}

}  // namespace Fdisk
