/*
 * Keeps, lays out and paints the cells of one icon list item. getCell makes a cell, or replaces
 * its content when the column asks for another kind, and layoutCell then places the icon and text
 * rectangles that drawCell paints from. Setters only change content and mark the item, and draw
 * runs a pending layout before it paints. The list supplies the font, colours, view style, column
 * geometry and selection state, so nearly every step starts by asking for it. The detail style
 * handles a cell per column, while the other styles lay out and draw the cell of key 0 alone.
 */
#include "widgetlib/iconlist/fxq_icon_item.h"

#include <algorithm>

#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_skin_paint.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

// Line limits of the content layout: one line in the list and detail styles, two elsewhere.
constexpr int32_t kSingleLine = 1;
constexpr int32_t kTwoLines = 2;
// Frames of the check box picture.
constexpr int32_t kCheckFrames = 12;
// The image option that overlay icons are drawn with.
constexpr uint32_t kOverlayOption = IMAGE_OPAQUE_BLEND;
// An icon line's width and place reserved in the category style when the item has no icon.
constexpr int32_t kCategoryIconX = 4;
constexpr int32_t kCategoryIconWidth = 48;

// Lets layoutCell repaint a rectangle only when it really moved or changed size.
bool operator!=(const FXRectangle& a, const FXRectangle& b) {
    return a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h;
}

// Narrows each value to 16 bits, so callers must keep coordinates and sizes within -32768 to
// 32767.
FXRectangle rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

}  // namespace

FXIMPLEMENT(FXQIconItem, FXQBrowserViewItem, nullptr, 0)

FXQIconItem::FXQIconItem() = default;

FXQIconItem::FXQIconItem(FXQBrowserViewGroup* group, FXQBrowserItem* item)
    : FXQBrowserViewItem(group, item) {}

FXQIconItem::~FXQIconItem() {
    // The list holds its hot item as a plain pointer, so it has to forget this one before the item
    // goes away.
    if (FXQIconList* list = getList()) {
        list->clearHotItem(this);
    }
}

FXQIconList* FXQIconItem::getList() const {
    // Gives null when the item's window is not an icon list, which is why callers test the result
    // before using it.
    return dynamic_cast<FXQIconList*>(getWindow());
}

void FXQIconItem::create() {
    // Runs once per item. Icons and contents that arrive later are created on the spot by setIcon
    // and getCell, which test the same flag.
    if ((flags & TERMINAL_CREATED) != 0) {
        return;
    }
    for (auto& [key, cell] : cells) {
        for (auto& line : cell->lines) {
            for (FXIcon* icon : line) {
                if (icon != nullptr) {
                    icon->create();
                }
            }
        }
        if (cell->content) {
            cell->content->create();
        }
    }
    FXQBrowserViewItem::create();
}

// ---- cells -----------------------------------------------------------------------------------

FXQIconItem::Cell* FXQIconItem::findCell(int32_t key) const {
    const auto found = cells.find(key);
    return found != cells.end() ? found->second.get() : nullptr;
}

