/*
 * Scrolls a single content window, the sibling that follows the corner window. The size methods
 * derive the scrollable area from the content's own default sizes, and layout() and moveContents()
 * place it at pos_x, pos_y. Focus and keys are offered to the content or the children first; Page
 * Up and Page Down scroll only when nobody there takes them.
 */
#include "toolkit/widgets/fx_scroll_window.h"

#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"

namespace {

const FXMapEntry FXScrollWindowMap[] = {
    FXMAPFUNC(SEL_FOCUS_SELF, 0, FXScrollWindow::onFocusSelf),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXScrollWindow::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXScrollWindow::onKeyRelease),
};

// The same four keys as the switch in onKeyPress(); a key added to one belongs in the other.
bool PageKey(uint32_t code) {
    return code == KEY_Page_Up || code == KEY_Page_Down || code == KEY_KP_Page_Up ||
           code == KEY_KP_Page_Down;
}

}  // namespace

FXIMPLEMENT(FXScrollWindow, FXScrollArea, FXScrollWindowMap, ARRAYNUMBER(FXScrollWindowMap))

FXScrollWindow::FXScrollWindow(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                               int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {}

// Found by child order, so the content has to come directly after the corner; null while there is
// none, and callers check for that.
FXWindow* FXScrollWindow::contentWindow() const {
    return corner != nullptr ? corner->getNext() : nullptr;
}

int32_t FXScrollWindow::getDefaultWidth() {
    FXWindow* content = contentWindow();
    return content != nullptr ? content->getDefaultWidth() : 1;
}

int32_t FXScrollWindow::getDefaultHeight(int32_t) {
    FXWindow* content = contentWindow();
    return content != nullptr ? content->getDefaultHeight() : 1;
}

// The content keeps its default width while it fits; in a narrower window it is narrowed to the
// room beside the vertical bar, down to its width for its height, before it scrolls.
int32_t FXScrollWindow::getContentWidth() {
    FXWindow* content = contentWindow();
    if (content == nullptr) {
        return 1;
    }
    const int32_t natural = content->getDefaultWidth();
    const int32_t minimum = content->getWidthForHeight(content->getDefaultHeight());
    // The bar's width is taken off whether or not the bar is showing. With natural 300, minimum
    // 120 and a bar of 15, a window of 400 gives 300, one of 215 gives 200, and one of 100 gives
    // 120.
    const int32_t avail = getWidth() - vertical->getDefaultWidth();
    if (avail >= natural) {
        return natural;
    }
    if (avail < minimum) {
        return minimum;
    }
    return avail;
}

int32_t FXScrollWindow::getContentHeight() {
    FXWindow* content = contentWindow();
    // Asks for the height at the width the content will really get, since narrowed content may
    // need more height.
    return content != nullptr ? content->getDefaultHeight(getContentWidth()) : 1;
}

void FXScrollWindow::moveContents(int32_t x, int32_t y) {
    // Stored as well as applied, because layout() places the content from these fields again.
    pos_x = x;
    pos_y = y;
    if (FXWindow* content = contentWindow()) {
        content->move(x, y);
    }
}

void FXScrollWindow::layout() {
    // Runs first; content_w and content_h are used below but not set by this class's own methods.
    FXScrollArea::layout();
    if (FXWindow* content = contentWindow()) {
        content->position(pos_x, pos_y, content_w, content_h);
        content->lower();
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXScrollWindow::onFocusSelf(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow* content = contentWindow();
    if (content != nullptr && content->isEnabled() && content->canFocus()) {
        // The answer is ignored here: content that can take the focus counts as having taken it. A
        // composite that cannot is asked below, and its answer decides.
        content->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
        return 1;
    }
    if (content != nullptr && content->isComposite() &&
        content->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument) != 0) {
        return 1;
    }
    return FXWindow::onFocusSelf(sender, selector, argument);
}

int32_t FXScrollWindow::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    // The children come first, so a focused child that uses the page keys itself keeps them.
    if (FXComposite::onKeyPress(sender, selector, argument) != 0) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    switch (event->code) {
        case KEY_Page_Up:
        case KEY_KP_Page_Up:
            // The position is the content's offset, so paging up adds: from -150 with a page of
            // 100 it asks for -50.
            setPosition(pos_x, pos_y + vertical->getPage());
            return 1;
        case KEY_Page_Down:
        case KEY_KP_Page_Down:
            setPosition(pos_x, pos_y - vertical->getPage());
            return 1;
        default:
            return 0;
    }
}

int32_t FXScrollWindow::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    if (FXComposite::onKeyRelease(sender, selector, argument) != 0) {
        return 1;
    }
    // Claims the release of a page key without scrolling, to match the press that did.
    return PageKey(static_cast<const FXEvent*>(argument)->code) ? 1 : 0;
}
