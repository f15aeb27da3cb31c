// The text view's messages: keys, the mouse, tool tips, link activation, the context menu, the
// selection and the clipboard.
#include <string>

#include "processor/nls/catalog_text.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"

namespace {

const FXMapEntry FXQTextViewMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXQTextView::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXQTextView::onKeyRelease),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXQTextView::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXQTextView::onHotKeyRelease),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXQTextView::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXQTextView::onLeftBtnRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQTextView::onRightBtnPress),
    FXMAPFUNC(SEL_MOTION, 0, FXQTextView::onMotion),
    FXMAPFUNC(SEL_LEAVE, 0, FXQTextView::onLeave),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXQTextView::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXQTextView::onFocusOut),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXQTextView::onUngrabbed),
    FXMAPFUNC(SEL_SELECTION_LOST, 0, FXQTextView::onSelectionLost),
    FXMAPFUNC(SEL_SELECTION_GAINED, 0, FXQTextView::onSelectionGained),
    FXMAPFUNC(SEL_SELECTION_REQUEST, 0, FXQTextView::onSelectionRequest),
    FXMAPFUNC(SEL_UPDATE, 0, FXQTextView::onUpdate),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXQTextView::onQueryTip),
    FXMAPFUNC(SEL_COMMAND, FXQTextView::ID_ACTIVATE_LINK, FXQTextView::onCmdActivateLink),
    FXMAPFUNC(SEL_COMMAND, FXQTextView::ID_COPY, FXQTextView::onCmdCopy),
    FXMAPFUNC(SEL_COMMAND, FXQTextView::ID_COPY_ALL, FXQTextView::onCmdCopyAll),
    FXMAPFUNC(SEL_COMMAND, FXQTextView::ID_SELECT_ALL, FXQTextView::onCmdSelectAll),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTOSCROLL, FXQTextView::onAutoScroll),
    FXMAPFUNC(SEL_CLIPBOARD_LOST, 0, FXQTextView::onClipboardLost),
    FXMAPFUNC(SEL_CLIPBOARD_GAINED, 0, FXQTextView::onClipboardGained),
    FXMAPFUNC(SEL_CLIPBOARD_REQUEST, 0, FXQTextView::onClipboardRequest),
    FXMAPFUNC(SEL_DISPLAY_CHANGED, 0, FXQTextView::onDisplayChanged),
    FXMAPFUNC(SEL_RESOURCES_CHANGED, 0, FXQTextView::onResourcesChanged),
};

// Key codes the view acts on.
constexpr uint32_t kKeyTab = 65289;
constexpr uint32_t kKeyReturn = 65293;
constexpr uint32_t kKeyLeft = 65361;
constexpr uint32_t kKeyUp = 65362;
constexpr uint32_t kKeyRight = 65363;
constexpr uint32_t kKeyDown = 65364;
constexpr uint32_t kKeyPageUp = 65365;
constexpr uint32_t kKeyPageDown = 65366;
constexpr uint32_t kKeyInsert = 65379;
constexpr uint32_t kKeypadLeft = 32662;
constexpr uint32_t kKeypadUp = 32663;
constexpr uint32_t kKeypadRight = 32664;
constexpr uint32_t kKeypadDown = 32665;
constexpr uint32_t kKeypadInsert = 32670;
constexpr uint32_t kKeyC = 99;
constexpr uint32_t kKeyA = 97;

// Directions of the focus search.
constexpr uint32_t kUp = 1;
constexpr uint32_t kLeft = 2;
constexpr uint32_t kRight = 4;
constexpr uint32_t kDown = 8;

// Command option of the context menu's entries, and the pane's option of being owned.
constexpr uint32_t kMenuCommandOption = 0x4000000;
constexpr uint32_t kMenuPaneOwned = 0x40000;

// The stock cursors: the arrow, and the hand over a link.
constexpr uint32_t kArrowCursor = 0;
constexpr uint32_t kLinkCursor = 1;

// The command id that hands a tip as an element tree.
constexpr uint32_t kSetIntValue = 20;

// The message selector type of a focus request for the view itself.
constexpr uint32_t kFocusSelf = SEL_FOCUS_SELF;

FXString catalogText(uint32_t number) {
    const char16_t* text = Processor::CatalogText(number);
    return text != nullptr ? FXString(text) : FXString();
}

