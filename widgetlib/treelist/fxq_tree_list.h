// FXQTreeList: a tree view of a browser model whose children are listed on a worker thread.
//
// Listing a node may be slow (a disk, a directory, a share), so the list never enumerates
// children in the GUI thread when it expands an item: it queues a task for its worker, which
// walks the browser's iterator for the item and collects copies of the children; the copies
// come back to the GUI thread as a chore posted to the task manager, where they are merged into
// the tree, and only then is the item expanded, selected or otherwise acted on. Every operation
// that needs an item's children first goes through the same queue: expanding, selecting an item
// deep in the tree (one level per round trip), inserting and removing what the model reports,
// refreshing a subtree and probing whether a folder has any child at all. A collapsed item drops
// its children. While tasks are pending the list shows the application's background-work
// cursor (stock cursor 22).
//
// Threads: the GUI thread owns the list, its items and the chores; the worker (one per list,
// started with the first task) touches the list only through the task manager's proxy while it
// holds the proxy's mutex, and an item's browser item and load flags only under the item's
// mutex (the proxy's mutex first). Destroying the list detaches the proxy: the worker finishes
// its step and posts nothing more.
#pragma once

#include <cstdint>
#include <list>
#include <utility>

#include "common/mutex.h"
#include "common/semaphore.h"
#include "processor/interface/ref_object.h"
#include "processor/thread/object_proxy.h"
#include "toolkit/widgets/fx_tree_list.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/treelist/fxq_tree_item.h"

class FXMenuPane;

namespace Processor {
class Thread;
}

// Shows every item the browser admits, not only folders.
inline constexpr uint32_t QTREELIST_ALLITEMS = 0x10000000;
// The selected folder (or the folder of a selected item) becomes the browser's current folder.
inline constexpr uint32_t QTREELIST_FOLLOWFOLDER = 0x20000000;

class FXQTreeList : public FXTreeList {
    FXDECLARE(FXQTreeList)
public:
    class _taskManager;
    class _tagItemTask;
    class choreFilledParam;

    // Operation bits of a task; the GUI thread performs the set bits from the lowest up once
    // the item's children are there.
    static constexpr uint32_t TASK_FILLEXPAND = 0x1;
    static constexpr uint32_t TASK_SYNCSTATE = 0x2;
    static constexpr uint32_t TASK_SELECT = 0x20;
    static constexpr uint32_t TASK_EXPAND = 0x40;
    static constexpr uint32_t TASK_RELOAD = 0x80;
    static constexpr uint32_t TASK_RELOADOPEN = 0x100;
    static constexpr uint32_t TASK_REFRESHCHILDREN = 0x200;
    static constexpr uint32_t TASK_REFRESH = 0x400;
    static constexpr uint32_t TASK_REMOVE = 0x40000;
    static constexpr uint32_t TASK_INSERT = 0x80000;
    static constexpr uint32_t TASK_COLLAPSE = 0x100000;
    static constexpr uint32_t TASK_SORT = 0x200000;
    static constexpr uint32_t TASK_PROBE = 0x10000000;
    static constexpr uint32_t TASK_REPLACE = 0x20000000;
    static constexpr uint32_t TASK_NOLIST = 0x40000000;

    // Chores of the list itself (the loader's results go to the task manager as chore 1).
    enum { ID_CHORE_REFRESH = 0, ID_CHORE_RESERVED = 1, ID_CHORE_CONTEXT_MENU = 35 };
    // Stock cursors: the arrow, and the one shown while background work is pending.
    static constexpr uint32_t CURSOR_ARROW = 0;
    static constexpr uint32_t CURSOR_BACKGROUND = 22;

    FXQTreeList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXQTreeList() override;

    void create() override;
    void destroy() override;
    int32_t getDefaultWidth() override;
    void sendUpdate(uint32_t mask) override;
    // Items are made by makeItem only.
    FXTreeItem* createItem(const FXString& text, FXIcon* openIcon, FXIcon* closedIcon,
                           void* data) override;
    // Takes the item's refresh entries away, clears in-the-list and drops the list's reference.
    void deleteItem(FXTreeItem* item) override;
    // The expansion hook: queues the loading of the children and declines, so that the item
    // opens only when they have arrived.
    bool canExpandItem(FXTreeItem* item, bool notify) override;

