// FXWindow: focus, default and initial windows, grabs and cursors, hot keys, the GUI update
// step, settings and the plain virtual answers.
#include "graphics/cursor/gr_cursor.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/fx_window_core.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/settings/fx_settings.h"

void FXWindow::setFocus() {
    if (parent_ != nullptr && parent_->focus_ != this) {
        if (parent_->focus_ != nullptr) {
            parent_->focus_->killFocus();
        } else {
            parent_->setFocus();
        }
        parent_->focus_ = this;
        if (parent_->hasFocus()) {
            handle(this, FXSEL(SEL_FOCUS_IN, 0), nullptr);
        }
    }
    flags_ |= FLAG_HELP;
}

void FXWindow::killFocus() {
    if (parent_ != nullptr && parent_->focus_ == this) {
        if (focus_ != nullptr) {
            focus_->killFocus();
        }
        if (hasFocus()) {
            handle(this, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
        }
        parent_->focus_ = nullptr;
    }
    flags_ &= ~FLAG_HELP;
}

FXWindow* FXWindow::getFocus() {
    return focus_;
}

bool FXWindow::canFocus() const {
    return false;
}

FXWindow* FXWindow::findDefault() {
    if (isDefault()) {
        return this;
    }
    for (FXWindow* child = first_; child != nullptr; child = child->next_) {
        if (FXWindow* found = child->findDefault()) {
            return found;
        }
    }
    return nullptr;
}

void FXWindow::setDefault(uint8_t mode) {
    FXWindow* shell = getShell();
    FXWindow* current = shell != nullptr ? shell->findDefault() : nullptr;
    if (mode == DEFAULT_ON) {
        if (current != nullptr) {
            current->flags_ &= ~FLAG_DEFAULT;
            current->update();
        }
        flags_ |= FLAG_DEFAULT;
    } else {
        if (current != nullptr) {
            current->update();
        }
        if (mode != DEFAULT_REPAINT) {
            flags_ &= ~FLAG_DEFAULT;
        }
    }
    update();
}

FXWindow* FXWindow::findInitial() {
    if (isInitial()) {
        return this;
    }
    FXWindow* candidate = nullptr;
    for (FXWindow* child = last_; child != nullptr; child = child->prev_) {
        FXWindow* found = child->findInitial();
        if (found != nullptr && found->isInitial()) {
            return found;
        }
        if (found != nullptr) {
            candidate = found;
        }
    }
    if (candidate == nullptr) {
        candidate = this;
    }
    return candidate->canFocus() ? candidate : nullptr;
}

void FXWindow::setInitial(bool initial) {
    if (isInitial()) {
        if (!initial) {
            flags_ &= ~FLAG_INITIAL;
        }
        return;
    }
    if (!initial) {
        return;
    }
    if (FXWindow* shell = getShell()) {
        for (FXWindow* found = shell->findInitial(); found != nullptr && found->isInitial();
             found = shell->findInitial()) {
            found->setInitial(false);
        }
    }
    flags_ |= FLAG_INITIAL;
}

void FXWindow::grab() {
    if (!isCreated() || app_ == nullptr) {
        return;
    }
    if (dragCursor_ != nullptr) {
        dragCursor_->create();
    }
    if (!shown()) {
        fxwarning("%s::grab: Window is not visible.\n", getClassName());
    }
    if (FXWindow* holder = app_->core()->getGrabWindow()) {
        holder->handle(this, FXSEL(SEL_UNGRABBED, 0), &app_->core()->event());
    }
    if (!app_->waitCursorShown() && dragCursor_ != nullptr) {
        dragCursor_->makeCurrent();
    }
    app_->core()->setGrabWindow(this);
}

void FXWindow::ungrab() {
    if (!isCreated() || app_ == nullptr) {
        return;
    }
    app_->core()->setGrabWindow(nullptr);
    if (!app_->waitCursorShown() && defaultCursor_ != nullptr) {
        defaultCursor_->makeCurrent();
    }
}

bool FXWindow::grabbed() const {
    return app_ != nullptr && app_->core()->getGrabWindow() == this;
}

void FXWindow::grabKeyboard() {
    if (!shown()) {
        fxwarning("%s::grabKeyboard: Window is not visible.\n", getClassName());
    }
    app_->core()->setPopupWindow(this);
}

void FXWindow::ungrabKeyboard() {
    app_->core()->setPopupWindow(nullptr);
}

bool FXWindow::grabbedKeyboard() const {
    return app_ != nullptr && app_->core()->getPopupWindow() == this;
}

bool FXWindow::underCursor() const {
    return app_ != nullptr && app_->core()->getCursorWindow() == this;
}

void FXWindow::storeCursor(FXCursor*& slot, FXCursor* cursor, const char* operation, bool showNow) {
    if (cursor == slot) {
        return;
    }
    if (cursor == nullptr) {
        fxerror("%s::%s: NULL cursor argument.\n", getClassName(), operation);
    }
    if (surface() != nullptr) {
        cursor->create();
        if (showNow && (app_ == nullptr || !app_->waitCursorShown())) {
            cursor->makeCurrent();
        }
    }
    slot = cursor;
}

void FXWindow::setDefaultCursor(FXCursor* cursor) {
    storeCursor(defaultCursor_, cursor, "setDefaultCursor", !grabbed());
}

void FXWindow::setDragCursor(FXCursor* cursor) {
    storeCursor(dragCursor_, cursor, "setDragCursor", grabbed());
}

bool FXWindow::getCursorPosition(int32_t& x, int32_t& y, uint32_t& buttons) const {
    if (surface() != nullptr) {
        GrGetMouseState(x, y, buttons);
        x -= surface()->rect.x1;
        y -= surface()->rect.y1;
        return true;
    }
    if (isWindowless() && parent_ != nullptr && parent_->getCursorPosition(x, y, buttons)) {
        x -= x_;
        y -= y_;
        return true;
    }
    return false;
}

void FXWindow::addHotKey(uint32_t code) {
    for (FXWindow* window = this; window != nullptr; window = window->parent_) {
        if (window->accel_ != nullptr) {
            window->accel_->addAccel(code, this, FXSEL(SEL_KEY_PRESS, ID_HOTKEY),
                                     FXSEL(SEL_KEY_RELEASE, ID_HOTKEY));
            return;
        }
    }
}

void FXWindow::removeHotKey(uint32_t code) {
    for (FXWindow* window = this; window != nullptr; window = window->parent_) {
        if (window->accel_ != nullptr) {
            window->accel_->removeAccel(code);
            return;
        }
    }
}

void FXWindow::refreshSubtree() {
    handle(this, FXSEL(SEL_UPDATE, 0), nullptr);
    for (FXWindow* child = first_; child != nullptr; child = child->next_) {
        child->refreshSubtree();
    }
}

int32_t FXWindow::onUpdate(FXObject*, FXSelector, void*) {
    if ((flags_ & FLAG_SELF_UPDATE) != 0 && pending_ != 0 && shown() &&
        (flags_ & FLAG_PARENT_HIDDEN) == 0) {
        // The mask is taken before the call, so that a window that cannot refresh now can put
        // it back (addPendingRefresh) for a later pass.
        const uint32_t mask = pending_;
        pending_ = 0;
        flags_ &= ~FLAG_SELF_UPDATE;
        sendUpdate(mask);
        flags_ |= FLAG_SELF_UPDATE;
    }
    if (width_ > 1 && height_ > 0 && (flags_ & FLAG_DIRTY) != 0) {
        layout();
    }
    if ((flags_ & FLAG_UPDATE) == 0) {
        return 1;
    }
    if (target_ == nullptr) {
        return 0;
    }
    if (!FXObject::isLive(target_)) {
        fxerror("%s::onUpdate: %p references a deleted target object at %p.\n", getClassName(),
                static_cast<void*>(this), static_cast<void*>(target_));
    }
    if ((flags_ & FLAG_SELF_UPDATE) == 0) {
        return target_->handle(this, FXSEL(SEL_UPDATE, message_), data_);
    }
    return 1;
}

void FXWindow::sendUpdate(uint32_t) {
    if ((flags_ & FLAG_SELF_UPDATE) != 0 && target_ != nullptr) {
        target_->handle(this, FXSEL(SEL_UPDATE, message_), data_);
    }
}

bool FXWindow::loadSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return false;
    }
    x_ = settings.readIntEntry(u"X", x_);
    y_ = settings.readIntEntry(u"Y", y_);
    width_ = settings.readIntEntry(u"Width", width_);
    height_ = settings.readIntEntry(u"Height", height_);
    if (settings.readIntEntry(u"Shown", shown() ? 1 : 0) != 0) {
        flags_ |= FLAG_SHOWN;
    } else {
        flags_ &= ~FLAG_SHOWN;
    }
    coreState() |= FXWindowCore::SETTINGS_LOADED;
    return true;
}

