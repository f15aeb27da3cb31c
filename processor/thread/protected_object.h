// Processor::ProtectedObject: base class that gives an object its own recursive lock, so that
// its operations may call one another and observers may call back while it is held.
#pragma once

#include "common/mutex.h"

namespace Processor {

class ProtectedObject {
public:
    ProtectedObject() : mutex_(mutex_create()) {}
    virtual ~ProtectedObject() {
        if (mutex_ != nullptr) {
            mutex_destroy(mutex_);
        }
    }
    ProtectedObject(const ProtectedObject&) = delete;
    ProtectedObject& operator=(const ProtectedObject&) = delete;

    void Lock() const { mutex_lock(mutex_); }
    void Unlock() const { mutex_unlock(mutex_); }

private:
    Common::Mutex* mutex_;
};

}  // namespace Processor
