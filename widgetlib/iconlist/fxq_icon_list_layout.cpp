// FXQIconList: the cell size per view style, the stacking of the groups, measuring and fitting
// the detail columns, the placement of the header, the scroll bars and the label editor,
// scrolling, the background image and the list's own painting.
#include <algorithm>
#include <vector>

#include "processor/nls/catalog_text.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_paint_device.h"
#include "widgetlib/iconlist/fxq_column_fit.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"
#include "widgetlib/iconlist/fxq_icon_list_edit_filed.h"

namespace {

// The text of an empty list.
constexpr uint32_t kMsgNoItems = 1182;

// Cell sizes of the styles that fix them.
constexpr int32_t kMinRowHeight = 20;
constexpr int32_t kIconsCell = 72;
constexpr int32_t kTileWidth = 196;
constexpr int32_t kTileHeight = 52;

// A missing font measures as zero, so callers that take a maximum keep their fixed size: in ICONS
// the cell is then max(72, 7 * 0) = 72.
int32_t TextWidth(FXFont* font, const char16_t* text) {
    if (font == nullptr) {
        return 0;
    }
    return font->getTextWidth(text,
                              static_cast<uint32_t>(std::char_traits<char16_t>::length(text)));
}

int32_t FontHeight(FXFont* font) {
    return font != nullptr ? font->getFontHeight() : 0;
}

// Gives null for a null pointer and for a group of another class; callers then skip the group or
// use its plain height.
FXQIconGroup* AsGroup(FXQTerminal* terminal) {
    return dynamic_cast<FXQIconGroup*>(terminal);
}

}  // namespace

// The result depends on whether the vertical bar is shown at this moment, which layout() can
// change; that is why layout() may calculate the cells twice.
int32_t FXQIconList::getVisibleWidth() {
    int32_t vw = getViewportWidth();
    if (vertical != nullptr && vertical->shown()) {
        vw -= vertical->getWidth();
    }
    return vw;
}

// Goes by the view style and not by whether the header is shown, because layout() calculates the
// groups before it shows or hides the header.
int32_t FXQIconList::getHeaderHeight() {
    return viewStyle == VIEW_DETAILS ? header->getDefaultHeight() : 0;
}

// ---- cell size and groups ----

void FXQIconList::recalcItems() {
    int32_t vw = getVisibleWidth();
    // The fit stays pending until there are groups to measure and the window has a real width. It
    // runs before the cell size is taken because DETAILS reads the header width that the fit may
    // change.
    if (fitPending && numGroups() > 0 && getWidth() > 1) {
        measureColumns();
        fitColumns();
        fitPending = false;
    }
    itemWidth = 0;
    itemHeight = 0;
    FXFont* font = style.font;
    switch (viewStyle) {
        case VIEW_LIST:
            itemHeight = std::max(kMinRowHeight, FontHeight(font));
            for (size_t i = 0; i < numGroups(); ++i) {
                if (FXQIconGroup* group = AsGroup(groupAt(i))) {
                    itemWidth = std::max(itemWidth, group->getWidestItem());
                }
            }
            break;
        case VIEW_DETAILS:
            // Rows span the visible width or all the columns, whichever is wider: 300 visible and
            // 420 of columns give 420. vw is raised too, so that the groups below are measured and
            // placed at that width.
            itemWidth = std::max(vw, header->getDefaultWidth());
            vw = itemWidth;
            itemHeight = std::max(kMinRowHeight, FontHeight(font));
            break;
        case VIEW_ICONS:
            // Seven capital letters wide, but no less than the fixed cell: an M of 12 pixels gives
            // 84, one of 8 gives 56 and so 72.
            itemWidth = std::max(kIconsCell, 7 * TextWidth(font, u"M"));
            itemHeight = kIconsCell;
            break;
        case VIEW_THUMBNAILS:
            break;
        case VIEW_TILES:
            // A character count in the style overrides the fixed tile width; zero means none is
            // set.
            itemWidth = style.tileChars != 0 ? style.tileChars * TextWidth(font, u"x") : kTileWidth;
            itemHeight = kTileHeight;
            break;
        case VIEW_CATEGORY:
            if (style.columns != 0) {
                itemWidth = kTileWidth;
                if (vw > 1) {
                    for (size_t i = 0; i < numGroups(); ++i) {
                        if (FXQIconGroup* group = AsGroup(groupAt(i))) {
                            // The widest cell that one group asks for becomes the cell of all
                            // groups, so that tiles line up from group to group.
                            itemWidth = std::max(itemWidth, group->getCellWidth(vw));
                        }
                    }
                }
            } else {
                itemWidth =
                    style.tileChars != 0 ? style.tileChars * TextWidth(font, u"x") : kTileWidth;
            }
            itemHeight = kTileHeight;
            if (vw >= 2) {
                for (size_t i = 0; i < numGroups(); ++i) {
                    if (FXQIconGroup* group = AsGroup(groupAt(i))) {
                        // The height is measured at the final itemWidth, so this loop has to
                        // follow the one that settles the width.
                        itemHeight = std::max(itemHeight, group->getTallestItem(itemWidth));
                    }
                }
            }
            break;
        default:
            break;
    }
    // Cleared before the groups are measured and placed: the content size methods call
    // recalcItems() while dirty is set, so a query made from within the loop below would start the
    // calculation again.
    dirty = false;
    // Groups are stacked below the header in content coordinates. With a header of 24 and groups
    // of 100 and 60 they start at 24 and 124 and end at 184, which is what getContentHeight() then
    // returns, header included.
    int32_t y = getHeaderHeight();
    for (size_t i = 0; i < numGroups(); ++i) {
        FXQBrowserViewGroup* group = groupAt(i);
        FXQIconGroup* iconGroup = AsGroup(group);
        const int32_t h =
            iconGroup != nullptr ? iconGroup->getHeightForWidth(vw) : group->getDefaultHeight();
        group->position(0, y, vw, h);
        y += h;
    }
}

