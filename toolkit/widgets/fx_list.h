// FXList: a scrolling column of rows, one FXListItem (label, optional icon, user data) per row,
// all rows as high as the tallest item. It keeps a current item, an anchor and an extent for
// range selection, selects in one of four modes (extended, single, browse, multiple), follows
// the pointer in the tracking mode drop-down lists use, searches by a typed prefix, offers the
// label under the pointer as a tip, sorts with a replaceable comparison and starts drags of
// selected items.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/widgets/fx_item_state.h"
#include "toolkit/widgets/fx_search_flags.h"

class FXDC;
class FXFont;
class FXIcon;
class FXList;
class FXListPointer;
class FXStream;

// Selection modes: the option word masked with LIST_MASK_MODE.
inline constexpr uint32_t LIST_EXTENDEDSELECT = 0;
inline constexpr uint32_t LIST_SINGLESELECT = 0x100000;
inline constexpr uint32_t LIST_BROWSESELECT = 0x200000;
inline constexpr uint32_t LIST_MULTIPLESELECT = 0x300000;
inline constexpr uint32_t LIST_MASK_MODE = 0x300000;
// The current item follows the pointer; the release commits (drop-down lists).
inline constexpr uint32_t LIST_TRACKING = 0x800000;
inline constexpr uint32_t LIST_MASK = 0xB00000;

// Whether a label matches the text under the search flags (prefix, case-blind): the search
// of lists and trees.
bool fxlabelmatches(const FXString& label, const FXString& text, uint32_t flags);

// The list's timers.
inline constexpr uint32_t ID_LIST_TIPTIMER = 62;
inline constexpr uint32_t ID_LIST_LOOKUPTIMER = 63;

class FXListItem : public FXObject, public FXItemState<0x8> {
    FXDECLARE(FXListItem)
public:
    // State bits beside the shared ones.
    static constexpr uint32_t ICONOWNED = 0x10;

    FXListItem() = default;
    explicit FXListItem(const FXString& text, FXIcon* icon = nullptr, void* data = nullptr)
        : FXItemState(text, data), icon(icon) {}
    ~FXListItem() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    virtual void draw(const FXList* list, FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // 0 nothing, 1 the icon, 2 the label; item-relative coordinates.
    virtual int32_t hitItem(const FXList* list, int32_t x, int32_t y) const;
    virtual void setIcon(FXIcon* value) { icon = value; }
    virtual void setIconOwned(uint32_t owned) {
        state = (state & ~ICONOWNED) | (owned & ICONOWNED);
    }
    virtual int32_t getWidth(const FXList* list) const;
    virtual int32_t getHeight(const FXList* list) const;
    virtual void create();
    virtual void detach();
    virtual void destroy();

    FXIcon* getIcon() const { return icon; }

protected:
    FXIcon* icon = nullptr;

    friend class FXList;
};

// The comparison sortItems uses: negative, 0 or positive as the first item sorts before, with
// or after the second.
using FXListSortFunc = int32_t (*)(const FXListItem*, const FXListItem*);

class FXList : public FXScrollArea {
    FXDECLARE(FXList)
public:
    FXList(FXComposite* parent, int32_t nvis = 0, FXObject* target = nullptr, uint32_t selector = 0,
           uint32_t options = LIST_EXTENDEDSELECT, int32_t x = 0, int32_t y = 0, int32_t w = 0,
           int32_t h = 0);
    ~FXList() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    bool canFocus() const override { return true; }
    void setFocus() override;
    void killFocus() override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void recalc() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    // Makes the item for the operations that take text, icon and data.
    virtual FXListItem* createItem(const FXString& text, FXIcon* icon, void* data);

