/*
 * Draws and manages a strip of captions, each with an optional icon and arrow, laid out side by
 * side or stacked, whose sizes the user can change by dragging the dividers. The header owns its
 * items, and changes to their number, order or sizes end in one shared step that places them again
 * and asks for layout and repaint. A press picks either a caption or a divider, motion updates
 * that choice, and release commits it and tells the target. Window flags together with the active
 * item's index, start and size carry this state between the three handlers, so they must be
 * changed together.
 */
#include "toolkit/layout/fx_header.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_query_answer.h"
#include "toolkit/layout/fx_value_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/stream/fx_item_load.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/window/fx_paint_device.h"

namespace {

// The timeout entry must use the same identifier that onMotion passes to addTimeout, or the tip
// timer would fire without reaching its handler.
const FXMapEntry FXHeaderMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXHeader::onMotion),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXHeader::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXHeader::onLeftBtnRelease),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXHeader::onUngrabbed),
    FXMAPFUNC(SEL_TIMEOUT, ID_HEADER_TIPTIMER, FXHeader::onTipTimer),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXHeader::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXHeader::onQueryHelp),
};

// Half the width of the zone around a divider that starts a resize.
constexpr int32_t kDividerZone = 8;
// Set together with FLAG_PRESSED when a press lands on a divider. With FLAG_PRESSED alone, the
// press is on a caption.
constexpr uint32_t kFlagResizing = 0x40000;
// The frame style bit that makes the borders two pixels wide.
constexpr uint32_t kThickBorders = 0x4000;
// The drawing code passes the length 3 by hand, so a longer or shorter mark needs those counts
// changed as well.
const char16_t kDots[] = u"...";
// The drawing function that inverts the destination.
constexpr uint32_t kInvert = 10;
// The application's stock cursors: the arrow and the two splitting ones.
constexpr uint32_t kArrowCursor = 0;
constexpr uint32_t kSplitAcrossCursor = 3;  // a divider between side-by-side items
constexpr uint32_t kSplitUpDownCursor = 4;  // a divider between stacked items

// Measures only the first count characters, which lets the caller try shorter prefixes without
// building new strings.
int32_t TextWidth(const FXFont* font, const FXString& text, int32_t count) {
    return font->getTextWidth(text.text(), static_cast<uint32_t>(count));
}

}  // namespace

FXIMPLEMENT(FXHeaderItem, FXObject, nullptr, 0)
FXIMPLEMENT(FXHeader, FXFrame, FXHeaderMap, ARRAYNUMBER(FXHeaderMap))

// ---- Items ----

void FXHeaderItem::save(FXStream& store) const {
    // The order of fields here is the stream format, and load must read them in the same order.
    // The data pointer is not written, nor are the position, width and shown state, which place()
    // computes.
    FXObject::save(store);
    store << label;
    store.saveObject(icon);
    store << size;
    store.save(&arrow, 1);
}

void FXHeaderItem::load(FXStream& store) {
    FXObject::load(store);
    label.clear();
    store >> label;
    fxloadobject(store, icon);
    store >> size;
    store.load(&arrow, 1);
    // A damaged stream must not give a negative extent or an arrow the painting does not know.
    size = std::max(size, 0);
    // Values 3 to 255 become 2, which draw() treats as no arrow.
    if (arrow > 2) {
        arrow = 2;
    }
}