// ---- columns ----

void FXQIconList::measureColumns() {
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        Column* column = header->getItemColumn(i);
        // A content width of -1 marks a column not measured yet. Measuring walks all the items, so
        // the result is kept in the column; it has to be set back to -1 before a later call
        // measures again.
        if (column->contentWidth == -1) {
            int32_t widest = header->getNaturalWidth(i);
            for (auto it = begin(); !it.atEnd(); ++it) {
                if (auto* item = dynamic_cast<FXQIconItem*>(*it)) {
                    widest = std::max(widest, item->getNaturalWidth(column->key));
                }
            }
            column->contentWidth = widest;
        }
        // Only a column without a default width and without a size takes its content width here; a
        // size that is already set is left alone.
        if (column->defaultWidth == -1 && header->getItemSize(i) <= 0) {
            header->setItemSize(i, column->contentWidth);
        }
    }
}

void FXQIconList::fitColumns() {
    // The bar's width is set aside whether or not the bar is shown, so the fitted widths do not
    // change when it comes or goes. A viewport of 300 and a bar of 15 leave 285.
    const int32_t bar = vertical != nullptr ? vertical->getDefaultWidth() : 0;
    std::vector<FXQFitColumn> columns;
    columns.reserve(static_cast<size_t>(header->getNumItems()));
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        const Column* column = header->getItemColumn(i);
        FXQFitColumn fit;
        fit.hidden = !header->isItemShown(i);
        fit.width = header->getShownSize(i);
        fit.contentWidth = column->contentWidth;
        fit.stretch = (column->flags & COLUMN_STRETCH) != 0;
        columns.push_back(fit);
    }
    const int32_t avail = getViewportWidth() - bar;
    const FXQFitResult result = FXQFitColumnWidths(columns, avail, lastFitWidth, getWidth() - bar);
    if (!result.fitted) {
        return;
    }
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        // Hidden columns keep their stored size, and an unchanged width is not set again.
        if (!columns[static_cast<size_t>(i)].hidden &&
            result.widths[static_cast<size_t>(i)] != header->getItemSize(i)) {
            header->setItemSize(i, result.widths[static_cast<size_t>(i)]);
        }
    }
    // Remembered only after a successful fit, as the next call compares against the width of the
    // last fit that took effect.
    lastFitWidth = avail;
}

// ---- layout ----

