#include "processor/gc/collector.h"

#include <pthread.h>

#include <set>

#include "processor/gc/lazy_mutex.h"
#include "processor/interface/metaclass.h"
#include "processor/thread/no_cancellation.h"

namespace Processor::GC {

namespace {

constexpr int32_t kTicksPerWake = 42;
constexpr long kWakeIntervalMs = 1000;
// A heap that stays busy this many steps in a row lets waiters go and sleeps before it goes
// on, so a mutator that keeps the heap busy cannot hold them forever.
constexpr int kMaxBusySteps = 1000;

constinit std::atomic<Collector*> current{nullptr};
// Set in the child of a fork: the collector thread was not copied, and locks may be held by
// threads that no longer exist. The child leaves the collector alone (releases free at once)
// and its exit does not wait for passes.
constinit std::atomic<bool> forkedChild{false};
// Held shared while a scope reads `current` and counts the collector it found, and taken
// exclusively by a collector's destructor once `current` no longer leads to it: after that no
// scope holds an uncounted pointer to it. Writers first, so a stream of scopes cannot hold a
// destructor off.
pthread_rwlock_t currentLock = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
thread_local Collector* collectorOfThisThread = nullptr;

// The program-wide start state, under the collector mutex.
constinit LazyMutex collectorMutex;
struct Registry {
    uint32_t lastId = 0;
    std::set<uint32_t> ids;
};
Registry* registry = nullptr;
Collector* held = nullptr;  // counted
bool startPending = false;
bool startAllowed = false;
uint32_t runtimeUserId = 0;

class CallbackHolder : public RefObject {
public:
    CallbackHolder(Link* memberLink, void (*callback)(void*), void* argument) noexcept
        : memberLink_(memberLink), callback_(callback), argument_(argument) {}

