// Processor::AutoDeleteRef<T>: a reference-counted holder of one member reference, held on
// behalf of another object (the owner the collector sees as its holder). Copies of a container
// of such holders share the one member reference, so copying the container neither registers
// new references with the collector nor hides the owner's reference from it; the holder goes
// (and its member reference with it) when the last copy releases it.
#pragma once

#include "processor/gc/member_ref.h"
#include "processor/interface/ref_object.h"

namespace Processor {

template <class T>
class AutoDeleteRef final : public RefObjectPublic {
public:
    // `owner` is the object that holds the reference; `object` may be null.
    AutoDeleteRef(RefObject* owner, T* object) noexcept : ref_(owner, object) {}

    // A counted reference to the object, or null once the reference was cleared (the collector
    // clears it to break a cycle).
    [[nodiscard]] ObjectRef<T> Get() const noexcept { return ref_.Get(); }
    // The object pointer as it is now, uncounted; for comparisons only.
    [[nodiscard]] T* Peek() const noexcept { return ref_.Peek(); }

private:
    ~AutoDeleteRef() override = default;

    MemberRef<T> ref_;
};

}  // namespace Processor
