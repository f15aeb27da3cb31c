// resizer::JobQueue: a bounded ring of jobs served by worker threads, each running a
// JobQueue::Thread object's Run on the jobs it takes. A copy reads a batch into one buffer slice
// and pushes it here while a worker writes an earlier one. The first error a worker meets is
// kept; from then on no job runs, and the producer gets the error at its next Push or at
// Finish(true).
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/mutex.h"
#include "common/semaphore.h"

namespace resizer {

class JobQueue {
public:
    // A unit of work; the ring holds pointers only.
    class Job {
    public:
        virtual ~Job();
    };

    class Thread {
    public:
        virtual ~Thread();
        // Does the job; a Common::Error leaving it stops the queue.
        virtual void Run(Job* job) = 0;
        // A job that will not run: by default its memory is freed.
        virtual void Discard(Job* job);
        // A copy for one more worker, or null: then the queue runs one worker only.
        virtual std::unique_ptr<Thread> Clone();

        // The queue served; set by the queue.
        JobQueue* queue = nullptr;
    };

    // Takes the prototype over and starts the workers. depth: jobs that may wait at once.
    JobQueue(std::unique_ptr<Thread> prototype, uint32_t depth);
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;
    // Finish(false): queued jobs are discarded once the jobs in hand are done.
    virtual ~JobQueue();  // NOLINT(bugprone-exception-escape)

    // Waits for a free slot and queues the job. When a worker has failed, the job is discarded
    // and the worker's error is thrown as a Common::Error.
    void Push(Job* job);
    // Ends the workers. With raise: every queued job is done first, and a worker's error is
    // thrown; without: queued jobs are discarded.
    void Finish(bool raise);

    [[nodiscard]] uint32_t WorkerCount() const { return static_cast<uint32_t>(threads_.size()); }

    // The number of online processors, read once per run.
    [[nodiscard]] static uint32_t ProcessorCount();

private:
    void Work(Thread* thread);
    void Fail(const Common::Error& error);
    void DiscardQueued();

    std::unique_ptr<Thread> prototype_;
    std::vector<std::unique_ptr<Thread>> clones_;
    uint32_t capacity_;
    std::unique_ptr<Job*[]> ring_;
    uint32_t head_ = 0;
    uint32_t tail_ = 0;
    Common::Mutex lock_;
    Common::Error error_;
    Common::Semaphore filled_;
    Common::Semaphore free_;
    std::vector<std::thread> threads_;
};

}  // namespace resizer
