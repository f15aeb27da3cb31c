// Where an edited partition goes: the free area it takes, its start and size on the disk's
// geometry, and the room a logical partition leaves before it for its extended boot record. The
// sizes the content may take come from a planner (the content layer's planning jobs), asked for
// the smallest and the largest file system that fits a range.
//
// Every value is 64-bit. An area is offered only as far as an MBR entry's 32-bit fields reach
// (the first 2^32 sectors); a requested place or size beyond them is refused, never cut.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/geometry.h"

// A free area of the disk and what its tables allow there.
struct da_free_area {
    uint64_t start = 0;
    uint64_t size = 0;
    bool primary_possible = false;
    bool logical_possible = false;
};

// Plans the content for a partition of size sectors at start: smallest (the least the content
// needs) or the largest file system that fits. False when the planning failed.
class da_size_planner {
public:
    virtual ~da_size_planner() = default;
    [[nodiscard]] virtual bool plan(uint64_t start, uint64_t size, bool smallest,
                                    uint64_t& fs_sectors) = 0;
    // The cluster size of the last planning, in sectors (0 when it gives none).
    [[nodiscard]] virtual uint32_t cluster_sectors() const { return 0; }
};

struct da_placement_request {
    uint64_t start = 0;  // 0: free choice
    uint64_t size = 0;   // 0: as large as the area allows
    bool primary = true;
    // Grow the file system with the partition (no upper limit from the planner's largest size
    // for FAT16's cluster rule).
    bool grow = false;
    bool fat16 = false;
    // The edit keeps an existing partition's place (a volume edit, or a target holder): without
    // grow, a partition a cylinder or more larger than its planned file system is refused (5).
    bool keeps_place = false;
};

// Sectors a kept place may exceed its planned file system by without the grow byte.
constexpr uint64_t kDaUnplannedSlack = 16065;

struct da_placement {
    uint32_t error = 0;  // the DA error code, 0 when placed
    uint64_t area_start = 0;
    uint64_t area_size = 0;
    bool primary_possible = false;
    bool logical_possible = false;
    bool primary = true;
    uint64_t smallest = 0;
    uint64_t largest = 0;
    // The partition itself: its first sector and size; shift sectors before start belong to a
    // logical partition's extended boot record.
    uint64_t start = 0;
    uint64_t size = 0;
    uint64_t shift = 0;
    // The file-system size of the final planning.
    uint64_t planned = 0;
};

// The free area the request takes: the one holding the requested start (and at least one
// sector, or the requested size), else the largest, the first of equal ones. Null when none.
[[nodiscard]] const da_free_area* da_choose_area(const std::vector<da_free_area>& areas,
                                                 uint64_t requested_start, uint64_t requested_size);

// The end of the size's last sector aligned with the mode; the size unchanged when that fails.
[[nodiscard]] uint64_t da_align_size_end(uint64_t start, uint64_t size, uint32_t mode,
                                         const Fdisk::Geometry& geometry);

// Places the request in the areas: DA error 2 without a fitting area, 12 when the area cannot
// take the kind of entry asked for (or a size beyond 32 bits), 5 when the size limits cannot be
// planned (or a kept place is too large for its file system), 16 when the final planning fails.
[[nodiscard]] da_placement da_place(const std::vector<da_free_area>& areas,
                                    const da_placement_request& request,
                                    const Fdisk::Geometry& geometry, da_size_planner& planner);

// A placement the caller gives (a partition whose content is already in place): the area must
// hold the requested start; the size is the requested one, which must fit the rest of the area,
// or that rest. A logical entry needs the cylinder start below the start inside the area for its
// boot record (the shift). choose_kind (or both kinds possible) makes the partition primary
// exactly when a logical one is not possible. Errors 2 and 12 as da_place.
[[nodiscard]] da_placement da_place_given(const std::vector<da_free_area>& areas,
                                          const da_placement_request& request,
                                          const Fdisk::Geometry& geometry, bool choose_kind);
