// The wait state of FXQuelmarApp: the wait window (splash picture before the main loop, a
// progress dialog afterwards) shown modally while the program works, the refresh timer that
// brings it up during a long worker call, progress records applied by their change mask, and a
// nested modal window that suspends all of it while it runs.
#include "common/catalog/load_resource.h"
#include "common/catalog/message_catalog.h"
#include "processor/commit/progress_state.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_window.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_app_progress.h"
#include "widgetlib/app/fxq_dialogs.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {

namespace Mask {
constexpr uint32_t kText = 0x1;
constexpr uint32_t kPosition = 0x2;
constexpr uint32_t kTitle = 0x4;
constexpr uint32_t kKeepBar = 0x40;
constexpr uint32_t kNoShow = 0x80;
constexpr uint32_t kShow = 0x100;
constexpr uint32_t kNoPump = 0x200;
constexpr uint32_t kQuiet = 0x2000;
constexpr uint32_t kAdd = 0x4000;
constexpr uint32_t kWorkerWait = 0x8000;
// Value A is the wait window's icon.
constexpr uint32_t kIcon = 0x10000;
constexpr uint32_t kAnimation = 0x20000;
constexpr uint32_t kValueC = 0x40000;
constexpr uint32_t kValueD = 0x80000;
}  // namespace Mask

constexpr uint32_t kWaitTitleMessage = 230;
constexpr uint32_t kSplashOptions = 0x1000000;
constexpr uint32_t kProgressOptions = 0x20220000;

FXString WaitTitle() {
    return FXString(catalog_message(kWaitTitleMessage));
}

}  // namespace

bool FXQuelmarAppProgress::Update(const Processor::ProgressInfo& info) {
    FXQuelmarApp* application = application_.load();
    if (application == nullptr) {
        return false;
    }
    // The application gets a record of its own, which nothing it calls can change under it.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const Processor::ProgressInfo copy = info;
    return application->updateProgress(copy);
}

FXWindow* FXQuelmarApp::showSplash() {
    size_t length = 0;
    std::unique_ptr<uint8_t[]> bytes = load_resource("splash.png", &length);
    if (!bytes || length > UINT32_MAX || fxqdialogmakers().splashDialog == nullptr) {
        return createProgressDialog();
    }
    auto* image = new FXPNGImage(this, bytes.get(), static_cast<uint32_t>(length), 0x18, 1, 1);
    bytes.reset();
    FXQWaitDialog dialog =
        fxqdialogmakers().splashDialog(this, activeOwner(), WaitTitle(), image, kSplashOptions);
    return dialog.window;
}

FXWindow* FXQuelmarApp::createProgressDialog() {
    if (fxqdialogmakers().progressDialog == nullptr) {
        return nullptr;
    }
    FXQWaitDialog dialog = fxqdialogmakers().progressDialog(this, activeOwner(), WaitTitle(),
                                                            kProgressOptions, 0, 0, 250, 0);
    return dialog.window;
}

void FXQuelmarApp::createWaitWindow() {
    waitWindow_ = running_ ? createProgressDialog() : showSplash();
}

int32_t FXQuelmarApp::beginWait(int32_t count, FXWindow* window) {
    if ((lastProgressMask_ & Mask::kQuiet) != 0) {
        if (window != nullptr) {
            window->destroy();
            delete window;
        }
        return 0;
    }
    if (count == 0 && window == nullptr) {
        return 0;
    }
    if (waitCount_ == 0) {
        if (window != nullptr) {
            // A wait window that a progress record made outside the wait state gives way to the
            // one handed in, instead of being lost on the screen.
            if (waitWindow_ != nullptr && waitWindow_ != window) {
                removeRefreshTimer();
                (void)core()->popModal(waitWindow_, false, false);
                deleteWaitWindow();
            }
            waitWindow_ = window;
        } else if (waitWindow_ == nullptr) {
            createWaitWindow();
        }
    }
    // The wait window's modal state goes on top. When it is on top already it stays as it is:
    // a loop pumped for a progress record runs on that very state, and a nested wait (a
    // handler of that loop) must not free it under the loop.
    if (waitWindow_ != nullptr && count != 0 &&
        (core()->getModalWindow() != waitWindow_ || core()->getModality() != 1)) {
        (void)core()->popModal(waitWindow_, false, false);
        core()->pushModal(waitWindow_);
    }
    waitCount_ += count;
    return waitCount_;
}

int32_t FXQuelmarApp::endWait(int32_t force, FXWindow*& window) {
    const int32_t result = waitCount_;
    window = nullptr;
    if (force != 0) {
        waitCount_ = force;
    }
    if (waitCount_ > 0) {
        --waitCount_;
    }
    if (waitCount_ != 0 || waitWindow_ == nullptr) {
        return result;
    }
    (void)core()->popModal(waitWindow_, waitWindow_->shown(), true);
    removeRefreshTimer();
    lastProgressMask_ &= ~Mask::kWorkerWait;
    window = waitWindow_;
    waitWindow_ = nullptr;
    return result;
}

int32_t FXQuelmarApp::endWaitAndClose(int32_t count) {
    FXWindow* window = nullptr;
    const int32_t result = endWait(count, window);
    if (window != nullptr) {
        window->destroy();
        delete window;
    }
    return result;
}