// Lays out icon, text and arrow from left to right. The variable at is the next free position and
// space the width still left; each part that is drawn moves both by the same amount, so their sum
// stays at the right inner edge.
void FXHeaderItem::draw(const FXHeader* header, FXDC* dc, int32_t x, int32_t y, int32_t w,
                        int32_t h) {
    const FXFont* font = header->getFont();
    const int32_t b = header->getBorderWidth();
    const int32_t bandTop = y + b + header->getPadTop();
    // The band is what remains between borders and padding, and each part is centred in it. With h
    // 24, paddings of 2 and a border of 1 it is 18 high, so an icon of height 16 starts one pixel
    // below its top.
    const int32_t bandHeight = h - header->getPadTop() - header->getPadBottom() - 2 * b;
    const int32_t fontHeight = font->getFontHeight();
    // The margin is the border plus two pixels on each side: a width of 100 with a border of 1
    // leaves 94 pixels, starting at x + 3.
    int32_t space = w - 2 * b - 4;
    int32_t at = x + b + 2;
    dc->setClipRectangle(x, y, w, h);
    if (icon != nullptr) {
        const int32_t iw = icon->getWidth();
        // An icon wider than the space is left out whole, and the text then starts from the
        // unmoved position.
        if (iw <= space) {
            dc->drawIcon(icon, at, bandTop + (bandHeight - icon->getHeight()) / 2);
            at += iw;
            space -= iw;
        }
    }
    if (!label.empty() && space > 0) {
        // Text is placed by its baseline, so the ascent is added to the centred top. With a band
        // of 18, a font height of 14 and an ascent of 11, the baseline is 13 below bandTop.
        const int32_t baseline = bandTop + (bandHeight - fontHeight) / 2 + font->getFontAscent();
        if (icon != nullptr) {
            at += 4;
            space -= 4;
        }
        dc->setTextFont(const_cast<FXFont*>(font));
        dc->setForeground(header->getTextColor());
        dc->setBackground(header->getBackColor());
        const int32_t whole = font->getTextWidth(label);
        int32_t drawn = 0;
        if (whole <= space) {
            dc->drawText(at, baseline, label);
            drawn = whole;
        } else {
            // The longest prefix that leaves room for the dots.
            const int32_t dots = font->getTextWidth(kDots, 3);
            // The full label is already known not to fit, so the search starts one character
            // short. With characters 7 wide, dots 9 wide and 40 pixels of space, it stops at 4
            // characters, since 28 + 9 = 37 fits and 35 + 9 = 44 does not.
            int32_t count = label.length() - 1;
            while (count > 0 && TextWidth(font, label, count) + dots > space) {
                --count;
            }
            if (count > 0) {
                const int32_t prefix = TextWidth(font, label, count);
                dc->drawText(at, baseline, label.text(), static_cast<uint32_t>(count));
                dc->drawImageText(at + prefix, baseline, kDots, 3);
                drawn = prefix + dots;
            } else if (TextWidth(font, label, 1) <= space) {
                dc->drawText(at, baseline, label.text(), 1);
                drawn = TextWidth(font, label, 1);
            }
        }
        at += drawn;
        space -= drawn;
    }
    if (arrow != 2) {
        if (icon != nullptr || !label.empty()) {
            at += 8;
            space -= 8;
        }
        // Setting the lowest bit makes the size odd, so the tip has a centre column with equal
        // halves: a font height of 13 gives 11, with 5 pixels on either side of the middle. For
        // heights of 1 or 2 the result is -1, which the test below rejects.
        const int32_t s = (fontHeight - 3) | 1;
        if (s > 0 && s < space) {
            const int32_t top = bandTop + (bandHeight - s) / 2;
            const int32_t bottom = top + s - 1;
            const int32_t right = at + s - 1;
            const int32_t middle = at + s / 2;
            // Direction 1 puts the tip at the top and direction 0 puts it at the bottom. The
            // shadow and highlight colours are shared out among the three edges so that the
            // triangle looks engraved.
            if (arrow == 1) {
                dc->setForeground(header->getShadowColor());
                dc->drawLine(middle, top, at, bottom);
                dc->setForeground(header->getHiliteColor());
                dc->drawLine(middle, top, right, bottom);
                dc->drawLine(at, bottom, right, bottom);
            } else {
                dc->setForeground(header->getShadowColor());
                dc->drawLine(middle, bottom, at, top);
                dc->drawLine(at, top, right, top);
                dc->setForeground(header->getHiliteColor());
                dc->drawLine(middle, bottom, right, top);
            }
        }
    }
    dc->clearClipRegion();
}

int32_t FXHeaderItem::getWidth(const FXHeader* header) const {
    const int32_t iw = icon != nullptr ? icon->getWidth() : 0;
    const int32_t tw = label.empty() ? 0 : header->getFont()->getTextWidth(label);
    // Follows the spacing of draw(): four pixels separate icon and text only when both have a
    // width. An icon of 16, a text of 50 and a border of 1 give 70 + 2 + 4 = 76.
    const int32_t content = iw != 0 && tw != 0 ? iw + tw + 4 : iw + tw;
    return content + 2 * header->getBorderWidth() + 4;
}

