/*
 * Runs a task on its own thread and hands its results to a window. FXQThreadControl::start
 * detaches the old manager, makes a new one and calls its start, which passes a Launch record to
 * run on the new thread. From there the task reaches the window through postResult and getBrowser,
 * which both read it under the proxy's lock. The two static counters are shared by all managers.
 */
#include "widgetlib/filebrowser/fxq_task_manager.h"

#include <new>

#include "processor/thread/thread.h"
#include "toolkit/app/fx_window.h"

std::atomic<int32_t> _taskManager::live_{0};
std::atomic<int32_t> _taskManager::running_{0};

namespace {

struct Launch {
    _taskManager* manager;
    _taskManager::Task task;
    void* data;
};

}  // namespace

_taskManager::_taskManager(FXWindow* window) : FXQThreadManager(window) {
    live_.fetch_add(1);
}

_taskManager::~_taskManager() {
    thread_.reset();
    live_.fetch_sub(1);
}

void* _taskManager::run(void* record) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(record));
    // Adopts the reference start took for the thread.
    Processor::ObjectRef<_taskManager> manager =
        Processor::ObjectRef<_taskManager>::Adopt(launch->manager);
    launch->task(*manager, launch->data);
    // Dropped before the count falls, so a worker that has left running_ no longer holds its
    // manager.
    manager.Reset();
    running_.fetch_sub(1);
    return nullptr;
}

bool _taskManager::start(Task task, void* data) {
    // thread_ stays set until the destructor, so a second start after a successful one returns
    // false.
    if (thread_ != nullptr || task == nullptr) {
        return false;
    }
    thread_.reset(Processor::Thread::Create(true));
    if (thread_ == nullptr) {
        return false;
    }
    auto* launch = new (std::nothrow) Launch{this, task, data};
    if (launch == nullptr) {
        return false;
    }
    // Taken before the thread starts, because run may adopt and drop this reference before Start
    // returns; a failed Start undoes both steps.
    AddRef();
    running_.fetch_add(1);
    if (!thread_->Start(&_taskManager::run, launch)) {
        running_.fetch_sub(1);
        delete launch;
        Release();
        return false;
    }
    return true;
}

bool _taskManager::postResult(uint32_t id, FXQuelmarApp::choreParam* param) {
    // The window and the alive flag are read under the proxy's mutex, which stop takes as
    // well: a stop cannot slip in between the check and the post.
    FXWindow* window = LockObject();
    const bool posted = window != nullptr && isActive();
    if (posted) {
        static_cast<FXQuelmarApp*>(window->getApp())->postChore(window, id, param, nullptr, false);
    }
    UnlockObject();
    return posted;
}

Processor::ObjectRef<FXQBrowser> _taskManager::getBrowser() {
    Processor::ObjectRef<FXQBrowser> browser;
    FXWindow* window = LockObject();
    if (auto* owner = dynamic_cast<FXQTaskOwner*>(window); owner != nullptr) {
        // Counted while the lock is still held, so the browser outlives a detach that follows.
        browser = Processor::ObjectRef<FXQBrowser>(owner->getTaskBrowser());
    }
    UnlockObject();
    return browser;
}

bool FXQThreadControl::start(FXWindow* window, _taskManager::Task task, void* data) {
    // The old task is cut off first, so if the new one fails to start, none is held and running()
    // is false.
    stop();
    Processor::ObjectRef<_taskManager> manager = Processor::MakeObject<_taskManager>(window);
    if (!manager->start(task, data)) {
        manager->detach();
        return false;
    }
    manager_ = std::move(manager);
    return true;
}

void FXQThreadControl::stop() {
    if (manager_) {
        manager_->detach();
        manager_.Reset();
    }
}