// The Cell pointer stays valid across calls because the map owns each cell through a unique_ptr,
// but the content inside may be replaced, so don't hold a content pointer over a call to getCell
// or setText.
FXQIconItem::Cell* FXQIconItem::getCell(int32_t key) {
    Cell* cell = findCell(key);
    if (key == ICONITEM_CHECK_KEY) {
        // The check column draws the check box: no content.
        if (cell == nullptr) {
            cell = cells.emplace(key, std::make_unique<Cell>()).first->second.get();
        }
        return cell;
    }
    FXQIconList* list = getList();
    uint32_t kind = 0;
    if (list != nullptr) {
        FXQHeader* header = list->getHeader();
        const int32_t index = header != nullptr ? header->findColumn(key) : -1;
        if (index >= 0) {
            kind = header->getItemColumn(index)->flags;
        }
        // The list's flag makes every cell with content formatted, whatever its own column says.
        if ((list->getListFlags() & ICONLIST_FORMATTED) != 0) {
            kind |= COLUMN_FORMATTED;
        }
    }
    const bool formatted = (kind & COLUMN_FORMATTED) != 0;
    // The content stays as long as it agrees with the column on being formatted. This is the usual
    // way out, which keeps the call cheap for layoutCell.
    if (cell != nullptr && cell->content && cell->content->isFormatted() == formatted) {
        return cell;
    }
    if (cell == nullptr) {
        cell = cells.emplace(key, std::make_unique<Cell>()).first->second.get();
    }
    // The cell keeps its icons; only its content changes kind. Plain text carried into a
    // formatted content is outside text, quoted so that it shows as written.
    const FXString previous = cell->content ? cell->content->getText() : FXString();
    // Formatted wins when a column has both flags, so a progress content is made only for an
    // unformatted cell.
    if ((kind & COLUMN_PROGRESS) != 0 && !formatted) {
        cell->content = std::make_unique<FXQIconItemProgress>();
        cell->content->setText(previous);
    } else if (formatted) {
        cell->content = std::make_unique<FXQIconItemFormatted>(list);
        if (!previous.empty()) {
            cell->content->setText(FXQTextLayout::literal(previous));
        }
    } else {
        cell->content = std::make_unique<FXQIconItemTextSimple>();
        cell->content->setText(previous);
    }
    // create() has already run for this item and won't run again, so new content must be created
    // here.
    if ((flags & TERMINAL_CREATED) != 0) {
        cell->content->create();
    }
    // New content has no lines yet. The flag makes the next draw lay the item out before it
    // paints.
    flags |= TERMINAL_LAYOUT;
    return cell;
}

FXString FXQIconItem::getText(int32_t key) const {
    const Cell* cell = findCell(key);
    return cell != nullptr && cell->content ? cell->content->getText() : FXString();
}

FXIcon* FXQIconItem::getIcon(int32_t key) const {
    const Cell* cell = findCell(key);
    return cell != nullptr && !cell->lines.empty() ? cell->lines[0][0] : nullptr;
}

void FXQIconItem::columnInserted(int32_t key) {
    getCell(key);
    markLayout();
}

// Only asks for a repaint of the places the cell covered. The cell itself stays in the map, so
// getText still answers for the key.
void FXQIconItem::columnRemoved(int32_t key) {
    if (const Cell* cell = findCell(key)) {
        update(cell->textRect);
        update(cell->iconRect);
    }
}

void FXQIconItem::setText(int32_t key, const FXString& text) {
    // getText also answers empty for a missing cell, so equal text alone is not enough to return:
    // setting an empty text on a new key must still make the cell.
    if (getText(key) == text && findCell(key) != nullptr) {
        return;
    }
    Cell* cell = getCell(key);
    if (!cell->content) {
        return;
    }
    cell->content->setText(text);
    update();
    markLayout();
}

void FXQIconItem::setPlainText(int32_t key, const FXString& text) {
    // The cell is fetched first so that its content is already of the kind the column wants;
    // whether the text needs quoting depends on that kind. The check column has no content, and
    // its text ends in setText, which drops it.
    Cell* cell = getCell(key);
    if (cell->content && cell->content->isFormatted()) {
        setText(key, FXQTextLayout::literal(text));
        return;
    }
    setText(key, text);
}

void FXQIconItem::setIcon(int32_t key, int32_t line, FXIcon* icon, int32_t size) {
    if (line < 0 || size < 0 || size > 2) {
        return;
    }
    Cell* cell = getCell(key);
    const auto index = static_cast<size_t>(line);
    if (icon != nullptr) {
        if (cell->lines.size() <= index) {
            cell->lines.resize(index + 1, {nullptr, nullptr, nullptr});
        }
        cell->lines[index][static_cast<size_t>(size)] = icon;
        if ((flags & TERMINAL_CREATED) != 0) {
            icon->create();
        }
    } else if (index < cell->lines.size()) {
        cell->lines[index][static_cast<size_t>(size)] = nullptr;
    }
    update();
    markLayout();
}

// ---- sizes -----------------------------------------------------------------------------------

namespace {

// The icon of line 0 at the size index, or null.
FXIcon* lineIcon(const FXQIconItem::Cell& cell, int32_t size) {
    if (cell.lines.empty()) {
        return nullptr;
    }
    return cell.lines[0][static_cast<size_t>(std::clamp(size, 0, 2))];
}

int32_t sizeIndex(const FXQIconList* list) {
    return list != nullptr ? list->getIconSizeIndex() : 0;
}

}  // namespace

