// Operations on the holders of a computer's disks as a whole: dropping them when the computer
// forgets its devices, marking and writing a disk's root table, forgetting the boot entry.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

class da_computer;
class stddisk;

// Unless the computer keeps its tables: a virtual disk (the volume pseudo-disk) deletes the
// holders of its list and its snapshot; every other disk empties its holder list (free spaces
// deleted, the trees' holders kept by the trees) and detaches the volume of every holder of its
// original tree. Then every disk forgets its device.
void delete_all_holders(da_computer& computer);
// Marks the disk's root table modified and writes it through a refresh of the disk's computer;
// answers the write's result (an error also when the disk has no root table).
[[nodiscard]] Fdisk::Error mark_root_modified(stddisk& disk);
// On the computer's boot disk (BIOS number 0x80) with a stored boot entry: clears the entry and
// writes the root table. The boot code stays; the record then names no entry, so the boot
// program starts the active partition again.
[[nodiscard]] Fdisk::Error forget_boot_entry(da_computer& computer);
