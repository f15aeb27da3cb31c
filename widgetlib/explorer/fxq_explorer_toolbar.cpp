/*
 * Lays tool bars side by side in a panel that scrolls sideways between two arrows when they do not
 * fit, and lays out the buttons inside each bar. The panel's layout works out the content width,
 * which the scroll handlers then use to limit the offset. View-mode changes are stored, announced
 * with an update and followed by a new layout. A right press on a bar goes up to its parent; the
 * panel answers with a menu whose entries send their messages back to the bars or to the panel. A
 * bar also tells its document when it is created and destroyed.
 */
#include "widgetlib/explorer/fxq_explorer_toolbar.h"

#include <algorithm>

#include "processor/nls/catalog_text.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/settings/fx_window_settings.h"
#include "toolkit/widgets/fx_arrow_button.h"

namespace {

// One pair of handlers serves the whole range of icon sizes and takes the size as the id minus 62,
// so these ids must stay consecutive and in the order of the size values.
const FXMapEntry FXQExplorerToolbarPanelMap[] = {
    FXMAPFUNCS(SEL_UPDATE, ID_EXPLORER_SMALL_ICONS, ID_EXPLORER_LARGE_ICONS,
               FXQExplorerToolbarPanel::onUpdIconSize),
    FXMAPFUNCS(SEL_COMMAND, ID_EXPLORER_SMALL_ICONS, ID_EXPLORER_LARGE_ICONS,
               FXQExplorerToolbarPanel::onCmdIconSize),
    FXMAPFUNC(SEL_UPDATE, ID_EXPLORER_TEXT_LABELS, FXQExplorerToolbarPanel::onUpdTextLabels),
    FXMAPFUNC(SEL_COMMAND, ID_EXPLORER_TEXT_LABELS, FXQExplorerToolbarPanel::onCmdTextLabels),
    FXMAPFUNC(SEL_COMMAND, ID_EXPLORER_SCROLL_RIGHT, FXQExplorerToolbarPanel::onCmdScrollRight),
    FXMAPFUNC(SEL_COMMAND, ID_EXPLORER_SCROLL_LEFT, FXQExplorerToolbarPanel::onCmdScrollLeft),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQExplorerToolbarPanel::onRightBtnPress),
};

// Only the update of ID_TOGGLESHOWN is answered here; the command itself is left to the base
// classes.
const FXMapEntry FXQExplorerToolbarMap[] = {
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQExplorerToolbar::onRightBtnPress),
    FXMAPFUNC(SEL_COMMAND, ID_GETSTRINGVALUE, FXQExplorerToolbar::onCmdGetTitle),
    FXMAPFUNC(SEL_UPDATE, ID_TOGGLESHOWN, FXQExplorerToolbar::onUpdToggleShown),
};

// The arrows: tool-bar look, repeating, pointing left or right (the right one placed at the
// right side), raised thick frames.
constexpr uint32_t kArrowFrame = 0x1800;
constexpr uint32_t kLeftArrowOptions = ARROW_TOOLBAR | ARROW_REPEAT | ARROW_LEFT | kArrowFrame;
constexpr uint32_t kRightArrowOptions =
    ARROW_TOOLBAR | ARROW_REPEAT | ARROW_RIGHT | kArrowFrame | LAYOUT_RIGHT;
constexpr int32_t kArrowPadding = 2;

// The catalog texts of the view-mode entries.
constexpr uint32_t kMsgLargeIcons = 2200;
constexpr uint32_t kMsgMediumIcons = 2201;
constexpr uint32_t kMsgSmallIcons = 2202;
constexpr uint32_t kMsgTextLabels = 2203;

// The window flags an explorer tool bar adds: self-update and enabled.
constexpr uint32_t kToolbarFlags = FLAG_SELF_UPDATE | FLAG_ENABLED;

// Saving and loading share this key; with a new name, modes stored earlier are no longer found.
const char16_t kViewModeKey[] = u"ViewMode";

// A number without a text gives an empty string, so callers need no null check.
FXString catalogText(uint32_t number) {
    const char16_t* text = Processor::CatalogText(number);
    return text != nullptr ? FXString(text) : FXString();
}

}  // namespace

FXIMPLEMENT(FXQExplorerToolbarPanel, FXHorizontalFrame, FXQExplorerToolbarPanelMap,
            ARRAYNUMBER(FXQExplorerToolbarPanelMap))

