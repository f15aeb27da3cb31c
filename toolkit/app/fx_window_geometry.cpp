// FXWindow: create, detach and destroy, showing and hiding, geometry and reparenting.
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_resource_table.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/fx_window_core.h"
#include "toolkit/core/fx_error.h"

uint32_t& FXWindow::coreState() {
    return static_cast<FXWindowCore*>(core_)->state;
}

void FXWindow::screenOrigin(int32_t& x, int32_t& y) const {
    // The parent surface's screen origin plus the window's position.
    x = x_;
    y = y_;
    for (const FXWindow* window = parent_; window != nullptr && window->parent_ != nullptr;
         window = window->parent_) {
        if (window->surface() != nullptr) {
            x += window->surface()->rect.x1;
            y += window->surface()->rect.y1;
            return;
        }
        x += window->x_;
        y += window->y_;
    }
}

void FXWindow::setSurfaceShape() {
    if (surface() == nullptr || parent_ == nullptr) {
        return;
    }
    FXRegion shape;
    getShapeRegion(shape);
    GrSetWindowShape(surface(), shape.region);
}

int32_t FXWindow::onDisplayChanged(FXObject* sender, FXSelector selector, void* argument) {
    for (FXWindow* child = first_; child != nullptr; child = child->next_) {
        (void)child->handle(sender, selector, argument);
    }
    releaseBackBuffer();
    recalc();
    return 1;
}

int32_t FXWindow::onResourcesChanged(FXObject* sender, FXSelector selector, void* argument) {
    for (FXWindow* child = first_; child != nullptr; child = child->next_) {
        (void)child->handle(sender, selector, argument);
    }
    for (auto* change = static_cast<const FXResourceChange*>(argument); change != nullptr;
         change = change->next) {
        if (change->kind == 3 && surface() != nullptr) {
            setSurfaceShape();
        }
    }
    releaseBackBuffer();
    recalc();
    return 1;
}

void FXWindow::create() {
    if (isCreated()) {
        return;
    }
    if ((coreState() & FXWindowCore::SETTINGS_LOADED) == 0) {
        loadSettings();
    }
    flags_ |= FLAG_CREATED;
    if (isWindowless()) {
        if (target_ != nullptr) {
            target_->handle(this, FXSEL(SEL_CREATE, message_), nullptr);
        }
        return;
    }
    if (parent_ != nullptr && parent_->surface() == nullptr) {
        fxerror("%s::create: trying to create window before creating parent window.\n",
                getClassName());
    }
    if (owner_ != nullptr && owner_->surface() == nullptr && !owner_->isWindowless() &&
        owner_ != parent_ && parent_ != nullptr) {
        fxerror("%s::create: trying to create window before creating owner window.\n",
                getClassName());
    }
    FXDrawable::create();
    if (defaultCursor_ != nullptr) {
        defaultCursor_->create();
    }
    if (dragCursor_ != nullptr) {
        dragCursor_->create();
    }
    if (parent_ == nullptr) {
        // The root's surface is the graphics layer's root window.
        xid_ = GrRootWindow();
        surface()->owner = this;
    } else {
        auto* made = new GrWindow;
        int32_t x = 0;
        int32_t y = 0;
        screenOrigin(x, y);
        GrCreateWindow(made, parent_->surface(), x, y, width_, height_, this);
        xid_ = made;
        setSurfaceShape();
    }
    if (surface() == nullptr) {
        fxerror("%s::create: unable to create window.\n", getClassName());
    }
    flags_ |= FLAG_CREATED;
    if (shown()) {
        // Already marked shown: mapped by the GUI update pass once laid out.
        show();
    }
    if (target_ != nullptr) {
        target_->handle(this, FXSEL(SEL_CREATE, message_), nullptr);
    }
}