int32_t FXHeaderItem::getHeight(const FXHeader* header) const {
    const int32_t th = label.empty() ? 0 : header->getFont()->getFontHeight();
    const int32_t ih = icon != nullptr ? icon->getHeight() : 0;
    // Icon and text stand side by side, so the taller one decides the height.
    return std::max(th, ih) + header->getPadTop() + header->getPadBottom() +
           2 * header->getBorderWidth();
}

void FXHeaderItem::create() {
    fxcreatepart(icon);
}

void FXHeaderItem::detach() {
    fxdetachpart(icon);
}

// ---- Header ----

FXHeader::FXHeader() = default;

FXHeader::FXHeader(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                   int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                   int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    setTarget(target);
    setSelector(message);
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
    textColor_ = getApp()->getColor(FX_COLOR_FORE);
    // The application hands out its normal font as a reference whose numeric value is the pointer
    // itself.
    font_ = reinterpret_cast<FXFont*>(getApp()->getNormalFont().value());
}

FXHeader::~FXHeader() {
    // A timeout still pending would later send its message to a destroyed window, so it is
    // cancelled before the items go. The items are deleted here, but their icons and the font are
    // not.
    if (tiptimer && getApp() != nullptr) {
        getApp()->removeTimeout(tiptimer);
    }
    tiptimer = FXTimer{};
    for (FXHeaderItem* item : owned_) {
        delete item;
    }
}

void FXHeader::checkIndex(int32_t index, const char* operation) const {
    if (index < 0 || index >= getNumItems()) {
        fxerror("%s::%s: index out of range.\n", getClassName(), operation);
    }
}

// Sends the message with the header's own selector identifier and the item index packed into the
// pointer argument. Handlers must cast it back to an integer and never dereference it.
void FXHeader::notify(uint32_t type, int32_t index) {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(type, getSelector() & 0xFFFF),
                            reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    }
}

// Position of the first item along the axis. Placing, drawing and hit testing start from this same
// value, which keeps what is drawn in line with what the pointer hits.
int32_t FXHeader::axisStart() const {
    return (getOptions() & HEADER_VERTICAL) != 0 ? 0 : padleft_;
}

// Picks the event coordinate that runs along the items, so the pointer code can work with one
// number in both orientations.
int32_t FXHeader::along(const void* argument) const {
    const auto* event = static_cast<const FXEvent*>(argument);
    return (getOptions() & HEADER_VERTICAL) != 0 ? event->win_y : event->win_x;
}

// Call this after any change to the number, order or size of the items. Positions are refreshed
// first, then layout is requested, then the repaint.
void FXHeader::changed() {
    place();
    recalc();
    update();
}

// Refreshes the items member from the owning list and recomputes each item's position. A hidden
// item gets a position but takes no room: from a start of 0, sizes 50, 30 (hidden) and 40 are
// placed at 0, 50 and 50.
void FXHeader::place() {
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
}

// Tells whether a press here could start a resize, so the cursor can show it beforehand. The zone
// is half open: a divider at 100 answers for 92 to 107. It must match the zone used in
// onLeftBtnPress.
bool FXHeader::onDivider(int32_t position) const {
    int32_t start = axisStart();
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (!isItemShown(i)) {
            continue;
        }
        const int32_t end = start + std::max(owned_[i]->size, 0);
        if (end - kDividerZone <= position && position < end + kDividerZone) {
            return true;
        }
        start = end;
    }
    return false;
}

FXCursor* FXHeader::splitCursor() const {
    return getApp()->getDefaultCursor((getOptions() & HEADER_VERTICAL) != 0 ? kSplitUpDownCursor
                                                                            : kSplitAcrossCursor);
}

FXHeaderItem* FXHeader::createItem(const FXString& text, FXIcon* icon, int32_t size, void* data) {
    return new FXHeaderItem(text, icon, std::max(size, 0), data);
}

