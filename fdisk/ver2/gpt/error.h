// Fdisk::Gpt::Error: the error value of the GPT partition scheme, an Fdisk::Error with no fields
// of its own. An error caused by a failed transfer carries the device's error as its cause.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

namespace Fdisk::Gpt {

class [[nodiscard]] Error : public Fdisk::Error {
public:
    using Fdisk::Error::Error;
};

namespace Codes {
// Extending, moving or creating a partition over another one or outside the usable range.
inline constexpr uint32_t kBadPlace = 0x100BBB;
// A partition whose required attribute is set cannot be deleted or moved.
inline constexpr uint32_t kRequired = 0x100C81;
// Neither copy of the table (header with its array) could be read.
inline constexpr uint32_t kNoTable = 0x100C82;
// The array has no room for another entry.
inline constexpr uint32_t kArrayFull = 0x100C83;
// A warning, not a failure: the primary header or its array is damaged and the table was read
// from the alternate copy; the next write of the table mends the primary copy.
inline constexpr uint32_t kPrimaryDamaged = 0x100C84;
// The driver has no table for the disk.
inline constexpr uint32_t kNoDiskTable = Fdisk::Codes::kNoDisk;
// No entry or portion of the given identity.
inline constexpr uint32_t kNoEntry = Fdisk::Codes::kNoPortion;
}  // namespace Codes

}  // namespace Fdisk::Gpt