void FXWindow::detach() {
    FXDrawable::detach();
    defaultCursor_ = nullptr;
    dragCursor_ = nullptr;
    flags_ &= ~FLAG_CREATED;
    if (app_ != nullptr) {
        if (app_->core()->getGrabWindow() == this) {
            app_->core()->setGrabWindow(nullptr);
        }
        if (app_->core()->getPopupWindow() == this) {
            app_->core()->setPopupWindow(nullptr);
        }
    }
    if (surface() != nullptr) {
        // The graphics-layer window stays, but nothing it reports may reach this window.
        surface()->owner = nullptr;
        if (surface() != GrRootWindow()) {
            detached_ = surface();
        }
    }
    xid_ = nullptr;
}

void FXWindow::destroy() {
    if (isCreated()) {
        if (target_ != nullptr) {
            target_->handle(this, FXSEL(SEL_DESTROY, message_), nullptr);
        }
        saveSettings();
    }
    if (surface() != nullptr && app_ != nullptr && app_->core()->isDisplayOpen()) {
        if (parent_ == nullptr) {
            if (surface()->owner == this) {
                surface()->owner = nullptr;
            }
        } else {
            GrWindow* gone = surface();
            GrDestroyWindow(gone);
            delete gone;
        }
    } else if (surface() != nullptr) {
        surface()->owner = nullptr;
    }
    delete backBuffer_;
    backBuffer_ = nullptr;
    flags_ &= ~FLAG_CREATED;
    xid_ = nullptr;
}

void FXWindow::show() {
    if (shown()) {
        return;
    }
    flags_ |= FLAG_SHOWN;
    GrWindow* own = surface();
    if (own != nullptr && parent_ != nullptr && (flags_ & FLAG_DIRTY) == 0 && !own->mapped()) {
        if (owner_ != nullptr && owner_ != parent_) {
            FXWindow* shell = owner_->getShell();
            if (shell != nullptr && shell->shown() && shell->surface() != nullptr &&
                !shell->surface()->mapped()) {
                return;
            }
        }
        GrMapWindow(own);
    }
    recalc();
    if (isWindowless()) {
        update();
    }
}

void FXWindow::hide() {
    if (!shown()) {
        return;
    }
    killFocus();
    flags_ &= ~FLAG_SHOWN;
    if (surface() != nullptr) {
        if (parent_ != nullptr) {
            GrUnmapWindow(surface());
        }
        if (app_ != nullptr && app_->core()->getPopupWindow() == this) {
            app_->core()->setPopupWindow(nullptr);
        }
    }
    recalc();
    if (isWindowless()) {
        update();
    }
}

void FXWindow::enable() {
    flags_ |= FLAG_ENABLED;
}

void FXWindow::disable() {
    killFocus();
    flags_ &= ~FLAG_ENABLED;
    if (surface() != nullptr && app_ != nullptr && app_->core()->getPopupWindow() == this) {
        app_->core()->setPopupWindow(nullptr);
    }
}

void FXWindow::raise() {
    if (surface() != nullptr && parent_ != nullptr) {
        GrRaiseWindow(surface());
    }
}

void FXWindow::lower() {
    if (surface() != nullptr && parent_ != nullptr) {
        GrLowerWindow(surface());
    }
}

void FXWindow::recalc() {
    if (parent_ != nullptr) {
        parent_->recalc();
    }
    flags_ |= FLAG_DIRTY;
}

void FXWindow::layout() {
    flags_ &= ~FLAG_DIRTY;
}

void FXWindow::setX(int32_t x) {
    x_ = x;
    recalc();
}

void FXWindow::setY(int32_t y) {
    y_ = y;
    recalc();
}

void FXWindow::setWidth(int32_t w) {
    resize(w < 0 ? 0 : w, height_);
}

void FXWindow::setHeight(int32_t h) {
    resize(width_, h < 0 ? 0 : h);
}

void FXWindow::setLayoutHints(uint32_t hints) {
    const uint32_t options = (hints & LAYOUT_MASK) | (options_ & ~LAYOUT_MASK);
    if (options != options_) {
        options_ = options;
        recalc();
    }
}

void FXWindow::resize(int32_t w, int32_t h) {
    w = w < 0 ? 0 : w;
    h = h < 0 ? 0 : h;
    if ((flags_ & FLAG_DIRTY) == 0 && w == width_ && h == height_) {
        return;
    }
    width_ = w;
    height_ = h;
    setSurfaceShape();
    releaseBackBuffer();
    if (width_ >= 2 && height_ >= 1) {
        layout();
    }
}

