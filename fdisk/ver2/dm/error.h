// Fdisk::DM::Error: the plex layer's error value, an Fdisk::Error with no fields of its own.
// The layer's I/O objects return it; only the lookups by id and sub-disk positions throw it.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

namespace Fdisk::DM {

class [[nodiscard]] Error : public Fdisk::Error {
public:
    using Fdisk::Error::Error;
};

namespace Codes {
// A volume request reached no plex.
inline constexpr uint32_t kNoPlexReached = 0x11ADB6;
// An extent of a sub-disk has failed.
inline constexpr uint32_t kExtentFailed = 0x11ADB7;
// A plex failed to carry out a request.
inline constexpr uint32_t kPlexFailed = 0x11ADB8;
// A member disk's sector size cannot be mapped onto the layer's 512-byte sectors.
inline constexpr uint32_t kBadMemberSectorSize = 0x11ADB9;
// No plex with the given id.
inline constexpr uint32_t kNoPlex = 0x11ADBA;
// A sector beyond the end of a sub-disk.
inline constexpr uint32_t kBeyondSubDisk = 0x11ADBB;
// A volume write failed on some plexes but reached at least one.
inline constexpr uint32_t kPartialWrite = 0x11ADBC;
// An extent names a disk that is not in the disk map.
inline constexpr uint32_t kNoDisk = Fdisk::Codes::kNoDisk;
// One plex failed a volume read (every plex was tried).
inline constexpr uint32_t kReadFailed = 1;
}  // namespace Codes

}  // namespace Fdisk::DM
