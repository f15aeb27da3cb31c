/*
 * Recycles aligned buffers through one process-wide, mutex-guarded array. Taking looks for an
 * exact match of alignment and size and otherwise allocates; giving back stores the buffer after
 * evicting from the front until both limits hold. System allocation and release happen outside the
 * lock.
 */
#include "file/run_memory.h"

#include <cstdlib>
#include <mutex>

namespace {

// At most this many buffers of at most this many bytes in all are kept.
constexpr size_t kPooled = 16;
constexpr size_t kPoolBytes = 1 << 20;

struct Pooled {
    void* memory;
    uint32_t alignment;
    size_t bytes;
};

struct Pool {
    std::mutex mutex;
    Pooled buffers[kPooled];
    size_t count = 0;
    size_t bytes = 0;
};

// Never destroyed, so buffers can still be given back while static objects are being torn down.
Pool& ThePool() {
    static Pool* const pool = new Pool;
    return *pool;
}

}  // namespace

void* TakeRunMemory(uint32_t alignment, size_t bytes) noexcept {
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (size_t i = pool.count; i-- > 0;) {
            if (pool.buffers[i].alignment == alignment && pool.buffers[i].bytes == bytes) {
                void* memory = pool.buffers[i].memory;
                pool.bytes -= bytes;
                // The last entry fills the hole, so nothing needs shifting.
                pool.buffers[i] = pool.buffers[--pool.count];
                return memory;
            }
        }
    }
    return std::aligned_alloc(alignment, bytes);
}

void GiveRunMemory(void* memory, uint32_t alignment, size_t bytes) noexcept {
    if (memory == nullptr) {
        return;
    }
    // Without this early exit the loop below could not end: even an empty pool has no room for
    // such a buffer.
    if (bytes > kPoolBytes) {
        std::free(memory);
        return;
    }
    Pool& pool = ThePool();
    // Holds every possible eviction, as at most kPooled entries can leave in one call.
    void* dropped[kPooled];
    size_t drops = 0;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        // The oldest buffers make room: runs of a length no longer asked for do not stay.
        while (pool.count == kPooled || pool.bytes + bytes > kPoolBytes) {
            dropped[drops++] = pool.buffers[0].memory;
            pool.bytes -= pool.buffers[0].bytes;
            for (size_t i = 1; i < pool.count; ++i) {
                pool.buffers[i - 1] = pool.buffers[i];
            }
            --pool.count;
        }
        pool.buffers[pool.count++] = {memory, alignment, bytes};
        pool.bytes += bytes;
    }
    for (size_t i = 0; i < drops; ++i) {
        std::free(dropped[i]);
    }
}
