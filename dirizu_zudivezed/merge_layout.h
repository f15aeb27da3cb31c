// The arithmetic of a merge: whether the two partitions' free regions touch, how many sectors the
// receiving partition can take, the free bytes the check weighs (with the FAT16 size limit), and
// the capacity left after the emptied partition is gone. Pure functions over sector counts.
#pragma once

#include <cstdint>

#include <optional>
#include <vector>

#include "dirizu_zudivezed/free_space.h"
#include "dirizu_zudivezed/relocation_blob.h"

namespace dirizu_zudivezed {

// Used sectors a FAT16 partition can hold, in bytes (1999 MB).
inline constexpr uint64_t kFat16DataLimit = 0x7CF00000;

// What the layer shows of one partition at the start of a resize.
struct MergeSide {
    uint64_t disk = 0;
    uint64_t start = 0;
    uint64_t proposed_start = 0;
    uint64_t region_start = 0;
    uint64_t region_length = 0;
    uint64_t sectors_per_cluster = 0;
    uint64_t total_clusters = 0;
    uint64_t free_clusters = 0;
};

struct MergeMeasure {
    bool adjacent = false;
    bool second_first = false;
    uint64_t capacity = 0;      // sectors the second partition can take
    uint64_t used_sectors = 0;  // of the second partition
};

// The measure of the partition to empty (first) and the receiving one (second). The second can
// take its own free clusters and, where the two are neighbours, the first's sectors once it is
// gone. A side whose counts do not add up (more free clusters than clusters, a start before its
// region) gives a capacity of its own free clusters only.
[[nodiscard]] MergeMeasure measure_merge_sides(const MergeSide& first, const MergeSide& second);

// The free bytes the merge's check weighs, and the used sectors the second partition will have.
struct MergeRoom {
    uint64_t free_bytes = 0;
    uint64_t used_sectors = 0;
};
// `allocated`, `shared` and `estimate` are the move list's byte sums. A FAT16 target whose data
// would pass the size limit offers no room.
[[nodiscard]] MergeRoom merge_room(uint32_t sector_size, const MergeMeasure& measure,
                                   uint64_t allocated, uint64_t shared, uint64_t estimate,
                                   uint32_t second_fs_type);

// The merge's rule: the estimated bytes are taken off the free space first.
[[nodiscard]] FreeSpaceState merge_free_space_state(uint64_t allocated, uint64_t estimate,
                                                    uint64_t free_bytes,
                                                    double reserve_percent = kReservePercent);

// What the second partition can still take after the merge: its free sectors less the sectors
// the first partition's data used, never below 0. Each count is taken in its own cluster size.
[[nodiscard]] uint64_t merge_final_capacity(uint64_t free_clusters_second,
                                            uint64_t sectors_per_cluster_second,
                                            uint64_t used_clusters_first,
                                            uint64_t sectors_per_cluster_first);

// The parameters the merge carries between its phases.
struct MergeParameters {
    OperationCounts counts;
    uint64_t used_sectors = 0;
    uint64_t journal_value = 0;
    bool operator==(const MergeParameters&) const = default;
};

inline constexpr uint32_t kMergeLayoutBlobLength = 9;
inline constexpr uint32_t kMergeParametersBlobLength = 41;

// The layout blob carries the capacity in 32 bits: null when it does not fit, so the merge must
// refuse rather than cut it.
[[nodiscard]] std::optional<std::vector<uint8_t>> pack_merge_layout(uint64_t capacity);
[[nodiscard]] std::optional<uint64_t> unpack_merge_layout(const uint8_t* blob, size_t size);
[[nodiscard]] std::vector<uint8_t> pack_merge_parameters(const MergeParameters& p);
[[nodiscard]] std::optional<MergeParameters> unpack_merge_parameters(const uint8_t* blob,
                                                                     size_t size);

}  // namespace dirizu_zudivezed
