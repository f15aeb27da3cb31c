// The arithmetic of a split: the measurements of the three layout variants, the choice among
// them from the data to move, the sizes of the two partitions when they are made, planned and
// given their final share, and the blobs that carry the measurements and the parameters through
// the disk administration layer. Pure functions over sector counts; the split operation reads the
// inputs from the layer and sends the results back as commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "dirizu_zudivezed/free_space.h"
#include "dirizu_zudivezed/relocation_blob.h"

namespace dirizu_zudivezed {

// The space two partitions share after a split:
// 0 the first partition's own sectors; 1 from its start to the end of the free region around
// it; 2 the whole free region around it.
enum SplitVariant : uint8_t {
    kSplitInPlace = 0,
    kSplitToRegionEnd = 1,
    kSplitWholeRegion = 2,
};
inline constexpr int kSplitVariantCount = 3;

// Sectors of the two partitions in one variant.
struct SplitMeasurement {
    uint64_t used_first = 0;
    uint64_t used_second = 0;
    uint64_t free_both = 0;
    bool operator==(const SplitMeasurement&) const = default;
};
using SplitMeasurements = std::array<SplitMeasurement, kSplitVariantCount>;

// One partition's clusters as the layer reports them.
struct ClusterCounts {
    uint64_t sectors_per_cluster = 0;
    uint64_t total = 0;
    uint64_t free = 0;
};

// The measurement of two partitions, in 64 bits. Null when a partition reports more free
// clusters than it has, or a product does not fit 64 bits: the layer's answer is not usable.
[[nodiscard]] std::optional<SplitMeasurement> measure_split(const ClusterCounts& first,
                                                            const ClusterCounts& second);

// What the content check decides.
struct SplitChoice {
    SplitVariant variant = kSplitWholeRegion;
    uint64_t sectors_to_move = 0;
    uint64_t expected_used_first = 0;
    uint64_t expected_used_second = 0;
    // 0 when the chosen variant has room; else the free-space state of the largest one.
    int32_t state = 0;
};

// The content check's choice for `allocated` bytes to move, `shared` of them kept on both sides,
// over the measured variants. Null for a sector size of 0.
[[nodiscard]] std::optional<SplitChoice> choose_split_variant(uint32_t sector_size,
                                                              uint64_t allocated, uint64_t shared,
                                                              const SplitMeasurements& measured);

// The content check stops at once when even the whole region offers less than the floor.
[[nodiscard]] bool split_region_below_floor(uint32_t sector_size,
                                            const SplitMeasurements& measured);

// The first partition's position and the span both partitions share.
struct SplitSpan {
    uint64_t start = 0;
    uint64_t span = 0;
};

// The partition as the layer shows it at the start of a resize.
struct SplitPartition {
    uint64_t start = 0;
    uint64_t size = 0;
    uint64_t region_start = 0;
    uint64_t region_length = 0;
    uint64_t minimum = 0;
};

// The span of a variant. Null when the region does not hold the partition.
[[nodiscard]] std::optional<SplitSpan> split_span(SplitVariant variant, const SplitPartition& p);

// The first size during a run: the minimum, plus an eighth of what lies above it when that is
// more than 512 sectors.
[[nodiscard]] uint64_t split_run_first_size(uint64_t size, uint64_t minimum);

// The planned layout: the span both partitions share and the first partition's size in it.
struct SplitPlan {
    uint64_t span = 0;
    uint64_t first_size = 0;
};
// `span` is the first partition's size at the layout check, `minimum_new` the minimum of a new
// file system of the type. The second partition is never left 8 MB or less when that can be
// avoided, and a first size of 0 or of the whole span becomes half of it.
[[nodiscard]] SplitPlan plan_split(uint64_t span, uint64_t expected_used_first,
                                   uint64_t expected_used_second, uint64_t minimum_new, float ratio,
                                   uint32_t sector_size);

// The created second partition's size: what the first leaves of the span, else 64 sectors.
[[nodiscard]] uint64_t split_second_size(uint64_t span, uint64_t first_size);

// The final sizes of both partitions over the span, the first keeping `ratio` of what lies
// above the two minimums.
struct SplitShare {
    uint64_t first = 0;
    uint64_t second = 0;
    bool operator==(const SplitShare&) const = default;
};
[[nodiscard]] SplitShare split_final_share(uint64_t span, uint64_t minimum_first,
                                           uint64_t minimum_second, float ratio);

// The parameters the split carries between its phases.
struct SplitParameters {
    OperationCounts counts;
    uint64_t expected_used_first = 0;
    uint64_t expected_used_second = 0;
    uint64_t size_at_check = 0;
    uint64_t sectors_to_move = 0;
    uint8_t variant = kSplitWholeRegion;
    bool operator==(const SplitParameters&) const = default;
};

inline constexpr uint32_t kSplitLayoutBlobLength = 41;
inline constexpr uint32_t kSplitParametersBlobLength = 58;

// The layout blob: the length word, nine 32-bit counts, a reserved 0. Null when a count does not
// fit 32 bits: the blob cannot carry it, so the split must refuse rather than cut it.
[[nodiscard]] std::optional<std::vector<uint8_t>> pack_split_layout(const SplitMeasurements& m);
// Null when the blob is not one of that length.
[[nodiscard]] std::optional<SplitMeasurements> unpack_split_layout(const uint8_t* blob,
                                                                   size_t size);

[[nodiscard]] std::vector<uint8_t> pack_split_parameters(const SplitParameters& p);
// Null when the blob is not one of that length or names no variant.
[[nodiscard]] std::optional<SplitParameters> unpack_split_parameters(const uint8_t* blob,
                                                                     size_t size);

}  // namespace dirizu_zudivezed