void FXQIconList::layout() {
    const bool frozen = isFrozen();
    // Showing or hiding the vertical bar changes the width the cells were calculated for, so a
    // change calls for a second pass. Two is the limit: a bar that hides at one width and returns
    // at the other would otherwise loop forever.
    for (int pass = 0; pass < 2; ++pass) {
        const bool barShown = vertical != nullptr && vertical->shown();
        recalcItems();
        if (frozen) {
            break;
        }
        FXScrollArea::layout();
        if ((vertical != nullptr && vertical->shown()) == barShown) {
            break;
        }
        dirty = true;
    }
    root.position(0, 0, getWidth(), getHeight());
    const int32_t headerHeight = header->getDefaultHeight();
    if (viewStyle == VIEW_DETAILS) {
        if ((getOptions() & ICONLIST_GROUP_CHECKS) != 0) {
            header->setPadLeft(20);
        }
        // The header follows the content sideways through pos_x but stays at the top, and it
        // reaches at least across the window when the columns are narrower.
        header->position(pos_x, 0, std::max(header->getDefaultWidth(), getWidth()), headerHeight);
        header->show();
        if (!frozen) {
            horizontal->setLine(TextWidth(style.font, u"W"));
            vertical->setLine(std::max(itemHeight, 1));
            // The content height includes the header, which does not scroll, so it comes off both
            // range and page. Content 500, header 24 and window 200 give range 476 and page 176;
            // the lowest position is -(476 - 176) = -300, where the content's end meets the
            // window's.
            vertical->setRange(std::max(getContentHeight() - headerHeight, 0));
            vertical->setPage(std::max(getHeight() - headerHeight, 0));
        }
    } else if (!frozen) {
        header->hide();
        horizontal->setLine(std::max(itemWidth, 1));
        vertical->setLine(std::max(itemHeight, 1));
    }
    if (backImage != nullptr) {
        // The picture sits in the lower right corner of the window, not of the content: a 100 by
        // 80 image in a 300 by 200 window starts at 200, 120.
        backImageRect = FXRectangle{static_cast<int16_t>(getWidth() - backImage->getWidth()),
                                    static_cast<int16_t>(getHeight() - backImage->getHeight()),
                                    static_cast<int16_t>(backImage->getWidth()),
                                    static_cast<int16_t>(backImage->getHeight())};
    }
    // Both the editor and the focus object take their place from the item rectangles, so they come
    // after the groups and bars are settled. The request to show the focus is dropped once served,
    // so later layouts do not scroll back to it.
    placeEditor();
    if ((viewFlags & BROWSERVIEW_SHOW_FOCUS) != 0 && focus != nullptr) {
        makeVisible(focus);
        clearViewFlags(BROWSERVIEW_SHOW_FOCUS);
    }
    clearFlags(FLAG_DIRTY);
}

// Puts the editor over the label of the item being edited, or hides it when no editing is on or
// the item has no object in this view.
void FXQIconList::placeEditor() {
    FXQIconItem* item = nullptr;
    if (isEditing() && editItem != nullptr) {
        item = dynamic_cast<FXQIconItem*>(findObject(editItem));
    }
    if (item == nullptr) {
        if (editor->shown()) {
            editor->hide();
        }
        return;
    }
    FXQRect r = Widen(item->getTextRect(editColumn));
    item->rectToView(r);
    const int32_t left = editor->getMarginLeft();
    const int32_t top = editor->getMarginTop();
    // The editor grows by its margins on each side so that its text lies exactly on the label's.
    // Text at x 50, 80 wide, with side margins of 3 gives an editor at 47, 86 wide.
    int32_t x = r.x - left;
    int32_t y = r.y - top;
    int32_t w = r.w + left + editor->getMarginRight();
    int32_t h = r.h + top + editor->getMarginBottom();
    if (viewStyle == VIEW_LIST || viewStyle == VIEW_DETAILS) {
        w = std::max(w, editor->getDefaultWidth());
        // The window edge has the last word over the default width: at x 250 in a window of 300
        // the editor gets at most 49 pixels.
        w = std::min(w, getWidth() - 1 - x);
    } else {
        w = std::min(w, editor->getDefaultWidth());
        const int32_t cellTop = y;
        const int32_t cellHeight = h;
        // Here the text may wrap, so the height follows from the width just chosen. An editor
        // lower than the label is centred on it: 20 in a cell of 40 moves down by 10.
        h = std::min(editor->getDefaultHeight(w), getHeight() - 1 - y);
        if (h < cellHeight) {
            y = cellTop + (cellHeight - h) / 2;
        }
    }
    // A label beyond the window's edge can make the limits above zero or negative; the editor
    // keeps at least one pixel each way.
    editor->position(x, y, std::max(w, 1), std::max(h, 1));
    editor->show();
}

