// Fdisk::IoPiece: one buffer of a request whose data lie in several buffers, for the sector
// devices and the plex layer.
#pragma once

#include <cstdint>

namespace Fdisk {

// count sectors at buffer.
struct IoPiece {
    void* buffer;
    uint64_t count;
};

}  // namespace Fdisk
