/*
 * Measures, places, paints and animates one group of an icon list: a caption band above a run of
 * item cells. Measuring and layout both branch on the list's view style and take cell sizes from
 * the list. Layout also stores the rectangles that hit testing and painting read, so both depend
 * on a finished layout. A change of caption, font or expansion marks the layout stale, but an
 * animated expansion runs a blocking loop that resizes the group and moves its items itself. While
 * that loop runs, measuring answers the current height and layout does nothing, so neither
 * disturbs the loop's geometry.
 */
#include "widgetlib/iconlist/fxq_icon_group.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/hook_slot.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

// Gaps of the caption band and between cells.
constexpr int32_t kBandTop = 4;
// Where the caption text starts when there is neither expander nor check box; layout moves it to
// the right of a picture.
constexpr int32_t kCaptionX = 20;
// The least width of the band, and also the length over which the line in the band fades.
constexpr int32_t kBandWidth = 300;
// Kept to the right of each cell, and below each row in the icon and tile styles.
constexpr int32_t kCellGap = 16;
// Applies to the details style only, and only to a group with both a caption and a check box.
constexpr int32_t kCheckIndent = 20;

// Frames of the two pictures.
constexpr int32_t kCheckFrames = 12;
constexpr int32_t kExpanderFrames = 3;

// The default wait between two animation steps: the thread sleeps.
void SleepThread(uint32_t microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// One slot serves all groups. As a function-local static it is built on first use, so a hook can
// be set before any group exists.
Platform::HookSlot<FXQIconGroup::SleepHook>& Hook() {
    static Platform::HookSlot<FXQIconGroup::SleepHook> hook(&SleepThread);
    return hook;
}

int32_t FontHeight(FXFont* font) {
    return font != nullptr ? font->getFontHeight() : 0;
}

int32_t TextWidth(FXFont* font, const FXString& text) {
    return font != nullptr && !text.empty() ? font->getTextWidth(text) : 0;
}

// Narrows to the 16-bit fields of FXRectangle, so values have to stay within -32768..32767. The
// items area can be taller than that and is kept in an FXQRect instead.
int16_t S16(int32_t value) {
    return static_cast<int16_t>(value);
}

FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{S16(x), S16(y), S16(w), S16(h)};
}

// Width and frame height of a strip of `frames` frames, 0 when there is no picture.
int32_t StripWidth(const FXImage* image) {
    return image != nullptr ? image->getWidth() : 0;
}

int32_t FrameHeight(const FXImage* image, int32_t frames) {
    if (image == nullptr) {
        return 0;
    }
    // A three-frame image answers the height of one frame already.
    const int32_t h = image->getHeight();
    if ((image->getOptions() & IMAGE_THREE_FRAMES) != 0 && frames == kExpanderFrames) {
        return h;
    }
    // A strip 192 high with 12 frames gives frames of 16.
    return h / frames;
}

// The right and bottom edges are outside, so the zero-sized rectangles that layout leaves for
// absent parts are never hit.
bool Inside(const FXRectangle& r, int32_t px, int32_t py) {
    return px >= r.x && py >= r.y && px < r.x + r.w && py < r.y + r.h;
}

// Rows needed for n items in k columns: 7 items in 3 columns give 9 / 3 = 3, and no items give 0.
int32_t CeilDiv(int32_t n, int32_t k) {
    return k <= 0 ? n : (n + k - 1) / k;
}

}  // namespace

FXIMPLEMENT(FXQIconGroup, FXQBrowserViewGroup, nullptr, 0)

void FXQIconGroup::setSleepHook(SleepHook hook) {
    (void)Hook().Set(hook ? std::move(hook) : SleepHook(&SleepThread));
}

FXQIconGroup::FXQIconGroup() = default;

FXQIconGroup::FXQIconGroup(FXQIconList* list, int32_t groupId, FXQBrowserItem* key)
    : FXQBrowserViewGroup(list, groupId, key) {}