// The width a column needs to show the cell uncut. With a 16 wide icon and 50 wide text it is 16 +
// 2 + 50 + 9 = 77; layoutCell then starts the text at 20 and has 77 - 20 - 2 = 55 of room, 5 more
// than the text takes.
int32_t FXQIconItem::getNaturalWidth(int32_t key) {
    FXQIconList* list = getList();
    if (key == ICONITEM_CHECK_KEY) {
        FXImage* check = list != nullptr ? list->getCheckImage() : nullptr;
        return (check != nullptr ? check->getWidth() : 0) + 4;
    }
    Cell* cell = findCell(key);
    if (cell == nullptr || list == nullptr) {
        return 9;
    }
    const FXIcon* icon = lineIcon(*cell, sizeIndex(list));
    const int32_t iconWidth = icon != nullptr ? icon->getWidth() + 2 : 0;
    const int32_t textWidth = cell->content ? cell->content->getWidth(list->getFont()) : 0;
    return iconWidth + textWidth + 9;
}

int32_t FXQIconItem::getHeightForWidth(int32_t width) {
    Cell* cell = findCell(0);
    FXQIconList* list = getList();
    if (cell == nullptr || list == nullptr || !cell->content) {
        return 0;
    }
    FXFont* font = list->getFont();
    const int32_t style = list->getViewStyle();
    if (style == FXQIconList::VIEW_ICONS) {
        // The height asked for below is that of the last layout, so the text must first be wrapped
        // to the same width - 4 that layoutCell uses.
        cell->content->layout(font, width - 4, kTwoLines, false);
    }
    const FXIcon* icon = lineIcon(*cell, sizeIndex(list));
    const int32_t iconHeight = icon != nullptr ? icon->getHeight() + 4 : 0;
    int32_t iconX = cell->iconRect.x;
    int32_t iconWidth = cell->iconRect.w;
    if (style == FXQIconList::VIEW_CATEGORY && icon == nullptr) {
        iconX = kCategoryIconX;
        iconWidth = kCategoryIconWidth;
    }
    // Outside the category style without an icon, the icon's place is the one from the last
    // layoutCell. In that style a fixed place is reserved: a width of 300 with a 16 wide scroll
    // bar leaves 300 - 4 - 48 - 8 - 16 = 224 for the text.
    int32_t textWidth = width - iconX - iconWidth - 8;
    if (style == FXQIconList::VIEW_CATEGORY) {
        FXScrollbar* bar = list->verticalScrollBar();
        textWidth -= bar != nullptr ? bar->getWidth() : 0;
    }
    if (style != FXQIconList::VIEW_ICONS && !cell->content->isFormatted()) {
        // Plain text answers the height of its last layout: lay it out for this width first,
        // so that a fresh item does not measure as empty.
        const int32_t limit = style == FXQIconList::VIEW_LIST || style == FXQIconList::VIEW_DETAILS
                                  ? kSingleLine
                                  : kTwoLines;
        cell->content->layout(font, textWidth, limit, false);
    }
    const int32_t textHeight = cell->content->getHeightForWidth(font, textWidth);
    if (style == FXQIconList::VIEW_ICONS) {
        // Icon above text, so the heights add up. A 32 high icon and two lines of 14 give 36 + 28
        // + 6 = 70.
        return iconHeight + textHeight + 6;
    }
    // Icon beside text, so the taller one decides. A 16 high icon and one line of 14 give max(20,
    // 18) = 20, and a highlight picture 20 high raises that to 26.
    int32_t height = std::max(iconHeight, textHeight + 4);
    if (FXImage* highlight = list->getHighlightImage()) {
        height = std::max(height, highlight->getHeight() + 6);
    }
    return height;
}

// The area open to the text, worked out from the icon rectangle and the item's size. It differs
// from the cell's textRect, which is fitted to the measured text, and it depends on a layout
// having placed the icon.
FXRectangle FXQIconItem::getTextRect(int32_t key) {
    const Cell* cell = findCell(key);
    FXQIconList* list = getList();
    if (cell == nullptr || list == nullptr) {
        return rect(0, 0, 0, 0);
    }
    const FXRectangle& i = cell->iconRect;
    const int32_t fontHeight = list->getFont()->getFontHeight();
    switch (list->getViewStyle()) {
        case FXQIconList::VIEW_LIST:
        case FXQIconList::VIEW_DETAILS:
            return rect(i.x + i.w + 2, (h - fontHeight) / 2, w - (i.x + i.w + 2) - 2, fontHeight);
        case FXQIconList::VIEW_ICONS:
            return rect(2, i.y + i.h + 2, w - 4,
                        cell->content ? cell->content->getHeight(list->getFont()) : 0);
        case FXQIconList::VIEW_TILES:
        case FXQIconList::VIEW_CATEGORY:
            return rect(i.x + i.w + 4, 2, w - i.x - i.w - 6, h - 2);
        default:
            return rect(0, 0, 0, 0);
    }
}

