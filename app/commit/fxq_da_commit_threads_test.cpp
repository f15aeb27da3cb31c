// Whole commit runs with their two threads: the worker that carries the operations out reports
// progress and asks its questions in message boxes while the GUI thread dispatches events; the
// GUI thread cancels through the progress dialog while the worker waits in a write; an answer that
// fails the run and an error that leaves the worker end the commit, which then begins again. Run in
// every build; the thread sanitizer's build runs them for data races.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/fxq_da_app.h"
#include "app/testing/commit_screen.h"
#include "app/testing/gui_poller.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "platform/testing/scripted_devices.h"
#include "processor/commit/commit.h"
#include "toolkit/app/fx_app_core.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/pending/fxq_progress_commit.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

// The application whose worker run may raise.
class ThrowingApp : public FXQDaApp {
public:
    void executeOperations() override {
        if (raise) {
            throw std::runtime_error("the worker's run failed");
        }
        FXQDaApp::executeOperations();
    }
    std::atomic<bool> raise{false};
};

// The commit's records as the worker sends them: how many, from which threads.
class Reports : public Processor::ProgressHandler {
public:
    void OnProgress(const Processor::ProgressState&) override {
        const std::lock_guard<std::mutex> guard(mutex);
        threads.insert(std::this_thread::get_id());
        ++records;
    }
    int Records() {
        const std::lock_guard<std::mutex> guard(mutex);
        return records;
    }
    std::mutex mutex;
    std::set<std::thread::id> threads;
    int records = 0;
};

// The scripted devices, whose writes may be held (a bounded time) until the test lets them go:
// the worker then waits in a disk write, outside the GUI lock, while the GUI thread acts.
class HoldingDevices : public Platform::ScriptedDevices {
public:
    ssize_t Pwrite(int handle, const void* buffer, size_t length, off_t offset) override {
        if (hold.load()) {
            ++held;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!released.load() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return ScriptedDevices::Pwrite(handle, buffer, length, offset);
    }
    std::atomic<bool> hold{false};
    std::atomic<bool> released{false};
    std::atomic<int> held{0};
};

struct ThreadFixture : AppTesting::CommitScreen<ThrowingApp> {
    ThreadFixture() {
        reports = Processor::MakeObject<Reports>();
        app.getCommit()->AddHandler(reports.Get());
        wipeStart = images.Partition(1, 5)->start();
    }
    ~ThreadFixture() { app.getCommit()->RemoveHandler(reports.Get()); }
    // A wipe of partition 5 of disk 1 with the passes given.
    void Plan(uint32_t passes) {
        (void)da_set_value(da::DA_CURRENT_PARTITION_ID, images.PartitionId(1, 5));
        (void)da_set_value(da::DAC_WIPE, passes);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
    }
    // The progress dialog of the commit while it is up.
    FXQProgressCommitDialog* ProgressDialog() const {
        for (FXWindow* w = root->getFirst(); w != nullptr; w = w->getNext()) {
            if (auto* dialog = dynamic_cast<FXQProgressCommitDialog*>(w)) {
                return dialog;
            }
        }
        return nullptr;
    }
    // What a commit leaves when it ended: nothing attached, no modal loop, the commit idle.
    void ExpectEnded() {
        EXPECT_FALSE(app.getCommit()->isAttached());
        EXPECT_EQ(app.core()->getModalWindow(), nullptr);
        EXPECT_EQ(ProgressDialog(), nullptr);
    }
    Processor::ObjectRef<Reports> reports;
    uint64_t wipeStart = 0;
};

TEST(CommitThreads, TheGuiCancelsThroughTheProgressDialogWhileTheWorkerRuns) {
    ThreadFixture f;
    HoldingDevices holding;
    const Platform::ScopedDeviceSeam holdingSeam(holding);
    f.Plan(3);
    holding.hold = true;
    const std::thread::id gui = std::this_thread::get_id();
    bool cancelled = false;
    // The GUI thread's event loop: once the worker waits in its first write, the Yes of the
    // progress dialog's cancel question.
    AppTesting::GuiPoller canceller([&] {
        FXQProgressCommitDialog* dialog = f.ProgressDialog();
        if (holding.held.load() == 0 || dialog == nullptr) {
            return false;
        }
        EXPECT_EQ(std::this_thread::get_id(), gui);
        dialog->setCancelled();
        cancelled = true;
        holding.released = true;
        return true;
    });
    canceller.Arm();
    EXPECT_EQ(f.app.commitOperations(), FXQDaApp::kCancelledCode);
    EXPECT_TRUE(cancelled);
    EXPECT_GE(holding.held.load(), 1);
    {
        const std::lock_guard<std::mutex> guard(f.reports->mutex);
        EXPECT_GE(f.reports->records, 1);
        EXPECT_EQ(f.reports->threads.count(gui), 0u) << "records from the GUI thread";
    }
    f.ExpectEnded();
}

TEST(CommitThreads, TheWorkersQuestionsAreAnsweredInBoxesAndTheFailingAnswerEndsTheRun) {
    struct Case {
        const char* name;
        uint32_t answer;
        uint32_t times;
        bool fails;
    };
    const Case cases[] = {
        {"retry", FXQMessageBox::BUTTON_RETRY, 2, false},
        {"cancel", FXQMessageBox::BUTTON_CANCEL, Platform::ScriptedDevices::kAlways, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadFixture f;
        f.dialogs.boxAnswer = c.answer;
        f.Plan(2);
        f.devices.Script("/a.img").FailSectors(512, {f.wipeStart + 3}, Platform::kFaultOnWrites,
                                               c.times);
        const int32_t code = f.app.commitOperations();
        const std::string text = Narrow(f.app.getErrorText(Common::Error()));
        if (c.fails) {
            EXPECT_NE(code, 0);
            EXPECT_NE(code, FXQDaApp::kCancelledCode);
            EXPECT_NE(text, "");
        } else {
            EXPECT_EQ(code, 0) << text;
            // Every sector of the wipe is zero: the retried one too.
            EXPECT_EQ(DaTesting::Run("dd if=" + f.images.Image(1) +
                                     " bs=512 skip=" + std::to_string(f.wipeStart) +
                                     " count=" + std::to_string(f.images.Partition(1, 5)->size()) +
                                     " status=none | tr -d '\\0' | wc -c"),
                      "0\n");
        }
        EXPECT_EQ(f.Questions().size(), 1u) << testing::PrintToString(f.Questions());
        f.ExpectEnded();
    }
}

TEST(CommitThreads, AnErrorLeavingTheWorkerIsRaisedInTheGuiThreadAndTheNextCommitRuns) {
    ThreadFixture f;
    f.Plan(1);
    f.app.raise = true;
    EXPECT_THROW((void)f.app.commitOperations(), std::runtime_error);
    f.ExpectEnded();
    f.app.raise = false;
    f.Plan(1);
    EXPECT_EQ(f.app.commitOperations(), 0) << Narrow(f.app.getErrorText(Common::Error()));
    EXPECT_GE(f.reports->Records(), 1);
    f.ExpectEnded();
}

}  // namespace CORVALEN_UNIT
}  // namespace
