// The plain disk's operations on its table trees.
#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/disk/tree_removal_slot.h"

namespace {

// A disk without a tree has nothing to remove; one with a tree has the removal of its holders.
void RemoveTree(stddisk& disk, table_holder*& root) {
    if (root == nullptr)
        return;
    if (const tree_removal removal = tree_removal_slot().Get())
        removal(disk, root);
}

}  // namespace

void plain_disk::destroy_current_table() {
    clear_holders();
    RemoveTree(*this, current_table_);
}

void plain_disk::destroy_tables() {
    clear_holders();
    RemoveTree(*this, current_table_);
    RemoveTree(*this, original_table_);
}
