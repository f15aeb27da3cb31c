// FXTreeItem and FXTreeList: the scrolling tree view. Items carry a label, an open and a closed
// icon, an optional overlay icon, user data and a state word (selection, focus mark, expansion,
// loading mark, a three-state check box); they are linked as sibling lists under their parents.
// The list keeps the current, anchor and extent items, selects in five modes, expands and
// collapses subtrees, lays the visible items out in pre-order, paints connector lines, expander
// boxes and check boxes, searches by typed prefix, sorts sibling lists and tells its target of
// every change. Derived lists load children lazily through canExpandItem and the loading mark.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_object.h"
#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/widgets/fx_item_state.h"
#include "toolkit/widgets/fx_list.h"

class FXDC;
class FXFont;
class FXIcon;
class FXImage;
class FXStream;
struct FXEvent;
class FXListPointer;
class FXTreeList;

// The list style: the option bits 0x07F00000.
inline constexpr uint32_t TREELIST_SELECT_EXTENDED = 0x00100000;
inline constexpr uint32_t TREELIST_SELECT_SINGLE = 0x00200000;
inline constexpr uint32_t TREELIST_SELECT_BROWSE = 0x00300000;
inline constexpr uint32_t TREELIST_SELECT_MULTIPLE = 0x00400000;
inline constexpr uint32_t TREELIST_SELECT_MASK = 0x00700000;
inline constexpr uint32_t TREELIST_HOT_TRACK = 0x00800000;
inline constexpr uint32_t TREELIST_LINES = 0x01000000;
inline constexpr uint32_t TREELIST_BOXES = 0x02000000;
inline constexpr uint32_t TREELIST_ROOT_CONNECTORS = 0x04000000;
inline constexpr uint32_t TREELIST_CHECKBOXES = 0x08000000;
inline constexpr uint32_t TREELIST_MASK = 0x07F00000;

// The list's timers.
inline constexpr uint32_t ID_TREE_TIPTIMER = 62;
inline constexpr uint32_t ID_TREE_LOOKUPTIMER = 63;

class FXTreeItem : public FXObject, public FXItemState<0x40> {
    FXDECLARE(FXTreeItem)
public:
    // State bits beside the shared ones.
    static constexpr uint32_t OPENED = 0x8;
    static constexpr uint32_t EXPANDED = 0x10;
    static constexpr uint32_t HASITEMS = 0x20;
    static constexpr uint32_t OPENICONOWNED = 0x80;
    static constexpr uint32_t CLOSEDICONOWNED = 0x100;
    static constexpr uint32_t LOADING = 0x200;
    static constexpr uint32_t CHECKED = 0x400;
    static constexpr uint32_t UNCHECKED = 0x800;
    static constexpr uint32_t CHECKREADONLY = 0x2000;

    FXTreeItem() = default;
    explicit FXTreeItem(const FXString& text, FXIcon* openIcon = nullptr,
                        FXIcon* closedIcon = nullptr, void* data = nullptr)
        : FXItemState(text, data), openIcon(openIcon), closedIcon(closedIcon) {}
    ~FXTreeItem() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    // Paints the item at the device's origin within the row (w x h).
    virtual void draw(const FXTreeList* list, FXDC* dc, int32_t w, int32_t h) const;
    // 0 nothing, 1 the icon, 2 the label; item coordinates.
    virtual int32_t hitItem(const FXTreeList* list, int32_t x, int32_t y) const;
    virtual void setOpenIcon(FXIcon* icon) { openIcon = icon; }
    virtual void setOverlayIcon(FXIcon* icon) { overlayIcon = icon; }
    virtual void setClosedIcon(FXIcon* icon) { closedIcon = icon; }
    virtual void setOpened(bool opened) { setBit(OPENED, opened); }
    // Whether the item may be activated (opened by the user); every plain item may.
    virtual bool canActivate() const { return true; }
    virtual void setExpanded(bool expanded) { setBit(EXPANDED, expanded); }
    virtual void setLoading(bool loading) { setBit(LOADING, loading); }
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void setCheck(int32_t value);
    // Keeps only the two icon-owned bits of the argument.
    virtual void setIconOwned(uint32_t owned) {
        constexpr uint32_t kOwned = OPENICONOWNED | CLOSEDICONOWNED;
        state = (state & ~kOwned) | (owned & kOwned);
    }
    virtual int32_t getWidth(const FXTreeList* list) const;
    virtual int32_t getHeight(const FXTreeList* list) const;
    virtual void create();
    virtual void detach();
    virtual void destroy();

