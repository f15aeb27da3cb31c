// Processor::ObjectProxyBase<T>: a handle on an object that other threads may reach only while
// it lives. It holds the object's pointer under a recursive mutex of its own: Lock gives the
// object (null once detached) and keeps the mutex until Unlock, so the owner's Detach waits
// for a thread that is using the object.
#pragma once

#include "common/mutex.h"
#include "processor/interface/ref_object.h"

namespace Processor {

template <class T>
class ObjectProxyBase {
public:
    explicit ObjectProxyBase(T* object) : object_(object), mutex_(mutex_create()) {}
    virtual ~ObjectProxyBase() { mutex_destroy(mutex_); }
    ObjectProxyBase(const ObjectProxyBase&) = delete;
    ObjectProxyBase& operator=(const ObjectProxyBase&) = delete;

    // Takes the mutex and gives the object, or null once it was detached. Every Lock is paired
    // with an Unlock, also when it gave null.
    T* LockObject() const {
        mutex_lock(mutex_);
        return object_;
    }
    void UnlockObject() const { mutex_unlock(mutex_); }

    // Forgets the object; waits while another thread holds it.
    void DetachObject() {
        mutex_lock(mutex_);
        object_ = nullptr;
        mutex_unlock(mutex_);
    }

private:
    T* object_;
    Common::Mutex* mutex_;
};

// Processor::ObjectProxy<T>: the counted form of the proxy. The object's owner and every thread
// that may outlive it hold references; the last release frees the proxy, never the object.
template <class T>
class ObjectProxy : public virtual RefObject, public ObjectProxyBase<T> {
public:
    explicit ObjectProxy(T* object) : ObjectProxyBase<T>(object) {}

protected:
    ~ObjectProxy() override = default;
};

}  // namespace Processor
