#include "toolkit/widgets/fx_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/paint/fx_color_math.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_stipples.h"
#include "toolkit/stream/fx_item_load.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/widgets/fx_list_pointer.h"
#include "toolkit/widgets/fx_widget_steps.h"
#include "toolkit/window/fx_composite.h"

namespace {

const FXMapEntry FXListMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXList::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXList::onLeave),
    FXMAPFUNC(SEL_MOTION, 0, FXList::onMotion),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTOSCROLL, FXList::onAutoScroll),
    FXMAPFUNC(SEL_TIMEOUT, ID_LIST_TIPTIMER, FXList::onTipTimer),
    FXMAPFUNC(SEL_TIMEOUT, ID_LIST_LOOKUPTIMER, FXList::onLookupTimer),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXList::onUngrabbed),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXList::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXList::onLeftBtnRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXList::onRightBtnPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXList::onRightBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXList::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXList::onKeyRelease),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXList::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXList::onFocusOut),
    FXMAPFUNC(SEL_CLICKED, 0, FXList::onForwardToTarget),
    FXMAPFUNC(SEL_DOUBLE_CLICKED, 0, FXList::onForwardToTarget),
    FXMAPFUNC(SEL_TRIPLE_CLICKED, 0, FXList::onForwardToTarget),
    FXMAPFUNC(SEL_COMMAND, 0, FXList::onForwardToTarget),
    FXMAPFUNC(SEL_CHANGED, 0, FXList::onChanged),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXList::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXList::onQueryHelp),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXList::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXList::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXList::onCmdGetIntValue),
};

void* Index(int32_t index) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(index));
}

// How a selection mode answers a press and a release.
FXListPointer::PressSelect ListSelectKind(uint32_t mode) {
    switch (mode) {
        case LIST_EXTENDEDSELECT:
            return FXListPointer::PressSelect::Extended;
        case LIST_BROWSESELECT:
            return FXListPointer::PressSelect::None;
        default:
            return FXListPointer::PressSelect::Item;
    }
}

}  // namespace

FXIMPLEMENT(FXListItem, FXObject, nullptr, 0)

bool fxlabelmatches(const FXString& label, const FXString& text, uint32_t flags) {
    if ((flags & SEARCH_PREFIX) != 0) {
        const int32_t n = text.length();
        if (label.length() < n) {
            return false;
        }
        FXString head;
        head.append(label.text(), 0, n);
        return (flags & SEARCH_IGNORECASE) != 0 ? comparecase(head, text) == 0
                                                : compare(head, text) == 0;
    }
    return (flags & SEARCH_IGNORECASE) != 0 ? comparecase(label, text) == 0
                                            : compare(label, text) == 0;
}
FXIMPLEMENT(FXList, FXScrollArea, FXListMap, ARRAYNUMBER(FXListMap))

// ---- FXListItem ----

FXListItem::~FXListItem() {
    if ((state & ICONOWNED) != 0) {
        delete icon;
    }
    icon = nullptr;
}

void FXListItem::save(FXStream& store) const {
    FXObject::save(store);
    store << label;
    store.saveObject(icon);
    store << state;
}

void FXListItem::load(FXStream& store) {
    FXObject::load(store);
    store >> label;
    fxloadobject(store, icon);
    store >> state;
}

void FXListItem::create() {
    if (icon != nullptr) {
        icon->create();
    }
}

void FXListItem::detach() {
    if (icon != nullptr) {
        icon->detach();
    }
}

void FXListItem::destroy() {
    if (icon != nullptr && (state & ICONOWNED) != 0) {
        icon->destroy();
    }
}

int32_t FXListItem::getWidth(const FXList* list) const {
    const int32_t iw = icon != nullptr ? icon->getWidth() : 0;
    const int32_t tw = label.empty() ? 0 : list->getFont()->getTextWidth(label);
    if (iw != 0 && tw != 0) {
        return iw + tw + 10;
    }
    return iw + tw + 6;
}

int32_t FXListItem::getHeight(const FXList* list) const {
    const int32_t ih = icon != nullptr ? icon->getHeight() : 0;
    const int32_t th = label.empty() ? 0 : list->getFont()->getFontHeight();
    return std::max(th, ih) + 4;
}

