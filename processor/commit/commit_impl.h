// Processor::CommitImpl: a progress commit with registered observers and cancellation. Every
// effective publication and every Cancel is broadcast to the registered handlers. A broadcast
// works on a snapshot of the handler set, taken under the broadcast mutex: handlers added or
// removed meanwhile do not change it, and the snapshot's counts keep every handler alive until
// it ends. The set is rebuilt only when a handler is added or removed, so publishing costs no
// allocation however often it happens.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/mutex.h"
#include "processor/commit/progress_commit_impl.h"

namespace Processor {

class CommitImpl : public ProgressCommitImpl, public virtual Commit {
public:
    CommitImpl() = default;

    // The commit interfaces first, then as the progress store.
    Ref<> QueryInterface(InterfaceId id) override;

    // Broadcasts the record to every registered handler.
    void OnProgress(const ProgressState& state) override;
    // True.
    bool Begin() override;
    // Nothing in this class.
    void End() override;
    // Sets the cancelled flag, then broadcasts OnCancel (every time it is called).
    void Cancel() override;
    bool IsCancelled() override;
    // A handler already present stays once. The commit holds a counted reference to each.
    void AddHandler(ProgressHandler* handler) override;
    void RemoveHandler(ProgressHandler* handler) override;
    // The final state the commit reports when it ends: 5 in this class.
    virtual int32_t GetFinalState();

    // Handlers now registered; for tests.
    [[nodiscard]] size_t HandlerCount();

protected:
    ~CommitImpl() override = default;

private:
    // Ordered by the handler's address, one entry per handler.
    using HandlerSet = std::vector<Ref<ProgressHandler>>;

    [[nodiscard]] std::shared_ptr<const HandlerSet> Snapshot();
    void Replace(std::shared_ptr<const HandlerSet> handlers);
    // Calls OnProgress(*state) of every handler, or OnCancel when `state` is null.
    void Broadcast(const ProgressState* state);

    Common::Mutex broadcastMutex_;
    std::shared_ptr<const HandlerSet> handlers_;  // changed under both locks
    std::atomic<bool> cancelled_{false};
};

}  // namespace Processor
