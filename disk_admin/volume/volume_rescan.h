// The volume rescan of plain computers: after every change of the disks it finds the computer's
// volumes, either through the disk model (the model's computer reads the present disks named in
// "OldDiskList") or, with da_computer_option::kListsVolumes, from the computer's own list of
// volumes (platform mode). It fills the volume pseudo-disk's snapshot, attaches volume handlers to
// partition holders, hands out drive letters and reconciles the pseudo-disk's holder list by id, so
// that volumes that stay keep their holders, letters and user data.
//
// Letter masks count bit 0 as C everywhere, the platform's too (no further shift).
#pragma once

#include <cstdint>

class da_computer;
class plain_computer;

namespace Fdisk {
class LocalComputer;
}  // namespace Fdisk

// The disk model's local computer: that of the real stage in the model's registry. Throws the
// model's error when there is none.
[[nodiscard]] Fdisk::LocalComputer& da_model_computer();

// Both modes; true when volumes changed.
[[nodiscard]] bool rescan_volumes(plain_computer* computer);
// The model's volumes into the pseudo-disk's snapshot (nothing without a pseudo-disk).
void refresh_model_volumes(plain_computer* computer);
[[nodiscard]] bool rescan_platform_volumes(da_computer* computer);
[[nodiscard]] bool assign_volume_letters(da_computer* computer);
