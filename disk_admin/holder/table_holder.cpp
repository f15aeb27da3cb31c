#include "disk_admin/holder/table_holder.h"

table_holder::table_holder(stddisk* disk, uint64_t start, uint8_t index, table_holder* parent)
    : holder(disk, start, 1, index, parent) {}

table_holder::table_holder(stddisk* disk, const table_holder& other, table_holder* parent)
    : holder(disk, other, parent), read_(other.read_), entries_(other.entries_) {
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
