// FXQThreadManager: a thread-safe handle on a window for the worker threads that work for it.
// The workers post their results to the window through it; the window detaches it when it goes,
// after which posts are dropped (their parameters deleted). It is counted: the window and every
// worker hold a reference, and the last one frees it.
#pragma once

#include <cstdint>

#include "processor/thread/object_proxy.h"
#include "processor/thread/protected_object.h"
#include "processor/thread/thread.h"
#include "processor/thread/thread_safe.h"
#include "widgetlib/app/fxq_app.h"

class FXWindow;

class FXQThreadManager : public Processor::ObjectProxyBase<FXWindow>,
                         public Processor::ThreadSafe,
                         public Processor::ProtectedObject {
public:
    explicit FXQThreadManager(FXWindow* window) : Processor::ObjectProxyBase<FXWindow>(window) {}

    // Posts a chore to the window while it is attached and active; otherwise the parameter is
    // deleted. Callable from any thread.
    void post(uint32_t id, FXQuelmarApp::choreParam* param, void* data, bool replace);
    // The window goes: no post reaches it afterwards. Waits for a post in progress.
    void detach();
    bool isActive() const;

protected:
    ~FXQThreadManager() override = default;

private:
    // Written and read under the proxy's mutex, the same one post holds while it posts.
    bool active_ = true;
};

// ---- One background task per manager, and the holder a widget keeps it in. ----
// (The file-selection widgets share these: the folder preview's space calculation uses them as
// the file-name field's lookups do.)

// The manager of one task: start runs the task on a detached thread that holds a reference to
// the manager until the task returns. Every task gets a new manager, so a thread that finishes
// late posts nothing to a widget that has moved on.
class _taskManager : public FXQThreadManager {
public:
    using Task = void (*)(_taskManager& manager, void* data);

    explicit _taskManager(FXWindow* window) : FXQThreadManager(window) {}

    // Runs task(manager, data) on a new detached thread. False when this manager ran a task
    // before or the thread could not be made; the data is then the caller's still.
    bool start(Task task, void* data);

protected:
    ~_taskManager() override;

private:
    Processor::Thread* thread_ = nullptr;  // owned; made by the first start
};

// Holds the manager of a widget's running task (none while idle). Stopping never waits for
// the thread: it only makes the task's results undeliverable; the thread's own reference keeps
// the manager until the task returns.
class FXQThreadControl {
public:
    FXQThreadControl() = default;
    ~FXQThreadControl() { stop(); }
    FXQThreadControl(const FXQThreadControl&) = delete;
    FXQThreadControl& operator=(const FXQThreadControl&) = delete;

    // Makes a new manager for the window and keeps it (stopping the one held).
    _taskManager* renew(FXWindow* window);
    void stop();
    _taskManager* manager() const { return manager_.Get(); }

private:
    Processor::ObjectRef<_taskManager> manager_;
};
