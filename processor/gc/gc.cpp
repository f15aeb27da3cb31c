// The heap operations of objects and member references, through the current collector.
#include "processor/gc/gc.h"

#include <cstdlib>

#include "processor/gc/collector.h"

namespace Processor::GC {

Node* GetNode(RefObject* object) noexcept {
    if (object == nullptr) {
        return nullptr;
    }
    // The scope keeps the collector usable until the function returns, even if its last other
    // reference goes meanwhile; the functions below rely on the same pattern.
    CurrentCollector collector;
    return collector ? collector->GetHeap().GetNode(object) : nullptr;
}

Link* RegisterLink(void* owner, Node* source, Node* target, uint32_t type,
                   LinkCallback callback) noexcept {
    CurrentCollector collector;
    if (!collector) {
        return nullptr;
    }
    return collector->GetHeap().RegisterLink(owner, source, target, type, callback);
}

bool Retarget(Link* link, Node* newTarget, AssignRecord* record) noexcept {
    if (link == nullptr) {
        return false;
    }
    CurrentCollector collector;
    if (!collector) {
        return false;
    }
    collector->GetHeap().Retarget(link, newTarget, record);
    // Counts towards waking the collector thread, since a changed reference is what can leave an
    // unreachable cycle behind.
    collector->Tick();
    return true;
}

bool CopyOut(Link* link, void* out) noexcept {
    if (link == nullptr) {
        return false;
    }
    CurrentCollector collector;
    if (!collector) {
        return false;
    }
    collector->GetHeap().CopyOut(link, out);
    return true;
}

void FreeLink(Link* link) noexcept {
    if (link == nullptr) {
        return;
    }
    CurrentCollector collector;
    if (collector) {
        collector->GetHeap().FreeLink(link);
    }
}

void DetachObject(Node* node) noexcept {
    if (node == nullptr) {
        return;
    }
    CurrentCollector collector;
    if (collector) {
        collector->GetHeap().DetachObject(node);
    }
}

// True lets the destruction go ahead. Without a collector nothing can refuse it, so the answer is
// true.
bool FinalRelease(Node* node, bool destructorNotice) noexcept {
    CurrentCollector collector;
    if (!collector) {
        return true;
    }
    const bool granted = collector->GetHeap().FinalRelease(node, destructorNotice);
    collector->Tick();
    return granted;
}

void FreeMemory(void* memory) noexcept {
    CurrentCollector collector;
    if (!collector) {
        std::free(memory);
        return;
    }
    Heap& heap = collector->GetHeap();
    heap.PushMemory(memory);
    // Without a live thread the record could lie in the list until the heap is destroyed, so the
    // caller empties the list itself, holding the collection mutex that ProcessPending needs. An
    // object released during start-up is thus freed before this returns.
    if (!collector->IsThreadAlive()) {
        Common::MutexLock collection(heap.CollectionMutex());
        heap.ProcessPending();
    }
    collector->Tick();
}

}  // namespace Processor::GC
