// Processor::MemberRef<T, Type>: a reference held by one runtime object (the holder) to
// another, registered with the collector as a link so that cycles of such references can be
// found and broken. Type 5 holds a count on its object; type 7 (WeakMemberRef) holds none and
// reads null once its object has gone. Reading gives a fresh counted reference, never a
// pointer that another thread could free under the reader.
#pragma once

#include <atomic>

#include "processor/gc/gc.h"
#include "processor/interface/ref_object.h"

namespace Processor {

template <class T, uint32_t Type = GC::kLinkStrong>
class MemberRef {
    static constexpr bool kCounted = Type != GC::kLinkWeak;

public:
    // `holder` is the object this reference is a member of (null for one held elsewhere).
    explicit MemberRef(RefObject* holder, T* object = nullptr) noexcept : object_(object) {
        if (kCounted && object != nullptr) {
            Part(object)->AddRef();
        }
        link_ =
            GC::RegisterLink(this, GC::GetNode(holder), GC::GetNode(Part(object)), Type, &Callback);
    }
    ~MemberRef() {
        Clear();
        GC::FreeLink(link_);
    }
    MemberRef(const MemberRef&) = delete;
    MemberRef& operator=(const MemberRef&) = delete;

    void Assign(T* object) noexcept {
        RefObject* part = Part(object);
        if (kCounted && part != nullptr) {
            part->AddRef();
        }
        GC::AssignRecord record{object, part, nullptr};
        if (!GC::Retarget(link_, GC::GetNode(part), &record)) {
            // No collector: a plain counted pointer.
            T* old = object_.exchange(object, std::memory_order_acq_rel);
            record.oldObject = kCounted ? Part(old) : nullptr;
        }
        if (record.oldObject != nullptr) {
            record.oldObject->Release();
        }
    }
    MemberRef& operator=(T* object) noexcept {
        Assign(object);
        return *this;
    }
    void Clear() noexcept { Assign(nullptr); }

    // A counted reference to the object, or null (also once a weak reference's object is
    // going away).
    [[nodiscard]] ObjectRef<T> Get() const noexcept {
        ObjectRef<T> out;
        if (object_.load(std::memory_order_acquire) == nullptr) {
            return out;
        }
        if (!GC::CopyOut(link_, &out)) {
            if (kCounted) {
                out = ObjectRef<T>(object_.load(std::memory_order_acquire));
            }
        }
        return out;
    }

    // The object pointer as it is now, uncounted; only for comparisons and diagnostics.
    [[nodiscard]] T* Peek() const noexcept { return object_.load(std::memory_order_acquire); }
    explicit operator bool() const noexcept { return Peek() != nullptr; }

    // The collector's link of this reference.
    [[nodiscard]] GC::Link* GetLink() const noexcept { return link_; }

private:
    static RefObject* Part(T* object) noexcept {
        return object == nullptr ? nullptr : static_cast<RefObject*>(object);
    }

    static void Callback(void* owner, int code, void* argument) {
        auto* self = static_cast<MemberRef*>(owner);
        switch (code) {
            case GC::kSetTarget: {
                auto* record = static_cast<GC::AssignRecord*>(argument);
                T* next = record == nullptr ? nullptr : static_cast<T*>(record->newObject);
                T* old = self->object_.exchange(next, std::memory_order_acq_rel);
                if (kCounted && record != nullptr) {
                    record->oldObject = Part(old);
                }
                break;
            }
            case GC::kRelease:
                self->Clear();
                break;
            case GC::kCopyOut: {
                auto* out = static_cast<ObjectRef<T>*>(argument);
                T* object = self->object_.load(std::memory_order_acquire);
                if (kCounted) {
                    *out = ObjectRef<T>(object);
                } else if (object != nullptr && Part(object)->TryAddRef()) {
                    // A weak reference's object may have lost its last reference already.
                    *out = ObjectRef<T>::Adopt(object);
                }
                break;
            }
            default:
                break;
        }
    }

    GC::Link* link_ = nullptr;
    std::atomic<T*> object_;
};

template <class T>
using WeakMemberRef = MemberRef<T, GC::kLinkWeak>;

}  // namespace Processor
