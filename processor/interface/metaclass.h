// Processor::MetaClass: the run-time description of one interface type. Code that holds only an
// untyped object pointer and its metaclass (a Processor::Ref) can ask it for the interface id,
// cast, query other interfaces of the object and count it. Every metaclass is entered in one
// program-wide list; the heap-allocated ones are destroyed by DestroyAll at program exit.
#pragma once

#include <atomic>

#include "common/mutex.h"
#include "processor/interface/interface_ids.h"

namespace Processor {

class Interface;
class RefObject;
template <class T>
class Ref;

class MetaClass {
public:
    MetaClass(const MetaClass&) = delete;
    MetaClass& operator=(const MetaClass&) = delete;
    virtual ~MetaClass() = default;

    [[nodiscard]] virtual InterfaceId GetInterfaceId() const noexcept = 0;
    // A counted reference to `object` when `id` is this metaclass's own id; the null
    // reference otherwise. No search is made.
    [[nodiscard]] virtual Ref<void> Cast(InterfaceId id, void* object) const = 0;
    // The object's own answer to the query (through its Interface part); null for null.
    [[nodiscard]] virtual Ref<void> QueryInterface(InterfaceId id, void* object) const = 0;
    [[nodiscard]] virtual Interface* ToInterface(void* object) const noexcept = 0;
    [[nodiscard]] virtual RefObject* ToRefObject(void* object) const noexcept = 0;
    // Count the object; both do nothing for null.
    virtual void AddRef(void* object) const noexcept = 0;
    virtual void Release(void* object) const noexcept = 0;

    [[nodiscard]] MetaClass* GetNext() const noexcept { return next_; }
    // The most recently created metaclass; follow GetNext for the rest.
    [[nodiscard]] static MetaClass* GetHead() noexcept;

    // The metaclass lock: a process-wide recursive mutex, created on first use.
    static Common::Mutex& GetLock();
    static void Lock();
    static void Unlock();

    // Destroys and frees every heap-allocated metaclass of the list (at program exit, after
    // the collector stopped). A later Instance() call would create its metaclass anew.
    static void DestroyAll() noexcept;

protected:
    // Links the metaclass at the head of the program-wide list. `slot` is where the owner keeps
    // its singleton pointer: DestroyAll clears it. A metaclass without a slot is not
    // heap-allocated and must take itself out of the list (Unlink) when it is destroyed.
    explicit MetaClass(std::atomic<MetaClass*>* slot) noexcept;
    void Unlink() noexcept;

private:
    MetaClass* next_ = nullptr;
    std::atomic<MetaClass*>* slot_;
};

}  // namespace Processor
