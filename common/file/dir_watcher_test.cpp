#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/file/posix_dir.h"
#include "tests/support/sandbox.h"

namespace {

using TestSupport::Sandbox;
using TestSupport::WriteFile;

class counting_sink : public i_dir::notification {
public:
    counting_sink(std::atomic<int>& calls, std::string& path) : calls_(calls), path_(path) {}
    void changed(i_dir& dir) override {
        auto* changed = dynamic_cast<posix_dir*>(&dir);
        if (changed != nullptr) {
            path_ = changed->narrow_path();
        }
        calls_.fetch_add(1);
    }

private:
    std::atomic<int>& calls_;
    std::string& path_;
};

bool wait_for(const std::atomic<int>& value, int expected, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (value.load() >= expected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return value.load() >= expected;
}

TEST(DirWatcher, ReportsAChangeOnceUntilRearmed) {
    Sandbox temp;
    std::atomic<int> calls{0};
    std::string changedPath;
    auto* sink = new counting_sink(calls, changedPath);
    {
        posix_dir dir(temp.path());
        dir.set_notification(sink);
        ASSERT_TRUE(dir.ok());
        // Let the watcher take its first look before anything changes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        WriteFile(temp.File("one"), "1");
        ASSERT_TRUE(wait_for(calls, 1, std::chrono::seconds(5)));
        EXPECT_EQ(changedPath, temp.path());
        // Two more changes before the sink is installed again: nothing is reported.
        WriteFile(temp.File("two"), "2");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteFile(temp.File("three"), "3");
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        EXPECT_EQ(calls.load(), 1);
        // Re-arming: the change seen since the report is reported once.
        dir.set_notification(sink);
        ASSERT_TRUE(wait_for(calls, 2, std::chrono::seconds(5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        EXPECT_EQ(calls.load(), 2);
        // The directory drops its reference when it goes away.
    }
    sink->release();
}

TEST(DirWatcher, ClearedNotificationIsSilent) {
    Sandbox temp;
    std::atomic<int> calls{0};
    std::string changedPath;
    auto* sink = new counting_sink(calls, changedPath);
    posix_dir dir(temp.path());
    dir.set_notification(sink);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dir.clear_notification();
    WriteFile(temp.File("x"), "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(calls.load(), 0);
    i_dir::reset_notification(dir);
    sink->release();
}

}  // namespace
