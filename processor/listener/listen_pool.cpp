#include "processor/listener/listen_pool.h"

#include <cerrno>

#include "processor/error/error.h"

namespace Processor {

ListenPool::ListenPool(uint32_t maxIdle)
    : maxIdle_(maxIdle), runRecycle_(Singleton<RunRecycle, false>::Get()) {}

ListenPool::~ListenPool() {
    while (!busy_.empty()) {
        Retire(busy_.back());
        busy_.pop_back();
    }
    while (!idle_.empty()) {
        Retire(idle_.back());
        idle_.pop_back();
    }
}

Ref<> ListenPool::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<ListenPool>(this);
    }
    return Listener::QueryInterface(id);
}

void ListenPool::Retire(Pooled& pooled) {
    if (pooled.listener) {
        pooled.listener->Close();
    }
    // Deleting the thread object joins the thread, whose loop ends once the queue is drained.
    pooled.thread.reset();
    pooled.listener = nullptr;
}

ListenPool::Pooled ListenPool::TakeListener() {
    if (!idle_.empty()) {
        Pooled pooled = std::move(idle_.back());
        idle_.pop_back();
        return pooled;
    }
    Pooled pooled;
    pooled.thread.reset(Thread::Create(false));
    pooled.listener = MakeObject<Listener>();
    if (!pooled.thread->Start(&Listener::WorkerLoop, pooled.listener.Get())) {
        throw Error(Common::Error::System(EAGAIN));
    }
    return pooled;
}

int32_t ListenPool::RunStep(void* argument) {
    auto* parameters = static_cast<_tagRunParameters*>(argument);
    try {
        parameters->result =
            parameters->function != nullptr ? parameters->function(parameters->argument) : 0;
    } catch (...) {
        parameters->exception = std::current_exception();
    }
    ListenPool* pool = parameters->pool;
    parameters->done.store(1, std::memory_order_release);
    // Wakes the caller waiting for work in Execute. A closed pool takes nothing: its caller
    // has stopped waiting for work already.
    (void)pool->Post(nullptr, nullptr);
    // From here on the waiting caller owns the block again.
    parameters->finished.Set();
    return 0;
}

int32_t ListenPool::Execute(Function function, void* argument) {
    if (IsClosed()) {
        throw Error(kListenPoolClosedTag, kSerializerClosedCode);
    }
    _tagRunParameters* parameters = runRecycle_->Take();
    try {
        busy_.push_back(TakeListener());
    } catch (...) {
        runRecycle_->Give(parameters);
        throw;
    }
    Listener* listener = busy_.back().listener.Get();
    parameters->function = function;
    parameters->argument = argument;
    parameters->done.store(0, std::memory_order_relaxed);
    parameters->result = 0;
    parameters->pool = this;

    if (!listener->Post(&RunStep, parameters)) {
        runRecycle_->Give(parameters);
        Pooled failed = std::move(busy_.back());
        busy_.pop_back();
        Retire(failed);
        throw Error(kListenPoolClosedTag, kSerializerClosedCode);
    }
    // A pool closed before the caller has seen its item done ends the call with 117, also when
    // the item finished before the caller started waiting.
    while (true) {
        if (IsClosed()) {
            parameters->error = Error(kListenPoolClosedTag, kSerializerClosedCode);
            break;
        }
        if (parameters->done.load(std::memory_order_acquire) != 0) {
            break;
        }
        if (WaitForWork()) {
            RunOne();
        } else {
            parameters->error = Error(kListenPoolClosedTag, kSerializerClosedCode);
            break;
        }
    }
    Pooled pooled = std::move(busy_.back());
    busy_.pop_back();
    parameters->finished.Wait();

    // The listener is sound whatever the item did, so it is parked or retired alike.
    if (idle_.size() >= maxIdle_) {
        Retire(pooled);
    } else {
        idle_.push_back(std::move(pooled));
    }

    const int32_t result = parameters->result;
    Common::Error error = std::move(parameters->error);
    std::exception_ptr exception = std::move(parameters->exception);
    parameters->error = Common::Error();
    parameters->exception = nullptr;
    parameters->pool = nullptr;
    runRecycle_->Give(parameters);
    if (error) {
        throw Error(error);
    }
    if (exception) {
        std::rethrow_exception(exception);
    }
    return result;
}

}  // namespace Processor