void FXListItem::draw(const FXList* list, FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    FXFont* font = list->getFont();
    const int32_t ih = icon != nullptr ? icon->getHeight() : 0;
    dc->setForeground(isSelected() ? list->getSelBackColor() : list->getBackColor());
    dc->fillRectangle(x, y, w, h);
    if (hasFocus()) {
        dc->setFillStyle(FILL_OPAQUESTIPPLED);
        dc->setStipple(static_cast<uint32_t>(kFXStippleGray), x, y);
        dc->setForeground(list->getTextColor());
        dc->setBackground(list->getBackColor());
        dc->drawRectangle(x + 1, y + 1, w - 3, h - 3);
        dc->setFillStyle(FILL_SOLID);
    }
    int32_t tx = x + 3;
    if (icon != nullptr) {
        dc->drawIcon(icon, x + 3, y + (h - ih) / 2);
        tx = x + icon->getWidth() + 7;
    }
    if (!label.empty()) {
        dc->setTextFont(font);
        if (!isEnabled()) {
            dc->setForeground(fxshadowcolor(list->getBackColor()));
        } else if (isSelected()) {
            dc->setForeground(list->getSelTextColor());
        } else {
            dc->setForeground(list->getTextColor());
        }
        dc->drawText(tx, y + (h - font->getFontHeight()) / 2 + font->getFontAscent(), label.text(),
                     static_cast<uint32_t>(label.length()));
    }
}

int32_t FXListItem::hitItem(const FXList* list, int32_t x, int32_t y) const {
    const int32_t iw = icon != nullptr ? icon->getWidth() : 0;
    const int32_t ih = icon != nullptr ? icon->getHeight() : 0;
    int32_t tw = 0;
    int32_t th = 0;
    if (!label.empty()) {
        tw = list->getFont()->getTextWidth(label) + 4;
        th = list->getFont()->getFontHeight() + 4;
    }
    const int32_t h = std::max(th, ih) + 4;
    const int32_t tx = icon != nullptr ? iw + 7 : 3;
    const int32_t iy = (h - ih) / 2;
    const int32_t ty = (h - th) / 2;
    if (x > 2 && x < iw + 3 && iy <= y && y < iy + ih) {
        return 1;
    }
    if (tx <= x && x < tx + tw && ty <= y && y < ty + th) {
        return 2;
    }
    return 0;
}

// ---- FXList: construction, stream form, geometry ----

FXList::FXList()
    : textColor(static_cast<FXResourceRef::Value>(0xFF000000)),
      selbackColor(static_cast<FXResourceRef::Value>(0xFF000000)),
      seltextColor(static_cast<FXResourceRef::Value>(0xFF000000)) {
    font = reinterpret_cast<FXFont*>(static_cast<intptr_t>(-1));
}

FXList::FXList(FXComposite* parent, int32_t nvis, FXObject* target, uint32_t selector,
               uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h),
      font(fxnormalfont(getApp())),
      textColor(getApp()->getColor(FX_COLOR_FORE)),
      selbackColor(getApp()->getColor(FX_COLOR_SELBACK)),
      seltextColor(getApp()->getColor(FX_COLOR_SELFORE)),
      visible(std::max(nvis, 0)) {
    setFlags(FLAG_ENABLED | FLAG_ACTIVE);
    setTarget(target);
    setSelector(selector);
}

FXList::~FXList() {
    fxstoptimer(getApp(), tiptimer);
    fxstoptimer(getApp(), lookuptimer);
    freeItems();
}

void FXList::save(FXStream& store) const {
    FXScrollArea::save(store);
    store << nitems;
    for (int32_t i = 0; i < nitems; ++i) {
        store.saveObject(items[i]);
    }
    store << anchor << current << extent << textColor << selbackColor << seltextColor << listWidth
          << listHeight << visible;
    store.saveObject(font);
    store << help;
}

void FXList::freeItems() {
    for (int32_t i = 0; i < nitems; ++i) {
        delete items[i];
    }
    std::free(items);
    items = nullptr;
    nitems = 0;
}

void FXList::load(FXStream& store) {
    FXScrollArea::load(store);
    freeItems();
    const std::vector<FXListItem*> loaded = fxloaditems<FXListItem>(store);
    if (!loaded.empty()) {
        items = static_cast<FXListItem**>(std::calloc(loaded.size(), sizeof(FXListItem*)));
        std::copy(loaded.begin(), loaded.end(), items);
        nitems = static_cast<int32_t>(loaded.size());
    }
    store >> anchor >> current >> extent >> textColor >> selbackColor >> seltextColor >>
        listWidth >> listHeight >> visible;
    font = fxloadfont(store, getApp());
    help.clear();
    store >> help;
    // Indexes out of the loaded range would reach past the items.
    for (int32_t* index : {&anchor, &current, &extent}) {
        if (*index < -1 || *index >= nitems) {
            *index = -1;
        }
    }
}

