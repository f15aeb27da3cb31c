// The window's side of the selection, the clipboard and drag-and-drop data.
#include <cstring>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_error.h"

namespace {

constexpr uint32_t kSelection = 0;
constexpr uint32_t kClipboard = 1;

int32_t Acquire(FXWindow* window, uint32_t origin, const uint32_t* types, uint32_t count,
                const char* operation, const char* noun) {
    if (window->surface() == nullptr) {
        return 0;
    }
    if (types == nullptr || count == 0) {
        fxerror("%s::%s: should have at least one type to %s.\n", window->getClassName(), operation,
                noun);
    }
    FXAppCore* core = window->getApp()->core();
    const uint32_t lost = origin == kSelection ? SEL_SELECTION_LOST : SEL_CLIPBOARD_LOST;
    const uint32_t gained = origin == kSelection ? SEL_SELECTION_GAINED : SEL_CLIPBOARD_GAINED;
    if (FXWindow* owner = core->getOwner(origin)) {
        (void)owner->handle(window->getApp(), FXSEL(lost, 0), &core->event());
        core->setOwner(origin, nullptr, nullptr, 0);
    }
    // The lost handler may have taken it back.
    if (core->getOwner(origin) != nullptr) {
        return 1;
    }
    core->setOwner(origin, window, types, count);
    (void)window->handle(window->getApp(), FXSEL(gained, 0), &core->event());
    return 1;
}

int32_t Release(FXWindow* window, uint32_t origin) {
    FXAppCore* core = window->getApp()->core();
    if (window->surface() == nullptr || core->getOwner(origin) != window) {
        return 0;
    }
    const uint32_t lost = origin == kSelection ? SEL_SELECTION_LOST : SEL_CLIPBOARD_LOST;
    (void)window->handle(window->getApp(), FXSEL(lost, 0), &core->event());
    core->setOwner(origin, nullptr, nullptr, 0);
    return 1;
}

}  // namespace

bool FXWindow::hasSelection() const {
    return getApp()->core()->getOwner(kSelection) == this;
}

bool FXWindow::hasClipboard() const {
    return getApp()->core()->getOwner(kClipboard) == this;
}

int32_t FXWindow::acquireSelection(const uint32_t* types, uint32_t count) {
    return Acquire(this, kSelection, types, count, "acquireSelection", "select");
}

int32_t FXWindow::acquireClipboard(const uint32_t* types, uint32_t count) {
    return Acquire(this, kClipboard, types, count, "acquireClipboard", "select");
}

int32_t FXWindow::releaseSelection() {
    return Release(this, kSelection);
}

int32_t FXWindow::releaseClipboard() {
    return Release(this, kClipboard);
}

bool FXWindow::getDNDData(uint32_t origin, uint32_t type, uint8_t*& data, uint32_t& size) const {
    data = nullptr;
    size = 0;
    if (surface() == nullptr) {
        fxerror("%s::getDNDData: window has not yet been created.\n", getClassName());
    }
    if (origin > 2) {
        return false;
    }
    return getApp()->core()->getData(origin, const_cast<FXWindow*>(this), type, data, size);
}

bool FXWindow::setDNDData(uint32_t origin, uint32_t type, uint8_t* data, uint32_t size) const {
    if (surface() == nullptr) {
        fxerror("%s::setDNDData: window has not yet been created.\n", getClassName());
    }
    if (origin > 2) {
        delete[] data;
        return true;
    }
    getApp()->core()->setData(origin, const_cast<FXWindow*>(this), type, data, size);
    return true;
}

// The sender includes the terminator; one trailing terminator unit is dropped here, so the
// string arrives as it was sent.
bool FXWindow::getDNDString(uint32_t origin, uint32_t type, FXString& string) const {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!getDNDData(origin, type, data, size)) {
        return false;
    }
    int32_t units = static_cast<int32_t>(size / 2);
    std::u16string text(static_cast<size_t>(units), u'\0');
    std::memcpy(text.data(), data, static_cast<size_t>(units) * 2);
    delete[] data;
    if (units > 0 && text[static_cast<size_t>(units - 1)] == u'\0') {
        --units;
    }
    string.clear();
    string.append(text.data(), units);
    return true;
}

bool FXWindow::setDNDString(uint32_t origin, uint32_t type, const FXString& string) const {
    const auto bytes = static_cast<uint32_t>(2 * string.length() + 2);
    auto* data = new uint8_t[bytes];
    std::memcpy(data, string.text(), bytes - 2);
    data[bytes - 2] = 0;
    data[bytes - 1] = 0;
    return setDNDData(origin, type, data, bytes);
}