int32_t FXQuelmarApp::beginWaitLocked() {
    return callLockedMember(this, &FXQuelmarApp::beginWait, 1, static_cast<FXWindow*>(nullptr));
}

int32_t FXQuelmarApp::endWaitLocked(int32_t count) {
    return callLockedMember(this, &FXQuelmarApp::endWaitAndClose, count);
}

int32_t FXQuelmarApp::onRefreshTimeout(FXObject*, FXSelector, void*) {
    refreshTimer_ = FXTimer{};
    (void)beginWaitCursor(1);
    Processor::ProgressInfo info;
    info.mask = Mask::kShow;
    (void)updateProgress(info);
    return 1;
}

bool FXQuelmarApp::updateProgress(const Processor::ProgressInfo& info) {
    const bool result = callLockedMember(this, &FXQuelmarApp::applyProgressInGui, info);
    if ((info.mask & Mask::kNoPump) == 0) {
        if (isGuiThread()) {
            (void)runWhileEvents(nullptr);
        } else {
            wakeGui();
        }
    }
    return result;
}

bool FXQuelmarApp::applyProgressInGui(const Processor::ProgressInfo& info) {
    if (waitWindow_ == nullptr) {
        createWaitWindow();
    }
    const uint32_t mask = info.mask;
    const uint32_t last = lastProgressMask_;
    const bool show = !((mask & Mask::kQuiet) != 0 ||
                        ((mask & Mask::kNoShow) != 0 && (last & Mask::kShow) == 0) ||
                        ((mask & Mask::kShow) != 0 && (last & Mask::kQuiet) != 0) ||
                        ((mask & Mask::kAdd) != 0 && (last & Mask::kQuiet) != 0));
    if (waitWindow_ != nullptr && fxqdialogmakers().progressView != nullptr) {
        applyProgressTo(fxqdialogmakers().progressView(waitWindow_), waitWindow_, info, show);
    }
    if ((mask & (Mask::kShow | Mask::kAdd)) == 0) {
        lastProgressMask_ = 0;
    }
    lastProgressMask_ |= mask;
    return true;
}

void FXQuelmarApp::applyProgressTo(FXQProgressBase* view, FXWindow* window,
                                   const Processor::ProgressInfo& info, bool show) {
    const uint32_t mask = info.mask;
    if (view != nullptr) {
        if ((mask & Mask::kTitle) != 0) {
            view->setTitle(fxqToFXString(info.title));
        }
        if ((mask & Mask::kText) != 0) {
            view->setText(fxqToFXString(info.statusText));
        }
        if ((mask & (Mask::kPosition | Mask::kKeepBar)) == 0) {
            view->hideProgress();
        } else if ((mask & Mask::kPosition) != 0) {
            view->setProgress(info.percent);
        }
        if ((mask & Mask::kIcon) != 0) {
            view->setIcon(reinterpret_cast<FXIcon*>(info.valueA));
        } else if ((mask & Mask::kAnimation) != 0) {
            view->setAnimation(reinterpret_cast<FXImage*>(info.valueB),
                               (mask & Mask::kValueC) != 0 ? info.valueC : 0,
                               (mask & Mask::kValueD) != 0 ? info.valueD : 0);
        }
    }
    if (show && window != nullptr) {
        window->create();
        window->show();
    }
}

int32_t FXQuelmarApp::runModalFor(FXWindow* window) {
    if (core()->getActiveWindow() == window) {
        return FXApp::runModalFor(window);
    }
    // Whether the refresh timer runs is taken before the wait state is left, which removes it.
    const bool hadTimer = static_cast<bool>(refreshTimer_);
    FXWindow* wait = nullptr;
    const int32_t saved = endWait(1, wait);
    const bool wasShown = wait != nullptr && wait->shown();
    if (wasShown) {
        wait->hide();
    }
    // The wait cursor is suspended while the window runs; one that never came up is left alone
    // (the toolkit takes ending a cursor it never made for a fault).
    const bool cursorShown = waitCursorShown();
    const int32_t cursor = cursorShown ? endWaitCursor(2) : 0;
    FXObject* timerTarget = this;
    const uint32_t timerId = ID_REFRESH_TIMER;
    removeRefreshTimer();
    // The wait state comes back also when the modal loop ends with an exception.
    struct Restore {
        FXQuelmarApp* app;
        bool cursorShown;
        int32_t cursor;
        int32_t saved;
        FXWindow* wait;
        bool wasShown;
        bool hadTimer;
        FXObject* timerTarget;
        uint32_t timerId;
        ~Restore() {
            if (cursorShown) {
                (void)app->beginWaitCursor(cursor);
            }
            (void)app->beginWait(saved, wait);
            if (wasShown && wait != nullptr && app->waitWindow_ == wait) {
                wait->show();
            }
            if (hadTimer) {
                app->refreshTimer_ = app->addTimeout(kRefreshMilliseconds, timerTarget, timerId);
            }
        }
    } restore{this, cursorShown, cursor, saved, wait, wasShown, hadTimer, timerTarget, timerId};
    return FXApp::runModalFor(window);
}