void FXList::create() {
    FXScrollArea::create();
    for (int32_t i = 0; i < nitems; ++i) {
        items[i]->create();
    }
    font->create();
}

void FXList::detach() {
    FXScrollArea::detach();
    for (int32_t i = 0; i < nitems; ++i) {
        items[i]->detach();
    }
    font->detach();
}

void FXList::measureItems() {
    listWidth = 1;
    listHeight = 1;
    for (int32_t i = 0; i < nitems; ++i) {
        listWidth = std::max(listWidth, items[i]->getWidth(this));
        listHeight = std::max(listHeight, items[i]->getHeight(this));
    }
    clearFlags(FLAG_RECALC);
}

int32_t FXList::getContentWidth() {
    if ((flags() & FLAG_RECALC) != 0) {
        measureItems();
    }
    return listWidth;
}

int32_t FXList::getContentHeight() {
    if ((flags() & FLAG_RECALC) != 0) {
        measureItems();
    }
    return listHeight * nitems;
}

int32_t FXList::getDefaultWidth() {
    return FXScrollArea::getDefaultWidth();
}

int32_t FXList::getDefaultHeight(int32_t width) {
    const int32_t h = FXScrollArea::getDefaultHeight(width);
    if (visible != 0) {
        return std::min(h, visible * (font->getFontHeight() + 4));
    }
    return h;
}

void FXList::recalc() {
    FXScrollArea::recalc();
    setFlags(FLAG_RECALC);
    cursor = -1;
}

void FXList::layout() {
    if ((flags() & FLAG_RECALC) != 0) {
        measureItems();
    }
    FXScrollArea::layout();
    vertical->setLine(listHeight);
    horizontal->setLine(1);
    if (current > 0 && current < nitems && !isItemVisible(current)) {
        makeItemVisible(current);
    }
    clearFlags(FLAG_DIRTY);
}

void FXList::setFocus() {
    FXScrollArea::setFocus();
    setDefault(DEFAULT_ON);
}

void FXList::killFocus() {
    FXScrollArea::killFocus();
    setDefault(DEFAULT_REPAINT);
}

void FXList::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t lh = std::max(listHeight, 1);
    int32_t first = std::max((rectangle.y - pos_y) / lh, 0);
    const int32_t last = std::min((rectangle.y + rectangle.h - pos_y) / lh, nitems - 1);
    int32_t y = pos_y + first * lh;
    const int32_t w = std::max(contentWidth(), viewportWidth());
    for (; first <= last; ++first, y += lh) {
        items[first]->draw(this, dc, pos_x, y, w, lh);
    }
    if (y < rectangle.y + rectangle.h) {
        const int32_t top = std::max(y, static_cast<int32_t>(rectangle.y));
        dc->setForeground(getBackColor());
        dc->fillRectangle(rectangle.x, top, rectangle.w, rectangle.y + rectangle.h - top);
    }
}

FXListItem* FXList::createItem(const FXString& text, FXIcon* icon, void* data) {
    return new FXListItem(text, icon, data);
}

void FXList::checkIndex(int32_t index, const char* operation) const {
    if (index < 0 || index >= nitems) {
        fxerror("%s::%s: index out of range.\n", getClassName(), operation);
    }
}

int32_t FXList::notifyTarget(uint32_t type, void* argument) {
    return FXListPointer::tell(*this, type, argument);
}

// ---- Items ----

FXListItem* FXList::retrieveItem(int32_t index) const {
    checkIndex(index, "retrieveItem");
    return items[index];
}

int32_t FXList::insertItem(int32_t index, FXListItem* item, bool notify) {
    if (item == nullptr) {
        fxerror("%s::insertItem: item is NULL.\n", getClassName());
    }
    if (index < 0 || index > nitems) {
        fxerror("%s::insertItem: index out of range.\n", getClassName());
    }
    const int32_t old = current;
    auto* grown = static_cast<FXListItem**>(std::realloc(
        static_cast<void*>(items), sizeof(FXListItem*) * static_cast<size_t>(nitems + 1)));
    if (grown == nullptr) {
        fxerror("%s::insertItem: out of memory.\n", getClassName());
    }
    items = grown;
    std::memmove(static_cast<void*>(&items[index + 1]), static_cast<void*>(&items[index]),
                 sizeof(FXListItem*) * static_cast<size_t>(nitems - index));
    items[index] = item;
    ++nitems;
    if (anchor >= index) {
        ++anchor;
    }
    if (extent >= index) {
        ++extent;
    }
    if (current >= index) {
        ++current;
    }
    if (notify) {
        notifyTarget(SEL_INSERTED, Index(index));
        if (old != current) {
            handle(this, FXSEL(SEL_CHANGED, 0), Index(current));
        }
    }
    if (isCreated()) {
        item->create();
    }
    recalc();
    return index;
}

