// The layer's holds on disks: before it changes anything on a disk it holds it, asking the user
// through the disk-in-use slot while the disk is busy, and afterwards it releases the holds that
// no taken volume still needs.
#pragma once

#include <cstdint>

class stddisk;

// Flag of da_hold_disk: go on even when the disk cannot be held.
inline constexpr uint32_t kHoldEvenIfBusy = 2;

// Holds the disk (a null disk counts as held). While the hold fails, asks the disk-in-use
// question with the open-files text: 1 gives up (false; during a da_hold_run for the rest of it), 2
// goes on without the hold (true), 3 goes on and asks no more during the run (true), anything else
// tries again. With kHoldEvenIfBusy, or after an answer 3 for a disk of the same computer, a failed
// hold goes on without asking. The "ask no more" is kept by the disk's computer
// (da_computer::disk_in_use_ignore_all), so computers never share it; a disk of no computer
// keeps none.
[[nodiscard]] bool da_hold_disk(stddisk* disk, uint32_t flags);

// A run of the pending operations over the disks. While one lasts, the answer "give up" to the
// disk-in-use question gives that disk up for the rest of the run: later holds of it fail at
// once, without trying or asking again (unless kHoldEvenIfBusy lets them go on), and gave_up()
// tells the run to stop. The run is over when the object goes.
class da_hold_run {
public:
    da_hold_run();
    ~da_hold_run();
    da_hold_run(const da_hold_run&) = delete;
    da_hold_run& operator=(const da_hold_run&) = delete;

    // Whether the user gave up a disk during this run.
    [[nodiscard]] bool gave_up() const;
};

// Releases the disk's hold unless a volume of its original table is still taken; for a
// BIOS-visible disk also the boot disk's, unless a volume of the original table of any
// BIOS-visible disk of the computer is still taken. Answers the disk's remaining hold count.
uint32_t da_release_disk_holds(stddisk* disk);