    using FXTreeList::findItem;
    using FXTreeList::isItemEnabled;
    using FXTreeList::isItemSelected;
    using FXTreeList::selectItem;
    using FXTreeList::toggleItem;

    // Own operations, overridable by derived trees.
    // createTreeItem, a reference for the list, initItem; null when initItem fails.
    virtual FXQTreeItem* makeItem(FXQBrowserItem* item);
    virtual void refreshItem(FXQTreeItem* item);
    virtual bool acceptItem(const FXQBrowserItem* item);
    virtual void selectTreeItem(FXQTreeItem* item, uint32_t mode, uint32_t state);
    virtual void selectItem(const FXQBrowserItem* item, uint32_t mode, uint32_t state);
    virtual bool fillContextMenu(FXMenuPane* menu, FXQTreeItem* item);
    virtual void updateHasItems(FXQTreeItem* item);
    virtual void replaceBrowserItem(FXQTreeItem* item, const FXQBrowserItem* browserItem);
    virtual bool isItemSelected(FXQTreeItem* item);
    virtual bool isItemEnabled(FXQTreeItem* item);
    virtual int32_t getItemCheck(FXQTreeItem* item);
    virtual bool isCurrentItem(FXQTreeItem* item);
    virtual void selectBrowserItem(const FXQBrowserItem* item);
    virtual void toggleItem(FXQTreeItem* item);
    virtual FXQTreeItem* createTreeItem(FXQBrowserItem* item);
    virtual bool initItem(FXQTreeItem* item);
    virtual FXQBrowser::iterator* createIterator(FXQTreeItem* item, uint32_t flags);
    virtual void applyOperation(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t operation,
                                bool viaChild, bool mayExpand, bool exact);

