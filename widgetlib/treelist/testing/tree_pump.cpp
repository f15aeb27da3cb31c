#include "widgetlib/treelist/testing/tree_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace TreeListTesting {

void PumpTree(WidgetlibTesting::QuelmarOnScreen& screen, FXQTreeList::_taskManager* manager,
              const std::function<bool()>& settled) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        screen.Settle();
        // Only this thread queues tasks, and the worker posts a task's chore before it counts
        // the task done. So no task at this point, and then no event or chore waiting, is a
        // state nothing leaves any more. (Asking only whether the worker is idle is not enough:
        // a task queued during the pass may have been finished and its chore posted after the
        // pass looked for events.)
        if ((manager == nullptr || !manager->isBusy()) && settled() && !screen.app.peekEvent()) {
            return;
        }
        // The state refresh serves one entry per pass of the loop: a chore that declined runs
        // again after the loop would have waited.
        if (!static_cast<FXApp&>(screen.app).hasIdleWork()) {
            (void)screen.app.handleChore();
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the worker never settled";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ExpandAll(FXTreeList* list, const std::function<void()>& pump) {
    for (bool more = true; more;) {
        more = false;
        for (FXTreeItem* item = list->getFirstItem(); item != nullptr; item = item->getBelow()) {
            if (!item->isExpanded() && item->hasItems()) {
                list->expandTree(item, true);
                more = true;
            }
        }
        pump();
    }
}

}  // namespace TreeListTesting
