// FXQIconList: the program's list view over a browser model. It shows the browser's items in
// one of six view styles (a plain list, a detail table under a column header, large icons,
// thumbnails, tiles and the category look of the start page), in groups (FXQIconGroup) of
// items (FXQIconItem). The list keeps the columns in its header, one appearance record per
// style, a background image in the bottom-right corner, and the check box and expander
// pictures its groups and items draw. Keys, mouse, editing, sorting, grouping, menus and the
// settings keep the browser view's behaviour here.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "toolkit/paint/fx_color.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/browserview/fxq_browser_view.h"
#include "widgetlib/iconlist/fxq_header.h"

class FXDC;
class FXFont;
class FXIcon;
class FXImage;
class FXMenuPane;
class FXQIconGroup;
class FXQIconItem;
class FXQIconListEditFiled;

// List options, beside the browser view's.
inline constexpr uint32_t ICONLIST_SCROLL_ONLY = 0x00100000;
inline constexpr uint32_t ICONLIST_GROUP_CHECKS_FOLLOW = 0x00800000;
inline constexpr uint32_t ICONLIST_UNSORTED = 0x01000000;
inline constexpr uint32_t ICONLIST_GROUP_CHECKS = 0x04000000;
inline constexpr uint32_t ICONLIST_EXPANDABLE_GROUPS = 0x10000000;
inline constexpr uint32_t ICONLIST_FOCUS_SELECTS = 0x20000000;
inline constexpr uint32_t ICONLIST_DEFAULT_COLUMNS = 0x40000000;

// Bits of the list's flag word.
inline constexpr uint32_t ICONLIST_FORMATTED = 0x2;
inline constexpr uint32_t ICONLIST_FLAG4 = 0x4;
inline constexpr uint32_t ICONLIST_GROUP_BY_PARENT = 0x8;
inline constexpr uint32_t ICONLIST_GROUPING = 0x10;

class FXQIconList : public FXQBrowserView {
    FXDECLARE(FXQIconList)
public:
    enum ViewStyle : int32_t {
        VIEW_LIST = 1,
        VIEW_DETAILS = 2,
        VIEW_ICONS = 3,
        VIEW_THUMBNAILS = 4,
        VIEW_TILES = 5,
        VIEW_CATEGORY = 6,
    };
    enum {
        ID_HEADER = 70,
        ID_VIEW_FIRST = 71,  // 71 to 76: the view styles
        ID_SORT_FIRST = 77,  // 77 + key
        ID_GROUP_FIRST = 1078,
        ID_SORT_POPUP = 2079,
        ID_CHOOSE_COLUMNS = 2080,
        ID_SELECT_ALL = 2081,
        ID_DESELECT_ALL = 2082,
        ID_REFRESH = 2083,
        ID_TOGGLE_EXPANSION = 2084,
        ID_EDITOR = 2085,
        ID_COMMIT_EDIT = 2086,
    };
    static constexpr int32_t COLUMN_KEY_NAME = 0;
    static constexpr int32_t COLUMN_KEY_DETAILS = 0x7FFFFFFE;
    static constexpr int32_t COLUMN_KEY_CHECK = 0x7FFFFFFF;
    static constexpr int32_t NO_GROUP_KEY = 0x7FFFFFFF;

    // A column of the list; every header item owns a copy (FXQHeaderItem).
    using Column = FXQIconListColumn;

    // Colour roles of a style record.
    enum ColorRole : int32_t {
        COLOR_BACK = 0,
        COLOR_TEXT = 1,
        COLOR_CAPTION = 2,
        COLOR_SEL_BACK_FOCUS = 3,
        COLOR_SEL_BACK = 4,
        COLOR_SEL_TEXT_FOCUS = 5,
        COLOR_SEL_TEXT = 6,
        COLOR_EDIT_SEL_BACK = 7,
        COLOR_EDIT_SEL_TEXT = 8,
        COLOR_DISABLED_TEXT = 9,
    };
    struct Style {
        FXFont* font = nullptr;
        FXFont* boldFont = nullptr;
        FXColor colors[10] = {};
        int32_t columns = 0;    // item columns per row in TILES and CATEGORY, 0 = as many as fit
        int32_t tileChars = 0;  // tile width in widths of "x", 0 = 196 pixels
        FXString caption;       // the style's context-menu text, empty = the default
    };

