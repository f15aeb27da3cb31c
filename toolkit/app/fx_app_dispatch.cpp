// The event dispatcher of the application core: one graphics-layer event becomes the
// application's event record and a message to a toolkit window (with the mouse grab, pointer
// crossings, click counting, the drag threshold and the modal state); and the registry of drag
// types with the data exchange between windows.
#include <cstdlib>
#include <cstring>

#include "graphics/event/gr_event.h"
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/paint/fx_rectangle.h"

namespace {

bool IsModifierKey(uint32_t keysym) {
    switch (keysym) {
        case 0xFFE1:
        case 0xFFE2:
        case 0xFFE3:
        case 0xFFE4:
        case 0xFFE9:
        case 0xFFEA:
            return true;
        default:
            return false;
    }
}

// The window's top-left corner on the screen.
void ScreenOrigin(const FXWindow* window, int32_t& x, int32_t& y) {
    x = 0;
    y = 0;
    for (; window != nullptr && window->getParent() != nullptr; window = window->getParent()) {
        x += window->getX();
        y += window->getY();
    }
}

// The nearest window that is both's ancestor (or one of them); null when there is none.
FXWindow* CommonAncestor(FXWindow* a, FXWindow* b) {
    for (FXWindow* up = a; up != nullptr; up = up->getParent()) {
        if (b == up || b->isChildOf(up)) {
            return up;
        }
    }
    return nullptr;
}

struct ButtonKind {
    uint32_t mask;
    uint32_t pressType;
    uint32_t code;
};

bool ButtonOf(uint32_t kind, ButtonKind& button, bool& press) {
    switch (kind) {
        case kGrLeftPress:
        case kGrLeftRelease:
            button = {LEFTBUTTONMASK, SEL_LEFT_BUTTON_PRESS, 1};
            break;
        case kGrMiddlePress:
        case kGrMiddleRelease:
            button = {MIDDLEBUTTONMASK, SEL_MIDDLE_BUTTON_PRESS, 2};
            break;
        case kGrRightPress:
        case kGrRightRelease:
            button = {RIGHTBUTTONMASK, SEL_RIGHT_BUTTON_PRESS, 3};
            break;
        default:
            return false;
    }
    press = kind == kGrLeftPress || kind == kGrMiddlePress || kind == kGrRightPress;
    return true;
}

constexpr uint32_t kButtonMasks = LEFTBUTTONMASK | MIDDLEBUTTONMASK | RIGHTBUTTONMASK;

}  // namespace

FXWindow* FXAppCore::windowFromSurface(const GrWindow* surface) const {
    return surface != nullptr ? static_cast<FXWindow*>(surface->owner) : nullptr;
}

FXWindow* FXAppCore::findWindowAt(int32_t rootX, int32_t rootY, bool countOutside) const {
    FXWindow* window = windowFromSurface(GrWindowAt(rootX, rootY, countOutside));
    if (window != nullptr && (window->flags() & FLAG_HAS_WINDOWLESS) != 0) {
        int32_t x = 0;
        int32_t y = 0;
        ScreenOrigin(window, x, y);
        window = window->findWindowAt(rootX - x, rootY - y);
    }
    return window;
}

// Pointer crossings from the window last under the pointer to the target.
void FXAppCore::crossTo(FXWindow* target) {
    FXWindow* old = cursor_;
    FXWindow* common = old != nullptr ? CommonAncestor(old, target) : root_;
    event_record_.code = 0;
    for (FXWindow* window = old; window != nullptr && window != common;
         window = window->getParent()) {
        event_record_.type = SEL_LEAVE;
        window->handle(app_, FXSEL(SEL_LEAVE, 0), &event_record_);
    }
    if (grab_ == nullptr || grab_ == target) {
        // Outermost first: the chain from below the common ancestor down to the target.
        FXWindow* chain[64];
        int32_t count = 0;
        for (FXWindow* window = target; window != nullptr && window != common && count < 64;
             window = window->getParent()) {
            chain[count++] = window;
        }
        while (count > 0) {
            FXWindow* window = chain[--count];
            event_record_.type = SEL_ENTER;
            window->handle(app_, FXSEL(SEL_ENTER, 0), &event_record_);
        }
    }
    refresh_ = true;
}

