// The error codes of the LDM database layer.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

namespace Fdisk::Ldm::Codes {

// A PRIVHEAD copy whose magic is wrong.
inline constexpr uint32_t kBadSignature = 6;
// The database is corrupt: no usable TOC, wrong TOC entries, an unreadable or unsigned VMDB,
// values that leave the disk or the private region, a record that does not unpack.
inline constexpr uint32_t kDatabaseCorrupt = 0x100FA0;
// The VMDB's version is not 4.10.
inline constexpr uint32_t kVersionMismatch = 0x100FA7;
// A PRIVHEAD copy could not be read.
inline constexpr uint32_t kPrivHeadIo = 0x100FA9;
// No dynamic member can become the group's primary.
inline constexpr uint32_t kNoPrimary = Fdisk::Codes::kNoDisk;
// A sector of the database could not be read or written.
inline constexpr uint32_t kSectorIo = 0x100FA9;
// A VBLK slot index outside 4 .. the highest slot, or records that need more slots than there are.
inline constexpr uint32_t kSlotIndex = 0x100FAA;
// The disk named is no member of the group.
inline constexpr uint32_t kNoSuchDisk = 0x100FAB;
// Replication to a disk that is not dynamic; a group without a primary; record values that
// contradict each other.
inline constexpr uint32_t kNotDynamic = 8;
inline constexpr uint32_t kBadRecords = 6;
// A volume of an invalid layout; a volume with no subdisk on an imported disk.
inline constexpr uint32_t kInvalidLayout = 10;
// Volume operations.
inline constexpr uint32_t kNonDynamicDisk = 0x100FA1;
inline constexpr uint32_t kWrongParameter = 0x100FA2;
inline constexpr uint32_t kNoSpace = 0x100FA3;
inline constexpr uint32_t kBadAllocation = 0x100FA4;
inline constexpr uint32_t kVolumePresent = 0x100FA5;
inline constexpr uint32_t kDiskNotEmpty = 0x100FA6;
inline constexpr uint32_t kNoRoomForDatabase = 0x100FAE;
inline constexpr uint32_t kFreeSpaceNotFound = 0x100FB0;
inline constexpr uint32_t kRedundancyLost = 0x100FB2;
inline constexpr uint32_t kStalledDisk = 0x100FB5;
inline constexpr uint32_t kMissingDisk = 0x100FB6;

}  // namespace Fdisk::Ldm::Codes
