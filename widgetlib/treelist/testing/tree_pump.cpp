#include "widgetlib/treelist/testing/tree_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace TreeListTesting {

void PumpTree(WidgetlibTesting::QuelmarOnScreen& screen, FXQTreeList::_taskManager* manager,
              const std::function<bool()>& settled) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const bool quiet = manager == nullptr || !manager->isBusy();
        screen.Settle();
        if (quiet && (manager == nullptr || !manager->isBusy()) && settled()) {
            return;
        }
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
