// The two pairs of progress counters of the disk administration layer: the operation progress
// (reported through the progress slot) and the volume progress (through the volume-progress
// slot). Callers update the words directly; both pairs start at zero.
#pragma once

#include <cstdint>

struct da_progress_pair {
    uint32_t done;
    uint32_t total;
};

[[nodiscard]] da_progress_pair* da_progress_counters();
[[nodiscard]] da_progress_pair* da_volume_progress_counters();

// Ends the current range of the operation progress and starts a new one of the total: when the
// new total is 0 and the current one is not, the old range is first reported complete (no
// object, flag 0, the old total as done and total); then done is 0 and total the new total.
void da_set_progress_total(uint32_t total);
