/*
 * Turns the cluster and sector counts of two partitions into the figures a merge is judged by. The
 * measure of the two sides feeds merge_room, which turns it into bytes, and merge_free_space_state
 * weighs those bytes against the estimate. The pack and unpack pairs carry values between phases
 * as fixed-length blobs. No state is kept, and capacity sums stop at the 64-bit maximum instead of
 * wrapping.
 */
#include "dirizu_zudivezed/merge_layout.h"

#include <limits>

#include "dirizu_zudivezed/operation_rules.h"

namespace dirizu_zudivezed {

namespace {

constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();

// A product past 64 bits becomes the maximum, so an oversized count never wraps round to a small
// one.
uint64_t times(uint64_t a, uint64_t b) {
    uint64_t out = 0;
    return __builtin_mul_overflow(a, b, &out) ? kTop : out;
}

// Compares before adding, because the sum itself could wrap.
uint64_t plus(uint64_t a, uint64_t b) {
    return a > kTop - b ? kTop : a + b;
}

}  // namespace

MergeMeasure measure_merge_sides(const MergeSide& first, const MergeSide& second) {
    MergeMeasure m;
    // Both ends are exclusive, so regions that just touch count as neighbours: 2048 + 10000 =
    // 12048 meets a region starting at 12048. Equal starts fail both strict comparisons and are
    // not neighbours.
    const uint64_t end1 = first.region_start + first.region_length;
    const uint64_t end2 = second.region_start + second.region_length;
    m.adjacent = first.disk == second.disk &&
                 ((first.region_start <= end2 && second.region_start < first.region_start) ||
                  (second.region_start <= end1 && first.region_start < second.region_start));
    if (m.adjacent)
        m.second_first = second.region_start < first.region_start;
    // An impossible free count is read as 0, which keeps the subtraction for used_sectors from
    // wrapping: 11 free of 10 clusters gives 10 used.
    const uint64_t free2 = second.free_clusters <= second.total_clusters ? second.free_clusters : 0;
    m.capacity = times(free2, second.sectors_per_cluster);
    m.used_sectors = times(second.total_clusters - free2, second.sectors_per_cluster);
    if (!m.adjacent || first.free_clusters > first.total_clusters)
        return m;
    // The sectors before the receiving partition's start that the first partition gives up.
    const uint64_t gained = m.second_first ? first.start - first.region_start
                                           : second.proposed_start - second.region_start;
    // When the order is wrong, gained has already wrapped; returning here drops it unused.
    const bool ordered = m.second_first ? first.start >= first.region_start
                                        : second.proposed_start >= second.region_start;
    if (!ordered)
        return m;
    // Only the first side's free clusters are added; merge_room adds the data that leaves it. With
    // 100 free clusters of 8, a gain of 52 and 600 free clusters of 4, this is 800 + 52 + 2400 =
    // 3252.
    m.capacity =
        plus(plus(m.capacity, gained), times(first.free_clusters, first.sectors_per_cluster));
    return m;
}

MergeRoom merge_room(uint32_t sector_size, const MergeMeasure& measure, uint64_t allocated,
                     uint64_t shared, uint64_t estimate, uint32_t second_fs_type) {
    MergeRoom room;
    if (sector_size == 0)
        return room;
    room.free_bytes = times(sector_size, measure.capacity);
    // The data that leaves a neighbour frees its sectors for the receiving side.
    if (measure.adjacent && allocated > shared)
        room.free_bytes = plus(room.free_bytes, allocated - shared);
    room.used_sectors = plus(measure.used_sectors, estimate / sector_size);
    // With 512-byte sectors the limit is 4093952 sectors; exactly that many still passes.
    // used_sectors keeps its value even when the room drops to 0.
    if (second_fs_type == kFsFat16 && room.used_sectors > kFat16DataLimit / sector_size)
        room.free_bytes = 0;
    return room;
}

FreeSpaceState merge_free_space_state(uint64_t allocated, uint64_t estimate, uint64_t free_bytes,
                                      double reserve_percent) {
    // Equality is refused too, and the subtraction below can't wrap.
    if (estimate >= free_bytes)
        return kFreeSpaceBelowFloor;
    return free_space_state(allocated, free_bytes - estimate, reserve_percent);
}

uint64_t merge_final_capacity(uint64_t free_clusters_second, uint64_t sectors_per_cluster_second,
                              uint64_t used_clusters_first, uint64_t sectors_per_cluster_first) {
    const uint64_t free_sectors = times(free_clusters_second, sectors_per_cluster_second);
    const uint64_t used_sectors = times(used_clusters_first, sectors_per_cluster_first);
    return free_sectors > used_sectors ? free_sectors - used_sectors : 0;
}

std::optional<std::vector<uint8_t>> pack_merge_layout(uint64_t capacity) {
    if (capacity > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    // Nine bytes: the length in four, the capacity in four, low byte first, and a closing zero.
    BlobWriter blob(kMergeLayoutBlobLength);
    blob.put32(static_cast<uint32_t>(capacity));
    return blob.take();
}

std::optional<uint64_t> unpack_merge_layout(const uint8_t* blob, size_t size) {
    auto reader = BlobReader::open(blob, size, kMergeLayoutBlobLength);
    if (!reader)
        return std::nullopt;
    return reader->get32();
}

std::vector<uint8_t> pack_merge_parameters(const MergeParameters& p) {
    BlobWriter blob(kMergeParametersBlobLength);
    // The order is the format: counts from byte 4, used_sectors at 24, journal_value at 32.
    // unpack_merge_parameters must read in the same order.
    blob.put_counts(p.counts);
    blob.put64(p.used_sectors);
    blob.put64(p.journal_value);
    return blob.take();
}

std::optional<MergeParameters> unpack_merge_parameters(const uint8_t* blob, size_t size) {
    auto reader = BlobReader::open(blob, size, kMergeParametersBlobLength);
    if (!reader)
        return std::nullopt;
    MergeParameters p;
    p.counts = reader->get_counts();
    p.used_sectors = reader->get64();
    p.journal_value = reader->get64();
    return p;
}

}  // namespace dirizu_zudivezed
