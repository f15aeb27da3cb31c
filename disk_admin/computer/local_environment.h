// The Linux side of the local computer, prepared when it is first probed: the device table
// emptied, the snapshot channel (kept open read-write for the life of the process; change
// messages are posted and read on it), devfs naming and the device directory in the scan
// settings, and the lock directories the boot medium's helpers expect. Also the BIOS disk order
// read once per process from the kernel command line and low memory.
#pragma once

#include <string>

// false when a lock directory cannot be made.
[[nodiscard]] bool prepare_local_environment();

// The local computer's snapshot channel, -1 until it was opened.
[[nodiscard]] int local_snapshot_channel();

// Keeps an existing directory; removes an existing non-directory; then makes the directory with
// permissions 0775. false when it is not a directory afterwards.
[[nodiscard]] bool ensure_directory(const std::string& path);

// Reads "/proc/cmdline" word by word; at the key "MBRCRCS" the BIOS disk table from "/dev/mem"
// and, when it is valid, its checksum list. Kept in the device environment, which the disks
// attached afterwards match against. Nothing happens when a table is held already.
void read_bios_disk_order();
