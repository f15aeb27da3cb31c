// Where the volume of a directory lies on the disks: its extents and the kind of volume, for the
// callers that must know which disks a directory's data occupies (a copy must not write onto
// the disks its source reads from).
#pragma once

#include <cstdint>
#include <memory>

class rio_dir;
struct holder_extent;

// Kinds answered besides a disk's scheme code: a logical-volume set and a RAID set.
inline constexpr uint32_t kVolumeSetKind = 0x8E;
inline constexpr uint32_t kRaidSetKind = 0xFD;

// The extents of the volume the directory lies on, in a new array (the caller's), their count,
// and the kind: kVolumeSetKind or kRaidSetKind for a volume over several disks, else the scheme
// code of the disk of the first extent. Extents that name a disk by number get that disk's
// serial id. False, with the outputs cleared, when the directory has failed, does not tell its
// location, or its partition or volume is not found or knows no extents.
[[nodiscard]] bool da_volume_extents_of_directory(rio_dir* directory,
                                                  std::unique_ptr<holder_extent[]>* extents,
                                                  uint32_t* count, uint32_t* kind);
