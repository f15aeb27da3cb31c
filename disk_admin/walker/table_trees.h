// The partition-table trees of a disk as wholes: copied, compared, committed and thrown away. A
// disk keeps two trees: the current (edited) one and the original one, the tables as last
// committed. Both belong to the disk; the holders of the current tree stand in its holder list
// while a refresh has listed them.
#pragma once

#include <cstdint>

#include "disk_admin/holder/tree_removal.h"

class stddisk;
class table_holder;

// Throwing a tree away (destroy_tree) is the holders' (tree_removal.h).
// A new tree equal to the one at root: a copy of each table (entries without their holders,
// the read mark, not modified) and of each partition (with its id, and every scheme's letters
// and numbers, on the same disk); null for no tree.
[[nodiscard]] table_holder* copy_table(stddisk& disk, table_holder* root);
// Whether the current and the original tree have the same entries: walked side by side, every
// step with the same entry type, start and size (and the same holder flags where both have
// holders), both ending together. Two missing trees count as the same; one missing does not.
[[nodiscard]] bool same_structure(stddisk& disk);
// Commits the disk's pending state; a disk with a current and no original tree takes a copy of
// the current one as its original.
void commit_table(stddisk& disk);
// Throws both trees away.
void discard_tables(stddisk& disk);
// Walks the current tree to its end without listing anything; a missing tree is read.
void walk_disk(stddisk& disk);
