/*
 * Does the sector arithmetic behind a split, with no state of its own and no call to the disk.
 * Cluster counts of both partitions become one measurement per layout variant, and the choice
 * among these gives the amount to move and the sectors each side should end up using. Those
 * expected figures then feed the planned size, while the sizes during the run and at the end come
 * from the minimums. Counts are 64-bit, so the steps that subtract or multiply guard against
 * wrapping.
 */
#include "dirizu_zudivezed/split_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dirizu_zudivezed {

namespace {

constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
// Below this many bytes the second partition is too small to be worth making (8 MB).
constexpr uint64_t kSmallSecond = 0x800000;

bool product(uint64_t a, uint64_t b, uint64_t& out) {
    return !__builtin_mul_overflow(a, b, &out);
}

// Bytes of a sector count, held at the top instead of wrapping: the free-space rule then sees
// more room than any data needs, which is what such a count means.
uint64_t bytes_of(uint32_t sector_size, uint64_t sectors) {
    uint64_t out = 0;
    return product(sector_size, sectors, out) ? out : kTop;
}

// Dividing first and adding the remainder's sector afterwards avoids the wrap that bytes +
// sector_size - 1 would risk near the top of 64 bits. 1000 bytes in 512-byte sectors give 1 + 1 =
// 2. The divisor must not be 0, which choose_split_variant rules out before it calls this.
uint64_t sectors_up(uint64_t bytes, uint32_t sector_size) {
    return bytes / sector_size + (bytes % sector_size != 0 ? 1 : 0);
}

float clamped(float ratio) {
    if (!(ratio >= 0.0f))
        return 0.0f;  // also NaN
    return std::min(ratio, 1.0f);
}

// truncate(room x ratio) never past room.
uint64_t share_of(uint64_t room, float ratio) {
    const double share = static_cast<double>(room) * clamped(ratio);
    // A large room can round up as a double, at the very top to 2^64, which does not convert back
    // to uint64_t. A share not strictly below that double therefore returns room itself, as a
    // ratio of 1 does.
    if (!(share < static_cast<double>(room)))
        return room;
    return static_cast<uint64_t>(share);
}

}  // namespace

std::optional<SplitMeasurement> measure_split(const ClusterCounts& first,
                                              const ClusterCounts& second) {
    // Has to come before the products: total - free is unsigned and would wrap to a huge used
    // count.
    if (first.free > first.total || second.free > second.total)
        return std::nullopt;
    SplitMeasurement m;
    uint64_t free1 = 0;
    uint64_t free2 = 0;
    if (!product(first.sectors_per_cluster, first.total - first.free, m.used_first) ||
        !product(second.sectors_per_cluster, second.total - second.free, m.used_second) ||
        !product(first.sectors_per_cluster, first.free, free1) ||
        !product(second.sectors_per_cluster, second.free, free2) ||
        __builtin_add_overflow(free1, free2, &m.free_both))
        return std::nullopt;
    return m;
}

bool split_region_below_floor(uint32_t sector_size, const SplitMeasurements& measured) {
    return bytes_of(sector_size, measured[kSplitWholeRegion].free_both) < kFreeSpaceFloor;
}

std::optional<SplitChoice> choose_split_variant(uint32_t sector_size, uint64_t allocated,
                                                uint64_t shared,
                                                const SplitMeasurements& measured) {
    if (sector_size == 0)
        return std::nullopt;
    SplitChoice choice;
    const uint64_t f = sectors_up(allocated, sector_size);
    const uint64_t l = sectors_up(shared, sector_size);
    choice.sectors_to_move = f;
    // In place, all the data must fit beside the floor, with the shared sectors counted once more,
    // while the larger variants go by split_free_space_state. 10 MiB in 512-byte sectors need
    // 20480 + 47104 = 67584, so 67585 free sectors are the least that pass.
    const uint64_t in_place_need = f + l + kFreeSpaceFloor / sector_size;
    if (in_place_need < measured[kSplitInPlace].free_both) {
        choice.variant = kSplitInPlace;
    } else if (split_free_space_state(
                   allocated, shared,
                   bytes_of(sector_size, measured[kSplitToRegionEnd].free_both)) ==
               kFreeSpaceEnough) {
        choice.variant = kSplitToRegionEnd;
    } else {
        choice.variant = kSplitWholeRegion;
        // The two branches above leave state at 0, so a shortage is reported only when the largest
        // variant is short too.
        choice.state = split_free_space_state(
            allocated, shared, bytes_of(sector_size, measured[kSplitWholeRegion].free_both));
    }
    // What leaves the first partition never takes it below nothing, whatever the counts say.
    const SplitMeasurement& now = measured[kSplitInPlace];
    // f already contains the shared data, so l is added back for the copy that stays on the first
    // partition.
    const uint64_t kept = now.used_first + l;
    choice.expected_used_first = kept > f ? kept - f : 0;
    choice.expected_used_second = f + now.used_second;
    return choice;
}

