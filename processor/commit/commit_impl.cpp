#include "processor/commit/commit_impl.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace Processor {
namespace {

bool ByAddress(const Ref<ProgressHandler>& entry, const ProgressHandler* handler) {
    return std::less<const ProgressHandler*>()(entry.Get(), handler);
}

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

std::shared_ptr<const CommitImpl::HandlerSet> CommitImpl::Snapshot() {
    Common::MutexLock lock(broadcastMutex_);
    return handlers_;
}

void CommitImpl::Replace(std::shared_ptr<const HandlerSet> handlers) {
    // The object's lock orders changes against each other and against publications (which hold
    // it for their whole broadcast); the broadcast mutex orders them against Cancel, which
    // does not take the object's lock.
    Common::MutexLock lock(broadcastMutex_);
    handlers_.swap(handlers);
    // The old set is released here; a broadcast still using it holds its own share.
}

void CommitImpl::AddHandler(ProgressHandler* handler) {
    if (handler == nullptr) {
        return;
    }
    Lock();
    try {
        std::shared_ptr<const HandlerSet> current = Snapshot();
        auto set =
            current ? std::make_shared<HandlerSet>(*current) : std::make_shared<HandlerSet>();
        auto at = std::lower_bound(set->begin(), set->end(), handler, ByAddress);
        if (at == set->end() || at->Get() != handler) {
            set->insert(at, Ref<ProgressHandler>(handler));
            Replace(std::move(set));
        }
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

void CommitImpl::RemoveHandler(ProgressHandler* handler) {
    std::shared_ptr<const HandlerSet> previous;
    Lock();
    try {
        previous = Snapshot();
        if (previous) {
            auto at = std::lower_bound(previous->begin(), previous->end(), handler, ByAddress);
            if (at != previous->end() && at->Get() == handler) {
                auto set = std::make_shared<HandlerSet>();
                set->reserve(previous->size() - 1);
                for (const Ref<ProgressHandler>& entry : *previous) {
                    if (entry.Get() != handler) {
                        set->push_back(entry);
                    }
                }
                Replace(std::move(set));
            }
        }
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
    // The removed handler's last count may go with `previous`, outside the lock.
}

size_t CommitImpl::HandlerCount() {
    std::shared_ptr<const HandlerSet> set = Snapshot();
    return set ? set->size() : 0;
}

void CommitImpl::Broadcast(const ProgressState* state) {
    const std::shared_ptr<const HandlerSet> set = Snapshot();
    if (!set) {
        return;
    }
    for (const Ref<ProgressHandler>& handler : *set) {
        if (!handler) {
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
