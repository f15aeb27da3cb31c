#include "toolkit/app/fx_window.h"

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"

FXIMPLEMENT(FXWindow, FXObject, nullptr, 0)

FXWindow::FXWindow() : FXWindow(nullptr) {}

FXWindow::FXWindow(FXApp* app, FXWindow* parent, FXWindow* owner, uint32_t flags)
    : app_(app), parent_(parent), owner_(owner != nullptr ? owner : parent), flags_(flags) {
    if (parent_ != nullptr) {
        prev_ = parent_->last_;
        if (prev_ != nullptr) {
            prev_->next_ = this;
        } else {
            parent_->first_ = this;
        }
        parent_->last_ = this;
    }
}

FXWindow::~FXWindow() {
    while (first_ != nullptr) {
        delete first_;
    }
    destroy();
    if (app_ != nullptr) {
        app_->forgetWindow(this);
    }
    if (parent_ != nullptr) {
        (prev_ != nullptr ? prev_->next_ : parent_->first_) = next_;
        (next_ != nullptr ? next_->prev_ : parent_->last_) = prev_;
        if (parent_->focus_ == this) {
            parent_->focus_ = nullptr;
        }
    }
}

FXWindow* FXWindow::getShell() const {
    for (const FXWindow* window = this; window != nullptr; window = window->owner_) {
        if (window->isShell() || window->parent_ == nullptr) {
            return const_cast<FXWindow*>(window);
        }
    }
    return nullptr;
}

bool FXWindow::isChildOf(const FXWindow* ancestor) const {
    for (const FXWindow* window = parent_; window != nullptr; window = window->parent_) {
        if (window == ancestor) {
            return true;
        }
    }
    return false;
}

void FXWindow::translateCoordinatesFrom(int32_t& toX, int32_t& toY, const FXWindow* from,
                                        int32_t fromX, int32_t fromY) const {
    // Both through screen coordinates.
    for (const FXWindow* window = from; window != nullptr && window->parent_ != nullptr;
         window = window->parent_) {
        fromX += window->x_;
        fromY += window->y_;
    }
    for (const FXWindow* window = this; window != nullptr && window->parent_ != nullptr;
         window = window->parent_) {
        fromX -= window->x_;
        fromY -= window->y_;
    }
    toX = fromX;
    toY = fromY;
}

void FXWindow::create() {
    if (isCreated()) {
        return;
    }
    if ((flags_ & FLAG_WINDOWLESS) == 0) {
        surface_ = new GrWindow;
        if (parent_ == nullptr) {
            // The root's surface is the graphics layer's root window.
            delete surface_;
            surface_ = GrRootWindow();
            surface_->owner = this;
        } else {
            GrWindow* under = parent_->surface_ != nullptr ? parent_->surface_ : GrRootWindow();
            int32_t screenX = x_;
            int32_t screenY = y_;
            for (const FXWindow* window = parent_; window->parent_ != nullptr;
                 window = window->parent_) {
                screenX += window->x_;
                screenY += window->y_;
            }
            GrCreateWindow(surface_, under, screenX, screenY, width_, height_, this);
        }
    }
    flags_ |= FLAG_CREATED;
    if (shown()) {
        flags_ &= ~FLAG_SHOWN;
        show();
    }
}

void FXWindow::destroy() {
    if (!isCreated()) {
        return;
    }
    if (surface_ != nullptr) {
        if (parent_ != nullptr) {
            GrDestroyWindow(surface_);
            delete surface_;
        } else if (surface_->owner == this) {
            surface_->owner = nullptr;
        }
        surface_ = nullptr;
    }
    flags_ &= ~FLAG_CREATED;
}

void FXWindow::resize(int32_t width, int32_t height) {
    position(x_, y_, width, height);
}

void FXWindow::position(int32_t x, int32_t y, int32_t width, int32_t height) {
    const bool sized = width != width_ || height != height_;
    x_ = x;
    y_ = y;
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    if (sized) {
        flags_ |= FLAG_DIRTY;
    }
    if (surface_ != nullptr && parent_ != nullptr) {
        int32_t screenX = 0;
        int32_t screenY = 0;
        for (const FXWindow* window = parent_; window != nullptr && window->parent_ != nullptr;
             window = window->parent_) {
            screenX += window->x_;
            screenY += window->y_;
        }
        GrMoveWindow(surface_, screenX + x_, screenY + y_);
    }
}

void FXWindow::layout() {
    flags_ &= ~FLAG_DIRTY;
}

void FXWindow::show() {
    if (shown()) {
        return;
    }
    flags_ |= FLAG_SHOWN;
    if (surface_ != nullptr && parent_ != nullptr && (flags_ & FLAG_DIRTY) == 0 &&
        !surface_->mapped()) {
        GrMapWindow(surface_);
    }
}

void FXWindow::hide() {
    if (!shown()) {
        return;
    }
    killFocus();
    flags_ &= ~FLAG_SHOWN;
    if (surface_ != nullptr && parent_ != nullptr) {
        GrUnmapWindow(surface_);
    }
}

void FXWindow::setFocus() {
    if (parent_ != nullptr && parent_->focus_ != this) {
        if (parent_->focus_ != nullptr) {
            parent_->focus_->killFocus();
        } else {
            parent_->setFocus();
        }
        parent_->focus_ = this;
        if (parent_->hasFocus()) {
            flags_ |= FLAG_FOCUSED;
            handle(this, FXSEL(SEL_FOCUS_IN, 0), nullptr);
        }
    }
}

void FXWindow::killFocus() {
    if (parent_ != nullptr && parent_->focus_ == this) {
        if (focus_ != nullptr) {
            focus_->killFocus();
        }
        if (hasFocus()) {
            flags_ &= ~FLAG_FOCUSED;
            handle(this, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
        }
        parent_->focus_ = nullptr;
    }
}

void FXWindow::raise() {
    if (surface_ != nullptr && parent_ != nullptr) {
        GrRaiseWindow(surface_);
    }
}

bool FXWindow::contains(int32_t parentX, int32_t parentY) const {
    return x_ <= parentX && parentX < x_ + width_ && y_ <= parentY && parentY < y_ + height_;
}

bool FXWindow::doesSaveUnder() const {
    return false;
}

FXWindow* FXWindow::findWindowAt(int32_t, int32_t) {
    return this;
}

void FXWindow::paintRegion(const FXRectangle&) {}
