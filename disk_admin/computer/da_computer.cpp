#include "disk_admin/computer/da_computer.h"

#include <atomic>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/table_trees.h"

namespace {
// Computer ids: each constructed computer takes the counter's value, the first 1.
std::atomic<uint32_t> g_computer_ids{1};
}  // namespace

da_computer::da_computer() : volume_owner(g_computer_ids.fetch_add(1)) {
    // The walker gives the partitions it finds the handlers of this layer's volumes.
    install_partition_volumes();
}

da_computer::~da_computer() {
    change_records_.clear();
    delete_disks();
    set_volume_disk(nullptr);
    unregister_computer(this);
    forget_program_wide_pointers(this);
}

void da_computer::destroy() {
    if (!keeps_tables()) {
        for (stddisk* disk = first_disk(); disk != nullptr; disk = disk->next_disk())
            discard_tables(*disk);
    }
    unregister_computer(this);
    fdisk_object::destroy();
}

void da_computer::delete_disks() {
    for (stddisk* disk : spare_disks())
        delete disk;
    spare_disks().clear();
    while (stddisk* disk = last_disk())
        delete disk;  // leaves the list on its own
}

void da_computer::append_disk(stddisk* disk) {
    insert_disk_after(disk, last_disk());
}

void da_computer::insert_disk_after(stddisk* disk, stddisk* after) {
    if (link_disk_after(disk, after))
        disk->computer_ = this;
}
