/*
 * Keeps a column's visibility as one bit in the descriptor copy its header item owns, and changes
 * that bit from code or from a pop-up menu. A right click sends a command to the header itself,
 * which builds a new menu pane; the entries ask the header for their state and send their clicks
 * back to it. On both routes the bit flips first, then the target may be told the index, then a
 * layout is requested. The item itself stays, so hiding a column shifts no indexes.
 */
#include "widgetlib/iconlist/fxq_header.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"

namespace {

// The two ranges carry the item index in the message id, counted from ID_COLUMN_FIRST: id 65 means
// item 2, and the last id, 1063, item 1000.
const FXMapEntry FXQHeaderMap[] = {
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQHeader::onRightBtnPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXQHeader::onRightBtnRelease),
    FXMAPFUNC(SEL_COMMAND, FXQHeader::ID_COLUMN_MENU, FXQHeader::onCmdColumnMenu),
    FXMAPFUNCS(SEL_UPDATE, FXQHeader::ID_COLUMN_FIRST, FXQHeader::ID_COLUMN_LAST,
               FXQHeader::onUpdColumn),
    FXMAPFUNCS(SEL_COMMAND, FXQHeader::ID_COLUMN_FIRST, FXQHeader::ID_COLUMN_LAST,
               FXQHeader::onCmdColumn),
    FXMAPFUNC(SEL_COMMAND, FXQHeader::ID_COLUMN_CHANGED, FXQHeader::onCmdColumnChanged),
};

// The menu entry option that makes the command a check entry.
constexpr uint32_t kMenuCheckEntry = 0x4000000;

}  // namespace

FXIMPLEMENT(FXQHeaderItem, FXHeaderItem, nullptr, 0)
FXIMPLEMENT(FXQHeader, FXHeader, FXQHeaderMap, ARRAYNUMBER(FXQHeaderMap))

// ---- FXQHeaderItem -------------------------------------------------------------------------

FXQHeaderItem::FXQHeaderItem(const FXQIconListColumn& column)
    : FXHeaderItem(column.title, column.icon, column.defaultWidth,
                   reinterpret_cast<void*>(column.userData)),
      column_(new FXQIconListColumn(column)) {}

FXQHeaderItem::~FXQHeaderItem() {
    // Null for an item from the object factory, which delete accepts. Pointers obtained from
    // getColumn end here with the item.
    delete column_;
}

// ---- FXQHeader -----------------------------------------------------------------------------

FXQHeader::FXQHeader(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                     int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                     int32_t padtop, int32_t padbottom)
    : FXHeader(parent, target, message, options, x, y, w, h, padleft, padright, padtop, padbottom) {
}

FXQHeader::~FXQHeader() {
    delete menu_;
    menu_ = nullptr;
}

void FXQHeader::create() {
    if (menu_ != nullptr && !menu_->isCreated()) {
        menu_->create();
    }
    FXHeader::create();
}

void FXQHeader::destroy() {
    if (menu_ != nullptr) {
        menu_->destroy();
    }
    FXHeader::destroy();
}

// With a descriptor, text, icon and size are ignored, since the descriptor supplies them. Going
// through makeItem also gives plain captions an FXQHeaderItem, which the static_casts in this
// class rely on.
FXHeaderItem* FXQHeader::createItem(const FXString& text, FXIcon* icon, int32_t size, void* data) {
    FXHeaderItem* item = makeItem(static_cast<const FXQIconListColumn*>(data));
    if (data == nullptr) {
        // No descriptor: a plain caption, as the toolkit header would make it.
        item->label = text;
        item->icon = icon;
        item->size = std::max(size, 0);
    }
    return item;
}

bool FXQHeader::isItemShown(int32_t index) const {
    // An item made without a descriptor (by the class factory) is a plain, shown caption.
    const FXQIconListColumn* column = static_cast<FXQHeaderItem*>(retrieveItem(index))->getColumn();
    return column == nullptr || (column->flags & COLUMN_HIDDEN) == 0;
}

