// Marks for removal, drive letters applied to partitions, hide codes of a whole disk, and the
// tests whether a free space can take a new partition.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

class da_computer;
class holder;
class stddisk;

// The refreshes of mark_for_removal, clear_removal_marks and set_letter_and_apply write no table,
// so their answer is always empty; callers may drop it. It is kept so that they answer like the
// other edits.

// Marks the partition for removal (mark 2) or clears the mark; while marked, its letter counts as
// free in the computer's working mask (da_computer_option::kFreeMarkedLetters). Extended boot
// records left without an unmarked partition get mark 1 upwards. Then the holders are refreshed
// (the refresh's result answered).
[[nodiscard]] Fdisk::Error mark_for_removal(holder& partition, bool on);
// Clears every mark of the computer's present disks, taking marked partitions' letters again;
// refreshes when any mark was cleared.
[[nodiscard]] Fdisk::Error clear_removal_marks(da_computer* computer);

// Gives the partition the drive letter (a letter outside C to Z counts as none) and refreshes;
// with apply the letter goes to the mounted volume or to the disk.
[[nodiscard]] Fdisk::Error set_letter_and_apply(holder& partition, uint8_t letter, bool apply);

// The hide code on every partition of the disk (0 where the holder is no volume), tables marked
// modified with apply; one refresh.
[[nodiscard]] Fdisk::Error da_set_hide_codes(da_computer* computer, uint32_t code, stddisk* disk,
                                             bool apply);