FXQExplorerToolbarPanel::FXQExplorerToolbarPanel(FXWindow* parent, uint32_t options, uint32_t mode)
    : FXHorizontalFrame(parent, options, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), viewMode(mode) {
    // The arrows must be the first children, left before right: firstToolbar() takes whatever
    // follows the right arrow as the first tool bar. Both send their commands to the panel itself.
    leftArrow = new FXArrowButton(this, this, ID_EXPLORER_SCROLL_LEFT, kLeftArrowOptions, 0, 0, 0,
                                  0, kArrowPadding, kArrowPadding, kArrowPadding, kArrowPadding);
    rightArrow =
        new FXArrowButton(this, this, ID_EXPLORER_SCROLL_RIGHT, kRightArrowOptions, 0, 0, 0, 0,
                          kArrowPadding, kArrowPadding, kArrowPadding, kArrowPadding);
    // Hidden until a layout finds that the tool bars do not fit.
    leftArrow->hide();
    rightArrow->hide();
}

FXQExplorerToolbarPanel::~FXQExplorerToolbarPanel() {
    delete popup;
    popup = nullptr;
}

void FXQExplorerToolbarPanel::destroy() {
    delete popup;
    // Cleared so that the destructor, which may run later, does not delete the pane a second time.
    popup = nullptr;
    FXComposite::destroy();
}

FXWindow* FXQExplorerToolbarPanel::firstToolbar() const {
    return rightArrow != nullptr ? rightArrow->getNext() : nullptr;
}

// The width inside border and paddings: 300 wide with a border of 2 and no paddings gives 296. The
// arrows take nothing off it, because they lie over the tool bars.
int32_t FXQExplorerToolbarPanel::availableWidth() const {
    return getWidth() - padleft_ - padright_ - 2 * border_;
}

void FXQExplorerToolbarPanel::showArrow(FXWindow* arrow, bool show) {
    if (show) {
        arrow->show();
        // The arrow shares its place with a tool bar and has to be on top to be seen and pressed.
        arrow->raise();
    } else {
        arrow->hide();
    }
}

int32_t FXQExplorerToolbarPanel::getDefaultWidth() {
    int32_t sum = 0;
    for (FXWindow* bar = firstToolbar(); bar != nullptr; bar = bar->getNext()) {
        if (bar->shown()) {
            sum += bar->getDefaultWidth();
        }
    }
    // Without a shown tool bar the panel asks for no width at all, not even for its paddings and
    // border.
    return sum == 0 ? 0 : sum + padleft_ + padright_ + 2 * border_;
}

// Places the shown tool bars from the current offset, then decides from their total width which
// arrows are needed. If the offset turns out wrong for the present width, it is corrected and the
// bars are placed once more.
void FXQExplorerToolbarPanel::layout() {
    const int32_t available = availableWidth();
    const int32_t y = border_ + padtop_;
    const int32_t h = getHeight() - padtop_ - padbottom_ - 2 * border_;
    FXWindow* last = nullptr;
    for (FXWindow* bar = firstToolbar(); bar != nullptr; bar = bar->getNext()) {
        if (bar->shown()) {
            last = bar;
        }
    }
    // Again after the offset changed: the tool bars are placed by it.
    for (;;) {
        // The offset is zero or negative and shifts both ends alike, so bars placed from the left
        // and from the right scroll together.
        int32_t x = border_ + padleft_ + scrollOffset;
        int32_t right = getWidth() - border_ - padright_ + scrollOffset;
        contentWidth = 0;
        for (FXWindow* bar = firstToolbar(); bar != nullptr; bar = bar->getNext()) {
            if (!bar->shown()) {
                continue;
            }
            int32_t w = bar->getDefaultWidth();
            // Added before the last bar is widened, so the total stays the sum of default widths
            // and the filled space never counts as overflow.
            contentWidth += w;
            if (bar == last) {
                // The last shown bar takes up the space that is left: with the inner edge at 300
                // and x at 180, a bar of 60 becomes 120 wide. When nothing is left, it keeps its
                // default width.
                w = std::max(w, getWidth() - border_ - padright_ - x);
            }
            if ((bar->getLayoutHints() & LAYOUT_RIGHT) != 0) {
                // Bars with this hint are stacked from the right edge inwards, so the first of
                // them ends up furthest right.
                bar->position(right - w, y, w, h);
                right -= w;
            } else {
                bar->position(x, y, w, h);
                x += w;
            }
        }
        if (contentWidth <= available) {
            showArrow(leftArrow, false);
            showArrow(rightArrow, false);
            if (scrollOffset != 0) {
                // Everything fits, so a leftover offset would hide the first bars for no reason.
                // The next pass finds 0 here and leaves the loop.
                scrollOffset = 0;
                continue;
            }
            break;
        }
        // True while content still lies beyond the right edge: with 300 available, a content of
        // 500 and an offset of -100, it ends at 400.
        if (available < contentWidth + scrollOffset) {
            showArrow(rightArrow, true);
        } else {
            showArrow(rightArrow, false);
            if (scrollOffset != available - contentWidth) {
                // Pulls the end of the content back to the right edge after the panel grew or the
                // bars shrank: with 300 available and 500 of content, -250 becomes -200. The next
                // pass finds the offset equal to this limit, so the loop ends.
                scrollOffset = available - contentWidth;
                continue;
            }
        }
        showArrow(leftArrow, scrollOffset < 0);
        break;
    }
    const int32_t aw = rightArrow->getDefaultWidth();
    // Both arrows are placed even while hidden, because setScrollOffset() can show them later
    // without a layout. They share the right arrow's width.
    rightArrow->position(getWidth() - border_ - padright_ - aw, y, aw, h);
    leftArrow->position(padleft_ + border_, y, aw, h);
    clearFlags(FLAG_DIRTY);
}