int32_t FXList::insertItem(int32_t index, const FXString& text, FXIcon* icon, void* data,
                           bool notify) {
    return insertItem(index, createItem(text, icon, data), notify);
}

int32_t FXList::appendItem(FXListItem* item, bool notify) {
    return insertItem(nitems, item, notify);
}

int32_t FXList::appendItem(const FXString& text, FXIcon* icon, void* data, bool notify) {
    return insertItem(nitems, createItem(text, icon, data), notify);
}

int32_t FXList::prependItem(FXListItem* item, bool notify) {
    return insertItem(0, item, notify);
}

int32_t FXList::prependItem(const FXString& text, FXIcon* icon, void* data, bool notify) {
    return insertItem(0, createItem(text, icon, data), notify);
}

int32_t FXList::replaceItem(int32_t index, FXListItem* item, bool notify) {
    if (item == nullptr) {
        fxerror("%s::replaceItem: item is NULL.\n", getClassName());
    }
    if (index < 0 || index >= nitems) {
        fxerror("%s::replaceItem: index out of range.\n", getClassName());
    }
    if (notify) {
        notifyTarget(SEL_REPLACED, Index(index));
    }
    // Only the selection, focus, disabled and draggable bits move over: the icon-owned bit
    // belongs to the old item's icon, which the new item never got.
    constexpr uint32_t kCarried =
        FXListItem::SELECTED | FXListItem::FOCUS | FXListItem::DISABLED | FXListItem::DRAGGABLE;
    item->state = (item->state & ~kCarried) | (items[index]->state & kCarried);
    if (isCreated()) {
        item->create();
    }
    delete items[index];
    items[index] = item;
    recalc();
    return index;
}

int32_t FXList::replaceItem(int32_t index, const FXString& text, FXIcon* icon, void* data,
                            bool notify) {
    return replaceItem(index, createItem(text, icon, data), notify);
}

void FXList::removeItem(int32_t index, bool notify) {
    checkIndex(index, "removeItem");
    const int32_t old = current;
    if (notify) {
        notifyTarget(SEL_DELETED, Index(index));
    }
    --nitems;
    delete items[index];
    std::memmove(static_cast<void*>(&items[index]), static_cast<void*>(&items[index + 1]),
                 sizeof(FXListItem*) * static_cast<size_t>(nitems - index));
    for (int32_t* i : {&anchor, &extent, &current}) {
        if (*i > index || *i >= nitems) {
            --*i;
        }
    }
    if (notify && old != current) {
        handle(this, FXSEL(SEL_CHANGED, 0), Index(current));
    }
    if (index == old && current >= 0) {
        if (hasFocus()) {
            items[current]->setFocus(true);
        }
        if (getMode() == LIST_BROWSESELECT && items[current]->isEnabled()) {
            selectItem(current, notify);
        }
    }
    recalc();
}

void FXList::clearItems(bool notify) {
    for (int32_t i = 0; i < nitems; ++i) {
        if (notify) {
            notifyTarget(SEL_DELETED, Index(i));
        }
        delete items[i];
    }
    std::free(items);
    items = nullptr;
    nitems = 0;
    anchor = current = extent = -1;
    recalc();
}

void FXList::setItemText(int32_t index, const FXString& text) {
    checkIndex(index, "setItemText");
    items[index]->setText(text);
    recalc();
}

FXString FXList::getItemText(int32_t index) const {
    checkIndex(index, "getItemText");
    return items[index]->getText();
}

void FXList::setItemIcon(int32_t index, FXIcon* icon) {
    checkIndex(index, "setItemIcon");
    items[index]->setIcon(icon);
    recalc();
}

FXIcon* FXList::getItemIcon(int32_t index) const {
    checkIndex(index, "getItemIcon");
    return items[index]->getIcon();
}

void FXList::setItemData(int32_t index, void* data) {
    checkIndex(index, "setItemData");
    items[index]->setData(data);
}