    void setCheckReadOnly(bool readOnly) { setBit(CHECKREADONLY, readOnly); }
    FXIcon* getOpenIcon() const { return openIcon; }
    FXIcon* getClosedIcon() const { return closedIcon; }
    FXIcon* getOverlayIcon() const { return overlayIcon; }
    bool isOpened() const { return (state & OPENED) != 0; }
    bool isExpanded() const { return (state & EXPANDED) != 0; }
    bool isLoading() const { return (state & LOADING) != 0; }
    bool hasItems() const { return (state & HASITEMS) != 0; }
    void setHasItems(bool flag) { setBit(HASITEMS, flag); }
    // 0 unchecked (also without a check state), 1 checked, 2 indeterminate.
    int32_t getCheck() const;
    bool isCheckable() const {
        return (state & (CHECKED | UNCHECKED)) != 0 && (state & CHECKREADONLY) == 0;
    }

    FXTreeItem* getParent() const { return parent; }
    FXTreeItem* getNext() const { return next; }
    FXTreeItem* getPrev() const { return prev; }
    FXTreeItem* getFirst() const { return first; }
    FXTreeItem* getLast() const { return last; }
    // The next item in pre-order, and the previous one.
    FXTreeItem* getBelow() const;
    FXTreeItem* getAbove() const;
    int32_t getNumChildren() const;
    // Whether the item is this one or below it.
    bool isChildOf(const FXTreeItem* item) const;
    int32_t getX() const { return x; }
    int32_t getY() const { return y; }

protected:
    // The larger width and height of the two icons.
    int32_t iconWidth() const;
    int32_t iconHeight() const;

    FXTreeItem* prev = nullptr;
    FXTreeItem* next = nullptr;
    FXTreeItem* parent = nullptr;
    FXTreeItem* first = nullptr;
    FXTreeItem* last = nullptr;
    FXIcon* openIcon = nullptr;
    FXIcon* closedIcon = nullptr;
    FXIcon* overlayIcon = nullptr;
    int32_t x = 0;
    int32_t y = 0;

    friend class FXTreeList;
};

// The comparison the sorts use: negative, 0 or positive as the first item sorts before, with
// or after the second.
using FXTreeListSortFunc = int32_t (*)(const FXTreeItem*, const FXTreeItem*, void*);

