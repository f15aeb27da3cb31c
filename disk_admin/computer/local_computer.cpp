/*
 * Ties the machine's device table, the change listener and the volume mounter to the computer
 * interface. The probe state steers it: before kProbed there is no disk count, and only in
 * kListening are change reports posted as messages, while in other states the base class records
 * them directly. Device records are worked on as copies, taken from the shared table and stored
 * back under the DA lock.
 */
#include "disk_admin/computer/local_computer.h"

#include "disk_admin/computer/change_listener.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/local_environment.h"
#include "disk_admin/computer/volume_mounter_hook.h"
#include "disk_admin/device/change_message.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/disk/da_lock.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/volume/easy_volumes.h"

namespace {

constexpr uint32_t kLocalArchiveWord = 1;

stddisk* make_volume_disk(da_computer& computer) {
    return new disk_easy_vol(&computer);
}

// A copy of the record of the id in the map of the mode; false when there is none.
bool find_record(int mode, uint32_t id, device_record& record) {
    // The lock covers the lookup and the copy. What a caller then changes in its copy reaches the
    // table only through device_table_store.
    const da_lock_scope lock;
    return device_table_find(the_device_table(), mode, id, record);
}

}  // namespace

local_computer::~local_computer() {
    delete_disks();
}

void local_computer::destroy() {
    {
        // The inner block releases the lock once the pointers are forgotten, before the
        // destruction itself begins.
        const da_lock_scope lock;
        forget_program_wide_pointers(this);
    }
    plain_computer::destroy();
}

vol_handler* local_computer::create_volume_handler() {
    volume_mounter_hook* hook = current_volume_mounter();
    return hook != nullptr ? hook->create_vol_handler() : nullptr;
}

bool local_computer::discover_disks(uint32_t flags) {
    return add_new_disks(this, flags, make_volume_disk);
}

bool local_computer::probe(uint32_t /*flags*/) {
    // A failed preparation leaves the state at 0, so the next probe tries it again; after a
    // success this block is skipped.
    if (probe_state() == 0) {
        if (!prepare_local_environment())
            return false;
        read_bios_disk_order();
        set_probe_state(kProbed);
    }
    // One listener serves every local computer of the process.
    if (probe_state() <= kProbed && ensure_change_listener())
        set_probe_state(kListening);
    // This point is also reached when the listener could not be started. The probe still succeeds,
    // the state stays at kProbed and changes are recorded directly.
    set_option(da_computer_option::kDeviceOrderInsert, true);
    set_option(da_computer_option::kLocal, true);
    set_archive_word(kLocalArchiveWord);
    return true;
}

bool local_computer::rescan_volumes() {
    return current_volume_mounter() != nullptr && plain_computer::rescan_volumes();
}

// The count is zeroed first, so a false answer never leaves the caller's old value. It is the
// highest id, not the number of records: with ids 1 and 3 it is 3, and create_disk answers null
// for 2.
bool local_computer::disk_count(uint32_t* count) {
    *count = 0;
    if (probe_state() < kProbed)
        return false;
    const da_lock_scope lock;
    device_table& table = the_device_table();
    (void)device_table_scan(table, device_table::kDiskMode);
    *count = highest_device_id(table.disks());
    return true;
}

stddisk* local_computer::create_disk(uint32_t number) {
    device_record record;
    if (!find_record(device_table::kDiskMode, number, record))
        return nullptr;
    if (record.has(device_record::kRaidMember) || record.has(device_record::kExcluded))
        return nullptr;
    const bool is_virtual = record.has(device_record::kVirtualDevice);
    // The device is already open: a repeated call answers the same disk object and does not open
    // the device a second time.
    if (record.disk != nullptr)
        return is_virtual ? nullptr : record.disk;
    disk_u* disk = local_disk_open(record.path);
    if (disk == nullptr)
        return nullptr;
    disk->attach_record(number, record);
    record.disk = disk;
    {
        const da_lock_scope lock;
        device_table_store(the_device_table(), device_table::kDiskMode, number, record);
    }
    if (record.has(device_record::kRemovable)) {
        // Removable media belong to the media drives, not to the disk list.
        const da_lock_scope lock;
        // Deleting the disk also takes its record out of the table. The copy is therefore stored
        // again with a null disk, or the removable device would lose its entry.
        delete disk;
        record.disk = nullptr;
        device_table_store(the_device_table(), device_table::kDiskMode, number, record);
        return nullptr;
    }
    return is_virtual ? nullptr : disk;
}

