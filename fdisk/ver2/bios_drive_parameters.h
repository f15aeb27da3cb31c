// Fdisk::BiosDriveParameters: the 33-byte record of one BIOS disk that the boot loader leaves in
// the BIOS disk table. Its first three bytes are the loader's own; from its fourth byte it holds
// the result block of the BIOS's extended get-drive-parameters service (INT 13h, function 48h):
// block size, flags, the BIOS's cylinders, heads and sectors per track, the total sector count,
// the bytes per sector and the pointer to the device-parameter table. All fields little-endian.
#pragma once

#include <cstdint>

#include "common/util/little_endian.h"

namespace Fdisk {

struct BiosDriveParameters {
    static constexpr uint32_t kSize = 33;
    // Where the service's result block starts.
    static constexpr uint32_t kBlockOffset = 3;

    uint8_t bytes[kSize];

    uint16_t GetBlockSize() const { return little_endian::GetLe16(bytes + 3); }
    uint16_t GetFlags() const { return little_endian::GetLe16(bytes + 5); }
    uint32_t GetCylinders() const { return little_endian::GetLe32(bytes + 7); }
    uint32_t GetHeads() const { return little_endian::GetLe32(bytes + 11); }
    uint32_t GetSectorsPerTrack() const { return little_endian::GetLe32(bytes + 15); }
    uint64_t GetTotalSectors() const { return little_endian::GetLe64(bytes + 19); }
    // 0 when the BIOS does not say.
    uint16_t GetBytesPerSector() const { return little_endian::GetLe16(bytes + 27); }
    uint32_t GetParameterTablePointer() const { return little_endian::GetLe32(bytes + 29); }

    void SetTotalSectors(uint64_t count) { little_endian::PutLe64(bytes + 19, count); }
    void SetBytesPerSector(uint16_t size) { little_endian::PutLe16(bytes + 27, size); }
};
static_assert(sizeof(BiosDriveParameters) == BiosDriveParameters::kSize);

}  // namespace Fdisk