class FXTreeList : public FXScrollArea {
    FXDECLARE(FXTreeList)
public:
    explicit FXTreeList(FXComposite* parent, int32_t nvis = 0, FXObject* target = nullptr,
                        uint32_t selector = 0, uint32_t options = TREELIST_SELECT_EXTENDED,
                        int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXTreeList() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;
    bool canFocus() const override { return true; }
    void setFocus() override;
    void killFocus() override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void recalc() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    // Makes the item for the operations that take text, icons and data.
    virtual FXTreeItem* createItem(const FXString& text, FXIcon* openIcon, FXIcon* closedIcon,
                                   void* data);
    // The visible item whose row holds the list point (x, y); null when none.
    virtual FXTreeItem* getItemAt(int32_t x, int32_t y) const;
    virtual void deleteItem(FXTreeItem* item);
    // Asked before an item expands; a derived list may start loading its children and decline.
    virtual bool canExpandItem(FXTreeItem* item, bool notify);
    // Whether the rows show check boxes: the option asks for them and the check image exists.
    virtual bool hasCheckBoxes() const {
        return (getOptions() & TREELIST_CHECKBOXES) != 0 && checkImage != nullptr;
    }

    // Item access.
    void setItemText(FXTreeItem* item, const FXString& text);
    FXString getItemText(const FXTreeItem* item) const;
    void setItemOpenIcon(FXTreeItem* item, FXIcon* icon);
    FXIcon* getItemOpenIcon(const FXTreeItem* item) const;
    void setItemClosedIcon(FXTreeItem* item, FXIcon* icon);
    FXIcon* getItemClosedIcon(const FXTreeItem* item) const;
    void setItemData(FXTreeItem* item, void* data) const;
    void* getItemData(const FXTreeItem* item) const;
    bool isItemCurrent(const FXTreeItem* item) const;
    bool isItemLeaf(const FXTreeItem* item) const;
    bool isItemVisible(const FXTreeItem* item) const;
    bool isItemEnabled(const FXTreeItem* item) const;
    bool isItemSelected(const FXTreeItem* item) const;
    bool isItemOpen(const FXTreeItem* item) const;
    bool isItemExpanded(const FXTreeItem* item) const;
    bool enableItem(FXTreeItem* item);
    bool disableItem(FXTreeItem* item);

    // Structure.
    FXTreeItem* addItemFirst(FXTreeItem* parent, FXTreeItem* item, bool notify = false);
    FXTreeItem* addItemFirst(FXTreeItem* parent, const FXString& text, FXIcon* openIcon = nullptr,
                             FXIcon* closedIcon = nullptr, void* data = nullptr,
                             bool notify = false);
    FXTreeItem* addItemLast(FXTreeItem* parent, FXTreeItem* item, bool notify = false);
    FXTreeItem* addItemLast(FXTreeItem* parent, const FXString& text, FXIcon* openIcon = nullptr,
                            FXIcon* closedIcon = nullptr, void* data = nullptr,
                            bool notify = false);
    FXTreeItem* addItemAfter(FXTreeItem* other, FXTreeItem* item, bool notify = false);
    FXTreeItem* addItemAfter(FXTreeItem* other, const FXString& text, FXIcon* openIcon = nullptr,
                             FXIcon* closedIcon = nullptr, void* data = nullptr,
                             bool notify = false);
    FXTreeItem* addItemBefore(FXTreeItem* other, FXTreeItem* item, bool notify = false);
    FXTreeItem* addItemBefore(FXTreeItem* other, const FXString& text, FXIcon* openIcon = nullptr,
                              FXIcon* closedIcon = nullptr, void* data = nullptr,
                              bool notify = false);
    FXTreeItem* reparentItem(FXTreeItem* item, FXTreeItem* parent);
    void removeItem(FXTreeItem* item, bool notify = false);
    void removeItems(FXTreeItem* first, FXTreeItem* last, bool notify = false);
    void clearItems(bool notify = false);
    int32_t getNumItems() const;
    int32_t getNumVisible() const { return visible; }
    void setNumVisible(int32_t rows);
    FXTreeItem* getFirstItem() const { return firstItem; }
    FXTreeItem* getLastItem() const { return lastItem; }

    // State.
    void setCurrentItem(FXTreeItem* item, bool notify = false);
    FXTreeItem* getCurrentItem() const { return currentItem; }
    void setAnchorItem(FXTreeItem* item);
    FXTreeItem* getAnchorItem() const { return anchorItem; }
    FXTreeItem* getExtentItem() const { return extentItem; }
    FXTreeItem* getCursorItem() const { return cursorItem; }
    bool selectItem(FXTreeItem* item, bool notify = false);
    bool deselectItem(FXTreeItem* item, bool notify = false);
    bool toggleItem(FXTreeItem* item, bool notify = false);
    bool extendSelection(FXTreeItem* item, bool notify = false);
    bool killSelection(bool notify = false);
    bool openItem(FXTreeItem* item, bool notify = false);
    bool closeItem(FXTreeItem* item, bool notify = false);
    bool expandTree(FXTreeItem* item, bool notify = false);
    bool collapseTree(FXTreeItem* item, bool notify = false);
    void makeItemVisible(FXTreeItem* item, FXTreeItem* other = nullptr);
    void updateItem(FXTreeItem* item, bool withBox = false);
    FXTreeItem* findItem(const FXString& text, FXTreeItem* start = nullptr,
                         uint32_t flags = SEARCH_WRAP) const;
    // 0 nothing, 1 icon, 2 label, 3 expander box; list coordinates.
    int32_t getItemPart(const FXTreeItem* item, int32_t x, int32_t y) const;
    void sortRootItems();
    void sortChildItems(FXTreeItem* item);
    void setSortFunc(FXTreeListSortFunc function, void* data = nullptr) {
        sortFunc = function;
        sortData = data;
    }
    FXTreeListSortFunc getSortFunc() const { return sortFunc; }
    static int32_t ascendingCase(const FXTreeItem* a, const FXTreeItem* b, void* data);
    static int32_t descendingCase(const FXTreeItem* a, const FXTreeItem* b, void* data);

    // Appearance.
    void setFont(FXFont* value);
    FXFont* getFont() const { return font; }
    void setTextColor(FXColor color);
    FXColor getTextColor() const { return textColor.color(); }
    void setSelBackColor(FXColor color);
    FXColor getSelBackColor() const { return selBackColor.color(); }
    void setSelTextColor(FXColor color);
    FXColor getSelTextColor() const { return selTextColor.color(); }
    void setInactiveSelBackColor(FXColor color);
    FXColor getInactiveSelBackColor() const { return inactiveSelBackColor.color(); }
    void setInactiveSelTextColor(FXColor color);
    FXColor getInactiveSelTextColor() const { return inactiveSelTextColor.color(); }
    void setLineColor(FXColor color);
    FXColor getLineColor() const { return lineColor.color(); }
    void setIndent(int32_t value);
    int32_t getIndent() const { return indent; }
    void setListStyle(uint32_t style);
    uint32_t getListStyle() const { return getOptions() & TREELIST_MASK; }
    void setHelpText(const FXString& text) { help = text; }
    const FXString& getHelpText() const { return help; }
    // Takes the image over: the list deletes it when it is replaced or the list goes.
    void setCheckImage(FXImage* image);
    FXImage* getCheckImage() const { return checkImage; }
    FXImage* getBoxImage() const { return boxImage; }
    const FXString& getLookup() const { return lookup; }
    // The selection mode (the 3-bit field; 5 to 7 act as none).
    uint32_t getMode() const { return getOptions() & TREELIST_SELECT_MASK; }
    int32_t getTreeWidth() const { return treeWidth; }
    int32_t getTreeHeight() const { return treeHeight; }
    // The x of the first level: indent + 4 with root connectors, else 0.
    int32_t rootX() const;
    // What the layout moves a child level right of its parent.
    int32_t levelStep(const FXTreeItem* parent) const;

    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoScroll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTipTimer(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLookupTimer(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onForwardToTarget(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onExpanded(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDoubleClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTripleClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXTreeList();

    void layoutItems();
    int32_t notifyTarget(uint32_t type, void* argument);
    void linkItem(FXTreeItem* parent, FXTreeItem* before, FXTreeItem* item);
    // Links a new item in after (or before) `other`, as a leaf, and tells of it; `operation`
    // names the call in the error for a null item.
    FXTreeItem* addSiblingItem(const char* operation, FXTreeItem* other, bool after,
                               FXTreeItem* item, bool notify);
    void unlinkItem(FXTreeItem* item);
    // Links an item below a parent (the root list for none) before another and makes it the
    // current item when it is the only one: the common part of adding an item first or last.
    FXTreeItem* addChildItem(FXTreeItem* parent, FXTreeItem* before, FXTreeItem* item, bool notify);
    // The current item's focus mark and browse selection after it changed by an insertion or a
    // removal.
    void settleCurrent(bool notify);
    // The next visible item in pre-order: into an expanded subtree, else along the siblings.
    FXTreeItem* visibleBelow(const FXTreeItem* item) const;
    FXTreeItem* visibleAbove(const FXTreeItem* item) const;
    FXTreeItem* lastVisible() const;
    // Sorts a sibling list in place and answers its new first and last items.
    void sortSiblings(FXTreeItem*& head, FXTreeItem*& tail);
    // The selection steps after a cursor move by key.
    void moveTo(FXTreeItem* item, uint32_t state);
    // Clicked to itself and command for an enabled current item; answers 1.
    int32_t finish();
    // The steps of a key press, each answering as the handler does.
    // Keypad minus (expanded true) or plus: the current item toggled when it is open or closed.
    int32_t toggleCurrentOpen(bool expanded);
    int32_t expandCurrentSubtree();
    // Scrolls a page up (direction 1) or down (-1).
    int32_t scrollPage(int32_t direction);
    int32_t moveAndFinish(FXTreeItem* item, uint32_t state);
    // Left closes an open item, else goes to its parent or previous sibling; right opens a
    // closed one, else goes to its first child or the item after its subtree.
    int32_t keyLeft(FXTreeItem* item, uint32_t state);
    int32_t keyRight(FXTreeItem* item, uint32_t state);
    // Return: double-clicked, and a command for an enabled item that is open or can activate.
    int32_t activateCurrent();
    // Space: the selection changed as the mode and modifiers say.
    int32_t selectByKey(FXTreeItem* item, uint32_t state);
    // A printable key extends the typed prefix and goes to the first item it starts.
    int32_t typeAhead(const FXEvent* event, FXTreeItem* item);
    // The item under a dragging or tracking pointer becomes current.
    void trackItem(FXTreeItem* item);
    // The item's selection becomes `selected`, redrawn and (with `notify`) told to the list
    // itself. Answers whether it changed.
    bool markItem(FXTreeItem* item, bool selected, bool notify);
    // Repaints the item and, where `notify`, sends it to the list itself with the message `type`.
    void showMark(FXTreeItem* item, bool notify, uint32_t type);
    // Expands or collapses the item and shows it: the rows are measured again where it has
    // children, else its box is repainted; a hot-tracking list, which draws every item expanded,
    // is left as it is.
    void setExpansion(FXTreeItem* item, bool expanded);
    // The shared pointer steps over this list's tip timer, grab point and hot tracking.
    FXListPointer pointer();
    // An item is its own entry for the shared selection steps.
    static FXTreeItem* entryOf(FXTreeItem* item) { return item; }
    void expandSubtree(FXTreeItem* item);
    void releaseImage(FXImage*& image);
    static void deleteSubtree(FXTreeItem* item);
    // Sets the colour and repaints when it changes.
    void changeColor(FXResourceRef& field, FXColor color);

    FXTreeItem* firstItem = nullptr;
    FXTreeItem* lastItem = nullptr;
    FXTreeItem* anchorItem = nullptr;
    FXTreeItem* currentItem = nullptr;
    FXTreeItem* extentItem = nullptr;
    FXTreeItem* cursorItem = nullptr;
    FXFont* font = nullptr;
    FXTreeListSortFunc sortFunc = nullptr;
    void* sortData = nullptr;
    FXResourceRef textColor;
    FXResourceRef selBackColor;
    FXResourceRef selTextColor;
    FXResourceRef inactiveSelBackColor;
    FXResourceRef inactiveSelTextColor;
    FXResourceRef lineColor;
    int32_t treeWidth = 0;
    int32_t treeHeight = 0;
    int32_t visible = 0;
    int32_t indent = 8;
    int32_t grabX = 0;
    int32_t grabY = 0;
    FXString lookup;
    FXTimer tipTimer;
    FXTimer lookupTimer;
    FXString help;
    bool pressedSelected = false;
    FXImage* boxImage = nullptr;
    FXImage* checkImage = nullptr;
    // Whether the check image came from the application (released through it) or was given.
    bool checkImageShared = false;
};
