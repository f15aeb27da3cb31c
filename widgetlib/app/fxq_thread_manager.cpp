#include "widgetlib/app/fxq_thread_manager.h"

#include "toolkit/app/fx_window.h"

void FXQThreadManager::post(uint32_t id, FXQuelmarApp::choreParam* param, void* data,
                            bool replace) {
    // One mutex for the window and the active flag: detach cannot slip in between the check
    // and the post.
    FXWindow* window = LockObject();
    if (window != nullptr && active_) {
        auto* application = static_cast<FXQuelmarApp*>(window->getApp());
        application->postChore(window, id, param, data, replace);
    } else {
        delete param;
    }
    UnlockObject();
}

void FXQThreadManager::detach() {
    (void)LockObject();
    active_ = false;
    DetachObject();
    UnlockObject();
}

bool FXQThreadManager::isActive() const {
    const bool attached = LockObject() != nullptr;
    const bool active = attached && active_;
    UnlockObject();
    return active;
}
