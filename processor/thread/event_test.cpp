#include "processor/thread/event.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/testing/event_suite.h"
#include "processor/thread/event_unx.h"
#include "processor/thread/semaphore.h"
#include "processor/thread/semaphore_unx.h"

namespace {

// The shared suites over the runtime's objects, made by their factories. The adapters name the
// typed tests, so they stand outside the file's own namespace.
struct ProcessorEventAdapter {
    explicit ProcessorEventAdapter(bool manualReset)
        : event(Processor::Event::Create(manualReset)) {}
    void Set() { event->Set(); }
    void Reset() { event->Reset(); }
    void Wait() { EXPECT_TRUE(event->Wait(-1)); }
    bool WaitFor(long milliseconds) { return event->Wait(milliseconds); }
    // The runtime's pulse releases every present waiter in either reset mode.
    void PulseAll() { event->Pulse(); }
    int Waiters() const { return static_cast<const Processor::EventUnx&>(*event).Waiters(); }
    std::unique_ptr<Processor::Event> event;
};

struct ProcessorSemaphoreAdapter {
    explicit ProcessorSemaphoreAdapter(int count)
        : semaphore(Processor::Semaphore::Create(count)) {}
    void Post() { semaphore->Post(); }
    void Wait() { semaphore->Wait(); }
    bool TryWait() { return semaphore->TryWait(); }
    int Waiters() const {
        return static_cast<const Processor::SemaphoreUnx&>(*semaphore).Waiters();
    }
    std::unique_ptr<Processor::Semaphore> semaphore;
};

namespace CORVALEN_UNIT {

TEST(ProcessorSemaphoreTest, NegativeStartCountStartsAtZero) {
    std::unique_ptr<Processor::Semaphore> semaphore(Processor::Semaphore::Create(-3));
    EXPECT_FALSE(semaphore->TryWait());
    semaphore->Post();
    EXPECT_TRUE(semaphore->TryWait());
    EXPECT_FALSE(semaphore->TryWait());
}

}  // namespace CORVALEN_UNIT
}  // namespace

// The suites live in the test-support namespace; they are instantiated there.
namespace Common::Testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Processor, EventSuite, ProcessorEventAdapter);
INSTANTIATE_TYPED_TEST_SUITE_P(Processor, SemaphoreSuite, ProcessorSemaphoreAdapter);
}  // namespace Common::Testing
