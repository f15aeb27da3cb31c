/*
 * Lays out and paints the lines of the disk graph and the blocks in them. A line's layout
 * positions the disk block first, collects the weights of the other blocks and places them by the
 * widths computed from those weights. Drawing runs from the line to its blocks, which compose a
 * missing picture, copy it to the screen and paint selection, focus and tick marks on top, so
 * these marks can change without a new picture. The disk blocks share one process-wide width, so
 * measuring one of them can widen the others at their next layout.
 */
#include "app/graph/fxq_da_graph_items.h"

#include <algorithm>
#include <vector>

#include "app/browser/fxq_da_browser.h"
#include "app/graph/fxq_da_base_graph_view.h"
#include "app/graph/fxq_da_graph_view.h"
#include "processor/nls/catalog_text.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_skin_paint.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {

constexpr uint32_t kMsgDisk = 515;
constexpr uint32_t kMsgTotalSize = 481;
constexpr uint32_t kMsgDynamic = 544;
constexpr int32_t kDiskFrame = 58;

// Shared by the disk blocks of all views; 0 until the first one is measured, and lowered again
// only by resetDiskWidth.
int32_t diskWidthOfRun = 0;

FXString Catalog(uint32_t number) {
    const char16_t* text = Processor::CatalogText(number);
    return text != nullptr ? FXString(text) : FXString();
}

// Null when the block's item is of another kind, so callers test the result before using it.
const FXQDaBrowserItem* DaItem(const FXQBrowserViewItem* block) {
    return dynamic_cast<const FXQDaBrowserItem*>(block->getItem());
}

using FXQDaGraphLayout::Rect;

}  // namespace

// ---- FXQDaGraphViewItem ----

FXIMPLEMENT_ABSTRACT(FXQDaGraphViewItem, FXQBrowserViewItem, nullptr, 0)

FXQDaGraphViewItem::FXQDaGraphViewItem(FXQBrowserViewGroup* group, FXQBrowserItem* item)
    : FXQBrowserViewItem(group, item) {}

FXQDaGraphViewItem::~FXQDaGraphViewItem() {
    // A virtual call in a destructor runs this class's version, so an override of
    // dropCachedPicture in a subclass is not reached from here.
    dropCachedPicture();
}

void FXQDaGraphViewItem::position(int32_t px, int32_t py, int32_t pw, int32_t ph) {
    // The comparison needs the old size, so it comes before the base call. A block that only moves
    // keeps its picture, because the picture is drawn from the block's own corner.
    if (pw != w || ph != h) {
        dropCachedPicture();
    }
    FXQBrowserViewItem::position(px, py, pw, ph);
}

uint64_t FXQDaGraphViewItem::weight() {
    return 0;
}

// Blocks without an icon accept the call and ignore it; the disk block overrides this.
void FXQDaGraphViewItem::setIcon(FXIcon*) {}

void FXQDaGraphViewItem::setColor(FXColor value) {
    if (value == color) {
        return;
    }
    color = value;
    // A block not drawn yet needs no repaint request here: its first drawing composes the picture
    // with the new colour.
    if (cachedPicture != nullptr) {
        dropCachedPicture();
        update();
    }
}

void FXQDaGraphViewItem::dropCachedPicture() {
    FXQDaBaseGraphView::dropPicture(cachedPicture);
}

FXQDaGraphView* FXQDaGraphViewItem::getView() const {
    return dynamic_cast<FXQDaGraphView*>(getWindow());
}

// ---- FXQDaGraphDiskItem ----

FXIMPLEMENT_ABSTRACT(FXQDaGraphDiskItem, FXQDaGraphViewItem, nullptr, 0)

FXQDaGraphDiskItem::FXQDaGraphDiskItem(FXQBrowserViewGroup* group, FXQBrowserItem* item)
    : FXQDaGraphViewItem(group, item) {
    // The texts are read once, here; measuring and drawing use these copies. A dynamic disk leaves
    // the first text empty, and an item of another kind leaves both empty.
    const FXQDaBrowserItem* da = DaItem(this);
    auto disk = da != nullptr && da->getObject() ? da->getObject().Query<DaProcessor::Disk>()
                                                 : Processor::Ref<DaProcessor::Disk>();
    if (disk && disk->IsDynamic()) {
        secondText = Catalog(kMsgDynamic);
    } else if (da != nullptr) {
        (void)da->getText(9, firstText);
        (void)da->getText(8, secondText);
    }
}

int32_t FXQDaGraphDiskItem::diskWidth() {
    return diskWidthOfRun;
}

void FXQDaGraphDiskItem::resetDiskWidth() {
    diskWidthOfRun = 0;
}

