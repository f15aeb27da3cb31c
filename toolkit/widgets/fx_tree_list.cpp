// FXTreeList: construction, stream form, item access, structure, state, layout and sorting.
// Painting and the message handlers are in fx_tree_list_input.cpp and fx_tree_list_draw.cpp.
#include "toolkit/widgets/fx_tree_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/stream/fx_object_save.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/widgets/fx_list_pointer.h"
#include "toolkit/widgets/fx_widget_steps.h"

// ---- Construction and stream form ----

FXTreeList::FXTreeList()
    : textColor(static_cast<FXResourceRef::Value>(0xFF000000)),
      selBackColor(static_cast<FXResourceRef::Value>(0xFF000000)),
      selTextColor(static_cast<FXResourceRef::Value>(0xFF000000)),
      inactiveSelBackColor(static_cast<FXResourceRef::Value>(0xFF000000)),
      inactiveSelTextColor(static_cast<FXResourceRef::Value>(0xFF000000)),
      lineColor(static_cast<FXResourceRef::Value>(0xFF000000)) {
    font = reinterpret_cast<FXFont*>(static_cast<intptr_t>(-1));
}

FXTreeList::FXTreeList(FXComposite* parent, int32_t nvis, FXObject* target, uint32_t selector,
                       uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h),
      font(fxnormalfont(getApp())),
      sortFunc(&FXTreeList::ascendingCase),
      textColor(getApp()->getColor(FX_COLOR_FORE)),
      selBackColor(getApp()->getColor(FX_COLOR_SELBACK)),
      selTextColor(getApp()->getColor(FX_COLOR_SELFORE)),
      inactiveSelBackColor(getApp()->getColor(FX_COLOR_BASE)),
      inactiveSelTextColor(getApp()->getColor(FX_COLOR_FORE)),
      lineColor(getApp()->getColor(FX_COLOR_SHADOW)),
      visible(std::max(nvis, 0)) {
    setFlags(FLAG_ENABLED);
    setTarget(target);
    setSelector(selector);
}

FXTreeList::~FXTreeList() {
    fxstoptimer(getApp(), tipTimer);
    fxstoptimer(getApp(), lookupTimer);
    // The items go without notification and without the layout marks a removal sets: the
    // window is on its way out.
    for (FXTreeItem* item = firstItem; item != nullptr;) {
        FXTreeItem* next = item->next;
        deleteSubtree(item);
        item = next;
    }
    firstItem = lastItem = anchorItem = currentItem = extentItem = cursorItem = nullptr;
    releaseImage(boxImage);
    if (checkImageShared) {
        releaseImage(checkImage);
    } else {
        delete checkImage;
        checkImage = nullptr;
    }
    font = nullptr;
}

void FXTreeList::deleteSubtree(FXTreeItem* item) {
    for (FXTreeItem* child = item->first; child != nullptr;) {
        FXTreeItem* next = child->next;
        deleteSubtree(child);
        child = next;
    }
    delete item;
}

void FXTreeList::releaseImage(FXImage*& image) {
    if (image != nullptr && getApp() != nullptr) {
        getApp()->deleteResource(image);
    }
    image = nullptr;
}

void FXTreeList::save(FXStream& store) const {
    FXScrollArea::save(store);
    fxsaveobjects(store, firstItem, lastItem, anchorItem, currentItem, extentItem, font);
    store << textColor << inactiveSelBackColor << inactiveSelTextColor << lineColor << treeWidth
          << treeHeight << visible << indent << help;
}

void FXTreeList::load(FXStream& store) {
    FXScrollArea::load(store);
    fxloadobjects(store, firstItem, lastItem, anchorItem, currentItem, extentItem);
    font = fxloadfont(store, getApp());
    help.clear();
    store >> textColor >> inactiveSelBackColor >> inactiveSelTextColor >> lineColor >> treeWidth >>
        treeHeight >> visible >> indent >> help;
    sortFunc = nullptr;
    setFlags(FLAG_RECALC);
}

void FXTreeList::create() {
    if (boxImage == nullptr) {
        boxImage = getApp()->getImageByData(fxTreeBoxArt.data, fxTreeBoxArt.size, 0x18);
    }
    if (checkImage == nullptr) {
        const FXArtData& art =
            font->getFontHeight() <= 16 ? fxTreeCheckSmallArt : fxTreeCheckLargeArt;
        checkImage = getApp()->getImageByData(art.data, art.size, 0x18);
        checkImageShared = true;
    }
    if (boxImage != nullptr) {
        boxImage->create();
    }
    if (checkImage != nullptr) {
        checkImage->create();
    }
    FXScrollArea::create();
    for (FXTreeItem* item = firstItem; item != nullptr; item = item->getBelow()) {
        item->create();
    }
    font->create();
}

