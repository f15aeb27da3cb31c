// A commit of the layer's pending operations (a type change and a wipe, which need no resizer) run
// by the application's worker bridge over two image disks, the way the user interface runs it:
// the commit's events come through a serializer over callLocked, its progress reaches the wait
// window through updateProgress while the GUI thread keeps handling events, and a read fault of
// the scripted device asks the user through the application's messenger on the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/waiters.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "platform/testing/scripted_devices.h"
#include "processor/commit/progress_state.h"
#include "processor/diskadm/callbacks.h"
#include "processor/diskadm/da_commit.h"
#include "processor/listener/serializer.h"
#include "processor/messenger/messenger.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using Common::Testing::Eventually;
using WidgetlibTesting::QuelmarOnScreen;
namespace Mask = Processor::ProgressMask;

// The commit as the user interface registers it: each of its events runs under the GUI lock.
class GuiCommit : public DaProcessor::CommitImpl, public Processor::Serializer {
public:
    explicit GuiCommit(FXQuelmarApp* app) : app_(app) {}
    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override {
        if (id == Processor::Serializer::kInterfaceId) {
            return Processor::Ref<Processor::Serializer>(this);
        }
        return CommitImpl::QueryInterface(id);
    }
    int32_t Execute(Function function, void* argument) override {
        ++executed;
        if (app_->isGuiThread()) {
            ++onGuiThread;
        }
        return app_->callLocked(function, argument);
    }
    bool Post(Function, void*) override { return false; }

    std::atomic<int> executed{0};
    std::atomic<int> onGuiThread{0};

private:
    FXQuelmarApp* app_;
};

// Turns the commit's records into the application's progress records: the caption as title,
// the text as status text and the overall position as a percentage.
class AppProgress : public Processor::ProgressHandler {
public:
    explicit AppProgress(FXQuelmarApp* app) : app_(app) {}
    void OnProgress(const Processor::ProgressState& state) override {
        if (app_->isGuiThread()) {
            ++onGuiThread;
        }
        if ((state.mask & Mask::kTotalMaximum) != 0) {
            total_ = state.totalMaximum;
        }
        Processor::ProgressInfo info;
        if ((state.mask & Mask::kCaption) != 0) {
            info.mask |= 0x4;
            info.title = state.caption;
        }
        if ((state.mask & Mask::kText) != 0) {
            info.mask |= Processor::ProgressInfo::kStatusTextValid;
            info.statusText = state.text;
        }
        if ((state.mask & Mask::kTotalPosition) != 0 && total_ != 0) {
            info.mask |= Processor::ProgressInfo::kPercentValid;
            info.percent = static_cast<uint32_t>(uint64_t{state.totalPosition} * 100 / total_);
            percents.push_back(info.percent);
        }
        if (info.mask != 0) {
            (void)app_->updateProgress(info);
        }
    }
    void OnCancel() override {}

    std::vector<uint32_t> percents;
    int onGuiThread = 0;

private:
    FXQuelmarApp* app_;
    uint32_t total_ = 0;
};

// Counts the chores the GUI thread ran.
class ChoreCounter : public FXObject {
    FXDECLARE(ChoreCounter)
public:
    int32_t onChore(FXObject*, FXSelector, void*) {
        ++ran;
        return 1;
    }
    std::atomic<int> ran{0};
};
const FXMapEntry ChoreCounterMap[] = {FXMAPFUNC(SEL_CHORE, 1, ChoreCounter::onChore)};
FXIMPLEMENT(ChoreCounter, FXObject, ChoreCounterMap, ARRAYNUMBER(ChoreCounterMap))

constexpr uint64_t kFaultSector = 100;  // in the gap before disk 1's first partition

struct Job {
    FXQuelmarApp* app = nullptr;
    GuiCommit* commit = nullptr;
    DaTesting::CommandImages* images = nullptr;
    Platform::ScriptedDevices* devices = nullptr;
    ChoreCounter* counter = nullptr;
    uint32_t failures = 0;
    bool guiRanDuringRun = false;
    int state = 0;
    uint32_t code = 0;
    Fdisk::Error readError;
    std::string buffer = std::string(512, '\xEE');
};

// On the worker: the run, a chore the GUI thread must take while the worker still runs, and the
// read of the faulty sector with the commit still registered.
int32_t RunCommit(void* argument) {
    auto* job = static_cast<Job*>(argument);
    da_execute(nullptr);
    job->state = job->commit->GetState();
    job->code = job->commit->GetLastErrorCode();
    job->app->postChore(job->counter, 1, nullptr, nullptr, false);
    job->guiRanDuringRun = Eventually([job] { return job->counter->ran.load() > 0; });
    job->devices->Script("/a.img").FailSectors(512, {kFaultSector}, Platform::kFaultOnReads,
                                               job->failures);
    job->readError = job->images->Disk(1)->IoOp(2, kFaultSector, job->buffer.data(), 1);
    return 0;
}

std::string Narrow(const FXString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        out.push_back(static_cast<char>(text.data()[i]));
    }
    return out;
}

