// The display side of the application core: opening the graphics layer with its fallbacks,
// the screen mode, the theme chosen for it, and the shutdown step of fatal errors.
#include <csignal>

#include "graphics/display/gr_display.h"
#include "graphics/event/gr_event.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_error.h"

namespace {

std::atomic<FXPaintEntry> gPaintEntry{FXPaintEntry::kDrawDefault};

// Hands every event of the graphics layer to the application's dispatcher.
void DispatchHook(const GrEvent& event) {
    if (FXAppCore* core = FXAppCore::instance()) {
        (void)core->getApp()->dispatchEvent(event);
    }
}

// Before a fatal message: the console comes back. It never waits: when another thread holds
// the GUI lock (a worker in the middle of its drawing), the console is restored the crash
// report's way, without the lock, and the display is left as it is.
void RestoreConsole() {
    std::recursive_mutex& lock = GrGuiLock();
    if (lock.try_lock()) {
        GrCloseDisplay();
        lock.unlock();
        return;
    }
    if (GrKeyboard* keyboard = GrProgramKeyboard()) {
        keyboard->restoreConsoleFromSignal();
    }
}

}  // namespace

FXPaintEntry fxpaintentry() {
    return gPaintEntry.load();
}

FXAppMakers& fxappmakers() {
    static FXAppMakers makers;
    return makers;
}

bool FXAppCore::openDisplay() {
    if (displayOpen_) {
        return true;
    }
    // The graphics layer takes the mode the framebuffer is in; the modes here are what is
    // asked for, and the record takes what the display reports.
    const FXScreenMode tries[] = {mode_, {640, 480, 8, mode_.flags}, {640, 480, 4, mode_.flags}};
    const FXScreenMode* last = nullptr;
    for (const FXScreenMode& mode : tries) {
        last = &mode;
        int32_t width = 0;
        int32_t height = 0;
        int32_t depth = 0;
        if (GrOpenDisplay(width, height, depth)) {
            mode_ = FXScreenMode{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 static_cast<uint32_t>(depth), mode.flags};
            graphicsStarted_ = true;
            break;
        }
    }
    if (!graphicsStarted_) {
        fxwarning("%s: unable to set video mode %ux%ux%u\n", app_->getClassName(), last->width,
                  last->height, last->depth);
        return false;
    }
    fxsetshutdownstep(&RestoreConsole);
    GrSetEventHook(&DispatchHook);
    applyScreenMode();
    addSignal(SIGWINCH, this, 0, false, 0);
    displayOpen_ = true;
    return true;
}

void FXAppCore::closeDisplay() {
    if (!graphicsStarted_) {
        return;
    }
    if (signals_ != nullptr && signals_[SIGWINCH].installed && signals_[SIGWINCH].target == this) {
        removeSignal(SIGWINCH);
    }
    // The shutdown step goes with the display, unless someone replaced it meanwhile.
    const FXShutdownStep current = fxsetshutdownstep(nullptr);
    if (current != &RestoreConsole) {
        (void)fxsetshutdownstep(current);
    }
    GrCloseDisplay();
    graphicsStarted_ = false;
    displayOpen_ = false;
}

bool FXAppCore::setScreenMode(const FXScreenMode& mode) {
    const FXScreenMode old = mode_;
    mode_ = mode;
    const auto width = static_cast<int32_t>(mode.width);
    const auto height = static_cast<int32_t>(mode.height);
    const auto depth = static_cast<int32_t>(mode.depth);
    if (!GrChangeVideoMode(&width, &height, &depth)) {
        mode_ = old;
        return false;
    }
    applyScreenMode();
    return true;
}

void FXAppCore::applyScreenMode() {
    if (displayOpen_ && theme_ != nullptr) {
        theme_->destroy();
    }
    if (displayOpen_) {
        (void)app_->beginWaitCursor(1);
    }
    // The theme for the mode: the skinned look for theme number 1, or for theme number 0 at a
    // depth of 9 bits or more; otherwise the plain look.
    delete theme_;
    theme_ = nullptr;
    const bool themed = themeNumber_ == 1 || (themeNumber_ == 0 && mode_.depth >= 9);
    if (themed && fxappmakers().themedLook != nullptr) {
        theme_ = fxappmakers().themedLook(app_);
    }
    if (theme_ == nullptr) {
        theme_ = new FXTheme;
    }
    gPaintEntry.store(themed ? FXPaintEntry::kDraw : FXPaintEntry::kDrawDefault);
    if (displayOpen_) {
        theme_->create();
    }
    app_->resources().pushChange(3, 0, 0, 0);
    if (root_ != nullptr) {
        root_->handle(app_, FXSEL(SEL_DISPLAY_CHANGED, 0), &mode_);
    }
    app_->reloadDefaults();
    if (root_ != nullptr) {
        root_->resize(static_cast<int32_t>(mode_.width), static_cast<int32_t>(mode_.height));
    }
    if (displayOpen_) {
        (void)app_->endWaitCursor(0);
    }
}

// The terminal's size changed: the bell, then the current mode once more (the framebuffer's
// mode is the only one the display has).
int32_t FXAppCore::onSignal(FXObject*, FXSelector, void*) {
    app_->beep();
    const FXScreenMode current = mode_;
    if (!setScreenMode(current)) {
        fxerror("Error: Failed to synchronize with video mode!\n");
    }
    return 1;
}