int32_t FXAppCore::dispatchEvent(const GrEvent& event) {
    const bool keyPressBefore = lastWasKeyPress_;
    lastWasKeyPress_ = event.type == kGrKeyPress;
    if (event.type == kGrLayoutChanged) {
        if (root_ != nullptr) {
            root_->handle(app_, FXSEL(SEL_KEYMAP, 0), const_cast<char16_t*>(event.layoutName));
        }
        app_->beep();
        return 1;
    }
    // Key events carry no window (their target is the popup or the focus window); every other
    // event without a toolkit window is dropped.
    const bool key = event.type == kGrKeyPress || event.type == kGrKeyRelease;
    FXWindow* window = windowFromSurface(event.window);
    if (window == nullptr && !key) {
        return 1;
    }
    ButtonKind button{};
    bool press = false;
    int32_t answer = 0;
    if (key) {
        answer = dispatchKey(event, keyPressBefore);
    } else if (ButtonOf(event.type, button, press)) {
        answer = dispatchButton(event, window);
    } else if (event.type == kGrMotion) {
        answer = dispatchMotion(event, window);
    } else if (event.type >= kGrWindowCreated && event.type <= kGrWindowUnmapped) {
        answer = dispatchWindowChange(event, window);
    } else if (event.type == kGrExpose) {
        paintExposed(event, window);
        return 1;
    } else {
        return 0;
    }
    if (answer != 0) {
        refresh_ = true;
    }
    return 1;
}

// A key to the popup or the focus window (the active window's focus when there is none); the
// window's answer, 0 when no window takes it.
int32_t FXAppCore::dispatchKey(const GrEvent& event, bool keyPressBefore) {
    FXEvent& ev = event_record_;
    ev.time = event.time;
    ev.root_x = ev.root_y = ev.win_x = ev.win_y = 0;
    ev.code = event.keysym;
    ev.state = event.state;
    if (keyPressBefore && IsModifierKey(event.keysym)) {
        ev.state |= FX_MODIFIER_AFTER_KEY;
    } else {
        ev.state &= ~FX_MODIFIER_AFTER_KEY;
    }
    ev.text.clear();
    if (event.characterCount >= 1) {
        ev.text.append(event.first);
    }
    if (event.characterCount >= 2) {
        ev.text.append(event.second);
    }
    ev.type = event.type == kGrKeyPress ? SEL_KEY_PRESS : SEL_KEY_RELEASE;
    FXWindow* target = popup_ != nullptr ? popup_ : focus_;
    if (target == nullptr && active_ != nullptr) {
        active_->handle(app_, FXSEL(SEL_FOCUS_SELF, 0), nullptr);
        target = active_;
    }
    if (target == nullptr) {
        return 0;
    }
    if (!inputPermitted(target)) {
        app_->beep();
        return 0;
    }
    return target->handle(app_, FXSEL(ev.type, 0), &ev);
}

// A button press or release to the grab window, or to the innermost window under the pointer;
// the window's answer, 0 when the modal state refuses it.
int32_t FXAppCore::dispatchButton(const GrEvent& event, FXWindow* window) {
    FXEvent& ev = event_record_;
    ButtonKind button{};
    bool press = false;
    ButtonOf(event.type, button, press);
    ev.type = press ? button.pressType : button.pressType + 1;
    ev.code = button.code;
    keptButtons_ = press ? keptButtons_ | button.mask : keptButtons_ & ~button.mask;
    ev.root_x = static_cast<int16_t>(event.x);
    ev.root_y = static_cast<int16_t>(event.y);
    FXWindow* target = grab_ != nullptr ? grab_ : window;
    int32_t x = 0;
    int32_t y = 0;
    target->translateCoordinatesFrom(x, y, nullptr, event.x, event.y);
    if (grab_ == nullptr) {
        FXWindow* inner = target->findWindowAt(x, y);
        if (inner != nullptr && inner != target) {
            target = inner;
            target->translateCoordinatesFrom(x, y, nullptr, event.x, event.y);
        }
    }
    ev.win_x = static_cast<int16_t>(x);
    ev.win_y = static_cast<int16_t>(y);
    ev.time = press ? event.time : 0;
    ev.state = keptButtons_ | event.state;
    if (press) {
        countClick(event.time, button.code, x, y);
    }
    if (grab_ == nullptr && !inputPermitted(target)) {
        if (press) {
            app_->beep();
        }
        return 0;
    }
    if (press) {
        FXWindow* shell = target->getShell();
        if (shell != nullptr && !shell->hasFocus()) {
            shell->setFocus();
        }
    }
    return target->handle(app_, FXSEL(ev.type, 0), &ev);
}

