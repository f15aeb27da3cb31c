/*
 * Registration appends weak references under the mutex, and delivery walks a snapshot of them in
 * order while the message stays owned by the delivering call.
 */
#include "fdisk/ver2/dm/message.h"

namespace Fdisk::DM {

MessageSubject::MessageSubject(const std::shared_ptr<MessageObserver>& initial) {
    Register(initial);
}

void MessageSubject::Register(const std::shared_ptr<MessageObserver>& observer) {
    if (observer == nullptr)
        return;
    Common::MutexLock lock(mutex_);
    observers_.emplace_back(observer);
}

void MessageSubject::Notify(std::unique_ptr<Message> message) {
    std::vector<std::weak_ptr<MessageObserver>> observers;
    {
        // With a copy, an observer may call Register from its callback without waiting on this
        // lock; the newcomer first sees the next message.
        Common::MutexLock lock(mutex_);
        observers = observers_;
    }
    for (const auto& weak : observers) {
        // Taking the strong reference fails cleanly when the last owner let the observer go.
        if (const std::shared_ptr<MessageObserver> observer = weak.lock())
            observer->Notify(message.get());
    }
}

size_t MessageSubject::GetSize() const {
    Common::MutexLock lock(mutex_);
    return observers_.size();
}

}  // namespace Fdisk::DM
