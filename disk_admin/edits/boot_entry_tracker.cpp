/*
 * Looks up the boot entry stored for a range of sectors and clears it on request. find picks the
 * disk whose entry counts and copies a match; found, write_back and erase_if_found then work on
 * that copy and disk, so find has to run first. Removal enters through erase_for_holder, which
 * calls a replaceable function pointer that by default runs one tracker per mode.
 */
#include "disk_admin/edits/boot_entry_tracker.h"

#include <cstring>

#include "disk_admin/computer/holder_operations.h"
#include "disk_admin/disk/disk_lookups.h"
#include "disk_admin/disk/shared_sector_buffer.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/walker/mbr_boot_program.h"

void boot_entry_tracker::find(stddisk* disk, uint64_t start, uint64_t length, bool skip_boot_disk) {
    entry_ = da_boot_entry{};
    disk_ = nullptr;
    if (disk == nullptr)
        return;
    stddisk* holder_disk = disk;
    uint8_t drive = stddisk::kBootDiskNumber;
    if (mode_ == kModeBootDisk) {
        holder_disk = da_boot_disk(disk);
        drive = disk->effective_bios_number();
    } else if (skip_boot_disk && disk->effective_bios_number() == stddisk::kBootDiskNumber) {
        return;
    }
    if (holder_disk == nullptr)
        return;
    // Set before the match is tested, so after a miss the disk is known but the entry is empty;
    // found tells the two apart by the entry's sector and drive.
    disk_ = holder_disk;
    const da_boot_entry* stored = holder_disk->boot_entry();
    // Testing the lower bound first keeps the subtraction from wrapping, and no start + length can
    // overflow. With start 100 and length 50, sector 149 gives 49 and matches, 150 gives 50 and
    // does not.
    if (stored == nullptr || stored->drive != drive || stored->sector < start ||
        stored->sector - start >= length)
        return;
    entry_ = *stored;
}

bool boot_entry_tracker::found() const {
    return disk_ != nullptr && entry_.sector != 0 && entry_.drive != 0;
}

Fdisk::Error boot_entry_tracker::write_back(bool store_only) {
    if (disk_ == nullptr || disk_->boot_entry() == nullptr)
        return {};
    entry_.changed = 1;
    *disk_->boot_entry() = entry_;
    if (store_only)
        return {};
    return mark_root_modified(*disk_);
}

Fdisk::Error boot_entry_tracker::erase_if_found() {
    if (!found())
        return {};
    entry_ = da_boot_entry{};
    return write_back(false);
}

namespace {
boot_entry_tracker::eraser installed_eraser = &boot_entry_tracker::erase_in_both_modes;
}  // namespace

boot_entry_tracker::eraser boot_entry_tracker::install_erase_for_holder(eraser function) {
    const eraser previous = installed_eraser;
    installed_eraser = function;
    return previous;
}

Fdisk::Error boot_entry_tracker::erase_for_holder(holder& h, bool force) {
    if (installed_eraser == nullptr)
        return {};
    return installed_eraser(h, force);
}

Fdisk::Error boot_entry_tracker::erase_in_both_modes(holder& h, bool force) {
    (void)force;
    Fdisk::Error first;
    for (const uint32_t mode : {kModeBootDisk, kModeOwnDisk}) {
        boot_entry_tracker tracker(mode);
        tracker.find(h.disk(), h.start(), h.size(), true);
        // The erase runs in the second mode even if the first failed; only the earliest error is
        // kept.
        if (Fdisk::Error e = tracker.erase_if_found(); first.IsEmpty())
            first = e;
    }
    return first;
}

bool boot_entry_tracker::holder_is_boot(const holder& h) {
    boot_entry_tracker tracker(kModeBootDisk);
    tracker.find(h.disk(), h.start(), h.size(), false);
    return tracker.found();
}

bool disk_has_boot_program(stddisk& disk) {
    // A sector shorter than the program would let the comparison below run past the data read.
    if (disk.GetSectorSize() < kMbrBootProgramSize ||
        !reserve_shared_sector_buffer(disk.GetSectorSize()))
        return false;
    if (!disk.IoOp(Fdisk::SimpleDisk::kRead, 0, shared_sector_buffer(), 1).IsEmpty())
        return false;
    return std::memcmp(shared_sector_buffer(), kMbrBootProgram.data(), kMbrBootProgramSize) == 0;
}
