#include "toolkit/layout/fx_mdi_child.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/layout/fx_mdi_client.h"

namespace {

const FXMapEntry FXMDIChildMap[] = {
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXMDIChild::onLeftBtnPress),
    FXMAPFUNC(SEL_MOTION, 0, FXMDIChild::onMotion),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXMDIChild::onLeftBtnRelease),
    FXMAPFUNC(SEL_CLOSE, 0, FXMDIChild::onClose),
    FXMAPFUNC(SEL_DISPOSE, 0, FXMDIChild::onDispose),
    FXMAPFUNC(SEL_MINIMIZE, 0, FXMDIChild::onMinimize),
    FXMAPFUNC(SEL_RESTORE, 0, FXMDIChild::onRestore),
    FXMAPFUNC(SEL_MAXIMIZE, 0, FXMDIChild::onMaximize),
    FXMAPFUNC(SEL_SELECTED, 0, FXMDIChild::onSelected),
    FXMAPFUNC(SEL_DESELECTED, 0, FXMDIChild::onDeselected),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_MAXIMIZE, FXMDIChild::onCmdMaximize),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_MINIMIZE, FXMDIChild::onCmdMinimize),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_RESTORE, FXMDIChild::onCmdRestore),
};

}  // namespace

FXIMPLEMENT(FXMDIChild, FXComposite, FXMDIChildMap, ARRAYNUMBER(FXMDIChildMap))

FXMDIChild::FXMDIChild(FXMDIClient* client, const FXString& name, FXIcon* icon, FXPopup* menu,
                       uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXComposite(client, options, x, y, w, h), title_(name), icon_(icon), menu_(menu) {
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
    if ((options & MDI_TOPWINDOW_STYLE) == 0) {
        setOptions(getOptions() | MDI_DECORATIONS);
    }
    font_ = reinterpret_cast<FXFont*>((getOptions() & MDI_PLAIN_TITLE_FONT) != 0
                                          ? getApp()->getNormalFont().value()
                                          : getApp()->getBoldFont().value());
    iconX_ = normalX_ = x;
    iconY_ = normalY_ = y;
    iconWidth_ = normalWidth_ = w;
    iconHeight_ = normalHeight_ = h;
    if ((options & (MDI_STATE_MAXIMIZED | MDI_STATE_MINIMIZED)) != 0) {
        normalWidth_ = client->getWidth() * 2 / 3;
        normalHeight_ = client->getHeight() * 2 / 3;
        if (normalWidth_ < 8) {
            normalWidth_ = 200;
        }
        if (normalHeight_ < 8) {
            normalHeight_ = 160;
        }
    }
    border_ = (getOptions() & MDI_HAS_BORDER) != 0 ? 5 : 0;
}

FXMDIChild::FXMDIChild(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                       int32_t h)
    : FXComposite(parent, options, x, y, w, h), bare_(true) {}

void FXMDIChild::setTitle(const FXString& title) {
    if (title != title_) {
        title_ = title;
        update();
    }
}

void FXMDIChild::setDecorations(uint32_t decorations) {
    const uint32_t options = (getOptions() & ~MDI_DECORATIONS) | (decorations & MDI_DECORATIONS);
    if (options != getOptions()) {
        setOptions(options);
        border_ = (options & MDI_HAS_BORDER) != 0 ? 5 : 0;
        recalc();
    }
}

bool FXMDIChild::isMaximized(bool onlyMaximized) const {
    const uint32_t mask = onlyMaximized ? MDI_STATE_MAXIMIZED : MDI_STATE_MAXIMIZED | MDI_STATE_FULL;
    return (getOptions() & mask) != 0;
}

FXWindow* FXMDIChild::getContentWindow() const {
    if (content != nullptr || bare_) {
        return content;
    }
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child != closeButton && child != maximizeButton && child != minimizeButton &&
            child != restoreButton && child != windowButton) {
            return child;
        }
    }
    return nullptr;
}

int32_t FXMDIChild::titleHeight(bool& fromTheme) {
    int32_t th = 0;
    fromTheme = getApp()->getTheme() != nullptr && getApp()->getTheme()->getMDIChildMetrics(this, th);
    if (!fromTheme) {
        th = 4 + (font_ != nullptr ? font_->getFontHeight() : 0);
    }
    return th;
}

void FXMDIChild::getNormalRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    x = normalX_;
    y = normalY_;
    w = normalWidth_;
    h = normalHeight_;
}

void FXMDIChild::setNormalRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    normalX_ = x;
    normalY_ = y;
    normalWidth_ = w;
    normalHeight_ = h;
}

void FXMDIChild::create() {
    if (font_ != nullptr) {
        font_->create();
    }
    if (getApp()->getTheme() != nullptr) {
        (void)getApp()->getTheme()->getMDIChildBorder(this, border_);
    }
    FXComposite::create();
}

int32_t FXMDIChild::frameWidthFor(int32_t w) {
    return w + 2 * border_;
}