    void Call() const {
        if (callback_ != nullptr) {
            callback_(argument_);
        }
    }

protected:
    ~CallbackHolder() override {
        if (memberLink_ != nullptr) {
            memberLink_->callback(memberLink_->owner, kRelease, nullptr);
        }
    }

private:
    Link* memberLink_;
    void (*callback_)(void*);
    void* argument_;
};

class EventImpl final : public Event {
public:
    EventImpl(Collector* collector, Collector::EventRecord* record) noexcept
        : collector_(collector), record_(record) {}
    ~EventImpl() override { collector_->RemoveEvent(record_); }

private:
    ObjectRef<Collector> collector_;
    Collector::EventRecord* record_;
};

}  // namespace

struct Collector::EventRecord : ListItem {
    uintptr_t userValue = 0;
    ObjectRef<CallbackHolder> holder;
};

// ---- the current collector ---------------------------------------------------------------

CurrentCollector::CurrentCollector() noexcept {
    pthread_rwlock_rdlock(&currentLock);
    Collector* collector = current.load(std::memory_order_acquire);
    if (collector != nullptr) {
        if (collector->IsCollectorThread()) {
            // The collector's own thread is joined before its collector goes.
            collector_ = collector;
        } else if (collector->TryAddRef()) {
            collector_ = collector;
            counted_ = true;
        }
        // Otherwise its last reference has gone: the collector is on its way out.
    }
    pthread_rwlock_unlock(&currentLock);
}

CurrentCollector::~CurrentCollector() {
    if (counted_) {
        collector_->Release();  // the last reference destroys the collector here
    }
}

// ---- collector ---------------------------------------------------------------------------

Collector::Collector() noexcept = default;

Collector::~Collector() {
    StopThread();
    thread_.reset();  // joins, unless this is the thread itself
    Collector* self = this;
    current.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // Every scope that found this collector counted it, and the count is gone, so none uses it
    // now; a scope still between reading `current` and counting fails to count it. Waiting for
    // those takes as long as a scope's start, never as long as a scope.
    pthread_rwlock_wrlock(&currentLock);
    pthread_rwlock_unlock(&currentLock);
    Common::MutexLock lock(eventLock_);
    while (!events_.Empty()) {
        auto* record = static_cast<EventRecord*>(events_.next);
        record->Unlink();
        delete record;
    }
}

bool Collector::IsCollectorThread() const noexcept {
    return collectorOfThisThread == this;
}

void Collector::Tick() noexcept {
    if (countdown_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        wake_.Set();
    }
}

void Collector::StartThread() noexcept {
    Common::MutexLock lock(stateLock_);
    if (thread_ != nullptr || stopping_) {
        return;
    }
    PostWaiters();
    wake_.Reset();
    std::unique_ptr<Processor::Thread> thread;
    try {
        thread.reset(Processor::Thread::Create(false));
    } catch (const std::bad_alloc&) {
        return;
    }
    threadAlive_.store(true, std::memory_order_seq_cst);
    if (!thread->Start(&Collector::Run, this)) {
        // No thread: records stay with the releasing threads, and nobody waits for passes.
        threadAlive_.store(false, std::memory_order_seq_cst);
        Common::MutexLock collection(heap_.CollectionMutex());
        heap_.ProcessPending();
        return;
    }
    thread->SetPriority(0);
    thread_ = std::move(thread);
}

void Collector::StopThread() noexcept {
    std::unique_ptr<Processor::Thread> thread;
    {
        Common::MutexLock lock(stateLock_);
        stopping_ = true;
        running_.store(false, std::memory_order_release);
        wake_.Set();
        if (!IsCollectorThread()) {
            thread = std::move(thread_);
        }
    }
    if (thread != nullptr) {
        thread->Join();  // the thread runs its final drain first
    }
}

void Collector::WaitForPass() noexcept {
    stateLock_.Lock();
    // A thread that was created will make a pass (or its final drain) and post; without one,
    // nobody waits.
    if (threadAlive_.load(std::memory_order_acquire) && !IsCollectorThread()) {
        waiters_.fetch_add(1, std::memory_order_acq_rel);
        wake_.Set();
        stateLock_.Unlock();
        passDone_.Wait();
        stateLock_.Lock();
    }
    stateLock_.Unlock();
}

void Collector::CollectAndWait() noexcept {
    stateLock_.Lock();
    if (IsCollectorThread()) {
        if (!inPass_) {
            RunSteps(false);
        }
        stateLock_.Unlock();
        return;
    }
    const bool alive = threadAlive_.load(std::memory_order_acquire);
    stateLock_.Unlock();
    if (alive) {
        WaitForPass();
    }
}

void Collector::PostWaiters() noexcept {
    const int32_t waiters = waiters_.exchange(0, std::memory_order_acq_rel);
    if (waiters > 0) {
        passDone_.PostMany(waiters);
    }
}

bool Collector::HeapStep(bool final) noexcept {
    Common::MutexLock collection(heap_.CollectionMutex());
    heap_.ProcessPending();
    const Heap::PassResult result = heap_.RunPass(final);
    return result == Heap::PassResult::kMoreWork || heap_.HasWork();
}

void Collector::RunSteps(bool final) noexcept {
    inPass_ = true;
    for (int steps = 0; steps < kMaxBusySteps && HeapStep(final); ++steps) {
    }
    inPass_ = false;
}

void* Collector::Run(void* self) {
    NoCancellation uncancellable;
    static_cast<Collector*>(self)->RunLoop();
    return nullptr;
}

void Collector::RunLoop() {
    collectorOfThisThread = this;
    stateLock_.Lock();
    if (!stopping_) {
        // Only a thread that really runs counts as running, so nobody waits for a pass that
        // no thread will make.
        running_.store(true, std::memory_order_release);
        int busyRounds = 0;
        while (true) {
            RunSteps(false);
            stateLock_.Unlock();
            RunEvents();
            stateLock_.Lock();
            if (heap_.HasWork() && ++busyRounds < kMaxBusySteps) {
                continue;
            }
            busyRounds = 0;
            PostWaiters();
            loops_.fetch_add(1, std::memory_order_acq_rel);
            stateLock_.Unlock();
            if (wake_.WaitTimeout(kWakeIntervalMs)) {
                woken_.fetch_add(1, std::memory_order_acq_rel);
            }
            countdown_.store(kTicksPerWake, std::memory_order_release);
            stateLock_.Lock();
            if (!running_.load(std::memory_order_acquire)) {
                break;
            }
        }
    }
    // Final drain.
    int rounds = 0;
    do {
        RunSteps(true);
        stateLock_.Unlock();
        RunEvents();
        stateLock_.Lock();
    } while (heap_.HasWork() && ++rounds < kMaxBusySteps);
    {
        // From now on releasing threads process their records themselves.
        Common::MutexLock collection(heap_.CollectionMutex());
        threadAlive_.store(false, std::memory_order_seq_cst);
        heap_.ProcessPending();
    }
    PostWaiters();
    loops_.fetch_add(1, std::memory_order_acq_rel);
    stateLock_.Unlock();
    collectorOfThisThread = nullptr;
}

// ---- periodic events ---------------------------------------------------------------------

Collector::EventRecord* Collector::AddEvent(uintptr_t userValue, Link* memberLink,
                                            void (*callback)(void*), void* argument) noexcept {
    CallbackHolder* holder;
    try {
        holder = new CallbackHolder(memberLink, callback, argument);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ObjectRef<CallbackHolder> holderRef(holder);
    auto* record = new (std::nothrow) EventRecord;
    if (record == nullptr) {
        return nullptr;
    }
    record->userValue = userValue;
    record->holder = std::move(holderRef);
    Common::MutexLock lock(eventLock_);
    events_.Append(record);
    return record;
}

void Collector::RemoveEvent(EventRecord* record) noexcept {
    if (record == nullptr) {
        return;
    }
    ObjectRef<CallbackHolder> holder;
    {
        Common::MutexLock lock(eventLock_);
        record->Unlink();
        holder = std::move(record->holder);
        delete record;
    }
    // Released outside the lock: the holder's member reference may release objects.
}

void Collector::RunEvents() noexcept {
    ListItem local;
    {
        Common::MutexLock lock(eventLock_);
        if (events_.Empty()) {
            return;
        }
        local.Splice(events_);
    }
    while (true) {
        ObjectRef<CallbackHolder> holder;
        {
            Common::MutexLock lock(eventLock_);
            if (local.Empty()) {
                break;
            }
            auto* record = static_cast<EventRecord*>(local.next);
            record->Unlink();
            events_.Append(record);
            holder = record->holder;
        }
        if (holder) {
            holder->Call();
        }
    }
}

std::unique_ptr<Event> CreateEvent(uintptr_t userValue, Link* memberLink, void (*callback)(void*),
                                   void* argument) {
    CurrentCollector collector;
    if (!collector) {
        return nullptr;
    }
    Collector::EventRecord* record = collector->AddEvent(userValue, memberLink, callback, argument);
    if (record == nullptr) {
        return nullptr;
    }
    return std::make_unique<EventImpl>(collector.Get(), record);
}

// ---- start and shutdown ------------------------------------------------------------------

uint32_t Start() {
    Common::MutexLock lock(collectorMutex.Get());
    if (registry == nullptr) {
        registry = new Registry;
    }
    if (registry->ids.empty()) {
        auto* collector = new Collector;
        collector->AddRef();
        held = collector;
        current.store(collector, std::memory_order_seq_cst);
        if (startAllowed) {
            collector->StartThread();
        } else {
            startPending = true;
        }
    }
    const uint32_t id = ++registry->lastId;
    registry->ids.insert(id);
    return id;
}

void Stop(uint32_t userId) {
    Common::MutexLock lock(collectorMutex.Get());
    if (registry == nullptr || registry->ids.erase(userId) == 0 || !registry->ids.empty()) {
        return;
    }
    Collector* collector = held;
    held = nullptr;
    startPending = false;
    if (collector != nullptr) {
        collector->CollectAndWait();
        collector->StopThread();
        collector->Release();
    }
}

void StartRuntime() {
    Common::MutexLock lock(collectorMutex.Get());
    if (runtimeUserId == 0) {
        runtimeUserId = Start();
    }
}

void StopRuntime() {
    if (forkedChild.load(std::memory_order_acquire)) {
        return;
    }
    Common::MutexLock lock(collectorMutex.Get());
    if (runtimeUserId == 0) {
        return;
    }
    if (held != nullptr) {
        held->CollectAndWait();
    }
    Stop(runtimeUserId);
    runtimeUserId = 0;
}

void AllowStart() {
    Common::MutexLock lock(collectorMutex.Get());
    startAllowed = true;
    if (startPending) {
        startPending = false;
        if (held != nullptr) {
            held->StartThread();
        }
    }
}

void CollectAndWait() {
    CurrentCollector collector;
    if (collector) {
        collector->CollectAndWait();
    }
}

void WaitForPass() {
    CurrentCollector collector;
    if (collector) {
        collector->WaitForPass();
    }
}

// ---- the runtime's static start ----------------------------------------------------------

namespace {

// Made before every other static object and so destroyed after all of them: the collector
// exists for the whole life of the program.
// A fork waits until no collection pass runs, so that the child does not inherit the heap's
// locks held by the collector thread, which does not exist there. Each forking thread keeps
// the lock it took: threads that fork at once must each give back their own.
thread_local Common::Mutex* forkHeldCollection = nullptr;

void BeforeFork() {
    // The child must not inherit the lock of `current` held by a collector's destructor.
    pthread_rwlock_rdlock(&currentLock);
    Collector* collector = current.load(std::memory_order_seq_cst);
    if (collector == nullptr || forkedChild.load(std::memory_order_acquire)) {
        return;
    }
    forkHeldCollection = &collector->GetHeap().CollectionMutex();
    forkHeldCollection->Lock();
}

void AfterForkInParent() {
    if (forkHeldCollection != nullptr) {
        Common::Mutex* held = forkHeldCollection;
        forkHeldCollection = nullptr;
        held->Unlock();
    }
    pthread_rwlock_unlock(&currentLock);
}

void AfterForkInChild() {
    AfterForkInParent();
    forkedChild.store(true, std::memory_order_release);
    current.store(nullptr, std::memory_order_seq_cst);
}

struct RuntimeLifetime {
    RuntimeLifetime() {
        pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild);
        StartRuntime();
    }
    ~RuntimeLifetime() {
        if (forkedChild.load(std::memory_order_acquire)) {
            return;
        }
        StopRuntime();
        MetaClass::DestroyAll();
    }
};

__attribute__((init_priority(101))) RuntimeLifetime runtimeLifetime;

// Ordinary static initialisation: the collector thread may start now.
const bool threadAllowed = (AllowStart(), true);

}  // namespace

}  // namespace Processor::GC
