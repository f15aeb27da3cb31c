// Processor::Listener: a serializer backed by one worker thread. Items posted or executed on it
// run one after another, in the order they were queued, in the thread that runs WorkerLoop with
// the listener as its argument (the user of the listener starts that thread). Closing stops new
// work; the worker still runs what was queued before and then ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "common/error.h"
#include "common/event.h"
#include "common/mutex.h"
#include "processor/listener/recycle.h"
#include "processor/listener/serializer.h"
#include "processor/thread/event.h"
#include "processor/thread/semaphore.h"

namespace Processor {

// Site tag and code of a call made on a serializer that no longer takes work.
inline constexpr uint64_t kListenerClosedTag = 0x3B6E0F1D92A45C87ull;
inline constexpr uint64_t kListenPoolClosedTag = 0x74463afc2a52aa2bull;
inline constexpr uint32_t kSerializerClosedCode = 117;

class Listener : public virtual Serializer {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kListener;

    // One queued item. Blocks are recycled: the event is made once with the block.
    struct _tagExecute {
        Function function = nullptr;
        void* argument = nullptr;
        int32_t* result = nullptr;     // null for a posted item
        Common::Event done{false};     // set by the worker when an executed item has run
        Common::Error error;           // an error that ended the call
        std::exception_ptr exception;  // what the executed item threw
        _tagExecute* next = nullptr;
    };
    using ExecuteRecycle = Recycle<_tagExecute>;

    Listener();
    // Closes the listener and waits until its worker loop has ended.
    ~Listener() override;

    Ref<> QueryInterface(InterfaceId id) override;

    // Queues the item and waits until the worker has run it. An exception thrown by the item is
    // thrown again here; on a closed listener (whose worker has ended or is about to) nothing is
    // queued and the call throws Processor::Error code 117.
    int32_t Execute(Function function, void* argument) override;
    // Queues the item; false (nothing queued) once the listener is closed.
    [[nodiscard]] bool Post(Function function, void* argument) override;

    // Runs the item at the head of the queue; false when the queue was empty.
    bool RunOne();
    // Waits for work while the listener is open and its queue is empty; true while open.
    bool WaitForWork();
    // Stops taking work and wakes the worker, which drains the queue and ends.
    void Close();

    [[nodiscard]] bool IsClosed() const noexcept { return closed_.load(std::memory_order_acquire); }
    [[nodiscard]] bool IsRunning() const noexcept {
        return running_.load(std::memory_order_acquire);
    }

    // Items now queued; for tests.
    [[nodiscard]] size_t QueueLength() const;

    // The worker thread's routine; `listener` is the Listener. Returns null. The thread refuses
    // cancellation while it runs the loop (Processor::NoCancellation).
    static void* WorkerLoop(void* listener);

protected:
    // Unlinks and returns the head of the queue (null when empty), under the mutex.
    _tagExecute* PopHead();
    // Ends every call still queued when no worker will run it: executed items fail with the
    // closed error, posted items are dropped.
    void AbandonQueue();

private:
    void Append(_tagExecute* block);
    void RunItem(_tagExecute* block);
    void Loop();

    std::atomic<bool> running_{false};
    std::atomic<bool> closed_{false};
    std::unique_ptr<Semaphore> wake_;
    std::unique_ptr<Event> idle_;
    Common::Mutex* mutex_;
    _tagExecute* head_ = nullptr;
    _tagExecute* tail_ = nullptr;

protected:
    Singleton<ExecuteRecycle, false>::Hold recycle_;
};

}  // namespace Processor
