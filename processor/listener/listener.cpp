#include "processor/listener/listener.h"

#include <new>

#include "processor/error/error.h"
#include "processor/thread/no_cancellation.h"

namespace Processor {
namespace {

// Clears what a finished call left in its block before the block goes back to the free list.
void ClearOutcome(Listener::_tagExecute* block) noexcept {
    block->error = Common::Error();
    block->exception = nullptr;
}

}  // namespace

Ref<> Serializer::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Serializer>(this);
    }
    return Interface::QueryInterface(id);
}

Listener::Listener()
    : wake_(Semaphore::Create(0)),
      idle_(Event::Create(true)),
      mutex_(mutex_create()),
      recycle_(Singleton<ExecuteRecycle, false>::Get()) {
    if (mutex_ == nullptr) {
        throw std::bad_alloc();
    }
    idle_->Set();
}

Listener::~Listener() {
    Close();
    (void)idle_->Wait(-1);
    AbandonQueue();
    mutex_destroy(mutex_);
}

Ref<> Listener::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Listener>(this);
    }
    return Serializer::QueryInterface(id);
}

void Listener::Append(_tagExecute* block) {
    if (tail_ == nullptr) {
        head_ = block;
    } else {
        tail_->next = block;
    }
    tail_ = block;
}

Listener::_tagExecute* Listener::PopHead() {
    Common::MutexLock lock(mutex_);
    _tagExecute* block = head_;
    if (block != nullptr) {
        head_ = block->next;
        if (head_ == nullptr) {
            tail_ = nullptr;
        }
        block->next = nullptr;
    }
    return block;
}

bool Listener::Post(Function function, void* argument) {
    if (IsClosed()) {
        return false;
    }
    _tagExecute* block = recycle_->Take();
    block->function = function;
    block->argument = argument;
    block->result = nullptr;
    {
        Common::MutexLock lock(mutex_);
        if (!IsClosed()) {
            Append(block);
            block = nullptr;
        }
    }
    if (block != nullptr) {
        recycle_->Give(block);
        return false;
    }
    wake_->Post();
    return true;
}

int32_t Listener::Execute(Function function, void* argument) {
    int32_t result = 0;
    _tagExecute* block = recycle_->Take();
    block->function = function;
    block->argument = argument;
    block->result = &result;
    bool queued = false;
    {
        Common::MutexLock lock(mutex_);
        // A closed listener's worker ends as soon as its queue is empty: an item queued now
        // might never run, and the caller would wait for ever.
        if (!IsClosed()) {
            Append(block);
            queued = true;
        }
    }
    if (!queued) {
        recycle_->Give(block);
        throw Error(kListenerClosedTag, kSerializerClosedCode);
    }
    wake_->Post();
    block->done.Wait();
    Common::Error error = std::move(block->error);
    std::exception_ptr exception = std::move(block->exception);
    ClearOutcome(block);
    recycle_->Give(block);
    if (exception) {
        std::rethrow_exception(exception);
    }
    if (error) {
        throw Error(error);
    }
    return result;
}

void Listener::RunItem(_tagExecute* block) {
    if (block->result == nullptr) {
        // Nobody waits for a posted item, so whatever it throws ends with it.
        try {
            if (block->function != nullptr) {
                block->function(block->argument);
            }
        } catch (...) {
        }
        recycle_->Give(block);
        return;
    }
    try {
        *block->result = block->function != nullptr ? block->function(block->argument) : 0;
    } catch (...) {
        block->exception = std::current_exception();
    }
    // From here on the waiting caller owns the block again.
    block->done.Set();
}

size_t Listener::QueueLength() const {
    Common::MutexLock lock(mutex_);
    size_t length = 0;
    for (const _tagExecute* block = head_; block != nullptr; block = block->next) {
        ++length;
    }
    return length;
}

bool Listener::RunOne() {
    _tagExecute* block = PopHead();
    if (block == nullptr) {
        return false;
    }
    RunItem(block);
    return true;
}

bool Listener::WaitForWork() {
    mutex_lock(mutex_);
    if (!IsClosed() && head_ == nullptr) {
        mutex_unlock(mutex_);
        wake_->Wait();
    } else {
        mutex_unlock(mutex_);
    }
    return !IsClosed();
}

void Listener::Close() {
    if (IsClosed()) {
        return;
    }
    {
        Common::MutexLock lock(mutex_);
        if (IsClosed()) {
            return;
        }
        closed_.store(true, std::memory_order_release);
    }
    wake_->Post();
}

void Listener::AbandonQueue() {
    while (_tagExecute* block = PopHead()) {
        if (block->result == nullptr) {
            recycle_->Give(block);
        } else {
            block->error = Error(kListenerClosedTag, kSerializerClosedCode);
            block->done.Set();
        }
    }
}

void Listener::Loop() {
    for (;;) {
        if (!IsClosed()) {
            wake_->Wait();
        } else {
            mutex_lock(mutex_);
            const bool empty = head_ == nullptr;
            mutex_unlock(mutex_);
            if (empty) {
                break;
            }
        }
        RunOne();
    }
}

void* Listener::WorkerLoop(void* argument) {
    NoCancellation uncancellable;
    auto* listener = static_cast<Listener*>(argument);
    {
        // Under the mutex, so that the destructor's Close either finds the idle event reset and
        // waits for the loop, or came first.
        Common::MutexLock lock(listener->mutex_);
        listener->running_.store(true, std::memory_order_release);
        listener->idle_->Reset();
    }
    // A listener closed before its worker got here still runs what was queued before the close,
    // so that nothing posted or executed then is dropped and no caller waits for ever.
    listener->Loop();
    listener->running_.store(false, std::memory_order_release);
    listener->idle_->Set();
    return nullptr;
}

}  // namespace Processor