FXQIconGroup::~FXQIconGroup() {
    // The items are unlinked before they go and can no longer reach the list themselves: the
    // list must not keep one of them as its hot item.
    if (FXQIconList* list = getList()) {
        for (const FXQTerminal* child : children) {
            list->clearHotItem(static_cast<const FXQBrowserViewItem*>(child));
        }
    }
}

// Null when the group has no window or sits in another kind of window; callers have to check
// before they use it.
FXQIconList* FXQIconGroup::getList() const {
    return dynamic_cast<FXQIconList*>(getWindow());
}

// ---- the terminal's operations ----

FXQTerminal* FXQIconGroup::findItemAt(int32_t px, int32_t py) {
    // The first match in child order wins; a point on the caption or in a gap between cells gives
    // null.
    for (FXQTerminal* child : children) {
        if (child->contains(px, py)) {
            return child;
        }
    }
    return nullptr;
}

void FXQIconGroup::create() {
    FXQContainer::create();
    // A font set before the group was created is created here; setFont creates one that comes
    // later.
    if (font != nullptr) {
        font->create();
    }
}

int32_t FXQIconGroup::getDefaultHeight() {
    // The height depends on how many cells fit side by side, so the group's width must be set
    // before this is asked.
    return getHeightForWidth(w);
}

void FXQIconGroup::markLayout() {
    // The items are flagged along with the group, so that they lay themselves out again too.
    for (FXQTerminal* child : children) {
        child->setFlags(TERMINAL_LAYOUT);
    }
    FXQContainer::markLayout();
}

// ---- caption and sizes ----

FXFont* FXQIconGroup::getFont() const {
    // The font for the current view style comes first, then the group's general font, then the
    // list's bold font. A null entry for the style counts as none.
    const FXQIconList* list = getList();
    if (list != nullptr) {
        const auto found = fonts.find(list->getViewStyle());
        if (found != fonts.end() && found->second != nullptr) {
            return found->second;
        }
    }
    if (font != nullptr) {
        return font;
    }
    return list != nullptr ? list->getBoldFont() : nullptr;
}

void FXQIconGroup::setFont(FXFont* value) {
    const FXQIconList* list = getList();
    // If the current view style has an entry of its own, even a null one, that entry is replaced
    // and the general font stays as it was. Setting null makes getFont fall back to the next
    // choice.
    const auto found = list != nullptr ? fonts.find(list->getViewStyle()) : fonts.end();
    if (found != fonts.end()) {
        found->second = value;
    } else {
        font = value;
    }
    if (value != nullptr && (flags & TERMINAL_CREATED) != 0) {
        value->create();
    }
    markLayout();
    update();
}

int32_t FXQIconGroup::getCaptionHeight() const {
    const FXQIconList* list = getList();
    int32_t h = 0;
    if (!caption.empty()) {
        h = FontHeight(getFont());
    }
    if (!subCaption.empty()) {
        h += FontHeight(list != nullptr ? list->getFont() : nullptr) + 2;
    }
    if ((state & ICONGROUP_CHECKBOX) != 0 && list != nullptr) {
        // The box is compared with both text lines together: a frame of 16 needs 24, which raises
        // a single line of 14 but not two lines adding up to 28.
        h = std::max(h, FrameHeight(list->getCheckImage(), kCheckFrames) + 8);
    }
    // Zero stays zero, so a group without a band takes no room for one.
    return h == 0 ? 0 : h + 10;
}

int32_t FXQIconGroup::getCellWidth(int32_t width) const {
    const FXQIconList* list = getList();
    if (list == nullptr) {
        return 0;
    }
    const int32_t n = list->getActiveStyle().columns;
    if (n > 0 && width > 1) {
        // Each column gives up one gap and 4 pixels go off the whole: width 400 with 3 columns
        // gives (400 - 48 - 4) / 3 = 116.
        return (width - n * kCellGap - 4) / n;
    }
    return list->getCellWidth();
}

