// Test support for tests whose fault shows as a hang (a lock that is never released, a wake-up
// that never comes): the body runs on a thread of its own and the test asserts that it finished
// in time, so that such a fault fails the test instead of stopping the whole run.
// Header-only, so that the tests of every library can use it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "common/testing/waiters.h"

namespace Common::Testing {

// Runs `body` and succeeds when it returns within `limit`. A body that misses the deadline is
// left running on its detached thread, so it must own everything it uses (capture nothing by
// reference): it is stuck, and the state it is stuck on must stay valid.
[[nodiscard]] inline ::testing::AssertionResult FinishesWithin(std::chrono::milliseconds limit,
                                                               std::function<void()> body) {
    struct Run {
        std::function<void()> body;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    auto run = std::make_shared<Run>();
    run->body = std::move(body);
    std::thread thread([run] {
        run->body();
        std::lock_guard<std::mutex> lock(run->mutex);
        run->done = true;
        run->finished.notify_all();
    });
    bool done;
    {
        std::unique_lock<std::mutex> lock(run->mutex);
        done = run->finished.wait_for(lock, limit, [&] { return run->done; });
    }
    if (!done) {
        thread.detach();
        return ::testing::AssertionFailure()
               << "did not finish within " << limit.count() << " ms: it hangs";
    }
    thread.join();
    return ::testing::AssertionSuccess();
}

[[nodiscard]] inline ::testing::AssertionResult FinishesInTime(std::function<void()> body) {
    return FinishesWithin(kPatience, std::move(body));
}

}  // namespace Common::Testing
