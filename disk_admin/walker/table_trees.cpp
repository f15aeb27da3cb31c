/*
 * Copies, compares, commits and discards the two holder trees of a disk, the current and the
 * original one. A commit fills an empty original slot with a deep copy of the current tree, and a
 * discard destroys both trees. The comparison walks the two in step and stops at the first
 * difference.
 */
#include "disk_admin/walker/table_trees.h"

#include <unordered_map>

#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/walker/partition_walker.h"

// Builds the copy in one pass, with a map from each source table to its copy for finding parents.
// The new holders are allocated here and handed over through the returned root, which is null when
// nothing was visited.
table_holder* copy_table(stddisk& disk, table_holder* root) {
    std::unordered_map<const holder*, table_holder*> copies;
    table_holder* copied_root = nullptr;
    for_each_tree_holder(root, [&](holder& h) {
        // A table must be visited before its entries, and the root must have no parent, since at()
        // throws for a table not yet copied.
        table_holder* parent = h.parent() != nullptr ? copies.at(h.parent()) : nullptr;
        holder* copy = nullptr;
        if (const table_holder* table = as_table(&h)) {
            auto* table_copy = new table_holder(&disk, *table, parent);
            copies.emplace(table, table_copy);
            copy = table_copy;
        } else if (const auto* partition = dynamic_cast<const partition_holder*>(&h)) {
            auto* partition_copy = new partition_holder(&disk, *partition, parent);
            // On its own disk the copy keeps every scheme's letters and numbers, so the tables
            // as read still tell the letters they had; another disk's are of no use here.
            if (partition->disk() == &disk)
                partition_copy->keep_letters_of(*partition);
            copy = partition_copy;
        } else {
            copy = new holder(&disk, h, parent);
        }
        // The copy goes into the entry with the same index as its source, so both trees have the
        // same slot order.
        if (parent != nullptr)
            parent->entry(h.index()).entry_holder = copy;
        else
            copied_root = as_table(copy);
    });
    return copied_root;
}

bool same_structure(stddisk& disk) {
    table_holder** current = disk.current_table();
    table_holder** original = disk.original_table();
    const bool have_current = current != nullptr && *current != nullptr;
    const bool have_original = original != nullptr && *original != nullptr;
    // Two missing trees count as equal, one missing tree as a difference.
    if (!have_current || !have_original)
        return have_current == have_original;
    partition_walker a(&disk, partition_walker::kScratch, current);
    partition_walker b(&disk, partition_walker::kScratch, original);
    for (;;) {
        a.visit();
        b.visit();
        if (a.entry_type() != b.entry_type())
            return false;
        // Start and size are compared only for used entries; what an entry of type 0 holds there
        // makes no difference.
        if (a.entry_type() != 0 &&
            (a.current_start() != b.current_start() || a.current_size() != b.current_size()))
            return false;
        const holder* ha = a.current();
        const holder* hb = b.current();
        if (a.entry_type() != 0 && ha != nullptr && hb != nullptr && ha->flags() != hb->flags())
            return false;
        // Both walkers advance before the results are compared, so a tree that ends earlier than
        // the other is noticed.
        const bool more_a = a.next();
        const bool more_b = b.next();
        if (more_a != more_b)
            return false;
        if (!more_a)
            return true;
    }
}

// An original tree still in place after commit_pending_state() is kept; the copy is made only into
// an empty slot.
void commit_table(stddisk& disk) {
    disk.commit_pending_state();
    table_holder** current = disk.current_table();
    table_holder** original = disk.original_table();
    if (current != nullptr && *current != nullptr && original != nullptr && *original == nullptr)
        *original = copy_table(disk, *current);
}

void discard_tables(stddisk& disk) {
    disk.destroy_current_table();
    table_holder** current = disk.current_table();
    table_holder** original = disk.original_table();
    if (current == nullptr || original == nullptr || *original == nullptr)
        return;
    *current = *original;
    *original = nullptr;
    // The destroy call works on the current slot, so the original tree was moved there first, and
    // its own slot cleared so that it keeps no dangling pointer.
    disk.destroy_current_table();
}

// Nothing is read from the walker here, so the walk matters only for what visit() and next() do
// themselves.
void walk_disk(stddisk& disk) {
    partition_walker walk(&disk, partition_walker::kScratch);
    do {
        walk.visit();
    } while (walk.next());
}
