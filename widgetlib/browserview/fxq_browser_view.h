// FXQBrowserView: the base of the item views that show the children of one browser item of a
// browser model. The root container holds the groups, each group the view items; each view
// item owns a copy of the browser item it shows. The view never changes a state by itself: a
// click or a key asks the model, and the model's notifications (id 60) repaint or rebuild the
// view. Derived views decide how items are grouped, made, compared and laid out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "processor/interface/ref_object.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browserview/fxq_browser_view_item.h"
#include "widgetlib/views/fxq_container_window.h"

class FXMenuPane;

// Options of the view, beside the scroll area's.
// Clicks do not select, every item counts as enabled, nothing draws as focused, no context
// menu over an item.
inline constexpr uint32_t BROWSERVIEW_READONLY = 0x100000;
// Selecting a folder item also makes it the browser's current folder.
inline constexpr uint32_t BROWSERVIEW_FOLLOWFOLDER = 0x200000;
// List the folder of the browser's current item instead of the browser's current folder.
inline constexpr uint32_t BROWSERVIEW_ITEMFOLDER = 0x400000;

// Bits of the view's own flag word.
inline constexpr uint32_t BROWSERVIEW_SHOW_FOCUS = 0x1;  // bring the focus into view at layout

// Refresh-mask bits the view acts on.
inline constexpr uint32_t BROWSERVIEW_REFRESH_REBUILD = 0x11;
inline constexpr uint32_t BROWSERVIEW_REFRESH_CURRENT = 0x20;
inline constexpr uint32_t BROWSERVIEW_REFRESH_CURRENT_DATA = 0x400;

class FXQBrowserView : public FXQContainerWindow {
    FXDECLARE(FXQBrowserView)
public:
    enum {
        ID_TOGGLE_CHECK = 62,
        ID_TOGGLE_GROUP_CHECK = 63,
        ID_ITEM_CHECKED = 64,
        ID_ITEM_UNCHECKED = 65,
        ID_GROUP_CHECKED = 66,
        ID_GROUP_UNCHECKED = 67,
        ID_ACTIVATE_ITEM = 68,
        ID_ACTIVATE_GROUP = 69,
    };

    // A position among all view items: group by group, item by item; empty groups are
    // skipped. Dereferencing gives the view item.
    class iterator {
    public:
        iterator() = default;
        iterator(const FXQContainer* root, size_t group, size_t item);

        FXQBrowserViewItem* operator*() const;
        iterator& operator++();
        iterator& operator--();
        bool operator==(const iterator& other) const;
        bool atEnd() const { return end_; }
        size_t groupIndex() const { return group_; }
        size_t itemIndex() const { return item_; }

    private:
        friend class FXQBrowserView;
        // Moves to the first item at or after the position.
        void settleForward();

        bool end_ = true;
        const FXQContainer* root_ = nullptr;
        size_t group_ = 0;
        size_t item_ = 0;
    };

    FXQBrowserView(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                   uint32_t options);
    ~FXQBrowserView() override;

    using FXWindow::isEnabled;

    // Window operations.
    void create() override;
    void destroy() override;
    void resize(int32_t w, int32_t h) override;
    bool canFocus() const override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void recalc() override;
    // Rebuilds and follows the model by the refresh mask its notifications collected.
    void sendUpdate(uint32_t mask) override;