void FXQDaGraphDiskItem::measure() {
    FXQDaGraphView* view = getView();
    FXFont* font = view != nullptr ? view->getFont() : nullptr;
    // Without a view or a font nothing is recorded: a block never measured keeps its initial
    // needed width of 80 and tries again at the next request.
    if (font == nullptr) {
        return;
    }
    const int32_t iw = icon != nullptr ? icon->getWidth() : 0;
    const int32_t t1 = font->getTextWidth(firstText);
    const int32_t t2 = font->getTextWidth(secondText);
    // The first row holds the icon, a gap of 9 and the first text; the second row holds the second
    // text alone. The wider row plus 10 pixels of margin counts: with an icon of 32 and texts of
    // 40 and 60, max(40 + 9 + 32, 60) + 10 = 91.
    neededWidth = std::max(t1 + 9 + iw, t2) + 10;
    diskWidthOfRun = std::max(diskWidthOfRun, neededWidth);
    measured = true;
}

int32_t FXQDaGraphDiskItem::getDefaultWidth() {
    // A pending layout forces a new measurement even if the block was measured before; layout
    // clears that flag.
    if (!measured || (flags & TERMINAL_LAYOUT) != 0) {
        measure();
    }
    // The shared width wins when another disk needed more; the block's own value matters when no
    // disk could be measured yet.
    return std::max(diskWidthOfRun, neededWidth);
}

void FXQDaGraphDiskItem::layout() {
    FXQDaGraphView* view = getView();
    FXFont* font = view != nullptr ? view->getFont() : nullptr;
    const int32_t f = font != nullptr ? font->getFontHeight() : 0;
    const int32_t iw = icon != nullptr ? icon->getWidth() : 0;
    const int32_t ih = icon != nullptr ? icon->getHeight() : 0;
    const int32_t t1 = font != nullptr ? font->getTextWidth(firstText) : 0;
    measure();
    textLeft = 5;
    const int32_t b = std::max(f, ih);
    // The two rows are centred as one group, the first being as high as the taller of font and
    // icon. With h = 58, a font of 13 and an icon of 32, the group starts at (58 - 13 - 32) / 2 =
    // 6.
    textTop = (h - f - b) / 2;
    // Icon and first text are centred together while the second text stays at the left margin. In
    // a block 91 wide, with an icon of 32 and a text of 40, the icon starts at (91 - 40 - 32 - 11)
    // / 2 + 1 = 5 and the text at 5 + 32 + 9 = 46, ending 5 pixels before the right edge.
    iconRect = Rect((w - t1 - iw - 11) / 2 + 1, (h - f - ih - 2) / 2 + 1, iw, ih);
    clearFlags(TERMINAL_LAYOUT);
}

int32_t FXQDaGraphDiskItem::firstTextX() const {
    return iconRect.x + iconRect.w + 9;
}

void FXQDaGraphDiskItem::setIcon(FXIcon* value) {
    // The icon is borrowed, not deleted by the block. Setting it neither measures again nor drops
    // the cached picture, so it belongs before the first layout and drawing.
    icon = value;
    if (icon != nullptr) {
        icon->create();
    }
}

