/*
 * Copies the linked lists of disks and partition holders into vectors, in list order, and answers
 * small questions about a holder or disk. The vectors hold plain pointers, so destroying one frees
 * no disk or holder.
 */
#include "products/oss/state/da_state_walk.h"

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/volume/easy_volumes.h"
#include "disk_admin/volume/vol_handler.h"

std::vector<partition_holder*> da_state_partitions(stddisk& disk) {
    std::vector<partition_holder*> out;
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder)
        if (auto* p = dynamic_cast<partition_holder*>(h))
            out.push_back(p);
    return out;
}

uint32_t da_state_volume_flags(const holder& h) {
    // A holder without a volume reports the fixed value 2.
    return h.volume() != nullptr ? h.volume()->flags() : 2;
}

bool da_state_is_volume_disk(const stddisk& disk) {
    return dynamic_cast<const disk_easy_vol*>(&disk) != nullptr;
}

std::vector<stddisk*> da_state_disks(da_computer& computer) {
    std::vector<stddisk*> out;
    for (stddisk* d = computer.first_disk(); d != nullptr; d = d->next_disk())
        out.push_back(d);
    return out;
}
