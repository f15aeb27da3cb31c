// Test support: makes every thread creation of the process fail for a while, by setting a
// default stack far larger than the address space. Header-only, so that the tests of every
// library can use it.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace Common::Testing {

class FailingThreadCreation {
public:
    FailingThreadCreation() {
        if (pthread_getattr_default_np(&saved_) != 0) {
            return;
        }
        saved_valid_ = true;
        pthread_attr_init(&huge_);
        huge_valid_ = true;
        pthread_attr_setstacksize(&huge_, size_t{1} << 60);
        active_ = pthread_setattr_default_np(&huge_) == 0;
    }
    ~FailingThreadCreation() { Restore(); }
    FailingThreadCreation(const FailingThreadCreation&) = delete;
    FailingThreadCreation& operator=(const FailingThreadCreation&) = delete;

    // True while thread creation is made to fail.
    bool Active() const { return active_; }

    // Puts the saved default back; thread creation works again.
    void Restore() {
        if (active_) {
            pthread_setattr_default_np(&saved_);
            active_ = false;
        }
        if (huge_valid_) {
            pthread_attr_destroy(&huge_);
            huge_valid_ = false;
        }
        if (saved_valid_) {
            pthread_attr_destroy(&saved_);
            saved_valid_ = false;
        }
    }

private:
    pthread_attr_t saved_{};
    pthread_attr_t huge_{};
    bool saved_valid_ = false;
    bool huge_valid_ = false;
    bool active_ = false;
};

}  // namespace Common::Testing