    // Deletes every group (with its items) and clears the focus.
    virtual void clearItems();
    virtual bool fillContextMenu(FXMenuPane* menu, const FXQBrowserItem* item, uint32_t flags);
    virtual bool isItemSelected(const FXQBrowserItem* item);
    virtual bool isSelected(const FXQBrowserViewItem* item);
    virtual bool isItemEnabled(const FXQBrowserItem* item);
    virtual bool isEnabled(const FXQBrowserViewItem* item);
    virtual bool isItemFocused(const FXQBrowserItem* item);
    virtual bool isFocused(const FXQBrowserViewItem* item);
    virtual int32_t getItemCheck(const FXQBrowserItem* item);
    virtual int32_t getCheck(const FXQBrowserViewItem* item);
    // Scrolls the object into the viewport.
    virtual void makeVisible(FXQTerminal* object);
    virtual void recalcItems(bool all);
    virtual bool isRecursive();
    virtual bool groupsByKey();
    virtual bool isSingleGroup();
    virtual int32_t groupIdOf(const FXQBrowserItem* item);
    // The item that stands for the item's group (a new copy the caller owns), or null; the
    // base has no group keys.
    virtual FXQBrowserItem* groupKeyOf(const FXQBrowserItem* item);
    virtual FXQBrowserViewGroup* createGroup(int32_t groupId, const FXQBrowserItem* item);
    // A group that addItem has just made and inserted: loads its browser item's details and
    // refreshes it (updateGroup). Derived views give the new group its looks here.
    virtual void addGroup(FXQBrowserViewGroup* group);
    virtual bool onNoItems(const FXQBrowserItem* parent);
    // The item passes to the view item.
    virtual FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item);
    virtual void updateItem(FXQBrowserViewItem* item);
    virtual void updateGroup(FXQBrowserViewGroup* group);
    virtual bool acceptItem(const FXQBrowserItem* item);
    virtual void fillItems(const FXQBrowserItem* parent, bool recursive);
    virtual void selectItem(const FXQBrowserItem* item, uint32_t mode, uint32_t state);
    virtual bool setRootItem(const FXQBrowserItem* item);
    virtual FXMenuPane* createContextMenu(const FXQBrowserItem* item);
    // -1, 0 or 1.
    virtual int32_t compareItems(FXQTerminal* a, FXQTerminal* b, int32_t column);
    virtual int32_t compareGroups(FXQBrowserViewGroup* a, FXQBrowserViewGroup* b);
    // Around every sortItems: a derived view may prepare what its comparisons read once per
    // sort instead of once per comparison, and drop it afterwards.
    virtual void sortStarting();
    virtual void sortEnded();
    // Sorts one group's items by the sort column in the sort direction (compareItems); a view
    // that compares what sortStarting prepared may sort those instead, in the same order.
    virtual void sortGroupItems(FXQBrowserViewGroup* group);
    virtual bool isAutoSort();
    virtual void focusItem(const FXQBrowserItem* item);
    // The browser item whose children the view lists (the browser's), or null.
    virtual const FXQBrowserItem* getRootItem();
    virtual void selectObject(FXQTerminal* object, uint32_t mode, uint32_t state);
    virtual FXQBrowserItem* itemOf(const FXQTerminal* object) const;

    Processor::ObjectRef<FXQBrowser> getBrowser() const { return browser; }
    void setSortColumn(int32_t column, int32_t order) {
        sortColumn = column;
        sortOrder = order;
    }
    void setGroupColumn(int32_t column) { groupColumn = column; }
    int32_t getSortColumn() const { return sortColumn; }
    int32_t getSortOrder() const { return sortOrder; }
    int32_t getGroupColumn() const { return groupColumn; }
    void replaceRootItem(const FXQBrowserItem* item);
    FXQBrowserItem* getListedItem() const { return rootItem; }
    FXQTerminal* getFocusObject() const { return focus; }
    uint32_t getViewFlags() const { return viewFlags; }
    void setViewFlags(uint32_t bits) { viewFlags |= bits; }
    void clearViewFlags(uint32_t bits) { viewFlags &= ~bits; }
    FXQBrowserItem* getFocusedItem() const;
    FXQBrowserViewGroup* getFocusedGroup() const;
    FXQBrowserItem* itemAt(int32_t x, int32_t y);
    FXQTerminal* findObject(const FXQBrowserItem* item) const;
    // Adds the item (a copy that passes to the view) to its group, making the group when
    // needed; answers the new view item.
    FXQBrowserViewItem* addItem(FXQBrowserItem* item);
    void sortItems();
    size_t numGroups() const { return root.numChildren(); }
    FXQBrowserViewGroup* groupAt(size_t index) const;

    iterator begin() const;
    iterator end() const;
    iterator findItem(const FXQBrowserItem* item) const;
    iterator findPosition(const FXQTerminal* object) const;
    iterator nextEnabled();
    iterator prevEnabled();
    iterator neighbour(int32_t direction);
    // The enabled item before or after the current one in list order (the last or the first
    // item when there is none current), or null at either end. With captionStops the captions
    // of groups without a browser item or with an enabled one are stops as well.
    FXQTerminal* previousItem(bool captionStops);
    FXQTerminal* nextItem(bool captionStops);
    // The same searches within one group's items.
    FXQBrowserViewItem* findGroupItem(FXQBrowserViewGroup* group, const FXQBrowserItem* item);
    FXQBrowserViewItem* nextEnabledInGroup(FXQBrowserViewGroup* group, const FXQBrowserItem* item);
    FXQBrowserViewItem* prevEnabledInGroup(FXQBrowserViewGroup* group, const FXQBrowserItem* item);

    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDoubleClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdContextMenu(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdToggleCheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdToggleGroupCheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdItemChecked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdItemUnchecked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGroupChecked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGroupUnchecked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdActivateItem(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdActivateGroup(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemUnset(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemSet(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemInserted(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemDeleted(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQBrowserView();

    // Makes the object the focused one: repaints the old one, brings the new one into view
    // (at the next layout when one is pending) and repaints it.
    virtual void moveFocusTo(FXQTerminal* object);
    // Whether the object is the part or one of its containers.
    static bool holds(const FXQTerminal* object, const FXQTerminal* part);
    // Whether the object is the focused one or holds it.
    bool holdsFocus(const FXQTerminal* object) const;
    // The stop after or before the current object (previousItem, nextItem).
    FXQTerminal* stepItem(bool forward, bool captionStops);
    // The repaint of a view object, nothing for null.
    static void repaintObject(FXQTerminal* object);

    // The browser's parent of its current item, while the view lists it.
    std::unique_ptr<FXQBrowserItem> parentOfCurrent;
    FXQTerminal* focus = nullptr;
    FXQBrowserItem* rootItem = nullptr;
    Processor::ObjectRef<FXQBrowser> browser;
    FXMenuPane* contextMenu = nullptr;
    int32_t sortColumn = 0;
    int32_t groupColumn = 0;
    int32_t sortOrder = 1;
    uint32_t viewFlags = BROWSERVIEW_SHOW_FOCUS;
};
