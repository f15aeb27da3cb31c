#include "toolkit/layout/fx_top_mdi_child.h"

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/window/fx_popup.h"

namespace {

const FXMapEntry FXTopMDIChildMap[] = {
    FXMAPFUNC(SEL_CLOSE, 0, FXTopMDIChild::onClose),
    FXMAPFUNC(SEL_CLOSE_QUERY, 0, FXTopMDIChild::onCloseQuery),
    FXMAPFUNC(SEL_MINIMIZE, 0, FXTopMDIChild::onMinimize),
    FXMAPFUNC(SEL_RESTORE, 0, FXTopMDIChild::onRestore),
    FXMAPFUNC(SEL_MAXIMIZE, 0, FXTopMDIChild::onMaximize),
    FXMAPFUNC(SEL_SELECTED, 0, FXTopMDIChild::onSelected),
    FXMAPFUNC(SEL_DESELECTED, 0, FXTopMDIChild::onDeselected),
};

const FXMapEntry FXDummyContentWindowMap[] = {
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXDummyContentWindow::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXDummyContentWindow::onFocusOut),
};

void* Code(uintptr_t code) {
    return reinterpret_cast<void*>(code);
}

// The frames live on the root MDI client.
FXTopFrame* MakeFrame(FXTopWindow* window) {
    FXWindow* client = window->getApp()->core()->getRootMDIClient();
    if (client == nullptr) {
        fxerror("%s::create: no root MDI client for the frame.\n", window->getClassName());
    }
    auto* frame =
        new FXTopMDIChild(static_cast<FXMDIClient*>(client), window, window->getTitle(),
                          window->getMiniIcon(), nullptr, window->getOptions(), window->getX(),
                          window->getY(), window->getWidth(), window->getHeight());
    return frame;
}

[[maybe_unused]] const bool kMakerFilled = [] {
    FXTopWindowCore::frameMaker() = &MakeFrame;
    return true;
}();

}  // namespace

FXIMPLEMENT(FXTopMDIChild, FXMDIChild, FXTopMDIChildMap, ARRAYNUMBER(FXTopMDIChildMap))
FXIMPLEMENT(FXDummyContentWindow, FXWindow, FXDummyContentWindowMap,
            ARRAYNUMBER(FXDummyContentWindowMap))

FXTopMDIChild::FXTopMDIChild(FXMDIClient* client, FXTopWindow* window, const FXString& title,
                             FXIcon* icon, FXPopup* menu, uint32_t options, int32_t x, int32_t y,
                             int32_t w, int32_t h)
    : FXMDIChild(client, title, icon, menu, (options | MDI_TOPWINDOW_STYLE) & TOP_FRAME_OPTIONS, x,
                 y, w, h),
      window_(window) {
    if (window != nullptr) {
        setOwnerLink(window);
    }
    clearFlags(FLAG_SHOWN);
    content_ = new FXDummyContentWindow(this, window);
    // The frame is made around the window's rectangle.
    placeAroundContent(x, y, w, h);
}

FXWindow* FXTopMDIChild::contentWindow() {
    return content_;
}

void FXTopMDIChild::placeAroundContent(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t fw = frameWidthFor(w);
    const int32_t fh = frameHeightFor(h);
    // Above the content: the border and the title bar (whatever the frame's height adds beyond
    // the lower border).
    const int32_t above = fh - h - getBorder();
    following_ = true;
    position(x - getBorder(), y - above, fw, fh);
    layout();
    following_ = false;
}

void FXTopMDIChild::contentToFrame(FXRectangle& rectangle) {
    rectangle.w = static_cast<int16_t>(frameWidthFor(rectangle.w));
    rectangle.h = static_cast<int16_t>(frameHeightFor(rectangle.h));
}

void FXTopMDIChild::placeFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
    position(x, y, w, h);
    layout();
}