std::optional<SplitSpan> split_span(SplitVariant variant, const SplitPartition& p) {
    const uint64_t region_end = p.region_start + p.region_length;
    // Applies to the in-place variant as well, and keeps region_end - p.start below from wrapping.
    if (p.region_start > p.start || region_end < p.start + p.size)
        return std::nullopt;
    switch (variant) {
        case kSplitInPlace:
            return SplitSpan{p.start, p.size};
        case kSplitToRegionEnd:
            return SplitSpan{p.start, region_end - p.start};
        case kSplitWholeRegion:
            return SplitSpan{p.region_start, p.region_length};
    }
    return std::nullopt;
}

uint64_t split_run_first_size(uint64_t size, uint64_t minimum) {
    // Compared as a sum so that a size under the minimum yields the minimum instead of a wrapped
    // difference. For size 10000 and minimum 1000 the result is 1000 + 1125 = 2125.
    if (size > minimum + 512)
        return minimum + (size - minimum) / 8;
    return minimum;
}

SplitPlan plan_split(uint64_t span, uint64_t expected_used_first, uint64_t expected_used_second,
                     uint64_t minimum_new, float ratio, uint32_t sector_size) {
    const uint64_t e_a = std::max(expected_used_first, minimum_new);
    const uint64_t e_b = std::max(expected_used_second, minimum_new);
    SplitPlan plan;
    // Widening the span to hold both needs keeps the subtraction on the next line from wrapping:
    // needs of 80 and 80 in a span of 100 make it 160.
    plan.span = std::max(span, e_a + e_b);
    uint64_t a = e_a + share_of(plan.span - e_a - e_b, ratio);
    const uint64_t small = sector_size != 0 ? kSmallSecond / sector_size : 0;
    // Span 1000000, a = 999000 and 512-byte sectors: 999000 + 16384 reaches past the span, so a
    // drops to 982616 and the second gets 17384. The first test keeps a above 0.
    if (a > small && a + small >= plan.span)
        a -= small;
    if (a == 0 || a >= plan.span)
        a = plan.span / 2;
    plan.first_size = a;
    return plan;
}

uint64_t split_second_size(uint64_t span, uint64_t first_size) {
    return span > first_size ? span - first_size : 64;
}

SplitShare split_final_share(uint64_t span, uint64_t minimum_first, uint64_t minimum_second,
                             float ratio) {
    // When there is nothing to divide the minimums are returned as they are, and their sum may
    // exceed the span: 100 and 200 over 250 stay 100 and 200.
    if (minimum_first + minimum_second >= span)
        return SplitShare{minimum_first, minimum_second};
    const uint64_t first = minimum_first + share_of(span - minimum_first - minimum_second, ratio);
    return SplitShare{first, span - first};
}

std::optional<std::vector<uint8_t>> pack_split_layout(const SplitMeasurements& m) {
    // 41 bytes are a 4-byte length, nine 4-byte counts and one closing byte; the loop puts only
    // the counts.
    BlobWriter blob(kSplitLayoutBlobLength);
    for (const SplitMeasurement& one : m) {
        for (uint64_t count : {one.used_first, one.used_second, one.free_both}) {
            if (count > std::numeric_limits<uint32_t>::max())
                return std::nullopt;
            blob.put32(static_cast<uint32_t>(count));
        }
    }
    return blob.take();
}

std::optional<SplitMeasurements> unpack_split_layout(const uint8_t* blob, size_t size) {
    auto reader = BlobReader::open(blob, size, kSplitLayoutBlobLength);
    if (!reader)
        return std::nullopt;
    SplitMeasurements m;
    for (SplitMeasurement& one : m) {
        one.used_first = reader->get32();
        one.used_second = reader->get32();
        one.free_both = reader->get32();
    }
    return m;
}

std::vector<uint8_t> pack_split_parameters(const SplitParameters& p) {
    // 58 bytes are a 4-byte length, 20 bytes of counts, four 8-byte sector figures, the variant
    // and one closing byte. The reader below must take them in this same order.
    BlobWriter blob(kSplitParametersBlobLength);
    blob.put_counts(p.counts);
    for (uint64_t sectors :
         {p.expected_used_first, p.expected_used_second, p.size_at_check, p.sectors_to_move})
        blob.put64(sectors);
    blob.put8(p.variant);
    return blob.take();
}

std::optional<SplitParameters> unpack_split_parameters(const uint8_t* blob, size_t size) {
    auto reader = BlobReader::open(blob, size, kSplitParametersBlobLength);
    if (!reader)
        return std::nullopt;
    SplitParameters p;
    p.counts = reader->get_counts();
    for (uint64_t* sectors :
         {&p.expected_used_first, &p.expected_used_second, &p.size_at_check, &p.sectors_to_move})
        *sectors = reader->get64();
    p.variant = reader->get8();
    // A stored byte is checked here because callers use it as a SplitVariant, whose values end at
    // 2.
    if (p.variant >= kSplitVariantCount)
        return std::nullopt;
    return p;
}

}  // namespace dirizu_zudivezed
