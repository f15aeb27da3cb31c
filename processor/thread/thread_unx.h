// Processor::ThreadUnx: the POSIX-thread implementation of Processor::Thread.
#pragma once

#include "processor/thread/thread.h"

namespace Processor {

class ThreadUnx final : public Thread {
public:
    explicit ThreadUnx(bool detached) : detached_(detached) {}
    // Joins a joinable thread (unless called on that thread itself).
    ~ThreadUnx() override;

    [[nodiscard]] bool Start(Routine routine, void* data) override;
    void Join() override;
    void Terminate(bool wait) override;
    [[nodiscard]] pthread_t GetHandle() const override { return handle_; }
    void SetPriority(int level) override;

private:
    static void* Entry(void* start);

    pthread_t handle_ = 0;
    bool detached_;
    bool started_ = false;
};

}  // namespace Processor