int32_t FXQIconGroup::getWidestItem() const {
    int32_t widest = 0;
    for (FXQTerminal* child : children) {
        widest = std::max(widest, child->getDefaultWidth());
    }
    return widest;
}

int32_t FXQIconGroup::getTallestItem(int32_t width) const {
    int32_t tallest = 0;
    for (FXQTerminal* child : children) {
        if (auto* item = dynamic_cast<FXQIconItem*>(child)) {
            // An icon item's height can depend on its width, so it is measured at the cell's
            // width; other children answer their default height.
            tallest = std::max(tallest, item->getHeightForWidth(width));
        } else {
            tallest = std::max(tallest, child->getDefaultHeight());
        }
    }
    return tallest;
}

int32_t FXQIconGroup::getHeightForWidth(int32_t width) {
    if (isAnimating()) {
        // animate sets the height step by step. Answering the final height here would let a parent
        // that measures the group jump ahead of the animation.
        return h;
    }
    FXQIconList* list = getList();
    int32_t height = getCaptionHeight();
    if (list != nullptr && !isCollapsed()) {
        const auto n = static_cast<int32_t>(children.size());
        const int32_t cellW = list->getCellWidth();
        const int32_t cellH = list->getCellHeight();
        switch (list->getViewStyle()) {
            case FXQIconList::VIEW_LIST:
            case FXQIconList::VIEW_DETAILS:
                height += n * cellH + 4;
                break;
            case FXQIconList::VIEW_ICONS:
            case FXQIconList::VIEW_TILES: {
                // The cells that fit side by side: width 400 and cells of 80 give 396 / 96 = 4, so
                // 10 items need 3 rows. For the same cell width this agrees with the wrapping in
                // layout, which starts at x = 20 and leaves no gap after the last cell.
                const int32_t k =
                    cellW + kCellGap < width - 4 ? (width - 4) / (cellW + kCellGap) : 1;
                height += (cellH + kCellGap) * CeilDiv(n, k) + 4;
                break;
            }
            case FXQIconList::VIEW_CATEGORY: {
                const int32_t cw = getCellWidth(width);
                // Rows here are as high as the tallest item at the column width and have no gap
                // between them.
                const int32_t t = getTallestItem(cw);
                const int32_t k = cw + kCellGap < width - 4 ? (width - 4) / (cw + kCellGap) : 1;
                height += t * CeilDiv(n, k) + 4;
                break;
            }
            case FXQIconList::VIEW_THUMBNAILS:
                height += 4;
                break;
            default:
                break;
        }
    }
    if (!caption.empty()) {
        // Brings the sum to the top of the items as layout computes it: a lone caption line of 14
        // gives 14 + 10 + 4 = 28.
        height += 4;
    }
    return height;
}

// ---- layout ----

