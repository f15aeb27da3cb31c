// Processor::Ref<T>: a counted interface reference of two words, the object (T*) and the
// metaclass of T that counts it. The null reference has both words zero and makes no metaclass
// call. Ref<> (T = void) is the untyped form that interface queries return: its metaclass says
// which interface the object word points at.
#pragma once

#include <type_traits>
#include <utility>

#include "processor/error/error.h"
#include "processor/interface/metaclass.h"

namespace Processor {

template <class T>
class InterfaceMetaClass;

template <class T = void>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}

    // A counted reference to `object` as a T, through T's metaclass. Null gives the null
    // reference.
    template <class U>
    requires(!std::is_void_v<T> && std::is_convertible_v<U*, T*>) explicit Ref(U* object) {
        if (object != nullptr) {
            meta_ = InterfaceMetaClass<T>::Instance();
            object_ = object;
            meta_->AddRef(object_);
        }
    }

    Ref(const Ref& other) noexcept : object_(other.object_), meta_(other.meta_) { AddRef(); }
    Ref(Ref&& other) noexcept : object_(other.object_), meta_(other.meta_) {
        other.object_ = nullptr;
        other.meta_ = nullptr;
    }

    // Typed to untyped.
    template <class U>
    requires(std::is_void_v<T> && !std::is_void_v<U>) Ref(const Ref<U>& other)
    noexcept : object_(other.Get()), meta_(other.GetMetaClass()) { AddRef(); }
    template <class U>
    requires(std::is_void_v<T> && !std::is_void_v<U>) Ref(Ref<U>&& other)
    noexcept {
        meta_ = other.GetMetaClass();
        object_ = other.DetachObject();
    }

    ~Ref() {
        if (object_ != nullptr) {
            meta_->Release(object_);
        }
    }

    Ref& operator=(Ref other) noexcept {
        swap(other);
        return *this;
    }

    // Wraps an object that already holds the count this reference takes over. A null object
    // gives the null reference.
    static Ref Adopt(T* object, const MetaClass* meta) noexcept {
        Ref ref;
        if (object != nullptr) {
            ref.object_ = object;
            ref.meta_ = meta;
        }
        return ref;
    }

    // Typed from untyped: the reference when it is one to a T, else null (releasing it).
    static Ref From(Ref<void> any) noexcept requires(!std::is_void_v<T>) {
        if (any.GetMetaClass() == nullptr ||
            any.GetMetaClass()->GetInterfaceId() != T::kInterfaceId) {
            return Ref();
        }
        const MetaClass* meta = any.GetMetaClass();
        return Adopt(static_cast<T*>(any.DetachObject()), meta);
    }

    // Returns the reference and leaves this one null, without counting.
    [[nodiscard]] Ref Detach() noexcept { return Ref(std::move(*this)); }

    [[nodiscard]] T* Get() const noexcept { return object_; }
    [[nodiscard]] const MetaClass* GetMetaClass() const noexcept { return meta_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Using a null reference for a call raises "Attempt to use null reference.".
    template <class U = T>
    requires(!std::is_void_v<U>) U* operator->() const {
        if (object_ == nullptr) {
            ThrowNullReference();
        }
        return object_;
    }

    // Another interface of the same object, by id (untyped), or by type.
    [[nodiscard]] Ref<void> QueryInterface(InterfaceId id) const {
        if (object_ == nullptr) {
            return Ref<void>();
        }
        return meta_->QueryInterface(id, object_);
    }
    template <class U>
    [[nodiscard]] Ref<U> Query() const {
        return Ref<U>::From(QueryInterface(U::kInterfaceId));
    }

    // Gives up the object pointer without releasing it; the caller owns its count.
    [[nodiscard]] T* DetachObject() noexcept {
        T* object = object_;
        object_ = nullptr;
        meta_ = nullptr;
        return object;
    }

    void swap(Ref& other) noexcept {
        std::swap(object_, other.object_);
        std::swap(meta_, other.meta_);
    }

private:
    void AddRef() const noexcept {
        if (object_ != nullptr) {
            meta_->AddRef(object_);
        }
    }

    T* object_ = nullptr;
    const MetaClass* meta_ = nullptr;
};

template <class T>
bool operator==(const Ref<T>& a, const Ref<T>& b) noexcept {
    return a.Get() == b.Get();
}

}  // namespace Processor