    // The interface.
    void queueFill(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t operations,
                   bool mayExpand);
    void locateAndApply(FXQTreeItem* start, const FXQBrowserItem* item, uint32_t operations,
                        bool create);
    void fillNow(FXQTreeItem* item);
    FXQTreeItem* findItem(FXQTreeItem* start, const FXQBrowserItem* item, FXQTreeItem* skip,
                          bool exactOnly, bool startBelow, bool fill);
    void queueRefresh(FXQTreeItem* item, const FXQBrowserItem* browserItem);
    // mode 0 clear, 1 set, 2 toggle.
    void setCheckPropagated(FXQTreeItem* item, uint32_t state, int32_t mode);
    // A new reference to the task manager; null after destroy.
    Processor::ObjectRef<_taskManager> getTaskManager();
    FXQBrowser* getBrowser() const { return browser_.Get(); }
    FXQTreeItem* getRootItem() const { return rootItem_; }
    FXMenuPane* getContextMenu() const { return contextMenu_; }
    size_t refreshQueueSize() const { return refreshQueue_.size(); }

    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onExpanded(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCollapsed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUnhandled(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemSet(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemInserted(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemDeleted(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDoubleClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChoreContextMenu(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChoreRefresh(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChoreReserved(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQTreeList();

    FXQuelmarApp* quelmarApp() const;
    // Takes the task manager away: detached from the list, its worker asked to stop and its
    // chores removed. Answers the last reference the list had.
    Processor::ObjectRef<_taskManager> stopTaskManager();
    // Merges collected copies (taken over) into the item's children.
    void mergeChildren(FXQTreeItem* item, std::list<FXQBrowserItem*>& collected);
    // Child structure changes that the worker must see (under the item's lock).
    void noteChildren(FXQTreeItem* item);
    void addChild(FXQTreeItem* parent, FXQTreeItem* child);
    void removeChild(FXQTreeItem* child, bool notify);
    void removeChildren(FXQTreeItem* item, bool notify);
    // The check-box part of a row (list coordinates).
    bool hitsCheckBox(const FXTreeItem* item, int32_t x, int32_t y) const;
    // The browser item shown by a tree item (null for null).
    static FXQBrowserItem* browserItemOf(const FXTreeItem* item);
    void setBackgroundCursor(bool busy);
    // Applies one located operation.
    void applyLocated(FXQTreeItem* item, const FXQBrowserItem* b, uint32_t operations,
                      bool viaChild);
    // The key handler's moves.
    int32_t moveKey(FXTreeItem* reached, uint32_t code, uint32_t state, bool makeVisible);

    friend class _taskManager;

private:
    Processor::ObjectRef<FXQBrowser> browser_;
    FXQTreeItem* rootItem_ = nullptr;
    FXMenuPane* contextMenu_ = nullptr;
    std::list<std::pair<FXQTreeItem*, FXQBrowserItem*>> refreshQueue_;
    Common::Mutex* managerLock_ = nullptr;
    Processor::ObjectRef<_taskManager> taskManager_;
};

// One queued loading job: an item, the node sought below it (or none) and the operations to
// perform when its children are there.
class FXQTreeList::_tagItemTask : public Processor::RefObject {
public:
    _tagItemTask() = default;

    Processor::ObjectRef<FXQTreeItem> item;
    FXQBrowserItem* target = nullptr;  // owned
    FXQTreeItem* found = nullptr;      // GUI thread
    uint32_t operations = 0;
    uint8_t exact = 0;
    uint8_t mayExpand = 0;

protected:
    ~_tagItemTask() override;
};

// What the worker hands to the GUI thread: the task and the copies it collected.
class FXQTreeList::choreFilledParam : public FXQuelmarApp::choreParam {
public:
    choreFilledParam(Processor::ObjectRef<_tagItemTask> task, std::list<FXQBrowserItem*>* items)
        : task(std::move(task)), items(items) {}
    ~choreFilledParam() override;
    choreFilledParam(const choreFilledParam&) = delete;
    choreFilledParam& operator=(const choreFilledParam&) = delete;

    Processor::ObjectRef<_tagItemTask> task;
    std::list<FXQBrowserItem*>* items = nullptr;  // owned, null when nothing was collected
};

// The background loader: the task queue, its worker thread and the proxy through which the
// worker reaches the list.
class FXQTreeList::_taskManager : public FXObject, public Processor::ObjectProxy<FXQTreeList> {
    FXDECLARE(_taskManager)
public:
    enum { ID_CHORE_FILLED = 1 };

    explicit _taskManager(FXQTreeList* owner);

    // GUI thread: merges with a queued task for the same item and an equal target, or queues a
    // new one (starting the worker with the first).
    void queueTask(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t operations,
                   bool mayExpand);
    Processor::ObjectRef<_tagItemTask> findTask(FXQTreeItem* item, const FXQBrowserItem* target);
    Processor::ObjectRef<_tagItemTask> takeTask();
    void clearQueue();
    // GUI thread: drops every queued task and takes the busy mark off their items, unless the
    // worker is listing the item now (its chore takes the mark off then).
    void dropQueuedTasks();
    // A task for the item other than the given one is queued or being processed.
    bool hasOtherTask(const FXQTreeItem* item, const _tagItemTask* except);
    bool isIdle();
    // Tasks queued or being processed by the worker (a chore may still be on its way).
    bool isBusy();
    // How many tasks wait in the queue; for tests.
    size_t queuedTasks();
    void detach();
    // Performs a task's operations (GUI thread).
    void applyTask(_tagItemTask& task);
    // Asks the worker to end (it finishes its step first).
    void requestStop();
    bool isFinished() const { return finished_.load() != 0; }
    // How many chores the worker posted; for tests.
    int32_t postedChores() const { return posted_.load(); }

    FXQTreeList* list = nullptr;  // GUI thread

    int32_t onChoreFilled(FXObject* sender, FXSelector selector, void* argument);

protected:
    _taskManager();
    ~_taskManager() override;

private:
    void workerLoop(uint8_t);
    void processTask(_tagItemTask& task);

    FXQuelmarApp* app_ = nullptr;
    std::list<Processor::ObjectRef<_tagItemTask>> tasks_;
    Processor::Thread* thread_ = nullptr;
    Common::Semaphore wake_;
    Common::Mutex lock_;
    std::atomic<int32_t> stop_{0};
    std::atomic<int32_t> finished_{1};
    std::atomic<int32_t> posted_{0};
    int32_t inFlight_ = 0;                   // under lock_
    const _tagItemTask* current_ = nullptr;  // the task the worker processes, under lock_
};