// Scrolls without a layout by moving each bar the same distance, hidden ones included. The offset
// is not limited here, so callers must do that, and the content width must come from an earlier
// layout.
void FXQExplorerToolbarPanel::setScrollOffset(int32_t offset) {
    if (offset != scrollOffset) {
        const int32_t d = offset - scrollOffset;
        for (FXWindow* bar = firstToolbar(); bar != nullptr; bar = bar->getNext()) {
            bar->move(bar->getX() + d, bar->getY());
        }
        scrollOffset = offset;
    }
    showArrow(leftArrow, offset < 0);
    showArrow(rightArrow, availableWidth() < offset + contentWidth);
    update();
}

void FXQExplorerToolbarPanel::setViewMode(uint32_t mode) {
    if (mode == viewMode) {
        return;
    }
    // Stored before the update goes out, so that whoever answers it already reads the new mode.
    viewMode = mode;
    sendUpdate(UPDATE_VIEWMODE);
    // The bars may change their widths with the mode, so the view starts again at the left; the
    // layout places them by this offset.
    scrollOffset = 0;
    recalc();
}

void FXQExplorerToolbarPanel::saveSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return;
    }
    (void)settings.writeIntEntry(kViewModeKey, static_cast<int32_t>(viewMode));
}

// Takes over the stored mode without sending an update or asking for a layout, unlike
// setViewMode(). The current mode is the default when there is no entry.
bool FXQExplorerToolbarPanel::loadSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid() || !FXWindow::loadSettings()) {
        return false;
    }
    viewMode =
        static_cast<uint32_t>(settings.readIntEntry(kViewModeKey, static_cast<int32_t>(viewMode)));
    return true;
}

// Returns false and leaves the pane untouched when the panel's options forbid a menu.
bool FXQExplorerToolbarPanel::fillMenu(FXMenuPane* pane) {
    if ((getOptions() & EXPLORERPANEL_NO_MENU) != 0) {
        return false;
    }
    // A hidden tool bar is listed too, so that the menu can show it again.
    for (FXWindow* bar = firstToolbar(); bar != nullptr; bar = bar->getNext()) {
        // A bar without the enabled flag is left out; FXQExplorerToolbar sets that flag in its
        // constructors.
        if ((bar->flags() & FLAG_ENABLED) == 0) {
            continue;
        }
        FXString title;
        // Asks the bar for its title by message, so a child that does not answer gets no entry.
        // The bar is the entry's target and itself reports and switches its visibility.
        if (bar->handle(this, FXSEL(SEL_COMMAND, ID_GETSTRINGVALUE), &title) != 0) {
            (void)new FXMenuCommand(pane, title, nullptr, bar, ID_TOGGLESHOWN, ENTRY_NO_WRAP);
        }
    }
    // Separates the bars from the icon sizes, but only if a bar was listed, so the menu does not
    // open with a separator.
    if (pane->getFirst() != nullptr) {
        (void)new FXMenuSeparator(pane);
    }
    (void)new FXMenuCommand(pane, catalogText(kMsgSmallIcons), nullptr, this,
                            ID_EXPLORER_SMALL_ICONS, ENTRY_NO_WRAP);
    (void)new FXMenuCommand(pane, catalogText(kMsgMediumIcons), nullptr, this,
                            ID_EXPLORER_MEDIUM_ICONS, ENTRY_NO_WRAP);
    (void)new FXMenuCommand(pane, catalogText(kMsgLargeIcons), nullptr, this,
                            ID_EXPLORER_LARGE_ICONS, ENTRY_NO_WRAP);
    (void)new FXMenuSeparator(pane);
    (void)new FXMenuCommand(pane, catalogText(kMsgTextLabels), nullptr, this,
                            ID_EXPLORER_TEXT_LABELS, ENTRY_NO_WRAP);
    return true;
}

