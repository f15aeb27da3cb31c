// The holder refresh of a computer: every present disk's tree is walked again (removing empty
// extended boot records and writing modified tables when asked), its partitions renumbered, its
// free-space holders rebuilt, its creation flags set; then the drive letters of every scheme are
// assigned and the holder query is rebuilt.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

class walker_owner;
class stddisk;

// Flags are walker flags: kCompress applies to `disk` (to every disk when it is null), kWrite
// only to `disk` (to none when it is null). Answers the first table write that did not go
// through (the device's error as cause), empty when every table that was to be written was;
// An edit applied with writing fails with it. Without kWrite for a disk nothing is written and the
// answer is always empty: such a refresh may drop it.
[[nodiscard]] Fdisk::Error refresh_holders(walker_owner* computer, uint32_t flags, stddisk* disk);
// Refreshes the disk's computer without listing anything, commits the disk's tree, and refreshes
// again removing empty extended boot records; answers the first refresh's result.
[[nodiscard]] Fdisk::Error refresh_disk(stddisk& disk);
