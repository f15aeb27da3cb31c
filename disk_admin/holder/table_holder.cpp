#include "disk_admin/holder/table_holder.h"

#include "disk_admin/disk/tree_removal_slot.h"
#include "disk_admin/holder/tree_removal.h"

namespace {

// The disks throw their trees away through the holders' removal; a tree has a table at its root,
// so installing it with the first table is in time for every disk.
void InstallTreeRemoval() {
    (void)tree_removal_slot().SetIf(nullptr, &destroy_tree);
}

}  // namespace

table_holder::table_holder(stddisk* disk, uint64_t start, uint8_t index, table_holder* parent)
    : holder(disk, start, 1, index, parent) {
    InstallTreeRemoval();
}

table_holder::table_holder(stddisk* disk, const table_holder& other, table_holder* parent)
    : holder(disk, other, parent), read_(other.read_), entries_(other.entries_) {
    InstallTreeRemoval();
    for (partition_entry& entry : entries_)
        entry.entry_holder = nullptr;
}

uint32_t table_holder::partition_number(uint32_t index) const {
    return index == 0 && is_primary() ? uint32_t{this->index()} + 1 : 0;
}

void table_holder::accept_table() {
    clear_flags(kNoSignature);
    read_ = true;
}