void* FXList::getItemData(int32_t index) const {
    checkIndex(index, "getItemData");
    return items[index]->getData();
}

bool FXList::isItemSelected(int32_t index) const {
    checkIndex(index, "isItemSelected");
    return items[index]->isSelected();
}

bool FXList::isItemEnabled(int32_t index) const {
    checkIndex(index, "isItemEnabled");
    return items[index]->isEnabled();
}

bool FXList::isItemVisible(int32_t index) const {
    checkIndex(index, "isItemVisible");
    const int32_t y = pos_y + index * listHeight;
    return y + listHeight > 0 && y < viewport_h;
}

bool FXList::enableItem(int32_t index) {
    checkIndex(index, "enableItem");
    return fxchangemark(items[index], &FXListItem::isEnabled, &FXListItem::setEnabled, true,
                        [&] { updateItem(index); });
}

bool FXList::disableItem(int32_t index) {
    checkIndex(index, "disableItem");
    return fxchangemark(items[index], &FXListItem::isEnabled, &FXListItem::setEnabled, false,
                        [&] { updateItem(index); });
}

// ---- Selection ----

bool FXList::markItem(int32_t index, bool selected, bool notify) {
    return fxchangemark(
        items[index], &FXListItem::isSelected, &FXListItem::setSelected, selected, [&] {
            updateItem(index);
            if (notify) {
                notifyTarget(selected ? SEL_SELECTED : SEL_DESELECTED, Index(index));
            }
        });
}

bool FXList::selectItem(int32_t index, bool notify) {
    checkIndex(index, "selectItem");
    if (items[index]->isSelected()) {
        return false;
    }
    const uint32_t mode = getMode();
    if (mode == LIST_SINGLESELECT || mode == LIST_BROWSESELECT) {
        killSelection(notify);
    }
    markItem(index, true, notify);
    return true;
}

bool FXList::deselectItem(int32_t index, bool notify) {
    checkIndex(index, "deselectItem");
    if (!items[index]->isSelected()) {
        return false;
    }
    if (getMode() != LIST_BROWSESELECT) {
        markItem(index, false, notify);
    }
    return true;
}

bool FXList::toggleItem(int32_t index, bool notify) {
    checkIndex(index, "toggleItem");
    const uint32_t mode = getMode();
    const bool wasSelected = items[index]->isSelected();
    if (mode == LIST_BROWSESELECT && wasSelected) {
        return true;
    }
    if (!wasSelected && (mode == LIST_SINGLESELECT || mode == LIST_BROWSESELECT)) {
        killSelection(notify);
    }
    markItem(index, !wasSelected, notify);
    return true;
}

bool FXList::killSelection(bool notify) {
    bool changed = false;
    for (int32_t i = 0; i < nitems; ++i) {
        changed |= markItem(i, false, notify);
    }
    return changed;
}

bool FXList::extendSelection(int32_t index, bool notify) {
    if (index < 0 || anchor < 0 || extent < 0) {
        return false;
    }
    // An index past the last row would reach beyond the items.
    if (index >= nitems || anchor >= nitems || extent >= nitems) {
        return false;
    }
    int32_t values[3] = {anchor, index, extent};
    std::sort(values, values + 3);
    const int32_t low = values[0];
    const int32_t mid = values[1];
    const int32_t high = values[2];
    bool changed = false;
    const auto apply = [&](int32_t row, int32_t end) {
        if (end == index) {
            changed |= markItem(row, true, notify);
        } else if (end == extent) {
            changed |= markItem(row, false, notify);
        }
    };
    for (int32_t row = low; row < mid; ++row) {
        apply(row, low);
    }
    for (int32_t row = mid + 1; row <= high; ++row) {
        apply(row, high);
    }
    extent = index;
    return changed;
}

void FXList::setCurrentItem(int32_t index, bool notify) {
    if (index < -1 || index >= nitems) {
        fxerror("%s::setCurrentItem: index out of range.\n", getClassName());
    }
    if (index != current) {
        if (hasFocus() && current >= 0) {
            items[current]->setFocus(false);
            updateItem(current);
        }
        current = index;
        if (hasFocus() && current >= 0) {
            items[current]->setFocus(true);
            updateItem(current);
        }
        if (notify) {
            handle(this, FXSEL(SEL_CHANGED, 0), Index(current));
        }
    }
    if (current >= 0 && getMode() == LIST_BROWSESELECT && items[current]->isEnabled()) {
        selectItem(current, notify);
    }
    makeItemVisible(current);
}

