// RunNodePool: the memory of the nodes of a driver's ordered set of cached runs, carved in
// chunks and kept on a free list, so that the nodes lie packed together rather than scattered
// between the runs' data buffers (one node per page of the heap there). A lookup among a full
// cache's runs then walks memory that stays in the processor's caches. Memory goes back to the
// system only with the pool. No locking: its owner guards it (a driver's cache lock).
// RunNodeAllocator<T>: the allocator that a std::map uses to draw its nodes from a pool.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

class RunNodePool {
public:
    RunNodePool() = default;
    ~RunNodePool();
    RunNodePool(const RunNodePool&) = delete;
    RunNodePool& operator=(const RunNodePool&) = delete;

    // A block of `bytes` (the same for every call of one pool) aligned for any node.
    [[nodiscard]] void* Take(size_t bytes);
    void Give(void* block) noexcept;

private:
    struct Free {
        Free* next;
    };
    static constexpr size_t kBlocksPerChunk = 256;

    size_t blockBytes_ = 0;
    Free* free_ = nullptr;
    std::vector<void*> chunks_;
};

template <class T>
class RunNodeAllocator {
public:
    using value_type = T;

    explicit RunNodeAllocator(RunNodePool* pool) noexcept : pool_(pool) {}
    template <class U>
    RunNodeAllocator(const RunNodeAllocator<U>& other) noexcept : pool_(other.pool()) {}

    // Single nodes come from the pool; anything else (a container's bookkeeping) from the heap.
    [[nodiscard]] T* allocate(size_t n) {
        if (n == 1) {
            return static_cast<T*>(pool_->Take(sizeof(T)));
        }
        return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
    }
    void deallocate(T* block, size_t n) noexcept {
        if (n == 1) {
            pool_->Give(block);
        } else {
            ::operator delete (block, std::align_val_t{alignof(T)});
        }
    }

    [[nodiscard]] RunNodePool* pool() const noexcept { return pool_; }
    template <class U>
    bool operator==(const RunNodeAllocator<U>& other) const noexcept {
        return pool_ == other.pool();
    }

private:
    RunNodePool* pool_;
};
