#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "common/testing/waiters.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using Common::Testing::Eventually;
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

// Writes a file into the directory and gives the directory a modification time of its own,
// `stamp` seconds after the epoch: changes made within one tick of the file system's clock would
// otherwise leave the same time, which the watcher cannot tell apart.
void change(const Sandbox& dir, const std::string& name, int64_t stamp) {
    WriteFile(dir.File(name), name);
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
}

// Directories that never change, watched so that the watcher's progress can be seen. Once one
// of them has been examined twice since a moment, the watcher has gone round its whole ring since
// then: every other watched directory has been examined (and its report delivered) meanwhile.
// Nine of them keep the watcher's examinations about 100 ms apart.
class Pacers {
public:
    explicit Pacers(const Sandbox& root) : sink_(new counting_sink(calls_, path_)) {
        for (int i = 0; i < 9; ++i) {
            const std::string path = root.File("pacer" + std::to_string(i));
            EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
            dirs_.push_back(std::make_unique<posix_dir>(path));
            dirs_.back()->set_notification(sink_);
        }
    }
    ~Pacers() {
        dirs_.clear();  // the directories drop their references
        sink_->release();
    }
    Pacers(const Pacers&) = delete;
    Pacers& operator=(const Pacers&) = delete;

    // Returns once the watcher has gone round its ring after the call.
    void wait_for_a_round() const {
        std::vector<uint64_t> start;
        for (const auto& dir : dirs_) {
            start.push_back(dir->watch_looks());
        }
        EXPECT_TRUE(Eventually([&] {
            for (size_t i = 0; i < dirs_.size(); ++i) {
                if (dirs_[i]->watch_looks() >= start[i] + 2) {
                    return true;
                }
            }
            return false;
        }));
    }
    [[nodiscard]] int calls() const { return calls_.load(); }

private:
    std::atomic<int> calls_{0};
    std::string path_;
    counting_sink* sink_;
    std::vector<std::unique_ptr<posix_dir>> dirs_;
};

TEST(DirWatcher, ReportsAChangeOnceUntilRearmed) {
    Sandbox temp;
    Sandbox quiet;
    std::atomic<int> calls{0};
    std::string changedPath;
    auto* sink = new counting_sink(calls, changedPath);
    {
        // Watched first, so that the watcher's first look comes at once.
        posix_dir dir(temp.path());
        dir.set_notification(sink);
        ASSERT_TRUE(dir.ok());
        Pacers pacers(quiet);
        // The first look takes the time later looks compare with.
        ASSERT_TRUE(Eventually([&] { return dir.watch_looks() >= 1; }));
        change(temp, "one", 1000);
        ASSERT_TRUE(Eventually([&] { return calls.load() >= 1; }));
        EXPECT_EQ(changedPath, temp.path());
        // Two more changes before the sink is installed again: nothing is reported.
        change(temp, "two", 2000);
        change(temp, "three", 3000);
        pacers.wait_for_a_round();
        EXPECT_EQ(calls.load(), 1);
        // Re-arming: the change seen since the report is reported once.
        dir.set_notification(sink);
        ASSERT_TRUE(Eventually([&] { return calls.load() >= 2; }));
        pacers.wait_for_a_round();
        EXPECT_EQ(calls.load(), 2);
        EXPECT_EQ(pacers.calls(), 0);
        // The directory drops its reference when it goes away.
    }
    sink->release();
}

TEST(DirWatcher, ClearedNotificationIsSilent) {
    Sandbox temp;
    Sandbox quiet;
    std::atomic<int> calls{0};
    std::string changedPath;
    auto* sink = new counting_sink(calls, changedPath);
    {
        posix_dir dir(temp.path());
        dir.set_notification(sink);
        Pacers pacers(quiet);
        ASSERT_TRUE(Eventually([&] { return dir.watch_looks() >= 1; }));
        dir.clear_notification();
        change(temp, "x", 1000);
        pacers.wait_for_a_round();
        EXPECT_EQ(calls.load(), 0);
        i_dir::reset_notification(dir);
    }
    sink->release();
}

}  // namespace CORVALEN_UNIT
}  // namespace
