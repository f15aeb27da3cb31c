// The thread bridge of FXQuelmarApp: the GUI lock, posted chores, asynchronous and locked calls,
// and worker calls that run on pooled threads while the GUI thread keeps handling events.
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "graphics/display/gr_display.h"
#include "graphics/event/gr_wake_up.h"
#include "processor/listener/listener.h"
#include "processor/thread/thread.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_error.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_app_errors.h"

namespace {

constexpr int kForeignLoopPollMilliseconds = 5;

// The parameter of chore 8: a function the GUI thread runs.
struct _tagExecuteAsyncChore : FXQuelmarApp::choreParam {
    FXQuelmarApp::Function function = nullptr;
    void* argument = nullptr;
    Common::Event* event = nullptr;
};

}  // namespace

// Lives on the GUI thread's stack during runInWorker; the worker writes result, error and
// exception, then done, and touches the record no more.
struct FXQuelmarApp::WorkerCall {
    Function function = nullptr;
    void* argument = nullptr;
    std::atomic<int32_t> done{0};
    FXQuelmarApp* application = nullptr;
    Common::Error error;
    std::exception_ptr exception;
    int32_t result = 0;
};

void FXQuelmarApp::lock() {
    GrLock();
}

void FXQuelmarApp::unlock(bool wake) {
    GrUnlock(wake);
}

bool FXQuelmarApp::isGuiThread() const {
    return std::this_thread::get_id() == guiThread_;
}

void FXQuelmarApp::wakeGui() {
    if (isInitialized()) {
        GrPostWakeUp();
    }
}

void FXQuelmarApp::postChore(FXObject* target, uint32_t id, choreParam* param, void* data,
                             bool replace) {
    {
        Common::MutexLock guard(choreMutex_);
        if (replace) {
            removePostedChores(target, id);
        }
        postedChores_.push_back(PostedChore{target, id, param, data});
    }
    wakeGui();
}

void FXQuelmarApp::dropChores(std::list<PostedChore>& chores, FXObject* target, uint32_t id) {
    for (auto chore = chores.begin(); chore != chores.end();) {
        if (chore->target == target && (id == 0 || chore->id == id)) {
            delete chore->param;
            chore = chores.erase(chore);
        } else {
            ++chore;
        }
    }
}

void FXQuelmarApp::removePostedChores(FXObject* target, uint32_t id) {
    Common::MutexLock guard(choreMutex_);
    dropChores(postedChores_, target, id);
    dropChores(declinedChores_, target, id);
    // A window that goes while chores are parked (during a password dialog) must not get them
    // once they are resumed.
    dropChores(parkedChores_, target, id);
}

size_t FXQuelmarApp::postedChoreCount() const {
    Common::MutexLock guard(choreMutex_);
    return postedChores_.size() + declinedChores_.size() + parkedChores_.size();
}

bool FXQuelmarApp::hasIdleWork() {
    if (!isGuiThread() && foreignLoops_.load() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kForeignLoopPollMilliseconds));
        return true;
    }
    const bool idle = FXApp::hasIdleWork();
    if (!idle) {
        // The loop is about to wait for input or a wake-up: the chores declined so far may try
        // again after it.
        Common::MutexLock guard(choreMutex_);
        declinedDue_ = !declinedChores_.empty();
    }
    return idle;
}

int32_t FXQuelmarApp::handleChore() {
    PostedChore chore;
    {
        Common::MutexLock guard(choreMutex_);
        if (declinedDue_) {
            postedChores_.splice(postedChores_.end(), declinedChores_);
            declinedDue_ = false;
        }
        if (postedChores_.empty()) {
            return FXApp::handleChore();
        }
        chore = postedChores_.front();
        postedChores_.pop_front();
    }
    const FXSelector selector = FXSEL(SEL_CHORE, chore.id & 0xFFFF);
    if (chore.target->getMetaClass()->search(selector) == nullptr) {
        fxtracef(100, "%s: chore %u for a %s that has no handler for it, dropped\n", getClassName(),
                 chore.id & 0xFFFF, chore.target->getClassName());
        delete chore.param;
        return 1;
    }
    void* argument = chore.param != nullptr ? static_cast<void*>(chore.param) : chore.data;
    if (chore.target->handle(this, selector, argument) != 0) {
        delete chore.param;
        return 1;
    }
    // Declined: kept, parameter and all, for a pass after the loop waited (hasIdleWork).
    Common::MutexLock guard(choreMutex_);
    declinedChores_.push_back(chore);
    return 1;
}

bool FXQuelmarApp::peekEvent() {
    if (FXApp::peekEvent()) {
        return true;
    }
    Common::MutexLock guard(choreMutex_);
    return !postedChores_.empty();
}

bool FXQuelmarApp::pumpEvents(FXWindow* window) {
    if (isGuiThread()) {
        return runWhileEvents(window);
    }
    wakeGui();
    return false;
}

void FXQuelmarApp::suspend() {
    FXApp::suspend();
    Common::MutexLock guard(choreMutex_);
    // A nested suspension keeps what was parked by the outer one.
    parkedChores_.splice(parkedChores_.end(), declinedChores_);
    parkedChores_.splice(parkedChores_.end(), postedChores_);
    declinedDue_ = false;
}