void FXTreeList::detach() {
    FXScrollArea::detach();
    for (FXTreeItem* item = firstItem; item != nullptr; item = item->getBelow()) {
        item->detach();
    }
    font->detach();
    if (boxImage != nullptr) {
        boxImage->detach();
    }
    if (checkImage != nullptr) {
        checkImage->detach();
    }
}

FXTreeItem* FXTreeList::createItem(const FXString& text, FXIcon* openIcon, FXIcon* closedIcon,
                                   void* data) {
    return new FXTreeItem(text, openIcon, closedIcon, data);
}

void FXTreeList::deleteItem(FXTreeItem* item) {
    delete item;
}

bool FXTreeList::canExpandItem(FXTreeItem*, bool) {
    return true;
}

int32_t FXTreeList::notifyTarget(uint32_t type, void* argument) {
    return FXListPointer::tell(*this, type, argument);
}

// ---- Geometry and layout ----

int32_t FXTreeList::rootX() const {
    return (getOptions() & TREELIST_ROOT_CONNECTORS) != 0 ? indent + 4 : 0;
}

int32_t FXTreeList::levelStep(const FXTreeItem* parent) const {
    return indent + std::max(indent, parent->getHeight(this)) / 2;
}

void FXTreeList::layoutItems() {
    treeWidth = 0;
    treeHeight = 0;
    int32_t px = rootX();
    int32_t py = 0;
    const bool hot = (getOptions() & TREELIST_HOT_TRACK) != 0;
    FXTreeItem* item = firstItem;
    while (item != nullptr) {
        item->x = px;
        item->y = py;
        const int32_t w = item->getWidth(this);
        int32_t h = item->getHeight(this);
        if (h == 0 && item == firstItem) {
            h = 1;
        }
        treeWidth = std::max(treeWidth, px + w);
        py += h;
        if (item->first != nullptr && (hot || item->isExpanded())) {
            px += levelStep(item);
            item = item->first;
            continue;
        }
        while (item->next == nullptr && item->parent != nullptr) {
            item = item->parent;
            px -= levelStep(item);
        }
        item = item->next;
    }
    treeHeight = py;
    clearFlags(FLAG_RECALC);
}

int32_t FXTreeList::getContentWidth() {
    if ((flags() & FLAG_RECALC) != 0) {
        layoutItems();
    }
    return treeWidth;
}

int32_t FXTreeList::getContentHeight() {
    if ((flags() & FLAG_RECALC) != 0) {
        layoutItems();
    }
    return treeHeight;
}

int32_t FXTreeList::getDefaultWidth() {
    return FXScrollArea::getDefaultWidth();
}

int32_t FXTreeList::getDefaultHeight(int32_t width) {
    if (visible > 0) {
        return visible * (font->getFontHeight() + 4);
    }
    return FXScrollArea::getDefaultHeight(width);
}

int32_t FXTreeList::getWidthForHeight(int32_t) {
    return getDefaultWidth();
}

int32_t FXTreeList::getHeightForWidth(int32_t) {
    return font->getFontHeight() + horizontal->getDefaultHeight() + 4;
}

void FXTreeList::recalc() {
    setFlags(FLAG_RECALC);
    cursorItem = nullptr;
    FXScrollArea::recalc();
}

void FXTreeList::layout() {
    FXScrollArea::layout();
    if (firstItem != nullptr) {
        vertical->setLine(std::max(firstItem->getHeight(this), 1));
        horizontal->setLine(std::max(firstItem->getWidth(this) / 10, 1));
    }
    update();
    clearFlags(FLAG_DIRTY);
}

void FXTreeList::setFocus() {
    FXScrollArea::setFocus();
    setDefault(DEFAULT_ON);
}

void FXTreeList::killFocus() {
    FXScrollArea::killFocus();
    setDefault(DEFAULT_REPAINT);
}

FXTreeItem* FXTreeList::visibleBelow(const FXTreeItem* item) const {
    if (item->first != nullptr &&
        ((getOptions() & TREELIST_HOT_TRACK) != 0 || item->isExpanded())) {
        return item->first;
    }
    for (; item != nullptr; item = item->parent) {
        if (item->next != nullptr) {
            return item->next;
        }
    }
    return nullptr;
}

