// The HPFS structures read to recognise a volume (sectors of 512 bytes, little-endian): the boot
// sector (sector 0), the superblock (sector 16) and the spare block (sector 17).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/util/little_endian.h"

namespace resizer::Hpfs {

inline constexpr uint32_t kSectorBytes = 512;
inline constexpr uint64_t kSuperblockSector = 16;
inline constexpr uint64_t kSpareBlockSector = 17;
// The smallest volume: the boot area, the superblock and the spare block.
inline constexpr uint64_t kSmallestSectors = 18;

// Each structure is one sector, its fields read by offset.
using SectorRecord = little_endian::Record<kSectorBytes>;

class BootSector : public SectorRecord {
public:
    static constexpr size_t kLabelBytes = 11;
    static constexpr const char* kType = "HPFS    ";

    [[nodiscard]] uint16_t TotalSectors16() const { return U16(19); }
    [[nodiscard]] uint32_t TotalSectors32() const { return U32(32); }
    // The 16-bit count, or the 32-bit one when that is 0.
    [[nodiscard]] uint32_t TotalSectors() const {
        return TotalSectors16() != 0 ? TotalSectors16() : TotalSectors32();
    }
    [[nodiscard]] uint32_t SerialNumber() const { return U32(39); }
    const uint8_t* Label() const { return bytes.data() + 43; }
    [[nodiscard]] bool HasType() const { return std::memcmp(bytes.data() + 54, kType, 8) == 0; }
    [[nodiscard]] bool HasSignature() const { return U16(510) == 0xAA55; }
};

class Superblock : public SectorRecord {
public:
    static constexpr uint32_t kMagic1 = 0xF995E849;
    static constexpr uint32_t kMagic2 = 0xFA53E9C5;

    [[nodiscard]] bool HasMagic() const { return U32(0) == kMagic1 && U32(4) == kMagic2; }
    [[nodiscard]] uint32_t TotalSectors() const { return U32(16); }
    [[nodiscard]] uint32_t BadSectors() const { return U32(20); }
    [[nodiscard]] uint32_t DirectoryBandSectors() const { return U32(48); }
    [[nodiscard]] uint32_t BandStart() const { return U32(52); }
    [[nodiscard]] uint32_t BandEnd() const { return U32(56); }
};

class SpareBlock : public SectorRecord {
public:
    static constexpr uint32_t kMagic1 = 0xF9911849;
    static constexpr uint32_t kMagic2 = 0xFA5229C5;

    [[nodiscard]] bool HasMagic() const { return U32(0) == kMagic1 && U32(4) == kMagic2; }
};

static_assert(sizeof(BootSector) == kSectorBytes);
static_assert(sizeof(Superblock) == kSectorBytes);
static_assert(sizeof(SpareBlock) == kSectorBytes);

}  // namespace resizer::Hpfs
