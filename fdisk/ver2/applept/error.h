// Fdisk::ApplePT::Error: the error value of the Apple partition map, an Fdisk::Error with no
// fields of its own. An error caused by a failed transfer carries the device's error as its cause.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

namespace Fdisk::ApplePT {

class [[nodiscard]] Error : public Fdisk::Error {
public:
    using Fdisk::Error::Error;
};

namespace Codes {
// Block 0 does not carry the signature 0x4552.
inline constexpr uint32_t kNoBlock0 = 0x100CE5;
// The map has no room for another entry.
inline constexpr uint32_t kMapFull = 0x100CE6;
// The map's block size is not the device's sector size.
inline constexpr uint32_t kBadBlockSize = 0x100CE7;
// A map entry does not carry the signature 0x504D.
inline constexpr uint32_t kNoEntrySignature = 0x100CE8;
// Entries overlap, or one runs past the map's block count.
inline constexpr uint32_t kOverlap = 0x100CE9;
// SetNumber at position 0: the map's own entry stays first.
inline constexpr uint32_t kFirstPosition = 0x100CEA;
// Move: the new extent fits nowhere.
inline constexpr uint32_t kNoRoom = 0x100BBB;
// A value does not fit its 32-bit (or 16-bit) field of the map.
inline constexpr uint32_t kTooLarge = 0x100CEB;
inline constexpr uint32_t kNoDiskTable = Fdisk::Codes::kNoDisk;
inline constexpr uint32_t kNoEntry = Fdisk::Codes::kNoPortion;
inline constexpr uint32_t kNoDriver = Fdisk::Codes::kNoDriver;
}  // namespace Codes

}  // namespace Fdisk::ApplePT
