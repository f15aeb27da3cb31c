// The memory of cached runs' data: aligned to the sector size, taken from a small pool of
// buffers that freed runs left behind before it is allocated anew. When the cache is full, every
// new run replaces an evicted one of the same length, so the pool spares an aligned allocation
// and its release per miss.
#pragma once

#include <cstddef>
#include <cstdint>

// Null when the memory cannot be had.
[[nodiscard]] void* TakeRunMemory(uint32_t alignment, size_t bytes) noexcept;
// Keeps the buffer for a later run of the same alignment and size; the pool's oldest buffers are
// freed to make room.
void GiveRunMemory(void* memory, uint32_t alignment, size_t bytes) noexcept;