FXTreeItem* FXTreeList::visibleAbove(const FXTreeItem* item) const {
    if (item->prev == nullptr) {
        return item->parent;
    }
    const bool hot = (getOptions() & TREELIST_HOT_TRACK) != 0;
    FXTreeItem* at = item->prev;
    while (at->last != nullptr && (hot || at->isExpanded())) {
        at = at->last;
    }
    return at;
}

FXTreeItem* FXTreeList::lastVisible() const {
    FXTreeItem* at = lastItem;
    const bool hot = (getOptions() & TREELIST_HOT_TRACK) != 0;
    while (at != nullptr && at->last != nullptr && (hot || at->isExpanded())) {
        at = at->last;
    }
    return at;
}

FXTreeItem* FXTreeList::getItemAt(int32_t, int32_t py) const {
    int32_t rowY = pos_y;
    for (FXTreeItem* item = firstItem; item != nullptr; item = visibleBelow(item)) {
        int32_t h = item->getHeight(this);
        if (h == 0 && item == firstItem) {
            h = 1;
        }
        if (py >= rowY && py < rowY + h) {
            return item;
        }
        rowY += h;
    }
    return nullptr;
}

int32_t FXTreeList::getItemPart(const FXTreeItem* item, int32_t px, int32_t py) const {
    if (item == nullptr) {
        return 0;
    }
    const int32_t h = item->getHeight(this);
    const int32_t ry = py - pos_y - item->y;
    if (ry < 0 || ry >= h) {
        return 0;
    }
    const int32_t rx = px - pos_x;
    if ((getOptions() & TREELIST_BOXES) != 0 && (item->hasItems() || item->first != nullptr) &&
        rx >= item->x - indent - 2 && rx <= item->x - indent + 6 && std::abs(ry - h / 2) <= 4) {
        return 3;
    }
    return item->hitItem(this, rx - item->x, ry);
}

bool FXTreeList::isItemVisible(const FXTreeItem* item) const {
    if (item == nullptr) {
        fxerror("%s::isItemVisible: item is NULL.\n", getClassName());
    }
    return item->y + pos_y > 0 && item->y + pos_y < viewport_h;
}

void FXTreeList::makeItemVisible(FXTreeItem* item, FXTreeItem* other) {
    if ((flags() & FLAG_RECALC) != 0) {
        layoutItems();
        recalc();
        if (isCreated() && getWidth() > 1 && getHeight() > 1) {
            layout();
        }
    }
    if (item != nullptr && (getOptions() & TREELIST_HOT_TRACK) == 0) {
        bool changed = false;
        for (FXTreeItem* p = item->parent; p != nullptr; p = p->parent) {
            if (!p->isExpanded()) {
                p->setExpanded(true);
                changed = true;
            }
        }
        if (changed) {
            recalc();
            layoutItems();
            if (isCreated() && getWidth() > 1 && getHeight() > 1) {
                layout();
            }
        }
    }
    if (!isCreated()) {
        return;
    }
    int32_t px = pos_x;
    int32_t py = pos_y;
    for (FXTreeItem* at : {other, item}) {
        if (at == nullptr) {
            continue;
        }
        const int32_t w = at->getWidth(this);
        const int32_t h = at->getHeight(this);
        if (px + at->x + w >= viewport_w) {
            px = viewport_w - at->x - w;
        }
        if (px + at->x <= 0) {
            px = -at->x;
        }
        if (py + at->y + h >= viewport_h) {
            py = viewport_h - at->y - h;
        }
        if (py + at->y <= 0) {
            py = -at->y;
        }
    }
    setPosition(px, py);
}

void FXTreeList::updateItem(FXTreeItem* item, bool withBox) {
    if (item == nullptr || !isCreated()) {
        return;
    }
    int32_t ux = item->x + pos_x;
    if (withBox && boxImage != nullptr) {
        ux -= boxImage->getWidth() + 8;
    }
    update(ux, item->y + pos_y, std::max(contentWidth(), viewportWidth()),
           std::max(item->getHeight(this), 1));
}

// ---- Item access ----

#define FX_TREE_CHECK(item, name)                                     \
    do {                                                              \
        if ((item) == nullptr) {                                      \
            fxerror("%s::" name ": item is NULL.\n", getClassName()); \
        }                                                             \
    } while (false)

void FXTreeList::setItemText(FXTreeItem* item, const FXString& text) {
    FX_TREE_CHECK(item, "setItemText");
    item->setText(text);
    recalc();
}

FXString FXTreeList::getItemText(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "getItemText");
    return item->getText();
}

void FXTreeList::setItemOpenIcon(FXTreeItem* item, FXIcon* icon) {
    FX_TREE_CHECK(item, "setItemOpenIcon");
    item->setOpenIcon(icon);
    recalc();
}