uint32_t arrowDirection(uint32_t code) {
    switch (code) {
        case kKeyUp:
        case kKeypadUp:
            return kUp;
        case kKeyDown:
        case kKeypadDown:
            return kDown;
        case kKeyLeft:
        case kKeypadLeft:
            return kLeft;
        case kKeyRight:
        case kKeypadRight:
            return kRight;
        default:
            return 0;
    }
}

}  // namespace

FXIMPLEMENT(FXQTextView, FXScrollArea, FXQTextViewMap, ARRAYNUMBER(FXQTextViewMap))

uint32_t FXQTextView::stringType() const {
    return getApp()->core()->registerDragType(FXWindow::textType());
}

void FXQTextView::repaintBars() {
    if (horizontal->shown()) {
        horizontal->update();
    }
    if (vertical->shown()) {
        vertical->update();
    }
}

// ---- links ------------------------------------------------------------------------------

int32_t FXQTextView::activateLinkText(const FXString& verb) {
    // The target is handed a text of its own, which it may change.
    FXString text = verb;  // NOLINT(performance-unnecessary-copy-initialization)
    void* data = const_cast<char16_t*>(text.text());
    FXObject* target = getTarget();
    if (target != nullptr && target->handle(this, FXSEL(SEL_COMMAND, getSelector()), data) != 0) {
        return 1;
    }
    return handle(this, FXSEL(SEL_COMMAND, ID_ACTIVATE_LINK), data);
}

bool FXQTextView::handleLink(const FXString&) {
    return false;
}

int32_t FXQTextView::onCmdActivateLink(FXObject*, FXSelector, void* argument) {
    const auto* data = static_cast<const char16_t*>(argument);
    if (data == nullptr || data[0] == 0) {
        return 1;
    }
    const FXString link(data);
    if (handleLink(link)) {
        return 1;
    }
    {
        const FXNativeString native(link);
        const std::string verb = native.text() != nullptr ? native.text() : "";
        if (layout_->executeVerb(verb)) {
            return 1;
        }
    }
    const FXQTextLayout::AnchorRegion* anchor = layout_->findAnchor(link);
    if (anchor == nullptr) {
        return 1;
    }
    const int32_t a = anchor->start;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!layout_->getPositionOfIndex(a, x1, y1, 0)) {
        // No run before the anchor (an empty anchor at the start, a page without runs): the
        // view goes to the page's start.
        makeRectVisible(0, 0, 0, 0, true);
        return 1;
    }
    x2 = x1;
    y2 = y1;
    if (const FXQTextLayout::Block* block = layout_->findAnchorBlockAt(x2, y2)) {
        x2 = std::max(x2, block->x + block->w);
        y2 = std::max(y2, block->y + block->h);
        x1 = std::min(x1, block->x);
        y1 = std::min(y1, block->y);
    } else if (!layout_->getPositionOfIndex(std::max(a, anchor->end - 1), x2, y2, 3)) {
        x2 = x1;
        y2 = y1;
    }
    makeRectVisible(x1, y1, x2, y2, true);
    return 1;
}

// ---- keys -------------------------------------------------------------------------------

bool FXQTextView::scrollByLine(uint32_t direction) {
    switch (direction) {
        case kUp:
            if (!vertical->shown() || pos_y >= 0) {
                return false;
            }
            setPosition(pos_x, pos_y + vertical->getLine());
            return true;
        case kDown:
            if (!vertical->shown() || viewport_h - pos_y >= content_h) {
                return false;
            }
            setPosition(pos_x, pos_y - vertical->getLine());
            return true;
        case kLeft:
            if (!horizontal->shown() || pos_x >= 0) {
                return false;
            }
            setPosition(pos_x + horizontal->getLine(), pos_y);
            return true;
        case kRight:
            if (!horizontal->shown() || viewport_w - pos_x >= content_w) {
                return false;
            }
            setPosition(pos_x - horizontal->getLine(), pos_y);
            return true;
        default:
            return false;
    }
}

