// FXWindow's handlers of pointer crossings, focus changes, the surface's end, help and the
// update queries of its show commands.
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_error.h"

namespace {

// Mouse buttons and the two modifiers that keep a tip from showing.
constexpr uint32_t kNoTipState = 0x385;

}  // namespace

int32_t FXWindow::onMotion(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXWindow::onEnter(FXObject*, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr || event->code != 1) {
        getApp()->core()->setCursorWindow(this);
        if (event == nullptr || (event->state & kNoTipState) == 0) {
            flags_ |= FLAG_TIP;
        }
        flags_ |= FLAG_HELP;
    }
    if (isEnabled()) {
        (void)forward(selector, argument);
    }
    return 1;
}

int32_t FXWindow::onLeave(FXObject*, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr || event->code != 2) {
        flags_ &= ~(FLAG_TIP | FLAG_HELP);
        getApp()->core()->setCursorWindow(parent_);
    }
    if (isEnabled()) {
        (void)forward(selector, argument);
    }
    return 1;
}

int32_t FXWindow::onDestroy(FXObject*, FXSelector, void*) {
    FXAppCore* core = getApp()->core();
    if (core->getGrabWindow() == this) {
        core->setGrabWindow(nullptr);
    }
    if (core->getPopupWindow() == this) {
        core->setPopupWindow(nullptr);
    }
    flags_ &= ~FLAG_FOCUSED;
    xid_ = nullptr;
    return 1;
}

namespace {

// The focus message goes down to the focus child; without one, the shell's default window
// (when it is another window) hears that it is no longer the focus.
void PassFocus(FXWindow* window, uint32_t type) {
    if (FXWindow* child = window->getFocusChild()) {
        (void)child->handle(child, FXSEL(type, 0), nullptr);
        return;
    }
    FXWindow* shell = window->getShell();
    FXWindow* fallback = shell != nullptr ? shell->findDefault() : nullptr;
    if (fallback != nullptr && fallback != window) {
        (void)fallback->handle(nullptr, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
    }
}

}  // namespace

int32_t FXWindow::onFocusIn(FXObject*, FXSelector selector, void* argument) {
    flags_ |= FLAG_FOCUSED;
    PassFocus(this, SEL_FOCUS_IN);
    (void)forward(selector, argument);
    return 1;
}

int32_t FXWindow::onFocusOut(FXObject*, FXSelector selector, void* argument) {
    flags_ &= ~FLAG_FOCUSED;
    PassFocus(this, SEL_FOCUS_OUT);
    (void)forward(selector, argument);
    return 1;
}

int32_t FXWindow::onCmdGetShellTopic(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXWindow::onCmdGetHelpTopic(FXObject*, FXSelector, void*) {
    return static_cast<int32_t>(getHelpTopic(this));
}

int32_t FXWindow::onCmdContextMenu(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXWindow::onCmdContextHelp(FXObject* sender, FXSelector selector, void* argument) {
    const auto topic = static_cast<uint32_t>(handle(this, FXSEL(SEL_COMMAND, 33), nullptr));
    if (topic == 0) {
        return parent_ != nullptr && parent_->handle(sender, selector, argument) != 0 ? 1 : 0;
    }
    int32_t x = 0;
    int32_t y = 0;
    screenOrigin(x, y);
    FXHelpRequest request;
    request.kind = 3;
    request.shell = getShell();
    request.x = static_cast<int16_t>(x);
    request.y = static_cast<int16_t>(y);
    request.windowTopic = topic;
    (void)getApp()->showHelp(&request);
    return 1;
}

int32_t FXWindow::onChgRefresh(FXObject*, FXSelector, void* argument) {
    pending_ |= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
    return 0;
}

int32_t FXWindow::onUpdToggleShown(FXObject* sender, FXSelector, void*) {
    (void)sender->handle(this, FXSEL(SEL_COMMAND, ID_ENABLE), nullptr);
    (void)sender->handle(this, FXSEL(SEL_COMMAND, 19),
                         reinterpret_cast<void*>(static_cast<uintptr_t>(shown() ? 1 : 0)));
    return 1;
}

int32_t FXWindow::onUpdShowEnable(FXObject* sender, FXSelector, void*) {
    (void)sender->handle(this, FXSEL(SEL_COMMAND, ID_ENABLE), nullptr);
    (void)sender->handle(this, FXSEL(SEL_COMMAND, ID_SHOW), nullptr);
    return 1;
}

bool FXWindow::inquireDNDTypes(uint32_t origin, uint32_t*& types, uint32_t& count) const {
    types = nullptr;
    count = 0;
    if (origin > 2) {
        return false;
    }
    return getApp()->core()->getTypes(origin, const_cast<FXWindow*>(this), types, count);
}

bool FXWindow::offeredDNDType(uint32_t origin, uint32_t type) const {
    if (surface() == nullptr) {
        fxerror("%s::offeredDNDType: window has not yet been created.\n", getClassName());
    }
    uint32_t* types = nullptr;
    uint32_t count = 0;
    bool offered = false;
    if (inquireDNDTypes(origin, types, count)) {
        for (uint32_t i = 0; i < count && !offered; ++i) {
            offered = types[i] == type;
        }
    }
    delete[] types;
    return offered;
}

int32_t FXWindow::onUngrabbed(FXObject*, FXSelector selector, void* argument) {
    (void)forward(selector, argument);
    return 1;
}
