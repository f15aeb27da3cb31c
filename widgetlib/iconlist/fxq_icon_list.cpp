// FXQIconList: construction, the view styles and their appearance records, the columns, the
// images and the flag word. Layout and painting are in fxq_icon_list_layout.cpp.
#include "widgetlib/iconlist/fxq_icon_list.h"

#include <string>

#include "processor/nls/catalog_text.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list_edit_filed.h"

namespace {

// Catalog messages of the standard columns.
constexpr uint32_t kMsgName = 825;
constexpr uint32_t kMsgDetails = 824;

// Header options: buttons and tracking, or tracking only for an unsorted list.
constexpr uint32_t kHeaderOptions = 0x28400;
constexpr uint32_t kHeaderOptionsUnsorted = 0x20400;

// Image options of the two pictures: opaque blending, and three frames for the expander.
constexpr uint32_t kCheckImageOptions = 16;
constexpr uint32_t kExpanderImageOptions = 24;

// The category look's colours.
constexpr FXColor kCategoryBack = 0xFFD67563;
constexpr FXColor kCategoryCaption = 0xFFF5DFD6;
constexpr FXColor kCategoryDisabled = 0xFFC8C8C8;
constexpr FXColor kWhite = 0xFFFFFFFF;
constexpr FXColor kEditSelBack = 0xFF606060;

// The menu commands' radio option.
constexpr uint32_t kMenuRadio = 0x4000000;

// Ranges include both ends, so the ids must keep their order: view styles, then sort, then group,
// then ID_SORT_POPUP. A sort or group id is its range's first id plus a column key. An id inserted
// within a range would be taken for a column.
const FXMapEntry FXQIconListMap[] = {
    FXMAPFUNC(SEL_CHANGED, FXQIconList::ID_HEADER, FXQIconList::onHeaderChanged),
    FXMAPFUNC(SEL_INSERTED, FXQIconList::ID_HEADER, FXQIconList::onHeaderInserted),
    FXMAPFUNC(SEL_DELETED, FXQIconList::ID_HEADER, FXQIconList::onHeaderDeleted),
    FXMAPFUNC(SEL_UPDATE, FXQIconList::ID_HEADER, FXQIconList::onUpdHeader),
    FXMAPFUNC(SEL_COLLAPSED, 0, FXQIconList::onAnimationStarted),
    FXMAPFUNC(SEL_EXPANDED, 0, FXQIconList::onAnimationEnded),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_TOGGLE_EXPANSION, FXQIconList::onCmdToggleExpansion),
    FXMAPFUNCS(SEL_COMMAND, FXQIconList::ID_SORT_FIRST, FXQIconList::ID_GROUP_FIRST - 1,
               FXQIconList::onCmdSortBy),
    FXMAPFUNCS(SEL_COMMAND, FXQIconList::ID_GROUP_FIRST, FXQIconList::ID_SORT_POPUP - 1,
               FXQIconList::onCmdGroupBy),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_SORT_POPUP, FXQIconList::onCmdSortPopup),
    // keys and editing
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXQIconList::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXQIconList::onKeyRelease),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXQIconList::onLeftBtnPress),
    FXMAPFUNC(SEL_FOCUS_SELF, 0, FXQIconList::onFocusSelf),
    FXMAPFUNC(SEL_CONFIGURE, FXQIconList::ID_EDITOR, FXQIconList::onEditorConfigure),
    FXMAPFUNC(SEL_CHANGED, FXQIconList::ID_EDITOR, FXQIconList::onEditorChanged),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_COMMIT_EDIT, FXQIconList::onCmdCommitEdit),
    FXMAPFUNC(SEL_DELETED, FXQDocument::ID_REFRESH, FXQIconList::onItemDeleted),
    // hover, focus and group checks
    FXMAPFUNC(SEL_MOTION, 0, FXQIconList::onMotion),
    FXMAPFUNC(SEL_LEAVE, 0, FXQIconList::onLeave),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXQIconList::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXQIconList::onFocusOut),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXQIconList::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXQIconList::onQueryHelp),
    FXMAPFUNC(SEL_CLICKED, 0, FXQIconList::onClicked),
    FXMAPFUNC(SEL_SELECTED, FXQDocument::ID_REFRESH, FXQIconList::onItemSet),
    FXMAPFUNC(SEL_DESELECTED, FXQDocument::ID_REFRESH, FXQIconList::onItemUnset),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_TOGGLE_GROUP_CHECK, FXQIconList::onCmdToggleGroupCheck),
    FXMAPFUNCS(SEL_COMMAND, FXQIconList::ID_ITEM_CHECKED, FXQIconList::ID_ITEM_UNCHECKED,
               FXQIconList::onCmdItemCheckChanged),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_GROUP_CHECKED, FXQIconList::onCmdGroupChecked),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_GROUP_UNCHECKED, FXQIconList::onCmdGroupUnchecked),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_ACTIVATE_ITEM, FXQIconList::onCmdActivateItem),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_ACTIVATE_GROUP, FXQIconList::onCmdActivateGroup),
    FXMAPFUNC(SEL_DISPLAY_CHANGED, 0, FXQIconList::onDisplayChanged),
    FXMAPFUNC(SEL_RESOURCES_CHANGED, 0, FXQIconList::onResourcesChanged),
    // menus, commands and the chooser
    FXMAPFUNCS(SEL_UPDATE, FXQIconList::ID_VIEW_FIRST, FXQIconList::ID_SORT_FIRST - 1,
               FXQIconList::onUpdViewStyle),
    FXMAPFUNCS(SEL_UPDATE, FXQIconList::ID_SORT_FIRST, FXQIconList::ID_GROUP_FIRST - 1,
               FXQIconList::onUpdSortBy),
    FXMAPFUNCS(SEL_UPDATE, FXQIconList::ID_GROUP_FIRST, FXQIconList::ID_SORT_POPUP - 1,
               FXQIconList::onUpdGroupBy),
    FXMAPFUNCS(SEL_UPDATE, FXQIconList::ID_SELECT_ALL, FXQIconList::ID_DESELECT_ALL,
               FXQIconList::onUpdAlways),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_HEADER, FXQIconList::onCmdHeaderClicked),
    FXMAPFUNCS(SEL_COMMAND, FXQIconList::ID_VIEW_FIRST, FXQIconList::ID_SORT_FIRST - 1,
               FXQIconList::onCmdViewStyle),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_CHOOSE_COLUMNS, FXQIconList::onCmdChooseColumns),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_SELECT_ALL, FXQIconList::onCmdSelectAll),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_DESELECT_ALL, FXQIconList::onCmdDeselectAll),
    FXMAPFUNC(SEL_COMMAND, FXQIconList::ID_REFRESH, FXQIconList::onCmdRefresh),
};

