// XOR of byte blocks, the arithmetic of parity: a stripe's parity is the XOR of its data chunks,
// and a missing chunk is the XOR of the parity and the other chunks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Fdisk::DM {

// to[i] ^= from[i] for bytes bytes; the blocks need no alignment and must not overlap.
void XorInto(uint8_t* to, const uint8_t* from, size_t bytes);

}  // namespace Fdisk::DM