void FXList::setAnchorItem(int32_t index) {
    if (index < -1 || index >= nitems) {
        fxerror("%s::setAnchorItem: index out of range.\n", getClassName());
    }
    anchor = index;
    extent = index;
}

int32_t FXList::getNextSelectedItem(int32_t index) const {
    // Below -1 the search would start before the first item.
    for (int32_t i = std::max(index, -1) + 1; i < nitems; ++i) {
        if (items[i]->isSelected()) {
            return i;
        }
    }
    return -1;
}

int32_t FXList::getItemAt(int32_t y) const {
    const int32_t index = (y - pos_y) / std::max(listHeight, 1);
    return y - pos_y < 0 || index >= nitems ? -1 : index;
}

int32_t FXList::hitItem(int32_t index, int32_t x, int32_t y) const {
    if (index < 0 || index >= nitems) {
        return 0;
    }
    return items[index]->hitItem(this, x - pos_x, y - pos_y - index * listHeight);
}

void FXList::makeItemVisible(int32_t index) {
    if (!isCreated() || index < 0 || index >= nitems) {
        return;
    }
    const int32_t y = pos_y + index * listHeight;
    if (y < 0) {
        setPosition(pos_x, -index * listHeight);
    } else if (y + listHeight >= viewport_h) {
        setPosition(pos_x, viewport_h - (index + 1) * listHeight);
    }
}

void FXList::updateItem(int32_t index) {
    if (index >= 0 && index < nitems) {
        update(0, pos_y + index * listHeight, viewport_w, listHeight);
    }
}

int32_t FXList::findItem(const FXString& text, int32_t start, uint32_t flags) const {
    if (nitems <= 0) {
        return -1;
    }
    // A start past the last row is taken as the last row.
    start = std::min(start, nitems - 1);
    if ((flags & SEARCH_BACKWARD) == 0) {
        if (start < 0) {
            start = 0;
        }
        for (int32_t i = start; i < nitems; ++i) {
            if (fxlabelmatches(items[i]->label, text, flags)) {
                return i;
            }
        }
        if ((flags & SEARCH_WRAP) != 0) {
            for (int32_t i = 0; i < start; ++i) {
                if (fxlabelmatches(items[i]->label, text, flags)) {
                    return i;
                }
            }
        }
    } else {
        if (start < 0) {
            start = nitems - 1;
        }
        for (int32_t i = start; i >= 0; --i) {
            if (fxlabelmatches(items[i]->label, text, flags)) {
                return i;
            }
        }
        if ((flags & SEARCH_WRAP) != 0) {
            for (int32_t i = nitems - 1; i > start; --i) {
                if (fxlabelmatches(items[i]->label, text, flags)) {
                    return i;
                }
            }
        }
    }
    return -1;
}

void FXList::sortItems() {
    if (sortfunc == nullptr) {
        return;
    }
    if (hasFocus() && current >= 0) {
        items[current]->setFocus(false);
    }
    bool moved = false;
    int32_t h = 1;
    while (h <= nitems / 9) {
        h = 3 * h + 1;
    }
    for (; h > 0; h /= 3) {
        for (int32_t i = h; i < nitems; ++i) {
            FXListItem* item = items[i];
            int32_t j = i;
            while (j >= h && sortfunc(items[j - h], item) > 0) {
                items[j] = items[j - h];
                j -= h;
                moved = true;
            }
            items[j] = item;
        }
    }
    if (hasFocus() && current >= 0) {
        items[current]->setFocus(true);
    }
    if (moved) {
        update();
    }
}

int32_t FXList::compareAscending(const FXListItem* a, const FXListItem* b) {
    return compare(a->label, b->label);
}

int32_t FXList::compareDescending(const FXListItem* a, const FXListItem* b) {
    return compare(b->label, a->label);
}

// ---- Looks ----

void FXList::setFont(FXFont* value) {
    replaceFont(font, value);
}

void FXList::setTextColor(FXColor color) {
    fxsetcolor(this, textColor, color);
}

void FXList::setSelBackColor(FXColor color) {
    fxsetcolor(this, selbackColor, color);
}

void FXList::setSelTextColor(FXColor color) {
    fxsetcolor(this, seltextColor, color);
}

void FXList::setNumVisible(int32_t rows) {
    fxsetlayoutvalue(this, visible, std::max(rows, 0));
}

