/*
 * Deletes a tree in two steps: tree_next reads the holders' entries, parents and slots, so all
 * holders are collected before the first is deleted.
 */
#include "disk_admin/holder/tree_removal.h"

#include <vector>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/tree_iteration.h"

void destroy_tree(stddisk& disk, table_holder*& root) {
    std::vector<holder*> doomed;
    for_each_tree_holder(root, [&](holder& h) { doomed.push_back(&h); });
    root = nullptr;
    for (holder* h : doomed) {
        disk.holders().unlink(h);
        delete h;
    }
}
