/*
 * Turns the extents of a dynamic volume into a device mapper and forwards sector requests to it.
 * The constructor finds a device for each member disk, translates the volume layout into plex
 * properties, and adds the sorted extents as sub-disks, starting a new plex whenever the plex
 * number changes. The mapper is stored only when all of this succeeds. Otherwise the object still
 * exists with its size and geometry set, but IoOp answers every request with kNoVolumeIo.
 */
#include "fdisk/ver2/dm/ldm_simple_disk.h"

#include <tuple>
#include <vector>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plex_building.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/profile.h"

namespace Fdisk::DM {

namespace {

constexpr uint64_t kTagNoVolumeIo = 0x4C444D5344490001ull;
constexpr uint8_t kSectorsPerTrack = 63;
constexpr uint8_t kHeadValue = 15;

// The device of a member disk: the placeholder of a missing one, else the computer's disk.
SimpleDisk* MemberDevice(uint32_t diskId, uint32_t computerId, uint32_t stageId,
                         const std::map<uint32_t, Disk*>& missingDisks) {
    // An entry in missingDisks takes precedence even when its pointer is null; the computer's
    // disks are then not consulted.
    const auto missing = missingDisks.find(diskId);
    if (missing != missingDisks.end())
        return missing->second != nullptr ? missing->second->GetSimpleDisk() : nullptr;
    try {
        return GetDisk(stageId, computerId, diskId).GetSimpleDisk();
    } catch (const Common::Error&) {
        // A disk that cannot be looked up becomes a null device, so one absent member does not
        // stop the rest of the volume from being built.
        return nullptr;
    }
}

}  // namespace

// Each false return comes before the first Set, so a refused layout leaves vars unchanged.
bool LdmSimpleDisk::PlexVars(LdmVolType layout, uint64_t stripeSize,
                             NamedVars::VarContainer& vars) {
    // The upper bound protects the narrowing cast below: a stripe size of 4294967296 would
    // otherwise become a chunk of 0.
    const bool chunked = stripeSize != 0 && stripeSize <= UINT32_MAX;
    const auto chunk = static_cast<unsigned int>(stripeSize);
    switch (layout) {
        case LdmVolType::kSimpleRestricted:
        case LdmVolType::kSimple:
        case LdmVolType::kSpanned:
        // A mirror needs no plex type of its own: each copy is a simple plex, and the redundancy
        // comes from the volume having several of them.
        case LdmVolType::kMirrored:
            (void)vars.Set(Keys::PlexTypeName, PlexType::kSimple);
            return true;
        case LdmVolType::kStriped:
        // Here too the mirroring lies in the number of plexes; each single plex is striped.
        case LdmVolType::kRaid01:
            if (!chunked)
                return false;
            (void)vars.Set(Keys::PlexTypeName, PlexType::kStriped);
            (void)vars.Set(Keys::ChunkSize, chunk);
            return true;
        // Both parity layouts use the same plex type and differ only in where the parity is
        // placed.
        case LdmVolType::kRaid5:
        case LdmVolType::kStripeSetWithParity:
            if (!chunked)
                return false;
            (void)vars.Set(Keys::PlexTypeName, PlexType::kRaid5);
            (void)vars.Set(Keys::LayoutName, layout == LdmVolType::kRaid5
                                                 ? LayoutType::kLeftSymmetric
                                                 : LayoutType::kRightAsymmetric);
            (void)vars.Set(Keys::ChunkSize, chunk);
            return true;
        default:
            return false;
    }
}

LdmSimpleDisk::LdmSimpleDisk(const LdmLocation::ExtentMap& extents, LdmVolType layout,
                             uint64_t volumeSize, uint64_t stripeSize, uint32_t computerId,
                             uint32_t stageId, const std::map<uint32_t, Disk*>& missingDisks) {
    SetSectorSize(kSectorSize);
    // Guards the subtraction: an empty volume gets last sector 0 instead of a wrapped value.
    const uint64_t last = volumeSize != 0 ? volumeSize - 1 : 0;
    SetLastSector(last);
    // The third value is the last sector's index divided by 16 and then by 63. For a volume of
    // 2048000 sectors, 2047999 / 16 gives 127999, and 127999 / 63 gives 2031.
    SetGeometry(Geometry{kSectorsPerTrack, kHeadValue, last / (kHeadValue + 1) / kSectorsPerTrack});

    DiskMap members;
    for (const auto& [key, extent] : extents) {
        // Several extents may lie on one disk; its device is looked up only for the first of them.
        if (members.count(extent.GetDiskId()) == 0)
            members[extent.GetDiskId()] =
                MemberDevice(extent.GetDiskId(), computerId, stageId, missingDisks);
    }
    // A member without a device is no member of the mapper: its sub-disks are not read.
    for (auto it = members.begin(); it != members.end();)
        it = it->second == nullptr ? members.erase(it) : std::next(it);

    NamedVars::VarContainer vars;
    // Returning here leaves mapper_ null, which is what IsMapped and IoOp test.
    if (volumeSize == 0 || !PlexVars(layout, stripeSize, vars))
        return;
    // Plex by plex, then column by column, then by volume offset; equal keys keep their order.
    std::vector<const LdmLocation::Extent*> order;
    for (const auto& [key, extent] : extents)
        order.push_back(&extent);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return std::make_tuple(a->GetPlexNumber(), a->GetColumn(), a->GetVolumeOffset()) <
               std::make_tuple(b->GetPlexNumber(), b->GetColumn(), b->GetVolumeOffset());
    });
    try {
        DeviceMapperPtr mapper = CreateDeviceMapper(vars, members);
        uint32_t plex = 0;
        const LdmLocation::Extent* previous = nullptr;
        for (const LdmLocation::Extent* e : order) {
            // Relies on the sort above: with the extents of a plex no longer adjacent, one plex
            // number would produce several plexes.
            if (previous == nullptr || e->GetPlexNumber() != previous->GetPlexNumber())
                plex = AddPlex(mapper, vars);
            previous = e;
            // An extent that fails this test is still added, flagged as unusable, rather than
            // skipped, so its column keeps a sub-disk in the plex.
            const bool usable = e->GetPlexFlag() == 0 &&
                                e->GetMemberState() == LdmLocation::Extent::kMemberDynamic &&
                                members.count(e->GetDiskId()) != 0;
            AddSubDisk(mapper, plex,
                       SubDiskDescription{e->GetColumn(), e->GetStart(), e->GetLength(),
                                          e->GetDiskId(), usable});
        }
        // The finished mapper is moved in last, so an error thrown halfway never leaves a partly
        // filled one in use.
        mapper_ = std::move(mapper);
    } catch (const Common::Error&) {
        mapper_.reset();
    }
}

LdmSimpleDisk::~LdmSimpleDisk() = default;

Fdisk::Error LdmSimpleDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    const Profile::CheckPoint checkPoint(__FILE__, __LINE__, "IoOp");
    const Profile::HistogramCheckPoint histogram(__FILE__, __LINE__, "IoOp", count);
    if (mapper_ == nullptr)
        return Fdisk::Error(kTagNoVolumeIo, kNoVolumeIo,
                            "No support for I/O operation for such type of volume");
    // Errors thrown by the plex layer are turned into return values here, so callers of IoOp have
    // one way of seeing a failure.
    try {
        return mapper_->GetPlextor().GetIO().Io(operation, first, buffer, count);
    } catch (const Common::Error& refused) {
        return Fdisk::Error(refused);
    }
}

}  // namespace Fdisk::DM
