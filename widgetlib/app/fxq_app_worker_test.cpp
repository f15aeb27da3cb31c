// Worker calls of the application: the thread pool as /proc/self/task shows it, errors and other
// exceptions carried back to the GUI thread, the GUI loop alive meanwhile (timers of the clock
// seam, the scripted mouse), the wait window of a long call, and locked calls from workers.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/testing/waiters.h"
#include "graphics/context/gr_context.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/screen/gr_display_facts.h"
#include "platform/testing/scripted_mouse.h"
#include "processor/commit/progress_state.h"
#include "toolkit/app/fx_app_core.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using Common::Testing::Eventually;
using WidgetlibTesting::QuelmarOnScreen;
using Clock = std::chrono::steady_clock;

// The threads of this process.
std::set<std::string> Tasks() {
    std::set<std::string> tasks;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return tasks;
    }
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            tasks.insert(entry->d_name);
        }
    }
    closedir(dir);
    return tasks;
}

std::string ThisTask() {
    return std::to_string(gettid());
}

class TimerTarget : public FXObject {
    FXDECLARE(TimerTarget)
public:
    int32_t onTimeout(FXObject*, FXSelector, void*) {
        fired.store(true);
        return 1;
    }
    std::atomic<bool> fired{false};
};
const FXMapEntry TimerTargetMap[] = {FXMAPFUNC(SEL_TIMEOUT, 1, TimerTarget::onTimeout)};
FXIMPLEMENT(TimerTarget, FXObject, TimerTargetMap, ARRAYNUMBER(TimerTargetMap))

TEST(FXQuelmarAppWorker, ConsecutiveCallsReuseOneThread) {
    QuelmarOnScreen screen;
    const std::set<std::string> before = Tasks();
    std::string first;
    std::string second;
    struct Call {
        std::string* task;
        static int32_t run(void* self) {
            *static_cast<Call*>(self)->task = ThisTask();
            return 42;
        }
    };
    Call one{&first};
    Call two{&second};
    EXPECT_EQ(screen.app.runInWorker(&Call::run, &one), 42);
    EXPECT_EQ(screen.app.runInWorker(&Call::run, &two), 42);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, ThisTask());
    EXPECT_EQ(before.count(first), 0u);
    EXPECT_EQ(Tasks().size(), before.size() + 1);
    EXPECT_EQ(screen.app.idleWorkerCount(), 1u);
    EXPECT_EQ(screen.app.busyWorkerCount(), 0u);
}

// Each worker call, on its worker, asks the GUI thread to start the next one and waits until it
// has finished: four calls nest.
struct Nested {
    FXQuelmarApp* app;
    int depth;
    std::set<std::string>* tasks;
    size_t* busyAtDeepest;
    size_t* tasksAtDeepest;
    std::atomic<bool> innerDone{false};

    static int32_t work(void* self) {
        auto* call = static_cast<Nested*>(self);
        call->tasks->insert(ThisTask());
        if (call->depth == 4) {
            *call->tasksAtDeepest = Tasks().size();
            return 4;
        }
        (void)call->app->executeAsync(&Nested::startInner, call);
        while (!call->innerDone.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return call->depth;
    }
    static int32_t startInner(void* self) {
        auto* call = static_cast<Nested*>(self);
        Nested inner{call->app, call->depth + 1, call->tasks, call->busyAtDeepest,
                     call->tasksAtDeepest};
        if (inner.depth == 4) {
            *call->busyAtDeepest = call->app->busyWorkerCount() + 1;
        }
        EXPECT_EQ(call->app->runInWorker(&Nested::work, &inner), inner.depth);
        call->innerDone.store(true);
        return 0;
    }
};

TEST(FXQuelmarAppWorker, FourNestedCallsUseFourThreadsAndKeepThree) {
    QuelmarOnScreen screen;
    const size_t before = Tasks().size();
    std::set<std::string> tasks;
    size_t busy = 0;
    size_t atDeepest = 0;
    Nested outer{&screen.app, 1, &tasks, &busy, &atDeepest};
    EXPECT_EQ(screen.app.runInWorker(&Nested::work, &outer), 1);
    EXPECT_EQ(tasks.size(), 4u);
    EXPECT_EQ(busy, 4u);
    EXPECT_EQ(atDeepest, before + 4);
    EXPECT_EQ(screen.app.idleWorkerCount(), 3u);
    EXPECT_EQ(Tasks().size(), before + 3);
}

TEST(FXQuelmarAppWorker, ErrorsAndExceptionsComeBackToTheGuiThread) {
    QuelmarOnScreen screen;
    const auto failing = [](void*) -> int32_t { throw Common::Error::System(ENOSPC); };
    try {
        (void)screen.app.runInWorker(failing, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), Common::kSystemErrorCode);
        EXPECT_EQ(error.GetNumberField("code"), uint64_t{ENOSPC});
    }
    const auto other = [](void*) -> int32_t { throw std::runtime_error("disk gone"); };
    EXPECT_THROW((void)screen.app.runInWorker(other, nullptr), std::runtime_error);
    // The worker survived both and serves the next call.
    EXPECT_EQ(screen.app.idleWorkerCount(), 1u);
    EXPECT_EQ(screen.app.runInWorker([](void*) { return 7; }, nullptr), 7);
    EXPECT_EQ(screen.app.idleWorkerCount(), 1u);
}

