// Random bytes for identifiers (GUIDs of GPT and dynamic disks, volume serial numbers).
#pragma once

#include <cstddef>

namespace Common {

// Fills the buffer with count random bytes from "/dev/urandom" (opened once per process). When the
// device is missing or delivers fewer bytes, the whole buffer is filled from the kernel's getrandom
// instead, so two calls never repeat each other even within the same second.
void random_bytes(void* buffer, size_t count);

}  // namespace Common