void FXWindow::saveSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return;
    }
    settings.writeIntEntry(u"X", x_);
    settings.writeIntEntry(u"Y", y_);
    if (width_ != getDefaultWidth()) {
        settings.writeIntEntry(u"Width", width_);
    }
    if (height_ != getDefaultHeight(width_)) {
        settings.writeIntEntry(u"Height", height_);
    }
    settings.writeIntEntry(u"Shown", shown() ? 1 : 0);
}

bool FXWindow::doesOverrideRedirect() const {
    return false;
}

bool FXWindow::doesSaveUnder() const {
    return false;
}

bool FXWindow::isComposite() const {
    return false;
}

int32_t FXWindow::getDefaultWidth() {
    return 0;
}

int32_t FXWindow::getDefaultHeight(int32_t) {
    return 0;
}

int32_t FXWindow::getWidthForHeight(int32_t) {
    return getDefaultWidth();
}

int32_t FXWindow::getHeightForWidth(int32_t width) {
    return getDefaultHeight(width);
}

int32_t FXWindow::getWidthHint() {
    return getDefaultWidth();
}

void FXWindow::setBackColor(FXColor color) {
    if (color != back_.color()) {
        back_.setValue(color);
        update();
    }
}

void FXWindow::setPopupActive(bool) {}

