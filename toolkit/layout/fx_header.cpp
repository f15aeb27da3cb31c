#include "toolkit/layout/fx_header.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_button.h"

namespace {

const FXMapEntry FXHeaderMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXHeader::onMotion),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXHeader::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXHeader::onLeftBtnRelease),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXHeader::onUngrabbed),
};

// Half the width of the zone around a divider that starts a resize.
constexpr int32_t kDividerZone = 8;
constexpr uint32_t kFlagResizing = 0x40000;

}  // namespace

FXIMPLEMENT(FXHeader, FXFrame, FXHeaderMap, ARRAYNUMBER(FXHeaderMap))

FXHeader::FXHeader() = default;

FXHeader::FXHeader(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                   int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                   int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    setTarget(target);
    setSelector(message);
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
}

FXHeader::~FXHeader() {
    for (FXHeaderItem* item : owned_) {
        delete item;
    }
}

void FXHeader::checkIndex(int32_t index, const char* operation) const {
    if (index < 0 || index >= getNumItems()) {
        fxerror("%s::%s: index out of range.\n", getClassName(), operation);
    }
}

void FXHeader::notify(uint32_t type, int32_t index) {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(type, getSelector() & 0xFFFF),
                            reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    }
}

int32_t FXHeader::axisStart() const {
    return (getOptions() & HEADER_VERTICAL) != 0 ? 0 : padleft_;
}

int32_t FXHeader::along(const void* argument) const {
    const auto* event = static_cast<const FXEvent*>(argument);
    return (getOptions() & HEADER_VERTICAL) != 0 ? event->win_y : event->win_x;
}

void FXHeader::changed() {
    items = owned_;
    int32_t at = axisStart();
    for (int32_t i = 0; i < getNumItems(); ++i) {
        FXHeaderItem* item = owned_[i];
        item->shown = isItemShown(i);
        item->x = at;
        item->width = std::max(item->size, 0);
        if (item->shown) {
            at += item->width;
        }
    }
    recalc();
    update();
}

FXHeaderItem* FXHeader::createItem(const FXString& text, FXIcon* icon, int32_t size, void* data) {
    return new FXHeaderItem(text, icon, std::max(size, 0), data);
}

FXHeaderItem* FXHeader::retrieveItem(int32_t index) const {
    checkIndex(index, "retrieveItem");
    return owned_[index];
}

int32_t FXHeader::insertItem(int32_t index, FXHeaderItem* item, bool notifying) {
    if (item == nullptr) {
        fxerror("%s::insertItem: item is NULL.\n", getClassName());
    }
    if (index < 0 || index > getNumItems()) {
        fxerror("%s::insertItem: index out of range.\n", getClassName());
    }
    owned_.insert(owned_.begin() + index, item);
    changed();
    if (notifying) {
        notify(SEL_INSERTED, index);
    }
    return index;
}

int32_t FXHeader::insertItem(int32_t index, const FXString& text, FXIcon* icon, int32_t size,
                             void* data, bool notifying) {
    // Checked before the item is made, so that a bad index leaves nothing behind.
    if (index < 0 || index > getNumItems()) {
        fxerror("%s::insertItem: index out of range.\n", getClassName());
    }
    return insertItem(index, createItem(text, icon, size, data), notifying);
}

int32_t FXHeader::appendItem(FXHeaderItem* item, bool notifying) {
    return insertItem(getNumItems(), item, notifying);
}

int32_t FXHeader::appendItem(const FXString& text, FXIcon* icon, int32_t size, void* data,
                             bool notifying) {
    return insertItem(getNumItems(), text, icon, size, data, notifying);
}

int32_t FXHeader::prependItem(FXHeaderItem* item, bool notifying) {
    return insertItem(0, item, notifying);
}

int32_t FXHeader::prependItem(const FXString& text, FXIcon* icon, int32_t size, void* data,
                              bool notifying) {
    return insertItem(0, text, icon, size, data, notifying);
}