void FXWindow::move(int32_t x, int32_t y) {
    if ((flags_ & FLAG_DIRTY) == 0 && x == x_ && y == y_) {
        return;
    }
    x_ = x;
    y_ = y;
    if (surface() != nullptr && parent_ != nullptr) {
        int32_t sx = 0;
        int32_t sy = 0;
        screenOrigin(sx, sy);
        GrMoveWindow(surface(), sx, sy);
    }
    if (width_ > 1 && height_ > 0 && (flags_ & FLAG_DIRTY) != 0) {
        layout();
    }
}

void FXWindow::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    w = w < 0 ? 0 : w;
    h = h < 0 ? 0 : h;
    const bool sized = w != width_ || h != height_;
    const bool surfaced = surface() != nullptr && parent_ != nullptr;
    if (x != x_ || y != y_ || sized) {
        if (surfaced && sized) {
            x_ = x;
            y_ = y;
            width_ = w;
            height_ = h;
            setSurfaceShape();
        }
        if (surface() == nullptr && isWindowless() && parent_ != nullptr) {
            parent_->update(x_, y_, width_, height_);
        }
        x_ = x;
        y_ = y;
        width_ = w;
        height_ = h;
        if (isWindowless() && parent_ != nullptr) {
            parent_->update(x_, y_, width_, height_);
        }
    }
    if (surfaced) {
        int32_t sx = 0;
        int32_t sy = 0;
        screenOrigin(sx, sy);
        GrMoveWindow(surface(), sx, sy);
    }
    if (sized) {
        releaseBackBuffer();
    }
    if (width_ >= 1 && height_ >= 1 && (surface() != nullptr || isWindowless()) &&
        ((flags_ & FLAG_DIRTY) != 0 || sized)) {
        layout();
    }
}

void FXWindow::reparent(FXWindow* parent) {
    if (parent == nullptr) {
        fxerror("%s::reparent: NULL parent specified.\n", getClassName());
    }
    if (parent_ == nullptr) {
        fxerror("%s::reparent: cannot reparent root window.\n", getClassName());
    }
    if (parent_->parent_ == nullptr || parent->parent_ == nullptr) {
        fxerror("%s::reparent: cannot reparent toplevel window.\n", getClassName());
    }
    if (parent == parent_) {
        return;
    }
    if (isAncestorOf(parent)) {
        fxerror("%s::reparent: new parent is child of window.\n", getClassName());
    }
    if (surface() != nullptr && parent->surface() == nullptr) {
        fxerror("%s::reparent: new parent not created yet.\n", getClassName());
    }
    if (surface() == nullptr && parent->surface() != nullptr) {
        fxerror("%s::reparent: window not created yet.\n", getClassName());
    }
    killFocus();
    parent_->recalc();
    unlink();
    appendTo(parent);
    owner_ = parent;
    if (surface() != nullptr && parent->surface() != nullptr) {
        // The checks above leave none of the cases the layer refuses.
        (void)GrReparentWindow(surface(), parent->surface());
        int32_t sx = 0;
        int32_t sy = 0;
        screenOrigin(sx, sy);
        GrMoveWindow(surface(), sx, sy);
    }
    recalc();
}

bool FXWindow::contains(int32_t parentX, int32_t parentY) const {
    return x_ <= parentX && parentX < x_ + width_ && y_ <= parentY && parentY < y_ + height_;
}

void FXWindow::getShapeRegion(FXRegion& region) {
    region.region.setRect(GrRect{0, 0, width_, height_});
}

void FXWindow::mapToAncestor(int16_t& x, int16_t& y, const FXWindow* ancestor) const {
    if (ancestor == nullptr) {
        ancestor = parent_;
    }
    for (const FXWindow* window = this; window != nullptr && window != ancestor;
         window = window->parent_) {
        x = static_cast<int16_t>(x + window->x_);
        y = static_cast<int16_t>(y + window->y_);
    }
}

