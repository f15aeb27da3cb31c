// Processor::CommitImpl: a progress commit with registered observers and cancellation. Every
// effective publication and every Cancel is broadcast to the registered handlers. The commit
// holds each handler through a collector-tracked member reference (kept in a shared holder per
// entry), so a handler that refers back to its commit forms a cycle the collector can free. A
// broadcast copies counted references to the handlers under the broadcast mutex: handlers added
// or removed meanwhile do not change it, and the counts keep every handler alive until it ends.
// The copy lives on the stack for the usual few handlers, so publishing costs no allocation
// however often it happens.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/mutex.h"
#include "processor/commit/auto_delete_ref.h"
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
    // A handler already present stays once. The commit holds a member reference to each.
    void AddHandler(ProgressHandler* handler) override;
    void RemoveHandler(ProgressHandler* handler) override;
    // The final state the commit reports when it ends: 5 in this class.
    virtual int32_t GetFinalState();

    // Handlers now registered; for tests.
    [[nodiscard]] size_t HandlerCount();

protected:
    ~CommitImpl() override = default;

private:
    using HandlerRef = AutoDeleteRef<ProgressHandler>;
    struct Entry {
        ProgressHandler* key;  // the handler's address, for ordering only
        ObjectRef<HandlerRef> ref;
    };
    // Ordered by the handler's address, one entry per handler.
    using HandlerSet = std::vector<Entry>;

    // Calls OnProgress(*state) of every handler, or OnCancel when `state` is null.
    void Broadcast(const ProgressState* state);

    Common::Mutex broadcastMutex_;
    HandlerSet handlers_;  // changed under both locks, read under the broadcast mutex
    std::atomic<bool> cancelled_{false};
};

}  // namespace Processor