TEST(FXQuelmarAppCommit, ACommitRunsInAWorkerWithItsEventsOnTheGuiLock) {
    struct Case {
        const char* name;
        uint32_t box;       // the button bit the message box answers
        uint32_t failures;  // how often the sector fails
        bool reads;         // the read succeeds
        bool data;          // ... with the disk's bytes (else zeros)
    };
    const Case cases[] = {
        // Retry: the whole transfer fails first, then the sector alone; the retry reads it.
        {"retry", 64, 2, true, true},
        {"ignore", 128, Platform::ScriptedDevices::kAlways, true, false},
        {"ignore all", 256, Platform::ScriptedDevices::kAlways, true, false},
        {"no button", 0, Platform::ScriptedDevices::kAlways, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuelmarOnScreen screen;
        screen.dialogs.boxAnswer = c.box;
        Fdisk::Testing::ContentStandIn content;  // the partitions hold no file systems
        // The seam must be in place before the layer opens the images.
        Platform::ScriptedDevices devices;
        Platform::ScopedDeviceSeam seam(devices);
        DaTesting::CommandImages images(kDaInitReal);
        holder* logical = images.Partition(1, 5);
        const uint64_t start = logical->start();
        const uint64_t size = logical->size();
        DaTesting::Run("dd if=/dev/urandom of=" + images.Image(1) +
                       " bs=512 seek=" + std::to_string(start) + " count=" + std::to_string(size) +
                       " conv=notrunc status=none");
        DaTesting::Run("printf 'sector-data' | dd of=" + images.Image(1) + " bs=512 seek=" +
                       std::to_string(kFaultSector) + " conv=notrunc status=none");
        const std::vector<DaTesting::OracleEntry> secondBefore =
            DaTesting::SfdiskEntries(images.Image(2));

        (void)da_set_value(da::DA_CURRENT_PARTITION_ID, images.PartitionId(1, 2));
        (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x83);  // type change
        (void)da_set_value(da::DA_CURRENT_PARTITION_ID, images.PartitionId(1, 5));
        (void)da_set_value(da::DAC_WIPE, 1);  // wipe, one pass
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);

        DaProcessor::ShutDownCallbacks();
        auto commit = Processor::MakeObject<GuiCommit>(&screen.app);
        auto progress = Processor::MakeObject<AppProgress>(&screen.app);
        commit->AddHandler(progress.Get());
        commit->SetMessenger(screen.app.getMessenger());
        ASSERT_EQ(commit->CommitOperations(false), 0);
        ASSERT_TRUE(commit->IsRegistered());

        ChoreCounter counter;
        Job job;
        job.app = &screen.app;
        job.commit = commit.Get();
        job.images = &images;
        job.devices = &devices;
        job.counter = &counter;
        job.failures = c.failures;
        EXPECT_EQ(screen.app.runInWorker(&RunCommit, &job), 0);
        commit->End();
        commit->RemoveHandler(progress.Get());
        commit->SetMessenger(Processor::Ref<Processor::Messenger>());
        EXPECT_FALSE(commit->IsRegistered());
        DaProcessor::ShutDownCallbacks();
        screen.Settle();

        EXPECT_EQ(job.state, 5);
        EXPECT_EQ(job.code, 0u);
        EXPECT_TRUE(job.guiRanDuringRun);
        // Every event through the serializer, none on the GUI thread; the progress records too.
        EXPECT_GT(commit->executed.load(), 0);
        EXPECT_EQ(commit->onGuiThread.load(), 0);
        EXPECT_EQ(progress->onGuiThread, 0);

        // The wait window showed the positions in the order the commit reported them, rising
        // to the whole.
        ASSERT_FALSE(progress->percents.empty());
        EXPECT_EQ(progress->percents.back(), 100u);
        std::vector<uint32_t> shown;
        {
            const std::lock_guard<std::mutex> guard(screen.dialogs.mutex);
            for (const std::string& call : screen.dialogs.calls) {
                if (call.rfind("progress ", 0) == 0) {
                    shown.push_back(static_cast<uint32_t>(std::stoul(call.substr(9))));
                }
            }
        }
        EXPECT_EQ(shown, progress->percents);
        for (size_t i = 1; i < shown.size(); ++i) {
            EXPECT_GE(shown[i], shown[i - 1]) << i;
        }
        EXPECT_TRUE(screen.dialogs.saw("show"));
        EXPECT_EQ(screen.dialogs.waitWindowsMade, 1);

        // The disks: the type changed, the logical partition zeroed, disk 2 untouched.
        const std::vector<DaTesting::OracleEntry> first = DaTesting::SfdiskEntries(images.Image(1));
        bool changed = false;
        for (const DaTesting::OracleEntry& entry : first) {
            if (entry.number == 2) {
                changed = entry.type == 0x83;
            }
        }
        EXPECT_TRUE(changed) << DaTesting::Run("sfdisk -d " + images.Image(1));
        EXPECT_TRUE(DaTesting::SfdiskVerifies(images.Image(1)));
        EXPECT_EQ(DaTesting::SfdiskEntries(images.Image(2)), secondBefore);
        DaTesting::Run("head -c " + std::to_string(size * 512) + " /dev/zero > " +
                       images.box.File("zeros"));
        EXPECT_EQ(DaTesting::Run("cmp -s -i " + std::to_string(start * 512) + ":0 -n " +
                                 std::to_string(size * 512) + " " + images.Image(1) + " " +
                                 images.box.File("zeros") + " && echo same || true"),
                  "same\n");

        // The read fault asked once, through the application's message box, with the sector in
        // its text; the button decided what the read gave.
        ASSERT_EQ(screen.dialogs.requests.size(), 1u);
        const std::string text = Narrow(screen.dialogs.requests.front().text);
        EXPECT_NE(text.find(std::to_string(kFaultSector)), std::string::npos) << text;
        EXPECT_EQ(job.readError.IsEmpty(), c.reads) << job.readError.GetCode();
        if (c.reads) {
            EXPECT_EQ(job.buffer.substr(0, 11) == "sector-data", c.data);
            if (!c.data) {
                EXPECT_EQ(job.buffer, std::string(512, '\0'));
            }
        } else {
            EXPECT_EQ(job.readError.GetCode(), Fdisk::Codes::kIoRefused);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
