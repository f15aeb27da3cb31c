// Processor::NotificationProxy<T>: a directory change sink that forwards to an object which may
// die first. It holds the object's pointer under a recursive mutex (ObjectProxyBase): the
// watcher's thread forwards only while it holds the mutex and sees the object, and the owner's
// DetachObject, called from its destructor, waits for a forwarding in progress and makes every
// later one do nothing. The sink is counted (i_dir::notification): every directory that has it
// installed keeps it alive, and so may a call posted to another thread.
//
// T provides: static void ForwardChange(T& object, NotificationProxy<T>& proxy, i_dir& dir),
// called with the mutex held.
#pragma once

#include "common/file/dir.h"
#include "processor/thread/object_proxy.h"

namespace Processor {

template <class T>
class NotificationProxy : public i_dir::notification, public ObjectProxyBase<T> {
public:
    explicit NotificationProxy(T* object) : ObjectProxyBase<T>(object) {}

    void changed(i_dir& dir) override {
        T* object = this->LockObject();
        if (object != nullptr) {
            T::ForwardChange(*object, *this, dir);
        }
        this->UnlockObject();
    }

protected:
    ~NotificationProxy() override = default;
};

}  // namespace Processor