int32_t FXQTextView::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    clearFlags(FLAG_TIP);
    if (!isEnabled()) {
        return 0;
    }
    FXObject* target = getTarget();
    if (target != nullptr &&
        target->handle(this, FXSEL(SEL_KEY_PRESS, getSelector()), argument) != 0) {
        return 1;
    }
    const uint32_t code = event->code;
    const bool control = (event->state & KEY_CONTROL_MASK) != 0;
    if (code == kKeyTab) {
        if (layout_->hasFocusables()) {
            (void)layout_->focusNext((event->state & KEY_SHIFT_MASK) != 0);
            FXQTextLayout::PageRect rect;
            if (layout_->getFocusRect(rect)) {
                makeRectVisible(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h, true);
                return 1;
            }
        }
        layout_->clearActive();
        return FXComposite::onKeyPress(sender, selector, argument);
    }
    if (code == kKeyReturn) {
        const FXQTextLayout::Block* active = layout_->getActive();
        if (active != nullptr) {
            if (const FXQTextLayout::FormatState* link =
                    layout_->findLinkAt(active->x, active->y)) {
                return activateLinkText(link->verb);
            }
        }
        return FXComposite::onKeyPress(sender, selector, argument);
    }
    if (const uint32_t direction = arrowDirection(code)) {
        if (layout_->hasFocusables()) {
            const int32_t next = layout_->findFocusable(-1, direction, 2);
            FXQTextLayout::PageRect rect;
            if (next >= 0 && layout_->getLinkRect(next, rect)) {
                if (rectVisibility(rect) != 0) {
                    layout_->setFocusDirection(direction, 1);
                    FXQTextLayout::PageRect focus;
                    if (layout_->getFocusRect(focus)) {
                        makeRectVisible(focus.x, focus.y, focus.x + focus.w, focus.y + focus.h,
                                        true);
                    }
                    return 1;
                }
            }
        }
        if (scrollByLine(direction)) {
            return 1;
        }
        layout_->clearActive();
        return FXComposite::onKeyPress(sender, selector, argument);
    }
    if (code == kKeyPageUp || code == kKeyPageDown) {
        if (!vertical->shown()) {
            return FXComposite::onKeyPress(sender, selector, argument);
        }
        const int32_t page = vertical->getPage();
        setPosition(pos_x, code == kKeyPageUp ? pos_y + page : pos_y - page);
        return 1;
    }
    if (control && (code == kKeyC || code == kKeyInsert || code == kKeypadInsert)) {
        if (selectable()) {
            (void)handle(this, FXSEL(SEL_COMMAND, ID_COPY), nullptr);
        }
        return 1;
    }
    if (control && code == kKeyA) {
        if (selectable()) {
            (void)handle(this, FXSEL(SEL_COMMAND, ID_SELECT_ALL), nullptr);
        }
        return 1;
    }
    return FXComposite::onKeyPress(sender, selector, argument);
}

int32_t FXQTextView::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    FXObject* target = getTarget();
    if (isEnabled() && target != nullptr &&
        target->handle(this, FXSEL(SEL_KEY_RELEASE, getSelector()), argument) != 0) {
        return 1;
    }
    switch (event->code) {
        case kKeyLeft:
        case kKeyRight:
        case kKeypadLeft:
        case kKeypadRight:
            if (horizontal->shown()) {
                return 1;
            }
            break;
        case kKeyUp:
        case kKeyDown:
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeypadUp:
        case kKeypadDown:
            if (vertical->shown()) {
                return 1;
            }
            break;
        case kKeyTab:
            if (layout_->getActive() != nullptr) {
                return 1;
            }
            break;
        default:
            break;
    }
    return FXComposite::onKeyRelease(sender, selector, argument);
}

int32_t FXQTextView::onHotKeyPress(FXObject*, FXSelector, void* argument) {
    FXWindow* shell = getShell();
    if (shell != nullptr) {
        (void)shell->handle(this, FXSEL(SEL_FOCUS_NEXT, 0), argument);
    }
    return 1;
}

int32_t FXQTextView::onHotKeyRelease(FXObject*, FXSelector, void*) {
    return 1;
}

// ---- mouse ------------------------------------------------------------------------------

int32_t FXQTextView::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    buttonState_ = 1;
    FXObject* target = getTarget();
    if (target != nullptr &&
        target->handle(this, FXSEL(SEL_LEFT_BUTTON_PRESS, getSelector()), argument) != 0) {
        return 1;
    }
    clearFlags(FLAG_TIP);
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (selectable() && isEnabled()) {
        if (!grabbed()) {
            grab();
        }
        int32_t x = event->win_x;
        int32_t y = event->win_y;
        viewToContent(x, y);
        if ((event->state & KEY_SHIFT_MASK) != 0) {
            layout_->extendSelectionTo(x, y);
        } else if ((event->state & KEY_CONTROL_MASK) != 0 || event->click_count >= 3) {
            layout_->selectElementAt(x, y);
        } else if (event->click_count == 2) {
            layout_->selectWordAt(x, y);
        } else {
            layout_->clickAt(x, y);
        }
        updateSelectionOwnership();
    } else if (isEnabled() && !grabbed()) {
        // Without selecting the view still takes the press, so that its release comes back.
        grab();
    }
    return 1;
}

