/*
 * Drops the holders of a computer's disks and writes changes to a disk's root table. A write
 * starts in memory: the root is flagged as modified and a refresh of the disk's computer carries
 * it out, which is also the route by which clearing the boot entry reaches the disk.
 */
#include "disk_admin/computer/holder_operations.h"

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/disk_lookups.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/mbr/error.h"

namespace {

constexpr uint64_t kTagNoRootTable = 0x484F4C4F50000001ull;

}  // namespace

void delete_all_holders(da_computer& computer) {
    const bool keep = computer.keeps_tables();
    for (stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (!keep && disk->is_virtual()) {
            // The volume pseudo-disk's holders belong to its lists alone.
            disk->holder_snapshot().delete_all();
            disk->holders().delete_all();
        } else if (!keep) {
            // The holders of the trees stay with the trees; free spaces go.
            disk->clear_holders();
            if (table_holder** original = disk->original_table()) {
                for_each_tree_holder(*original,
                                     [](holder& h) { attach_volume_handler(h, nullptr); });
            }
        }
        disk->forget_device();
    }
}

Fdisk::Error mark_root_modified(stddisk& disk) {
    table_holder* root = disk.current_root();
    if (root == nullptr)
        return Fdisk::Error(kTagNoRootTable, Fdisk::Mbr::Codes::kTableIo);
    // The flag is set before the refresh, which has to find the table already modified; passing
    // the disk names the one whose tables are to be written.
    root->set_modified(true);
    return refresh_holders(disk.computer(), partition_walker::kWrite, &disk);
}

Fdisk::Error forget_boot_entry(da_computer& computer) {
    stddisk* disk = find_disk_by_bios_number(&computer, stddisk::kBootDiskNumber);
    if (disk == nullptr || disk->boot_entry() == nullptr)
        return {};
    da_boot_entry& entry = *disk->boot_entry();
    // An entry with drive 0 and sector 0 is already cleared, so the root table is neither flagged
    // nor written again.
    if (entry.drive == 0 && entry.sector == 0)
        return {};
    // The reset replaces the whole entry, so this field is saved first and put back: an entry with
    // changed 1 still has 1 afterwards.
    const uint8_t changed = entry.changed;
    entry = da_boot_entry{};
    entry.changed = changed;
    return mark_root_modified(*disk);
}