bool FXWindow::beginDrag(const uint32_t* types, uint32_t count) {
    if (surface() == nullptr) {
        fxerror("%s::beginDrag: window has not yet been created.\n", getClassName());
    }
    FXAppCore* core = getApp()->core();
    FXAppCore::DragState& drag = core->drag();
    if (drag.source == this) {
        return false;
    }
    if (types == nullptr || count == 0) {
        fxerror("%s::beginDrag: should have at least one type to drag.\n", getClassName());
    }
    core->setOwner(2, this, types, count);
    drag = FXAppCore::DragState{};
    drag.source = this;
    return true;
}

bool FXWindow::handleDrag(int32_t x, int32_t y, uint32_t action) {
    if (surface() == nullptr) {
        fxerror("%s::handleDrag: window has not yet been created.\n", getClassName());
    }
    if (action < 2 || action > 5) {
        fxerror("%s::handleDrag: illegal drag action.\n", getClassName());
    }
    FXAppCore* core = getApp()->core();
    FXAppCore::DragState& drag = core->drag();
    if (drag.source != this) {
        return false;
    }
    drag.suggested = action;
    GrWindow* under = GrWindowAt(x, y, false);
    FXWindow* target = core->windowFromSurface(under);
    bool entered = false;
    if (under != drag.target) {
        if (FXWindow* old = core->windowFromSurface(drag.target)) {
            (void)old->handle(this, FXSEL(SEL_DRAG_AND_DROP_LEAVE, 0), surface());
        }
        drag.accepted = 0;
        drag.motionSent = false;
        drag.target = under;
        drag.x = x;
        drag.y = y;
        drag.w = 1;
        drag.h = 1;
        entered = true;
        if (under != nullptr && target != nullptr) {
            (void)target->handle(this, FXSEL(SEL_DRAG_AND_DROP_ENTER, 0), surface());
        }
    }
    const bool inside = x >= drag.x && x < drag.x + drag.w && y >= drag.y && y < drag.y + drag.h;
    if (drag.target != nullptr && target != nullptr && (entered || !inside)) {
        FXEvent& event = core->event();
        event.type = SEL_DRAG_AND_DROP_MOTION;
        event.root_x = static_cast<int16_t>(x);
        event.root_y = static_cast<int16_t>(y);
        event.win_x = static_cast<int16_t>(x - drag.target->rect.x1);
        event.win_y = static_cast<int16_t>(y - drag.target->rect.y1);
        drag.motionSent = true;
        (void)target->handle(this, FXSEL(SEL_DRAG_AND_DROP_MOTION, 0), &event);
    }
    return true;
}

int32_t FXWindow::endDrag(bool drop) {
    if (surface() == nullptr) {
        fxerror("%s::endDrag: window has not yet been created.\n", getClassName());
    }
    FXAppCore* core = getApp()->core();
    FXAppCore::DragState& drag = core->drag();
    if (drag.source != this) {
        return 0;
    }
    if (FXWindow* target = core->windowFromSurface(drag.target)) {
        const uint32_t type = drag.motionSent && drop && drag.accepted != 0
                                  ? SEL_DRAG_AND_DROP_DROP
                                  : SEL_DRAG_AND_DROP_LEAVE;
        (void)target->handle(this, FXSEL(type, 0), surface());
    }
    core->setOwner(2, nullptr, nullptr, 0);
    drag = FXAppCore::DragState{};
    return 0;
}

bool FXWindow::isDragging() const {
    return getApp()->core()->drag().source == this;
}

void FXWindow::acceptDrop(uint32_t action) {
    FXAppCore::DragState& drag = getApp()->core()->drag();
    drag.accepted = action == 0 ? 0 : (action == 1 ? drag.suggested : action);
}

uint32_t FXWindow::didAccept() const {
    return getApp()->core()->drag().accepted;
}

uint32_t FXWindow::inquireDNDAction() const {
    return getApp()->core()->drag().suggested;
}

void FXWindow::setDragRectangle(int32_t x, int32_t y, int32_t w, int32_t h) const {
    if (surface() == nullptr) {
        fxerror("%s::setDragRectangle: window has not yet been created.\n", getClassName());
    }
    FXAppCore::DragState& drag = getApp()->core()->drag();
    const GrWindow* parent = parent_ != nullptr ? parent_->surface() : nullptr;
    drag.x = x + (parent != nullptr ? parent->rect.x1 : 0);
    drag.y = y + (parent != nullptr ? parent->rect.y1 : 0);
    drag.w = w;
    drag.h = h;
}

void FXWindow::clearDragRectangle() const {
    if (surface() == nullptr) {
        fxerror("%s::clearDragRectangle: window has not yet been created.\n", getClassName());
    }
    FXAppCore::DragState& drag = getApp()->core()->drag();
    drag.x = drag.y = drag.w = drag.h = 0;
}
