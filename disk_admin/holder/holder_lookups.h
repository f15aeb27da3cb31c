// Lookups of holders over the disks of every computer (or of one computer, or one disk). A
// holder's own lookups take the disks' holder lists, those "in tables" walk the current (or the
// original) table trees, which also hold what no list shows.
#pragma once

#include <cstdint>

#include "disk_admin/letters/letter_scheme.h"

class da_computer;
class holder;
class holder_owner;
class stddisk;
struct dir_location;
class rio_dir;

// The holder after the given one (the first for null) in the disks' holder lists, disk by disk,
// within the computer when one is given; null at the end.
[[nodiscard]] holder* da_next_holder(const holder* h, const holder_owner* computer = nullptr);

// By partition id (0 finds none).
[[nodiscard]] holder* da_find_holder(uint32_t id);
// Whether the pointer is a holder of some disk's holder list.
[[nodiscard]] bool da_holder_exists(const holder* h);
// Whether the holder stands in some disk's current table tree.
[[nodiscard]] bool da_find_holder_in_tables(const holder* h);
// By id in the current table trees, and in the original ones.
[[nodiscard]] holder* da_find_holder_in_tables_by_id(uint32_t id);
[[nodiscard]] holder* da_find_original_holder(uint32_t id);

// The first holder of the disk's list whose partition number of the index is the number.
[[nodiscard]] holder* find_holder_by_partition_number(const stddisk* disk, uint32_t number,
                                                      uint32_t index);
// The first holder (over all disks) on the disk with that serial id whose range overlaps the
// given one, and the same on one disk.
[[nodiscard]] holder* find_holder_by_range(uint32_t disk_serial, uint64_t start, uint64_t size);
[[nodiscard]] holder* find_holder_by_range(const stddisk* disk, uint64_t start, uint64_t size);
// The first holder of the type, and the first of the computer with the letter in the scheme.
[[nodiscard]] holder* find_holder_by_type(uint32_t type);
// The holder whose volume has the volume number (the mount managers' number); null for 0.
[[nodiscard]] holder* find_holder_by_volume_number(const holder_owner* computer, uint32_t number);
[[nodiscard]] holder* find_holder_by_letter(const holder_owner* computer, uint8_t letter,
                                            da_letter_scheme scheme);

// The holder of a directory's location: by its partition id when it has one, else the holder
// whose volume is the volume that the location's words name on its computer (found from the
// local computer); null when none.
[[nodiscard]] holder* holder_from_location(const dir_location& location);
// The holder of the directory that an operation's source object names (its location); null for
// none or a directory without a location.
[[nodiscard]] holder* holder_from_source(rio_dir* directory);

[[nodiscard]] da_computer* holder_computer(const holder* h);
// 0 without a holder or a computer.
[[nodiscard]] uint32_t holder_computer_id(const holder* h);
[[nodiscard]] uint32_t holder_disk_serial(const holder* h);