bool FXQIconItem::hasFocusFrame() {
    FXQIconList* list = getList();
    const int32_t style = list != nullptr ? list->getViewStyle() : 0;
    // A range test, so it relies on the order of the view styles in the list's enumeration.
    // drawCell uses the answer to decide whether a focused, selected item shows its whole text.
    return style >= FXQIconList::VIEW_ICONS && style <= FXQIconList::VIEW_CATEGORY;
}

// ---- layout ----------------------------------------------------------------------------------

void FXQIconItem::layout() {
    FXQIconList* list = getList();
    if (list != nullptr && list->getViewStyle() == FXQIconList::VIEW_DETAILS) {
        for (auto& [key, cell] : cells) {
            layoutCell(key, rect(list->getColumnOffset(key), 0, list->getColumnWidth(key), h));
        }
    } else {
        layoutCell(0, rect(0, 0, w, h));
    }
    // Cleared last, because layoutCell calls getCell, which sets the flag again when it replaces a
    // content.
    flags &= ~TERMINAL_LAYOUT;
}

void FXQIconItem::layoutCell(int32_t key, const FXRectangle& r) {
    FXQIconList* list = getList();
    if (list == nullptr) {
        return;
    }
    Cell* cell = getCell(key);
    FXFont* font = list->getFont();
    const int32_t fontHeight = font->getFontHeight();
    const int32_t style = list->getViewStyle();
    const FXRectangle oldIcon = cell->iconRect;
    const FXRectangle oldText = cell->textRect;
    FXRectangle icon = rect(0, 0, 0, 0);
    FXRectangle text = rect(0, 0, 0, 0);
    const bool focused = list->isFocused(this);
    switch (style) {
        case FXQIconList::VIEW_LIST:
        case FXQIconList::VIEW_DETAILS: {
            int32_t x = r.x + 2;
            int32_t iconWidth = 0;
            int32_t iconHeight = 0;
            if (key == ICONITEM_CHECK_KEY) {
                if (FXImage* check = list->getCheckImage()) {
                    iconWidth = check->getWidth();
                    // The frames are stacked vertically in one picture, so one frame is a twelfth
                    // of its height. drawCell divides the same way to find its frame.
                    iconHeight = check->getHeight() / kCheckFrames;
                }
            } else if (const FXIcon* small = lineIcon(*cell, 0)) {
                iconWidth = small->getWidth();
                iconHeight = small->getHeight();
            }
            if (iconWidth > 0) {
                icon = rect(x, r.y + (r.h - iconHeight) / 2, iconWidth, iconHeight);
                x += iconWidth + 2;
            }
            const int32_t room = std::max(0, r.x + r.w - x - 2);
            int32_t textWidth = 0;
            if (cell->content) {
                // The width returned can exceed the room, for instance when the dots of a cut text
                // don't fit a very narrow column, so it is capped to keep the rectangle inside the
                // cell.
                textWidth = std::min(cell->content->layout(font, room, kSingleLine, false), room);
            }
            int32_t textX = x;
            uint32_t align = 0;
            if (FXQHeader* header = list->getHeader()) {
                const int32_t index = header->findColumn(key);
                align = index >= 0 ? header->getItemColumn(index)->flags : 0;
            }
            // Alignment moves the text within the room left after the icon. In a column 100 wide
            // with a 16 wide icon, x is 20 and the room 78, so text 30 wide starts at 20 + 24 = 44
            // when centred and at 20 + 48 = 68 when set right. Centring wins if both flags are
            // set.
            if ((align & COLUMN_CENTER) != 0) {
                textX += (room - textWidth) / 2;
            } else if ((align & COLUMN_RIGHT) != 0) {
                textX += room - textWidth;
            }
            if (cell->content) {
                text =
                    rect(std::max(textX, x), r.y + (r.h - fontHeight) / 2, textWidth, fontHeight);
            }
            break;
        }
        case FXQIconList::VIEW_ICONS: {
            if (const FXIcon* large = lineIcon(*cell, 1)) {
                icon = rect(std::max(0, r.x + (r.w - large->getWidth()) / 2), 2, large->getWidth(),
                            large->getHeight());
            }
            if (!cell->content) {
                break;
            }
            const int32_t room = r.w - 4;
            const int32_t used =
                std::min(cell->content->layout(font, room, kTwoLines, false), room);
            // Plain text keeps wrapping past the two-line limit, so the count can exceed two.
            // Three lines of 14 take 28 normally and the full 42 when the item is focused.
            const int32_t lines = cell->content->getLineCount();
            const int32_t height =
                lines < 2 || focused ? cell->content->getHeight(font) : 2 * fontHeight;
            text = rect(2 + (room - used) / 2, icon.y + icon.h + 2, used, height);
            break;
        }
        case FXQIconList::VIEW_TILES:
        case FXQIconList::VIEW_CATEGORY: {
            if (const FXIcon* huge = lineIcon(*cell, 2)) {
                int32_t iconY = r.y + 2;
                // An icon as tall as the item or taller stays 2 below the top instead of being
                // centred to a negative offset.
                if (huge->getHeight() < r.h) {
                    iconY = r.y + (r.h - huge->getHeight()) / 2;
                }
                icon = rect(r.x + 2 + (list->getHighlightImage() != nullptr ? 6 : 0), iconY,
                            huge->getWidth(), huge->getHeight());
            }
            if (!cell->content) {
                break;
            }
            // The text starts 4 after the icon and stops 2 before the right edge. An icon at 2
            // that is 48 wide puts the text at 54, and an item 200 wide leaves 200 - 56 = 144,
            // ending at 198.
            const int32_t textX = icon.w > 0 ? icon.x + icon.w + 4 : r.x + 4;
            const int32_t room = r.w - (icon.w > 0 ? icon.x + icon.w + 6 : r.x + 6);
            const int32_t used = cell->content->layout(font, room, kTwoLines, false);
            const int32_t lines = cell->content->getLineCount();
            const int32_t height = style == FXQIconList::VIEW_CATEGORY || lines < 2 || focused
                                       ? cell->content->getHeight(font)
                                       : 2 * fontHeight;
            // Text taller than the item would centre above it: 42 in a height of 40 gives -1. The
            // lower bound of 2 keeps the first line visible and lets the end run over instead.
            text = rect(textX, std::max(2, r.y + (r.h - height) / 2), std::min(used, room), height);
            break;
        }
        default:
            break;
    }
    cell->iconRect = icon;
    cell->textRect = text;
    // Both places are repainted: the old one to wipe what stood there, the new one to show the
    // content.
    if (oldIcon != icon) {
        update(oldIcon);
        update(icon);
    }
    if (oldText != text) {
        update(oldText);
        update(text);
    }
}

