// Helpers for zero-terminated strings of 16-bit code units, as the disk administration layer
// keeps names in fixed arrays.
#pragma once

#include <cstddef>

namespace Fdisk {

// Copies at most max units of source (up to its terminator) into destination and terminates
// it; destination must hold max + 1 units. A null destination is left alone, a null source
// gives an empty string.
void CopyString16(char16_t* destination, const char16_t* source, size_t max);

// The number of units before the terminator; 0 for a null pointer.
size_t StringLength16(const char16_t* text);

}  // namespace Fdisk