// While the worker runs, the GUI thread fires the clock seam's timers and reads the mouse.
TEST(FXQuelmarAppWorker, TheGuiLoopRunsMeanwhile) {
    QuelmarOnScreen screen;
    TimerTarget timer;
    (void)screen.app.addTimeout(100, &timer, 1);
    struct Work {
        QuelmarOnScreen* screen;
        TimerTarget* timer;
        bool timerFired = false;
        bool pointerMoved = false;
        static int32_t run(void* self) {
            auto* work = static_cast<Work*>(self);
            work->screen->clock.Advance(150);
            work->screen->app.wakeGui();
            work->timerFired = Eventually([work] { return work->timer->fired.load(); });
            EXPECT_TRUE(work->screen->display.mouse->SendPs2(0, 5, -3));
            work->pointerMoved = Eventually([] {
                int32_t x = 0;
                int32_t y = 0;
                GrMousePosition(x, y);
                return x != 32 || y != 24;
            });
            return 0;
        }
    } work{&screen, &timer};
    int32_t x = 0;
    int32_t y = 0;
    GrMousePosition(x, y);
    ASSERT_EQ(x, 32);
    ASSERT_EQ(y, 24);
    (void)screen.app.runInWorker(&Work::run, &work);
    EXPECT_TRUE(work.timerFired);
    EXPECT_TRUE(work.pointerMoved);
}

// After a record with bit 15 a call that outlasts 5000 ms of the clock brings up the wait
// window with the wait cursor; without it nothing shows.
TEST(FXQuelmarAppWorker, LongCallShowsTheWaitWindowOnlyAfterBit15) {
    for (const bool bit15 : {true, false}) {
        SCOPED_TRACE(bit15 ? "bit 15" : "no bit 15");
        QuelmarOnScreen screen;
        screen.app.setRunning(true);
        if (bit15) {
            Processor::ProgressInfo info;
            info.mask = 0x8000 | 0x80 | 0x200;
            EXPECT_TRUE(screen.app.updateProgress(info));
        }
        struct Work {
            QuelmarOnScreen* screen;
            bool shown = false;
            static int32_t run(void* self) {
                auto* work = static_cast<Work*>(self);
                work->screen->clock.Advance(4000);
                work->screen->app.wakeGui();
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                EXPECT_FALSE(work->screen->dialogs.saw("show"));
                work->screen->clock.Advance(1001);
                work->screen->app.wakeGui();
                work->shown = Eventually([work] { return work->screen->dialogs.saw("show"); },
                                         std::chrono::milliseconds(500));
                return 0;
            }
        } work{&screen};
        (void)screen.app.runInWorker(&Work::run, &work);
        EXPECT_EQ(work.shown, bit15);
        EXPECT_EQ(screen.dialogs.cursorAtShow, bit15);
        EXPECT_EQ(screen.dialogs.waitWindowsMade, bit15 ? 1 : 0);
        // The call's end closed the wait state and its window, and the cursor with it.
        EXPECT_EQ(screen.dialogs.waitWindowsDeleted, bit15 ? 1 : 0);
        EXPECT_EQ(screen.app.getWaitCount(), 0);
        EXPECT_FALSE(screen.app.hasRefreshTimer());
        EXPECT_FALSE(screen.app.waitCursorShown() && !bit15);
        EXPECT_EQ(screen.app.getLastProgressMask() & 0x8000, 0u);
    }
}

// Locked calls from workers reach the GUI's objects one at a time; the typed form returns the
// member's result.
TEST(FXQuelmarAppWorker, LockedCallsFromWorkers) {
    QuelmarOnScreen screen;
    struct Counter {
        int32_t value = 0;
        int32_t add(int32_t step, int32_t times) {
            for (int32_t i = 0; i < times; ++i) {
                value += step;
            }
            return value;
        }
    } counter;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                (void)screen.app.callLockedMember(&counter, &Counter::add, 1, 3);
            }
        });
    }
    std::thread stopper([&] {
        for (std::thread& worker : workers) {
            worker.join();
        }
        stop.store(true);
        screen.app.wakeGui();
    });
    while (!stop.load()) {
        screen.app.runOneEvent();
    }
    stopper.join();
    EXPECT_EQ(counter.value, 4 * 50 * 3);
    EXPECT_EQ(screen.app.callLockedMember(&counter, &Counter::add, 0, 1), 600);
}

// A spinner on a slow screen: each frame is drawn on the screen and takes 20 ms, and the next
// one is due at once (the clock stands still), so the loop never waits for input.
class SlowSpinner : public FXObject {
    FXDECLARE(SlowSpinner)
public:
    int32_t onTimeout(FXObject*, FXSelector, void*) {
        const int32_t frame = frames.fetch_add(1);
        if (GrContext* screen = GrScreenContext()) {
            screen->setForeground(static_cast<uint32_t>(frame % 2 != 0 ? 0xFFFF : 0));
            screen->fillRegion(GrRegion(GrRect{frame % 8 * 4, 0, 4, 4}));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running) {
            (void)app->addTimeout(0, this, 1);
        }
        return 1;
    }
    FXApp* app = nullptr;
    bool running = true;
    std::atomic<int32_t> frames{0};
};
const FXMapEntry SlowSpinnerMap[] = {FXMAPFUNC(SEL_TIMEOUT, 1, SlowSpinner::onTimeout)};
FXIMPLEMENT(SlowSpinner, FXObject, SlowSpinnerMap, ARRAYNUMBER(SlowSpinnerMap))

