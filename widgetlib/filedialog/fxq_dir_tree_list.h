// FXQDirTreeList: the tree of the file selector, a tree list over the file browser model.
//
// On top of the tree list it leaves out hidden entries unless asked, sorts through the browser,
// takes each node's icons and text from the browser, loads the nodes' details lazily (one node
// per idle pass), keeps change notification running on every expanded folder (and on no other),
// collapses a burst of full refreshes into one deferred refresh under the wait cursor, carries a
// typed file name over to a newly selected folder, resolves links on double click and
// refreshes on F5. Everything here runs in the GUI thread; the listing happens in the tree
// list's loader and a link's target is looked up through the application's worker call.
#pragma once

#include <cstdint>
#include <list>

#include "widgetlib/filebrowser/fxq_file_browser.h"
#include "widgetlib/treelist/fxq_tree_list.h"

// Also shows entries that the file browser marks hidden.
inline constexpr uint32_t DIRTREELIST_SHOW_HIDDEN = 0x80000000;

// A node of the directory tree: a tree item that knows whether its folder is watched.
class FXQDirTreeItem : public FXQTreeItem {
    FXDECLARE(FXQDirTreeItem)
public:
    FXQDirTreeItem() = default;
    // Takes the browser item over.
    explicit FXQDirTreeItem(FXQBrowserItem* item) : FXQTreeItem(item) {}

    // True while change notification is active for the node's folder.
    bool watching = false;

protected:
    ~FXQDirTreeItem() override = default;
};

class FXQDirTreeList : public FXQTreeList {
    FXDECLARE(FXQDirTreeList)
public:
    enum {
        ID_CHORE_PENDING = 64,  // the details of the next pending node
        ID_CHORE_UPDATE = 65,   // the deferred refresh
    };

    FXQDirTreeList(FXComposite* parent, const Processor::ObjectRef<FXQFileBrowser>& browser,
                   uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                   int32_t h = 0);
    ~FXQDirTreeList() override;

    void destroy() override;
    void sendUpdate(uint32_t mask) override;
    void deleteItem(FXTreeItem* item) override;
    bool canExpandItem(FXTreeItem* item, bool notify) override;

    bool acceptItem(const FXQBrowserItem* item) override;
    void selectItem(const FXQBrowserItem* item, uint32_t mode, uint32_t state) override;
    void replaceBrowserItem(FXQTreeItem* item, const FXQBrowserItem* browserItem) override;
    FXQTreeItem* createTreeItem(FXQBrowserItem* item) override;
    // The tree list's refresh under the node's lock (see startWatching).
    void refreshItem(FXQTreeItem* item) override;
    bool initItem(FXQTreeItem* item) override;
    FXQBrowser::iterator* createIterator(FXQTreeItem* item, uint32_t flags) override;
    void applyOperation(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t operation,
                        bool viaChild, bool mayExpand, bool exact) override;
    using FXQTreeList::selectItem;

    FXQFileBrowser* getFileBrowser() const;
    // For tests: nodes waiting for their details, and whether a deferred refresh is queued.
    size_t pendingCount() const { return pendingItems_.size(); }
    bool updatePending() const { return static_cast<bool>(updateChore_); }

    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onExpanded(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCollapsed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onBrowserChange(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChorePending(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChoreUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDoubleClicked(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQDirTreeList();

private:
    static int32_t compareNodes(const FXTreeItem* a, const FXTreeItem* b, void* data);
    void startWatching(FXQDirTreeItem* node);
    void stopWatching(FXQDirTreeItem* node);
    void endWaitCursor();

    std::list<FXQTreeItem*> pendingItems_;
    FXChore pendingChore_;
    FXChore updateChore_;
    uint32_t updateMask_ = 0;
    bool waitCursor_ = false;
};