int32_t FXQTextView::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    const int32_t pressed = buttonState_;
    buttonState_ = 0;
    FXObject* target = getTarget();
    const bool targetTook =
        target != nullptr &&
        target->handle(this, FXSEL(SEL_LEFT_BUTTON_RELEASE, getSelector()), argument) != 0;
    if (!isEnabled()) {
        return targetTook ? 1 : 0;
    }
    if (grabbed()) {
        ungrab();
    }
    if (selectable()) {
        stopAutoScroll();
        updateSelectionOwnership();
    }
    if (!layout_->hasSelection() && pressed != 0) {
        clearFlags(FLAG_TIP);
        (void)handle(this, FXSEL(kFocusSelf, 0), argument);
        int32_t x = event->win_x;
        int32_t y = event->win_y;
        viewToContent(x, y);
        if (const FXQTextLayout::FormatState* link = layout_->findLinkAt(x, y)) {
            if (activateLinkText(link->verb) != 0) {
                return 1;
            }
        }
    }
    return targetTook ? 1 : 0;
}

int32_t FXQTextView::onRightBtnPress(FXObject*, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    clearFlags(FLAG_TIP);
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    const int32_t forwarded = isEnabled() ? forward(selector, argument) : 0;
    if (!selectable()) {
        return forwarded;
    }
    int16_t x = event->win_x;
    int16_t y = event->win_y;
    mapToRoot(x, y);
    buildContextMenu();
    contextMenu_->create();
    contextMenu_->layout();
    contextMenu_->popup(nullptr, x, y, 0, 0);
    return 1;
}

void FXQTextView::buildContextMenu() {
    delete contextMenu_;
    contextMenu_ = new FXMenuPane(this, kMenuPaneOwned);
    if (layout_->hasSelection()) {
        new FXMenuCommand(contextMenu_, catalogText(kMsgCopy), nullptr, this, ID_COPY,
                          kMenuCommandOption);
    }
    new FXMenuCommand(contextMenu_, catalogText(kMsgCopyAll), nullptr, this, ID_COPY_ALL,
                      kMenuCommandOption);
    new FXMenuCommand(contextMenu_, catalogText(kMsgSelectAll), nullptr, this, ID_SELECT_ALL,
                      kMenuCommandOption);
}

int32_t FXQTextView::onMotion(FXObject*, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!isEnabled()) {
        return 0;
    }
    int32_t x = event->win_x;
    int32_t y = event->win_y;
    if (selectable() && buttonState_ == 1) {
        if (startAutoScroll(x, y, false)) {
            return 1;
        }
        viewToContent(x, y);
        layout_->extendSelectionTo(x, y);
        updateSelectionOwnership();
        return 1;
    }
    viewToContent(x, y);
    FXApp* app = getApp();
    if (layout_->hover(x, y)) {
        setDefaultCursor(app->getDefaultCursor(kLinkCursor));
        setDragCursor(app->getDefaultCursor(kLinkCursor));
        return 1;
    }
    setDefaultCursor(app->getDefaultCursor(kArrowCursor));
    setDragCursor(app->getDefaultCursor(kArrowCursor));
    return FXScrollArea::onMotion(this, selector, argument);
}

int32_t FXQTextView::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    layout_->clearActive();
    (void)layout_->hover(-1, -1);
    FXApp* app = getApp();
    setDefaultCursor(app->getDefaultCursor(kArrowCursor));
    setDragCursor(app->getDefaultCursor(kArrowCursor));
    return FXScrollArea::onLeave(sender, selector, argument);
}

int32_t FXQTextView::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    setFlags(FLAG_ACTIVE);
    repaintBars();
    return FXScrollArea::onFocusIn(sender, selector, argument);
}

int32_t FXQTextView::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    layout_->clearActive();
    (void)layout_->hover(-1, -1);
    clearFlags(FLAG_ACTIVE);
    repaintBars();
    return FXScrollArea::onFocusOut(sender, selector, argument);
}

int32_t FXQTextView::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXScrollArea::onUngrabbed(sender, selector, argument);
    if (selectable()) {
        buttonState_ = 0;
        stopAutoScroll();
    }
    return 1;
}