FXHeaderItem* FXHeader::retrieveItem(int32_t index) const {
    checkIndex(index, "retrieveItem");
    return owned_[index];
}

// The header takes ownership of the item and deletes it later. An index equal to the number of
// items appends. The target is told only after the item is in place, so its handler can already
// look it up by index.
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
        // Sent before the exchange, so the handler can still read the old item at this index.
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
        // The handler runs while the item still exists, so it can fetch the item's data to release
        // it.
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
    // The items change places whole, so each takes its size along, unlike in replaceItem, where
    // the size stays with the position.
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
        // The text does not move any item along the axis, so a repaint is asked for here and not a
        // new placing.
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
    // Negative sizes become 0, and the comparison then uses the clamped value, so asking for -5 on
    // an item of size 0 does nothing. The target is not told here; the pointer handlers send
    // SEL_CHANGED themselves.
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

// Adds up the shown items before the index. The sum starts at 0, so it leaves out the left padding
// that is included in the item's x.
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
    fxrepaintvalue(this, owned_[index]->arrow, arrow);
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
        // The start belongs to the item and the end to the next one, so a point on a boundary has
        // one answer and an item of size 0 is never hit. Points before the first item or past the
        // last give -1.
        if (start <= position && position < start + size) {
            return i;
        }
        start += size;
    }
    return -1;
}

void FXHeader::setHeaderStyle(uint32_t style) {
    if (changeOptions(HEADER_STYLE_MASK, style)) {
        changed();
    }
}

void FXHeader::setFont(FXFont* font) {
    replaceFont(font_, font);
}

void FXHeader::setTextColor(const FXResourceRef& color) {
    if (color.value() != textColor_.value()) {
        textColor_ = color;
        update();
    }
}

void FXHeader::save(FXStream& store) const {
    FXFrame::save(store);
    // The count goes ahead of the items so the reader knows how many objects follow. The rest of
    // the order must match load().
    store << getNumItems();
    for (const FXHeaderItem* item : owned_) {
        store.saveObject(item);
    }
    store << textColor_;
    store.saveObject(font_);
    store << help;
}

void FXHeader::load(FXStream& store) {
    FXFrame::load(store);
    // The present items are owned by this header and are about to be replaced, so they are deleted
    // first.
    for (FXHeaderItem* item : owned_) {
        delete item;
    }
    // An object of another class stands as an empty caption.
    owned_ = fxloaditems<FXHeaderItem>(store);
    store >> textColor_;
    font_ = fxloadfont(store, getApp());
    help.clear();
    store >> help;
    // The old index may not exist in the loaded list, so no item stays active or pressed.
    // Positions are not in the stream and are computed again by place().
    active = -1;
    pressed = false;
    place();
}

void FXHeader::create() {
    FXFrame::create();
    font_->create();
    // Each item in turn creates its icon, after the window and the font.
    for (FXHeaderItem* item : owned_) {
        item->create();
    }
}

void FXHeader::detach() {
    FXFrame::detach();
    fxdetachpart(font_);
    for (FXHeaderItem* item : owned_) {
        item->detach();
    }
}

void FXHeader::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    // A theme that returns true has painted the whole header; otherwise the built-in look is
    // drawn.
    if (theme != nullptr && theme->drawHeader(dc, this)) {
        return;
    }
    drawDefault(dc, rectangle);
}

