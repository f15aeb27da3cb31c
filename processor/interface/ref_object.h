// Processor::RefObject: root of the runtime's shared objects. It carries an atomic reference
// count and, once the object took part in a collector relation, a pointer to its collector node.
// Processor::RefObjectPublic is the base for classes whose several bases lead to one shared
// RefObject part.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "processor/error/error.h"

namespace Processor {

namespace GC {
struct Node;
class ObjectAccess;
}  // namespace GC

class RefObject {
public:
    RefObject() noexcept = default;
    RefObject(const RefObject&) = delete;
    RefObject& operator=(const RefObject&) = delete;

    // Atomically increments the count; returns the new count.
    int32_t AddRef() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Increments the count only while it is above 0, so an object whose last reference went
    // is never revived (weak references read through this). True when it counted.
    [[nodiscard]] bool TryAddRef() noexcept {
        int32_t count = count_.load(std::memory_order_relaxed);
        while (count > 0) {
            if (count_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                             std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }
    // Atomically decrements the count; the step from 1 to 0 calls OnFinalRelease once.
    // Returns the new count.
    int32_t Release() noexcept;

    [[nodiscard]] int32_t GetCount() const noexcept {
        return count_.load(std::memory_order_relaxed);
    }
    [[nodiscard]] GC::Node* GetNode() const noexcept {
        return node_.load(std::memory_order_acquire);
    }

    // All runtime objects live in memory of the C allocator, so the collector can free it
    // later with free().
    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

protected:
    virtual ~RefObject();

    // Called when the count reached 0: destroys the object unless the collector still sees
    // references to it.
    virtual void OnFinalRelease();

private:
    friend class GC::ObjectAccess;  // the collector reaches count and node through it

    std::atomic<int32_t> count_{0};
    std::atomic<GC::Node*> node_{nullptr};
};

class RefObjectPublic : public virtual RefObject {
protected:
    RefObjectPublic() noexcept = default;
    ~RefObjectPublic() override = default;
};

// Processor::ObjectRef<T>: a one-word owning reference to an object derived (possibly
// virtually) from RefObject. Counting goes to the object's RefObject part; null is never counted.
template <class T>
class ObjectRef {
public:
    ObjectRef() noexcept = default;
    ObjectRef(std::nullptr_t) noexcept {}
    // Takes a new reference to `object`.
    explicit ObjectRef(T* object) noexcept : object_(object) { AddRef(); }
    ObjectRef(const ObjectRef& other) noexcept : object_(other.object_) { AddRef(); }
    ObjectRef(ObjectRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    template <class U>
    requires std::is_convertible_v<U*, T*> ObjectRef(const ObjectRef<U>& other)
    noexcept : object_(other.Get()) { AddRef(); }
    template <class U>
    requires std::is_convertible_v<U*, T*> ObjectRef(ObjectRef<U>&& other)
    noexcept : object_(other.Detach()) {}
    ~ObjectRef() { ReleaseObject(); }

    ObjectRef& operator=(ObjectRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    // Wraps an object whose count this reference takes over.
    static ObjectRef Adopt(T* object) noexcept {
        ObjectRef ref;
        ref.object_ = object;
        return ref;
    }
    // Gives up the object without releasing it; the caller owns its count.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(object_, nullptr); }
    // Releases the object held and takes a new reference to `object`.
    void Reset(T* object = nullptr) noexcept { *this = ObjectRef(object); }

    [[nodiscard]] T* Get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Using a null reference for a call raises "Attempt to use null reference.".
    T* operator->() const {
        if (object_ == nullptr) {
            ThrowNullReference();
        }
        return object_;
    }
    T& operator*() const { return *operator->(); }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) noexcept {
        return a.object_ == b.object_;
    }

private:
    void AddRef() noexcept {
        if (object_ != nullptr) {
            static_cast<RefObject*>(object_)->AddRef();
        }
    }
    void ReleaseObject() noexcept {
        if (T* object = std::exchange(object_, nullptr); object != nullptr) {
            static_cast<RefObject*>(object)->Release();
        }
    }

    T* object_ = nullptr;
};

// Creates an object and returns the first reference to it.
template <class T, class... Args>
ObjectRef<T> MakeObject(Args&&... args) {
    return ObjectRef<T>(new T(std::forward<Args>(args)...));
}

}  // namespace Processor