// Takes the reference's value as the font's address without checking it; create() tests each font
// for null before use. The list does not own these fonts and its destructor leaves them alone.
FXFont* FontOf(const FXResourceRef& ref) {
    return reinterpret_cast<FXFont*>(ref.value());
}

}  // namespace

FXIMPLEMENT(FXQIconList, FXQBrowserView, FXQIconListMap, ARRAYNUMBER(FXQIconListMap))

FXQIconList::FXQIconList() = default;

FXQIconList::FXQIconList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& model,
                         uint32_t options)
    : FXQBrowserView(parent, model, options) {
    // Runs before the header exists, so nothing reached from here may use it.
    setGroupKey(NO_GROUP_KEY);
    FXApp* app = getApp();
    baseStyle.font = FontOf(app->getNormalFont());
    baseStyle.boldFont = FontOf(app->getBoldFont());
    const FXColor back = app->getBackColor();
    const FXColor fore = app->getForeColor();
    baseStyle.colors[COLOR_BACK] = back;
    baseStyle.colors[COLOR_TEXT] = fore;
    baseStyle.colors[COLOR_CAPTION] = fore;
    baseStyle.colors[COLOR_SEL_BACK_FOCUS] = app->getSelbackColor();
    baseStyle.colors[COLOR_SEL_BACK] = app->getBaseColor();
    baseStyle.colors[COLOR_SEL_TEXT_FOCUS] = app->getSelforeColor();
    // A selection without focus keeps the ordinary text colour and changes only its background, to
    // the application's base colour.
    baseStyle.colors[COLOR_SEL_TEXT] = fore;
    baseStyle.colors[COLOR_EDIT_SEL_BACK] = kEditSelBack;
    baseStyle.colors[COLOR_EDIT_SEL_TEXT] = kWhite;
    baseStyle.colors[COLOR_DISABLED_TEXT] = app->getColor(FX_COLOR_GRAYEDTEXT).color();
    // The window's own setter is named because the list's setBackColor would also go through
    // setStyleColor, while style has not been filled yet.
    FXWindow::setBackColor(back);
    // style is a working copy of the current view style's record. It is copied only once baseStyle
    // is complete, and the same holds for the category record below.
    style = baseStyle;

    // Starts from baseStyle, so the editor's selection colours carry over. The three backgrounds
    // are the same and so are the three text colours, which means a selected item differs neither
    // in fill nor in text colour.
    Style category = baseStyle;
    category.font = baseStyle.boldFont;
    category.colors[COLOR_BACK] = kCategoryBack;
    category.colors[COLOR_SEL_BACK_FOCUS] = kCategoryBack;
    category.colors[COLOR_SEL_BACK] = kCategoryBack;
    category.colors[COLOR_TEXT] = kWhite;
    category.colors[COLOR_SEL_TEXT_FOCUS] = kWhite;
    category.colors[COLOR_SEL_TEXT] = kWhite;
    category.colors[COLOR_CAPTION] = kCategoryCaption;
    category.colors[COLOR_DISABLED_TEXT] = kCategoryDisabled;
    category.columns = 0;
    category.tileChars = 0;
    // The only record made here. A style without one falls back to baseStyle in setViewStyle and
    // getStyle.
    styleMap[VIEW_CATEGORY] = category;

    makeImages();
    // The header's target is the list itself, so its changes come back through the ID_HEADER
    // entries of the message map. It starts hidden, as does the editor below, which reports with
    // ID_EDITOR.
    header =
        new FXQHeader(this, this, ID_HEADER,
                      (options & ICONLIST_UNSORTED) != 0 ? kHeaderOptionsUnsorted : kHeaderOptions,
                      0, 0, 0, 0, 2, 2, 2, 2);
    header->hide();
    editor = new FXQIconListEditFiled(this, this, ID_EDITOR);
    editor->hide();
}

