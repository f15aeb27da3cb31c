// What a RefObject asks of the collector. Objects reach the collector only through their node,
// which exists once the object took part in a collector relation (a member reference).
#pragma once

namespace Processor::GC {

struct Node;

// Asks whether the object of `node` may be destroyed now that its count reached 0
// (destructorNotice false), or tells the collector that it is being destroyed (true).
// Without a collector the answer is always yes.
bool FinalRelease(Node* node, bool destructorNotice) noexcept;

// Frees the memory of a destroyed RefObject: at once without a collector, else at the
// collector's next safe point, so a reader racing with the destruction never sees freed memory.
void FreeMemory(void* memory) noexcept;

}  // namespace Processor::GC