FXHeaderItem* FXQHeader::makeItem(const FXQIconListColumn* column) {
    if (column == nullptr) {
        return new FXQHeaderItem();
    }
    auto* item = new FXQHeaderItem(*column);
    // A default width of -1 becomes size 0 here, while the item's descriptor copy still holds -1.
    item->size = std::max(item->size, 0);
    return item;
}

// Callers use the result without a null test, so an item without a column must not reach them;
// code that may meet plain captions calls getColumn on the item instead.
FXQIconListColumn* FXQHeader::getItemColumn(int32_t index) const {
    FXQIconListColumn* column = static_cast<FXQHeaderItem*>(retrieveItem(index))->getColumn();
    if (column == nullptr) {
        fxerror("%s::getItemColumn: item without a column.\n", getClassName());
    }
    return column;
}

// Searches from the left, so of two columns sharing a key the lower index is returned. Hidden
// columns are found too, and items without a descriptor are skipped.
int32_t FXQHeader::findColumn(int32_t key) const {
    for (int32_t i = 0; i < getNumItems(); ++i) {
        const FXQIconListColumn* column = static_cast<FXQHeaderItem*>(retrieveItem(i))->getColumn();
        if (column != nullptr && column->key == key) {
            return i;
        }
    }
    return -1;
}

int32_t FXQHeader::findColumnByName(const FXString& name) const {
    for (int32_t i = 0; i < getNumItems(); ++i) {
        const FXQIconListColumn* column = static_cast<FXQHeaderItem*>(retrieveItem(i))->getColumn();
        if (column != nullptr && column->name == name) {
            return i;
        }
    }
    return -1;
}

void FXQHeader::appendColumn(const FXQIconListColumn& column, bool notify) {
    appendItem(makeItem(&column), notify);
    recalc();
}

void FXQHeader::insertColumn(int32_t index, const FXQIconListColumn& column, bool notify) {
    insertItem(index, makeItem(&column), notify);
    recalc();
}

