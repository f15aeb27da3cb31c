#include "resizer/generic/job_queue.h"

#include <unistd.h>

#include <exception>
#include <new>

#include "resizer/base/error.h"

namespace resizer {

JobQueue::Job::~Job() = default;

JobQueue::Thread::~Thread() = default;

void JobQueue::Thread::Discard(Job* job) {
    delete job;
}

std::unique_ptr<JobQueue::Thread> JobQueue::Thread::Clone() {
    return nullptr;
}

uint32_t JobQueue::ProcessorCount() {
    static const uint32_t count = [] {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        return online < 1 ? 1u : static_cast<uint32_t>(online);
    }();
    return count;
}

JobQueue::JobQueue(std::unique_ptr<Thread> prototype, uint32_t depth)
    : prototype_(std::move(prototype)),
      capacity_(depth + 1),
      ring_(new Job*[depth + 1]()),
      filled_(0),
      free_(depth) {
    prototype_->queue = this;
    std::vector<Thread*> workers;
    if (ProcessorCount() >= 2) {
        for (uint32_t i = 0; i + 1 < ProcessorCount(); ++i) {
            std::unique_ptr<Thread> clone = prototype_->Clone();
            if (clone == nullptr) {
                break;
            }
            clone->queue = this;
            workers.push_back(clone.get());
            clones_.push_back(std::move(clone));
        }
    }
    // The last worker (or the only one) uses the prototype.
    workers.push_back(prototype_.get());
    threads_.reserve(workers.size());
    try {
        for (Thread* worker : workers) {
            threads_.emplace_back([this, worker] { Work(worker); });
        }
    } catch (const std::exception& failure) {
        // The system would not start another thread: end those that run, and report it as the
        // resources it lacks, with the system's own words as the cause.
        Finish(false);
        NotEnoughMemory lack;
        lack.SetCause(ExceptionCause(failure));
        throw lack;
    }
}

// Finish(false) raises no worker's error; a failed join ends the program.
JobQueue::~JobQueue() {  // NOLINT(bugprone-exception-escape)
    Finish(false);
}

void JobQueue::Push(Job* job) {
    free_.Wait();
    {
        Common::MutexLock hold(lock_);
        if (error_) {
            prototype_->Discard(job);
            free_.Post();
            throw Common::Error(error_);
        }
        ring_[head_] = job;
        head_ = (head_ + 1) % capacity_;
    }
    filled_.Post();
}

void JobQueue::DiscardQueued() {
    while (tail_ != head_) {
        prototype_->Discard(ring_[tail_]);
        tail_ = (tail_ + 1) % capacity_;
    }
}

void JobQueue::Finish(bool raise) {
    if (!threads_.empty()) {
        if (!raise) {
            Common::MutexLock hold(lock_);
            DiscardQueued();
        }
        filled_.Post();
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
        clones_.clear();
        Common::MutexLock hold(lock_);
        DiscardQueued();
    }
    if (raise) {
        Common::MutexLock hold(lock_);
        if (error_) {
            throw Common::Error(error_);
        }
    }
}

void JobQueue::Fail(const Common::Error& error) {
    Common::MutexLock hold(lock_);
    if (!error_) {
        error_ = error;
        // A producer blocked in Push wakes and sees the error.
        free_.Post();
    }
}

void JobQueue::Work(Thread* thread) {
    // Whatever leaves a job becomes the queue's error: memory exhaustion and unknown exceptions
    // included, so that a failing writer never ends the program.
    try {
        for (;;) {
            filled_.Wait();
            Job* job = nullptr;
            {
                Common::MutexLock hold(lock_);
                if (head_ == tail_ || error_) {
                    // Wake the next worker too, so that it also leaves.
                    filled_.Post();
                    return;
                }
                job = ring_[tail_];
                tail_ = (tail_ + 1) % capacity_;
            }
            free_.Post();
            thread->Run(job);
        }
    } catch (const Common::Error& error) {
        Fail(error);
    } catch (const std::bad_alloc&) {
        Fail(NotEnoughMemory());
    } catch (const std::exception& failure) {
        Fail(Error(kUnknownErrorRecord, ExceptionCause(failure)));
    } catch (...) {
        Fail(Error(kUnknownErrorRecord));
    }
}

}  // namespace resizer