FXQIconList::~FXQIconList() {
    delete sortMenu;
    sortMenu = nullptr;
    // The two pictures belong to the application's shared image cache.
    checkImage = nullptr;
    expanderImage = nullptr;
    // Has to run while backImage still holds its value, because the copy is deleted only if it
    // differs from that image. backImage is not deleted here, and hotItem is only cleared, whereas
    // editItem belongs to the list.
    dropBackgroundCopy();
    delete editItem;
    editItem = nullptr;
    hotItem = nullptr;
}

void FXQIconList::makeImages() {
    // Made once per application through its shared image cache, which owns them.
    FXApp* app = getApp();
    checkImage =
        app->getImageByData(fxIconListCheckArt.data, fxIconListCheckArt.size, kCheckImageOptions);
    expanderImage = app->getImageByData(fxIconListExpanderArt.data, fxIconListExpanderArt.size,
                                        kExpanderImageOptions);
}

void FXQIconList::create() {
    // A second call does nothing at all, so the default columns and the settings are handled once.
    if (createdOnce) {
        return;
    }
    createdOnce = true;
    // style may hold other fonts than baseStyle, for example after the category style was chosen
    // before creation, so both records are gone through.
    for (FXFont* font : {baseStyle.font, baseStyle.boldFont, style.font, style.boldFont}) {
        if (font != nullptr) {
            font->create();
        }
    }
    if (checkImage != nullptr) {
        checkImage->create();
    }
    if (expanderImage != nullptr) {
        expanderImage->create();
    }
    if (backImage != nullptr) {
        backImage->create();
    }
    if (highlightImage != nullptr) {
        highlightImage->create();
    }
    FXQBrowserView::create();
    addDefaultColumns();
    // Read again now that the columns exist: the window's create read it before them.
    loadSettings();
}

// ---- the list's own operations ----

namespace {

// A menu command names its column by id (first + key): a key past the range has no command,
// which would otherwise land on another command's id.
bool HasMenuId(int32_t key) {
    // With 100 ids between the two firsts, for example, keys 0 to 99 would pass; key 100 would
    // already be the first group command.
    return key >= 0 && key <= FXQIconList::ID_GROUP_FIRST - FXQIconList::ID_SORT_FIRST - 1;
}

}  // namespace

