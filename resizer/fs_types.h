// The file-system type codes of the resizer, also the index of its processor registry.
#pragma once

#include <cstdint>

namespace resizer {

enum FsTypeCode : int32_t {
    kFsNone = 0,  // content of no recognised file system, copied sector by sector
    kFsReiser4 = 1,
    kFsReiserFS = 2,
    kFsJFS = 3,
    kFsExt3 = 4,
    kFsExt2 = 5,
    kFsXFS = 6,
    kFsNTFS = 7,
    kFsHPFS = 8,
    kFsFAT16 = 9,
    kFsFAT32 = 10,
    kFsLinuxSwap = 11,
};

inline constexpr int32_t kFsTypeCount = 12;

}  // namespace resizer
