#include "products/oss/cfg/grub_sector.h"

#include <cstring>

namespace oss {

bool is_grub_sector(std::span<const uint8_t> sector) {
    if (sector.size() < 512 || sector[510] != 0x55 || sector[511] != 0xAA)
        return false;
    constexpr char kMark[] = "GRUB ";
    constexpr size_t kLength = sizeof kMark - 1;
    for (size_t at = kGrubTextFirst; at + kLength <= kGrubTextEnd; ++at)
        if (std::memcmp(sector.data() + at, kMark, kLength) == 0)
            return true;
    return false;
}

}  // namespace oss
