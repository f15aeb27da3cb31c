#include "processor/commit/commit_impl.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace Processor {
namespace {

template <class Entry>
bool ByAddress(const Entry& entry, const ProgressHandler* handler) {
    return std::less<const ProgressHandler*>()(entry.key, handler);
}

// Counted references to the handlers of one broadcast, in the order of the handler set. The
// usual few stay on the stack.
class HandlerCopy {
public:
    void Add(ObjectRef<ProgressHandler> handler) {
        if (inlineSize_ < kInline) {
            inline_[inlineSize_++] = std::move(handler);
        } else {
            more_.push_back(std::move(handler));
        }
    }
    [[nodiscard]] size_t Size() const noexcept { return inlineSize_ + more_.size(); }
    [[nodiscard]] ProgressHandler* operator[](size_t index) const noexcept {
        return index < kInline ? inline_[index].Get() : more_[index - kInline].Get();
    }

private:
    static constexpr size_t kInline = 4;
    std::array<ObjectRef<ProgressHandler>, kInline> inline_;
    size_t inlineSize_ = 0;
    std::vector<ObjectRef<ProgressHandler>> more_;
};

}  // namespace

Ref<> CommitImpl::QueryInterface(InterfaceId id) {
    if (Ref<> answer = Commit::QueryInterface(id)) {
        return answer;
    }
    return ProgressCommitImpl::QueryInterface(id);
}

void CommitImpl::OnProgress(const ProgressState& state) {
    Broadcast(&state);
}

bool CommitImpl::Begin() {
    return true;
}

void CommitImpl::End() {}

void CommitImpl::Cancel() {
    cancelled_.store(true, std::memory_order_release);
    Broadcast(nullptr);
}

bool CommitImpl::IsCancelled() {
    return cancelled_.load(std::memory_order_acquire);
}

int32_t CommitImpl::GetFinalState() {
    return static_cast<int32_t>(ProgressStates::kFinished);
}

// The set is changed under the object's lock, which orders changes against each other and
// against publications (they hold it for their whole broadcast), and under the broadcast mutex,
// which orders them against Cancel (it does not take the object's lock).
void CommitImpl::AddHandler(ProgressHandler* handler) {
    if (handler == nullptr) {
        return;
    }
    ObjectRef<HandlerRef> previous;
    Locked lock(*this);
    auto at = std::lower_bound(handlers_.begin(), handlers_.end(), handler, ByAddress<Entry>);
    const bool present = at != handlers_.end() && at->key == handler;
    // An entry whose reference was cleared no longer holds the handler: it is replaced, so a
    // new handler at a recycled address is not taken for one already present.
    if (present && at->ref->Peek() != nullptr) {
        return;
    }
    auto ref = MakeObject<HandlerRef>(static_cast<RefObject*>(this), handler);
    Common::MutexLock broadcast(broadcastMutex_);
    if (present) {
        previous = std::exchange(at->ref, std::move(ref));
    } else {
        handlers_.insert(at, Entry{handler, std::move(ref)});
    }
}

void CommitImpl::RemoveHandler(ProgressHandler* handler) {
    // The removed entry goes after both locks are released (with it, possibly the handler).
    ObjectRef<HandlerRef> removed;
    Locked lock(*this);
    auto at = std::lower_bound(handlers_.begin(), handlers_.end(), handler, ByAddress<Entry>);
    if (at != handlers_.end() && at->key == handler) {
        Common::MutexLock broadcast(broadcastMutex_);
        removed = std::move(at->ref);
        handlers_.erase(at);
    }
}

size_t CommitImpl::HandlerCount() {
    Common::MutexLock lock(broadcastMutex_);
    return handlers_.size();
}

void CommitImpl::Broadcast(const ProgressState* state) {
    HandlerCopy handlers;
    {
        Common::MutexLock lock(broadcastMutex_);
        for (const Entry& entry : handlers_) {
            // Null when the reference no longer holds a handler.
            handlers.Add(entry.ref->Get());
        }
    }
    // No broadcast lock is held while a handler runs, so it may add or remove handlers (the
    // change counts from the next broadcast on) or cancel the commit.
    for (size_t i = 0; i < handlers.Size(); ++i) {
        ProgressHandler* handler = handlers[i];
        if (handler == nullptr) {
            continue;
        }
        if (state != nullptr) {
            // Each handler gets a record of its own.
            const ProgressState copy = *state;
            handler->OnProgress(copy);
        } else {
            handler->OnCancel();
        }
    }
}

}  // namespace Processor