void FXQIconGroup::layout() {
    // The layout flag is left set, so the work is still due once the animation is over.
    if (isAnimating()) {
        return;
    }
    FXQIconList* list = getList();
    if (list == nullptr) {
        clearFlags(TERMINAL_LAYOUT);
        return;
    }
    const int32_t style = list->getViewStyle();
    const int32_t cellW = list->getCellWidth();
    const int32_t cellH = list->getCellHeight();
    FXFont* f = getFont();
    const int32_t fh = FontHeight(f);
    // th is the height of the band's content. It starts with the caption line and grows below for
    // a taller picture and for the second line.
    int32_t th = caption.empty() ? 0 : fh + 4;
    // All rectangles are reset first, so a part that has gone keeps no old area for hit testing.
    bandRect = Rect(0, kBandTop, 0, 0);
    captionRect = Rect(kCaptionX, kBandTop, TextWidth(f, caption), fh);
    expanderRect = Rect(0, 0, 0, 0);
    checkRect = Rect(0, 0, 0, 0);
    subCaptionRect = Rect(0, 0, 0, 0);
    int32_t indent = 0;
    if (!caption.empty()) {
        if ((state & ICONGROUP_EXPANDER) != 0) {
            const FXImage* picture = list->getExpanderImage();
            const int32_t e = FrameHeight(picture, kExpanderFrames);
            // A picture taller than the line enlarges the band, and the caption moves down by half
            // the growth: with th 18 and e 24, th becomes 28 and the caption moves from y 4 to 9.
            if (th < e + 4) {
                captionRect.y = S16(kBandTop + (e - th + 4) / 2);
                th = e + 4;
            }
            // th has its new value by now, which centres the picture in the enlarged band.
            expanderRect = Rect(4, kBandTop + (th - e) / 2, StripWidth(picture), e);
            captionRect.x = S16(4 + StripWidth(picture) + 4);
        }
        if ((state & ICONGROUP_CHECKBOX) != 0) {
            const FXImage* picture = list->getCheckImage();
            const int32_t c = FrameHeight(picture, kCheckFrames);
            if (th < c + 4) {
                captionRect.y = S16(kBandTop + (c - th + 4) / 2);
                th = c + 4;
            }
            checkRect = Rect(4, kBandTop + (th - c - 4) / 2, StripWidth(picture), c);
            captionRect.x = S16(StripWidth(picture) + 12);
            if (style == FXQIconList::VIEW_DETAILS) {
                indent = kCheckIndent;
            }
        }
    }
    if (!subCaption.empty()) {
        FXFont* itemFont = list->getFont();
        subCaptionRect =
            Rect(indent, th + 2, TextWidth(itemFont, subCaption), FontHeight(itemFont));
        th = th + 2 + FontHeight(itemFont);
    }
    int32_t top = 0;
    if (th > 0) {
        // A caption longer than the least width widens the band, so that its whole text can be hit
        // and painted.
        bandRect.w = S16(std::max(kBandWidth, captionRect.x + captionRect.w));
        bandRect.h = S16(th + 2);
        // With th 18 the band is 20 high and the items start at 28. Without any caption line top
        // stays 0.
        top = kBandTop + th + 2 + 4;
    }
    // Uses the group's present height, so h has to be right before layout runs; animate sets it
    // for that purpose.
    itemsRect = FXQRect{indent, top, w, h - top};

    switch (style) {
        case FXQIconList::VIEW_LIST: {
            int32_t x = indent;
            int32_t y = top;
            for (FXQTerminal* child : children) {
                // An item gets its own width, cut off at the group's right edge.
                child->position(x, y, std::min(child->getDefaultWidth(), w - x), cellH);
                y += cellH;
                // A column goes on until the next row would start below the group: with height
                // 100, top 28 and rows of 20, the rows start at 28, 48, 68 and 88, and the fifth
                // item opens a new column.
                if (y > h) {
                    x += cellW + kCellGap;
                    y = top;
                }
            }
            break;
        }
        case FXQIconList::VIEW_DETAILS: {
            int32_t y = top;
            for (FXQTerminal* child : children) {
                // The indent comes off the width, so the right edge stays at cellW with or without
                // a check box.
                child->position(indent, y, cellW - indent, cellH);
                y += cellH;
            }
            break;
        }
        case FXQIconList::VIEW_ICONS:
        case FXQIconList::VIEW_TILES:
        case FXQIconList::VIEW_CATEGORY: {
            const int32_t n = list->getActiveStyle().columns;
            // The same formula as getCellWidth. A group that has no width yet uses the list's cell
            // width.
            const int32_t cw = n > 0 && w > 1 ? (w - n * kCellGap - 4) / n : cellW;
            int32_t ch = cellH;
            int32_t x = 20;
            int32_t y = top;
            for (FXQTerminal* child : children) {
                auto* item = dynamic_cast<FXQIconItem*>(child);
                // An item both focused and selected may need more than the cell's height. ch is
                // not set back, so the items placed after it get the larger height as well.
                if (item != nullptr && list->isFocused(item) && list->isSelected(item)) {
                    ch = std::max(ch, item->getHeightForWidth(cw));
                }
                child->position(x, y, cw, ch);
                x += cw + kCellGap;
                // Tested after placing, so each row holds at least one item even in a narrow
                // group. With w 400 and cells of 80, x takes 20, 116, 212 and 308, then 404 + 80
                // exceeds 400 and a new row starts.
                if (w < x + cw) {
                    x = 20;
                    y += ch + (style == FXQIconList::VIEW_CATEGORY ? 0 : kCellGap);
                }
            }
            break;
        }
        default:
            break;
    }
    clearFlags(TERMINAL_LAYOUT);
}

