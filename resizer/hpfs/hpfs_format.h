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

class SectorRecord {
public:
    SectorRecord() { bytes_.fill(0); }
    uint8_t* Data() { return bytes_.data(); }
    const uint8_t* Data() const { return bytes_.data(); }

protected:
    uint16_t Get16(size_t at) const { return little_endian::GetLe16(bytes_.data() + at); }
    uint32_t Get32(size_t at) const { return little_endian::GetLe32(bytes_.data() + at); }

    std::array<uint8_t, kSectorBytes> bytes_;
};

class BootSector : public SectorRecord {
public:
    static constexpr size_t kLabelBytes = 11;
    static constexpr const char* kType = "HPFS    ";

    [[nodiscard]] uint16_t TotalSectors16() const { return Get16(19); }
    [[nodiscard]] uint32_t TotalSectors32() const { return Get32(32); }
    // The 16-bit count, or the 32-bit one when that is 0.
    [[nodiscard]] uint32_t TotalSectors() const {
        return TotalSectors16() != 0 ? TotalSectors16() : TotalSectors32();
    }
    [[nodiscard]] uint32_t SerialNumber() const { return Get32(39); }
    const uint8_t* Label() const { return bytes_.data() + 43; }
    [[nodiscard]] bool HasType() const { return std::memcmp(bytes_.data() + 54, kType, 8) == 0; }
    [[nodiscard]] bool HasSignature() const { return Get16(510) == 0xAA55; }
};

class Superblock : public SectorRecord {
public:
    static constexpr uint32_t kMagic1 = 0xF995E849;
    static constexpr uint32_t kMagic2 = 0xFA53E9C5;

    [[nodiscard]] bool HasMagic() const { return Get32(0) == kMagic1 && Get32(4) == kMagic2; }
    [[nodiscard]] uint32_t TotalSectors() const { return Get32(16); }
    [[nodiscard]] uint32_t BadSectors() const { return Get32(20); }
    [[nodiscard]] uint32_t DirectoryBandSectors() const { return Get32(48); }
    [[nodiscard]] uint32_t BandStart() const { return Get32(52); }
    [[nodiscard]] uint32_t BandEnd() const { return Get32(56); }
};

class SpareBlock : public SectorRecord {
public:
    static constexpr uint32_t kMagic1 = 0xF9911849;
    static constexpr uint32_t kMagic2 = 0xFA5229C5;

    [[nodiscard]] bool HasMagic() const { return Get32(0) == kMagic1 && Get32(4) == kMagic2; }
};

static_assert(sizeof(BootSector) == kSectorBytes);
static_assert(sizeof(Superblock) == kSectorBytes);
static_assert(sizeof(SpareBlock) == kSectorBytes);

}  // namespace resizer::Hpfs