void FXQuelmarApp::resume() {
    {
        Common::MutexLock guard(choreMutex_);
        postedChores_.splice(postedChores_.end(), parkedChores_);
    }
    FXApp::resume();
    wakeGui();
}

bool FXQuelmarApp::executeAsync(Function function, void* argument) {
    auto* record = new _tagExecuteAsyncChore;
    record->function = function;
    record->argument = argument;
    postChore(this, ID_EXECUTE_CHORE, record, nullptr, false);
    return true;
}

int32_t FXQuelmarApp::onChoreExecute(FXObject*, FXSelector, void* argument) {
    auto* record = static_cast<_tagExecuteAsyncChore*>(static_cast<choreParam*>(argument));
    if (record != nullptr && record->function != nullptr) {
        (void)record->function(record->argument);
        if (record->event != nullptr) {
            record->event->Set();
        }
    }
    return 1;
}

int32_t FXQuelmarApp::callLocked(Function function, void* argument) {
    // Released through unlock in every case; the last release wakes the GUI thread.
    struct Held {
        FXQuelmarApp* app;
        explicit Held(FXQuelmarApp* held) : app(held) {
            app->lock();
            app->lock();
        }
        ~Held() {
            app->unlock(false);
            app->unlock(true);
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    } held(this);
    return function(argument);
}

int32_t FXQuelmarApp::workerCall(void* argument) {
    auto* record = static_cast<WorkerCall*>(argument);
    FXQuelmarApp* application = record->application;
    try {
        record->result = record->function(record->argument);
    } catch (const Common::Error& error) {
        record->error = error;
    } catch (...) {
        record->exception = std::current_exception();
    }
    // The record, and the application with it, belong to the GUI thread once done is set: the
    // call may return and the application go at once, so nothing of either is touched after it.
    const bool wake = application->isInitialized();
    record->done.store(1, std::memory_order_release);
    if (wake) {
        GrPostWakeUp();
    }
    return 0;
}

FXQuelmarApp::Worker FXQuelmarApp::takeWorker() {
    if (!idleWorkers_.empty()) {
        Worker worker = std::move(idleWorkers_.back());
        idleWorkers_.pop_back();
        return worker;
    }
    Worker worker;
    worker.thread.reset(Processor::Thread::Create(false));
    worker.listener = Processor::MakeObject<Processor::Listener>();
    if (!worker.thread ||
        !worker.thread->Start(&Processor::Listener::WorkerLoop, worker.listener.Get())) {
        worker.listener->Close();
        worker.thread.reset();
        throw Common::Error(kFXQWorkerStartTag, kFXQWorkerStartCode);
    }
    return worker;
}

void FXQuelmarApp::stopWorker(Worker& worker) {
    if (worker.listener) {
        worker.listener->Close();
    }
    // Deleting the thread object joins the thread, whose loop ends once its queue is empty.
    worker.thread.reset();
    worker.listener = nullptr;
}

int32_t FXQuelmarApp::runInWorker(Function function, void* argument) {
    int32_t waitCount = 0;
    const bool waiting = (lastProgressMask_ & 0x8000) != 0;
    if (waiting) {
        waitCount = beginWaitLocked();
        if (!refreshTimer_) {
            refreshTimer_ = addTimeout(kRefreshMilliseconds, this, ID_REFRESH_TIMER);
        }
    }
    // Leaves the wait state this call entered, however the call ends.
    const auto endWaiting = [&] {
        if (!waiting) {
            return;
        }
        if (refreshTimer_) {
            removeRefreshTimer();
        } else {
            (void)endWaitCursor(0);
        }
        (void)endWaitLocked(waitCount);
    };

    WorkerCall record;
    record.function = function;
    record.argument = argument;
    record.application = this;
    try {
        busyWorkers_.push_back(takeWorker());
    } catch (...) {
        endWaiting();
        throw;
    }
    if (!busyWorkers_.back().listener->Post(&FXQuelmarApp::workerCall, &record)) {
        Worker refused = std::move(busyWorkers_.back());
        busyWorkers_.pop_back();
        stopWorker(refused);
        endWaiting();
        throw Common::Error(kFXQWorkerRefusedTag, kFXQWorkerRefusedCode);
    }
    // Events, timers and chores go on; a handler's exception other than the errors the error
    // dialog shows waits until the worker has finished with the record.
    std::exception_ptr handlerException;
    while (record.done.load(std::memory_order_acquire) == 0) {
        try {
            runOneEvent();
        } catch (...) {
            if (!handlerException) {
                handlerException = std::current_exception();
            }
        }
    }
    Worker worker = std::move(busyWorkers_.back());
    busyWorkers_.pop_back();
    // Views that put their refresh off while the worker ran take it in the next update pass.
    core()->requestRefresh();
    if (idleWorkers_.size() < kIdleWorkers) {
        idleWorkers_.push_back(std::move(worker));
    } else {
        stopWorker(worker);
    }
    endWaiting();
    if (handlerException) {
        std::rethrow_exception(handlerException);
    }
    if (record.error.GetCode() != 0) {
        throw Common::Error(record.error);
    }
    if (record.exception) {
        std::rethrow_exception(record.exception);
    }
    return record.result;
}