// ---- painting --------------------------------------------------------------------------------

FXColor FXQIconItem::backColor(FXQIconList* list) {
    // Only the detail style colours the whole row. In the other styles drawCell puts the selection
    // colour just around the text.
    if (list->getViewStyle() == FXQIconList::VIEW_DETAILS && list->isSelected(this)) {
        return list->getStyleColor(list->hasFocus() ? FXQIconList::COLOR_SEL_BACK_FOCUS
                                                    : FXQIconList::COLOR_SEL_BACK);
    }
    return list->getStyleColor(FXQIconList::COLOR_BACK);
}

bool FXQIconItem::isEdited(FXQIconList* list, int32_t key) const {
    // The items are compared with isEqual and not by address, since the view item holds its own
    // copy of the browser item.
    return list->isEditing() && list->getEditColumn() == key && list->getEditItem() != nullptr &&
           item != nullptr && item->isEqual(list->getEditItem());
}

void FXQIconItem::drawCellClipped(FXDC* dc, int32_t key, const FXRectangle& r, bool overImage) {
    FXRegion saved;
    dc->getClipRegion(saved);
    dc->setClipRegion(saved * FXRegion(r));
    drawCell(dc, key, r, overImage);
    // Without this the next column would be clipped to the one just drawn and show nothing.
    dc->setClipRegion(saved);
}

