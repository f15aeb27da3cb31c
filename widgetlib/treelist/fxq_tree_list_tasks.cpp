// FXQTreeList's background loader: the task queue, the worker loop and the chore that brings
// a task's result back to the GUI thread.
#include <memory>

#include "processor/thread/thread.h"
#include "widgetlib/treelist/fxq_tree_list.h"

namespace {

using TaskRef = Processor::ObjectRef<FXQTreeList::_tagItemTask>;

// The operation bits from the lowest up.
template <class F>
void ForEachBit(uint32_t operations, F&& f) {
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if ((operations & bit) != 0) {
            f(bit);
        }
    }
}

void DeleteCollected(std::list<FXQBrowserItem*>* items) {
    if (items == nullptr) {
        return;
    }
    for (FXQBrowserItem* item : *items) {
        delete item;
    }
    delete items;
}

}  // namespace

FXQTreeList::_tagItemTask::~_tagItemTask() {
    delete target;
    target = nullptr;
}

FXQTreeList::choreFilledParam::~choreFilledParam() {
    DeleteCollected(items);
    items = nullptr;
}

const FXMapEntry FXQTreeListTaskManagerMap[] = {
    FXMAPFUNC(SEL_CHORE, FXQTreeList::_taskManager::ID_CHORE_FILLED,
              FXQTreeList::_taskManager::onChoreFilled),
};
FXIMPLEMENT(FXQTreeList::_taskManager, FXObject, FXQTreeListTaskManagerMap,
            ARRAYNUMBER(FXQTreeListTaskManagerMap))

FXQTreeList::_taskManager::_taskManager() : Processor::ObjectProxy<FXQTreeList>(nullptr) {}

FXQTreeList::_taskManager::_taskManager(FXQTreeList* owner)
    : Processor::ObjectProxy<FXQTreeList>(owner),
      list(owner),
      app_(owner != nullptr ? owner->quelmarApp() : nullptr) {}

FXQTreeList::_taskManager::~_taskManager() {
    lock_.Lock();
    Processor::Thread* thread = thread_;
    thread_ = nullptr;
    lock_.Unlock();
    if (thread != nullptr) {
        requestStop();
        // Joinable: waits for the worker, which ends after its current task.
        delete thread;
    }
    clearQueue();
}

void FXQTreeList::_taskManager::requestStop() {
    stop_.store(1);
    wake_.Post();
}

void FXQTreeList::_taskManager::detach() {
    DetachObject();
}

void FXQTreeList::_taskManager::queueTask(FXQTreeItem* item, const FXQBrowserItem* target,
                                          uint32_t operations, bool mayExpand) {
    if (item == nullptr) {
        return;
    }
    lock_.Lock();
    TaskRef task = findTask(item, target);
    const bool isNew = !task;
    if (isNew) {
        task = Processor::ObjectRef<_tagItemTask>(new _tagItemTask);
        task->item = Processor::ObjectRef<FXQTreeItem>(item);
        task->target = target != nullptr ? target->clone() : nullptr;
        task->found = nullptr;
        task->operations = 0;
        task->mayExpand = mayExpand ? 1 : 0;
    }
    task->operations |= operations;
    task->exact = 0;
    if (isNew) {
        tasks_.push_back(task);
        if (thread_ == nullptr && stop_.load() == 0) {
            finished_.store(0);
            thread_ = Processor::Thread::Create(false);
            if (thread_ == nullptr ||
                !Processor::Thread::StartMember(thread_, this, &_taskManager::workerLoop)) {
                delete thread_;
                thread_ = nullptr;
                finished_.store(1);
            }
        }
    }
    lock_.Unlock();
    if (isNew) {
        wake_.Post();
    }
}

TaskRef FXQTreeList::_taskManager::findTask(FXQTreeItem* item, const FXQBrowserItem* target) {
    if (target == nullptr) {
        return TaskRef();
    }
    Common::MutexLock guard(lock_);
    for (const TaskRef& task : tasks_) {
        if (task->item.Get() == item && task->target != nullptr && task->target->isEqual(target)) {
            return task;
        }
    }
    return TaskRef();
}

TaskRef FXQTreeList::_taskManager::takeTask() {
    Common::MutexLock guard(lock_);
    if (tasks_.empty()) {
        return TaskRef();
    }
    TaskRef task = std::move(tasks_.front());
    tasks_.pop_front();
    ++inFlight_;
    current_ = task.Get();
    return task;
}

void FXQTreeList::_taskManager::clearQueue() {
    std::list<TaskRef> dropped;
    lock_.Lock();
    dropped.swap(tasks_);
    lock_.Unlock();
    // Released outside the lock: the last reference of an item may go with them.
}

