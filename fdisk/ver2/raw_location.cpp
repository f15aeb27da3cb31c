// The raw location and its probe of sector 0.
#include <array>
#include <utility>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/byte_order.h"
#include "fdisk/ver2/locations.h"

namespace Fdisk {

namespace {

// Where sector 0 holds what the probe reads, in bytes.
constexpr uint32_t kMbrSize = 512;
constexpr uint32_t kSignatureAt = 510;
constexpr uint16_t kMbrSignature = 0xAA55;
constexpr uint32_t kEntriesAt = 446;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kEntryCount = 4;
constexpr uint32_t kTypeInEntry = 4;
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

uint32_t SchemeOfSector(const uint8_t* sector) {
    if (GetLittleEndian16(sector + kSignatureAt) != kMbrSignature) {
        const bool apple = sector[0] == kAppleSignature[0] && sector[1] == kAppleSignature[1];
        return apple ? RawLocation::kApplePTScheme : RawLocation::kNoForeignScheme;
    }
    // The first entry whose type is an owner's decides.
    for (uint32_t entry = 0; entry < kEntryCount; ++entry) {
        const uint8_t type = sector[kEntriesAt + entry * kEntrySize + kTypeInEntry];
        for (const auto& [owner, code] : kOwnerTypes) {
            if (type == owner)
                return code;
        }
    }
    return RawLocation::kNoForeignScheme;
}

// The largest power of two that divides the sector size (the size itself for every real disk).
uint32_t Alignment(uint32_t sectorSize) {
    return sectorSize & (~sectorSize + 1);
}

}  // namespace

RawLocation::RawLocation(uint32_t diskId, SimpleDisk* disk) : diskId_(diskId), disk_(disk) {
    // Sectors smaller than an MBR cannot hold what the probe looks at.
    if (disk == nullptr || disk->GetSectorSize() < kMbrSize)
        return;
    // A disk that fails here is one disk of many: the refresh goes on without its scheme, and
    // the failure stays with the location.
    try {
        const uint32_t size = disk->GetSectorSize();
        AlignedBuffer sector(size, Alignment(size));
        probeError_ = disk->IoOp(SimpleDisk::kRead, 0, sector.GetData(), 1);
        if (probeError_.IsEmpty())
            foreignScheme_ = SchemeOfSector(sector.GetData());
    } catch (const Common::Error& error) {
        probeError_ = error;
    }
}

}  // namespace Fdisk
