#include "widgetlib/app/fxq_thread_manager.h"

#include <memory>
#include <new>

#include "processor/thread/thread.h"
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

_taskManager::~_taskManager() {
    // Detached: deleting the object does not wait for (or touch) the thread.
    delete thread_;
}

bool _taskManager::start(Task task, void* data) {
    if (thread_ != nullptr) {
        return false;
    }
    thread_ = Processor::Thread::Create(true);
    struct Call {
        Processor::ObjectRef<_taskManager> manager;
        Task task;
        void* data;
    };
    auto* call = new (std::nothrow) Call{Processor::ObjectRef<_taskManager>(this), task, data};
    if (call == nullptr) {
        return false;
    }
    const auto entry = [](void* argument) -> void* {
        std::unique_ptr<Call> owned(static_cast<Call*>(argument));
        owned->task(*owned->manager, owned->data);
        return nullptr;
    };
    if (!thread_->Start(entry, call)) {
        delete call;
        return false;
    }
    return true;
}

_taskManager* FXQThreadControl::renew(FXWindow* window) {
    stop();
    manager_ = Processor::MakeObject<_taskManager>(window);
    return manager_.Get();
}

void FXQThreadControl::stop() {
    if (manager_) {
        manager_->detach();
        manager_ = nullptr;
    }
}