// Entries follow the header's order. The answer is true even if no column qualified and the pane
// stayed empty.
bool FXQIconList::fillSortMenu(FXMenuPane* pane) {
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        const Column* column = header->getItemColumn(i);
        if ((column->flags & COLUMN_SORTABLE) != 0 && (column->flags & COLUMN_NO_SORT_MENU) == 0 &&
            HasMenuId(column->key)) {
            // The pane is the command's parent, and the list is its target. The id leads to
            // onCmdSortBy when chosen and to onUpdSortBy for its state.
            new FXMenuCommand(pane, column->title, nullptr, this,
                              static_cast<uint32_t>(ID_SORT_FIRST + column->key), kMenuRadio);
        }
    }
    return true;
}

bool FXQIconList::fillGroupMenu(FXMenuPane* pane) {
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        const Column* column = header->getItemColumn(i);
        // Grouping needs both flags. COLUMN_NO_SORT_MENU is not looked at, so a column kept out of
        // the sort menu can still be offered here.
        if ((column->flags & COLUMN_SORTABLE) != 0 && (column->flags & COLUMN_GROUPABLE) != 0 &&
            HasMenuId(column->key)) {
            new FXMenuCommand(pane, column->title, nullptr, this,
                              static_cast<uint32_t>(ID_GROUP_FIRST + column->key), kMenuRadio);
        }
    }
    return true;
}

// Fills in the standard columns by key and merges their flags into those the caller has set.
// Another key keeps its title and flags and still gets true, so addColumn appends it; false would
// make addColumn drop the column.
bool FXQIconList::initColumns(Column& column) {
    column.icon = nullptr;
    switch (column.key) {
        case COLUMN_KEY_NAME:
            column.title = FXString(Processor::CatalogText(kMsgName));
            column.name = FXString("NAME", nullptr);
            column.flags |= 0x10920;
            break;
        case COLUMN_KEY_DETAILS:
            column.title = FXString(Processor::CatalogText(kMsgDetails));
            column.name = FXString("DETAILS", nullptr);
            column.flags |= 0x820;
            break;
        case COLUMN_KEY_CHECK:
            column.title = FXString();
            column.name = FXString("CHECK", nullptr);
            // The check column is hidden unless the caller set COLUMN_GROUP_HIDDEN. The test reads
            // the caller's flags, before the fixed ones are merged in below.
            if ((column.flags & COLUMN_GROUP_HIDDEN) == 0) {
                column.flags |= COLUMN_HIDDEN;
            }
            column.flags |= 0x3924;
            break;
        default:
            break;
    }
    return true;
}

bool FXQIconList::hasHighlightImage() {
    return highlightImage != nullptr;
}

void FXQIconList::setSortKey(int32_t key, int32_t direction) {
    setSortColumn(key, direction);
}

void FXQIconList::setGroupKey(int32_t key) {
    FXQBrowserView::setGroupColumn(key);
}

void FXQIconList::addDefaultColumns() {
    if ((getOptions() & ICONLIST_DEFAULT_COLUMNS) == 0) {
        return;
    }
    addColumn(COLUMN_KEY_NAME);
    addColumn(COLUMN_KEY_DETAILS);
}

void FXQIconList::sortByKey(int32_t key) {
    // A key that is not in the header is ignored and the present sort order stays.
    const int32_t index = header->findColumn(key);
    if (index >= 0) {
        sortByColumn(header->getItemColumn(index));
    }
}

void FXQIconList::setGroupByColumn(int32_t key) {
    setGroupColumn(key);
}

void FXQIconList::setViewStyleByName(const FXString& name) {
    // Only the styles offered by addViewStyle are searched, so a valid name that was not added
    // changes nothing. The return right after setViewStyle matters: the target is notified there
    // and may change allowedStyles, which would upset a loop that went on.
    for (const int32_t s : allowedStyles) {
        if (getViewStyleName(s) == name) {
            setViewStyle(s, true);
            return;
        }
    }
}

