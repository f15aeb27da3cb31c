// The change marks of a computer: range and volume records, the pending bits, the notification.
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/da_lock.h"

namespace {

// The last sector of a range; a range that runs past the end of the numbers ends there.
uint64_t range_last(uint64_t first, uint64_t count) {
    if (count == 0)
        return first;
    const uint64_t last = first + (count - 1);
    return last < first ? UINT64_MAX : last;
}

// Adds a range record unless one of the same disk covers the range; a whole-disk mark (first 0,
// count 1, no first given) is covered by any record of the disk.
void add_range_record(std::list<change_record>& records, uint32_t disk_number, uint64_t first,
                      uint64_t count, bool whole_disk) {
    if (disk_number == 0)
        return;
    const uint64_t last = range_last(first, count);
    for (const change_record& r : records) {
        if (r.disk_number != disk_number)
            continue;
        if (whole_disk)
            return;
        if (r.first <= first && range_last(r.first, r.count) >= last)
            return;
    }
    records.push_back({disk_number, 0, nullptr, first, count});
}

}  // namespace

void da_computer::mark_disks_changed() {
    const da_lock_scope lock;
    da_set_changes_pending();
    pending_changes_ |= kDisksChanged;
}

void da_computer::mark_volumes_changed() {
    const da_lock_scope lock;
    da_set_changes_pending();
    pending_changes_ |= kVolumesChanged;
}

void da_computer::mark_disk_changed(uint32_t disk_number) {
    const da_lock_scope lock;
    add_range_record(change_records_, disk_number, 0, 1, true);
    da_set_changes_pending();
}

void da_computer::mark_range_changed(uint32_t disk_number, uint64_t first, uint64_t count) {
    const da_lock_scope lock;
    add_range_record(change_records_, disk_number, first, count, false);
    da_set_changes_pending();
}

void da_computer::mark_volume_changed(uint32_t volume_number) {
    const da_lock_scope lock;
    da_set_changes_pending();
    if (volume_number == 0)
        return;
    for (const change_record& r : change_records_) {
        if (r.volume_number == volume_number)
            return;
    }
    change_records_.push_back({0, volume_number, nullptr, 0, 0});
}

void da_computer::mark_disks_changed_and_notify() {
    mark_disks_changed();
    da_notify_changed();
}

void da_computer::mark_volumes_changed_and_notify() {
    mark_volumes_changed();
    da_notify_changed();
}

void da_computer::mark_disk_changed_and_notify(uint32_t disk_number) {
    mark_disk_changed(disk_number);
    da_notify_changed();
}

void da_computer::mark_range_changed_and_notify(uint32_t disk_number, uint64_t first,
                                                uint64_t count) {
    mark_range_changed(disk_number, first, count);
    da_notify_changed();
}

void da_computer::mark_volume_changed_and_notify(uint32_t volume_number) {
    mark_volume_changed(volume_number);
    da_notify_changed();
}

uint32_t da_computer::take_pending_changes() {
    const da_lock_scope lock;
    const uint32_t pending = pending_changes_;
    pending_changes_ &= ~(kDisksChanged | kVolumesChanged);
    return pending;
}

uint32_t set_computer_options(da_computer* computer, uint32_t bits, bool on) {
    if (computer == nullptr)
        return 0;
    const uint32_t options = on ? (computer->options() | bits) : (computer->options() & ~bits);
    computer->set_options(options);
    return options;
}
