#include "processor/interface/metaclass.h"

#include "processor/gc/lazy_mutex.h"

namespace Processor {

namespace {

constinit std::atomic<MetaClass*> listHead{nullptr};
constinit GC::LazyMutex metaClassLock;

}  // namespace

MetaClass::MetaClass(std::atomic<MetaClass*>* slot) noexcept : slot_(slot) {
    // Heap metaclasses are made under the metaclass lock, the static one of Interface is not:
    // push without a lock.
    MetaClass* head = listHead.load(std::memory_order_relaxed);
    do {
        next_ = head;
    } while (!listHead.compare_exchange_weak(head, this, std::memory_order_release,
                                             std::memory_order_relaxed));
}

void MetaClass::Unlink() noexcept {
    Common::MutexLock lock(GetLock());
    MetaClass* head = listHead.load(std::memory_order_acquire);
    if (head == this) {
        // A concurrent push may have moved the head meanwhile; fall through to the walk then.
        if (listHead.compare_exchange_strong(head, next_, std::memory_order_acq_rel)) {
            return;
        }
    }
    for (MetaClass* m = head; m != nullptr; m = m->next_) {
        if (m->next_ == this) {
            m->next_ = next_;
            return;
        }
    }
}

MetaClass* MetaClass::GetHead() noexcept {
    return listHead.load(std::memory_order_acquire);
}

Common::Mutex& MetaClass::GetLock() {
    return metaClassLock.Get();
}

void MetaClass::Lock() {
    GetLock().Lock();
}

void MetaClass::Unlock() {
    GetLock().Unlock();
}

void MetaClass::DestroyAll() noexcept {
    Common::MutexLock lock(GetLock());
    MetaClass* m = listHead.exchange(nullptr, std::memory_order_acq_rel);
    MetaClass* kept = nullptr;
    MetaClass** keptTail = &kept;
    while (m != nullptr) {
        MetaClass* next = m->next_;
        if (m->slot_ != nullptr) {
            m->slot_->store(nullptr, std::memory_order_release);
            delete m;
        } else {
            m->next_ = nullptr;
            *keptTail = m;
            keptTail = &m->next_;
        }
        m = next;
    }
    // Put back the metaclasses that are not ours to free, ahead of anything pushed meanwhile.
    if (kept != nullptr) {
        MetaClass* head = listHead.load(std::memory_order_relaxed);
        do {
            *keptTail = head;
        } while (!listHead.compare_exchange_weak(head, kept, std::memory_order_release,
                                                 std::memory_order_relaxed));
    }
}

}  // namespace Processor
