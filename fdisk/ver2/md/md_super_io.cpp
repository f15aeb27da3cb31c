/*
 * Moves the 4096-byte superblock area between a caller's memory and a member device, at the
 * position the version's rule gives. SuperblockSector turns the rule's 512-byte offset into the
 * member's own sectors and refuses what does not fit; reading and writing both ask it before any
 * I/O. Both then go through a temporary buffer aligned to the sector size, so the caller's memory
 * needs no alignment of its own.
 */
#include "fdisk/ver2/md/md_super_io.h"

#include <cstring>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/md/md_format.h"
#include "fdisk/ver2/md/md_super_place.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::MD {
namespace {

constexpr uint64_t kTagReadTooSmall = 0x6D6473696F000001ull;
constexpr uint64_t kTagWriteTooSmall = 0x6D6473696F000002ull;

}  // namespace

std::optional<SuperblockExtent> SuperblockSector(const MDSuperPlaceWrapper& place,
                                                 const SimpleDisk& member) {
    const uint32_t sectorSize = member.GetSectorSize();
    if (sectorSize < kUnitBytes || sectorSize > kAreaBytes || kAreaBytes % sectorSize != 0)
        return std::nullopt;
    const uint64_t units = MemberUnits(member);
    const uint64_t offset = place.Offset(member);
    const uint64_t areaUnits = kAreaBytes / kUnitBytes;
    // A wrapped rule lands far beyond the member.
    if (offset >= units || units - offset < areaUnits)
        return std::nullopt;
    const uint64_t perSector = sectorSize / kUnitBytes;
    // With 4096-byte sectors perSector is 8: offset 2097136 becomes sector 262142, while an offset
    // of 4 would fall inside a sector.
    if (offset % perSector != 0)
        return std::nullopt;
    return SuperblockExtent{offset / perSector, kAreaBytes / sectorSize};
}

Error ReadSuperblockArea(const MDSuperPlaceWrapper& place, SimpleDisk& member, uint8_t* area) {
    const auto extent = SuperblockSector(place, member);
    if (!extent)
        return Error(kTagReadTooSmall, Codes::kNotImplemented,
                     "the member is too small for this superblock version");
    AlignedBuffer buffer(kAreaBytes, SectorAlignment(member.GetSectorSize()));
    Error e = member.IoOp(SimpleDisk::kRead, extent->first, buffer.GetData(), extent->count);
    if (e)
        return e;
    // Copied after the I/O has succeeded, so a failed read leaves the caller's area as it was.
    std::memcpy(area, buffer.GetData(), kAreaBytes);
    return {};
}

Error WriteSuperblockArea(const MDSuperPlaceWrapper& place, SimpleDisk& member,
                          const uint8_t* area) {
    const auto extent = SuperblockSector(place, member);
    if (!extent)
        return Error(kTagWriteTooSmall, Codes::kNotImplemented,
                     "the member is too small for this superblock version");
    AlignedBuffer buffer(kAreaBytes, SectorAlignment(member.GetSectorSize()));
    std::memcpy(buffer.GetData(), area, kAreaBytes);
    return member.IoOp(SimpleDisk::kWrite, extent->first, buffer.GetData(), extent->count);
}

}  // namespace Fdisk::MD