uint32_t local_computer::letter_mask() const {
    volume_mounter_hook* hook = current_volume_mounter();
    // Bit 0 of the mounter's mask is A, so the shift drops A and B: 0x3FFFFFC, C to Z free,
    // becomes 0xFFFFFF.
    return hook != nullptr ? hook->free_letters() >> 2 : 0;
}

void local_computer::mark_disks_changed_and_notify() {
    // Without the listener there is nobody to apply a posted message, so the base class records
    // the change at once. The other reports below follow the same rule.
    if (probe_state() != kListening) {
        da_computer::mark_disks_changed_and_notify();
        return;
    }
    post_change_message(change_message::kDisksChanged);
}

void local_computer::mark_volumes_changed_and_notify() {
    if (probe_state() != kListening) {
        da_computer::mark_volumes_changed_and_notify();
        return;
    }
    post_change_message(change_message::kVolumesChanged);
}

void local_computer::mark_disk_changed_and_notify(uint32_t disk_number) {
    if (probe_state() != kListening) {
        da_computer::mark_disk_changed_and_notify(disk_number);
        return;
    }
    // Messages name a device by major and minor number, so the id is translated through the table;
    // an id without a record posts nothing.
    device_record record;
    if (find_record(device_table::kDiskMode, disk_number, record))
        post_change_message(change_message::kDiskChanged, record.major, record.minor);
}

void local_computer::mark_range_changed_and_notify(uint32_t disk_number, uint64_t first,
                                                   uint64_t count) {
    if (probe_state() != kListening) {
        da_computer::mark_range_changed_and_notify(disk_number, first, count);
        return;
    }
    device_record record;
    if (find_record(device_table::kDiskMode, disk_number, record))
        post_change_message(change_message::kRangeChanged, record.major, record.minor, first,
                            count);
}

void local_computer::mark_volume_changed_and_notify(uint32_t volume_number) {
    if (probe_state() != kListening) {
        da_computer::mark_volume_changed_and_notify(volume_number);
        return;
    }
    device_record record;
    // Volume numbers are looked up in the partition map, not in the disk map used by the reports
    // above.
    if (find_record(device_table::kPartitionMode, volume_number, record))
        post_change_message(change_message::kVolumeChanged, record.major, record.minor);
}

void local_computer::after_letters() {
    if (removable_scanned_)
        return;
    // The flag is set only when a mounter did the scan, so a call made without one leaves it to a
    // later call.
    if (volume_mounter_hook* hook = current_volume_mounter()) {
        hook->scan_removable();
        removable_scanned_ = true;
    }
}

void local_computer::before_destroy() {
    // The change listener keeps running: a later local computer is served by it.
    const da_lock_scope lock;
    // A deletion inside the walk could remove the entry the iterator stands on, so each pass picks
    // one disk and deletes it after the walk. Its pointer is cleared in the record beforehand, so
    // no pass finds it again and the loop ends.
    for (;;) {
        stddisk* disk = nullptr;
        for (auto& [id, record] : the_device_table().disks()) {
            if (record.has(device_record::kVirtualDevice) && record.disk != nullptr) {
                disk = record.disk;
                record.disk = nullptr;
                break;
            }
        }
        if (disk == nullptr)
            break;
        // Destroying the disk updates the table; the walk starts again.
        delete disk;
    }
    if (volume_mounter_hook* hook = current_volume_mounter())
        hook->release_letters();
    // The letters have been given back, so the next after_letters has to scan again.
    removable_scanned_ = false;
}

da_computer* make_local_computer(uint32_t /*flags*/) {
    return new local_computer;
}
