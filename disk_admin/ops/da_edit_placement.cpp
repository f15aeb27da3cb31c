#include "disk_admin/ops/da_edit_placement.h"

#include <algorithm>

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/types/da_error_codes.h"
#include "fdisk/ver2/align_by_locus.h"

namespace {

using Fdisk::AlignMode;

constexpr uint64_t kEntryLimit = uint64_t{UINT32_MAX} + 1;

// The sector aligned with the mode; unchanged when the alignment fails or leaves 32 bits.
uint64_t aligned(AlignMode mode, uint64_t sector, const Fdisk::Geometry& geometry) {
    if (sector > UINT32_MAX)
        return sector;
    auto value = static_cast<uint32_t>(sector);
    // A mode that fails leaves the sector as it was, which is the answer wanted then
    (void)align32(mode, value, geometry);
    return value;
}

bool fits_entry(uint64_t start, uint64_t size) {
    return start <= UINT32_MAX && size <= UINT32_MAX && size <= kEntryLimit - start;
}

// The part of each area an entry's 32-bit fields can describe: an area that reaches past the
// first 2^32 sectors (a disk larger than an MBR addresses) is cut there, and the rest of the
// disk stays free, as the MBR tools do; an area wholly beyond them is not offered. A kept place
// is never cut: it is offered only when it fits whole.
std::vector<da_free_area> addressable_areas(const std::vector<da_free_area>& all_areas,
                                            bool keeps_place) {
    std::vector<da_free_area> areas;
    for (da_free_area area : all_areas) {
        if (area.start > UINT32_MAX || (keeps_place && !fits_entry(area.start, area.size)))
            continue;
        area.size = std::min({area.size, uint64_t{UINT32_MAX}, kEntryLimit - area.start});
        if (area.size != 0)
            areas.push_back(area);
    }
    return areas;
}

struct size_limits {
    bool failed = false;
    uint64_t smallest = 0;
    uint64_t largest = 0;
};

// The smallest and largest sizes the content takes from start to the end of the area.
size_limits limits_from(uint64_t start, uint64_t area_end, const da_placement_request& request,
                        const Fdisk::Geometry& geometry, da_size_planner& planner) {
    size_limits limits;
    const uint64_t rest = area_end > start ? area_end - start : 0;
    uint64_t smallest = 0;
    uint64_t largest = 0;
    if (rest == 0 || !planner.plan(start, rest, true, smallest) ||
        !planner.plan(start, rest, false, largest)) {
        limits.failed = true;
        return limits;
    }
    limits.smallest = da_align_size_end(start, std::max<uint64_t>(smallest, 1), 6, geometry);
    uint64_t top = da_align_size_end(start, largest, 6, geometry);
    // A FAT16 file system does not grow past its clusters: the partition ends on the cylinder
    // end below the planned size instead of leaving a cluster's worth unused. The cluster size
    // is the one the largest planning chose.
    const uint32_t cluster = planner.cluster_sectors();
    if (request.fat16 && !request.grow && top >= largest + cluster)
        top = da_align_size_end(start, largest, 3, geometry);
    // Never past the area; the cylinder end below when the cylinder end above leaves it.
    if (top > rest) {
        top = da_align_size_end(start, std::min(largest, rest), 3, geometry);
        if (top > rest)
            top = rest;
    }
    limits.largest = std::max(top, limits.smallest);
    return limits;
}

// A kept place (an existing holder whose range the tables cannot change) is neither moved nor
// cut: the content gets the whole range, which must hold at least its smallest size, and must
// not leave a cylinder or more of it unused unless the file system grows with it.
da_placement place_kept(const da_free_area& area, const da_placement_request& request,
                        da_size_planner& planner, da_placement& p) {
    p.area_start = area.start;
    p.area_size = area.size;
    p.start = area.start;
    p.size = area.size;
    uint64_t smallest = 0;
    if (!planner.plan(p.start, p.size, true, smallest) || smallest > p.size) {
        p.error = kDaSizeOutOfRange;
        return p;
    }
    p.smallest = smallest;
    p.largest = p.size;
    uint64_t planned = 0;
    if (!planner.plan(p.start, p.size, false, planned)) {
        p.error = kDaSizeOutOfRange;
        return p;
    }
    p.planned = planned;
    if (!request.grow && p.size >= planned + kDaUnplannedSlack)
        p.error = kDaSizeOutOfRange;
    return p;
}

}  // namespace

const da_free_area* da_choose_area(const std::vector<da_free_area>& areas, uint64_t requested_start,
                                   uint64_t requested_size) {
    const da_free_area* best = nullptr;
    for (const da_free_area& area : areas) {
        if (area.size == 0)
            continue;
        if (requested_start != 0) {
            const uint64_t need = std::max<uint64_t>(requested_size, 1);
            if (requested_start >= area.start && requested_start - area.start < area.size &&
                need <= area.size - (requested_start - area.start))
                return &area;
            continue;
        }
        if (best == nullptr || area.size > best->size)
            best = &area;
    }
    return best;
}

uint64_t da_align_size_end(uint64_t start, uint64_t size, uint32_t mode,
                           const Fdisk::Geometry& geometry) {
    if (size == 0)
        return 0;
    const uint64_t last = start + size - 1;
    const uint64_t end = aligned(static_cast<AlignMode>(mode), last, geometry);
    if (end < start)
        return size;
    return end - start + 1;
}