// Click counting: a press of the same button within the click speed, without a move since the
// last, counts one more click; the first button down starts a new move.
void FXAppCore::countClick(uint32_t time, uint32_t code, int32_t x, int32_t y) {
    FXEvent& ev = event_record_;
    if (!ev.moved && time - ev.click_time < app_->getClickSpeed() && ev.click_button == code) {
        ++ev.click_count;
    } else {
        ev.click_count = 1;
    }
    ev.click_x = x;
    ev.click_y = y;
    ev.click_button = code;
    ev.click_time = time;
    const uint32_t down = keptButtons_ & kButtonMasks;
    if (down == LEFTBUTTONMASK || down == MIDDLEBUTTONMASK || down == RIGHTBUTTONMASK) {
        ev.moved = false;
    }
}

// Pointer motion to the grab window (which hears the pointer leave and enter it), or to the
// window under the pointer after the crossings; the window's answer.
int32_t FXAppCore::dispatchMotion(const GrEvent& event, FXWindow* window) {
    FXEvent& ev = event_record_;
    ev.time = 0;
    ev.root_x = static_cast<int16_t>(event.x);
    ev.root_y = static_cast<int16_t>(event.y);
    int32_t x = 0;
    int32_t y = 0;
    FXWindow* target = nullptr;
    if (grab_ != nullptr) {
        grab_->translateCoordinatesFrom(x, y, nullptr, event.x, event.y);
        const bool inside = 0 <= x && x < grab_->getWidth() && 0 <= y && y < grab_->getHeight();
        const bool wasInside = 0 <= ev.last_x && ev.last_x < grab_->getWidth() && 0 <= ev.last_y &&
                               ev.last_y < grab_->getHeight();
        if (inside != wasInside) {
            ev.code = 0;
            ev.type = inside ? SEL_ENTER : SEL_LEAVE;
            grab_->handle(app_, FXSEL(ev.type, 0), &ev);
        }
        target = grab_;
    }
    if (target == nullptr) {
        target = pointerTarget(event, window, x, y);
    }
    ev.win_x = static_cast<int16_t>(x);
    ev.win_y = static_cast<int16_t>(y);
    ev.type = SEL_MOTION;
    ev.code = 0;
    ev.state = keptButtons_ | event.state;
    cursor_ = target;
    const int32_t delta = app_->getDragDelta();
    if (std::abs(x - ev.click_x) >= delta || std::abs(y - ev.click_y) >= delta) {
        ev.moved = true;
    }
    int32_t answer = 0;
    if (grab_ != nullptr || inputPermitted(target)) {
        answer = target->handle(app_, FXSEL(SEL_MOTION, 0), &ev);
    }
    ev.last_x = x;
    ev.last_y = y;
    return answer;
}

// Without a grab: the innermost window under the pointer (the root when the modal state refuses
// it) with the pointer in its coordinates, after the crossings from the window last under it.
FXWindow* FXAppCore::pointerTarget(const GrEvent& event, FXWindow* window, int32_t& x, int32_t& y) {
    FXEvent& ev = event_record_;
    FXWindow* target = window;
    target->translateCoordinatesFrom(x, y, nullptr, event.x, event.y);
    if ((target->flags() & FLAG_HAS_WINDOWLESS) != 0) {
        FXWindow* inner = target->findWindowAt(x, y);
        if (inner != nullptr && inner != target) {
            target = inner;
            target->translateCoordinatesFrom(x, y, nullptr, event.x, event.y);
        }
    }
    if (!inputPermitted(target) && root_ != nullptr) {
        target = root_;
        x = event.x;
        y = event.y;
    }
    ev.win_x = static_cast<int16_t>(x);
    ev.win_y = static_cast<int16_t>(y);
    if (target != cursor_) {
        crossTo(target);
    }
    return target;
}