FXString FXQIconList::getViewStyleName(int32_t value) {
    static const char* const kNames[] = {"LIST",       "DETAILS", "ICONS",
                                         "THUMBNAILS", "TILES",   "CATEGORY"};
    // Names are indexed by value - 1, so their order must follow the style values: 3 gives
    // "ICONS". These are fixed identifiers, not catalog texts, and a value outside the range gives
    // an empty string.
    if (value < VIEW_LIST || value > VIEW_CATEGORY) {
        return FXString();
    }
    return FXString(kNames[value - 1], nullptr);
}

// ---- overrides of the browser view ----

// A group of a key, or of a list that groups by parent, stands for the item's parent folder;
// while grouped by a column, its caption is the key until regroupItems names it.
FXQBrowserViewGroup* FXQIconList::createGroup(int32_t groupId, const FXQBrowserItem* item) {
    FXQBrowserItem* parentItem = nullptr;
    if (item != nullptr && (groupsByParent() || groupId != NO_GROUP_KEY)) {
        parentItem = item->getParent();
    }
    auto* group = new FXQIconGroup(this, groupId, parentItem);
    if (groupId != NO_GROUP_KEY && isGrouped()) {
        group->setCaption(FXString(std::to_string(groupId).c_str(), nullptr));
    }
    if ((getOptions() & ICONLIST_EXPANDABLE_GROUPS) != 0) {
        // 0 is the state onCmdToggleExpansion passes to open a collapsed group, so expandable
        // groups start open.
        group->setExpanded(0, false);
    }
    return group;
}

FXQBrowserViewItem* FXQIconList::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    // updateItem casts back to this class and does nothing further for a view item of another one.
    return new FXQIconItem(group, item);
}

void FXQIconList::updateItem(FXQBrowserViewItem* viewItem) {
    FXQBrowserView::updateItem(viewItem);
    auto* item = dynamic_cast<FXQIconItem*>(viewItem);
    if (item == nullptr || item->getItem() == nullptr || !browser) {
        return;
    }
    const FXQBrowserItem* model = item->getItem();
    // The title is the model's text (a volume label, a file name): in a formatted cell it
    // enters as a literal, so that it can bring no tags, links or pictures into the page.
    FXString title = browser->getItemTitle(model);
    // getCell comes before the title is set because it brings the content into line with the
    // current formatted setting. Whether to quote has to be decided on the kind of content that
    // will receive the text.
    const FXQIconItem::Cell* cell = item->getCell(COLUMN_KEY_NAME);
    if (cell != nullptr && cell->content != nullptr && cell->content->isFormatted()) {
        title = FXQTextLayout::literal(title);
    }
    item->setText(COLUMN_KEY_NAME, title);
    for (int32_t size = 0; size < 3; ++size) {
        // A size for which the browser has no icon is skipped, so the cell keeps what it had for
        // that size.
        if (FXIcon* icon = browser->getItemIcon(model, size)) {
            item->setIcon(COLUMN_KEY_NAME, 0, icon, size);
        }
    }
    // The kind is used as the number of overlays. Slot 0 belongs to the main icon, so overlay i
    // goes into slot i + 1: a kind of 2 fills slots 1 and 2.
    const int32_t kinds = browser->getItemKind(model);
    for (int32_t i = 0; i < kinds; ++i) {
        for (int32_t size = 0; size < 3; ++size) {
            if (FXIcon* icon = browser->getOverlayIcon(model, i, size)) {
                item->setIcon(COLUMN_KEY_NAME, i + 1, icon, size);
            }
        }
    }
    if (header->findColumn(COLUMN_KEY_CHECK) >= 0) {
        item->columnInserted(COLUMN_KEY_CHECK);
    }
}

bool FXQIconList::isAutoSort() {
    return (getOptions() & ICONLIST_UNSORTED) == 0;
}

void FXQIconList::recalcItems(bool all) {
    // Marked before the base class runs, so a size asked for in the meantime is not answered from
    // old values.
    markDirty();
    FXQBrowserView::recalcItems(all);
}

void FXQIconList::markDirty() {
    dirty = true;
}

// ---- view styles ----

int32_t FXQIconList::getIconSizeIndex() const {
    // The index matches the sizes given to setIcon: 0 small, 1 large, 2 huge. An unknown style
    // gets the small icon.
    switch (viewStyle) {
        case VIEW_LIST:
        case VIEW_DETAILS:
            return 0;
        case VIEW_ICONS:
            return 1;
        case VIEW_THUMBNAILS:
        case VIEW_TILES:
        case VIEW_CATEGORY:
            return 2;
        default:
            return 0;
    }
}