int32_t FXQExplorerToolbarPanel::onUpdIconSize(FXObject* sender, FXSelector selector, void*) {
    // Masked because the mode also holds the text-label bit: size bits of 1 check the entry with
    // id 63, whether labels are on or off.
    const bool current = FXSELID(selector) == (viewMode & VIEWMODE_SIZE_MASK) + 62;
    sender->handle(this, FXSEL(SEL_COMMAND, current ? ID_RADIO_CHECK : ID_RADIO_UNCHECK), nullptr);
    return 1;
}

// Turns the id back into size bits, 63 into 1, and keeps the other bits of the mode. Choosing the
// current size again changes nothing and keeps the scroll position.
int32_t FXQExplorerToolbarPanel::onCmdIconSize(FXObject*, FXSelector selector, void*) {
    const uint32_t size = FXSELID(selector) - 62;
    if (size != (viewMode & VIEWMODE_SIZE_MASK)) {
        viewMode = (viewMode & ~VIEWMODE_SIZE_MASK) | size;
        sendUpdate(UPDATE_VIEWMODE);
        scrollOffset = 0;
        recalc();
    }
    return 1;
}

int32_t FXQExplorerToolbarPanel::onUpdTextLabels(FXObject* sender, FXSelector, void*) {
    const bool labels = (viewMode & VIEWMODE_TEXT_LABELS) != 0;
    sender->handle(this, FXSEL(SEL_COMMAND, labels ? ID_CHECK : ID_UNCHECK), nullptr);
    return 1;
}

int32_t FXQExplorerToolbarPanel::onCmdTextLabels(FXObject*, FXSelector, void*) {
    viewMode ^= VIEWMODE_TEXT_LABELS;
    sendUpdate(UPDATE_VIEWMODE);
    // The offset is kept; the next layout pulls it back if the bars have become too narrow for it.
    recalc();
    return 1;
}

// Never past the point where the last tool bar meets the inner right edge, and never to the
// right of the start when the tool bars fit.
int32_t FXQExplorerToolbarPanel::onCmdScrollRight(FXObject*, FXSelector, void*) {
    // The furthest offset to the left: 300 available and 500 of content give -200, so a step of 50
    // from -180 stops at -200 and not at -230. Content of 200 would give 100, which is cut to 0.
    const int32_t end = std::min(availableWidth() - contentWidth, 0);
    setScrollOffset(std::max(scrollOffset - scrollStep, end));
    clearFlags(FLAG_TIP);
    return 0;
}

int32_t FXQExplorerToolbarPanel::onCmdScrollLeft(FXObject*, FXSelector, void*) {
    // Stops at the start: a step of 50 from -30 gives 0, not 20.
    setScrollOffset(std::min(scrollOffset + scrollStep, 0));
    clearFlags(FLAG_TIP);
    return 0;
}