// ---- state ----

void FXQIconGroup::setCaption(const FXString& text) {
    if (text == caption) {
        return;
    }
    caption = text;
    markLayout();
    update();
}

void FXQIconGroup::setSubCaption(const FXString& text) {
    if (text == subCaption) {
        return;
    }
    subCaption = text;
    markLayout();
    update();
}

void FXQIconGroup::setIcon(FXIcon* value) {
    if (value == icon) {
        return;
    }
    icon = value;
    // The icon plays no part in the sizes or in layout, so repainting is enough.
    update();
}

void FXQIconGroup::setCheck(int32_t check) {
    // The three check bits exclude one another, so all are cleared before one is set. Any value
    // other than 0 and 1 counts as partly.
    state &= ~ICONGROUP_CHECKBOX;
    state |= check == 1 ? ICONGROUP_CHECKED : check == 0 ? ICONGROUP_UNCHECKED : ICONGROUP_PARTLY;
    update(bandRect);
}

int32_t FXQIconGroup::getCheck() const {
    if ((state & ICONGROUP_CHECKED) != 0) {
        return 1;
    }
    if ((state & ICONGROUP_UNCHECKED) != 0) {
        return 0;
    }
    // Also the answer for a group without a check box; getState tells the two apart.
    return 2;
}

int32_t FXQIconGroup::getExpansion() const {
    if ((state & ICONGROUP_COLLAPSED) != 0) {
        return 1;
    }
    if ((state & ICONGROUP_EXPANDED) != 0) {
        return 0;
    }
    return 2;
}

int32_t FXQIconGroup::hitTest(int32_t px, int32_t py) const {
    if (!Inside(bandRect, px, py)) {
        return ICONGROUP_HIT_NONE;
    }
    // The box is asked before the expander because layout starts both pictures at x = 4, so the
    // box wins where they overlap.
    if ((state & ICONGROUP_CHECKBOX) != 0 && Inside(checkRect, px, py)) {
        return ICONGROUP_HIT_CHECK;
    }
    if ((state & ICONGROUP_EXPANDER) != 0 && Inside(expanderRect, px, py)) {
        return ICONGROUP_HIT_EXPANDER;
    }
    return ICONGROUP_HIT_BAND;
}

void FXQIconGroup::columnInserted(int32_t key) {
    for (FXQTerminal* child : children) {
        if (auto* item = dynamic_cast<FXQIconItem*>(child)) {
            item->columnInserted(key);
        }
    }
}

void FXQIconGroup::columnRemoved(int32_t key) {
    for (FXQTerminal* child : children) {
        if (auto* item = dynamic_cast<FXQIconItem*>(child)) {
            item->columnRemoved(key);
        }
    }
}

// ---- expanding and collapsing ----

void FXQIconGroup::setExpanded(int32_t expansion, bool animated) {
    const uint32_t before = state & ICONGROUP_EXPANDER;
    // The state changes before any measuring, because getHeightForWidth counts the items only when
    // the group is not collapsed. A value other than 0 and 1 leaves both bits clear and so removes
    // the expander.
    state &= ~ICONGROUP_EXPANDER;
    if (expansion == 1) {
        state |= ICONGROUP_COLLAPSED;
    } else if (expansion == 0) {
        state |= ICONGROUP_EXPANDED;
    }
    const uint32_t after = state & ICONGROUP_EXPANDER;
    if (before == after) {
        return;
    }
    // Animation needs a created group and a definite end state; removing the expander takes effect
    // at once.
    if (animated && (flags & TERMINAL_CREATED) != 0 && after != 0) {
        animate(after == ICONGROUP_EXPANDED);
        return;
    }
    markLayout();
    if (FXQIconList* list = getList()) {
        list->recalcItems(false);
    }
    update();
}

