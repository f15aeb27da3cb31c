/*
 * Keeps the composite volume table as one byte block and reads or writes its fields in place at
 * fixed little-endian offsets. A block taken from outside must pass the size check and a full walk
 * over its plexes before the object exists. A block made from counts starts with just its size
 * word, so the header and the plex headers must be written before PlexOffsets can walk it. The
 * record accessors do not check their offset; it has to come from PlexOffsets or MemberOffset.
 */
#include "fdisk/ver2/old_fdisk/easy_volume_records.h"

#include <cstring>

#include "fdisk/ver2/byte_order.h"
#include "fdisk/ver2/error.h"

namespace Fdisk::Old {

namespace {

// Base of the tags: the constructor throws it as it is and PlexOffsets adds 1 to 3, so the tag
// tells which check refused the block.
constexpr uint64_t kTagBadTable = 0x434F4D5054420001ull;

}  // namespace

// The fields are read from the argument, not from the copy being written. Stored bytes 67 45 23 01
// become 01 23 45 67; a second call restores them.
Common::Guid GuidToBigEndian(const Common::Guid& guid) {
    Common::Guid result = guid;
    PutBigEndian32(result.bytes, guid.Data1());
    PutBigEndian16(result.bytes + 4, guid.Data2());
    PutBigEndian16(result.bytes + 6, guid.Data3());
    return result;
}

// Two plexes with one member each take 32 + 2 * 24 + 2 * 36 = 152 bytes.
CompositeVolumeTable::CompositeVolumeTable(uint32_t plexCount, uint32_t memberCount)
    : bytes_(kHeaderSize + kPlexHeaderSize * plexCount + kMemberSize * memberCount, 0) {
    little_endian::PutLe32(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
}

CompositeVolumeTable::CompositeVolumeTable(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    // The length test must come first, because TotalSize reads the first four bytes.
    if (bytes_.size() < kHeaderSize || TotalSize() != bytes_.size())
        throw Error(kTagBadTable, Codes::kNotImplemented);
    (void)PlexOffsets();
}

uint32_t CompositeVolumeTable::TotalSize() const {
    return little_endian::GetLe32(bytes_.data());
}

uint64_t CompositeVolumeTable::VolumeSize() const {
    return little_endian::GetLe64(bytes_.data() + 4);
}

uint32_t CompositeVolumeTable::PlexCount() const {
    return little_endian::GetLe32(bytes_.data() + 12);
}

Common::Guid CompositeVolumeTable::VolumeGuid() const {
    Common::Guid guid;
    std::memcpy(guid.bytes, bytes_.data() + 16, sizeof guid.bytes);
    return guid;
}

void CompositeVolumeTable::SetHeader(uint64_t volumeSize, uint32_t plexCount,
                                     const Common::Guid& bigEndianGuid) {
    // The size word at offset 0 stays as the constructor wrote it.
    little_endian::PutLe64(bytes_.data() + 4, volumeSize);
    little_endian::PutLe32(bytes_.data() + 12, plexCount);
    std::memcpy(bytes_.data() + 16, bigEndianGuid.bytes, sizeof bigEndianGuid.bytes);
}

std::vector<size_t> CompositeVolumeTable::PlexOffsets() const {
    std::vector<size_t> offsets;
    size_t offset = kHeaderSize;
    for (uint32_t i = 0; i < PlexCount(); ++i) {
        // The offset never passes the end of the block, so this subtraction cannot wrap.
        if (bytes_.size() - offset < kPlexHeaderSize)
            throw Error(kTagBadTable + 1, Codes::kNotImplemented);
        offsets.push_back(offset);
        const uint64_t members = little_endian::GetLe32(bytes_.data() + offset + 8);
        // Dividing the space left, instead of multiplying the count, keeps a huge member count
        // from overflowing. In a 152-byte table the first plex leaves 96 bytes, room for 2
        // members.
        if ((bytes_.size() - offset - kPlexHeaderSize) / kMemberSize < members)
            throw Error(kTagBadTable + 2, Codes::kNotImplemented);
        offset += kPlexHeaderSize + kMemberSize * members;
    }
    // Bytes left over are refused too, so a plex count of 0 fits just a bare 32-byte header.
    if (offset != bytes_.size())
        throw Error(kTagBadTable + 3, Codes::kNotImplemented);
    return offsets;
}

CompositeVolumeTable::Plex CompositeVolumeTable::GetPlex(size_t offset) const {
    const uint8_t* p = bytes_.data() + offset;
    return {little_endian::GetLe32(p), little_endian::GetLe32(p + 4), little_endian::GetLe32(p + 8),
            little_endian::GetLe32(p + 12), little_endian::GetLe64(p + 16)};
}

void CompositeVolumeTable::PutPlex(size_t offset, const Plex& plex) {
    uint8_t* p = bytes_.data() + offset;
    little_endian::PutLe32(p, plex.type);
    little_endian::PutLe32(p + 4, plex.raid5Layout);
    little_endian::PutLe32(p + 8, plex.memberCount);
    little_endian::PutLe32(p + 12, plex.columnCount);
    little_endian::PutLe64(p + 16, plex.stripeSize);
}

CompositeVolumeTable::Member CompositeVolumeTable::GetMember(size_t offset) const {
    const uint8_t* p = bytes_.data() + offset;
    return {little_endian::GetLe32(p),      little_endian::GetLe32(p + 4),
            little_endian::GetLe64(p + 8),  little_endian::GetLe64(p + 16),
            little_endian::GetLe64(p + 24), little_endian::GetLe32(p + 32)};
}

void CompositeVolumeTable::PutMember(size_t offset, const Member& member) {
    uint8_t* p = bytes_.data() + offset;
    little_endian::PutLe32(p, member.column);
    little_endian::PutLe32(p + 4, member.diskId);
    little_endian::PutLe64(p + 8, member.matchKey);
    little_endian::PutLe64(p + 16, member.first);
    little_endian::PutLe64(p + 24, member.length);
    little_endian::PutLe32(p + 32, member.usable);
}

void CompositeVolumeTable::SetMemberDiskId(size_t offset, uint32_t diskId) {
    little_endian::PutLe32(bytes_.data() + offset + 4, diskId);
}

}  // namespace Fdisk::Old