int32_t FXQExplorerToolbarPanel::onRightBtnPress(FXObject*, FXSelector, void* argument) {
    // The menu is built afresh at each press, so it lists the bars the panel has now. The old pane
    // has to go first, as popup is the only pointer to it.
    delete popup;
    popup = new FXMenuPane(this);
    if (!fillMenu(popup)) {
        // Tells the sender that the press was not handled; the empty pane stays in popup until the
        // next press or until the panel is destroyed.
        return 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    popup->create();
    popup->popup(nullptr, event != nullptr ? event->root_x : 0,
                 event != nullptr ? event->root_y : 0);
    return 1;
}

FXIMPLEMENT(FXQExplorerToolbar, FXToolbar, FXQExplorerToolbarMap,
            ARRAYNUMBER(FXQExplorerToolbarMap))

FXQExplorerToolbar::FXQExplorerToolbar(FXComposite* parent, FXObject* doc, uint32_t options,
                                       int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                                       int32_t padright, int32_t padtop, int32_t padbottom,
                                       int32_t hspacing, int32_t vspacing)
    : FXToolbar(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
                vspacing),
      document(doc) {
    setFlags(kToolbarFlags);
}

FXQExplorerToolbar::FXQExplorerToolbar(FXComposite* dockSite, FXObject* doc, FXComposite* wetDock,
                                       uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                                       int32_t padleft, int32_t padright, int32_t padtop,
                                       int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXToolbar(dockSite, wetDock, options, x, y, w, h, padleft, padright, padtop, padbottom,
                hspacing, vspacing),
      document(doc) {
    setFlags(kToolbarFlags);
}

// Deleted while created: the document must not keep the tool bar among its views.
FXQExplorerToolbar::~FXQExplorerToolbar() {
    unregister();
}

void FXQExplorerToolbar::create() {
    // Read before the base class creates the window, so that calling create() again does not
    // register the bar with its document twice.
    const bool wasCreated = isCreated();
    FXToolbar::create();
    if (!wasCreated && document != nullptr) {
        document->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    }
}

// Works only while the bar is created. After destroy() has run, the destructor's call does
// nothing, so the document hears of the end once.
void FXQExplorerToolbar::unregister() {
    if (isCreated() && document != nullptr) {
        document->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
}

void FXQExplorerToolbar::destroy() {
    // Must come before the base class destroys the window, since unregister() sends nothing once
    // the bar no longer counts as created.
    unregister();
    FXToolbar::destroy();
}

// Gives the ordinary children one common width, the widest child's, while separators keep their
// own: 40, a separator of 4 and 60 become 60, 4 and 60. With EXPLORERTOOLBAR_OWN_WIDTHS each child
// keeps its own width.
int32_t FXQExplorerToolbar::childSlot(FXWindow* child, int32_t widest) const {
    if ((getOptions() & EXPLORERTOOLBAR_OWN_WIDTHS) != 0 ||
        child->isMemberOf(&FXVerticalSeparator::metaClass)) {
        return child->getDefaultWidth();
    }
    return widest;
}

int32_t FXQExplorerToolbar::getDefaultWidth() {
    const int32_t widest = maxChildWidth();
    int32_t sum = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            // Spacing is counted after the last child too: two slots of 60 with a spacing of 4
            // make 128.
            sum += childSlot(child, widest) + hspacing_;
        }
    }
    return sum == 0 ? 0 : sum + padleft_ + padright_ + 2 * border_;
}

int32_t FXQExplorerToolbar::getDefaultHeight(int32_t width) {
    return maxChildHeight(width) + padtop_ + padbottom_ + 2 * border_;
}

void FXQExplorerToolbar::layout() {
    const int32_t widest = maxChildWidth();
    int32_t x = padleft_ + border_;
    const int32_t y = padtop_ + border_;
    const int32_t h = getHeight() - padtop_ - padbottom_ - 2 * border_;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        // Uses the same slot rule as getDefaultWidth(); if the two differed, the children would no
        // longer match the width the panel reserves.
        const int32_t w = childSlot(child, widest);
        child->position(x, y, w, h);
        x += w + hspacing_;
    }
    clearFlags(FLAG_DIRTY);
}

void FXQExplorerToolbar::draw(FXDC* dc, const FXRectangle& rectangle) {
    if ((getOptions() & EXPLORERTOOLBAR_FLAT) == 0) {
        drawDefault(dc, rectangle);
        return;
    }
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    // A flat bar draws just three lines, light at the top and left and dark at the right, with
    // none at the bottom. The dark line starts at y 1 and leaves the top corner to the light one.
    dc->setForeground(getHiliteColor());
    dc->drawLine(0, 0, w - 1, 0);
    dc->drawLine(0, 0, 0, h - 1);
    dc->setForeground(getShadowColor());
    dc->drawLine(w - 1, 1, w - 1, h - 1);
}

// Passes the press on unchanged, so a right press on a bar opens the same menu as one on the panel
// behind it.
int32_t FXQExplorerToolbar::onRightBtnPress(FXObject*, FXSelector selector, void* argument) {
    FXWindow* parent = getParent();
    return parent != nullptr ? parent->handle(this, selector, argument) : 0;
}

int32_t FXQExplorerToolbar::onCmdGetTitle(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        *static_cast<FXString*>(argument) = title;
    }
    // Answers 1 even without a place to store the title; fillMenu() takes any answer but 0 as a
    // sign that the bar belongs in the menu.
    return 1;
}

int32_t FXQExplorerToolbar::onUpdToggleShown(FXObject* sender, FXSelector, void*) {
    if ((getOptions() & EXPLORERTOOLBAR_FIXED) != 0) {
        // A fixed bar cannot be switched from the menu, so its entry is hidden instead of checked.
        sender->handle(this, FXSEL(SEL_COMMAND, ID_HIDE), nullptr);
        return 1;
    }
    sender->handle(this, FXSEL(SEL_COMMAND, ID_ENABLE), nullptr);
    // The check mark follows the bar's visibility; the value 0 or 1 travels in the pointer
    // argument itself and must not be dereferenced.
    sender->handle(this, FXSEL(SEL_COMMAND, ID_SETVALUE),
                   reinterpret_cast<void*>(static_cast<uintptr_t>(shown() ? 1 : 0)));
    return 1;
}
