// The operations on dynamic volumes. Each changes the in-memory records of one disk group under
// the group's undo (a failure after the undo began leaves the records as they were); the caller
// stores the group afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_layout.h"

namespace Fdisk {

// Operation flags: reactivate the stalled disks first; GrowVolume's bit 0.
inline constexpr uint32_t kLdmReactivateFirst = 4;
inline constexpr uint32_t kLdmGrowFlag = 1;

// The handle of a volume record brought up to date (layout, size, state, name), made when the
// record has none.
LdmVolume& RefreshVolumeHandle(LdmDiskGroup& group, LdmRecord& volume);

[[nodiscard]] Error CreateVolume(LdmDiskGroup& group, LdmVolType layout, uint64_t size,
                                 uint32_t mirrors, uint32_t stripeSize,
                                 const std::vector<LdmAllocation>& list, uint32_t partitionType,
                                 LdmVolume** created, uint32_t flags);
[[nodiscard]] Error GrowVolume(LdmDiskGroup& group, LdmRecord& volume, uint64_t newSize,
                               const std::vector<LdmAllocation>& list, bool mayChangeLayout,
                               uint32_t flags);
[[nodiscard]] Error ShrinkVolume(LdmDiskGroup& group, LdmRecord& volume, uint64_t newSize,
                                 uint32_t flags);
[[nodiscard]] Error AddMirror(LdmDiskGroup& group, LdmRecord& volume,
                              const std::vector<LdmAllocation>& list, uint32_t flags);
[[nodiscard]] Error BreakMirror(LdmDiskGroup& group, LdmRecord& volume, LdmRecord& plex,
                                LdmVolume** created, uint32_t flags);
[[nodiscard]] Error RemoveMirror(LdmDiskGroup& group, LdmRecord& volume, LdmRecord& plex,
                                 uint32_t flags);
[[nodiscard]] Error ReplaceRAID5Column(LdmDiskGroup& group, LdmRecord& volume, uint32_t column,
                                       uint64_t diskId, uint32_t flags);
[[nodiscard]] Error ReactivateVolume(LdmDiskGroup& group, LdmRecord& volume);
void DeleteVolume(LdmDiskGroup& group, LdmRecord& volume, uint32_t flags);
// A simple restricted volume over an extent of a disk (start absolute), as a partition that held
// data before its disk was made dynamic becomes.
LdmRecord& CreateVolumeOver(LdmDiskGroup& group, LdmDisk& disk, uint64_t start, uint64_t size,
                            uint32_t partitionType);

// The column length of a volume of a layout over k columns: the size rounded up to a multiple of
// k times the stripe size, divided by k. Code 6 for 0 columns or a stripe size of 0.
[[nodiscard]] Error ColumnLength(uint64_t size, uint64_t columns, uint64_t stripeSize,
                                 uint64_t& length);

}  // namespace Fdisk
