// What a free-space holder of the last refresh allows: a partition that starts on a cylinder
// start (Fdisk::AlignMode::kCylinderStartOrNext) must fit into it, and its disk must have room in
// its tables.
#pragma once

class holder;

// True when no partition starting at a cylinder start fits into the free space: the holder has
// no disk, its start cannot be moved to a cylinder start within 32 bits, or that start lies
// beyond the holder's last sector.
[[nodiscard]] bool too_small_for_partition(const holder& free_space);
// A free space on a disk with a free slot in its MBR.
[[nodiscard]] bool can_create_primary_here(const holder& free_space);
// A free space on a disk that can take a partition, big enough for one.
[[nodiscard]] bool can_create_here(const holder& free_space);
// A free space that can take a partition and is where a new partition without a requested start
// goes: the largest such space of its disk, the first of equal ones.
[[nodiscard]] bool is_preferred_free_space(const holder& free_space);
