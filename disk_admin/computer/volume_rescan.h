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

// The computer's own computer of the disk model, which its volume refresh fills: the local
// computer's is the local computer of the model's real stage; every other plain computer gets a
// stage of its own on first use, kept in the computer and removed with it, so that no two
// computers of the layer share one. Throws the model's error when the model has no registry, or
// the local computer's stage no local computer.
[[nodiscard]] Fdisk::LocalComputer& da_model_computer(plain_computer& computer);
// Removes the stage made for the computer, when it made one and the registry still has it.
void release_model_computer(plain_computer& computer);

// Both modes; true when volumes changed.
[[nodiscard]] bool rescan_volumes(plain_computer* computer);
// The model's volumes into the pseudo-disk's snapshot (nothing without a pseudo-disk).
void refresh_model_volumes(plain_computer* computer);
[[nodiscard]] bool rescan_platform_volumes(da_computer* computer);
[[nodiscard]] bool assign_volume_letters(da_computer* computer);
