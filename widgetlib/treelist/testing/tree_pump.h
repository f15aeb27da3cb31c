// Test support of the tree lists: running the GUI thread until the background loader and the
// idle chores are done, and expanding a whole tree.
#pragma once

#include <functional>

#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/treelist/fxq_tree_list.h"

namespace TreeListTesting {

// Runs the GUI thread until the loader (when there is one) was idle across a pass and settled
// holds. Chores that declined run again (the state refresh serves one entry per pass). Fails
// the test when nothing settles within a minute.
void PumpTree(WidgetlibTesting::QuelmarOnScreen& screen, FXQTreeList::_taskManager* manager,
              const std::function<bool()>& settled);

// Expands every item with the has-children mark, pumping after each round, until nothing
// changes.
void ExpandAll(FXTreeList* list, const std::function<void()>& pump);

}  // namespace TreeListTesting