FXIcon* FXTreeList::getItemOpenIcon(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "getItemOpenIcon");
    return item->getOpenIcon();
}

void FXTreeList::setItemClosedIcon(FXTreeItem* item, FXIcon* icon) {
    FX_TREE_CHECK(item, "setItemClosedIcon");
    item->setClosedIcon(icon);
    recalc();
}

FXIcon* FXTreeList::getItemClosedIcon(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "getItemClosedIcon");
    return item->getClosedIcon();
}

void FXTreeList::setItemData(FXTreeItem* item, void* data) const {
    FX_TREE_CHECK(item, "setItemData");
    item->setData(data);
}

void* FXTreeList::getItemData(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "getItemData");
    return item->getData();
}

bool FXTreeList::isItemCurrent(const FXTreeItem* item) const {
    return item == currentItem;
}

bool FXTreeList::isItemLeaf(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "isItemLeaf");
    return item->first == nullptr;
}

bool FXTreeList::isItemEnabled(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "isItemEnabled");
    return item->isEnabled();
}

bool FXTreeList::isItemSelected(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "isItemSelected");
    return item->isSelected();
}

bool FXTreeList::isItemOpen(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "isItemOpen");
    return item->isOpened();
}

bool FXTreeList::isItemExpanded(const FXTreeItem* item) const {
    FX_TREE_CHECK(item, "isItemExpanded");
    return (getOptions() & TREELIST_HOT_TRACK) != 0 || item->isExpanded();
}

bool FXTreeList::enableItem(FXTreeItem* item) {
    FX_TREE_CHECK(item, "enableItem");
    return fxchangemark(item, &FXTreeItem::isEnabled, &FXTreeItem::setEnabled, true,
                        [&] { updateItem(item); });
}

bool FXTreeList::disableItem(FXTreeItem* item) {
    FX_TREE_CHECK(item, "disableItem");
    return fxchangemark(item, &FXTreeItem::isEnabled, &FXTreeItem::setEnabled, false,
                        [&] { updateItem(item); });
}

// ---- Structure ----

void FXTreeList::linkItem(FXTreeItem* parent, FXTreeItem* before, FXTreeItem* item) {
    FXTreeItem*& head = parent != nullptr ? parent->first : firstItem;
    FXTreeItem*& tail = parent != nullptr ? parent->last : lastItem;
    item->parent = parent;
    item->next = before;
    item->prev = before != nullptr ? before->prev : tail;
    if (item->prev != nullptr) {
        item->prev->next = item;
    } else {
        head = item;
    }
    if (before != nullptr) {
        before->prev = item;
    } else {
        tail = item;
    }
}

void FXTreeList::unlinkItem(FXTreeItem* item) {
    FXTreeItem*& head = item->parent != nullptr ? item->parent->first : firstItem;
    FXTreeItem*& tail = item->parent != nullptr ? item->parent->last : lastItem;
    if (item->prev != nullptr) {
        item->prev->next = item->next;
    } else {
        head = item->next;
    }
    if (item->next != nullptr) {
        item->next->prev = item->prev;
    } else {
        tail = item->prev;
    }
    item->prev = item->next = item->parent = nullptr;
}

void FXTreeList::settleCurrent(bool notify) {
    if (currentItem == nullptr) {
        return;
    }
    if (hasFocus()) {
        currentItem->setFocus(true);
    }
    if (getMode() == TREELIST_SELECT_BROWSE && currentItem->isEnabled()) {
        selectItem(currentItem, notify);
    }
}

FXTreeItem* FXTreeList::addItemFirst(FXTreeItem* parent, FXTreeItem* item, bool notify) {
    FX_TREE_CHECK(item, "addItemFirst");
    return addChildItem(parent, parent != nullptr ? parent->first : firstItem, item, notify);
}

FXTreeItem* FXTreeList::addItemLast(FXTreeItem* parent, FXTreeItem* item, bool notify) {
    FX_TREE_CHECK(item, "addItemLast");
    return addChildItem(parent, nullptr, item, notify);
}

FXTreeItem* FXTreeList::addChildItem(FXTreeItem* parent, FXTreeItem* before, FXTreeItem* item,
                                     bool notify) {
    FXTreeItem* old = currentItem;
    linkItem(parent, before, item);
    if (parent != nullptr) {
        parent->setHasItems(true);
    }
    item->first = item->last = nullptr;
    item->x = item->y = 0;
    if (currentItem == nullptr && item == lastItem && item == firstItem) {
        currentItem = item;
    }
    if (notify) {
        notifyTarget(SEL_INSERTED, item);
        if (old != currentItem) {
            handle(this, FXSEL(SEL_CHANGED, 0), currentItem);
        }
    }
    if (item == currentItem) {
        settleCurrent(notify);
    }
    if (isCreated()) {
        item->create();
    }
    recalc();
    return item;
}