// ---- content size ----

int32_t FXQIconList::getContentWidth() {
    if (dirty) {
        recalcItems();
    }
    // The groups are stretched to the visible width in DETAILS, so their width would hide the fact
    // that the columns need less.
    if (viewStyle == VIEW_DETAILS) {
        return header->getDefaultWidth();
    }
    int32_t widest = 0;
    for (size_t i = 0; i < numGroups(); ++i) {
        widest = std::max(widest, groupAt(i)->getWidth());
    }
    return widest;
}

int32_t FXQIconList::getContentHeight() {
    if (dirty) {
        recalcItems();
    }
    if (numGroups() == 0) {
        return 0;
    }
    const FXQBrowserViewGroup* last = groupAt(numGroups() - 1);
    return last->getY() + last->getHeight();
}

int32_t FXQIconList::getDefaultWidth() {
    return getContentWidth();
}

int32_t FXQIconList::getDefaultHeight(int32_t width) {
    if (dirty) {
        recalcItems();
    }
    // A width of zero or less stands for the current visible width. The groups are only asked for
    // their heights and are not moved.
    const int32_t w = width > 0 ? width : getVisibleWidth();
    int32_t h = viewStyle == VIEW_DETAILS ? header->getDefaultHeight() : 0;
    for (size_t i = 0; i < numGroups(); ++i) {
        if (FXQIconGroup* group = AsGroup(groupAt(i))) {
            h += group->getHeightForWidth(w);
        } else {
            h += groupAt(i)->getHeight();
        }
    }
    return h;
}

// ---- scrolling ----

void FXQIconList::moveContents(int32_t x, int32_t y) {
    // The distances have to be taken before the old position is overwritten; the pixels and the
    // editor both move by them.
    const int32_t dx = x - pos_x;
    const int32_t dy = y - pos_y;
    pos_x = x;
    pos_y = y;
    if (viewStyle == VIEW_DETAILS) {
        header->move(x, 0);
    }
    // The picture stands still in the window, so shifting pixels would drag it along; with a
    // picture everything is repainted. Without one, only the area below the header is shifted.
    if (!hasBackgroundImage()) {
        const int32_t top = header->shown() ? header->getHeight() : 0;
        scroll(0, top, viewport_w, std::max(viewport_h - top, 0), dx, dy);
    } else {
        update();
    }
    if (editor->shown()) {
        editor->move(editor->getX() + dx, editor->getY() + dy);
    }
}

void FXQIconList::makeVisible(FXQTerminal* object) {
    if (object == nullptr) {
        return;
    }
    FXQRect r{0, 0, object->getWidth(), object->getHeight()};
    // For a group only its caption band has to be visible, since the whole group may be taller
    // than the window.
    if (FXQIconGroup* group = AsGroup(object)) {
        r = Widen(group->getBandRect());
    } else if (FXQContainer* parent = object->getParent()) {
        // Going to a group's first item brings its caption into view first. That call may scroll,
        // so the item's rectangle is converted and the position read only afterwards.
        if (parent->numChildren() > 0 && parent->childAt(0) == object && parent != &root) {
            makeVisible(parent);
        }
    }
    object->rectToView(r);
    int32_t px = pos_x;
    int32_t py = pos_y;
    // A DETAILS row is as wide as all the columns, so sideways scrolling to fit it would make no
    // sense.
    if (viewStyle != VIEW_DETAILS) {
        if (r.x < 1) {
            px -= r.x;
        } else if (r.x + r.w >= getWidth()) {
            px -= r.x + r.w - getWidth();
        }
    }
    const int32_t headerBottom = header->shown() ? header->getY() + header->getHeight() : 0;
    // Positions are zero or negative, and scrolling down lowers them: an object from 190 to 210 in
    // a window of 200 lowers py by 10.
    if (r.y + r.h >= getHeight()) {
        py -= r.y + r.h - getHeight();
    }
    if (r.y < headerBottom) {
        py += headerBottom - r.y;
    }
    if (px != pos_x || py != pos_y) {
        setPosition(px, py);
    }
}

