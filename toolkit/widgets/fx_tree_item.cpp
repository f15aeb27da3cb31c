// FXTreeItem: the item's state, metrics, hit test, painting, links and stream form.
#include <algorithm>

#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_object_save.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/widgets/fx_tree_list.h"

// Keeps one node of a tree list: its links to parent, siblings and children, a label, up to three
// icons and a word of state bits. The list is passed into the metric, hit-test and paint methods,
// which take font, colours, check image and options from it, so an item has no look of its own.
// Sizes are worked out afresh on each call from the icons and the label. The state word also
// records which icons the item owns, and the destructor and destroy() go by those bits.
FXIMPLEMENT(FXTreeItem, FXObject, nullptr, 0)

namespace {

// The back colour darkened to 66 % per component, opaque: the text of a disabled item.
FXColor Darkened(FXColor c) {
    // Red sits in the low byte. The division truncates: a component of 192 gives 192 * 66 / 100 =
    // 126.
    const uint32_t r = (c & 0xFF) * 66 / 100;
    const uint32_t g = ((c >> 8) & 0xFF) * 66 / 100;
    const uint32_t b = ((c >> 16) & 0xFF) * 66 / 100;
    return r | (g << 8) | (b << 16) | 0xFF000000u;
}

// Switches the opaque-blend option of an image on or off; answers the options before.
uint32_t SetBlend(FXImage* image, bool on) {
    const uint32_t before = image->getOptions();
    image->setOptions(on ? before | IMAGE_OPAQUE_BLEND : before & ~IMAGE_OPAQUE_BLEND);
    return before;
}

// Draws an icon of the item with the opaque-blend option as `blend` says: sunken where the item
// is disabled, shaded where it is selected.
void DrawStateIcon(FXDC* dc, FXIcon* icon, int32_t x, int32_t y, const FXTreeItem& item,
                   bool blend) {
    // The icon may be shared with other items, so its options are put back once it is drawn.
    // Disabled is tested before selected, so an item that is both is drawn sunken.
    const uint32_t before = SetBlend(icon, blend);
    if (!item.isEnabled()) {
        dc->drawIconSunken(icon, x, y);
    } else if (item.isSelected()) {
        dc->drawIconShaded(icon, x, y);
    } else {
        dc->drawIcon(icon, x, y);
    }
    icon->setOptions(before);
}

// The fields are 16 bits wide, so arguments must lie within -32768 to 32767 or the casts change
// them.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

}  // namespace

// Neighbours, parent and children are not touched here and would keep their pointers to this item,
// so it must be unlinked before it is deleted.
FXTreeItem::~FXTreeItem() {
    if ((state & OPENICONOWNED) != 0) {
        delete openIcon;
    }
    // One icon may serve both states; it goes once.
    if ((state & CLOSEDICONOWNED) != 0 && closedIcon != openIcon) {
        delete closedIcon;
    }
    openIcon = closedIcon = nullptr;
}

void FXTreeItem::save(FXStream& store) const {
    FXObject::save(store);
    fxsaveobjects(store, prev, next, parent, first, last);
    store << label;
    fxsaveobjects(store, openIcon, closedIcon);
    store << state;
}

// Reads in exactly the order save() writes; a change to one needs the same change in the other.
// The ownership bits arrive with the state.
void FXTreeItem::load(FXStream& store) {
    FXObject::load(store);
    fxloadobjects(store, prev, next, parent, first, last);
    store >> label;
    fxloadobjects(store, openIcon, closedIcon);
    store >> state;
}

// Two bits hold three values: 0 is UNCHECKED, 2 is both bits, and any other number, negatives
// included, is CHECKED. Both are cleared first so that no old bit turns a plain value into 2.
void FXTreeItem::setCheck(int32_t value) {
    state &= ~(CHECKED | UNCHECKED);
    if (value == 2) {
        state |= CHECKED | UNCHECKED;
    } else if (value != 0) {
        state |= CHECKED;
    } else {
        state |= UNCHECKED;
    }
}

int32_t FXTreeItem::getCheck() const {
    if ((state & CHECKED) == 0) {
        return 0;
    }
    return (state & UNCHECKED) != 0 ? 2 : 1;
}