FXTreeItem* FXTreeList::addSiblingItem(const char* operation, FXTreeItem* other, bool after,
                                       FXTreeItem* item, bool notify) {
    if (item == nullptr) {
        fxerror("%s::%s: item is NULL.\n", getClassName(), operation);
    }
    if (other == nullptr) {
        fxerror("%s::%s: other item is NULL.\n", getClassName(), operation);
    }
    linkItem(other->parent, after ? other->next : other, item);
    item->first = item->last = nullptr;
    item->x = item->y = 0;
    if (notify) {
        notifyTarget(SEL_INSERTED, item);
    }
    if (isCreated()) {
        item->create();
    }
    recalc();
    return item;
}

FXTreeItem* FXTreeList::addItemAfter(FXTreeItem* other, FXTreeItem* item, bool notify) {
    return addSiblingItem("addItemAfter", other, true, item, notify);
}

FXTreeItem* FXTreeList::addItemBefore(FXTreeItem* other, FXTreeItem* item, bool notify) {
    return addSiblingItem("addItemBefore", other, false, item, notify);
}

FXTreeItem* FXTreeList::addItemFirst(FXTreeItem* parent, const FXString& text, FXIcon* openIcon,
                                     FXIcon* closedIcon, void* data, bool notify) {
    return addItemFirst(parent, createItem(text, openIcon, closedIcon, data), notify);
}

FXTreeItem* FXTreeList::addItemLast(FXTreeItem* parent, const FXString& text, FXIcon* openIcon,
                                    FXIcon* closedIcon, void* data, bool notify) {
    return addItemLast(parent, createItem(text, openIcon, closedIcon, data), notify);
}

FXTreeItem* FXTreeList::addItemAfter(FXTreeItem* other, const FXString& text, FXIcon* openIcon,
                                     FXIcon* closedIcon, void* data, bool notify) {
    if (other == nullptr) {
        fxerror("%s::addItemAfter: other item is NULL.\n", getClassName());
    }
    return addItemAfter(other, createItem(text, openIcon, closedIcon, data), notify);
}

FXTreeItem* FXTreeList::addItemBefore(FXTreeItem* other, const FXString& text, FXIcon* openIcon,
                                      FXIcon* closedIcon, void* data, bool notify) {
    if (other == nullptr) {
        fxerror("%s::addItemBefore: other item is NULL.\n", getClassName());
    }
    return addItemBefore(other, createItem(text, openIcon, closedIcon, data), notify);
}

FXTreeItem* FXTreeList::reparentItem(FXTreeItem* item, FXTreeItem* parent) {
    FX_TREE_CHECK(item, "reparentItem");
    if (parent == item->parent) {
        return item;
    }
    // An item cannot go below itself: that would cut its subtree off the tree.
    if (parent != nullptr && parent->isChildOf(item)) {
        return item;
    }
    unlinkItem(item);
    linkItem(parent, nullptr, item);
    if (parent != nullptr) {
        parent->setHasItems(true);
    }
    recalc();
    return item;
}

void FXTreeList::removeItem(FXTreeItem* item, bool notify) {
    if (item == nullptr) {
        return;
    }
    FXTreeItem* old = currentItem;
    removeItems(item->first, item->last, notify);
    if (notify) {
        notifyTarget(SEL_DELETED, item);
    }
    FXTreeItem* successor = item->next != nullptr ? item->next : item->prev;
    for (FXTreeItem** mark : {&anchorItem, &extentItem, &currentItem}) {
        if (*mark == item) {
            *mark = successor;
        }
    }
    if (cursorItem == item) {
        cursorItem = nullptr;
    }
    unlinkItem(item);
    deleteItem(item);
    if (notify && old != currentItem) {
        handle(this, FXSEL(SEL_CHANGED, 0), currentItem);
    }
    if (old == item && currentItem != nullptr) {
        settleCurrent(notify);
    }
    recalc();
}

void FXTreeList::removeItems(FXTreeItem* first, FXTreeItem* last, bool notify) {
    if (first == nullptr || last == nullptr) {
        return;
    }
    for (;;) {
        FXTreeItem* next = first->next;
        const bool done = first == last || next == nullptr;
        removeItem(first, notify);
        if (done) {
            break;
        }
        first = next;
    }
}