void FXQTreeList::_taskManager::dropQueuedTasks() {
    std::list<TaskRef> dropped;
    lock_.Lock();
    dropped.swap(tasks_);
    lock_.Unlock();
    // These tasks post no chore, so nothing else would take their items' busy marks off.
    for (const TaskRef& task : dropped) {
        FXQTreeItem* item = task->item.Get();
        if (item->isLoading() && !hasOtherTask(item, nullptr)) {
            item->setLoading(false);
            if (item->isInList() && list != nullptr) {
                list->updateItem(item);
            }
        }
    }
}

bool FXQTreeList::_taskManager::hasOtherTask(const FXQTreeItem* item, const _tagItemTask* except) {
    Common::MutexLock guard(lock_);
    if (current_ != nullptr && current_ != except && current_->item.Get() == item) {
        return true;
    }
    for (const TaskRef& task : tasks_) {
        if (task.Get() != except && task->item.Get() == item) {
            return true;
        }
    }
    return false;
}

bool FXQTreeList::_taskManager::isIdle() {
    Common::MutexLock guard(lock_);
    return tasks_.empty();
}

size_t FXQTreeList::_taskManager::queuedTasks() {
    Common::MutexLock guard(lock_);
    return tasks_.size();
}

bool FXQTreeList::_taskManager::isBusy() {
    Common::MutexLock guard(lock_);
    return !tasks_.empty() || inFlight_ != 0;
}

// ---- the worker ----

void FXQTreeList::_taskManager::workerLoop(uint8_t) {
    for (;;) {
        wake_.Wait();
        if (stop_.load() != 0) {
            break;
        }
        TaskRef task = takeTask();
        if (task) {
            processTask(*task);
            lock_.Lock();
            current_ = nullptr;
            lock_.Unlock();
            task.Reset();
            lock_.Lock();
            --inFlight_;
            lock_.Unlock();
        }
    }
    finished_.store(1);
}

void FXQTreeList::_taskManager::processTask(_tagItemTask& task) {
    FXQTreeItem* item = task.item.Get();
    const uint32_t operations = task.operations;
    const bool probe = (operations & TASK_PROBE) != 0;
    const bool replace = (operations & TASK_REPLACE) != 0;

    // An item that left the list is of no interest any more.
    item->Lock();
    if ((item->loadFlags & FXQTreeItem::LOAD_IN_LIST) == 0) {
        item->Unlock();
        // The task goes without a chore. When it was the last one, nothing else would take
        // the background-work cursor away: a notice without a task does.
        if (isIdle()) {
            FXQTreeList* owner = LockObject();
            if (owner != nullptr && app_ != nullptr) {
                app_->postChore(this, ID_CHORE_FILLED, new choreFilledParam(TaskRef(), nullptr),
                                nullptr, false);
            }
            UnlockObject();
        }
        return;
    }
    const bool wasLoading = (item->loadFlags & FXQTreeItem::LOAD_LOADING) != 0;
    item->loadFlags |= FXQTreeItem::LOAD_LOADING;
    const bool hasChild = item->childMark;
    item->Unlock();

    bool toList = true;
    if (wasLoading && !probe && !replace) {
        toList = false;
    }
    if ((operations & TASK_NOLIST) != 0) {
        toList = false;
    }
    if (!probe && !replace && hasChild) {
        toList = false;
    }

    std::unique_ptr<FXQBrowser::iterator> children;
    if (toList) {
        FXQTreeList* owner = LockObject();
        if (owner != nullptr) {
            item->Lock();
            if (owner->getBrowser()->hasChildren(item->getBrowserItem())) {
                children.reset(owner->createIterator(item, probe ? 2 : 0));
            }
            item->Unlock();
        }
        UnlockObject();
    }

    std::list<FXQBrowserItem*>* collected = nullptr;
    bool gaveUp = false;
    if (children) {
        // The listing itself (the slow part) runs outside the proxy's mutex.
        bool valid = children->start();
        if (valid) {
            collected = new std::list<FXQBrowserItem*>;
            while (valid && item->isInList()) {
                FXQTreeList* owner = LockObject();
                if (owner == nullptr) {
                    UnlockObject();
                    DeleteCollected(collected);
                    collected = nullptr;
                    gaveUp = true;
                    break;
                }
                bool stopHere = false;
                FXQBrowserItem* child = children->current();
                if (child != nullptr && owner->acceptItem(child)) {
                    (void)owner->getBrowser()->loadItemDetails(child);
                    collected->push_back(child->clone());
                    stopHere = probe;
                }
                UnlockObject();
                if (stopHere) {
                    task.exact = 1;
                    break;
                }
                children->next();
                valid = children->isValid();
            }
            if (collected != nullptr && collected->empty()) {
                delete collected;
                collected = nullptr;
            }
        } else {
            FXQTreeList* owner = LockObject();
            if (owner != nullptr) {
                item->Lock();
                owner->getBrowser()->markChildless(item->getBrowserItem());
                item->Unlock();
            }
            UnlockObject();
        }
    }
    children.reset();

    FXQTreeList* owner = LockObject();
    if (owner != nullptr && !gaveUp && app_ != nullptr) {
        posted_.fetch_add(1);
        app_->postChore(this, ID_CHORE_FILLED, new choreFilledParam(TaskRef(&task), collected),
                        nullptr, false);
        collected = nullptr;
    }
    UnlockObject();
    DeleteCollected(collected);
}

