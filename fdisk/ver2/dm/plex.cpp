/*
 * Builds a plex from its properties and fills it with sub-disks. The constructor makes the I/O
 * object over the sub-disk map before any sub-disk exists. Each AddSubDisk call then records one
 * extent and, for a new index, adds a union that works on the shared extent list.
 */
#include "fdisk/ver2/dm/plex.h"

#include <algorithm>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plex_io_factory.h"
#include "fdisk/ver2/dm/sub_disk_union.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::DM {

namespace {
constexpr uint64_t kTagBadSectorSize = 0x1D93F4B7A2E50001ull;
constexpr uint64_t kTagLengthOverflows = 0x1D93F4B7A2E50002ull;

// Volume sectors per sector of the member disk. A disk that reports no sector size, or that is
// not in the map (a missing member), counts as the model's default of 512 bytes.
uint32_t MemberScale(const DiskMap* disks, uint32_t diskId) {
    if (disks == nullptr)
        return 1;
    const auto it = disks->find(diskId);
    if (it == disks->end() || it->second == nullptr)
        return 1;
    const uint32_t size = it->second->GetSectorSize();
    if (size == 0)
        return 1;
    // Only whole multiples give an integral scale: a member with 4096 byte sectors gets 8.
    if (size % kSectorSize != 0)
        throw Error(kTagBadSectorSize, Codes::kBadMemberSectorSize);
    return size / kSectorSize;
}
}  // namespace

Plex::~Plex() {
    subDisks_.clear();
    io_.reset();
}

SimplePlex::SimplePlex(const NamedVars::VarContainer& vars, const DiskMap* disks) : disks_(disks) {
    const PlexType type = vars.GetRequired(Keys::PlexTypeName);
    SetIO(MakePlexIO(type, vars, &GetSubDisks(), GetId()));
}

void SimplePlex::AddSubDisk(uint32_t subDisk, uint64_t start, uint64_t length, uint32_t diskId,
                            MessageSubject* receiver, bool present) {
    Extent extent;
    extent.subDisk = subDisk;
    extent.start = start;
    extent.length = length;
    extent.diskId = diskId;
    extent.failed = present ? 0 : 1;
    extent.scale = MemberScale(disks_, diskId);
    // The length is in member sectors, and its scaled value must fit 64 bits: at scale 8 the limit
    // is 2^61 - 1. Checking before the insertion leaves the extent list unchanged on a throw.
    if (length > UINT64_MAX / extent.scale)
        throw Error(kTagLengthOverflows, Codes::kBeyondSubDisk);
    // Keeps extents sorted by sub-disk and, within one sub-disk, in call order: adding index 0 to
    // 0, 0, 1 puts it third.
    const auto behind =
        std::upper_bound(extents_.begin(), extents_.end(), subDisk,
                         [](uint32_t index, const Extent& other) { return index < other.subDisk; });
    extents_.insert(behind, extent);
    // A sub-disk's union is made with its first extent and takes the receiver of that call.
    if (SubDisks().count(subDisk) == 0)
        SubDisks().emplace(subDisk,
                           std::make_unique<SubDiskUnion>(&extents_, disks_, subDisk, receiver));
}

}  // namespace Fdisk::DM