void FXTreeList::clearItems(bool notify) {
    removeItems(firstItem, lastItem, notify);
    firstItem = lastItem = anchorItem = currentItem = extentItem = cursorItem = nullptr;
    recalc();
}

int32_t FXTreeList::getNumItems() const {
    int32_t n = 0;
    for (const FXTreeItem* item = firstItem; item != nullptr; item = item->next) {
        ++n;
    }
    return n;
}

void FXTreeList::setNumVisible(int32_t rows) {
    fxsetlayoutvalue(this, visible, std::max(rows, 0));
}

// ---- Selection and state ----

bool FXTreeList::markItem(FXTreeItem* item, bool selected, bool notify) {
    return fxchangemark(item, &FXTreeItem::isSelected, &FXTreeItem::setSelected, selected,
                        [&] { showMark(item, notify, selected ? SEL_SELECTED : SEL_DESELECTED); });
}

void FXTreeList::showMark(FXTreeItem* item, bool notify, uint32_t type) {
    updateItem(item);
    if (notify) {
        handle(this, FXSEL(type, 0), item);
    }
}

bool FXTreeList::selectItem(FXTreeItem* item, bool notify) {
    FX_TREE_CHECK(item, "selectItem");
    if (item->isSelected()) {
        return false;
    }
    const uint32_t mode = getMode();
    switch (mode) {
        case TREELIST_SELECT_SINGLE:
        case TREELIST_SELECT_BROWSE:
            killSelection(notify);
            [[fallthrough]];
        case TREELIST_SELECT_EXTENDED:
        case TREELIST_SELECT_MULTIPLE:
            markItem(item, true, notify);
            return true;
        default:
            return true;
    }
}

bool FXTreeList::deselectItem(FXTreeItem* item, bool notify) {
    FX_TREE_CHECK(item, "deselectItem");
    if (!item->isSelected()) {
        return false;
    }
    switch (getMode()) {
        case TREELIST_SELECT_EXTENDED:
        case TREELIST_SELECT_MULTIPLE:
        case TREELIST_SELECT_SINGLE:
            markItem(item, false, notify);
            return true;
        default:
            return true;
    }
}

bool FXTreeList::toggleItem(FXTreeItem* item, bool notify) {
    FX_TREE_CHECK(item, "toggleItem");
    const uint32_t mode = getMode();
    const bool was = item->isSelected();
    switch (mode) {
        case TREELIST_SELECT_BROWSE:
            if (was) {
                return true;
            }
            [[fallthrough]];
        case TREELIST_SELECT_SINGLE:
            if (!was) {
                killSelection(notify);
            }
            [[fallthrough]];
        case TREELIST_SELECT_EXTENDED:
        case TREELIST_SELECT_MULTIPLE:
            markItem(item, !was, notify);
            return true;
        default:
            return true;
    }
}

bool FXTreeList::killSelection(bool notify) {
    bool changed = false;
    for (FXTreeItem* item = firstItem; item != nullptr; item = item->getBelow()) {
        changed |= markItem(item, false, notify);
    }
    return changed;
}

bool FXTreeList::extendSelection(FXTreeItem* item, bool notify) {
    // Without an anchor or an extent there is no range to extend.
    if (item == nullptr || anchorItem == nullptr || extentItem == nullptr) {
        return false;
    }
    // The three marks in pre-order: a, b, c.
    FXTreeItem* order[3] = {};
    int32_t n = 0;
    for (FXTreeItem* at = firstItem; at != nullptr && n < 3; at = at->getBelow()) {
        const int32_t hits = (at == item) + (at == anchorItem) + (at == extentItem);
        for (int32_t k = 0; k < hits; ++k) {
            order[n++] = at;
        }
    }
    if (n < 3) {
        return false;
    }
    bool changed = false;
    const auto apply = [&](FXTreeItem* at, FXTreeItem* end) {
        if (end == item) {
            changed |= markItem(at, true, notify);
        } else if (end == extentItem) {
            changed |= markItem(at, false, notify);
        }
    };
    for (FXTreeItem* at = order[0]; at != nullptr && at != order[1]; at = at->getBelow()) {
        apply(at, order[0]);
    }
    if (order[1] != order[2]) {
        for (FXTreeItem* at = order[1]->getBelow(); at != nullptr; at = at->getBelow()) {
            apply(at, order[2]);
            if (at == order[2]) {
                break;
            }
        }
    }
    extentItem = item;
    return changed;
}