int32_t FXQTextView::onAutoScroll(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXScrollArea::onAutoScroll(sender, selector, argument);
    if (selectable() && buttonState_ == 1) {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t buttons = 0;
        (void)getCursorPosition(x, y, buttons);
        viewToContent(x, y);
        layout_->extendSelectionTo(x, y);
        updateSelectionOwnership();
    }
    return 1;
}

// ---- tool tips --------------------------------------------------------------------------

int32_t FXQTextView::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    return FXScrollArea::onUpdate(sender, selector, argument);
}

int32_t FXQTextView::onQueryTip(FXObject* sender, FXSelector, void*) {
    if ((flags() & FLAG_TIP) == 0 || sender == nullptr) {
        return 0;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    (void)getCursorPosition(x, y, buttons);
    viewToContent(x, y);
    const FXQTextLayout::Tooltip* tip = layout_->findTipAt(x, y);
    if (tip == nullptr) {
        return 0;
    }
    if ((tip->flags & 1) != 0) {
        return sender->handle(this, FXSEL(SEL_COMMAND, kSetIntValue),
                              static_cast<void*>(tip->tree.get())) != 0
                   ? 1
                   : 0;
    }
    FXString text = tip->text;
    return sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &text) != 0 ? 1 : 0;
}

// ---- selection and clipboard --------------------------------------------------------------

void FXQTextView::updateSelectionOwnership() {
    const bool has = layout_->hasSelection();
    if (has && !hasSelection()) {
        const uint32_t type = stringType();
        (void)acquireSelection(&type, 1);
    } else if (!has && hasSelection()) {
        (void)releaseSelection();
    }
}

int32_t FXQTextView::onCmdCopy(FXObject*, FXSelector, void*) {
    if (!hasSelection()) {
        return 1;
    }
    const uint32_t type = stringType();
    if (acquireClipboard(&type, 1) != 0) {
        clipboardText_ = layout_->getSelectedText();
    }
    return 1;
}

int32_t FXQTextView::onCmdCopyAll(FXObject*, FXSelector, void*) {
    const uint32_t type = stringType();
    if (acquireClipboard(&type, 1) != 0) {
        clipboardText_ = layout_->getText();
    }
    return 1;
}

int32_t FXQTextView::onCmdSelectAll(FXObject*, FXSelector, void*) {
    if (!selectable()) {
        return 1;
    }
    layout_->selectAll();
    updateSelectionOwnership();
    return 1;
}

int32_t FXQTextView::onSelectionLost(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXScrollArea::onForwardAnswered(sender, selector, argument);
    return 1;
}

int32_t FXQTextView::onSelectionGained(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXScrollArea::onForwardAnswered(sender, selector, argument);
    return 1;
}

int32_t FXQTextView::onSelectionRequest(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    FXObject* target = getTarget();
    if (target != nullptr &&
        target->handle(this, FXSEL(SEL_SELECTION_REQUEST, getSelector()), argument) != 0) {
        return 1;
    }
    if (event != nullptr && event->target == stringType()) {
        (void)setDNDString(0, stringType(), layout_->getSelectedText());
        return 1;
    }
    return 0;
}

int32_t FXQTextView::onClipboardLost(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXScrollArea::onForwardAnswered(sender, selector, argument);
    clipboardText_ = FXString();
    return 1;
}

int32_t FXQTextView::onClipboardGained(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXScrollArea::onForwardAnswered(sender, selector, argument);
    return 1;
}

int32_t FXQTextView::onClipboardRequest(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    FXObject* target = getTarget();
    if (target != nullptr &&
        target->handle(this, FXSEL(SEL_CLIPBOARD_REQUEST, getSelector()), argument) != 0) {
        return 1;
    }
    if (event != nullptr && event->target == stringType()) {
        (void)setDNDString(1, stringType(), clipboardText_);
        return 1;
    }
    return 0;
}

// ---- display and resources ----------------------------------------------------------------

int32_t FXQTextView::onDisplayChanged(FXObject* sender, FXSelector selector, void* argument) {
    return FXScrollArea::onDisplayChanged(sender, selector, argument);
}

int32_t FXQTextView::onResourcesChanged(FXObject* sender, FXSelector selector, void* argument) {
    setFlags(FLAG_RECALC);
    layout_->layout(layoutWidth_, getHeight() - marginTop_ - marginBottom_, true);
    return FXScrollArea::onResourcesChanged(sender, selector, argument);
}