    int32_t getNumItems() const { return nitems; }
    int32_t getNumVisible() const { return visible; }
    void setNumVisible(int32_t rows);
    FXListItem* retrieveItem(int32_t index) const;
    int32_t insertItem(int32_t index, FXListItem* item, bool notify = false);
    int32_t insertItem(int32_t index, const FXString& text, FXIcon* icon = nullptr,
                       void* data = nullptr, bool notify = false);
    int32_t appendItem(FXListItem* item, bool notify = false);
    int32_t appendItem(const FXString& text, FXIcon* icon = nullptr, void* data = nullptr,
                       bool notify = false);
    int32_t prependItem(FXListItem* item, bool notify = false);
    int32_t prependItem(const FXString& text, FXIcon* icon = nullptr, void* data = nullptr,
                        bool notify = false);
    int32_t replaceItem(int32_t index, FXListItem* item, bool notify = false);
    int32_t replaceItem(int32_t index, const FXString& text, FXIcon* icon = nullptr,
                        void* data = nullptr, bool notify = false);
    void removeItem(int32_t index, bool notify = false);
    void clearItems(bool notify = false);
    void setItemText(int32_t index, const FXString& text);
    FXString getItemText(int32_t index) const;
    void setItemIcon(int32_t index, FXIcon* icon);
    FXIcon* getItemIcon(int32_t index) const;
    void setItemData(int32_t index, void* data);
    void* getItemData(int32_t index) const;
    bool isItemSelected(int32_t index) const;
    bool isItemEnabled(int32_t index) const;
    bool isItemCurrent(int32_t index) const { return index == current; }
    bool isItemVisible(int32_t index) const;
    bool enableItem(int32_t index);
    bool disableItem(int32_t index);
    bool selectItem(int32_t index, bool notify = false);
    bool deselectItem(int32_t index, bool notify = false);
    bool toggleItem(int32_t index, bool notify = false);
    bool killSelection(bool notify = false);
    bool extendSelection(int32_t index, bool notify = false);
    void setCurrentItem(int32_t index, bool notify = false);
    int32_t getCurrentItem() const { return current; }
    void setAnchorItem(int32_t index);
    int32_t getAnchorItem() const { return anchor; }
    int32_t getExtentItem() const { return extent; }
    int32_t getCursorItem() const { return cursor; }
    int32_t getNextSelectedItem(int32_t index = -1) const;
    int32_t getItemAt(int32_t y) const;
    int32_t hitItem(int32_t index, int32_t x, int32_t y) const;
    void makeItemVisible(int32_t index);
    void updateItem(int32_t index);
    int32_t findItem(const FXString& text, int32_t start = -1,
                     uint32_t flags = SEARCH_FORWARD | SEARCH_WRAP) const;
    void sortItems();
    void setSortFunc(FXListSortFunc function) { sortfunc = function; }
    FXListSortFunc getSortFunc() const { return sortfunc; }
    static int32_t compareAscending(const FXListItem* a, const FXListItem* b);
    static int32_t compareDescending(const FXListItem* a, const FXListItem* b);

    void setFont(FXFont* value);
    FXFont* getFont() const { return font; }
    void setTextColor(FXColor color);
    FXColor getTextColor() const { return textColor.color(); }
    void setSelBackColor(FXColor color);
    FXColor getSelBackColor() const { return selbackColor.color(); }
    void setSelTextColor(FXColor color);
    FXColor getSelTextColor() const { return seltextColor.color(); }
    void setListStyle(uint32_t style);
    uint32_t getListStyle() const { return getOptions() & LIST_MASK; }
    void setHelpText(const FXString& text) { help = text; }
    const FXString& getHelpText() const { return help; }
    const FXString& getLookup() const { return lookup; }
    // The cached widest item width and tallest item height.
    int32_t getListWidth() const { return listWidth; }
    int32_t getListHeight() const { return listHeight; }
    uint32_t getMode() const { return getOptions() & LIST_MASK_MODE; }

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoScroll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTipTimer(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLookupTimer(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onForwardToTarget(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntValue(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXList();

    void measureItems();
    // Sends the notification to the target with the list's message id.
    int32_t notifyTarget(uint32_t type, void* argument);
    // The selection steps after a cursor move by key (the *move* of the key table).
    void moveTo(int32_t index, uint32_t state);
    // Command to itself for an enabled current item; answers 1.
    int32_t finish();
    // The row under a dragging or tracking pointer becomes current (extending in extended mode).
    void trackRow(int32_t row);
    // The row's selection becomes `selected`, redrawn and (with `notify`) told to the target.
    // Answers whether it changed.
    bool markItem(int32_t index, bool selected, bool notify);
    // Deletes every item and the table that holds them: the list is left empty.
    void freeItems();
    // The shared pointer steps over this list's tip timer, grab point and tracking style.
    FXListPointer pointer();
    // The row of an index, null for none.
    auto entryOf() const {
        return [this](int32_t row) { return row >= 0 ? items[row] : nullptr; };
    }
    void checkIndex(int32_t index, const char* operation) const;

    FXListItem** items = nullptr;
    int32_t nitems = 0;
    int32_t anchor = -1;
    int32_t current = -1;
    int32_t extent = -1;
    int32_t cursor = -1;
    FXFont* font = nullptr;
    FXResourceRef textColor;
    FXResourceRef selbackColor;
    FXResourceRef seltextColor;
    int32_t listWidth = 1;
    int32_t listHeight = 1;
    int32_t visible = 0;
    FXString help;
    FXListSortFunc sortfunc = nullptr;
    int32_t grabx = 0;
    int32_t graby = 0;
    FXString lookup;
    FXTimer tiptimer;
    FXTimer lookuptimer;
    uint8_t state = 0;
};