da_placement da_place(const std::vector<da_free_area>& all_areas,
                      const da_placement_request& request, const Fdisk::Geometry& geometry,
                      da_size_planner& planner) {
    da_placement p;
    const std::vector<da_free_area> areas = addressable_areas(all_areas, request.keeps_place);
    // A start or size an entry's fields cannot hold is refused, and so is a kept place that
    // ends past the first 2^32 sectors; any other place that does lies in no area offered, as a
    // place past the disk's end.
    if (request.start > UINT32_MAX || request.size > UINT32_MAX ||
        (request.keeps_place && !fits_entry(request.start, request.size))) {
        p.error = kDaCannotPlace;
        return p;
    }
    const da_free_area* area = da_choose_area(areas, request.start, request.size);
    if (area == nullptr) {
        p.error = kDaNoFreeArea;
        return p;
    }
    if (request.keeps_place)
        return place_kept(*area, request, planner, p);
    uint64_t area_start = aligned(AlignMode::kCylinderStartOrNextTrack, area->start, geometry);
    const uint64_t area_end = area->start + area->size;
    if (area_start >= area_end) {
        p.error = kDaNoFreeArea;
        return p;
    }
    p.area_start = area_start;
    p.area_size = area_end - area_start;
    p.primary_possible = area->primary_possible;
    p.logical_possible = area->logical_possible;
    p.primary = request.primary;
    if (request.primary ? !p.primary_possible : !p.logical_possible) {
        p.error = kDaCannotPlace;
        return p;
    }

    // The earliest start; a logical partition starts a track later, behind its boot record.
    const uint64_t earliest = aligned(AlignMode::kCylinderStartOrNext, area_start, geometry);
    uint64_t shift = 0;
    size_limits first;
    size_limits second;
    if (!p.primary) {
        const uint64_t data = aligned(AlignMode::kNextTrackStart, earliest, geometry);
        shift = data - earliest;
        first = limits_from(data, area_end, request, geometry, planner);
        first.smallest += shift;
        first.largest += shift;
        second = first;
    } else {
        first = limits_from(earliest, area_end, request, geometry, planner);
        second = first;
    }
    if (first.failed) {
        p.error = kDaSizeOutOfRange;
        return p;
    }

    uint64_t start = request.start != 0 ? request.start : area_start;
    uint64_t size = request.size != 0 ? request.size : area_end - start;
    for (int round = 0;; ++round) {
        start = aligned(AlignMode::kThisCylinderStart, start, geometry);
        bool last_round = round >= 4;
        if (start < earliest) {
            start = earliest;
            last_round = true;
        } else if (p.primary && start != earliest) {
            // The smallest size planned again for this start.
            second = limits_from(start, area_end, request, geometry, planner);
            if (second.failed) {
                start = earliest;
                last_round = true;
            }
        }
        const size_limits& limits = last_round || second.failed ? first : second;
        size = std::min(size, limits.largest);
        size = std::max(size, limits.smallest);
        if (last_round || start + size <= area_end)
            break;
        start = area_end - size;
    }
    size = da_align_size_end(start, size, 6, geometry);
    if (start + size > area_end)
        size = area_end - start;
    if (size <= shift || !fits_entry(start, size)) {
        p.error = kDaCannotPlace;
        return p;
    }
    p.smallest = first.smallest;
    p.largest = first.largest;
    p.shift = shift;
    p.start = start + shift;
    p.size = size - shift;
    uint64_t planned = 0;
    if (!planner.plan(p.start, p.size, false, planned)) {
        p.error = kDaPlanningFailed;
        return p;
    }
    p.planned = planned;
    return p;
}

da_placement da_place_given(const std::vector<da_free_area>& all_areas,
                            const da_placement_request& request, const Fdisk::Geometry& geometry,
                            bool choose_kind) {
    da_placement p;
    const std::vector<da_free_area> areas = addressable_areas(all_areas, false);
    const da_free_area* area = nullptr;
    for (const da_free_area& a : areas) {
        if (request.start >= a.start && request.start - a.start < a.size) {
            area = &a;
            break;
        }
    }
    if (area == nullptr || request.start == 0) {
        p.error = kDaNoFreeArea;
        return p;
    }
    p.area_start = area->start;
    p.area_size = area->size;
    p.primary_possible = area->primary_possible;
    p.logical_possible = area->logical_possible;
    const uint64_t rest = area->start + area->size - request.start;
    const uint64_t size = request.size != 0 ? request.size : rest;
    if (size > rest) {
        p.error = kDaNoFreeArea;
        return p;
    }
    if (!fits_entry(request.start, size)) {
        p.error = kDaCannotPlace;
        return p;
    }
    // A logical partition's boot record goes at the cylinder start below it; without room there
    // only a primary entry can take the place.
    auto table = static_cast<uint32_t>(request.start);
    if (!align32(AlignMode::kCylinderStartBelow, table, geometry) || table < area->start ||
        table >= request.start)
        p.logical_possible = false;
    const bool both = p.primary_possible && p.logical_possible;
    p.primary = choose_kind || both ? !p.logical_possible : request.primary;
    if (p.primary ? !p.primary_possible : !p.logical_possible) {
        p.error = kDaCannotPlace;
        return p;
    }
    p.start = request.start;
    p.size = size;
    p.shift = p.primary ? 0 : request.start - table;
    p.smallest = size;
    p.largest = size;
    p.planned = size;
    return p;
}
