// Edits of a disk's MBR partition tables: creating a primary or a logical partition (with its
// extended boot record), removing one, the active flag, the type, the slot and the hide code of an
// entry. Each edit changes the holders and entries in memory and ends with a refresh of the
// computer's holders; an applied edit marks the changed table modified and has the refresh write
// it at once, and fails with the write's error when it did not go through. An edit that is not
// applied leaves the disk as it is until a later refresh writes the tables.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

class da_computer;
class holder;
class partition_holder;
class stddisk;
class table_holder;
class vol_handler;

// What remove hands over so that a partition removed and created again keeps its identity.
struct removal_record {
    uint32_t id = 0;
    uint8_t word = 0;
    uint8_t keep_volume = 0;
    uint32_t origin_id = 0;
    vol_handler* volume = nullptr;  // one counted reference

    removal_record() = default;
    ~removal_record() { drop_volume(); }
    removal_record(const removal_record&) = delete;
    removal_record& operator=(const removal_record&) = delete;
    // Zeroes every field (the volume reference is dropped first).
    void clear();
    // Releases the held volume.
    void drop_volume();
};

// refresh_holders with writing (the disk's modified tables) and compressing as asked.
[[nodiscard]] Fdisk::Error apply_table_change(da_computer* computer, bool write, stddisk* disk,
                                              bool compress);

// Frees the slot (0 to 3) of the table by moving entries towards the nearest empty slot below,
// else above; nothing moves when the slot is empty or the table full.
void make_room(table_holder& table, uint32_t slot);

// Creates a partition of size sectors at start on the disk: a primary one in the root table, or a
// logical one behind a new extended boot record lead sectors before it. lead is the entry's LBA
// start for a primary partition. With slot below 4 the partition goes into that slot (made free).
// The record, when given, lends its id, origin id and volume.
//
// Answers null with nothing changed when the partition cannot be made: no free entry or link,
// a range that overlaps a partition or a table or leaves the disk, a lead above the start, or a
// start, lead or size beyond the entry's 32-bit fields. An applied creation whose write failed
// answers null too, with the write's error in *write_error; the partition then stays in the
// in-memory tables.
[[nodiscard]] partition_holder* create_partition(uint64_t start, uint64_t lead, uint64_t size,
                                                 bool primary, stddisk* disk, uint32_t type,
                                                 removal_record* record, bool apply, uint32_t slot,
                                                 Fdisk::Error* write_error);

// The edits of one partition. Each answers the refresh's result (the write's error when an
// applied edit could not be written). Without apply nothing is written, and the answer is empty,
// except for a forced removal's erased boot entry.
[[nodiscard]] Fdisk::Error remove_partition(partition_holder* partition, bool apply,
                                            bool take_volume, removal_record* record, bool force);
[[nodiscard]] Fdisk::Error set_partition_active(holder& partition, bool apply);
[[nodiscard]] Fdisk::Error set_partition_type(holder& h, uint32_t type, bool apply);
[[nodiscard]] Fdisk::Error move_to_slot(holder& h, uint32_t slot, bool apply);
[[nodiscard]] Fdisk::Error set_hide_code(holder& h, uint32_t code, bool apply);
