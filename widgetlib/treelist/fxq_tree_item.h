// FXQTreeItem: a row of the tree list that shows one node of a browser model. It is counted,
// because the tasks of the list's background loader hold it while they list its children, and
// lockable, because the loader reads its browser item and its load flags from another thread.
// The list never deletes one: taking it out of the tree clears its in-the-list flag and drops
// the list's reference, and the last task that holds it frees it.
#pragma once

#include <cstdint>

#include "processor/interface/ref_object.h"
#include "processor/thread/protected_object.h"
#include "toolkit/widgets/fx_tree_list.h"

class FXQBrowserItem;

class FXQTreeItem : public FXTreeItem,
                    public Processor::RefObjectPublic,
                    public Processor::ProtectedObject {
    FXDECLARE(FXQTreeItem)
public:
    // loadFlags.
    static constexpr uint8_t LOAD_IN_LIST = 0x1;  // the list still shows the item
    static constexpr uint8_t LOAD_LOADING = 0x2;  // a worker is collecting its children

    FXQTreeItem();
    // Takes the browser item over.
    explicit FXQTreeItem(FXQBrowserItem* item);

    // The three icon setters store the icon and create it at once when it is not null.
    void setOpenIcon(FXIcon* icon) override;
    void setClosedIcon(FXIcon* icon) override;
    void setOverlayIcon(FXIcon* icon) override;

    // GUI thread, or any thread under the item's lock.
    FXQBrowserItem* getBrowserItem() const { return item_; }
    // Under the item's lock: deletes the browser item and takes the given one over.
    void replaceBrowserItem(FXQBrowserItem* item);
    // Under the item's lock.
    uint8_t loadFlags = LOAD_IN_LIST;
    // Whether the item had children when the GUI thread last changed them; the worker reads it
    // (under the item's lock) instead of the tree's links, which only the GUI thread touches.
    bool childMark = false;

    // Reads in-the-list under the lock.
    bool isInList() const;

protected:
    ~FXQTreeItem() override;

private:
    FXQBrowserItem* item_ = nullptr;
};