FXWindow* FXWindow::findWindowAt(int32_t, int32_t) {
    return this;
}

uint32_t FXWindow::getHelpTopic(FXWindow* window) {
    return parent_ != nullptr ? parent_->getHelpTopic(window) : 0;
}

void FXWindow::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    if (isWindowless()) {
        return;
    }
    dc->setForeground(back_.color());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
}

void FXWindow::draw(FXDC* dc, const FXRectangle& rectangle) {
    drawDefault(dc, rectangle);
}

void FXWindow::paintRegion(const FXRectangle& rectangle, FXDC* dc) {
    if (fxappmakers().paintRegion != nullptr) {
        fxappmakers().paintRegion(this, rectangle, dc);
    }
}

void FXWindow::paint(FXDC* dc) {
    FXRectangle clip;
    dc->getClipRectangle(clip);
    paintWithRegion(dc, clip);
}

void FXWindow::paintWithRegion(FXDC* dc, const FXRectangle& rectangle) {
    paintRegion(rectangle, dc);
}

int32_t FXWindow::onFocusSelf(FXObject*, FXSelector, void*) {
    if (isEnabled() && canFocus()) {
        setFocus();
        return 1;
    }
    return 0;
}

int32_t FXWindow::onKeymap(FXObject* sender, FXSelector selector, void* argument) {
    for (FXWindow* child = first_; child != nullptr; child = child->next_) {
        (void)child->handle(sender, selector, argument);
    }
    return 1;
}

int32_t FXWindow::onCmdHide(FXObject*, FXSelector, void*) {
    if (shown()) {
        hide();
        recalc();
    }
    return 1;
}

int32_t FXWindow::onCmdShow(FXObject*, FXSelector, void*) {
    if (!shown()) {
        show();
        recalc();
    }
    return 1;
}

int32_t FXWindow::onCmdToggleShown(FXObject*, FXSelector, void*) {
    if (shown()) {
        hide();
    } else {
        show();
    }
    recalc();
    return 1;
}

int32_t FXWindow::onCmdLower(FXObject*, FXSelector, void*) {
    lower();
    return 1;
}

int32_t FXWindow::onCmdRaise(FXObject*, FXSelector, void*) {
    raise();
    return 1;
}

int32_t FXWindow::onCmdDelete(FXObject*, FXSelector, void*) {
    delete this;
    return 1;
}

int32_t FXWindow::onCmdDisable(FXObject*, FXSelector, void*) {
    if (isEnabled()) {
        disable();
        return 1;
    }
    return 0;
}

int32_t FXWindow::onCmdEnable(FXObject*, FXSelector, void*) {
    if (!isEnabled()) {
        enable();
        return 1;
    }
    return 0;
}

int32_t FXWindow::onCmdRepaint(FXObject*, FXSelector, void*) {
    update();
    return 1;
}

int32_t FXWindow::onCmdParentShown(FXObject*, FXSelector, void* argument) {
    if (shown()) {
        if (argument != nullptr) {
            flags_ &= ~FLAG_PARENT_HIDDEN;
        } else {
            flags_ |= FLAG_PARENT_HIDDEN;
        }
    }
    return 1;
}

int32_t FXWindow::forward(FXSelector selector, void* argument) {
    if (target_ == nullptr) {
        return 0;
    }
    return target_->handle(this, FXSEL(FXSELTYPE(selector), message_ & 0xFFFF), argument) != 0 ? 1
                                                                                               : 0;
}

int32_t FXWindow::onForward(FXObject*, FXSelector selector, void* argument) {
    return forward(selector, argument);
}

int32_t FXWindow::onForwardEnabled(FXObject*, FXSelector selector, void* argument) {
    return isEnabled() ? forward(selector, argument) : 0;
}

int32_t FXWindow::onButtonPress(FXObject*, FXSelector selector, void* argument) {
    flags_ &= ~FLAG_TIP;
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled()) {
        return 0;
    }
    if (!grabbed()) {
        grab();
    }
    return forward(selector, argument);
}

int32_t FXWindow::onButtonRelease(FXObject*, FXSelector selector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    if (grabbed()) {
        ungrab();
    }
    return forward(selector, argument);
}

int32_t FXWindow::onForwardAnswered(FXObject*, FXSelector selector, void* argument) {
    (void)forward(selector, argument);
    return 1;
}
