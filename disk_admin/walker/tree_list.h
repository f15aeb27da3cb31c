// The holders of a tree as a list, for the edits that change holders while they go through
// them (for_each_tree_holder may not see the tree change).
#pragma once

#include <vector>

#include "disk_admin/holder/tree_iteration.h"

// Every holder of the tree at root in walk order, the root first.
[[nodiscard]] inline std::vector<holder*> tree_holders(holder* root) {
    std::vector<holder*> all;
    for_each_tree_holder(root, [&](holder& h) { all.push_back(&h); });
    return all;
}