void FXTreeList::setCurrentItem(FXTreeItem* item, bool notify) {
    if (item != currentItem) {
        FXTreeItem* old = currentItem;
        // The old item keeps its selection: only the focus mark moves with the current item.
        if (old != nullptr && hasFocus()) {
            old->setFocus(false);
            updateItem(old);
        }
        closeItem(old, notify);
        currentItem = item;
        if (item != nullptr && hasFocus()) {
            item->setFocus(true);
            updateItem(item);
        }
        const bool activates = item != nullptr && (item->isExpanded() || item->canActivate());
        const bool was = (flags() & FLAG_KEEPS_RETURN) != 0;
        if (activates != was) {
            if (activates) {
                setFlags(FLAG_KEEPS_RETURN);
            } else {
                clearFlags(FLAG_KEEPS_RETURN);
            }
            setDefault(DEFAULT_REPAINT);
        }
        openItem(item, notify);
        if (notify) {
            handle(this, FXSEL(SEL_CHANGED, 0), currentItem);
        }
    }
    if (currentItem != nullptr && getMode() == TREELIST_SELECT_BROWSE && currentItem->isEnabled()) {
        selectItem(currentItem, notify);
    }
}

void FXTreeList::setAnchorItem(FXTreeItem* item) {
    anchorItem = item;
    extentItem = item;
}

bool FXTreeList::openItem(FXTreeItem* item, bool notify) {
    return item != nullptr && fxchangemark(item, &FXTreeItem::isOpened, &FXTreeItem::setOpened,
                                           true, [&] { showMark(item, notify, SEL_OPENED); });
}

bool FXTreeList::closeItem(FXTreeItem* item, bool notify) {
    return item != nullptr && fxchangemark(item, &FXTreeItem::isOpened, &FXTreeItem::setOpened,
                                           false, [&] { showMark(item, notify, SEL_CLOSED); });
}

bool FXTreeList::expandTree(FXTreeItem* item, bool notify) {
    if (item == nullptr) {
        fxerror("%s::expandTree: tree is NULL.\n", getClassName());
    }
    if (item->isExpanded() || !canExpandItem(item, notify)) {
        return false;
    }
    if (notify) {
        handle(this, FXSEL(SEL_EXPANDED, 0), item);
        return true;
    }
    // Without the message the item is expanded here, as the message's handler would do.
    setExpansion(item, true);
    return true;
}

void FXTreeList::setExpansion(FXTreeItem* item, bool expanded) {
    item->setExpanded(expanded);
    if ((getOptions() & TREELIST_HOT_TRACK) == 0) {
        if (item->first != nullptr) {
            recalc();
        } else {
            updateItem(item, true);
        }
    }
}

bool FXTreeList::collapseTree(FXTreeItem* item, bool notify) {
    if (item == nullptr) {
        fxerror("%s::collapseTree: tree is NULL.\n", getClassName());
    }
    if (!item->isExpanded()) {
        return false;
    }
    setExpansion(item, false);
    if (notify) {
        handle(this, FXSEL(SEL_COLLAPSED, 0), item);
    }
    return true;
}

FXTreeItem* FXTreeList::findItem(const FXString& text, FXTreeItem* start, uint32_t flags) const {
    FXTreeItem* head = start != nullptr
                           ? (start->parent != nullptr ? start->parent->first : firstItem)
                           : firstItem;
    FXTreeItem* tail =
        start != nullptr ? (start->parent != nullptr ? start->parent->last : lastItem) : lastItem;
    if (head == nullptr) {
        return nullptr;
    }
    const bool backward = (flags & SEARCH_BACKWARD) != 0;
    FXTreeItem* from = start != nullptr ? start : (backward ? tail : head);
    for (FXTreeItem* at = from; at != nullptr; at = backward ? at->prev : at->next) {
        if (fxlabelmatches(at->label, text, flags)) {
            return at;
        }
    }
    if ((flags & SEARCH_WRAP) != 0) {
        for (FXTreeItem* at = backward ? tail : head; at != nullptr && at != from;
             at = backward ? at->prev : at->next) {
            if (fxlabelmatches(at->label, text, flags)) {
                return at;
            }
        }
    }
    return nullptr;
}

// ---- Sorting ----

int32_t FXTreeList::ascendingCase(const FXTreeItem* a, const FXTreeItem* b, void*) {
    return comparecase(a->getText(), b->getText());
}

int32_t FXTreeList::descendingCase(const FXTreeItem* a, const FXTreeItem* b, void*) {
    return comparecase(b->getText(), a->getText());
}

namespace {

struct Chain {
    FXTreeItem* head = nullptr;
    FXTreeItem* tail = nullptr;
};

}  // namespace

