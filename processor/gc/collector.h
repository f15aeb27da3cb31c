// Processor::GC::Collector: owns the heap and runs its passes on a thread of the lowest
// priority, at least once a second and earlier after 42 ticks of heap activity or when a
// thread waits for a pass. The runtime's start and shutdown functions manage the one collector
// through which all heap operations go.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/event.h"
#include "common/mutex.h"
#include "common/semaphore.h"
#include "processor/gc/heap.h"
#include "processor/gc/list.h"
#include "processor/interface/ref_object.h"
#include "processor/thread/thread.h"

namespace Processor::GC {

class Collector : public RefObjectPublic {
public:
    Collector() noexcept;
    ~Collector() override;

    Heap& GetHeap() noexcept { return heap_; }

    // Counts down one unit of heap activity; the 42nd wakes the thread.
    void Tick() noexcept;
    // Starts the thread unless it was started before. When it cannot be created nothing
    // changes: the collector then never counts as running, so nobody waits for it.
    void StartThread() noexcept;
    // Stops the thread (it runs a final drain first) and, unless called on it, joins it.
    void StopThread() noexcept;
    // Waits until the thread has completed a loop iteration (or its final drain); returns at
    // once when no thread was created or it has ended.
    void WaitForPass() noexcept;
    // On the collector thread: runs passes until no more work. Elsewhere: WaitForPass.
    void CollectAndWait() noexcept;

    // Set by the thread itself once it runs, cleared by StopThread.
    [[nodiscard]] bool IsRunning() const noexcept {
        return running_.load(std::memory_order_acquire);
    }
    // The thread exists and has not finished its final drain. While it does, heap records are
    // left to it; otherwise the releasing thread processes them itself.
    [[nodiscard]] bool IsThreadAlive() const noexcept {
        return threadAlive_.load(std::memory_order_seq_cst);
    }
    [[nodiscard]] bool IsCollectorThread() const noexcept;
    // Completed loop iterations of the thread (for tests and diagnostics).
    [[nodiscard]] uint64_t GetLoopCount() const noexcept {
        return loops_.load(std::memory_order_acquire);
    }
    // The thread waits for its next wake-up (for tests and diagnostics).
    [[nodiscard]] bool IsSleeping() const noexcept { return wake_.Waiters() > 0; }
    // Waits of the thread that a wake-up ended (ticks or a thread waiting for a pass) rather
    // than the time limit (for tests and diagnostics).
    [[nodiscard]] uint64_t GetWokenCount() const noexcept {
        return woken_.load(std::memory_order_acquire);
    }

    // Periodic events, run by the thread once per loop iteration.
    struct EventRecord;
    EventRecord* AddEvent(uintptr_t userValue, Link* memberLink, void (*callback)(void*),
                          void* argument) noexcept;
    void RemoveEvent(EventRecord* record) noexcept;

private:
    static void* Run(void* self);
    void RunLoop();
    // One heap step under the collection mutex; true while there is more to do.
    bool HeapStep(bool final) noexcept;
    void RunSteps(bool final) noexcept;
    void RunEvents() noexcept;
    void PostWaiters() noexcept;

    Heap heap_;
    std::atomic<bool> running_{false};
    std::atomic<bool> threadAlive_{false};
    bool stopping_ = false;
    bool inPass_ = false;
    std::atomic<int32_t> waiters_{0};
    std::unique_ptr<Processor::Thread> thread_;
    Common::Event wake_{false, false};
    Common::Semaphore passDone_{0};
    Common::Mutex stateLock_;
    Common::Mutex eventLock_;
    std::atomic<int32_t> countdown_{42};
    std::atomic<uint64_t> loops_{0};
    std::atomic<uint64_t> woken_{0};
    ListItem events_;
};

// The collector all heap operations use, held for the caller while it lives: the scope counts a
// reference to it (except on the collector's own thread, which the collector joins before it
// goes), so a collector released meanwhile is destroyed when the last scope that found it ends.
// A collector whose last reference has gone already is not found.
class CurrentCollector {
public:
    CurrentCollector() noexcept;
    ~CurrentCollector();
    CurrentCollector(const CurrentCollector&) = delete;
    CurrentCollector& operator=(const CurrentCollector&) = delete;

    Collector* operator->() const noexcept { return collector_; }
    explicit operator bool() const noexcept { return collector_ != nullptr; }
    Collector* Get() const noexcept { return collector_; }

private:
    Collector* collector_ = nullptr;
    bool counted_ = false;
};

// A periodic callback of the collector thread; deleting it unregisters it.
class Event {
public:
    virtual ~Event() = default;

protected:
    Event() = default;
};

// Registers `callback(argument)` to run once per collector loop. `memberLink`, when given, is
// the link of a member reference whose owner is asked to release it when the event goes.
// Null when no collector exists.
std::unique_ptr<Event> CreateEvent(uintptr_t userValue, Link* memberLink, void (*callback)(void*),
                                   void* argument);

// Users of the collector. The first Start creates it, the last Stop shuts it down.
uint32_t Start();
void Stop(uint32_t userId);
// The runtime's own use: started by the earliest static initialiser and by main, stopped at
// exit.
void StartRuntime();
void StopRuntime();
// Lets the thread start (the collector's own static initialiser calls it); a collector made
// earlier starts its thread now.
void AllowStart();
// A pass of the current collector has completed (or, on its thread, passes have run).
void CollectAndWait();
void WaitForPass();

}  // namespace Processor::GC
