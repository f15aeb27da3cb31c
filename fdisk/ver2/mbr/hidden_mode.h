// Fdisk::Mbr::HiddenMode: how a partition of an MBR table is hidden from the systems that would
// otherwise mount it; the value of the "HiddenFlag" variable.
#pragma once

#include <cstdint>

namespace Fdisk::Mbr {

enum class HiddenMode : uint32_t {
    kVisible = 0,
    // The type byte is the type with 0x10 added, or 0xBB with the real type in the hidden-type
    // block for a type that has no hidden variant.
    kByType = 1,
    // The type byte is 0, the real type is in the hidden-type block.
    kByZeroType = 2,
};

}  // namespace Fdisk::Mbr