void FXQIconItem::draw(FXDC* dc, const FXQRect&, FXRegion&) {
    FXQIconList* list = getList();
    if (list == nullptr) {
        return;
    }
    if ((flags & TERMINAL_LAYOUT) != 0) {
        layout();
    }
    const int32_t style = list->getViewStyle();
    const bool selected = list->isSelected(this);
    const bool focused = list->isFocused(this);
    const FXColor back = backColor(list);
    const FXRectangle whole = rect(0, 0, w, h);
    bool overImage = false;
    FXImage* highlight = list->getHighlightImage();
    // The picture marks a selected row in the detail style. In the category style it marks the
    // focused item, or the hot item while the list has no focus.
    const bool highlighted =
        highlight != nullptr && ((style == FXQIconList::VIEW_DETAILS && selected) ||
                                 (style == FXQIconList::VIEW_CATEGORY &&
                                  (focused || (!list->hasFocus() && list->getHotItem() == this))));
    if (highlighted) {
        // The highlight picture stretched over the whole item, its corners kept.
        dc->setForeground(back);
        dc->fillRectangle(0, 0, w, h);
        fxdrawSkinImage(dc, whole, highlight,
                        rect(0, 0, highlight->getWidth(), highlight->getHeight()), SKIN_ALL);
        overImage = true;
    } else if (list->hasBackgroundImage() && !(style == FXQIconList::VIEW_DETAILS && selected)) {
        dc->setForeground(back);
        dc->fillRectangle(0, 0, w, h);
        drawWindowBackground(dc, Widen(whole));
        // A selected item still paints its own backgrounds over the image; an unselected one
        // leaves them out so that the image shows through.
        overImage = !selected;
    }
    if (style != FXQIconList::VIEW_DETAILS) {
        drawCellClipped(dc, 0, whole, overImage);
        return;
    }
    // The part of the row that no column has painted yet. Each drawn column is taken out, and what
    // remains is filled once at the end, so cells aren't painted over.
    FXRegion rest(whole);
    if (list->getColumnWidth(ICONITEM_CHECK_KEY) > 0) {
        const FXRectangle column = rect(list->getColumnOffset(ICONITEM_CHECK_KEY), 0,
                                        list->getColumnWidth(ICONITEM_CHECK_KEY), h);
        // drawCell leaves a missing cell undrawn, yet the column is taken out of the rest below,
        // so the cell must exist by now.
        getCell(ICONITEM_CHECK_KEY);
        drawCellClipped(dc, ICONITEM_CHECK_KEY, column, overImage);
        rest -= FXRegion(column);
    }
    for (auto& [key, cell] : cells) {
        const int32_t width = list->getColumnWidth(key);
        if (key == ICONITEM_CHECK_KEY || width <= 0) {
            continue;
        }
        const FXRectangle column = rect(list->getColumnOffset(key), 0, width, h);
        drawCellClipped(dc, key, column, overImage);
        rest -= FXRegion(column);
    }
    if (!overImage) {
        dc->setForeground(back);
        dc->fillRegion(rest);
    }
    // Drawn after all columns, since their backgrounds would cover it.
    if (focused) {
        dc->setBackground(list->getStyleColor(FXQIconList::COLOR_BACK));
        dc->setForeground(list->getStyleColor(FXQIconList::COLOR_TEXT));
        dc->drawFocusRectangle(0, 0, w, h);
    }
}

