// The CHS arithmetic of the disk administration layer over a disk's geometry: the three-byte
// CHS form of an MBR entry with its 1023-cylinder cap, the disk's CHS limits, the end of the last
// whole track, the geometry taken from the BIOS disk table, and the one way a disk's geometry
// changes. The conversions, the packing and the alignment modes themselves are the disk model's
// (fdisk/ver2/geometry.h, chs_entry.h, align_by_locus.h).
#pragma once

#include <cstdint>

#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/chs_entry.h"
#include "fdisk/ver2/geometry.h"
#include "fdisk/ver2/simple_disk.h"

class stddisk;
class plain_disk;

// A disk has large head numbers from highest head 64 on: its packed head byte is then a plain
// 8-bit head, otherwise the byte's top two bits carry cylinder bits 10 and 11.
[[nodiscard]] bool has_large_heads(const Fdisk::SimpleDisk& disk);

// The highest cylinder a packed address of the disk reaches: the disk's own highest cylinder,
// but at most 1023 with large head numbers, 4095 otherwise.
[[nodiscard]] uint64_t cylinder_limit(const Fdisk::SimpleDisk& disk);

// Packs the address into bytes 1 to 3 of the entry group (byte 0 untouched) when it lies within
// the disk's geometry and its cylinder is at most 1023 (with cap_1023) or the cylinder limit;
// otherwise the address with cylinder 1023. Answers whether it fitted.
bool encode_entry_chs(Fdisk::ChsGroup group, const Fdisk::Chs& address,
                      const Fdisk::SimpleDisk& disk, bool cap_1023);
// Converts the sector with the disk's geometry and encodes it with the 1023 cap, storing the
// bytes only when they change; answers whether they changed. Every entry the layer writes gets
// its first and last sector so.
bool set_entry_chs(Fdisk::ChsGroup group, uint64_t lba, const Fdisk::SimpleDisk& disk);

// The last sector that CHS addresses reach: the last sector of cylinder min(highest cylinder,
// 1023), but not beyond the disk's last sector.
[[nodiscard]] uint64_t compute_chs_limit(const Fdisk::SimpleDisk& disk);
// The disk's cached limit, else the computed one, which a plain disk then keeps.
[[nodiscard]] uint64_t chs_limit_or_compute(stddisk& disk);

// The disk's last sector moved down to the end of a track; 0 when there is none.
[[nodiscard]] uint64_t aligned_last_sector(const Fdisk::SimpleDisk& disk);
// Alignment of a 32-bit sector number: false, with the sector unchanged, when the mode fails or
// its result does not fit 32 bits.
[[nodiscard]] bool align32(Fdisk::AlignMode mode, uint32_t& lba, const Fdisk::Geometry& geometry);

// Takes the disk's size from its geometry (the last sector of its last cylinder, which also
// becomes the CHS-limit cache) and, where the BIOS disk table's entry counts more sectors in the
// disk's own sector size, from the entry. False for a geometry without sectors per track.
[[nodiscard]] bool geometry_from_bios_table(plain_disk& disk);

// Highest cylinder := last sector / (highest head + 1) / sectors per track. Every change of a
// disk's size or geometry ends with it. A geometry without sectors per track is left as it is.
void recompute_cylinders(Fdisk::SimpleDisk& disk);
// Sets sectors per track and highest head and recomputes the cylinders. No disk takes 0 sectors
// per track: then nothing changes and the answer is false.
[[nodiscard]] bool set_disk_geometry(Fdisk::SimpleDisk& disk, uint8_t sectors_per_track,
                                     uint8_t highest_head);