// A window made, destroyed, moved or resized, mapped or unmapped; the window's answer.
int32_t FXAppCore::dispatchWindowChange(const GrEvent& event, FXWindow* window) {
    FXEvent& ev = event_record_;
    // The graphics layer gives screen rectangles; messages carry them in the parent's
    // coordinates.
    int32_t originX = 0;
    int32_t originY = 0;
    if (window->getParent() != nullptr) {
        ScreenOrigin(window->getParent(), originX, originY);
    }
    ev.rect_x = static_cast<int16_t>(event.rect.x1 - originX);
    ev.rect_y = static_cast<int16_t>(event.rect.y1 - originY);
    ev.rect_w = static_cast<int16_t>(event.rect.x2 - event.rect.x1);
    ev.rect_h = static_cast<int16_t>(event.rect.y2 - event.rect.y1);
    static constexpr uint32_t kTypes[] = {SEL_CREATE, SEL_DESTROY, SEL_CONFIGURE, SEL_MAP,
                                          SEL_UNMAP};
    ev.type = kTypes[event.type - kGrWindowCreated];
    if (event.type == kGrWindowDestroyed && cursor_ == window) {
        cursor_ = nullptr;
    }
    return window->handle(app_, FXSEL(ev.type, 0), &ev);
}

// An exposed rectangle painted again, after the window's layout when it is dirty.
void FXAppCore::paintExposed(const GrEvent& event, FXWindow* window) {
    FXEvent& ev = event_record_;
    ev.synthetic = true;
    ev.rect_x = static_cast<int16_t>(event.rect.x1);
    ev.rect_y = static_cast<int16_t>(event.rect.y1);
    ev.rect_w = static_cast<int16_t>(event.rect.x2 - event.rect.x1);
    ev.rect_h = static_cast<int16_t>(event.rect.y2 - event.rect.y1);
    if ((window->flags() & FLAG_DIRTY) != 0) {
        window->layout();
    }
    window->paintRegion(FXRectangle{ev.rect_x, ev.rect_y, ev.rect_w, ev.rect_h});
}

uint32_t FXAppCore::registerDragType(const FXString& name) {
    if (!displayOpen_) {
        fxerror("%s::registerDragType: Should open display first.\n", app_->getClassName());
    }
    for (uint32_t type = 0; type < dragTypeCount_; ++type) {
        if (dragTypes_[type] == name) {
            return type;
        }
    }
    if (dragTypeCount_ > 127) {
        return 0;
    }
    dragTypes_[dragTypeCount_] = name;
    return dragTypeCount_++;
}

FXString FXAppCore::getDragTypeName(uint32_t type) const {
    if (!displayOpen_) {
        fxerror("%s::getDragTypeName: Should open display first.\n", app_->getClassName());
    }
    return type < dragTypeCount_ ? dragTypes_[type] : dragTypes_[0];
}

void FXAppCore::clearExchange(uint32_t origin) {
    delete[] exchange_[origin].types;
    exchange_[origin] = Exchange{};
}

void FXAppCore::setOwner(uint32_t origin, FXWindow* window, const uint32_t* types, uint32_t count) {
    clearExchange(origin);
    exchange_[origin].owner = window;
    if (count > 0) {
        exchange_[origin].types = new uint32_t[count];
        std::memcpy(exchange_[origin].types, types, count * sizeof(uint32_t));
        exchange_[origin].count = count;
    }
}

bool FXAppCore::getData(uint32_t origin, FXWindow*, uint32_t type, uint8_t*& data, uint32_t& size) {
    static constexpr uint32_t kRequests[] = {SEL_SELECTION_REQUEST, SEL_CLIPBOARD_REQUEST,
                                             SEL_DRAG_AND_DROP_REQUEST};
    data = nullptr;
    size = 0;
    FXWindow* owner = exchange_[origin].owner;
    if (owner == nullptr) {
        return false;
    }
    event_record_.type = kRequests[origin];
    event_record_.target = type;
    delete[] exchangeData_;
    exchangeData_ = nullptr;
    exchangeSize_ = 0;
    owner->handle(app_, FXSEL(kRequests[origin], 0), &event_record_);
    data = exchangeData_;
    size = exchangeSize_;
    exchangeData_ = nullptr;
    exchangeSize_ = 0;
    return data != nullptr;
}

void FXAppCore::setData(uint32_t, FXWindow*, uint32_t, uint8_t* data, uint32_t size) {
    delete[] exchangeData_;
    exchangeData_ = data;
    exchangeSize_ = size;
}

bool FXAppCore::getTypes(uint32_t origin, FXWindow*, uint32_t*& types, uint32_t& count) const {
    types = nullptr;
    count = 0;
    const Exchange& exchange = exchange_[origin];
    if (exchange.owner == nullptr) {
        return false;
    }
    count = exchange.count;
    if (count > 0) {
        types = new uint32_t[count];
        std::memcpy(types, exchange.types, count * sizeof(uint32_t));
    }
    return true;
}