void FXWindow::mapFromAncestor(int16_t& x, int16_t& y, const FXWindow* ancestor) const {
    if (ancestor == nullptr) {
        ancestor = parent_;
    }
    for (const FXWindow* window = this; window != nullptr && window != ancestor;
         window = window->parent_) {
        x = static_cast<int16_t>(x - window->x_);
        y = static_cast<int16_t>(y - window->y_);
    }
}

void FXWindow::mapToRoot(int16_t& x, int16_t& y) const {
    for (const FXWindow* window = this; window != nullptr; window = window->parent_) {
        if (window->surface() != nullptr) {
            x = static_cast<int16_t>(x + window->surface()->rect.x1);
            y = static_cast<int16_t>(y + window->surface()->rect.y1);
            return;
        }
        x = static_cast<int16_t>(x + window->x_);
        y = static_cast<int16_t>(y + window->y_);
    }
}

void FXWindow::mapFromRoot(int16_t& x, int16_t& y) const {
    int16_t dx = 0;
    int16_t dy = 0;
    mapToRoot(dx, dy);
    x = static_cast<int16_t>(x - dx);
    y = static_cast<int16_t>(y - dy);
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

void FXWindow::makeWindowless() {
    for (FXWindow* child = first_; child != nullptr; child = child->next_) {
        child->makeWindowless();
    }
    if (surface() != nullptr) {
        destroy();
    }
    flags_ = (flags_ & ~(FLAG_WINDOWLESS | FLAG_BUFFERED | FLAG_WINDOWLESS_CHILDREN)) |
             FLAG_WINDOWLESS | FLAG_WINDOWLESS_CHILDREN;
    if (parent_ != nullptr) {
        parent_->flags_ |= FLAG_HAS_WINDOWLESS;
    }
}

bool FXWindow::clipToSize(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    if (x >= width_ || y >= height_ || x + w < 1 || y + h < 1) {
        return false;
    }
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = x + w > width_ ? width_ - x : w;
    h = y + h > height_ ? height_ - y : h;
    return w >= 1 && h >= 1;
}

void FXWindow::update(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (surface() != nullptr) {
        if (clipToSize(x, y, w, h)) {
            GrInvalidateRect(surface(), GrRect{x, y, x + w, y + h});
            if ((flags_ & FLAG_BUFFERED) != 0) {
                valid_.region.subtract(GrRect{x, y, x + w, y + h});
            }
        }
    } else if (isWindowless() && parent_ != nullptr) {
        parent_->update(x + x_, y + y_, w, h);
    }
}

void FXWindow::update() {
    update(0, 0, width_, height_);
}

// The valid region stays: a buffered window repaints from its back buffer. The expose
// processing runs before this returns.
void FXWindow::repaintRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (surface() != nullptr) {
        if (clipToSize(x, y, w, h)) {
            GrInvalidateRect(surface(), GrRect{x, y, x + w, y + h});
            GrFlushExposes(surface(), nullptr);
        }
    } else if (isWindowless() && parent_ != nullptr) {
        parent_->repaintRect(x + x_, y + y_, w, h);
    }
}

// No pixels are moved: the rectangle is only marked for repaint, the valid region kept.
void FXWindow::scroll(int32_t x, int32_t y, int32_t w, int32_t h, int32_t dx, int32_t dy) {
    if (surface() != nullptr && (dx != 0 || dy != 0)) {
        GrInvalidateRect(surface(), GrRect{x, y, x + w, y + h});
    }
}

void FXWindow::repaint() {
    repaintRect(0, 0, width_, height_);
}

void FXWindow::releaseBackBuffer() {
    if ((flags_ & FLAG_BUFFERED) != 0 && backBuffer_ != nullptr) {
        backBuffer_->destroy();
        delete backBuffer_;
        backBuffer_ = nullptr;
        update();
    }
}

void FXWindow::releaseBackBuffers() {
    for (FXWindow* child = first_; child != nullptr; child = child->next_) {
        child->releaseBackBuffers();
    }
    releaseBackBuffer();
}