    FXQIconList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                uint32_t options);
    ~FXQIconList() override;

    // ---- the list's own virtual operations ----
    virtual bool fillSortMenu(FXMenuPane* pane);
    virtual bool fillGroupMenu(FXMenuPane* pane);
    virtual bool initColumns(Column& column);
    virtual bool hasHighlightImage();
    virtual void setSortKey(int32_t key, int32_t direction);
    virtual void setGroupKey(int32_t key);
    virtual void addDefaultColumns();
    // Cell size and group places for the viewport (see layout).
    virtual void recalcItems();
    virtual void sortByKey(int32_t key);
    virtual void sortByColumn(Column* column);
    virtual void setGroupByColumn(int32_t key);
    virtual void updateGroupCheck(FXQIconGroup* group);
    // 0 none, 1 all, 2 some of the group's items checked.
    virtual int32_t getGroupCheck(FXQIconGroup* group);
    virtual void setViewStyleByName(const FXString& name);
    virtual FXString getViewStyleName(int32_t style);

    // ---- overrides ----
    void create() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void setBackColor(FXColor color) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;
    FXQTerminal* findItemAt(int32_t x, int32_t y) override;
    bool hasBackgroundImage() override;
    void drawBackground(FXDC* dc, const FXQRect& r) override;
    void makeVisible(FXQTerminal* object) override;
    void recalcItems(bool all) override;
    FXQBrowserViewGroup* createGroup(int32_t groupId, const FXQBrowserItem* item) override;
    // A new group follows its browser item: the box its check (with group check boxes), the
    // caption its title and the icon its small icon; expandable groups start expanded.
    void addGroup(FXQBrowserViewGroup* group) override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    // The browser view's refresh, then the item's name and icons from the browser.
    void updateItem(FXQBrowserViewItem* item) override;
    bool isAutoSort() override;
    // Shows the check column when the browser has check boxes, then the browser view's
    // refresh; after a rebuild the group boxes follow their items.
    void sendUpdate(uint32_t mask) override;
    // An item's menu is the browser's; the background's offers the view styles, sorting,
    // grouping, the column chooser and a refresh. Flag bit 1 puts the styles in a sub-menu.
    bool fillContextMenu(FXMenuPane* menu, const FXQBrowserItem* item, uint32_t flags) override;
    // Groups in the order of their first items on the group column; 0 when grouping is not
    // allowed or a group is empty.
    int32_t compareGroups(FXQBrowserViewGroup* a, FXQBrowserViewGroup* b) override;
    // Orders two view items by the column with that key: the check marks, the model order, the
    // cells' numbers or their case-folded texts; -1, 0 or 1.
    int32_t compareItems(FXQTerminal* a, FXQTerminal* b, int32_t key) override;
    // While sorting, every item's key on the sort column is made once (its text folded, its
    // number parsed), and the comparisons of the sort read them.
    void sortStarting() override;
    void sortEnded() override;
    // Sorts the group's prepared keys (the same comparison as compareItems, without reaching
    // each item at every step) and puts the items in their order. A derived list that compares
    // otherwise overrides compareItems and this, calling FXQBrowserView's.
    void sortGroupItems(FXQBrowserViewGroup* group) override;
    // What an item is compared by on one column.
    struct SortKey {
        const FXQTerminal* item = nullptr;
        // The check and model-order columns compare browser items; without one, nothing.
        bool known = false;
        int64_t order = 0;  // the check state or the model order number
        bool isNumber = false;
        double number = 0;
        icu::UnicodeString folded;  // the cell's text, case-folded
    };
    SortKey makeSortKey(const FXQTerminal* item, int32_t key, uint32_t flags);
    // The view style, column order and visibility, sort and group columns in the list's
    // settings section; nothing without a settings key.
    void saveSettings() override;
    bool loadSettings() override;

    // ---- grouping ----
    // Grouping is allowed and a group column is chosen.
    bool isGrouped() const;
    // The key of the group whose first item equals the item on the group column, a new key
    // (the number of groups) when none does; NO_GROUP_KEY when not grouped or the item is not
    // listed.
    int32_t getGroupKey(const FXQBrowserItem* item);
    // Moves the items of the ungrouped group into the groups of their keys, making the
    // missing ones, captioned and iconed by the item's cell of the group column.
    void regroupItems();
    // Groups by the column with that key: the old group column is shown again when grouping
    // had hidden it, the new one hidden (or marked when already hidden).
    void setGroupColumn(int32_t key);

    // ---- view styles ----
    void setViewStyle(int32_t style, bool notify);
    int32_t getViewStyle() const { return viewStyle; }
    // The arrangement class of the style: 0 small icons, 1 large, 2 huge.
    int32_t getIconSizeIndex() const;
    void addViewStyle(int32_t style);
    void clearViewStyles() { allowedStyles.clear(); }
    void removeViewStyle(int32_t style);
    const std::vector<int32_t>& getAllowedStyles() const { return allowedStyles; }
    void setStyle(int32_t style, const Style& record);
    const Style& getStyle(int32_t style) const;
    // The appearance in force.
    const Style& getActiveStyle() const { return style; }
    const Style& getBaseStyle() const { return baseStyle; }
    FXFont* getFont() const { return style.font; }
    FXFont* getBoldFont() const { return style.boldFont; }
    FXColor getStyleColor(int32_t index) const { return style.colors[index]; }
    void setStyleColor(int32_t index, FXColor color);

    // ---- columns ----
    FXQHeader* getHeader() const { return header; }
    void addColumn(int32_t key);
    // The header item's offset and shown width of the column with that key; 0 for a hidden
    // column or a key without a column.
    int32_t getColumnOffset(int32_t key) const;
    int32_t getColumnWidth(int32_t key) const;
    // Measures the columns' content widths and fits the stretchable ones to the viewport.
    void measureColumns();
    void fitColumns();
    int32_t getLastFitWidth() const { return lastFitWidth; }

    // ---- images ----
    void setBackgroundImage(FXImage* image);
    FXImage* getBackgroundImage() const { return backImage; }
    void setHighlightImage(FXImage* image);
    FXImage* getHighlightImage() const { return highlightImage; }
    FXImage* getCheckImage() const { return checkImage; }
    FXImage* getExpanderImage() const { return expanderImage; }
    FXRectangle getBackImageRect() const { return backImageRect; }
    // How often the opaque copy of an alpha background was composed.
    int32_t getBackImageCompositions() const { return backImageCompositions; }

    // ---- cells ----
    int32_t getItemWidth();
    int32_t getItemHeight();
    int32_t getCellWidth() const { return itemWidth; }
    int32_t getCellHeight() const { return itemHeight; }
    // The viewport width less a shown vertical scroll bar.
    int32_t getVisibleWidth();
    int32_t getHeaderHeight();

    // ---- flags ----
    void setFormattedText(bool on);
    bool isFormattedText() const { return (listFlags & ICONLIST_FORMATTED) != 0; }
    void setFlag4(bool on);
    bool isFlag4() const { return (listFlags & ICONLIST_FLAG4) != 0; }
    void setGroupByParent(bool on);
    bool groupsByParent() const { return (listFlags & ICONLIST_GROUP_BY_PARENT) != 0; }
    void setGroupingEnabled(bool on);
    bool isGroupingEnabled() const { return (listFlags & ICONLIST_GROUPING) != 0; }
    uint32_t getListFlags() const { return listFlags; }

    FXQBrowserViewItem* getHotItem() const { return hotItem; }
    void clearHotItem(const FXQBrowserViewItem* item) {
        if (hotItem == item) {
            hotItem = nullptr;
        }
    }
    FXQIconListEditFiled* getEditor() const { return editor; }
    bool isEditing() const { return (editState & 1) != 0; }
    const FXQBrowserItem* getEditItem() const { return editItem; }
    int32_t getEditColumn() const { return editColumn; }
    // Whether the root container is frozen by a running group animation.
    bool isFrozen() const;

    // Header messages: a column resized, shown or hidden, the sort arrows.
    int32_t onHeaderChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHeaderInserted(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHeaderDeleted(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdHeader(FXObject* sender, FXSelector selector, void* argument);
    // A group animation began (freeze the scroll bars) or ended.
    int32_t onAnimationStarted(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAnimationEnded(FXObject* sender, FXSelector selector, void* argument);
    // Sorting and grouping by a column from the menus (ids ID_SORT_FIRST and ID_GROUP_FIRST
    // plus the column key), and the sort pop-up under the sender.
    int32_t onCmdSortBy(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGroupBy(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSortPopup(FXObject* sender, FXSelector selector, void* argument);
    // Toggles a group's expansion with animation (the data is the group).
    int32_t onCmdToggleExpansion(FXObject* sender, FXSelector selector, void* argument);
    // The marks of the menu entries: the radio mark of the view style and of the sort column,
    // the check mark of the group column; select and deselect all are always available.
    int32_t onUpdViewStyle(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdSortBy(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdGroupBy(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdAlways(FXObject* sender, FXSelector selector, void* argument);
    // A header click (the data is the column index) sorts by a sortable column.
    int32_t onCmdHeaderClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdViewStyle(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSelectAll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDeselectAll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRefresh(FXObject* sender, FXSelector selector, void* argument);
    // Runs the column chooser over the header, then lays the changed columns out.
    int32_t onCmdChooseColumns(FXObject* sender, FXSelector selector, void* argument);

    // ---- keys and editing ----
    // Opens the editor over the item's cell of that column, with the cell's text; nothing
    // while the editor is open or when the item is not shown by an icon item of the list.
    void beginEdit(const FXQBrowserItem* item, int32_t columnKey);
    // Closes the editor. With accept the text is committed (ID_COMMIT_EDIT) when the edited
    // item is still listed; else it is dropped.
    void endEdit(bool accept);
    // Forgets the hot item before the groups and items go.
    void clearItems() override;
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    // While editing, a click in the list or the focus coming to it closes the editor and
    // keeps the text.
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusSelf(FXObject* sender, FXSelector selector, void* argument);
    // The editor moved or resized, or its text changed.
    int32_t onEditorConfigure(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEditorChanged(FXObject* sender, FXSelector selector, void* argument);
    // The editor's text for the view item (the data): kept when it differs and the target
    // takes the SEL_CHANGED that tells it; given back otherwise.
    int32_t onCmdCommitEdit(FXObject* sender, FXSelector selector, void* argument);
    // The browser deleted an item: an editor open on it closes without a commit, and neither
    // the hot item nor the current view item stays on the view object that goes.
    int32_t onItemDeleted(FXObject* sender, FXSelector selector, void* argument);
    // ---- hover, focus and group checks ----
    // The list or its editor has the focus, the item is the browser's current item and the
    // list is not scroll-only.
    bool isItemFocused(const FXQBrowserItem* item) override;
    // Category hover: the enabled item under the pointer becomes hot, current and selected,
    // with the hand cursor; over nothing the hot item goes and the arrow comes back.
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    // The current item's label grows while the list has the focus, and shrinks without it.
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    // No tips in the category style; its help is the hot item's.
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);
    // In the category style one click opens: it goes on as a double click.
    int32_t onClicked(FXObject* sender, FXSelector selector, void* argument);
    // The browser's selection of the current item grows or shrinks its label.
    int32_t onItemSet(FXObject* sender, FXSelector selector, void* argument);
    int32_t onItemUnset(FXObject* sender, FXSelector selector, void* argument);
    // A group's box toggled (its items follow), an item's check changed (its group's box
    // follows), a group's box set or cleared, an item or a group clicked.
    int32_t onCmdToggleGroupCheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdItemCheckChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGroupChecked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGroupUnchecked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdActivateItem(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdActivateGroup(FXObject* sender, FXSelector selector, void* argument);
    // A new screen mode or changed resources: the check box and expander pictures again.
    int32_t onDisplayChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onResourcesChanged(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQIconList();

    // The key made for the item at the start of the sort, or null.
    const SortKey* preparedKey(const FXQTerminal* item) const;

    // The opaque copy of the background image, composed once after a change.
    FXImage* backgroundCopy();
    void dropBackgroundCopy();
    void makeImages();
    // Places the open editor over its cell's text, or hides it.
    void placeEditor();
    void markDirty();
    // Before a view item or a group goes: the current view item and the hot item must not
    // stay on it (or, for a group, on one of its items).
    void forget(FXQTerminal* object);
    // The keyboard's moves: the content by (dx, dy), clamped to the bars' ranges; the item
    // a page below or above the current one (null when there is none to go to).
    void scrollBy(int32_t dx, int32_t dy);
    FXQBrowserViewItem* pageDownItem();
    FXQBrowserViewItem* pageUpItem();
    // The steps of a key press, each answering as the handler does. With the label editor open:
    // Return and Escape close it, Tab closes it keeping the text and answers -1 (the key goes
    // on), the rest go to the editor.
    int32_t editorKey(uint32_t key, FXObject* sender, FXSelector selector, void* argument);
    // Delete and Insert: the properties handler's command on the browser's current item.
    int32_t propertiesKey(uint32_t command);
    int32_t sidewaysKey(uint32_t key, uint32_t state);
    int32_t verticalKey(uint32_t key, uint32_t state);
    int32_t pageKey(uint32_t key, uint32_t state);
    int32_t homeEndKey(uint32_t key, uint32_t state);
    int32_t activateKey();
    int32_t spaceKey(uint32_t state);
    // The item a key chose (none: nothing) becomes the selection; answers 1.
    int32_t chooseByKey(FXQBrowserViewItem* chosen, uint32_t key, uint32_t state);
    // The position of a group's first item (or of the next group's), end for anything else.
    iterator positionAfterCaption(const FXQTerminal* object) const;

    // ---- hover, focus and group checks ----
    // The old current item's label shrinks, the new one's grows.
    void moveFocusTo(FXQTerminal* object) override;
    // Whether labels grow in the view style in force (the icon styles).
    bool growsLabels() const;
    // An item back to its cell's size, or grown to its whole label at the cell's width.
    void shrinkLabel(FXQTerminal* object);
    void growLabel(FXQTerminal* object);
    // Both cursors of the list to the application's stock cursor of that index.
    void setListCursors(uint32_t index);
    // The pictures made again, and created when the list is.
    void renewImages();

    FXQHeader* header = nullptr;
    int32_t itemWidth = 0;
    int32_t itemHeight = 0;
    FXImage* backImage = nullptr;
    FXImage* highlightImage = nullptr;
    FXImage* backImageCopy = nullptr;
    FXRectangle backImageRect{0, 0, 0, 0};
    int32_t viewStyle = 0;
    std::vector<int32_t> allowedStyles;
    int32_t lastFitWidth = 0;
    std::map<int32_t, Style> styleMap;
    Style baseStyle;
    Style style;
    FXQBrowserViewItem* hotItem = nullptr;
    FXImage* checkImage = nullptr;
    FXImage* expanderImage = nullptr;
    FXMenuPane* sortMenu = nullptr;
    FXQIconListEditFiled* editor = nullptr;
    FXQBrowserItem* editItem = nullptr;
    int32_t editColumn = 0;
    uint32_t editState = 0;
    uint32_t listFlags = 0;
    // Layout state: the cell size and group places need computing; the columns are to be fitted
    // at the next layout.
    bool dirty = true;
    bool fitPending = true;
    bool createdOnce = false;
    int32_t backImageCompositions = 0;
    // The sort column's keys of the items during a sort.
    std::vector<SortKey> sortKeys;
    int32_t sortKeysColumn = 0;
    uint32_t sortKeysFlags = 0;
    bool sortKeysReady = false;
};