void FXTreeItem::create() {
    if (openIcon != nullptr) {
        openIcon->create();
    }
    if (closedIcon != nullptr) {
        closedIcon->create();
    }
}

void FXTreeItem::detach() {
    if (openIcon != nullptr) {
        openIcon->detach();
    }
    if (closedIcon != nullptr) {
        closedIcon->detach();
    }
}

// Unlike create() and detach(), this goes by the ownership bits: an icon the item does not own may
// still be in use elsewhere.
void FXTreeItem::destroy() {
    if (openIcon != nullptr && (state & OPENICONOWNED) != 0) {
        openIcon->destroy();
    }
    if (closedIcon != nullptr && (state & CLOSEDICONOWNED) != 0) {
        closedIcon->destroy();
    }
}

// The wider of the two icons counts, so the item's width stays the same when it opens or closes.
int32_t FXTreeItem::iconWidth() const {
    return std::max(openIcon != nullptr ? openIcon->getWidth() : 0,
                    closedIcon != nullptr ? closedIcon->getWidth() : 0);
}

int32_t FXTreeItem::iconHeight() const {
    return std::max(openIcon != nullptr ? openIcon->getHeight() : 0,
                    closedIcon != nullptr ? closedIcon->getHeight() : 0);
}

// With a 16 pixel icon and a label 30 wide: 16 + 8 + 30 + 4, plus the final 4, is 62. A check
// image 13 wide adds 15 more.
int32_t FXTreeItem::getWidth(const FXTreeList* list) const {
    const int32_t iw = iconWidth();
    int32_t w = iw;
    if (!label.empty()) {
        w += (iw != 0 ? 8 : 0) + list->getFont()->getTextWidth(label) + 4;
    }
    if (list->hasCheckBoxes()) {
        w += list->getCheckImage()->getWidth() + 2;
    }
    return w + 4;
}

int32_t FXTreeItem::getHeight(const FXTreeList* list) const {
    int32_t h = iconHeight();
    if (!label.empty()) {
        h = std::max(h, list->getFont()->getFontHeight() + 4);
    }
    // An item with neither icon nor label stays 0 high even with check boxes on; draw() leaves out
    // its box as well.
    if (h != 0 && list->hasCheckBoxes()) {
        h = std::max(h, list->getCheckImage()->getHeight() / 12);
    }
    return h;
}

// Answers 1 on the icon, 2 on the label and 0 elsewhere. With a 16 pixel icon, x from 2 to 17 is
// icon, the label starts at 26, and the gap between belongs to neither.
int32_t FXTreeItem::hitItem(const FXTreeList* list, int32_t px, int32_t py) const {
    const int32_t iw = iconWidth();
    const int32_t ih = iconHeight();
    const int32_t th = label.empty() ? 0 : list->getFont()->getFontHeight() + 4;
    const int32_t h = std::max(ih, th);
    const int32_t iy = (h - ih) / 2;
    if (px >= 2 && px < iw + 2 && py >= iy && py < iy + ih) {
        return 1;
    }
    if (!label.empty()) {
        const int32_t tx = iw != 0 ? iw + 10 : 2;
        const int32_t ty = (h - th) / 2;
        const int32_t tw = list->getFont()->getTextWidth(label) + 4;
        if (px >= tx && px < tx + tw && py >= ty && py < ty + th) {
            return 2;
        }
    }
    return 0;
}

