// Processor::Recycle<T>: a free list of parameter blocks of type T. Blocks are taken from the
// list (or made when it is empty) and given back after use, so a call through a listener does
// not allocate; they are freed only when the recycle itself shuts down. The listeners share one
// recycle per block type through Processor::Singleton.
#pragma once

#include <cstddef>
#include <utility>

#include "processor/listener/singleton.h"
#include "processor/thread/protected_object.h"

namespace Processor {

// T has a member `T* next` that chains the free list.
template <class T>
class Recycle : public ProtectedObject, public SingletonShutdown {
public:
    Recycle() = default;
    ~Recycle() override { Shutdown(); }

    // A block from the free list, or a new one. Throws std::bad_alloc when none can be made.
    [[nodiscard]] T* Take() {
        Lock();
        T* block = free_;
        if (block != nullptr) {
            free_ = block->next;
        }
        Unlock();
        if (block == nullptr) {
            block = new T();
        }
        block->next = nullptr;
        return block;
    }

    // Puts a block back on the head of the free list.
    void Give(T* block) noexcept {
        if (block == nullptr) {
            return;
        }
        Lock();
        block->next = free_;
        free_ = block;
        Unlock();
    }

    // Frees every block on the free list.
    void Shutdown() noexcept override {
        Lock();
        T* block = free_;
        free_ = nullptr;
        Unlock();
        while (block != nullptr) {
            delete std::exchange(block, block->next);
        }
    }

    // Blocks now on the free list; for tests.
    [[nodiscard]] size_t FreeCount() const {
        Lock();
        size_t count = 0;
        for (T* block = free_; block != nullptr; block = block->next) {
            ++count;
        }
        Unlock();
        return count;
    }

private:
    T* free_ = nullptr;
};

}  // namespace Processor