void FXQDaGraphDiskItem::draw(FXDC* dc, const FXQRect&, FXRegion&) {
    FXQDaGraphView* view = getView();
    if (view == nullptr || w <= 0 || h <= 0) {
        return;
    }
    // The icon rectangle and text positions must be current before the picture is composed from
    // them.
    if ((flags & TERMINAL_LAYOUT) != 0) {
        layout();
    }
    if (cachedPicture == nullptr) {
        // The enabled state is read only when the picture is composed: a re-exposure copies it.
        const bool enabled = view->isEnabled(this);
        // The picture has the block's exact size and is drawn in block coordinates. It stays in
        // use until dropCachedPicture, so a change of the enabled state becomes visible only after
        // the picture is dropped.
        cachedPicture = new FXImage(dc->getApp(), nullptr, 0, w, h);
        cachedPicture->create();
        FXPaintDevice* pd = FXPaintDevice::beginDrawable(cachedPicture);
        // The view's background goes in first because the disk picture is blended over it; it is
        // also what remains when no owner holds the shared pictures.
        pd->setForeground(view->getBackColor());
        pd->fillRectangle(0, 0, w, h);
        pd->setBackground(view->getBackColor());
        if (FXImage* back = FXQDaBaseGraphView::picture(FXQDaBaseGraphView::PICTURE_DISK)) {
            // The source frames are stacked vertically: an enabled disk reads from row 0, a
            // disabled one from row 2 x 58 = 116.
            fxdrawSkinImage(pd, Rect(0, 0, w, h), back,
                            Rect(0, (enabled ? 0 : 2) * kDiskFrame, back->getWidth(), kDiskFrame),
                            SKIN_ALL | SKIN_BLEND);
        }
        if (icon != nullptr && iconRect.w > 0) {
            if (enabled) {
                pd->drawIcon(icon, iconRect.x, iconRect.y);
            } else {
                pd->drawIconShaded(icon, iconRect.x, iconRect.y);
            }
        }
        if (FXFont* font = view->getFont()) {
            const int32_t f = font->getFontHeight();
            const int32_t ascent = font->getFontAscent();
            const int32_t b = std::max(f, static_cast<int32_t>(iconRect.h));
            pd->setTextFont(font);
            pd->setForeground(FXQDaBaseGraphView::TEXT_COLOR);
            pd->setBackground(view->getBackColor());
            if (!firstText.empty()) {
                // The text is centred on the height of the first row: with a row of 32 and a font
                // of 13 it moves down by (32 - 13) / 2 = 9 pixels.
                pd->drawText(firstTextX(), textTop + ascent + (b - f) / 2, firstText.text(),
                             static_cast<uint32_t>(firstText.length()));
            }
            if (!secondText.empty()) {
                pd->drawText(textLeft, textTop + ascent + b + 1, secondText.text(),
                             static_cast<uint32_t>(secondText.length()));
            }
        }
        // Drawing into the picture has to end before the picture is copied to the screen.
        FXPaintDevice::endAndDelete(pd);
    }
    dc->drawImage(cachedPicture, 0, 0);
    if (view->isSelected(this)) {
        if (FXImage* strip = FXQDaBaseGraphView::picture(FXQDaBaseGraphView::PICTURE_SELECTION)) {
            // The strip is stretched to the block's width and covers rows h - 5 to h - 2, leaving
            // one row free beneath it.
            fxdrawSkinImage(dc, Rect(0, h - 4 - 1, w, 4), strip,
                            Rect(0, 0, strip->getWidth(), strip->getHeight()), SKIN_ALL);
        }
    }
    if (view->isFocused(this)) {
        dc->setBackground(view->getBackColor());
        dc->setForeground(0xFF000000);
        dc->drawFocusRectangle(3, 3, w - 9, h - 9);
    }
    FXImage* mark = view->getMarkPicture();
    if (mark != nullptr && view->getCheck(this) != 0) {
        // The mark keeps its own size and sits 2 pixels from the top and right edges: 13 wide in a
        // block of 91, it starts at 76.
        fxdrawSkinImage(dc, Rect(w - mark->getWidth() - 2, 2, mark->getWidth(), mark->getHeight()),
                        mark, Rect(0, 0, mark->getWidth(), mark->getHeight()),
                        SKIN_ALL | SKIN_BLEND);
    }
}

FXString FXQDaGraphDiskItem::tipText() {
    FXString tip;
    const FXQDaBrowserItem* da = DaItem(this);
    if (da == nullptr) {
        return tip;
    }
    FXString text;
    // A text the item does not supply leaves out its part of the tip.
    if (da->getText(9, text)) {
        (void)formatMessage(tip, Catalog(kMsgDisk), FXQFormatArg(text));
    }
    if (da->getText(8, text)) {
        tip.append(u'\n');
        tip.append(Catalog(kMsgTotalSize));
        tip.append(u' ');
        tip.append(text);
    }
    if (da->getText(11, text)) {
        tip.append(u'\n');
        tip.append(text);
    }
    return tip;
}

// ---- FXQDaGraphHolderItem ----

FXIMPLEMENT_ABSTRACT(FXQDaGraphHolderItem, FXQDaGraphViewItem, nullptr, 0)

FXQDaGraphHolderItem::FXQDaGraphHolderItem(FXQBrowserViewGroup* group, FXQBrowserItem* item)
    : FXQDaGraphViewItem(group, item) {}

int32_t FXQDaGraphHolderItem::getDefaultWidth() {
    // The minimum width of a space block, which also makes up the line's default width: a disk
    // block of 91 and three spaces ask for 91 + 3 x 24 = 163.
    return 24;
}

uint64_t FXQDaGraphHolderItem::weight() {
    const FXQDaBrowserItem* da = DaItem(this);
    // An item without an object, or whose object is not a disk space, weighs 0 and so claims no
    // share by size.
    if (da == nullptr || !da->getObject()) {
        return 0;
    }
    auto space = da->getObject().Query<DaProcessor::DiskSpace>();
    return space ? space->GetLength() : 0;
}

void FXQDaGraphHolderItem::draw(FXDC* dc, const FXQRect&, FXRegion&) {
    FXQDaGraphView* view = getView();
    if (view == nullptr) {
        return;
    }
    // The enabled state only matters when the picture is composed anew, the check only when
    // there is a mark to draw it with.
    const bool enabled = cachedPicture == nullptr && view->isEnabled(this);
    FXImage* mark = view->getMarkPicture();
    const bool ticked = mark != nullptr && view->getCheck(this) != 0;
    // The cached picture is passed by reference, so the one drawHolder makes is stored in this
    // block, which drops it later.
    FXQDaBaseGraphView::drawHolder(getItem(), dc, cachedPicture, view->getFont(), mark, enabled,
                                   view->isSelected(this), ticked, view->isFocused(this), color,
                                   Rect(0, 0, w, h));
}