int32_t FXHeader::replaceItem(int32_t index, FXHeaderItem* item, bool notifying) {
    if (item == nullptr) {
        fxerror("%s::replaceItem: item is NULL.\n", getClassName());
    }
    checkIndex(index, "replaceItem");
    if (notifying) {
        notify(SEL_REPLACED, index);
    }
    // The column keeps its size whatever size the new item was made with.
    item->size = owned_[index]->size;
    delete owned_[index];
    owned_[index] = item;
    changed();
    return index;
}

void FXHeader::removeItem(int32_t index, bool notifying) {
    checkIndex(index, "removeItem");
    if (notifying) {
        notify(SEL_DELETED, index);
    }
    delete owned_[index];
    owned_.erase(owned_.begin() + index);
    changed();
}

void FXHeader::clearItems(bool notifying) {
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (notifying) {
            notify(SEL_DELETED, i);
        }
        delete owned_[i];
    }
    owned_.clear();
    changed();
}

// Both indexes are checked like those of every other operation: an unchecked exchange would
// write outside the array.
void FXHeader::swapItems(int32_t index1, int32_t index2, bool notifying) {
    checkIndex(index1, "swapItems");
    checkIndex(index2, "swapItems");
    std::swap(owned_[index1], owned_[index2]);
    if (notifying) {
        notify(SEL_CHANGED, index1);
        notify(SEL_CHANGED, index2);
    }
    changed();
}

void FXHeader::setItemText(int32_t index, const FXString& text) {
    checkIndex(index, "setItemText");
    if (compare(owned_[index]->label, text) != 0) {
        owned_[index]->setText(text);
        update();
    }
}

FXString FXHeader::getItemText(int32_t index) const {
    checkIndex(index, "getItemText");
    return owned_[index]->label;
}

void FXHeader::setItemIcon(int32_t index, FXIcon* icon) {
    checkIndex(index, "setItemIcon");
    if (owned_[index]->icon != icon) {
        owned_[index]->setIcon(icon);
        update();
    }
}

FXIcon* FXHeader::getItemIcon(int32_t index) const {
    checkIndex(index, "getItemIcon");
    return owned_[index]->icon;
}

void FXHeader::setItemSize(int32_t index, int32_t size) {
    checkIndex(index, "setItemSize");
    size = std::max(size, 0);
    if (owned_[index]->size != size) {
        owned_[index]->size = size;
        changed();
    }
}

int32_t FXHeader::getItemSize(int32_t index) const {
    checkIndex(index, "getItemSize");
    return owned_[index]->size;
}

int32_t FXHeader::getItemOffset(int32_t index) const {
    checkIndex(index, "getItemOffset");
    int32_t offset = 0;
    for (int32_t i = 0; i < index; ++i) {
        if (isItemShown(i)) {
            offset += std::max(owned_[i]->size, 0);
        }
    }
    return offset;
}

void FXHeader::setItemData(int32_t index, void* data) {
    checkIndex(index, "setItemData");
    owned_[index]->data = data;
}

void* FXHeader::getItemData(int32_t index) const {
    checkIndex(index, "getItemData");
    return owned_[index]->data;
}

void FXHeader::setArrowDir(int32_t index, uint8_t arrow) {
    checkIndex(index, "setArrowDir");
    if (owned_[index]->arrow != arrow) {
        owned_[index]->arrow = arrow;
        update();
    }
}

uint8_t FXHeader::getArrowDir(int32_t index) const {
    checkIndex(index, "getArrowDir");
    return owned_[index]->arrow;
}

int32_t FXHeader::getItemAt(int32_t position) const {
    int32_t start = axisStart();
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (!isItemShown(i)) {
            continue;
        }
        const int32_t size = std::max(owned_[i]->size, 0);
        if (start <= position && position < start + size) {
            return i;
        }
        start += size;
    }
    return -1;
}

void FXHeader::setHeaderStyle(uint32_t style) {
    const uint32_t options = (getOptions() & ~HEADER_STYLE_MASK) | (style & HEADER_STYLE_MASK);
    if (options != getOptions()) {
        setOptions(options);
        changed();
    }
}

void FXHeader::layout() {
    update();
    clearFlags(FLAG_DIRTY);
}

