/*
 * Hands out equal blocks from a free list threaded through the unused blocks themselves. The first
 * Take fixes the block size, an empty list brings in another chunk, and Give pushes a block back
 * for the next Take.
 */
#include "file/run_node_pool.h"

#include <algorithm>
#include <cassert>

RunNodePool::~RunNodePool() {
    for (void* chunk : chunks_) {
        ::operator delete (chunk, std::align_val_t{alignof(std::max_align_t)});
    }
}

void* RunNodePool::Take(size_t bytes) {
    if (blockBytes_ == 0) {
        // Room for the free-list link, rounded so that every block stays aligned.
        const size_t align = alignof(std::max_align_t);
        // With an alignment of 16, a 40-byte node gives (40 + 15) / 16 * 16 = 48.
        blockBytes_ = (std::max(bytes, sizeof(Free)) + align - 1) / align * align;
    }
    assert(bytes <= blockBytes_ && "one pool serves nodes of one size");
    if (free_ == nullptr) {
        // Room for the pointer comes first, so that push_back cannot throw and leak the new chunk.
        chunks_.reserve(chunks_.size() + 1);
        auto* chunk = static_cast<std::byte*>(::operator new (
            kBlocksPerChunk* blockBytes_, std::align_val_t{alignof(std::max_align_t)}));
        chunks_.push_back(chunk);
        // Linked so that the chunk is handed out from its start.
        for (size_t i = kBlocksPerChunk; i-- > 0;) {
            auto* block = reinterpret_cast<Free*>(chunk + i * blockBytes_);
            block->next = free_;
            free_ = block;
        }
    }
    Free* block = free_;
    free_ = block->next;
    return block;
}

void RunNodePool::Give(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    auto* freed = static_cast<Free*>(block);
    freed->next = free_;
    free_ = freed;
}
