/*
 * Brings the two partition-table trees of the present disks back into step, from current to
 * original or the other way round. Both passes treat the disks of a computer first, then refresh
 * its holders once, and take the free-space snapshots last, so that these show the refreshed
 * state.
 */
#include "disk_admin/computer/holder_rescan.h"

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder_snapshots.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/table_trees.h"

namespace {

// Each accessor answers the address of a root pointer, and both the address and the root may be
// null. The passes below dereference both without a test of their own, so they must ask here
// first.
bool has_both_trees(stddisk& disk) {
    table_holder** current = disk.current_table();
    table_holder** original = disk.original_table();
    return current != nullptr && *current != nullptr && original != nullptr && *original != nullptr;
}

void take_snapshots(da_computer& computer) {
    for (stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk->present())
            take_free_space_snapshot(*disk);
    }
}

}  // namespace

void da_rescan_holders() {
    for (da_computer* computer = da_first_computer(); computer != nullptr;
         computer = computer->next_computer()) {
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (!disk->present() || !has_both_trees(*disk))
                continue;
            // The holder list is emptied before any tree is destroyed, and the old original goes
            // before the commit puts its successor in place.
            disk->clear_holders();
            destroy_tree(*disk, *disk->original_table());
            commit_table(*disk);
        }
        // Without writing, the refresh has no write to fail.
        (void)refresh_holders(computer, partition_walker::kCompress, nullptr);
        take_snapshots(*computer);
    }
}

void da_revert_tables() {
    for (da_computer* computer = da_first_computer(); computer != nullptr;
         computer = computer->next_computer()) {
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (!disk->present())
                continue;
            // This comes before the test for the trees, so a present disk that lacks one still has
            // its pending state reverted.
            disk->revert_pending_state();
            if (!has_both_trees(*disk))
                continue;
            // Only the current tree is destroyed; the original is copied, not moved, and stays
            // available for another revert.
            disk->destroy_current_table();
            *disk->current_table() = copy_table(*disk, *disk->original_table());
        }
        (void)refresh_holders(computer, partition_walker::kCompress, nullptr);
        take_snapshots(*computer);
    }
}