void FXQIconGroup::shiftItems(int32_t dy) {
    if (dy == 0) {
        return;
    }
    for (FXQTerminal* child : children) {
        child->position(child->getX(), child->getY() + dy, child->getWidth(), child->getHeight());
    }
}

// The height moves linearly from where it starts to where it ends over 700 ms of the program's
// monotonic clock; each step resizes the group, moves its items along (they slide out from
// under the caption, or back under it) and repaints the list at once. The list's scroll bars
// stay as they were meanwhile (its root is frozen between SEL_COLLAPSED and SEL_EXPANDED).
void FXQIconGroup::animate(bool expanding) {
    FXQIconList* list = getList();
    if (list == nullptr) {
        return;
    }
    const int32_t c = getCaptionHeight();
    // The state has already changed, so the expander in the band needs its other frame.
    update(bandRect);
    int32_t full = h;
    if (expanding) {
        // The full height of the expanded group; it starts as its caption with the items
        // moved up under it.
        full = getHeightForWidth(w);
        const int32_t oldHeight = h;
        // layout reads h for the items area and the list style's columns, so it briefly gets the
        // full height; position does the real resizing later. This has to come before the
        // animating flag is set, which would turn layout and measuring into no-ops.
        h = full;
        layout();
        h = oldHeight;
        // With full 228 and c 24 the items go up by 204. The steps below bring them back by the
        // same total, so they end where layout put them.
        shiftItems(-(full - c));
    }
    // Collapsing starts from the height the group has now.
    const int32_t d = full - c;
    // There is no height to animate, as in an expanded group without items, so the change is
    // finished in one go.
    if (d <= 0) {
        markLayout();
        list->recalcItems(false);
        update();
        return;
    }
    setFlags(ICONGROUP_ANIMATING);
    // current is the height set last; each step moves the items by the difference from it.
    int32_t current = expanding ? c : h;
    if (expanding) {
        position(x, y, w, c);
    }
    (void)list->handle(this, FXSEL(SEL_COLLAPSED, 0), this);
    // Both directions send SEL_COLLAPSED before the loop and SEL_EXPANDED after it: the pair marks
    // the start and end of the animation, not its direction.
    const uint64_t t0 = Platform::MonotonicMilliseconds();
    // Sleep about as long as the height takes to change by one pixel.
    const auto pause =
        static_cast<uint32_t>(std::clamp<int64_t>(ICONGROUP_ANIMATION_MS * 1000 / d, 1000, 20000));
    // For d = 200 the pause above is 3500 microseconds; d = 20 would give 35000 and is held at
    // 20000. The flag lets the first step run although s and last are both 0.
    bool first = true;
    uint64_t last = 0;
    for (;;) {
        const uint64_t elapsed = Platform::MonotonicMilliseconds() - t0;
        if (elapsed >= ICONGROUP_ANIMATION_MS) {
            break;
        }
        // Progress comes from the clock and not from counting steps, so a slow repaint skips
        // pixels instead of prolonging the animation: d 200 after 350 ms gives 100.
        const uint64_t s = static_cast<uint64_t>(d) * elapsed / ICONGROUP_ANIMATION_MS;
        if (first || s != last) {
            first = false;
            last = s;
            const int32_t next =
                expanding ? c + static_cast<int32_t>(s) : full - static_cast<int32_t>(s);
            const int32_t dy = next - current;
            position(x, y, w, next);
            // The items move exactly as far as the group's bottom edge, which makes them slide
            // instead of being uncovered.
            shiftItems(dy);
            current = next;
            list->recalcItems(false);
            list->layout();
            list->repaint();
            // Painting has taken time itself, so the clock is read again before any sleep.
            continue;
        }
        // Reached only when the height would not change. A hook must let the clock move on, for
        // the loop ends by elapsed time alone.
        Hook().Get()(pause);
    }
    // The loop stops on time and may miss the last pixels, so the exact end height is set here.
    const int32_t end = expanding ? full : c;
    position(x, y, w, end);
    shiftItems(end - current);
    // Must be cleared before the layout calls below; while it is set, the group's own layout
    // returns at once.
    clearFlags(ICONGROUP_ANIMATING);
    (void)list->handle(this, FXSEL(SEL_EXPANDED, 0), this);
    markLayout();
    list->recalcItems(false);
    list->layout();
    list->update();
}