void FXList::setListStyle(uint32_t style) {
    changeOptions(LIST_MASK, style);
}

// ---- Messages ----

FXListPointer FXList::pointer() {
    return FXListPointer(*this, tiptimer, grabx, graby, (getOptions() & LIST_TRACKING) != 0,
                         getApp()->getMenuPause(), ID_LIST_TIPTIMER);
}

int32_t FXList::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    pointer().entered(sender, selector, argument);
    cursor = -1;
    return 1;
}

int32_t FXList::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    pointer().left(sender, selector, argument);
    cursor = -1;
    return 1;
}

int32_t FXList::onTipTimer(FXObject*, FXSelector, void*) {
    pointer().tipDue();
    return 1;
}

int32_t FXList::onLookupTimer(FXObject*, FXSelector, void*) {
    lookup.clear();
    lookuptimer = FXTimer{};
    return 1;
}

int32_t FXList::onQueryTip(FXObject* sender, FXSelector, void*) {
    if ((flags() & FLAG_TIP) != 0 && (getOptions() & LIST_TRACKING) == 0 && cursor >= 0 &&
        cursor < nitems) {
        return fxanswertext(this, sender, items[cursor]->getText());
    }
    return 0;
}

int32_t FXList::onQueryHelp(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, help, FLAG_HELP);
}

int32_t FXList::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onFocusIn(sender, selector, argument);
    FXListPointer::showFocus(*this, current, true, entryOf());
    return 1;
}

int32_t FXList::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onFocusOut(sender, selector, argument);
    FXListPointer::showFocus(*this, current, false, entryOf());
    anchor = -1;
    return 1;
}

int32_t FXList::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onUngrabbed(sender, selector, argument);
    pointer().ungrabbed(0);
    return 1;
}

int32_t FXList::onForwardToTarget(FXObject*, FXSelector selector, void* argument) {
    return notifyTarget(FXSELTYPE(selector), argument);
}

int32_t FXList::onChanged(FXObject*, FXSelector, void* argument) {
    notifyTarget(SEL_CHANGED, argument);
    return 1;
}

int32_t FXList::onCmdSetValue(FXObject*, FXSelector, void* argument) {
    setCurrentItem(static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)));
    return 1;
}

int32_t FXList::onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
    setCurrentItem(*static_cast<int32_t*>(argument));
    return 1;
}

int32_t FXList::onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
    *static_cast<int32_t*>(argument) = current;
    return 1;
}

int32_t FXList::finish() {
    if (current >= 0 && items[current]->isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, 0), Index(current));
    }
    return 1;
}

void FXList::moveTo(int32_t index, uint32_t state) {
    lookup.clear();
    if (index < 0 || index >= nitems) {
        return;
    }
    setCurrentItem(index, true);
    makeItemVisible(index);
    FXListPointer::moveSelect(*this, ListSelectKind(getMode()), index, anchor, state, entryOf());
}

int32_t FXList::onKeyPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!fxkeybegins(this)) {
        return 0;
    }
    if (notifyTarget(SEL_KEY_PRESS, argument) != 0) {
        return 1;
    }
    if (FXListPointer::isModifierKey(event->code)) {
        // A modifier changes what a drag in progress does.
        pointer().tellDrag(argument);
        return 1;
    }
    const uint32_t mode = getMode();
    switch (event->code) {
        case KEY_Home:
        case KEY_KP_Home:
            moveTo(0, event->state);
            return finish();
        case KEY_Up:
        case KEY_KP_Up:
            moveTo(current - 1, event->state);
            return finish();
        case KEY_Down:
        case KEY_KP_Down:
            moveTo(current + 1, event->state);
            return finish();
        case KEY_End:
        case KEY_KP_End:
            moveTo(nitems - 1, event->state);
            return finish();
        case KEY_Page_Up:
        case KEY_KP_Page_Up:
            lookup.clear();
            setPosition(pos_x, pos_y + vertical->getPage());
            return 1;
        case KEY_Page_Down:
        case KEY_KP_Page_Down:
            lookup.clear();
            setPosition(pos_x, pos_y - vertical->getPage());
            return 1;
        case KEY_space:
        case KEY_KP_Space:
            lookup.clear();
            FXListPointer::keySelect(*this, ListSelectKind(mode), current, anchor, event->state,
                                     entryOf());
            handle(this, FXSEL(SEL_CLICKED, 0), Index(current));
            return finish();
        case KEY_Return:
        case KEY_KP_Enter:
            lookup.clear();
            handle(this, FXSEL(SEL_CLICKED, 0), Index(current));
            return finish();
        case KEY_Menu:
            return handle(this, FXSEL(SEL_COMMAND, ID_CONTEXT_MENU), Index(current)) != 0 ? 1 : 0;
        default:
            break;
    }
    // The incremental search by typed prefix.
    if ((event->state & (KEY_CONTROL_MASK | KEY_ALT_MASK)) != 0 || (event->code & 0x8000) != 0) {
        return 0;
    }
    lookup.append(event->text);
    fxrestarttimer(getApp(), lookuptimer, getApp()->getTypingSpeed(), this, ID_LIST_LOOKUPTIMER);
    const int32_t hit = findItem(lookup, current, SEARCH_WRAP | SEARCH_PREFIX);
    if (hit >= 0) {
        setCurrentItem(hit, true);
        makeItemVisible(hit);
        if (mode == LIST_EXTENDEDSELECT && items[hit]->isEnabled()) {
            killSelection(true);
            selectItem(hit, true);
        }
        setAnchorItem(hit);
    }
    if (current >= 0 && items[current]->isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, 0), Index(current));
    }
    return 0;
}

