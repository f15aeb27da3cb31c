// The records the bridge hands to the older disk layer for easy volumes: the pieces of a volume
// (compared byte by byte by that layer, so their layout is fixed) and the composite volume table
// of a dynamic volume of several pieces, from which a device mapper and a disk over it are built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/util/guid.h"

namespace Fdisk::Old {

// One piece of an easy volume: 24 bytes, native little-endian, no padding.
struct EasyVolumePiece {
    uint32_t diskId = 0;      // the model disk's id, which is the older layer's serial id
    uint32_t diskNumber = 0;  // the disk's "DiskNumber"
    uint64_t first = 0;       // first sector on that disk
    uint64_t length = 0;      // in sectors
};
static_assert(sizeof(EasyVolumePiece) == 24);
static_assert(offsetof(EasyVolumePiece, diskNumber) == 4);
static_assert(offsetof(EasyVolumePiece, first) == 8);
static_assert(offsetof(EasyVolumePiece, length) == 16);

// A GUID with its first 32-bit field and its two 16-bit fields byte-reversed and its last 8
// bytes as they are: the model's GUIDs, kept in their on-disk order, in the big-endian field order
// of easy-volume ids.
Common::Guid GuidToBigEndian(const Common::Guid& guid);

// The composite volume table: one block whose first word is its size in bytes, little-endian.
// Header (32 bytes): total size (u32), volume size in sectors (u64 at 4), plex count (u32 at 12),
// volume GUID in big-endian field order (16 bytes at 16). Then, plex by plex, a 24-byte plex
// header directly followed by its 36-byte member records.
class CompositeVolumeTable {
public:
    static constexpr size_t kHeaderSize = 32;
    static constexpr size_t kPlexHeaderSize = 24;
    static constexpr size_t kMemberSize = 36;
    // The disk id of a member whose disk is missing.
    static constexpr uint32_t kMissingDisk = 0xFFFFFFFF;

    // Plex header: type (u32), RAID-5 layout (u32 at 4), member count (u32 at 8), column count
    // (u32 at 12), stripe size in sectors (u64 at 16).
    struct Plex {
        uint32_t type = 0;
        uint32_t raid5Layout = 0;
        uint32_t memberCount = 0;
        uint32_t columnCount = 0;
        uint64_t stripeSize = 0;
        bool operator==(const Plex&) const = default;
    };
    // Member record: column (u32), disk id (u32 at 4), disk match key (u64 at 8), first sector
    // (u64 at 16), length (u64 at 24), usable flag (u32 at 32).
    struct Member {
        uint32_t column = 0;
        uint32_t diskId = 0;
        uint64_t matchKey = 0;
        uint64_t first = 0;
        uint64_t length = 0;
        uint32_t usable = 0;
        bool operator==(const Member&) const = default;
    };

    // A zeroed block of the size for the counts, its size word filled.
    CompositeVolumeTable(uint32_t plexCount, uint32_t memberCount);
    // A copy of a block as another layer hands it over; one whose size word is not its length
    // or whose plexes do not fill it exactly throws 0x1003E9.
    explicit CompositeVolumeTable(std::vector<uint8_t> bytes);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint32_t TotalSize() const;
    uint64_t VolumeSize() const;
    uint32_t PlexCount() const;
    Common::Guid VolumeGuid() const;  // as stored (big-endian field order)
    void SetHeader(uint64_t volumeSize, uint32_t plexCount, const Common::Guid& bigEndianGuid);

    // Offsets of the plex headers in table order.
    std::vector<size_t> PlexOffsets() const;
    Plex GetPlex(size_t offset) const;
    void PutPlex(size_t offset, const Plex& plex);
    // The member records of the plex at the offset begin right behind its header.
    static size_t MemberOffset(size_t plexOffset, uint32_t index) {
        return plexOffset + kPlexHeaderSize + kMemberSize * index;
    }
    Member GetMember(size_t offset) const;
    void PutMember(size_t offset, const Member& member);
    void SetMemberDiskId(size_t offset, uint32_t diskId);

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace Fdisk::Old
