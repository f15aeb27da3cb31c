// Throwing away a partition-table tree that a disk owns. The shape of a tree (which holders a
// table's entries point to) is the holders' own, so the disk calls the removal that the holders
// install: the first table holder made installs it, so that a disk that has a tree has the
// removal too.
#pragma once

#include "platform/hook_slot.h"

class stddisk;
class table_holder;

// Deletes every holder of the tree at root (taking them out of the disk's holder list) and
// clears the root pointer.
using tree_removal = void (*)(stddisk& disk, table_holder*& root);

// The removal in force; none until the first table holder was made.
[[nodiscard]] Platform::HookSlot<tree_removal>& tree_removal_slot();