void FXQIconList::setViewStyle(int32_t value, bool notify) {
    // Choosing the current style again neither notifies the target nor lays out anything.
    if (value == viewStyle) {
        return;
    }
    viewStyle = value;
    const auto found = styleMap.find(value);
    style = found != styleMap.end() ? found->second : baseStyle;
    // create() saw only the fonts of the style current at that time, so a new record's fonts are
    // created here. Before creation this is left to create().
    if (isCreated()) {
        for (FXFont* font : {style.font, style.boldFont}) {
            if (font != nullptr) {
                font->create();
            }
        }
    }
    FXWindow::setBackColor(style.colors[COLOR_BACK]);
    // The target hears of the change once viewStyle, style and the window colour are new, but
    // before the items are recalculated. Its answer is ignored.
    if (notify && getTarget() != nullptr) {
        (void)getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), nullptr);
    }
    // The copy was made for the previous look, so it goes before the new layout.
    dropBackgroundCopy();
    recalcItems(true);
    update();
}

void FXQIconList::addViewStyle(int32_t value) {
    if (allowedStyles.empty()) {
        // The first style added becomes the current one. That happens before it is stored, so a
        // target notified from here still finds allowedStyles empty. Adding a style twice lists it
        // twice, and removeViewStyle takes out one entry at a time.
        setViewStyle(value, true);
    }
    allowedStyles.push_back(value);
}

void FXQIconList::removeViewStyle(int32_t value) {
    for (auto it = allowedStyles.begin(); it != allowedStyles.end(); ++it) {
        if (*it == value) {
            // Only the offer is withdrawn: the list stays in this style if it is the current one.
            allowedStyles.erase(it);
            return;
        }
    }
}

void FXQIconList::setStyle(int32_t value, const Style& record) {
    styleMap[value] = record;
    // A record for another style is just stored and takes effect when setViewStyle picks it; for
    // the current style, the working copy has to be replaced too.
    if (value == viewStyle) {
        style = record;
        FXWindow::setBackColor(style.colors[COLOR_BACK]);
        dropBackgroundCopy();
        recalcItems(true);
        update();
    }
}

const FXQIconList::Style& FXQIconList::getStyle(int32_t value) const {
    const auto found = styleMap.find(value);
    // The reference points into the list's own records, so a later setStyle or setStyleColor can
    // change what the caller sees.
    return found != styleMap.end() ? found->second : baseStyle;
}

void FXQIconList::setStyleColor(int32_t index, FXColor color) {
    if (index < 0 || index >= 10) {
        return;
    }
    style.colors[index] = color;
    // style is only a copy, so the colour is also written to its source, or the next change of
    // style would lose it. Without a record of its own, the style shares baseStyle: a colour set
    // in such a style shows in the others without a record, while the category look keeps its own.
    const auto found = styleMap.find(viewStyle);
    if (found != styleMap.end()) {
        found->second.colors[index] = color;
    } else {
        baseStyle.colors[index] = color;
    }
    if (index == COLOR_BACK) {
        dropBackgroundCopy();
    }
    update();
}

void FXQIconList::setBackColor(FXColor color) {
    // The window's colour and the style's have to stay equal. setStyleColor changes only the
    // records, hence both calls.
    FXWindow::setBackColor(color);
    setStyleColor(COLOR_BACK, color);
}

// ---- columns ----

void FXQIconList::addColumn(int32_t key) {
    // A key is shown once: a second request for a column already in the header changes nothing.
    if (header->findColumn(key) >= 0) {
        return;
    }
    Column column;
    column.key = key;
    // The column is filled in completely before the header gets it, and a refusal leaves the
    // header as it was.
    if (!initColumns(column)) {
        return;
    }
    header->appendColumn(column, false);
    fitPending = true;
    recalcItems(true);
}

int32_t FXQIconList::getColumnOffset(int32_t key) const {
    const int32_t index = header->findColumn(key);
    // A missing or hidden column answers 0, which is also a possible offset of a shown one.
    // Callers that need the difference must ask the header.
    if (index < 0 || !header->isItemShown(index)) {
        return 0;
    }
    return header->getItemOffset(index);
}