// ---- painting ----

void FXQIconGroup::draw(FXDC* dc, const FXQRect& r, FXRegion& pending) {
    if (!isAnimating()) {
        FXQContainer::draw(dc, r, pending);
        return;
    }
    // While the height animates the items slide under the caption: they show only within the
    // items area; the rest of the group is its band and background.
    FXQContainer::draw(dc, r.intersection(itemsRect), pending);
    // The pending region comes in the parent's coordinates and r in the group's own, so it is
    // shifted here and shifted back at the end.
    pending.offset(-x, -y);
    const FXRegion rest = pending * FXRegion(r.x, r.y, r.w, r.h);
    if (!rest.empty()) {
        // Clipping to what is still pending keeps the background from covering items already
        // painted.
        dc->setClipRegion(rest);
        drawBackground(dc, r);
        // The area is taken off the pending region, which tells the caller that it needs no more
        // painting.
        pending -= rest;
    }
    pending.offset(x, y);
}

void FXQIconGroup::drawBackground(FXDC* dc, const FXQRect& r) {
    // The background has to come first because the caption is painted on top of it.
    FXQContainer::drawBackground(dc, r);
    drawCaption(dc, r);
}

void FXQIconGroup::drawCaption(FXDC* dc, const FXQRect& r) {
    FXQIconList* list = getList();
    // Without a caption nothing of the band is drawn, not even the box or the second line. This
    // check also covers drawCaptionParts, which uses the list without testing for null.
    if (list == nullptr || caption.empty() || Widen(bandRect).intersection(r).empty()) {
        return;
    }
    // Over a background image the parts go onto the picture, otherwise onto the band's colour.
    const bool overImage = list->hasBackgroundImage();
    const FXQBrowserItem* model = getKey();
    const bool selected = model != nullptr && list->isItemSelected(model);
    // The mode is 0 without a background image, 1 over one, and 3 over one when the group is
    // selected. drawCaptionParts reads the lowest bit and asks the list for the selection itself.
    uint32_t mode = overImage ? 1 : 0;
    if (overImage && selected) {
        mode = 3;
    }
    if (!overImage) {
        dc->setForeground(list->getStyleColor(FXQIconList::COLOR_BACK));
        dc->fillRectangle(bandRect.x, bandRect.y, bandRect.w, bandRect.h);
    }
    drawCaptionParts(dc, mode);
}

