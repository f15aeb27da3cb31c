// The application object over the layer: the local computer opened on demand (once) and closed
// again, change reports that collapse into one rescan, and the wait window of the layer's
// file-system analysis, which goes when the analysis ends.
#include <gtest/gtest.h>

#include <string>

#include "app/dravo_app.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/display/testing/open_display.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

// The windows shown on the root: the wait window of a scan comes and goes there.
int ShownOnRoot(FXApp& app) {
    int shown = 0;
    for (FXWindow* w = app.core()->getRootWindow()->getFirst(); w != nullptr; w = w->getNext()) {
        if (w->shown()) {
            ++shown;
        }
    }
    return shown;
}

class CountingApp : public DravoApp {
public:
    uint32_t refreshDisks() override {
        ++rescans;
        return DravoApp::refreshDisks();
    }
    int rescans = 0;
};

// The program's application, created (the layer started without a scan) over the sandbox of
// scripts/run with its two image disks.
class DaAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string output;
        ASSERT_EQ(TestSupport::Shell(
                      TestSupport::ToolCommand("\"$CORVALEN_SOURCE_DIR/scripts/make-sandbox\" '" +
                                               box_.path() + "' 2>&1"),
                      &output),
                  0)
            << output;
        root_ = std::make_unique<TestSupport::ScopedRoot>(box_.path());
        // The framebuffer's node is a path under the root.
        display_ = std::make_unique<gr_testing::OpenDisplay>(
            Platform::FramebufferMode::Standard(16, 320, 240), gr_testing::MouseSource::kKernel,
            false);
        app_ = std::make_unique<CountingApp>();
        std::string name = "corvalen";
        std::string defaults = "-defaults";
        char* argv[] = {name.data(), defaults.data(), nullptr};
        int32_t count = 2;
        app_->init(count, argv);
        ASSERT_TRUE(app_->isInitialized());
        app_->create();
        ASSERT_TRUE(da_is_initialized());
    }
    void TearDown() override {
        if (app_ != nullptr) {
            app_->destroy();
            EXPECT_FALSE(da_is_initialized());
            app_.reset();
        }
        display_.reset();
        root_.reset();
    }

    TestSupport::Sandbox box_;
    std::unique_ptr<TestSupport::ScopedRoot> root_;
    std::unique_ptr<gr_testing::OpenDisplay> display_;
    ToolkitTesting::ScopedEnv noDir_{"FXDIR", nullptr};
    std::unique_ptr<CountingApp> app_;
};

TEST_F(DaAppTest, TheLocalComputerIsScannedOnDemandOnceAndClosedAgain) {
    // No scan at start-up.
    EXPECT_EQ(da_get_value(da::DA_CURRENT_COMPUTER), 0u);
    ASSERT_TRUE(app_->openLocalComputer(0));
    const uint32_t computer = app_->getCurrentComputer();
    EXPECT_NE(computer, 0u);
    EXPECT_EQ(da_get_value(da::DA_DISK_COUNT), 2u);
    // Opened again (with progress shown): the same computer, made current.
    ASSERT_TRUE(app_->openLocalComputer(FXQDaApp::kOpenShowsProgress));
    EXPECT_EQ(app_->getCurrentComputer(), computer);
    EXPECT_EQ(da_get_value(da::DA_DISK_COUNT), 2u);
    EXPECT_EQ(app_->closeCurrentComputer(), 1);
    EXPECT_EQ(da_get_value(da::DA_CURRENT_COMPUTER), 0u);
    // Nothing is left to close; opening scans anew.
    EXPECT_FALSE(app_->closeLocalComputer());
    ASSERT_TRUE(app_->openLocalComputer(0));
    EXPECT_EQ(da_get_value(da::DA_DISK_COUNT), 2u);
}

TEST_F(DaAppTest, ChangeReportsQueuedTogetherGiveOneRescan) {
    ASSERT_TRUE(app_->openLocalComputer(0));
    for (int i = 0; i < 3; ++i) {
        app_->postChore(app_.get(), FXQDaApp::ID_REFRESH_DISKS, nullptr, nullptr, true);
    }
    (void)app_->runWhileEvents(nullptr);
    EXPECT_EQ(app_->rescans, 1);
    app_->postChore(app_.get(), FXQDaApp::ID_REFRESH_DISKS, nullptr, nullptr, true);
    (void)app_->runWhileEvents(nullptr);
    EXPECT_EQ(app_->rescans, 2);
}