void FXQIconItem::drawCell(FXDC* dc, int32_t key, const FXRectangle& r, bool overImage) {
    FXQIconList* list = getList();
    Cell* cell = findCell(key);
    if (list == nullptr || cell == nullptr) {
        return;
    }
    const int32_t style = list->getViewStyle();
    const bool selected = list->isSelected(this);
    const bool enabled = list->isEnabled(this);
    const bool focused = list->isFocused(this);
    const bool listFocus = list->hasFocus();
    const bool hot = list->getHotItem() == this;
    FXColor textColor = list->getStyleColor(FXQIconList::COLOR_TEXT);
    FXColor textBack = list->getStyleColor(FXQIconList::COLOR_BACK);
    if (selected) {
        textColor = list->getStyleColor(listFocus ? FXQIconList::COLOR_SEL_TEXT_FOCUS
                                                  : FXQIconList::COLOR_SEL_TEXT);
        textBack = list->getStyleColor(listFocus ? FXQIconList::COLOR_SEL_BACK_FOCUS
                                                 : FXQIconList::COLOR_SEL_BACK);
    }
    // Comes after the selection colours so that a disabled item keeps its grey text even when
    // selected, while its selection background stays.
    if (!enabled) {
        textColor = list->getStyleColor(FXQIconList::COLOR_DISABLED_TEXT);
    }
    // The rest of the cell, outside the icon and the text's surround.
    FXRegion rest(r);
    rest -= FXRegion(cell->iconRect);
    const FXRectangle& t = cell->textRect;
    const bool transparent = overImage && !selected;
    const bool drawsText = cell->content && !cell->content->isEmpty() && !isEdited(list, key);
    if (drawsText) {
        // The surround reaches 2 beyond the text on each side and must match the fill and the
        // focus frame further down. Empty or edited text is not taken out, so its place is filled
        // with the rest.
        rest -= FXRegion(t.x - 2, t.y - 2, t.w + 4, t.h + 4);
    }
    if (!overImage) {
        dc->setForeground(backColor(list));
        dc->fillRegion(rest);
    }
    if (key == ICONITEM_CHECK_KEY) {
        FXImage* check = list->getCheckImage();
        if (check != nullptr) {
            // Frames 0 to 3 are for an unchecked item and 4 to 7 for a checked one; disabled goes
            // before focused. Checked and disabled gives 4 + 3 = 7, which in a picture 192 high
            // starts at 7 * 16 = 112.
            const int32_t frame = (list->getCheck(this) != 0 ? 4 : 0) + (!enabled  ? 3
                                                                         : focused ? 1
                                                                                   : 0);
            const int32_t frameHeight = check->getHeight() / kCheckFrames;
            if (!overImage) {
                dc->setForeground(backColor(list));
                dc->fillRectangle(cell->iconRect.x, cell->iconRect.y, cell->iconRect.w,
                                  cell->iconRect.h);
            }
            dc->drawImagePart(cell->iconRect, check, 0, frame * frameHeight);
        }
        return;
    }
    if (!overImage && cell->iconRect.w > 0) {
        dc->setForeground(backColor(list));
        dc->fillRectangle(cell->iconRect.x, cell->iconRect.y, cell->iconRect.w, cell->iconRect.h);
    }
    // Indexes the three sizes directly, so the list must answer 0 to 2, and the size should be the
    // one layoutCell measured for this style.
    const auto size = static_cast<size_t>(sizeIndex(list));
    for (size_t line = 0; line < cell->lines.size(); ++line) {
        FXIcon* icon = cell->lines[line][size];
        if (icon == nullptr) {
            continue;
        }
        const uint32_t options = icon->getOptions();
        // The icons are not owned and may be shared with other items, so the options are changed
        // for this one drawing and put back afterwards.
        icon->setOptions(line == 0 ? options & ~kOverlayOption : options | kOverlayOption);
        if (!enabled) {
            dc->drawIconSunken(icon, cell->iconRect.x, cell->iconRect.y);
        } else if (selected || hot) {
            dc->drawIconShaded(icon, cell->iconRect.x, cell->iconRect.y);
        } else {
            dc->drawIcon(icon, cell->iconRect.x, cell->iconRect.y);
        }
        icon->setOptions(options);
    }
    if (!drawsText) {
        return;
    }
    if (!transparent) {
        dc->setForeground(textBack);
        dc->fillRectangle(t.x - 2, t.y - 2, t.w + 4, t.h + 4);
    }
    dc->setForeground(textColor);
    // The contents take their colours from the DC: plain text also clears the leftover of its
    // rectangle with this background, and formatted text copies both colours into its page.
    dc->setBackground(textBack);
    cell->content->draw(dc, list->getFont(), t, focused && selected && hasFocusFrame(), transparent,
                        hot && style == FXQIconList::VIEW_CATEGORY, style);
    if (focused && style != FXQIconList::VIEW_DETAILS && style != FXQIconList::VIEW_CATEGORY) {
        // Set again because drawing the content can change the foreground: the progress content
        // leaves it black.
        dc->setBackground(textBack);
        dc->setForeground(textColor);
        dc->drawFocusRectangle(t.x - 2, t.y - 2, t.w + 4, t.h + 4);
    }
}