void FXQIconGroup::drawCaptionParts(FXDC* dc, uint32_t mode) {
    FXQIconList* list = getList();
    const FXQBrowserItem* model = getKey();
    const bool overImage = (mode & 1) != 0;
    const bool selected = model != nullptr && list->isItemSelected(model);
    const bool focused = list->hasFocus();
    // A group without a key item always shows its box; with one, the box shows only while that
    // item is enabled.
    if ((state & ICONGROUP_CHECKBOX) != 0 && (model == nullptr || list->isItemEnabled(model))) {
        const FXImage* picture = list->getCheckImage();
        if (picture != nullptr) {
            const int32_t s = (state & ICONGROUP_CHECKED) != 0  ? 1
                              : (state & ICONGROUP_PARTLY) != 0 ? 2
                                                                : 0;
            // The strip has four frames per check state, in the order unchecked, checked, partly.
            // Partly and selected gives 4 * 2 + 1 = 9, so the part starts nine frames down.
            const int32_t frame = 4 * s + (selected ? 1 : 0);
            dc->drawImagePart(checkRect, picture, 0, frame * checkRect.h);
        }
    }
    if ((state & ICONGROUP_EXPANDER) != 0) {
        const FXImage* picture = list->getExpanderImage();
        if (picture != nullptr) {
            const int32_t frame = isCollapsed() ? 0 : 1;
            dc->drawImagePart(expanderRect, picture, 0, frame * expanderRect.h);
        }
    }
    const FXColor back = list->getStyleColor(FXQIconList::COLOR_BACK);
    if (!subCaption.empty()) {
        FXFont* itemFont = list->getFont();
        dc->setTextFont(itemFont);
        dc->setForeground(list->getStyleColor(FXQIconList::COLOR_CAPTION));
        dc->setBackground(back);
        const int32_t baseline =
            subCaptionRect.y + (itemFont != nullptr ? itemFont->getFontAscent() : 0);
        // drawText leaves the picture visible between the letters, while drawImageText fills
        // behind them with the background colour.
        if (overImage) {
            dc->drawText(subCaptionRect.x, baseline, subCaption);
        } else {
            dc->drawImageText(subCaptionRect.x, baseline, subCaption);
        }
    }
    FXColor text = list->getStyleColor(FXQIconList::COLOR_CAPTION);
    FXColor ground = back;
    if (selected) {
        text = list->getStyleColor(focused ? FXQIconList::COLOR_SEL_TEXT_FOCUS
                                           : FXQIconList::COLOR_SEL_TEXT);
        ground = list->getStyleColor(focused ? FXQIconList::COLOR_SEL_BACK_FOCUS
                                             : FXQIconList::COLOR_SEL_BACK);
    }
    FXFont* f = getFont();
    dc->setTextFont(f);
    dc->setForeground(text);
    dc->setBackground(ground);
    const int32_t baseline = captionRect.y + (f != nullptr ? f->getFontAscent() : 0);
    // A selected caption is filled even over an image, because the fill is what shows the
    // selection.
    if (overImage && !selected) {
        dc->drawText(captionRect.x, baseline, caption);
    } else {
        dc->drawImageText(captionRect.x, baseline, caption);
    }
    if (list->getViewStyle() != FXQIconList::VIEW_CATEGORY) {
        // The line runs under the caption and above any second line: a band 20 high puts it at 19,
        // and one of 34 with a second line of 12 puts it at 34 - 12 - 3 = 19 too.
        const int32_t lineY =
            subCaption.empty() ? bandRect.h - 1 : bandRect.h - subCaptionRect.h - 3;
        const auto r = static_cast<int32_t>(fxredval(back));
        const auto g = static_cast<int32_t>(fxgreenval(back));
        const auto b = static_cast<int32_t>(fxblueval(back));
        const int32_t n = std::min<int32_t>(kBandWidth, bandRect.w);
        for (int32_t i = 0; i < n; ++i) {
            // The line fades from a dark blue (0, 0, 200) to the background colour. On white,
            // pixel 150 gets 127, 127 and 200 + 150 * 55 / 300 = 227.
            dc->setForeground(fxrgb(static_cast<uint32_t>(i * r / kBandWidth) % 256,
                                    static_cast<uint32_t>(i * g / kBandWidth) % 256,
                                    static_cast<uint32_t>(200 + i * (b - 200) / kBandWidth) % 256));
            dc->drawPoint(i, lineY);
        }
    }
    if (!overImage && focused && list->getFocusedGroup() == this) {
        dc->setForeground(list->getStyleColor(FXQIconList::COLOR_TEXT));
        dc->setBackground(back);
        // The frame lies one pixel outside the caption on each side, so it does not touch the
        // text's rectangle.
        dc->drawFocusRectangle(captionRect.x - 1, captionRect.y - 1, captionRect.w + 2,
                               captionRect.h + 2);
    }
}