int32_t FXQIconList::getColumnWidth(int32_t key) const {
    const int32_t index = header->findColumn(key);
    return index < 0 ? 0 : header->getShownSize(index);
}

// ---- images ----

void FXQIconList::setBackgroundImage(FXImage* image) {
    if (image == backImage) {
        return;
    }
    // Must come before backImage is replaced. The copy may be the very image set by the caller,
    // and dropBackgroundCopy spares it by comparing it with backImage; after the assignment it
    // would no longer match and would be deleted.
    dropBackgroundCopy();
    backImage = image;
    if (backImage != nullptr && isCreated()) {
        backImage->create();
    }
    recalcItems(false);
    update();
}

void FXQIconList::setHighlightImage(FXImage* image) {
    highlightImage = image;
    // Before creation the image is only stored, and create() makes it together with the others.
    // The list does not delete it.
    if (highlightImage != nullptr && isCreated()) {
        highlightImage->create();
    }
}

void FXQIconList::dropBackgroundCopy() {
    // The copy can point to backImage itself, which the list does not own, so only a separate
    // picture is deleted. The pointer is cleared in either case, which makes repeated calls
    // harmless.
    if (backImageCopy != nullptr && backImageCopy != backImage) {
        delete backImageCopy;
    }
    backImageCopy = nullptr;
}

// ---- cells ----

int32_t FXQIconList::getItemWidth() {
    // Sizes are worked out on demand: a change only marks the list dirty, and the first question
    // after it pays for the layout. getItemHeight works the same way, so calling one after the
    // other need not lay out twice.
    if (dirty) {
        recalcItems();
    }
    return itemWidth;
}

int32_t FXQIconList::getItemHeight() {
    if (dirty) {
        recalcItems();
    }
    return itemHeight;
}

// ---- flags ----

namespace {

void SetBit(uint32_t& word, uint32_t bit, bool on) {
    word = on ? (word | bit) : (word & ~bit);
}

}  // namespace

void FXQIconList::setFormattedText(bool on) {
    // Cells are not converted here. Each changes its content at its next getCell, and the
    // recalculation brings that about for a list already created; before creation the bit alone is
    // enough. The three setters below follow the same pattern.
    SetBit(listFlags, ICONLIST_FORMATTED, on);
    if (isCreated()) {
        recalcItems(true);
    }
}

void FXQIconList::setFlag4(bool on) {
    SetBit(listFlags, ICONLIST_FLAG4, on);
    if (isCreated()) {
        recalcItems(true);
    }
}

void FXQIconList::setGroupByParent(bool on) {
    SetBit(listFlags, ICONLIST_GROUP_BY_PARENT, on);
    if (isCreated()) {
        recalcItems(true);
    }
}

void FXQIconList::setGroupingEnabled(bool on) {
    SetBit(listFlags, ICONLIST_GROUPING, on);
    if (isCreated()) {
        recalcItems(true);
    }
}

bool FXQIconList::isFrozen() const {
    // The flag sits on the root group, where the two animation messages set and clear it.
    return (root.getFlags() & ICONGROUP_ANIMATING) != 0;
}

// ---- messages ----

int32_t FXQIconList::onAnimationStarted(FXObject*, FXSelector, void*) {
    // Sent at the start of a collapse or expansion. Returning 1 tells the sender that the message
    // was handled.
    root.setFlags(ICONGROUP_ANIMATING);
    return 1;
}

int32_t FXQIconList::onAnimationEnded(FXObject*, FXSelector, void*) {
    root.clearFlags(ICONGROUP_ANIMATING);
    return 1;
}

int32_t FXQIconList::onCmdToggleExpansion(FXObject*, FXSelector, void* argument) {
    auto* group = static_cast<FXQIconGroup*>(argument);
    // The group arrives as the message's data. Without one, or with a group in expansion state 2,
    // nothing changes and 0 reports the message as not handled.
    if (group == nullptr || group->getExpansion() == 2) {
        return 0;
    }
    // The state passed is the opposite of the present one: 0 opens a collapsed group, 1 closes an
    // open one.
    group->setExpanded(group->isCollapsed() ? 0 : 1, true);
    return 1;
}
