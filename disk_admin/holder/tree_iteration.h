// A pre-order walk over a partition-table tree by the holders' parent and slot fields: the root
// first, then each entry's holder in slot order, each table's subtree before the next entry. It
// reads nothing and creates nothing (the partition walker does that).
#pragma once

#include "disk_admin/holder/table_holder.h"

// The holder after h below root; null at the end.
[[nodiscard]] inline holder* tree_next(holder* h, const holder* root) {
    if (table_holder* table = as_table(h)) {
        for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot) {
            if (holder* child = table->entry(slot).entry_holder)
                return child;
        }
    }
    while (h != nullptr && h != root) {
        table_holder* parent = h->parent();
        if (parent == nullptr)
            return nullptr;
        for (uint32_t slot = h->index() + 1u; slot < Fdisk::Mbr::kSlotCount; ++slot) {
            if (holder* sibling = parent->entry(slot).entry_holder)
                return sibling;
        }
        h = parent;
    }
    return nullptr;
}

// Calls fn on every holder of the tree at root, the root first. fn may not change the tree.
template <typename Fn>
void for_each_tree_holder(holder* root, Fn fn) {
    for (holder* h = root; h != nullptr; h = tree_next(h, root))
        fn(*h);
}
