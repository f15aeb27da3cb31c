// The collector's operations for objects and member references. Each reaches the current
// collector; without one (before start-up, after shutdown) it takes the stated fallback.
#pragma once

#include <cstdint>

#include "processor/gc/node.h"
#include "processor/gc/object_hooks.h"
#include "processor/interface/ref_object.h"

namespace Processor::GC {

// The object's node, made on first use. Null when no collector exists or memory is short.
Node* GetNode(RefObject* object) noexcept;

// Registers a member reference held by `owner` (a handle) as a link from `source` (the
// holder's node, or null) to `target`. Null when no collector exists.
Link* RegisterLink(void* owner, Node* source, Node* target, uint32_t type,
                   LinkCallback callback) noexcept;

// Points the link at `newTarget`, calling its owner back with kSetTarget and `record` to store
// the new object. False when no collector exists: the caller then stores it itself.
[[nodiscard]] bool Retarget(Link* link, Node* newTarget, AssignRecord* record) noexcept;

// Has the owner copy its object into `out` (kCopyOut) unless the target is going away.
// False when no collector exists.
[[nodiscard]] bool CopyOut(Link* link, void* out) noexcept;

// Gives the link back (its handle is gone).
void FreeLink(Link* link) noexcept;

// Clears the weak links that point at the node's object.
void DetachObject(Node* node) noexcept;

// Gives the object access the collector needs.
class ObjectAccess {
public:
    static std::atomic<int32_t>& Count(RefObject& object) noexcept { return object.count_; }
    static std::atomic<Node*>& NodeSlot(RefObject& object) noexcept { return object.node_; }
};

}  // namespace Processor::GC