int32_t FXHeader::getDefaultWidth() {
    if ((getOptions() & HEADER_VERTICAL) != 0) {
        return 0;
    }
    int32_t width = 0;
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (isItemShown(i)) {
            width += std::max(owned_[i]->size, 0);
        }
    }
    return width;
}

int32_t FXHeader::getDefaultHeight(int32_t) {
    if ((getOptions() & HEADER_VERTICAL) == 0) {
        return 0;
    }
    int32_t height = 0;
    for (FXHeaderItem* item : owned_) {
        height += std::max(item->size, 0);
    }
    return height;
}

// ---- Pointer ----

int32_t FXHeader::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled()) {
        return 0;
    }
    grab();
    if (fxtargettakes(this, SEL_LEFT_BUTTON_PRESS, argument)) {
        return 1;
    }
    const int32_t p = along(argument);
    const bool horizontal = (getOptions() & HEADER_VERTICAL) == 0;
    int32_t start = axisStart();
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (!isItemShown(i)) {
            continue;
        }
        const int32_t size = std::max(owned_[i]->size, 0);
        const int32_t end = start + size;
        const int32_t leftMargin = horizontal && i == 0 ? 0 : kDividerZone;
        if ((getOptions() & HEADER_BUTTON) != 0 && start + leftMargin <= p &&
            p < end - kDividerZone) {
            active = i;
            activepos = start;
            activesize = size;
            pressed = true;
            update();
            clearFlags(FLAG_UPDATE | kFlagResizing);
            setFlags(FLAG_PRESSED);
            break;
        }
        if (end - kDividerZone <= p && p < end + kDividerZone) {
            active = i;
            activepos = start;
            activesize = size;
            clearFlags(FLAG_UPDATE);
            setFlags(FLAG_PRESSED | kFlagResizing);
            if (p < end) {
                break;
            }
        }
        start = end;
    }
    if ((flags() & kFlagResizing) != 0) {
        offset = p - activepos - activesize;
    }
    return 1;
}

int32_t FXHeader::onMotion(FXObject*, FXSelector, void* argument) {
    const bool tip = (flags() & FLAG_TIP) != 0;
    clearFlags(FLAG_TIP);
    if ((flags() & FLAG_PRESSED) == 0) {
        return tip ? 1 : 0;
    }
    const int32_t p = along(argument);
    if ((flags() & kFlagResizing) != 0) {
        const int32_t size = std::max(0, p - offset - activepos);
        if (activepos + size == activepos + activesize) {
            return 1;
        }
        activesize = size;
        if ((getOptions() & HEADER_TRACKING) != 0) {
            setItemSize(active, size);
            notify(SEL_CHANGED, active);
        }
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    const bool horizontal = (getOptions() & HEADER_VERTICAL) == 0;
    const int32_t across = horizontal ? event->win_y : event->win_x;
    const int32_t extent = horizontal ? getHeight() : getWidth();
    const bool inside = activepos <= p && p < activepos + activesize && 0 <= across &&
                        across < extent;
    if (inside != pressed) {
        pressed = inside;
        update();
    }
    return 1;
}

int32_t FXHeader::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    const bool wasPressed = (flags() & FLAG_PRESSED) != 0;
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    if (!isEnabled()) {
        return 0;
    }
    ungrab();
    if (fxtargettakes(this, SEL_LEFT_BUTTON_RELEASE, argument)) {
        return 1;
    }
    if (!wasPressed) {
        return 1;
    }
    if ((flags() & kFlagResizing) != 0) {
        clearFlags(kFlagResizing);
        if ((getOptions() & HEADER_TRACKING) == 0) {
            setItemSize(active, activesize);
            notify(SEL_CHANGED, active);
        }
    } else if (pressed) {
        pressed = false;
        update();
        notify(SEL_COMMAND, active);
    }
    return 1;
}

int32_t FXHeader::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onUngrabbed(sender, selector, argument);
    clearFlags(FLAG_PRESSED | kFlagResizing);
    setFlags(FLAG_UPDATE);
    return 1;
}
