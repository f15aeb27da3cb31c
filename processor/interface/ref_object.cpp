/*
 * Ends an object's life when its count falls to 0: the release that gets there deletes it at once
 * if it has no collector node, and otherwise only when the collector agrees.
 */
#include "processor/interface/ref_object.h"

#include <cstdlib>
#include <new>

#include "processor/gc/object_hooks.h"

namespace Processor {

int32_t RefObject::Release() noexcept {
    // Acquire-release ordering lets the destroying thread see writes made before the other
    // releases.
    const int32_t before = count_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
        OnFinalRelease();
    }
    return before - 1;
}

void RefObject::OnFinalRelease() {
    GC::Node* node = GetNode();
    if (node == nullptr || GC::FinalRelease(node, false)) {
        delete this;
    }
}

RefObject::~RefObject() {
    if (GC::Node* node = GetNode(); node != nullptr) {
        GC::FinalRelease(node, true);
    }
}

void* RefObject::operator new(size_t size) {
    // malloc(0) may return null, which would pass for exhaustion.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void RefObject::operator delete(void* memory) noexcept {
    if (memory != nullptr) {
        GC::FreeMemory(memory);
    }
}

}  // namespace Processor
