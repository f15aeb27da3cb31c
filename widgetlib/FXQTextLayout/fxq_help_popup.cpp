#include "widgetlib/FXQTextLayout/fxq_help_popup.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"

namespace {

const FXMapEntry FXQHelpPopupMap[] = {
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, FXQHelpPopup::ID_VIEW, FXQHelpPopup::onButtonPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, FXQHelpPopup::ID_VIEW, FXQHelpPopup::onButtonRelease),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXQHelpPopup::onButtonPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXQHelpPopup::onButtonPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQHelpPopup::onButtonPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXQHelpPopup::onButtonRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXQHelpPopup::onButtonRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXQHelpPopup::onButtonRelease),
};

// The frame style of the popup, the one menu panes use.
constexpr uint32_t kFrameOptions = 0x3000;
// The view fills the popup in both directions.
constexpr uint32_t kViewOptions = 0xC00;
// Set between a press inside the popup and its release.
constexpr uint32_t kFlagPressed = 0x2000;
// The application's tip colours.
constexpr uint32_t kTipBackColor = 9;
constexpr uint32_t kTipTextColor = 10;

}  // namespace

FXIMPLEMENT(FXQHelpPopup, FXPopup, FXQHelpPopupMap, ARRAYNUMBER(FXQHelpPopupMap))

FXQHelpPopup::FXQHelpPopup(FXWindow* owner) : FXPopup(owner, kFrameOptions, 0, 0, 0, 0) {
    view_ = new FXQTextView(this, this, ID_VIEW, kViewOptions, 0, 0, 0, 0);
    view_->setBackColor(getApp()->getColor(kTipBackColor));
    view_->setTextColor(getApp()->getColor(kTipTextColor));
}

FXQHelpPopup::~FXQHelpPopup() = default;

bool FXQHelpPopup::setText(const FXString& markup) {
    return view_->setText(markup);
}

int32_t FXQHelpPopup::getDefaultWidth() {
    int32_t w = view_->getDefaultWidth();
    if (w > kWrapWidth) {
        view_->resize(kWrapWidth, view_->getDefaultHeight(kWrapWidth));
        w = view_->getContentWidth();
    }
    return w + 2 * getBorderWidth();
}

int32_t FXQHelpPopup::getDefaultHeight(int32_t width) {
    return view_->getDefaultHeight(width - 2 * getBorderWidth()) + 2 * getBorderWidth();
}

void FXQHelpPopup::popup(FXWindow* grabOwner, int32_t x, int32_t y, int32_t w, int32_t h) {
    FXPopup::popup(grabOwner, x, y, w, h);
}

void FXQHelpPopup::showAt(int32_t x, int32_t y) {
    const int32_t w = getDefaultWidth();
    const int32_t h = getDefaultHeight(w);
    popup(nullptr, x - kOffset, y - h - kOffset, w, h);
}

int32_t FXQHelpPopup::onButtonPress(FXObject* sender, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (event == nullptr || !contains(event->root_x, event->root_y)) {
        clearFlags(kFlagPressed);
        return FXPopup::onButtonPress(sender, selector, argument);
    }
    setFlags(kFlagPressed);
    if (FXSELID(selector) == ID_VIEW) {
        // The view offers its press first: it goes on with it (selection, links).
        return 0;
    }
    // The popup holds the mouse grab, so a press inside reaches the popup: the view under the
    // pointer gets it as it would without the grab.
    if (FXSELTYPE(selector) == SEL_LEFT_BUTTON_PRESS && view_->shown()) {
        int32_t x = 0;
        int32_t y = 0;
        view_->translateCoordinatesFrom(x, y, nullptr, event->root_x, event->root_y);
        event->win_x = static_cast<int16_t>(x);
        event->win_y = static_cast<int16_t>(y);
        (void)view_->handle(this, selector, argument);
    }
    return 0;
}

int32_t FXQHelpPopup::onButtonRelease(FXObject*, FXSelector, void*) {
    if ((flags() & kFlagPressed) == 0) {
        return 0;
    }
    clearFlags(kFlagPressed);
    (void)handle(this, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}