int32_t FXMDIChild::frameHeightFor(int32_t h) {
    if ((getOptions() & MDI_HAS_TITLE) == 0) {
        return h + 2 * border_;
    }
    bool fromTheme = false;
    int32_t th = titleHeight(fromTheme);
    if (fromTheme) {
        th -= border_;
    }
    return h + 2 * border_ + th;
}

int32_t FXMDIChild::getDefaultWidth() {
    return 2 * border_ + 38;
}

int32_t FXMDIChild::getDefaultHeight(int32_t) {
    bool fromTheme = false;
    const int32_t th = titleHeight(fromTheme);
    if (fromTheme) {
        return th + border_;
    }
    return th + border_ + 4 + (isMinimized() ? 0 : border_);
}

int32_t FXMDIChild::getWidthForHeight(int32_t) {
    return getDefaultWidth();
}

int32_t FXMDIChild::getMinimumHeight() {
    return getDefaultHeight();
}

// A maximized child stays where it is: only the normal and minimized states have a position.
void FXMDIChild::move(int32_t x, int32_t y) {
    if (isMaximized()) {
        return;
    }
    if (isMinimized()) {
        iconX_ = x;
        iconY_ = y;
    } else {
        normalX_ = x;
        normalY_ = y;
    }
    FXWindow::move(x, y);
}

void FXMDIChild::resize(int32_t w, int32_t h) {
    setOptions(getOptions() & ~MDI_STATE_FULL);
    FXWindow::resize(w, h);
    if (isMinimized()) {
        iconWidth_ = w;
        iconHeight_ = h;
    } else if (!isMaximized()) {
        normalWidth_ = w;
        normalHeight_ = h;
    }
}

void FXMDIChild::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    w = std::max(w, getWidthForHeight(h));
    h = std::max(h, getMinimumHeight());
    FXWindow::position(x, y, w, h);
    if (isMinimized()) {
        iconX_ = x;
        iconY_ = y;
        iconWidth_ = w;
        iconHeight_ = h;
    } else if (!isMaximized()) {
        normalX_ = x;
        normalY_ = y;
        normalWidth_ = w;
        normalHeight_ = h;
    }
}

bool FXMDIChild::minimize(bool notify) {
    if ((getOptions() & MDI_HAS_MINIMIZE) == 0 || isMinimized()) {
        return false;
    }
    if (!isMaximized()) {
        normalX_ = getX();
        normalY_ = getY();
        normalWidth_ = getWidth();
        normalHeight_ = getHeight();
    }
    setOptions((getOptions() & ~MDI_STATE_MASK) | MDI_STATE_MINIMIZED);
    FXWindow::position(iconX_, iconY_, getDefaultWidth(), getDefaultHeight());
    recalc();
    if (notify) {
        (void)handle(this, FXSEL(SEL_MINIMIZE, 0), nullptr);
    }
    return true;
}

bool FXMDIChild::maximize(bool notify) {
    if (isMaximized()) {
        return false;
    }
    if (isMinimized()) {
        iconX_ = getX();
        iconY_ = getY();
        iconWidth_ = getWidth();
        iconHeight_ = getHeight();
    } else {
        normalX_ = getX();
        normalY_ = getY();
        normalWidth_ = getWidth();
        normalHeight_ = getHeight();
    }
    const uint32_t state =
        (getOptions() & MDI_TOPWINDOW_STYLE) != 0 ? MDI_STATE_FULL : MDI_STATE_MAXIMIZED;
    setOptions((getOptions() & ~MDI_STATE_MASK) | state);
    FXWindow::position(0, 0, getParent()->getWidth(), getParent()->getHeight());
    recalc();
    if (notify) {
        (void)handle(this, FXSEL(SEL_MAXIMIZE, 0), nullptr);
    }
    return true;
}

bool FXMDIChild::restore(bool notify) {
    if ((getOptions() & (MDI_HAS_MINIMIZE | MDI_HAS_MAXIMIZE)) == 0 ||
        (getOptions() & MDI_STATE_MASK) == 0) {
        return false;
    }
    if (isMinimized()) {
        iconX_ = getX();
        iconY_ = getY();
        iconWidth_ = getWidth();
        iconHeight_ = getHeight();
    }
    setOptions(getOptions() & ~MDI_STATE_MASK);
    if (notify) {
        (void)handle(this, FXSEL(SEL_RESTORE, 0), nullptr);
    }
    FXWindow::position(normalX_, normalY_, normalWidth_, normalHeight_);
    recalc();
    return true;
}

