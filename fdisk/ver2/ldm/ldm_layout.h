// A dynamic volume's layout, state, extents and health, derived from the shape of its record tree,
// and the reactivation of stalled disks.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/ldm/ldm_objects.h"
#include "fdisk/ver2/ldm_vol_type.h"

namespace Fdisk {

enum LdmVolumeState : uint32_t {
    kLdmVolumeInvalid = 0,
    kLdmVolumeHealthy = 1,
    kLdmVolumeFailedRedundancy = 2,
    kLdmVolumeFailed = 3,
};

// Plex flag: the plex needs resynchronisation. Subdisk flag: the subdisk's data is stale.
inline constexpr uint32_t kLdmPlexStale = 0x02;
inline constexpr uint32_t kLdmPlexFlag08 = 0x08;
inline constexpr uint32_t kLdmSubdiskStale = 0x08;
// Disk-record flags: the disk's data may be stale; a placeholder for a disk not imported.
inline constexpr uint32_t kLdmDiskMayBeStale = 0x200;
inline constexpr uint32_t kLdmDiskPlaceholder = 0x214;
// Volume flag bit of a stripe set with parity.
inline constexpr uint32_t kLdmVolumeParitySet = 0x100000;

// One extent of a volume, one per subdisk.
struct LdmExtent {
    LdmDisk* disk = nullptr;
    uint64_t start = 0;  // absolute when the disk is present, else relative to the public region
    uint64_t size = 0;
    uint64_t offset = 0;
    uint32_t plex = 0;
    uint32_t column = 0;
    uint8_t present = 0;
    uint32_t needsResync = 0;
    uint32_t diskType = 0;
};

// A volume's plexes and a plex's subdisks in the order they were added (the tree lists the newest
// first); the first plex is the first of them.
std::vector<LdmRecord*> PlexesOf(const LdmRecord& volume);
std::vector<LdmRecord*> SubdisksOf(const LdmRecord& plex);
LdmRecord* FirstPlex(const LdmRecord& volume);
// The member disk a subdisk lies on (by the subdisk's disk id), or null.
LdmDisk* MemberOfSubdisk(const LdmDiskGroup& group, const LdmRecord& subdisk);
LdmDisk* MemberById(const LdmDiskGroup& group, uint64_t objectId);

LdmVolType GetLayout(const LdmRecord& volume);
bool IsRedundant(LdmVolType layout);
uint32_t GetVolumeState(const LdmDiskGroup& group, const LdmRecord& volume);
uint64_t GetVolumeSize(const LdmRecord& volume);
// Capacity 0 gives the count only; a smaller capacity than the count fails with 0x100FA3.
[[nodiscard]] Error GetVolumeLayout(const LdmDiskGroup& group, const LdmRecord& volume,
                                    LdmExtent* entries, uint32_t& count);

bool IsPlexFailed(const LdmDiskGroup& group, const LdmRecord& plex);
bool IsPlexStale(const LdmDiskGroup& group, const LdmRecord& plex);
bool IsPlexHealthy(const LdmDiskGroup& group, const LdmRecord& plex);
LdmRecord* FirstHealthyPlex(const LdmDiskGroup& group, const LdmRecord& volume);
LdmRecord* NextStalePlex(const LdmDiskGroup& group, const LdmRecord& volume,
                         const LdmRecord* after);
bool IsColumnMissing(const LdmDiskGroup& group, const LdmRecord& volume, uint32_t column);
bool IsColumnStale(const LdmDiskGroup& group, const LdmRecord& volume, uint32_t column);
bool IsColumnHealthy(const LdmDiskGroup& group, const LdmRecord& volume, uint32_t column);
bool IsVolumeHealthy(const LdmRecord& volume);

// Marks what a stalled disk's return leaves stale (the plexes of mirrors, the subdisks of RAID-5
// volumes) and makes the disk dynamic again.
[[nodiscard]] Error ReactivateDisk(LdmDiskGroup& group, LdmDisk& disk);
[[nodiscard]] Error ReactivateVolumeDisks(LdmDiskGroup& group, const LdmRecord& volume);

struct LdmAllocation {
    uint64_t diskId = 0;  // the object id of the member's disk record
    uint64_t size = 0;
    uint32_t plex = 0;
};
[[nodiscard]] Error ReactivateAllocationDisks(LdmDiskGroup& group,
                                              const std::vector<LdmAllocation>& list);

}  // namespace Fdisk
