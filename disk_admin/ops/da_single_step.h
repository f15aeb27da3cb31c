// The single-step commands' helpers that other operations use too: overwriting a range of a disk
// with wipe passes, and bringing the file-system information of a disk's partitions up to date.
#pragma once

#include <cstdint>

namespace Common {
class Error;
}
class stddisk;

// Overwrites count sectors from first with the passes (the first pass 0x00 when passes is odd,
// 0xFF when even, inverted after each pass, so the last pass writes zeros), in chunks of 32 MiB,
// with step progress. A set cancel flag ends the wipe as a success; a failed write as a failure,
// whose record (DA error 24 caused by the device's error) is left in failure when one is given.
[[nodiscard]] bool da_wipe_sectors(stddisk& disk, uint64_t first, uint64_t count, uint32_t passes,
                                   Common::Error* failure = nullptr);

// Refreshes the file-system records of the disk's partitions that need it, with progress; with
// stop_on_cancel the walk ends once the cancel flag is set (answering false).
[[nodiscard]] bool da_check_disk_file_systems(stddisk& disk, bool stop_on_cancel);
