// The boot-entry tracker: a copy of a disk's stored boot entry (the sector the boot program
// starts, the BIOS drive it lies on, two more bytes and the changed mark) found for a range of
// sectors, so that an operation on that range can tell whether it holds the entry and erase it.
//
// Mode 0 looks at the entry that the boot disk of the partition's disk stores for the
// partition's drive (its effective BIOS number); mode 1 looks at the entry stored on the given
// disk itself for drive 0x80 (the disk as it will boot once it is the first disk).
#pragma once

#include <cstdint>

#include "disk_admin/disk/stddisk.h"

class holder;

class boot_entry_tracker {
public:
    static constexpr uint32_t kModeBootDisk = 0;
    static constexpr uint32_t kModeOwnDisk = 1;

    explicit boot_entry_tracker(uint32_t mode) : mode_(mode) {}

    // Keeps the entry when the disk (the partition's disk; in mode 1 the disk itself, which
    // skip_boot_disk leaves out when its BIOS number is 0x80) stores one whose drive byte is the
    // expected drive and whose sector lies in [start, start + length); else clears the copy.
    void find(stddisk* disk, uint64_t start, uint64_t length, bool skip_boot_disk);
    // A disk is set and the entry names a sector and a drive.
    [[nodiscard]] bool found() const;
    // Marks the copy changed and stores it as the disk's boot entry; unless store_only, writes
    // the disk's root table (through its computer's refresh) and answers that write's result.
    // Nothing without a disk.
    [[nodiscard]] Fdisk::Error write_back(bool store_only);
    // Replaces a found entry by an empty one and writes that back; answers the write's result.
    [[nodiscard]] Fdisk::Error erase_if_found();

    [[nodiscard]] const da_boot_entry& entry() const { return entry_; }
    // The found entry now names another sector (the boot sector's place after a copy or move);
    // write_back stores it.
    void move_to(uint64_t sector) { entry_.sector = sector; }
    [[nodiscard]] stddisk* disk() const { return disk_; }

    // Erases an entry that lies in the holder's range, in both modes (the second leaves the boot
    // disk out, which the first covered). force is the removal's own flag and changes nothing
    // here. Answers the first write that failed.
    [[nodiscard]] static Fdisk::Error erase_in_both_modes(holder& h, bool force);
    // What removing a partition runs: erase_in_both_modes unless a test installed another
    // function (install_erase_for_holder answers the one it replaces).
    using eraser = Fdisk::Error (*)(holder& h, bool force);
    static eraser install_erase_for_holder(eraser function);
    [[nodiscard]] static Fdisk::Error erase_for_holder(holder& h, bool force);
    // Whether the holder holds its disk's boot entry (mode 0).
    [[nodiscard]] static bool holder_is_boot(const holder& h);

private:
    uint32_t mode_;
    da_boot_entry entry_;
    stddisk* disk_ = nullptr;
};

// Whether bytes 0 to 425 of the disk's sector 0 are the layer's MBR boot program (false when the
// sector cannot be read). Read through the shared sector buffer.
[[nodiscard]] bool disk_has_boot_program(stddisk& disk);