// A worker that reports its progress through locked calls while the GUI thread keeps drawing
// the spinner: every call gets through within a few frames, and the spinner goes on meanwhile.
TEST(FXQuelmarAppWorker, LockedCallsGetThroughWhileASlowSpinnerKeepsTheLoopBusy) {
    QuelmarOnScreen screen;
    SlowSpinner spinner;
    spinner.app = &screen.app;
    (void)screen.app.addTimeout(0, &spinner, 1);
    struct Progress {
        int32_t reports = 0;
        int32_t report(int32_t step, int32_t) {
            reports += step;
            return reports;
        }
    } progress;
    constexpr int32_t kReports = 25;
    std::atomic<int32_t> done{0};
    std::atomic<int64_t> longest{0};
    std::thread worker([&] {
        for (int32_t i = 0; i < kReports; ++i) {
            const Clock::time_point start = Clock::now();
            (void)screen.app.callLockedMember(&progress, &Progress::report, 1, 0);
            const int64_t took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            longest.store(std::max(longest.load(), took));
            done.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const Clock::time_point start = Clock::now();
    while (done.load() < kReports && Clock::now() - start < std::chrono::seconds(20)) {
        screen.app.runOneEvent();
    }
    const int32_t reported = done.load();
    const int32_t frames = spinner.frames.load();
    // Without the spinner's timer the loop waits for input, which lets a starved worker finish.
    spinner.running = false;
    while (done.load() < kReports) {
        screen.app.runOneEvent();
    }
    worker.join();
    EXPECT_EQ(reported, kReports);
    EXPECT_EQ(progress.reports, kReports);
    // A call waits for the frame being drawn and the one after it, not for the loop to calm.
    EXPECT_LT(longest.load(), 1000);
    EXPECT_GE(frames, kReports);
}

// A window whose part of the GUI update pass takes a millisecond, as on a slow machine.
class SlowToUpdate : public FXWindow {
    FXDECLARE(SlowToUpdate)
public:
    SlowToUpdate() = default;
    explicit SlowToUpdate(FXWindow* parent) : FXWindow(parent, 0) {
        setFlags(FLAG_SHOWN | FLAG_ENABLED);
    }
    int32_t onUpdate(FXObject*, FXSelector, void*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
};
const FXMapEntry SlowToUpdateMap[] = {FXMAPFUNC(SEL_UPDATE, 0, SlowToUpdate::onUpdate)};
FXIMPLEMENT(SlowToUpdate, FXWindow, SlowToUpdateMap, ARRAYNUMBER(SlowToUpdateMap))

// A worker whose every locked call queues more work for the loop (an update pass over the
// windows, as a widget's change asks for), without pause: a drain of the pending work still
// ends, and the loop goes on letting the worker in.
TEST(FXQuelmarAppWorker, ADrainEndsWhileAWorkerQueuesWorkAtEachLockedCall) {
    QuelmarOnScreen screen;
    FXWindow* shell = screen.Shell();
    for (int32_t i = 0; i < 4; ++i) {
        (new SlowToUpdate(shell))->create();
    }
    struct Queue {
        FXAppCore* core;
        int32_t queue(int32_t, int32_t) {
            core->refresh();
            return 0;
        }
    } queue{screen.app.core()};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int32_t> calls{0};
    std::thread worker([&] {
        while (!stop.load()) {
            (void)screen.app.callLockedMember(&queue, &Queue::queue, 0, 0);
            calls.fetch_add(1);
        }
        finished.store(true);
        screen.app.wakeGui();
    });
    while (calls.load() < 20) {
        screen.app.runOneEvent();
    }
    // Stops the worker when the drain has not ended by then (which lets it end).
    std::atomic<bool> drained{false};
    std::atomic<bool> stoppedByWatchdog{false};
    std::thread watchdog([&] {
        const Clock::time_point start = Clock::now();
        while (!drained.load() && Clock::now() - start < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!drained.load()) {
            stoppedByWatchdog.store(true);
            stop.store(true);
        }
    });
    (void)screen.app.runWhileEvents();
    drained.store(true);
    watchdog.join();
    EXPECT_FALSE(stoppedByWatchdog.load());
    // After the drain, each turn of the loop lets the worker through again.
    const int32_t before = calls.load();
    while (calls.load() < before + 20 && !finished.load()) {
        screen.app.runOneEvent();
    }
    stop.store(true);
    while (!finished.load()) {
        screen.app.runOneEvent();
    }
    worker.join();
    EXPECT_GE(calls.load(), before + 20);
}

}  // namespace CORVALEN_UNIT
}  // namespace