FXQTerminal* FXQIconList::findItemAt(int32_t x, int32_t y) {
    FXQTerminal* hit = FXQContainerWindow::findItemAt(x, y);
    FXQIconGroup* group = AsGroup(hit);
    if (group == nullptr) {
        return hit;
    }
    // A group counts as hit only on one of its own parts, tested in its own coordinates; the empty
    // space between its items answers null.
    FXQPoint p{x, y};
    group->pointFromView(p);
    return group->hitTest(p.x, p.y) != ICONGROUP_HIT_NONE ? hit : nullptr;
}

// ---- background ----

bool FXQIconList::hasBackgroundImage() {
    if (backImage == nullptr) {
        return false;
    }
    const FXVisual* visual = getApp()->getDefaultVisual();
    return visual != nullptr && visual->getDepth() > 15;
}

FXImage* FXQIconList::backgroundCopy() {
    if (backImageCopy != nullptr || backImage == nullptr) {
        return backImageCopy;
    }
    // Without alpha the copy is the image itself, so both fields hold one pointer and whoever
    // deletes them must not delete it twice. With alpha the back colour is blended in, and the
    // copy holds good only for that colour.
    if ((backImage->getOptions() & IMAGE_ALPHA) == 0) {
        backImageCopy = backImage;
        return backImageCopy;
    }
    // An image with alpha is put over the back colour once; the copy is opaque and is what
    // every later paint copies from.
    const int32_t w = backImage->getWidth();
    const int32_t h = backImage->getHeight();
    auto* copy = new FXImage(getApp(), nullptr, IMAGE_OWNED | IMAGE_KEEP, w, h);
    const FXColor back = getBackColor();
    const int32_t br = static_cast<int32_t>(fxredval(back));
    const int32_t bg = static_cast<int32_t>(fxgreenval(back));
    const int32_t bb = static_cast<int32_t>(fxblueval(back));
    const uint8_t* source = backImage->getData();
    uint8_t* target = copy->getData();
    if (source != nullptr && backImage->getChannels() == 4 && target != nullptr) {
        // The count is 64 bits wide so that the product of the sides cannot overflow. The source
        // has four bytes a pixel and the copy three.
        for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i) {
            const uint8_t* s = source + i * 4;
            uint8_t* t = target + i * 3;
            const int32_t a = s[3];
            // Adding 127 rounds to the nearest value: source 200, alpha 128 and back 50 give
            // (25600 + 6350 + 127) / 255 = 125. Alpha 255 keeps the source and alpha 0 gives the
            // back colour exactly.
            t[0] = static_cast<uint8_t>((s[0] * a + br * (255 - a) + 127) / 255);
            t[1] = static_cast<uint8_t>((s[1] * a + bg * (255 - a) + 127) / 255);
            t[2] = static_cast<uint8_t>((s[2] * a + bb * (255 - a) + 127) / 255);
        }
        copy->create();
    } else {
        // The client pixels are gone: the image is drawn over the colour through a device.
        copy->create();
        FXPaintDevice* dc = FXPaintDevice::beginDrawable(copy);
        dc->setForeground(back);
        dc->fillRectangle(0, 0, w, h);
        dc->drawImage(backImage, 0, 0);
        FXPaintDevice::endAndDelete(dc);
    }
    ++backImageCompositions;
    backImageCopy = copy;
    return backImageCopy;
}