FXString FXQDaGraphHolderItem::tipText() {
    FXString tip;
    const FXQDaBrowserItem* da = DaItem(this);
    if (da == nullptr) {
        return tip;
    }
    if (da->getObject()) {
        if (auto partition = da->getObject().Query<DaProcessor::Partition>()) {
            // The label is copied with its explicit length. A partition labelled Data with letter
            // C gives "Data (C:)" on a line of its own; with neither label nor letter that line is
            // left out.
            const Processor::String& label = partition->GetLabel();
            const std::u16string text = FXQDaGraphLayout::PartitionLabel(
                std::u16string(label.getBuffer(), static_cast<size_t>(label.length())),
                static_cast<char16_t>(partition->GetLetter()));
            tip.append(text.c_str());
            if (!text.empty()) {
                tip.append(u'\n');
            }
        }
    }
    FXString text;
    if (da->getText(5, text)) {
        tip.append(text);
        tip.append(u' ');
    }
    if (da->getText(8, text)) {
        tip.append(text);
    }
    return tip;
}

// ---- FXQDaGraphViewLine ----

FXIMPLEMENT(FXQDaGraphViewLine, FXQBrowserViewGroup, nullptr, 0)

FXQDaGraphViewLine::FXQDaGraphViewLine(FXQBrowserView* view, int32_t groupId, FXQBrowserItem* key)
    : FXQBrowserViewGroup(view, groupId, key) {}

int32_t FXQDaGraphViewLine::getDefaultWidth() {
    int32_t width = 0;
    for (FXQTerminal* child : children) {
        width += child->getDefaultWidth();
    }
    return width;
}

void FXQDaGraphViewLine::layout() {
    if (children.empty()) {
        clearFlags(TERMINAL_LAYOUT);
        return;
    }
    size_t first = 0;
    int32_t x = 0;
    // Only a disk block in front gets the disk width; a line without one starts its spaces at x =
    // 0.
    if (auto* disk = dynamic_cast<FXQDaGraphDiskItem*>(children.front())) {
        const int32_t width = disk->getDefaultWidth();
        disk->position(0, 0, width, h);
        x = width;
        first = 1;
    }
    std::vector<uint64_t> weights;
    for (size_t i = first; i < children.size(); ++i) {
        auto* block = dynamic_cast<FXQDaGraphViewItem*>(children[i]);
        // One weight is pushed for every block, even one of another kind, so that widths[i -
        // first] below matches children[i].
        weights.push_back(block != nullptr ? block->weight() : 0);
    }
    // The spaces share what the disk block leaves: in a line of 500 with a disk block of 91 they
    // get 409. The count passed includes the disk block.
    const std::vector<int32_t> widths =
        FXQDaGraphLayout::SpaceWidths(w - x, weights, static_cast<int32_t>(children.size()));
    for (size_t i = first; i < children.size(); ++i) {
        const int32_t width = widths[i - first];
        children[i]->position(x, 0, width, h);
        x += width;
    }
    clearFlags(TERMINAL_LAYOUT);
}

void FXQDaGraphViewLine::draw(FXDC* dc, const FXQRect& r, FXRegion& pending) {
    // The single clip relies on blocks that reach exactly to the line's right edge, since the
    // whole part is marked as painted afterwards. If the last block ends elsewhere, the base class
    // draws the line.
    if (children.empty() || children.back()->getX() + children.back()->getWidth() != w) {
        FXQBrowserViewGroup::draw(dc, r, pending);
        return;
    }
    // The pending region arrives in the parent's coordinates and is moved into the line's, like r;
    // the opposite offset at the end must run whether or not anything was painted.
    pending.offset(-x, -y);
    // The rectangle cut by what is pending, without copying the pending region.
    FXRegion part(r.x, r.y, r.w, r.h);
    part *= pending;
    if (!part.empty()) {
        dc->setClipRegion(part);
        for (FXQTerminal* child : children) {
            const FXQRect place{child->getX(), child->getY(), child->getWidth(),
                                child->getHeight()};
            FXQRect area = place.intersection(r);
            if (area.empty()) {
                continue;
            }
            // Each block draws from its own corner, so the area is made relative to it and the
            // origin is moved there, then moved back before the next block.
            area.x -= place.x;
            area.y -= place.y;
            dc->moveOrigin(place.x, place.y);
            child->draw(dc, area, pending);
            dc->moveOrigin(-place.x, -place.y);
        }
        // Subtracted once after all blocks, so that later painting leaves this part alone.
        pending -= part;
    }
    pending.offset(x, y);
}