void FXHeader::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const bool thick = (getOptions() & kThickBorders) != 0;
    const auto border = [&](bool sunken, int32_t x, int32_t y, int32_t w, int32_t h) {
        if (sunken) {
            thick ? drawDoubleSunkenRectangle(dc, x, y, w, h) : drawSunkenRectangle(dc, x, y, w, h);
        } else {
            thick ? drawDoubleRaisedRectangle(dc, x, y, w, h) : drawRaisedRectangle(dc, x, y, w, h);
        }
    };
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    const bool vertical = (getOptions() & HEADER_VERTICAL) != 0;
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t low = vertical ? rectangle.y : rectangle.x;
    const int32_t high = low + (vertical ? rectangle.h : rectangle.w);
    int32_t at = axisStart();
    for (int32_t i = 0; i < getNumItems(); ++i) {
        // A vertical header gives every item its room; a horizontal one only the shown items.
        if (!vertical && !isItemShown(i)) {
            continue;
        }
        FXHeaderItem* item = owned_[i];
        const int32_t size = std::max(item->size, 0);
        // Skips items wholly outside the area to be repainted. With an area from 100 to 150, an
        // item at 40 of size 60 ends exactly at 100 and is skipped. The position below is advanced
        // all the same, as later items depend on it.
        if (at < high && low < at + size) {
            const bool sunken = i == active && pressed;
            if (vertical) {
                item->draw(this, dc, 0, at, w, size);
                // The border comes after the contents so that it lies on top of them.
                border(sunken, 0, at, w, size);
            } else {
                item->draw(this, dc, at, 0, size, h);
                border(sunken, at, 0, size, h);
            }
        }
        at += size;
    }
    // The room behind the last item is drawn as one raised blank piece, so the strip reaches the
    // window's edge.
    if (vertical && at < h) {
        border(false, 0, at, w, h - at);
    } else if (!vertical && at < w) {
        border(false, at, 0, w - at, h);
    }
}

// Item positions are already set by place(), so layout only asks for a repaint and clears the
// dirty flag.
void FXHeader::layout() {
    update();
    clearFlags(FLAG_DIRTY);
}

// Along the axis the size is the sum of the item sizes; across it, the largest need of any
// caption. getDefaultHeight applies the same rule with the directions exchanged.
int32_t FXHeader::getDefaultWidth() {
    if ((getOptions() & HEADER_VERTICAL) != 0) {
        int32_t widest = 0;
        for (FXHeaderItem* item : owned_) {
            widest = std::max(widest, item->getWidth(this));
        }
        return widest;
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
        int32_t tallest = 0;
        for (FXHeaderItem* item : owned_) {
            tallest = std::max(tallest, item->getHeight(this));
        }
        return tallest;
    }
    int32_t height = 0;
    for (FXHeaderItem* item : owned_) {
        height += std::max(item->size, 0);
    }
    return height;
}

// ---- Pointer ----

void FXHeader::drawSplit(int32_t pos) {
    FXWindow* parent = getParent();
    if (parent == nullptr || parent->surface() == nullptr) {
        return;
    }
    FXPaintDevice* dc = FXPaintDevice::beginWindow(parent);
    dc->setContextSource(false);
    // Inverting the same pixels twice restores them, so a second call with the same position
    // removes the line. Every line drawn must be matched by such a call.
    dc->setFunction(kInvert);
    if ((getOptions() & HEADER_VERTICAL) != 0) {
        dc->fillRectangle(0, getY() + pos, parent->getWidth(), 2);
    } else {
        // The line is drawn in the parent to run through its full height, so the header's own
        // position is added: a header at 10 and a position of 120 give column 130.
        dc->fillRectangle(getX() + pos, 0, 2, parent->getHeight());
    }
    FXPaintDevice::endAndDelete(dc);
}

int32_t FXHeader::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled()) {
        return 0;
    }
    grab();
    // The mouse is grabbed before the target is asked. If the target takes the press, FLAG_PRESSED
    // stays clear, and the release then only ungrabs and asks the target again.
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
        // The edges of an item belong to the dividers, except at the start of a horizontal header,
        // where there is none. An item from 100 to 200 acts as a button for 108 to 191 and its
        // right divider answers for 192 to 207.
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
            setDragCursor(splitCursor());
            active = i;
            activepos = start;
            activesize = size;
            clearFlags(FLAG_UPDATE);
            setFlags(FLAG_PRESSED | kFlagResizing);
            // Left of the divider the choice is final. Right of it the loop goes on, so that a
            // later item of size 0 ending at the same place can take over. With sizes 100 and 0, a
            // press at 98 drags the first item and one at 103 pulls the second open again.
            if (p < end) {
                break;
            }
        }
        start = end;
    }
    if ((flags() & kFlagResizing) != 0) {
        // Distance from the divider to the point where it was gripped, kept so the divider does
        // not jump to the pointer on the first motion.
        offset = p - activepos - activesize;
        if ((getOptions() & HEADER_TRACKING) == 0) {
            drawSplit(activepos + activesize);
        }
    }
    return 1;
}

