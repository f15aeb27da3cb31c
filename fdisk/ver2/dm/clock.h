// The wall clock as the dynamic-disk layer stamps its records with it.
#pragma once

#include <cstdint>

namespace Fdisk::DM {

// Milliseconds since the epoch: seconds x 1000 + microseconds / 1000.
uint64_t NowMilliseconds();
// Microseconds since the epoch: seconds x 1000000 + microseconds.
uint64_t NowMicroseconds();

}  // namespace Fdisk::DM
