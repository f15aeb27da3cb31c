// The raw location and its probe of sector 0.
#include <array>
#include <utility>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/table_sector.h"

namespace Fdisk {

namespace {

// An Apple driver descriptor map begins with "ER".
constexpr uint8_t kAppleSignature[2] = {0x45, 0x52};

// MBR partition types that take the whole disk over, in their foreign-scheme codes.
constexpr std::array<std::pair<uint8_t, uint32_t>, 5> kOwnerTypes = {{
    {0x42, RawLocation::kLdmScheme},
    {0x44, RawLocation::kGoBackScheme},
    {0x54, RawLocation::kOntrackScheme},
    {0x55, RawLocation::kEzBiosScheme},
    {0xEE, RawLocation::kGptScheme},
}};

uint32_t SchemeOfSector(const uint8_t* bytes) {
    const Mbr::TableSector sector = Mbr::TableSector::FromBytes(bytes);
    if (!sector.table.HasSignature()) {
        const bool apple = bytes[0] == kAppleSignature[0] && bytes[1] == kAppleSignature[1];
        return apple ? RawLocation::kApplePTScheme : RawLocation::kNoForeignScheme;
    }
    // The first entry whose type is an owner's decides.
    for (const Mbr::RawEntry& entry : sector.table.entries) {
        const uint8_t type = entry.Type();
        for (const auto& [owner, code] : kOwnerTypes) {
            if (type == owner)
                return code;
        }
    }
    return RawLocation::kNoForeignScheme;
}

}  // namespace

RawLocation::RawLocation(uint32_t diskId, SimpleDisk* disk) : diskId_(diskId), disk_(disk) {
    // Sectors smaller than an MBR cannot hold what the probe looks at.
    if (disk == nullptr || disk->GetSectorSize() < Mbr::kTableSectorSize)
        return;
    // A disk that fails here is one disk of many: the refresh goes on without its scheme, and
    // the failure stays with the location.
    try {
        const uint32_t size = disk->GetSectorSize();
        AlignedBuffer sector(size, SectorAlignment(size));
        probeError_ = disk->IoOp(SimpleDisk::kRead, 0, sector.GetData(), 1);
        if (probeError_.IsEmpty())
            foreignScheme_ = SchemeOfSector(sector.GetData());
    } catch (const Common::Error& error) {
        probeError_ = error;
    }
}

}  // namespace Fdisk
