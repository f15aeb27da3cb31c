// Fdisk::LdmVolType: the layout of a dynamic volume, as the dynamic-disk database records it.
#pragma once

#include <cstdint>

namespace Fdisk {

enum class LdmVolType : uint32_t {
    kInvalid = 0,
    kSimpleRestricted = 1,  // one extent on one disk
    kSimple = 2,
    kSpanned = 3,
    kStriped = 4,
    kMirrored = 5,
    kRaid5 = 6,
    kStripeSetWithParity = 7,
    kRaid01 = 8,
};

}  // namespace Fdisk
