// The background tasks of the file dialog's widgets: a widget runs one lookup at a time on a
// worker thread of its own and gets the result back in the GUI thread as a chore.
//
// _taskManager is the FXQThreadManager of one task: every task gets a new one, so a thread that
// finishes late posts to a manager nobody listens to any more. FXQThreadControl is the widget's
// holder of its current task; stopping makes the results undeliverable (and never waits for
// the thread), and the thread keeps its manager alive by its own reference until it returns.
//
// What a worker may touch: the browser's calls that are allowed on workers (item lookups,
// createIterator) on item copies and directory objects of its own. Whatever the GUI thread
// changes (the field's text, the current folder, the filters) is copied into the task's data
// under the GUI lock before the worker uses it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "processor/interface/ref_object.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_thread_manager.h"
#include "widgetlib/browser/fxq_browser.h"

namespace Processor {
class Thread;
}

// A window that runs tasks on the browser it shows.
class FXQTaskOwner {
public:
    virtual FXQBrowser* getTaskBrowser() const = 0;

protected:
    ~FXQTaskOwner() = default;
};

class _taskManager : public FXQThreadManager {  // NOLINT(clang-diagnostic-reserved-identifier)
public:
    // The task body; it runs on the task's thread and owns the data.
    using Task = void (*)(_taskManager& manager, void* data);

    // The window must be an FXQTaskOwner for getBrowser to answer.
    explicit _taskManager(FXWindow* window);

    // Runs the task with the data on a new detached thread, which holds a reference to the
    // manager while it runs. False (the data left to the caller) when a thread was started
    // before or none could be made.
    bool start(Task task, void* data);
    // Posts the parameter to the window as chore `id` while the window is there and the task
    // alive; false otherwise, and the caller deletes the parameter.
    bool postResult(uint32_t id, FXQuelmarApp::choreParam* param);
    // A counted reference to the window's browser, or null once the window is gone.
    Processor::ObjectRef<FXQBrowser> getBrowser();
    // Whether the task's result can still be delivered.
    bool alive() const { return isActive(); }

    // Managers now alive, with their threads' references; for tests.
    static int32_t liveCount() { return live_.load(); }
    // Task threads now running; for tests.
    static int32_t runningCount() { return running_.load(); }

protected:
    ~_taskManager() override;

private:
    static void* run(void* record);

    std::unique_ptr<Processor::Thread> thread_;
    static std::atomic<int32_t> live_;
    static std::atomic<int32_t> running_;
};

class FXQThreadControl {
public:
    FXQThreadControl() = default;
    ~FXQThreadControl() { stop(); }
    FXQThreadControl(const FXQThreadControl&) = delete;
    FXQThreadControl& operator=(const FXQThreadControl&) = delete;

    // Stops the task held (if any) and starts a new one for the window; false when the thread
    // could not be started (the data is then the caller's).
    bool start(FXWindow* window, _taskManager::Task task, void* data);
    // The task's results are no longer delivered; the reference is dropped.
    void stop();
    bool running() const { return static_cast<bool>(manager_); }

private:
    Processor::ObjectRef<_taskManager> manager_;
};
