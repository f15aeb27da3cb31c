// The sector ranges of a disk: its free gaps between volumes, or the sectors its partition
// tables occupy (the MBR with the whole first track, which boot programs use, and each extended
// boot record).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class stddisk;

struct sector_range {
    uint64_t start = 0;
    uint64_t length = 0;
    bool operator==(const sector_range&) const = default;
};

// With free_mode, the gaps before, between and after the volume holders of the disk's holder
// list (empty gaps left out); otherwise the tables of the disk's original tree in walk order:
// the MBR as the first track, and each extended boot record at or beyond the first track as one
// sector, unless skip_extended. None (no value) for a disk that keeps no tables.
[[nodiscard]] std::optional<std::vector<sector_range>> sector_ranges(stddisk& disk, bool free_mode,
                                                                     bool skip_extended);
// The sum of their lengths; 0 for a disk that keeps no tables.
[[nodiscard]] uint64_t sector_ranges_total(stddisk& disk, bool free_mode, bool skip_extended);
