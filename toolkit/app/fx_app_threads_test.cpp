// Worker threads and the GUI thread: chores posted under the GUI lock run once each in the GUI
// thread, and a fatal error stops a worker that writes under the lock before the console comes
// back and the program aborts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "graphics/display/gr_display.h"
#include "tests/support/sandbox.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_error.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::RecordingWindow;

// Counts the chores by id and the threads they ran in; stops the loop once all came.
class ChoreCounter : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) == SEL_CHORE) {
            ids.push_back(FXSELID(selector));
            threads.insert(std::this_thread::get_id());
            if (ids.size() == expected) {
                app->stop(1);
            }
        }
        return 1;
    }
    FXApp* app = nullptr;
    size_t expected = 0;
    std::vector<uint32_t> ids;
    std::set<std::thread::id> threads;
};

TEST(FXAppThreads, WorkersChoresRunOnceInTheGuiThread) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    ChoreCounter counter;
    counter.app = &screen.app;
    constexpr uint32_t kWorkers = 8;
    constexpr uint32_t kEach = 25;
    counter.expected = kWorkers * kEach;
    std::vector<std::thread> workers;
    for (uint32_t w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&screen, &counter, w] {
            for (uint32_t i = 0; i < kEach; ++i) {
                GrLock();
                (void)screen.app.addChore(&counter, w * kEach + i);
                GrUnlock(true);
            }
        });
    }
    // The GUI thread lets the workers in only while it waits for input.
    EXPECT_EQ(screen.app.run(), 1);
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(counter.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    std::vector<uint32_t> sorted = counter.ids;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), size_t{kWorkers * kEach});
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(sorted[i], i);
    }
}

constexpr size_t kBlock = 64 * 1024;

// The worker of the death test: writes numbered blocks of 64 KiB, each under the GUI lock, until
// told to stop.
std::atomic<bool> gStopWorker{false};
std::thread* gWorker = nullptr;
int gOut = -1;

void WriteBlocks() {
    std::vector<uint8_t> block(kBlock);
    for (uint8_t number = 1; !gStopWorker.load(); ++number) {
        GrLock();
        std::fill(block.begin(), block.end(), number);
        for (size_t done = 0; done < kBlock;) {
            const ssize_t written = ::write(gOut, block.data() + done, kBlock - done);
            if (written <= 0) {
                break;
            }
            done += static_cast<size_t>(written);
        }
        GrUnlock();
    }
}

// The program's fatal handler: the disk work stops first. The GUI thread holds the GUI lock,
// and the worker takes it between blocks; so the handler lets the lock go while it waits for
// the worker, which finishes its block, sees the stop and ends, and takes it back afterwards.
void StopTheWorker(const char*) {
    gStopWorker.store(true);
    GrUnlock();
    gWorker->join();
    GrLock();
    static const char kStopped[] = "worker stopped\n";
    (void)!::write(2, kStopped, sizeof kStopped - 1);
}

TEST(FXAppThreadsDeathTest, AFatalErrorStopsTheWorkerBeforeTheConsoleComesBack) {
    GTEST_FLAG_SET(death_test_style, "fast");
    TestSupport::Sandbox box;
    const std::string blocks = box.File("blocks");
    EXPECT_DEATH(
        {
            AppOnScreen screen(ToolkitTesting::SmallScreen());
            screen.display.console.EchoChanges(2);
            gOut = ::open(blocks.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            fxsetfatalhandler(&StopTheWorker);
            std::thread worker(WriteBlocks);
            gWorker = &worker;
            // Let a few blocks through, then fail.
            for (int i = 0; i < 20; ++i) {
                GrUnlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                GrLock();
            }
            fxerror("FXDisk::write: the disk went away.\n");
        },
        "worker stopped\n(console: [^\n]*\n)+FXDisk::write: the disk went away.\n");
    // Whole blocks only, each of one number, in order.
    const std::string written = TestSupport::ReadFile(blocks);
    ASSERT_GT(written.size(), 0u);
    EXPECT_EQ(written.size() % kBlock, 0u);
    for (size_t at = 0; at < written.size(); at += kBlock) {
        const std::string block = written.substr(at, kBlock);
        EXPECT_EQ(block, std::string(kBlock, static_cast<char>((at / kBlock + 1) & 0xFF)))
            << "block " << at / kBlock;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A worker's fatal error while the GUI thread holds the GUI lock: the console is restored
// without the lock, and the program aborts instead of waiting for it.
TEST(FXAppThreadsDeathTest, AWorkersFatalErrorDoesNotWaitForTheGuiLock) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            AppOnScreen screen(ToolkitTesting::SmallScreen());
            screen.display.console.EchoChanges(2);
            std::thread([] { fxerror("FXWorker::run: the copy failed.\n"); }).join();
        },
        "console: keyboard mode [^\n]*\n(console: [^\n]*\n)*FXWorker::run: the copy failed.\n");
}

}  // namespace CORVALEN_UNIT
}  // namespace