int32_t FXList::onKeyRelease(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!isEnabled()) {
        return 0;
    }
    if (notifyTarget(SEL_KEY_RELEASE, argument) != 0) {
        return 1;
    }
    return FXListPointer::isModifierKey(event->code) && pointer().tellDrag(argument) ? 1 : 0;
}

int32_t FXList::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (const auto taken = pointer().pressTaken(argument, SEL_LEFT_BUTTON_PRESS)) {
        return *taken;
    }
    if ((getOptions() & LIST_TRACKING) != 0) {
        return 1;
    }
    const int32_t index = getItemAt(event->win_y);
    if (index < 0) {
        return 1;
    }
    const int32_t code = hitItem(index, event->win_x, event->win_y);
    setCurrentItem(index, true);
    FXListItem* item = items[index];
    state = item->isSelected() ? 1 : 0;
    FXListPointer::pressSelect(*this, ListSelectKind(getMode()), index, anchor, event->state,
                               entryOf());
    if (code != 0 && item->isSelected() && item->isDraggable()) {
        setFlags(LIST_POINTER_TRYDRAG);
    }
    setFlags(LIST_POINTER_PRESSED);
    return 1;
}

int32_t FXList::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (const auto taken = pointer().leftReleaseTaken(argument)) {
        return *taken;
    }
    (void)FXListPointer::releaseSelect(*this, ListSelectKind(getMode()), current, state != 0,
                                       event->state, entryOf());
    makeItemVisible(current);
    setAnchorItem(current);
    FXListPointer::tellClicks(*this, event->click_count, 3, Index(current));
    if (current >= 0 && items[current]->isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, 0), Index(current));
    }
    return 1;
}

int32_t FXList::onMotion(FXObject*, FXSelector, void* argument) {
    return pointer().motion(
        *static_cast<FXEvent*>(argument), [this](int32_t, int32_t y) { trackRow(getItemAt(y)); },
        [this](int32_t, int32_t y) {
            const int32_t before = cursor;
            cursor = getItemAt(y);
            return cursor != before;
        });
}

int32_t FXList::onAutoScroll(FXObject* sender, FXSelector selector, void* argument) {
    return pointer().autoScroll(sender, selector, argument,
                                [this](int32_t, int32_t y) { trackRow(getItemAt(y)); });
}

void FXList::trackRow(int32_t row) {
    if (row >= 0 && row != current) {
        setCurrentItem(row, true);
        if (getMode() == LIST_EXTENDEDSELECT) {
            state = 0;
            extendSelection(row, true);
        }
    }
}

int32_t FXList::onRightBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (const auto taken = pointer().pressTaken(argument, SEL_RIGHT_BUTTON_PRESS)) {
        return *taken;
    }
    const int32_t row = getItemAt(event->win_y);
    if (row >= 0) {
        if (!items[row]->isSelected()) {
            setCurrentItem(row, true);
        }
    } else {
        killSelection(false);
    }
    if (handle(this, FXSEL(SEL_COMMAND, ID_CONTEXT_MENU), Index(row)) != 0) {
        return 0;
    }
    pointer().beginScroll(*event);
    return 1;
}

int32_t FXList::onRightBtnRelease(FXObject*, FXSelector, void* argument) {
    return pointer().rightReleased(argument);
}