void FXQIconList::drawBackground(FXDC* dc, const FXQRect& r) {
    const FXColor back = getBackColor();
    dc->setForeground(back);
    FXImage* image = backImage != nullptr ? backgroundCopy() : nullptr;
    if (image == nullptr) {
        dc->fillRectangle(r.x, r.y, r.w, r.h);
        return;
    }
    // The picture lies inside the window, so the part of r over it fits the device's rectangles.
    const FXRectangle inside = r.intersection(Widen(backImageRect)).narrow();
    // The rectangle is split so that each pixel is painted once: the colour goes around the
    // picture, and the picture's part is copied.
    FXRegion outside(r.x, r.y, r.w, r.h);
    if (!inside.empty()) {
        outside -= FXRegion(inside);
    }
    FXRegion saved;
    dc->getClipRegion(saved);
    if (!outside.empty()) {
        // Intersected with the clip already set, so that painting stays within what the caller
        // allowed; the old clip is put back for the picture.
        dc->setClipRegion(saved * outside);
        dc->fillRectangle(r.x, r.y, r.w, r.h);
        dc->setClipRegion(saved);
    }
    if (!inside.empty()) {
        // The source offset is counted from the picture's corner: a part starting at x 250 of a
        // picture at 200 is copied from column 50.
        dc->drawImagePart(inside, image, inside.x - backImageRect.x, inside.y - backImageRect.y);
    }
}

// ---- painting ----

void FXQIconList::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    FXQContainerWindow::drawDefault(dc, rectangle);
    dc->setOrigin(0, 0);
    dc->setClipRectangle(rectangle);
    // The test is for items, not groups, so a list with only empty groups shows the text too.
    if (begin() == end()) {
        FXFont* font = baseStyle.font;
        if (font != nullptr) {
            const FXString text(Processor::CatalogText(kMsgNoItems));
            const int32_t top = header->shown() ? header->getHeight() : 0;
            dc->setTextFont(font);
            dc->setForeground(style.colors[COLOR_TEXT]);
            dc->drawText(5, font->getFontAscent() + 5 + top, text);
        }
    }
    if (isEditing() && editor->shown()) {
        dc->setForeground(0xFF000000);
        dc->drawRectangle(editor->getX() - 1, editor->getY() - 1, editor->getWidth() + 1,
                          editor->getHeight() + 1);
    }
}

// ---- header messages ----

int32_t FXQIconList::onHeaderChanged(FXObject*, FXSelector, void*) {
    // A group can keep its size when a column changes, for example while the columns still fit the
    // visible width, so each one is marked to place its cells again.
    for (size_t i = 0; i < numGroups(); ++i) {
        groupAt(i)->markLayout();
    }
    recalcItems(false);
    return 1;
}

int32_t FXQIconList::onHeaderInserted(FXObject*, FXSelector, void* argument) {
    // The argument carries the column's index itself, not a pointer to it.
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    if (index >= 0 && index < header->getNumItems()) {
        // Groups know a column by its key, which does not shift when other columns come or go as
        // the index does.
        const int32_t key = header->getItemColumn(index)->key;
        for (size_t i = 0; i < numGroups(); ++i) {
            if (FXQIconGroup* group = AsGroup(groupAt(i))) {
                group->columnInserted(key);
            }
        }
    }
    // The new column is measured here because recalcItems() measures only while a fit is pending;
    // columns already measured are skipped.
    measureColumns();
    recalcItems(true);
    return 1;
}

int32_t FXQIconList::onHeaderDeleted(FXObject*, FXSelector, void* argument) {
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    if (index >= 0 && index < header->getNumItems()) {
        // The key is looked up in the header, so this message has to arrive while the column is
        // still at that index.
        const int32_t key = header->getItemColumn(index)->key;
        for (size_t i = 0; i < numGroups(); ++i) {
            if (FXQIconGroup* group = AsGroup(groupAt(i))) {
                group->columnRemoved(key);
            }
        }
    }
    measureColumns();
    recalcItems(true);
    return 1;
}

int32_t FXQIconList::onUpdHeader(FXObject*, FXSelector, void*) {
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        // Only the sort column gets 1 or 0, for order 1 or -1; any other order, and every other
        // column, gets 2. The header is touched only where the value differs.
        uint8_t arrow = 2;
        if (header->getItemColumn(i)->key == sortColumn) {
            arrow = sortOrder == 1 ? 1 : sortOrder == -1 ? 0 : 2;
        }
        if (header->getArrowDir(i) != arrow) {
            header->setArrowDir(i, arrow);
        }
    }
    return 1;
}