void FXTreeItem::draw(const FXTreeList* list, FXDC* dc, int32_t w, int32_t h) const {
    // The row's ground first; check box, icon and label are opaque or blended over it, which
    // gives the pixels a clip of everything drawn would.
    dc->setForeground(list->getBackColor());
    dc->fillRectangle(0, 0, w, h);
    FXIcon* icon =
        isExpanded() || (list->getOptions() & TREELIST_HOT_TRACK) != 0 ? openIcon : closedIcon;
    // With the preferred icon missing, the other one stands in, so an item given a single icon
    // shows it in both states.
    if (icon == nullptr) {
        icon = openIcon != nullptr ? openIcon : closedIcon;
    }
    int32_t px = 2;
    bool checkDrawn = false;
    FXImage* check = list->getCheckImage();
    if (list->hasCheckBoxes() && (!label.empty() || icon != nullptr)) {
        const int32_t fh = check->getHeight() / 12;
        // The check image is a column of 12 equal frames, four looks for each check value. A
        // focused, enabled, checkable item with check value 2 takes frame 4 * 2 + 1 = 9, cut from
        // y = 9 * fh.
        const int32_t look = !isEnabled() || !isCheckable() ? 3 : hasFocus() ? 1 : 0;
        const int32_t frame = 4 * getCheck() + look;
        const int32_t cy = (h - fh) / 2;
        const uint32_t before = SetBlend(check, true);
        dc->drawImagePart(Rect(2, cy, check->getWidth(), fh), check, 0, frame * fh);
        check->setOptions(before);
        px = check->getWidth() + 4;
        checkDrawn = true;
    }
    if (icon != nullptr) {
        DrawStateIcon(dc, icon, px, (h - icon->getHeight()) / 2, *this, true);
        px += icon->getWidth() + 8;
    }
    FXColor text = list->getTextColor();
    // Disabled wins for the text colour, yet a selected disabled item still gets the selection
    // band below.
    if (!isEnabled()) {
        text = Darkened(list->getBackColor());
    } else if (isSelected()) {
        text = list->hasFocus() ? list->getSelTextColor() : list->getInactiveSelTextColor();
    }
    if (!label.empty()) {
        FXFont* font = list->getFont();
        if (icon == nullptr) {
            px += 4;
        }
        const int32_t th = font->getFontHeight();
        const int32_t tw = font->getTextWidth(label);
        // The band reaches 3 pixels left of the text and 2 past its end, and must be filled before
        // the text is drawn over it.
        if (isSelected()) {
            dc->setForeground(list->hasFocus() ? list->getSelBackColor()
                                               : list->getInactiveSelBackColor());
            dc->fillRectangle(px - 3, 0, tw + 5, h);
        }
        dc->setTextFont(font);
        dc->setForeground(text);
        // The y passed is the baseline: in a row 20 high, a font 14 high with ascent 11 gives 11 +
        // 3 = 14.
        dc->drawText(px, font->getFontAscent() + (h - th) / 2, label.text(),
                     static_cast<uint32_t>(label.length()));
        if (hasFocus()) {
            dc->setForeground(text);
            dc->setBackground(list->getBackColor());
            dc->drawFocusRectangle(px - 3, 0, tw + 5, h);
        }
    }
    if (overlayIcon != nullptr) {
        // Same left edge as the main icon, whose px after a check box is also the box width + 4.
        const int32_t ox = 2 + (checkDrawn ? check->getWidth() + 2 : 0);
        DrawStateIcon(dc, overlayIcon, ox, (h - overlayIcon->getHeight()) / 2, *this, false);
    }
}

// ---- Links ----

FXTreeItem* FXTreeItem::getBelow() const {
    // Next item in depth-first order: first child, else the next sibling of the nearest
    // ancestor-or-self that has one. Collapsed branches are entered too.
    if (first != nullptr) {
        return first;
    }
    for (const FXTreeItem* item = this; item != nullptr; item = item->parent) {
        if (item->next != nullptr) {
            return item->next;
        }
    }
    return nullptr;
}

// The reverse of getBelow(): the deepest last descendant of the previous sibling, or the parent
// for a first child.
FXTreeItem* FXTreeItem::getAbove() const {
    if (prev == nullptr) {
        return parent;
    }
    FXTreeItem* item = prev;
    while (item->last != nullptr) {
        item = item->last;
    }
    return item;
}

// Counts direct children only, walking the sibling chain on every call.
int32_t FXTreeItem::getNumChildren() const {
    int32_t n = 0;
    for (const FXTreeItem* child = first; child != nullptr; child = child->next) {
        ++n;
    }
    return n;
}

// The walk starts at the item itself, so an item counts as a child of itself; null answers false.
bool FXTreeItem::isChildOf(const FXTreeItem* item) const {
    for (const FXTreeItem* p = this; p != nullptr; p = p->parent) {
        if (p == item) {
            return true;
        }
    }
    return false;
}