void FXMDIChild::layout() {
    FXWindow* content = getContentWindow();
    const bool titled = (getOptions() & MDI_HAS_TITLE) != 0;
    bool fromTheme = false;
    int32_t th = titled ? titleHeight(fromTheme) : 0;
    if (fromTheme) {
        th -= border_;
    }
    const int32_t b = border_;
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    if (content != nullptr) {
        if ((getOptions() & MDI_STATE_FULL) != 0) {
            content->position(0, th, w, h - th);
            content->raise();
            content->show();
        } else if ((getOptions() & MDI_STATE_MAXIMIZED) != 0) {
            content->position(0, 0, w, h);
            content->raise();
            content->show();
        } else if (isMinimized()) {
            content->position(0, b + th, 0, 0);
            content->hide();
        } else {
            content->position(b, b + th, w - 2 * b, h - th - 2 * b);
            content->raise();
            content->show();
        }
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXMDIChild::onDefault(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow* content = getContentWindow();
    return content != nullptr && content->handle(sender, selector, argument) != 0 ? 1 : 0;
}

int32_t FXMDIChild::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (!isEnabled() || !shown()) {
        return 0;
    }
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), nullptr);
    grab();
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_LEFT_BUTTON_PRESS, getSelector()), argument) != 0) {
        return 1;
    }
    if (event->click_count != 1) {
        return 1;
    }
    raise();
    bool fromTheme = false;
    const int32_t th = (getOptions() & MDI_HAS_TITLE) != 0 ? titleHeight(fromTheme) : 0;
    const int32_t b = border_;
    moving_ = !isMaximized() && event->win_x >= b && event->win_x <= getWidth() - b &&
              event->win_y >= b && event->win_y < b + th;
    xoff_ = event->win_x;
    yoff_ = event->win_y;
    newx_ = 0;
    newy_ = 0;
    return 1;
}

int32_t FXMDIChild::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (!moving_ || !event->moved) {
        return moving_ ? 1 : 0;
    }
    newx_ = event->win_x - xoff_;
    newy_ = event->win_y - yoff_;
    return 1;
}

int32_t FXMDIChild::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled() || !shown()) {
        return 0;
    }
    ungrab();
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_LEFT_BUTTON_RELEASE, getSelector()), argument) != 0) {
        moving_ = false;
        return 1;
    }
    if (moving_) {
        moving_ = false;
        position(getX() + newx_, getY() + newy_, getWidth(), getHeight());
        recalc();
    }
    return 1;
}

int32_t FXMDIChild::offer(FXSelector selector) {
    return getTarget() != nullptr && getTarget()->handle(this, selector, nullptr) != 0 ? 1 : 0;
}

int32_t FXMDIChild::onClose(FXObject*, FXSelector, void*) {
    return getTarget() == nullptr ? 1 : offer(FXSEL(SEL_CLOSE, getSelector()));
}

// The focus moves on to the nearest shown child after this one that may take input, else to
// the nearest before it.
int32_t FXMDIChild::onDispose(FXObject*, FXSelector, void* argument) {
    FXAppCore* core = getApp()->core();
    auto takes = [core](FXWindow* w) { return w->shown() && core->inputPermitted(w); };
    FXWindow* heir = getNext();
    while (heir != nullptr && !takes(heir)) {
        heir = heir->getNext();
    }
    if (heir == nullptr) {
        heir = getPrev();
        while (heir != nullptr && !takes(heir)) {
            heir = heir->getPrev();
        }
    }
    if (heir != nullptr) {
        (void)heir->handle(this, FXSEL(SEL_FOCUS_SELF, 0), nullptr);
    }
    (void)offer(FXSEL(SEL_DISPOSE, getSelector()));
    destroy();
    if (argument == nullptr) {
        delete this;
    }
    return 1;
}

int32_t FXMDIChild::onMinimize(FXObject*, FXSelector, void*) {
    return offer(FXSEL(SEL_MINIMIZE, getSelector()));
}

int32_t FXMDIChild::onRestore(FXObject*, FXSelector, void*) {
    return offer(FXSEL(SEL_RESTORE, getSelector()));
}

int32_t FXMDIChild::onMaximize(FXObject*, FXSelector, void*) {
    return offer(FXSEL(SEL_MAXIMIZE, getSelector()));
}

int32_t FXMDIChild::onSelected(FXObject*, FXSelector, void*) {
    if ((flags() & FLAG_ACTIVE) != 0) {
        return 1;
    }
    (void)offer(FXSEL(SEL_SELECTED, getSelector()));
    setFlags(FLAG_ACTIVE);
    recalc();
    update();
    return 1;
}

int32_t FXMDIChild::onDeselected(FXObject*, FXSelector, void*) {
    if ((flags() & FLAG_ACTIVE) == 0) {
        return 1;
    }
    (void)offer(FXSEL(SEL_DESELECTED, getSelector()));
    clearFlags(FLAG_ACTIVE);
    recalc();
    update();
    return 1;
}

int32_t FXMDIChild::onCmdMaximize(FXObject*, FXSelector, void*) {
    (void)maximize(true);
    return 1;
}

int32_t FXMDIChild::onCmdMinimize(FXObject*, FXSelector, void*) {
    (void)minimize(true);
    return 1;
}

int32_t FXMDIChild::onCmdRestore(FXObject*, FXSelector, void*) {
    (void)restore(true);
    return 1;
}