// ---- the result in the GUI thread ----

int32_t FXQTreeList::_taskManager::onChoreFilled(FXObject*, FXSelector, void* argument) {
    auto* param = static_cast<choreFilledParam*>(argument);
    if (param == nullptr) {
        return 1;
    }
    FXQTreeList* owner = LockObject();
    UnlockObject();
    if (owner == nullptr) {
        return 1;
    }
    if (!param->task) {
        // A dropped task's notice: the queue may have drained without a chore.
        if (isIdle()) {
            owner->setBackgroundCursor(false);
        }
        return 1;
    }
    _tagItemTask& task = *param->task;
    FXQTreeItem* item = task.item.Get();
    if (item->isInList()) {
        if ((task.operations & TASK_PROBE) == 0) {
            if (param->items != nullptr && !param->items->empty()) {
                owner->mergeChildren(item, *param->items);
            } else if ((task.operations & TASK_REPLACE) != 0) {
                owner->removeChildren(item, true);
            }
            if (task.target != nullptr) {
                for (FXTreeItem* child = item->getFirst(); child != nullptr;
                     child = child->getNext()) {
                    const int32_t relation = browserItemOf(child) != nullptr
                                                 ? browserItemOf(child)->compare(task.target)
                                                 : FXQBrowserItem::COMPARE_UNRELATED;
                    if (relation == FXQBrowserItem::COMPARE_SAME) {
                        task.found = static_cast<FXQTreeItem*>(child);
                        task.exact = 1;
                        break;
                    }
                    if (relation == FXQBrowserItem::COMPARE_CONTAINS) {
                        task.found = static_cast<FXQTreeItem*>(child);
                        task.exact = 0;
                        break;
                    }
                }
            }
        }
        item->Lock();
        item->loadFlags &= static_cast<uint8_t>(~FXQTreeItem::LOAD_LOADING);
        item->Unlock();
    }
    // The busy mark goes before the operations run: one of them may queue the item again
    // (a selection looks for the item's own children), and that task keeps the mark until its
    // own chore. Another task of the item already on its way keeps it as well.
    if (item->isLoading() && !hasOtherTask(item, &task)) {
        item->setLoading(false);
        if (item->isInList()) {
            owner->updateItem(item);
        }
    }
    if (item->isInList()) {
        if (Processor::ObjectRef<_taskManager> manager = owner->getTaskManager()) {
            manager->applyTask(task);
        }
    }
    if (isIdle()) {
        owner->setBackgroundCursor(false);
    }
    return 1;
}

void FXQTreeList::_taskManager::applyTask(_tagItemTask& task) {
    FXQTreeList* owner = list;
    if (owner == nullptr) {
        return;
    }
    FXQTreeItem* item = task.item.Get();
    // An operation may take the found child out of the tree; it stays valid until the last one.
    const Processor::ObjectRef<FXQTreeItem> keepFound(task.found);
    if (task.found != nullptr && task.found->isInList() && task.exact == 0) {
        if (!item->isExpanded()) {
            owner->handle(owner, FXSEL(SEL_EXPANDED, 0), item);
        }
        // The search goes down one level per round trip, all the operations in one task:
        // queued bit by bit, the worker could take the first before the next merged with it,
        // and the level would cost one more round trip per bit.
        queueTask(task.found, task.target, task.operations, true);
        return;
    }
    ForEachBit(task.operations, [&](uint32_t bit) {
        FXQTreeItem* found = task.found;
        if (found != nullptr && found->isInList()) {
            if (!item->isExpanded()) {
                owner->handle(owner, FXSEL(SEL_EXPANDED, 0), item);
            }
            owner->applyOperation(found, task.target, bit, true, task.mayExpand != 0, true);
            return;
        }
        owner->applyOperation(item, task.target, bit, false, task.mayExpand != 0, task.exact != 0);
    });
}
