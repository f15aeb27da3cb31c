// Processor::ListenPool: a serializer that runs each synchronous call on a pooled listener of
// its own while the calling thread serves the pool's own queue. A work item running in the
// pooled listener can thus post work back to the pool, and the waiting caller runs it before
// Execute returns; such an item may itself call Execute again (nested calls take another
// listener). Idle listeners are kept up to maxIdle; more are closed and joined.
//
// One pool's Execute is called from one thread at a time (nested calls from that thread are
// fine): the busy and idle lists are not locked.
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <utility>

#include "processor/listener/listener.h"
#include "processor/thread/thread.h"

namespace Processor {

class ListenPool : public Listener {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kListenPool;

    // One synchronous call.
    struct _tagRunParameters {
        Function function = nullptr;
        void* argument = nullptr;
        std::atomic<int32_t> done{0};
        Common::Event finished{false};
        ListenPool* pool = nullptr;
        Common::Error error;
        std::exception_ptr exception;
        int32_t result = 0;
        _tagRunParameters* next = nullptr;
    };
    using RunRecycle = Recycle<_tagRunParameters>;

    explicit ListenPool(uint32_t maxIdle);
    // Closes every listener of the pool and waits for its thread.
    ~ListenPool() override;

    Ref<> QueryInterface(InterfaceId id) override;

    // Runs the item on a pooled listener and serves the pool's queue until it is done. An
    // exception thrown by the item is thrown again here. When the pool is closed (before or
    // while waiting) the call throws Processor::Error code 117.
    int32_t Execute(Function function, void* argument) override;

    // Listeners now parked and now running a call; for tests.
    [[nodiscard]] size_t IdleCount() const noexcept { return idle_.size(); }
    [[nodiscard]] size_t BusyCount() const noexcept { return busy_.size(); }

private:
    struct Pooled {
        std::unique_ptr<Thread> thread;
        ObjectRef<Listener> listener;
    };

    static int32_t RunStep(void* parameters);
    Pooled TakeListener();
    static void Retire(Pooled& pooled);

    std::deque<Pooled> busy_;
    std::deque<Pooled> idle_;
    uint32_t maxIdle_;
    Singleton<RunRecycle, false>::Hold runRecycle_;
};

}  // namespace Processor
