// The plain disk's operations on its table trees.
#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/holder/tree_removal.h"

void plain_disk::destroy_current_table() {
    clear_holders();
    destroy_tree(*this, current_table_);
}

void plain_disk::destroy_tables() {
    clear_holders();
    destroy_tree(*this, current_table_);
    destroy_tree(*this, original_table_);
}
