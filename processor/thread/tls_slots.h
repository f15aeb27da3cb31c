// Thread-local slots: a process-wide thread key holds, per thread, a map from slot number to a
// value and the function that deletes it. Slots are numbered from 0 by a process-wide counter;
// reading and writing a slot touch only the calling thread's map, so neither needs a lock. When a
// thread ends, the deleter of every value it holds is run and its map is freed.
#pragma once

#include <cstdint>

namespace Processor::TlsSlots {

using Deleter = void (*)(void* value);

// A new slot number.
[[nodiscard]] uint32_t Allocate() noexcept;
// This thread's value of the slot, or null.
[[nodiscard]] void* Get(uint32_t slot) noexcept;
// Stores a new record for the slot in this thread's map; the previous record of the slot, if
// any, is replaced without running its deleter. False when the map cannot be created.
[[nodiscard]] bool Set(uint32_t slot, void* value, Deleter deleter) noexcept;
// Removes this thread's record of the slot and runs its deleter on its value.
void Free(uint32_t slot) noexcept;

}  // namespace Processor::TlsSlots