void FXTreeList::sortSiblings(FXTreeItem*& head, FXTreeItem*& tail) {
    // Cut the list into natural runs: each following item goes at the run's end when it is
    // greater than the tail, at its front when the head is greater than it; else the run ends.
    // Runs are merged pairwise, the earlier run winning ties, so equal items keep their order.
    std::vector<Chain> runs;
    FXTreeItem* at = head;
    while (at != nullptr) {
        Chain run{at, at};
        FXTreeItem* rest = at->next;
        at->prev = at->next = nullptr;
        while (rest != nullptr) {
            FXTreeItem* following = rest->next;
            if (sortFunc(rest, run.tail, sortData) > 0) {
                run.tail->next = rest;
                rest->prev = run.tail;
                rest->next = nullptr;
                run.tail = rest;
            } else if (sortFunc(run.head, rest, sortData) > 0) {
                rest->next = run.head;
                run.head->prev = rest;
                rest->prev = nullptr;
                run.head = rest;
            } else {
                break;
            }
            rest = following;
        }
        runs.push_back(run);
        at = rest;
    }
    const auto merge = [&](Chain a, Chain b) {
        Chain out;
        const auto push = [&](FXTreeItem* item) {
            item->prev = out.tail;
            item->next = nullptr;
            if (out.tail != nullptr) {
                out.tail->next = item;
            } else {
                out.head = item;
            }
            out.tail = item;
        };
        FXTreeItem* x = a.head;
        FXTreeItem* y = b.head;
        while (x != nullptr && y != nullptr) {
            if (sortFunc(x, y, sortData) <= 0) {
                FXTreeItem* n = x->next;
                push(x);
                x = n;
            } else {
                FXTreeItem* n = y->next;
                push(y);
                y = n;
            }
        }
        for (FXTreeItem* r = x != nullptr ? x : y; r != nullptr;) {
            FXTreeItem* n = r->next;
            push(r);
            r = n;
        }
        return out;
    };
    while (runs.size() > 1) {
        std::vector<Chain> merged;
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            merged.push_back(merge(runs[i], runs[i + 1]));
        }
        if (runs.size() % 2 != 0) {
            merged.push_back(runs.back());
        }
        runs.swap(merged);
    }
    if (!runs.empty()) {
        head = runs[0].head;
        tail = runs[0].tail;
    }
}

void FXTreeList::sortRootItems() {
    if (sortFunc == nullptr) {
        return;
    }
    sortSiblings(firstItem, lastItem);
    recalc();
}

void FXTreeList::sortChildItems(FXTreeItem* item) {
    if (sortFunc == nullptr) {
        return;
    }
    FX_TREE_CHECK(item, "sortChildItems");
    sortSiblings(item->first, item->last);
    for (FXTreeItem* child = item->first; child != nullptr; child = child->next) {
        child->parent = item;
    }
    if (item->isExpanded()) {
        recalc();
    }
}

// ---- Appearance ----

void FXTreeList::setFont(FXFont* value) {
    replaceFont(font, value);
}

void FXTreeList::changeColor(FXResourceRef& field, FXColor color) {
    fxrecolor(this, field, color);
}

void FXTreeList::setTextColor(FXColor color) {
    changeColor(textColor, color);
}

void FXTreeList::setSelBackColor(FXColor color) {
    changeColor(selBackColor, color);
}

void FXTreeList::setSelTextColor(FXColor color) {
    changeColor(selTextColor, color);
}

void FXTreeList::setInactiveSelBackColor(FXColor color) {
    changeColor(inactiveSelBackColor, color);
}

void FXTreeList::setInactiveSelTextColor(FXColor color) {
    changeColor(inactiveSelTextColor, color);
}

void FXTreeList::setLineColor(FXColor color) {
    changeColor(lineColor, color);
}

void FXTreeList::setIndent(int32_t value) {
    fxsetlayoutvalue(this, indent, value);
}

void FXTreeList::setListStyle(uint32_t style) {
    if (changeOptions(TREELIST_MASK, style)) {
        recalc();
    }
}

void FXTreeList::setCheckImage(FXImage* image) {
    if (image == checkImage) {
        return;
    }
    // The application's image serves every list: it goes back through the application. Only
    // an image the list was given is the list's to delete.
    if (checkImageShared) {
        releaseImage(checkImage);
    } else {
        delete checkImage;
    }
    checkImage = image;
    checkImageShared = false;
    if (checkImage != nullptr && isCreated()) {
        checkImage->create();
    }
    recalc();
}
