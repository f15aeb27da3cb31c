// Processor::Interface: root of every interface, inherited virtually, so all interfaces of one
// object share one RefObject part. Processor::InterfaceMetaClass<T> is the one metaclass of
// interface T, made on first use.
#pragma once

#include <atomic>

#include "processor/interface/interface_ids.h"
#include "processor/interface/metaclass.h"
#include "processor/interface/ref.h"
#include "processor/interface/ref_object.h"

namespace Processor {

class Interface : public virtual RefObject {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kInterface;

    // The metaclass of Processor::Interface.
    [[nodiscard]] virtual const MetaClass* GetMetaClass() const;
    // A counted reference to the interface `id` of this object, or null. An implementation
    // answers its own id and otherwise asks its interface bases in a fixed order; the base
    // answers null for every id, also for 0.
    [[nodiscard]] virtual Ref<> QueryInterface(InterfaceId id);

protected:
    Interface() noexcept = default;
    ~Interface() override = default;
};

template <class T>
class InterfaceMetaClass final : public MetaClass {
public:
    // The singleton metaclass of T. Allocation failure propagates std::bad_alloc and leaves
    // nothing behind, so a later call tries again.
    static const InterfaceMetaClass* Instance() {
        MetaClass* meta = instance_.load(std::memory_order_acquire);
        if (meta == nullptr) {
            Common::MutexLock lock(GetLock());
            meta = instance_.load(std::memory_order_acquire);
            if (meta == nullptr) {
                meta = new InterfaceMetaClass();
                instance_.store(meta, std::memory_order_release);
            }
        }
        return static_cast<const InterfaceMetaClass*>(meta);
    }

    InterfaceId GetInterfaceId() const noexcept override { return T::kInterfaceId; }

    Ref<> Cast(InterfaceId id, void* object) const override {
        if (id != T::kInterfaceId || object == nullptr) {
            return Ref<>();
        }
        AddRef(object);
        return Ref<>::Adopt(object, this);
    }

    Ref<> QueryInterface(InterfaceId id, void* object) const override {
        if (object == nullptr) {
            return Ref<>();
        }
        return ToInterface(object)->QueryInterface(id);
    }

    Interface* ToInterface(void* object) const noexcept override { return static_cast<T*>(object); }
    RefObject* ToRefObject(void* object) const noexcept override { return static_cast<T*>(object); }

    void AddRef(void* object) const noexcept override {
        if (object != nullptr) {
            ToRefObject(object)->AddRef();
        }
    }
    void Release(void* object) const noexcept override {
        if (object != nullptr) {
            ToRefObject(object)->Release();
        }
    }

private:
    InterfaceMetaClass() noexcept : MetaClass(&instance_) {}

    static inline constinit std::atomic<MetaClass*> instance_{nullptr};
};

// The metaclass of Interface itself is a static object (not heap memory), made on first use
// and destroyed at exit by its own handler; DestroyAll leaves it alone.
template <>
class InterfaceMetaClass<Interface> final : public MetaClass {
public:
    static const InterfaceMetaClass* Instance();

    InterfaceId GetInterfaceId() const noexcept override { return Interface::kInterfaceId; }
    Ref<> Cast(InterfaceId id, void* object) const override;
    Ref<> QueryInterface(InterfaceId id, void* object) const override;
    Interface* ToInterface(void* object) const noexcept override {
        return static_cast<Interface*>(object);
    }
    RefObject* ToRefObject(void* object) const noexcept override {
        return static_cast<Interface*>(object);
    }
    void AddRef(void* object) const noexcept override;
    void Release(void* object) const noexcept override;

private:
    InterfaceMetaClass() noexcept : MetaClass(nullptr) {}
    ~InterfaceMetaClass() override { Unlink(); }
};

}  // namespace Processor