void FXQHeader::setColumnShown(int32_t index, bool shown, bool notify) {
    FXQIconListColumn* column = getItemColumn(index);
    if (((column->flags & COLUMN_HIDDEN) == 0) == shown) {
        return;
    }
    // The test above leaves only the case where the bit must change, so a flip is enough: showing
    // a column with flags 0x420 leaves 0x20. Repeated calls with the same state return before this
    // and send nothing.
    column->flags ^= COLUMN_HIDDEN;
    if (notify && getTarget() != nullptr) {
        // The new state is already in place when the target hears of it. Inserted and deleted
        // refer to visibility only; the item remains at this index.
        getTarget()->handle(this, FXSEL(shown ? SEL_INSERTED : SEL_DELETED, getSelector() & 0xFFFF),
                            reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    }
    recalc();
}

void FXQHeader::showColumn(int32_t index, bool notify) {
    setColumnShown(index, true, notify);
}

void FXQHeader::hideColumn(int32_t index, bool notify) {
    setColumnShown(index, false, notify);
}

// The stored size survives hiding, so a column of 60 reports 0 while hidden and 60 again once
// shown.
int32_t FXQHeader::getShownSize(int32_t index) const {
    return isItemShown(index) ? getItemSize(index) : 0;
}

int32_t FXQHeader::getNaturalWidth(int32_t index) const {
    if (index < 0 || index >= getNumItems()) {
        return 0;
    }
    const FXHeaderItem* item = retrieveItem(index);
    int32_t width = item->label.empty() ? 0 : font_->getTextWidth(item->label);
    if (item->icon != nullptr) {
        // 4 is added along with the icon, even when there is no text. A text of 30 with an icon of
        // 16, paddings of 2 and no border gives 30 + 20 + 4 = 54.
        width += item->icon->getWidth() + 4;
    }
    return width + getPadLeft() + getPadRight() + 2 * getBorderWidth();
}

bool FXQHeader::fillColumnMenu(FXMenuPane* menu) {
    bool added = false;
    for (int32_t i = 0; i < getNumItems(); ++i) {
        const FXQIconListColumn* column = static_cast<FXQHeaderItem*>(retrieveItem(i))->getColumn();
        if (column == nullptr || (column->flags & COLUMN_NOT_LISTED) != 0) {
            continue;
        }
        // The id comes from the item index and not from the position in the menu. With item 2
        // unlisted, items 1 and 3 get the ids 64 and 66. Hidden columns are listed as well, or
        // they could not be brought back from here.
        new FXMenuCommand(menu, column->title, nullptr, this,
                          static_cast<uint32_t>(ID_COLUMN_FIRST + i), kMenuCheckEntry);
        added = true;
    }
    return added;
}

void FXQHeader::dropMenu() {
    if (menu_ != nullptr) {
        menu_->destroy();
        delete menu_;
        menu_ = nullptr;
    }
}

int32_t FXQHeader::onRightBtnPress(FXObject*, FXSelector, void*) {
    return 1;
}

int32_t FXQHeader::onRightBtnRelease(FXObject*, FXSelector, void*) {
    // Sent as a message instead of a direct call, so that a derived class can answer
    // ID_COLUMN_MENU through its own map.
    handle(this, FXSEL(SEL_COMMAND, ID_COLUMN_MENU), nullptr);
    return 1;
}

int32_t FXQHeader::onCmdColumnMenu(FXObject*, FXSelector, void*) {
    // The pane is rebuilt for each request, so it matches the present columns. It then stays in
    // menu_ until the next request or the header's end.
    dropMenu();
    menu_ = new FXMenuPane(this);
    if (!fillColumnMenu(menu_)) {
        // Leaves menu_ null, so getColumnMenu reports that there is no menu.
        dropMenu();
        return 1;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    getRoot()->getCursorPosition(x, y, buttons);
    menu_->create();
    menu_->popup(nullptr, x, y, 0, 0);
    return 1;
}

int32_t FXQHeader::onUpdColumn(FXObject* sender, FXSelector selector, void*) {
    const int32_t index = static_cast<int32_t>(FXSELID(selector)) - ID_COLUMN_FIRST;
    // The mapped range is far wider than the usual number of columns, so ids past the last item
    // are ignored before getItemColumn sees them.
    if (index >= getNumItems()) {
        return 0;
    }
    const FXQIconListColumn* column = getItemColumn(index);
    // A column of fixed visibility is shown as checked and disabled, even if its hidden bit is
    // set.
    if ((column->flags & COLUMN_FIXED_VISIBILITY) != 0) {
        sender->handle(this, FXSEL(SEL_COMMAND, ID_DISABLE), nullptr);
        sender->handle(this, FXSEL(SEL_COMMAND, ID_CHECK), nullptr);
        return 0;
    }
    sender->handle(this, FXSEL(SEL_COMMAND, ID_ENABLE), nullptr);
    sender->handle(this,
                   FXSEL(SEL_COMMAND, (column->flags & COLUMN_HIDDEN) != 0 ? ID_UNCHECK : ID_CHECK),
                   nullptr);
    return 0;
}

int32_t FXQHeader::onCmdColumn(FXObject*, FXSelector selector, void*) {
    const int32_t index = static_cast<int32_t>(FXSELID(selector)) - ID_COLUMN_FIRST;
    if (index >= getNumItems()) {
        return 0;
    }
    FXQIconListColumn* column = getItemColumn(index);
    // Unlike setColumnShown this flips whatever state it finds, and it tells the target without a
    // notify choice.
    column->flags ^= COLUMN_HIDDEN;
    if (getTarget() != nullptr) {
        const bool hidden = (column->flags & COLUMN_HIDDEN) != 0;
        getTarget()->handle(this,
                            FXSEL(hidden ? SEL_DELETED : SEL_INSERTED, getSelector() & 0xFFFF),
                            reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    }
    FXWindow::recalc();
    return 0;
}

int32_t FXQHeader::onCmdColumnChanged(FXObject*, FXSelector, void*) {
    if (getTarget() == nullptr) {
        return 0;
    }
    // Index -1 stands for no particular column. The target's answer is passed back to the sender.
    return getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector() & 0xFFFF),
                               reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
}