int32_t FXHeader::onMotion(FXObject*, FXSelector, void* argument) {
    const bool tip = (flags() & FLAG_TIP) != 0;
    clearFlags(FLAG_TIP);
    const int32_t p = along(argument);
    if ((flags() & FLAG_PRESSED) == 0) {
        if (isEnabled() && onDivider(p)) {
            setDefaultCursor(splitCursor());
            return 1;
        }
        setDefaultCursor(getApp()->getDefaultCursor(kArrowCursor));
        // Each motion restarts the timer, so the tip appears only after the pointer has rested for
        // the full pause.
        if (tiptimer) {
            getApp()->removeTimeout(tiptimer);
        }
        tiptimer = getApp()->addTimeout(getApp()->getMenuPause(), this, ID_HEADER_TIPTIMER);
        return tip ? 1 : 0;
    }
    if ((flags() & kFlagResizing) != 0) {
        // Takes the grip distance off again and stops at 0. For an item at 0 of size 100 gripped
        // at 103, the offset is 3, and moving to 123 gives a size of 120.
        const int32_t size = std::max(0, p - offset - activepos);
        if (activepos + size == activepos + activesize) {
            return 1;
        }
        if ((getOptions() & HEADER_TRACKING) != 0) {
            setItemSize(active, size);
            notify(SEL_CHANGED, active);
        } else {
            // The first call removes the line at the old size and the second draws it at the new
            // one. This needs the old activesize, which is why it is updated only afterwards.
            drawSplit(activepos + activesize);
            drawSplit(activepos + size);
        }
        activesize = size;
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    const bool horizontal = (getOptions() & HEADER_VERTICAL) == 0;
    const int32_t across = horizontal ? event->win_y : event->win_x;
    const int32_t extent = horizontal ? getHeight() : getWidth();
    // The caption looks pressed only while the pointer is over it. Leaving it before release
    // cancels the command, and coming back restores it.
    const bool inside =
        activepos <= p && p < activepos + activesize && 0 <= across && across < extent;
    fxrepaintvalue(this, pressed, inside);
    return 1;
}

int32_t FXHeader::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    // Read before the flag is cleared, since the steps below need to know whether a press was
    // under way.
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
        setDragCursor(getApp()->getDefaultCursor(kArrowCursor));
        clearFlags(kFlagResizing);
        if ((getOptions() & HEADER_TRACKING) == 0) {
            // Removes the last line drawn before the size is applied. With tracking on there is no
            // line, and the size was already set during motion.
            drawSplit(activepos + activesize);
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
    // The grab was lost, so the drag or press ends without a command. A release arriving later
    // finds FLAG_PRESSED clear and commits nothing.
    clearFlags(FLAG_PRESSED | kFlagResizing);
    setFlags(FLAG_UPDATE);
    return 1;
}

// ---- Tips and help ----

int32_t FXHeader::onTipTimer(FXObject*, FXSelector, void*) {
    setFlags(FLAG_TIP);
    // The timeout has fired and is spent, so the handle is dropped to keep onMotion and the
    // destructor from removing it again.
    tiptimer = FXTimer{};
    return 1;
}

int32_t FXHeader::onQueryTip(FXObject* sender, FXSelector, void*) {
    // The flag is set by the tip timer and cleared by the next motion or press, so a tip is given
    // only for a resting pointer.
    if ((flags() & FLAG_TIP) == 0) {
        return 0;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) {
        return 0;
    }
    // Where no caption lies under the pointer there is no tip to give.
    const int32_t index = getItemAt((getOptions() & HEADER_VERTICAL) != 0 ? y : x);
    if (index < 0) {
        return 0;
    }
    // The tip is the item's full label, which helps when the drawn text was shortened with dots.
    // The sender receives the address of this local copy, valid only during the call.
    FXString tip = owned_[index]->label;
    sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &tip);
    return 1;
}

int32_t FXHeader::onQueryHelp(FXObject* sender, FXSelector, void*) {
    // The help text is one string for the whole header, unlike the tip, which depends on the item
    // under the pointer.
    return fxanswerquery(this, sender, help, FLAG_HELP);
}