// The layer reports its analysis of the file systems to the application, which shows it in its
// wait window (no pending dialog is up) from the first record on; the last record ends the wait
// state and the window goes with it, whether the analysis ran on a worker (the scan of the
// local computer) or on the GUI thread (the rescan a wizard makes when it goes).
TEST_F(DaAppTest, TheWaitWindowOfAnAnalysisGoesWhenTheAnalysisEnds) {
    const int before = ShownOnRoot(*app_);
    ASSERT_TRUE(app_->openLocalComputer(0));
    (void)app_->runWhileEvents(nullptr);
    EXPECT_EQ(app_->getWaitWindow(), nullptr);
    EXPECT_EQ(ShownOnRoot(*app_), before);
    da_rescan();
    (void)app_->runWhileEvents(nullptr);
    EXPECT_EQ(app_->getWaitWindow(), nullptr);
    EXPECT_EQ(ShownOnRoot(*app_), before);
}

// The analysis reports its partition by name, which the application reads with the partition
// selected for a moment. Those reports also come in the middle of an undo or a rebuild of the
// model, with journaling on: the selection made for a name, saved and put back, must leave the
// journal as it was, or a replay would apply the later commands to that partition (a clone
// wizard's relayout then moved a partition of the old disk).
TEST_F(DaAppTest, AnAnalysisReportRecordsNothingInTheJournal) {
    ASSERT_TRUE(app_->openLocalComputer(0));
    holder* partition = nullptr;
    for (const stddisk* disk = da_next_disk(nullptr); disk != nullptr && partition == nullptr;
         disk = da_next_disk(disk)) {
        for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
            if (!h->is_plain()) {
                partition = h;
                break;
            }
        }
    }
    ASSERT_NE(partition, nullptr) << "the sandbox's disks hold no partition";
    const auto journalLength = [] {
        int length = 0;
        for (const da_journal_entry* e = da_journal_first(); e != nullptr; e = e->next)
            ++length;
        return length;
    };
    (void)da_set_value(da::DA_NO_JOURNAL, 0);
    const int before = journalLength();
    app_->onAnalyzeProgress(partition, 0, 2);
    app_->onAnalyzeProgress(partition, 1, 2);
    app_->onAnalyzeProgress(partition, 2, 2);
    EXPECT_EQ(journalLength(), before);
    // Journaling stays as it was.
    EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), 0u);
    (void)da_set_value(da::DA_NO_JOURNAL, 1);
}

// The wait window's status names the partition being analysed as plain text: the markup quotes
// that the pending dialog's caption takes do not show up around the name ("?C:?").
TEST_F(DaAppTest, TheAnalysisStatusNamesThePartitionWithoutQuotes) {
    ASSERT_TRUE(app_->openLocalComputer(0));
    holder* partition = nullptr;
    for (const stddisk* disk = da_next_disk(nullptr); disk != nullptr && partition == nullptr;
         disk = da_next_disk(disk)) {
        for (holder* h = disk->holders().first(); h != nullptr && partition == nullptr;
             h = h->next_holder) {
            if (!h->is_plain())
                partition = h;
        }
    }
    ASSERT_NE(partition, nullptr) << "the sandbox's disks hold no partition";
    WidgetlibTesting::ScriptedDialogs dialogs;
    {
        const WidgetlibTesting::ScopedScriptedDialogs installed(dialogs);
        app_->onAnalyzeProgress(partition, 0, 2);
        app_->onAnalyzeProgress(partition, 1, 2);
        app_->onAnalyzeProgress(partition, 2, 2);
    }
    int texts = 0;
    for (const std::string& call : dialogs.calls) {
        if (call.rfind("text Analyzing partition ", 0) != 0)
            continue;
        ++texts;
        // Narrow cuts U+F800 to a zero byte.
        EXPECT_EQ(call.find('\0'), std::string::npos) << call;
        EXPECT_EQ(call.back(), '.') << call;
    }
    EXPECT_GT(texts, 0);
}

TEST_F(DaAppTest, TheCommitReceivesTheLayersCallbacksWhileTheHookIsInstalled) {
    // create installed the application's handlers.
    EXPECT_TRUE(app_->getCommit()->isAttached());
    app_->removeHandlers();
    EXPECT_FALSE(app_->getCommit()->isAttached());
    app_->installHandlers();
    EXPECT_TRUE(app_->getCommit()->isAttached());
}

}  // namespace CORVALEN_UNIT
}  // namespace
