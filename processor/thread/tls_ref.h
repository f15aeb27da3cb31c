// Processor::TlsRef<T>: one instance of T per thread, made on the thread's first Get by a stored
// creation function and destroyed when the thread ends. Holders are process-wide objects; each
// owns one thread-local slot (tls_slots.h) and the factory that fills it.
#pragma once

#include <memory>

#include "processor/thread/tls_slots.h"

namespace Processor {

namespace Functional {

// The bound arguments of a factory: none, or one.
struct Arguments0 {};
template <class A, bool kByReference>
struct Arguments1 {
    A first;
};

}  // namespace Functional

template <class T>
class TlsRef {
public:
    class FactoryBase {
    public:
        virtual ~FactoryBase() = default;
        // A new instance owned by the caller, or null.
        virtual T* Create() = 0;
    };

    template <class Function, class Arguments>
    class Factory;

    template <class Function>
    class Factory<Function, Functional::Arguments0> final : public FactoryBase {
    public:
        explicit Factory(Function function) : function_(function) {}
        T* Create() override { return function_(); }

    private:
        Function function_;
    };

    template <class Function, class A, bool kByReference>
    class Factory<Function, Functional::Arguments1<A, kByReference>> final : public FactoryBase {
    public:
        Factory(Function function, A argument) : function_(function), arguments_{argument} {}
        T* Create() override { return function_(arguments_.first); }

    private:
        Function function_;
        Functional::Arguments1<A, kByReference> arguments_;
    };

    explicit TlsRef(T* (*create)())
        : slot_(TlsSlots::Allocate()),
          factory_(new Factory<T* (*)(), Functional::Arguments0>(create)) {}

    template <class A>
    TlsRef(T* (*create)(A), A argument)
        : slot_(TlsSlots::Allocate()),
          factory_(new Factory<T* (*)(A), Functional::Arguments1<A, false>>(create, argument)) {}

    TlsRef(const TlsRef&) = delete;
    TlsRef& operator=(const TlsRef&) = delete;

    // Frees the slot (deleting the calling thread's instance) and the factory.
    ~TlsRef() { TlsSlots::Free(slot_); }

    // This thread's instance, created on first use; null only when creation fails.
    [[nodiscard]] T* Get() {
        if (void* value = TlsSlots::Get(slot_); value != nullptr) {
            return static_cast<T*>(value);
        }
        T* created = factory_->Create();
        if (created == nullptr) {
            return nullptr;
        }
        if (!TlsSlots::Set(slot_, created, &Delete)) {
            // Without a slot the instance could not be deleted at thread end: give it up.
            delete created;
            return nullptr;
        }
        return created;
    }

private:
    static void Delete(void* value) { delete static_cast<T*>(value); }

    uint32_t slot_;
    std::unique_ptr<FactoryBase> factory_;
};

}  // namespace Processor