FXRectangle FXTopMDIChild::getNormalRectangle() const {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    getNormalRect(x, y, w, h);
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

void FXTopMDIChild::setNormalRectangle(const FXRectangle& rectangle) {
    setNormalRect(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
}

void FXTopMDIChild::setWindowMenu(FXWindow* menu) {
    FXMDIChild::setWindowMenu(static_cast<FXPopup*>(menu));
}

FXWindow* FXTopMDIChild::getWindowMenu() const {
    return FXMDIChild::getWindowMenu();
}

// The top window has no surface yet while its frame is made: the frame is created as one of
// the client's own windows and owned by its top window again afterwards.
void FXTopMDIChild::create() {
    FXWindow* owner = getOwner();
    setOwnerLink(getParent());
    FXMDIChild::create();
    GrSetWindowShadow(surface(), true);
    setOwnerLink(owner);
}

// After every layout the top window's rectangle is the content's, in screen coordinates.
void FXTopMDIChild::layout() {
    FXMDIChild::layout();
    followContent();
}

void FXTopMDIChild::move(int32_t x, int32_t y) {
    FXMDIChild::move(x, y);
    followContent();
}

void FXTopMDIChild::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    FXMDIChild::position(x, y, w, h);
    followContent();
}

void FXTopMDIChild::followContent() {
    if (following_ || window_ == nullptr || window_->frame() != this) {
        return;
    }
    int16_t x = 0;
    int16_t y = 0;
    content_->mapToRoot(x, y);
    following_ = true;
    window_->position(x, y, content_->getWidth(), content_->getHeight());
    following_ = false;
}

void FXTopMDIChild::setFocus() {
    if (window_ != nullptr) {
        window_->setFocus();
    }
}

void FXTopMDIChild::killFocus() {
    if (window_ != nullptr) {
        window_->killFocus();
    }
}

int32_t FXTopMDIChild::getWidthForHeight(int32_t height) {
    return frameWidthFor(window_ != nullptr ? window_->getWidthForHeight(height) : 0);
}

int32_t FXTopMDIChild::getMinimumHeight() {
    return frameHeightFor(window_ != nullptr ? window_->getMinimumHeight() : 0);
}

void FXTopMDIChild::raise() {
    if (surface() != nullptr) {
        bool onlyOwn = true;
        for (GrWindow* above = surface()->previous; above != nullptr; above = above->previous) {
            auto* other = static_cast<FXWindow*>(above->owner);
            auto* frame = dynamic_cast<FXTopMDIChild*>(other);
            if (frame == nullptr || frame->topWindow() == nullptr ||
                frame->topWindow()->getOwner() != window_) {
                onlyOwn = false;
                break;
            }
        }
        if (onlyOwn) {
            return;
        }
    }
    FXMDIChild::raise();
    tellOwnedShells(OWNED_RAISE);
}

void FXTopMDIChild::tellOwnedShells(uintptr_t code) {
    if (window_ != nullptr) {
        (void)window_->handle(this, FXSEL(SEL_COMMAND, ID_OWNED_SHELLS), Code(code));
    }
}

int32_t FXTopMDIChild::onClose(FXObject*, FXSelector, void*) {
    if (window_ != nullptr) {
        (void)window_->handle(window_, FXSEL(SEL_CLOSE, 0), nullptr);
    }
    return 0;
}

int32_t FXTopMDIChild::onCloseQuery(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXTopMDIChild::onMinimize(FXObject*, FXSelector, void*) {
    tellOwnedShells(OWNED_HIDE);
    return 0;
}

int32_t FXTopMDIChild::onRestore(FXObject*, FXSelector, void*) {
    tellOwnedShells(OWNED_SHOW);
    return 0;
}

int32_t FXTopMDIChild::onMaximize(FXObject* sender, FXSelector selector, void* argument) {
    return FXMDIChild::onMaximize(sender, selector, argument);
}

int32_t FXTopMDIChild::onSelected(FXObject* sender, FXSelector selector, void* argument) {
    if (window_ != nullptr && (window_->flags() & FLAG_POPUP_ACTIVE) != 0) {
        tellOwnedShells(OWNED_SELECT);
    }
    return FXMDIChild::onSelected(sender, selector, argument);
}

// While the top window's own popup is up, the popup taking the focus keeps the frame active.
int32_t FXTopMDIChild::onDeselected(FXObject* sender, FXSelector selector, void* argument) {
    if (window_ != nullptr && (window_->flags() & FLAG_POPUP_ACTIVE) != 0) {
        auto* next = static_cast<FXWindow*>(argument);
        if (next != nullptr && (next->flags() & FLAG_POPUP) != 0 && next->getOwner() != nullptr &&
            next->getOwner()->getShell() == window_) {
            return 0;
        }
        tellOwnedShells(OWNED_DESELECT);
    }
    return FXMDIChild::onDeselected(sender, selector, argument);
}

FXDummyContentWindow::FXDummyContentWindow(FXWindow* frame, FXTopWindow* window)
    : FXWindow(frame, 0, 0, 0, 0, 0), window_(window) {
    setFlags(FLAG_ENABLED | FLAG_DEFAULT);
}

FXDummyContentWindow::~FXDummyContentWindow() {
    xid_ = nullptr;
}

void FXDummyContentWindow::detach() {
    xid_ = nullptr;
    clearFlags(FLAG_CREATED);
}

void FXDummyContentWindow::destroy() {
    detach();
}

int32_t FXDummyContentWindow::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onFocusIn(sender, selector, argument);
    if (window_ != nullptr) {
        (void)window_->handle(window_, FXSEL(SEL_FOCUS_IN, 0), nullptr);
    }
    return 0;
}

int32_t FXDummyContentWindow::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    if (window_ != nullptr) {
        (void)window_->handle(window_, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
    }
    (void)FXWindow::onFocusOut(sender, selector, argument);
    return 0;
}
