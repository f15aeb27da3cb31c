// Fdisk::Mbr::Error: the error value of the MBR partition scheme, an Fdisk::Error with no fields
// of its own; the codes are its whole vocabulary. An error caused by a failed transfer is raised
// as a Common::Error whose first record is the MBR code and whose cause is the device's error.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

namespace Fdisk::Mbr {

class [[nodiscard]] Error : public Fdisk::Error {
public:
    using Fdisk::Error::Error;
};

namespace Codes {
// No free slot in the table for a new entry.
inline constexpr uint32_t kNoFreeSlot = 0x100C1D;
// A new partition would overlap the next entry.
inline constexpr uint32_t kOverlap = 0x100C1E;
// Reading or writing an EBR or other table sector failed (the I/O error is the cause).
inline constexpr uint32_t kTableIo = 0x100C1F;
// A table sector read from the disk does not end with 0xAA55.
inline constexpr uint32_t kNoTableSignature = 0x100C20;
// Reading or writing the whole of sector 0 failed (the I/O error is the cause).
inline constexpr uint32_t kSectorZeroIo = 0x100C21;
// Sector 0 does not end with 0xAA55, or the first table of the chain could not be read.
inline constexpr uint32_t kNoMbr = 0x100C23;
// The end of a new partition cannot be aligned down to a cylinder end.
inline constexpr uint32_t kEndNotAlignable = 0x100C24;
// A partition type of 256 or more.
inline constexpr uint32_t kBadType = 0x100C26;
// A hidden mode for an entry of an MBR whose table had no valid hidden-type block.
inline constexpr uint32_t kHiddenRefused = 0x100C27;
// No partition begins at the given sector.
inline constexpr uint32_t kNoPartitionAt = 0x100C28;
// After alignment the new partition would be empty.
inline constexpr uint32_t kEmptyAfterAlignment = 0x100C29;
// A sector number or count does not fit the 32-bit fields of an entry (a first sector relative
// to a base behind it counts as not fitting).
inline constexpr uint32_t kDoesNotFit = 0x100C2A;
// The table names sectors beyond the disk's end: a partition's view would not lie inside its
// disk.
inline constexpr uint32_t kBeyondDisk = Fdisk::Codes::kBeyondWindow;
// The driver has no table for the disk.
inline constexpr uint32_t kNoTable = Fdisk::Codes::kNoDisk;
// The driver has no portion with the given identifier.
inline constexpr uint32_t kNoPortion = Fdisk::Codes::kNoPortion;
// A device whose sectors cannot hold a table sector, or a hidden mode that does not exist.
inline constexpr uint32_t kNotSupported = Fdisk::Codes::kNotImplemented;
}  // namespace Codes

}  // namespace Fdisk::Mbr
