// The application's commit of pending operations over two image disks, with the progress commit
// dialog on the in-memory framebuffer: a type change and a wipe committed and checked by sfdisk
// and cmp, the total position never falling and ending at the total weight; a write fault of the
// scripted device under the wipe answered Retry, Ignore, Ignore All or Cancel (the question's
// text with the whole sector and the disk's number, the outcome on the image, the code and text
// of the result); a cancel before the first write (0x70022, images unchanged); and an error that
// leaves the run, after which the commit is idle and detached and the next run begins.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/fxq_da_app.h"
#include "app/fxq_da_pending_dialog.h"
#include "app/testing/commit_screen.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "graphics/display/testing/open_display.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/scripted_devices.h"
#include "processor/commit/commit.h"
#include "processor/diskadm/callbacks.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;
namespace Mask = Processor::ProgressMask;

// The application whose run may be made to fail.
class RunApp : public FXQDaApp {
public:
    void executeOperations() override {
        if (failRun) {
            throw std::runtime_error("the run failed");
        }
        FXQDaApp::executeOperations();
    }
    bool failRun = false;
};

// Watches the commit's records: the total positions in order, the total weight; cancels the
// commit at its first record when told.
class Watcher : public Processor::ProgressHandler {
public:
    explicit Watcher(Processor::Commit* commit) : commit_(commit) {}
    void OnProgress(const Processor::ProgressState& state) override {
        if ((state.mask & Mask::kTotalMaximum) != 0) {
            total = state.totalMaximum;
        }
        if ((state.mask & Mask::kTotalPosition) != 0) {
            positions.push_back(state.totalPosition);
        }
        if (cancelAtFirst && !cancelled) {
            cancelled = true;
            commit_->Cancel();
        }
    }
    std::vector<uint32_t> positions;
    uint32_t total = 0;
    bool cancelAtFirst = false;
    bool cancelled = false;

private:
    Processor::Commit* commit_;
};

// The application over the stand-in screen, the images and the scripted devices, with a
// watcher of the commit's records; partition 5 of disk 1 is filled with random bytes.
struct Fixture : AppTesting::CommitScreen<RunApp> {
    Fixture() {
        watcher = Processor::MakeObject<Watcher>(app.getCommit());
        app.getCommit()->AddHandler(watcher.Get());
        wipeStart = images.Partition(1, 5)->start();
        wipeSize = images.Partition(1, 5)->size();
        DaTesting::Run("dd if=/dev/urandom of=" + images.Image(1) +
                       " bs=512 seek=" + std::to_string(wipeStart) +
                       " count=" + std::to_string(wipeSize) + " conv=notrunc status=none");
    }
    ~Fixture() { app.getCommit()->RemoveHandler(watcher.Get()); }
    // A type change of 1/2 and a one-pass wipe of 1/5; only the wipe with withType false.
    void Plan(bool withType = true) {
        if (withType) {
            (void)da_set_value(da::DA_CURRENT_PARTITION_ID, images.PartitionId(1, 2));
            (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x83);
        }
        (void)da_set_value(da::DA_CURRENT_PARTITION_ID, images.PartitionId(1, 5));
        (void)da_set_value(da::DAC_WIPE, 1);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
    }
    // Whether the sectors of the wipe are zeros except the ones given, which keep their bytes.
    std::string WipedExcept(const std::vector<uint64_t>& kept) const {
        std::string out;
        for (uint64_t sector = wipeStart; sector < wipeStart + wipeSize; ++sector) {
            const bool zero = DaTesting::Run("dd if=" + images.Image(1) +
                                             " bs=512 skip=" + std::to_string(sector) +
                                             " count=1 status=none | tr -d '\\0' | wc -c") == "0\n";
            const bool shouldKeep = std::find(kept.begin(), kept.end(), sector) != kept.end();
            if (zero == shouldKeep) {
                out += std::to_string(sector) + (zero ? " zero " : " kept ");
            }
        }
        return out;
    }
    uint32_t TypeOf(uint32_t number) const {
        for (const DaTesting::OracleEntry& entry : DaTesting::SfdiskEntries(images.Image(1))) {
            if (entry.number == number) {
                return entry.type;
            }
        }
        return 0;
    }
    Processor::ObjectRef<Watcher> watcher;
    uint64_t wipeStart = 0;
    uint64_t wipeSize = 0;
};

TEST(FXQDaAppCommit, APlanIsCommittedWithTheProgressDialogAndTheTotalNeverFalls) {
    Fixture f;
    f.Plan();
    const auto secondBefore = DaTesting::SfdiskEntries(f.images.Image(2));
    EXPECT_EQ(f.app.commitOperations(), 0);
    EXPECT_EQ(Narrow(f.app.getErrorText(Common::Error())), "");
    EXPECT_EQ(f.TypeOf(2), 0x83u) << DaTesting::Run("sfdisk -d " + f.images.Image(1));
    EXPECT_TRUE(DaTesting::SfdiskVerifies(f.images.Image(1)));
    EXPECT_EQ(DaTesting::SfdiskEntries(f.images.Image(2)), secondBefore);
    EXPECT_EQ(f.WipedExcept({}), "");
    // The total bar rose to the whole weight and never fell back.
    ASSERT_FALSE(f.watcher->positions.empty());
    for (size_t i = 1; i < f.watcher->positions.size(); ++i) {
        EXPECT_GE(f.watcher->positions[i], f.watcher->positions[i - 1]) << i;
    }
    EXPECT_NE(f.watcher->total, 0u);
    EXPECT_EQ(f.watcher->positions.back(), f.watcher->total);
    // The run left nothing behind: no question, no receiver, the dialog gone.
    EXPECT_TRUE(f.Questions().empty());
    EXPECT_FALSE(f.app.getCommit()->isAttached());
    EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
}

// A type change given on a partition selected in the layer directly (not through the journaled
// ids): the plan took it, the run is refused it. The commit answers the layer's code and a text,
// never 0, and the image is as it was.
TEST(FXQDaAppCommit, ACommandTheRunRefusesIsNoSuccess) {
    Fixture f;
    f.images.KeepCopies();
    da_manager().select_holder(f.images.Partition(1, 2));
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x83);
    ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
    const int32_t code = f.app.commitOperations();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, FXQDaApp::kCancelledCode);
    EXPECT_NE(Narrow(f.app.getErrorText(Common::Error())), "");
    EXPECT_TRUE(f.images.SameAsCopies());
    EXPECT_EQ(f.TypeOf(2), 0x07u);
    EXPECT_FALSE(f.app.getCommit()->isAttached());
    EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
}

TEST(FXQDaAppCommit, AWriteFaultUnderTheWipeIsAskedAndAnsweredAsTheUserChose) {
    struct Case {
        const char* name;
        uint32_t answer;
        uint32_t times;
        uint32_t faulty;  // sectors that fail
        int32_t code;     // the result: 0, skipped sectors, or an error (-1: any but 0)
        bool zeroed;      // the faulty sectors were written after all
        size_t questions;
    };
    const Case cases[] = {
        // The whole transfer fails first, then the sector alone; the retry writes it.
        {"retry", FXQMessageBox::BUTTON_RETRY, 2, 1, 0, true, 1},
        {"ignore", FXQMessageBox::BUTTON_IGNORE, Platform::ScriptedDevices::kAlways, 2,
         FXQDaApp::kSkippedSectorsCode, false, 2},
        {"ignore all", FXQMessageBox::BUTTON_IGNORE_ALL, Platform::ScriptedDevices::kAlways, 3,
         FXQDaApp::kSkippedSectorsCode, false, 1},
        {"cancel", FXQMessageBox::BUTTON_CANCEL, Platform::ScriptedDevices::kAlways, 1, -1, false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.dialogs.boxAnswer = c.answer;
        f.Plan();
        std::vector<uint64_t> faulty;
        for (uint32_t i = 0; i < c.faulty; ++i) {
            faulty.push_back(f.wipeStart + 7 + i);
        }
        f.devices.Script("/a.img").FailSectors(512, faulty, Platform::kFaultOnWrites, c.times);
        const int32_t code = f.app.commitOperations();
        if (c.code == -1) {
            EXPECT_NE(code, 0);
            EXPECT_NE(code, FXQDaApp::kCancelledCode);
            EXPECT_NE(Narrow(f.app.getErrorText(Common::Error())), "");
        } else {
            EXPECT_EQ(code, c.code);
        }
        if (c.code == FXQDaApp::kSkippedSectorsCode) {
            const std::string text = Narrow(f.app.getErrorText(Common::Error()));
            EXPECT_NE(text.find(std::to_string(c.faulty) + " sectors"), std::string::npos) << text;
            EXPECT_NE(text.find("hard disk " + std::to_string(f.images.Disk(1)->disk_number())),
                      std::string::npos)
                << text;
        }
        if (c.code != -1) {
            EXPECT_EQ(f.WipedExcept(c.zeroed ? std::vector<uint64_t>{} : faulty), "");
        }
        // Each question names the whole sector and the disk, with Cancel, Retry, Ignore and
        // Ignore All.
        const std::vector<std::string> questions = f.Questions();
        ASSERT_EQ(questions.size(), c.questions);
        FXString expected;
        (void)formatMessage(expected, FXString(catalog_message(682)),
                            FXQFormatArg(static_cast<unsigned long long>(faulty.front())),
                            FXQFormatArg(f.images.Disk(1)->disk_number()));
        EXPECT_EQ(questions.front(), Narrow(expected) + " [450]");
        EXPECT_FALSE(f.app.getCommit()->isAttached());
    }
}

FXString Format(uint32_t number, const FXQFormatArg& first, const FXQFormatArg& second) {
    FXString out;
    (void)formatMessage(out, FXString(catalog_message(number)), first, second);
    return out;
}

TEST(FXQDaAppCommit, QuestionsNameTheWholeSectorTheDiskAndTheProgramQuoted) {
    Fixture f;
    const uint32_t disk = f.images.DiskId(2);
    const uint32_t number = f.images.Disk(2)->disk_number();
    struct Io {
        uint32_t operation;
        uint64_t sector;
        uint32_t message;
        uint32_t box;
        uint32_t answer;
    };
    const Io ios[] = {
        {2, 1000, 676, FXQMessageBox::BUTTON_IGNORE_ALL, 3},
        {3, 5000000000ull, 682, FXQMessageBox::BUTTON_IGNORE, 2},
        {5, 0xFFFFFFFFFFull, 680, FXQMessageBox::BUTTON_RETRY, 5},
        {6, 7, 678, FXQMessageBox::BUTTON_CANCEL, 1},
        {9, 7, 0, 0, 1},
        {3, 5000000000ull, 682, FXQMessageBox::BUTTON_IGNORE, 2},
    };
    for (const Io& io : ios) {
        SCOPED_TRACE(io.operation);
        f.dialogs.requests.clear();
        f.dialogs.boxAnswer = io.box;
        EXPECT_EQ(f.app.onIoError(disk, io.operation, io.sector, 0), io.answer);
        const std::string expected =
            io.message == 0
                ? std::string()
                : Narrow(Format(io.message,
                                FXQFormatArg(static_cast<unsigned long long>(io.sector)),
                                FXQFormatArg(number)));
        ASSERT_EQ(f.Questions(), std::vector<std::string>{expected + " [450]"});
        EXPECT_EQ(f.dialogs.requests.front().options & FXQMessageBox::KIND_MASK,
                  FXQMessageBox::KIND_ERROR);
    }
    // The whole 64-bit sector reached the text (whatever the grouping of the number format).
    std::string digits;
    const std::string last = f.Questions().front();
    for (char c : last) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        }
    }
    EXPECT_EQ(digits, "5000000000" + std::to_string(number) + "450");

    struct InUse {
        FXString program;
        uint32_t message;
        uint32_t box;
        uint32_t answer;
    };
    const FXString markup(u"<b>Tool</b>");
    const InUse uses[] = {
        {FXString(catalog_message(1829)), 1286, FXQMessageBox::BUTTON_RETRY, 5},
        {markup, 1285, FXQMessageBox::BUTTON_CANCEL, 1},
        {FXString(), 1287, 0, 1},
    };
    for (const InUse& use : uses) {
        SCOPED_TRACE(use.message);
        f.dialogs.requests.clear();
        f.dialogs.boxAnswer = use.box;
        EXPECT_EQ(f.app.onDiskInUse(disk, use.program), use.answer);
        ASSERT_EQ(f.dialogs.requests.size(), 1u);
        const FXQMessageBox::Request& request = f.dialogs.requests.front();
        EXPECT_EQ(request.buttons, 0x42u);
        FXString quoted;
        quoted.append(char16_t{0xF800});
        quoted.append(markup);
        quoted.append(char16_t{0xF800});
        const FXString expected = use.message == 1285
                                      ? Format(1285, FXQFormatArg(number), FXQFormatArg(quoted))
                                      : Format(use.message, FXQFormatArg(number), FXQFormatArg(0u));
        EXPECT_EQ(Narrow(request.text), Narrow(expected));
    }
    // The product's name is message 1829; with no error and no result the text is empty.
    EXPECT_EQ(Narrow(f.app.getProductName()), "Quelmar Corvalen");
    EXPECT_EQ(Narrow(f.app.getErrorText(Common::Error())), "");
}

// A record of the total bar's weight and position.
Processor::ProgressState TotalRecord(uint32_t maximum, uint32_t position) {
    Processor::ProgressState record;
    record.mask = Mask::kTotalMaximum | Mask::kTotalPosition;
    record.totalMaximum = maximum;
    record.totalPosition = position;
    return record;
}

TEST(FXQDaAppCommit, ThePendingDialogIsShownOnceFollowsTheRecordsAndItsYesCancels) {
    Fixture f;
    f.app.hidePendingDialog();  // none: nothing happens
    ASSERT_TRUE(f.app.showPendingDialog());
    FXQDaPendingDialog* dialog = f.app.getPendingDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(f.app.showPendingDialog());
    EXPECT_EQ(f.app.getPendingDialog(), dialog);
    EXPECT_TRUE(dialog->shown());
    EXPECT_TRUE(f.app.core()->isModal(dialog));
    EXPECT_EQ(Narrow(dialog->getTitle()), "Operation Progress");
    // The application's progress records: the status text as the step caption, the percent on
    // a step bar of 100.
    Processor::ProgressInfo info;
    info.mask = Processor::ProgressInfo::kStatusTextValid | Processor::ProgressInfo::kPercentValid;
    info.statusText = Processor::String(u"Scanning");
    info.percent = 40;
    EXPECT_TRUE(f.app.updateProgress(info));
    EXPECT_EQ(Narrow(dialog->stepCaption()->getText()), "Scanning");
    EXPECT_EQ(dialog->stepBar()->getTotal(), 100u);
    EXPECT_EQ(dialog->stepBar()->getProgress(), 40u);
    // The commit's records reach the dialog while it is up.
    f.app.getCommit()->OnProgress(TotalRecord(90, 30));
    EXPECT_EQ(dialog->totalBar()->getTotal(), 90u);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 30u);
    // Yes to its cancel question cancels the commit; the end of the run reads it as 0x70022.
    dialog->setCancelled();
    EXPECT_TRUE(f.app.getCommit()->isCancelled());
    f.app.result().code = 0;
    (void)f.app.onCommitFinished();
    EXPECT_EQ(f.app.getResult().code, FXQDaApp::kCancelledCode);
    EXPECT_EQ(f.app.getPendingDialog(), nullptr);
    EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
}

// The commit's records reach the application's pending dialog at the bounded rate of the
// progress commit dialog: a record within the interval after the last one shown is merged (the
// bar stays), the next one due shows everything merged, a record that fills the bar is shown at
// once, and what is still merged is shown when the dialog closes.
TEST(FXQDaAppCommit, ThePendingDialogFollowsTheRecordsAtABoundedRate) {
    Fixture f;
    Platform::ScopedManualClock clock;
    ASSERT_TRUE(f.app.showPendingDialog());
    FXQDaPendingDialog* dialog = f.app.getPendingDialog();
    ASSERT_NE(dialog, nullptr);
    Processor::ProgressState record = TotalRecord(100, 10);
    f.app.getCommit()->OnProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 10u);
    record.mask = Mask::kTotalPosition;
    record.totalPosition = 20;
    clock.Advance(FXQProgressRate::kBoundedIntervalMs - 1);
    f.app.getCommit()->OnProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 10u);
    record.totalPosition = 30;
    clock.Advance(1);
    f.app.getCommit()->OnProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 30u);
    record.totalPosition = 100;  // fills the bar: at once
    f.app.getCommit()->OnProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 100u);
    // Merged, not shown yet; the close shows it first (the dialog ends on the last record).
    record.mask = Mask::kMaximum | Mask::kPosition;
    record.maximum = 8;
    record.position = 3;
    f.app.getCommit()->OnProgress(record);
    record.mask = Mask::kPosition;
    record.position = 5;
    f.app.getCommit()->OnProgress(record);
    const uint32_t before = dialog->stepBar()->getProgress();
    EXPECT_NE(before, 5u);
    f.app.lock();
    f.app.flushPendingProgress();
    f.app.unlock(false);
    EXPECT_EQ(dialog->stepBar()->getTotal(), 8u);
    EXPECT_EQ(dialog->stepBar()->getProgress(), 5u);
    f.app.hidePendingDialog();
    EXPECT_EQ(f.app.getPendingDialog(), nullptr);
}

TEST(FXQDaAppCommit, CancelBeforeTheFirstWriteLeavesTheImagesAsTheyWere) {
    Fixture f;
    // The wipe's first record comes before its first write.
    f.Plan(false);
    f.images.KeepCopies();
    f.watcher->cancelAtFirst = true;
    EXPECT_EQ(f.app.commitOperations(), FXQDaApp::kCancelledCode);
    EXPECT_TRUE(f.watcher->cancelled);
    EXPECT_TRUE(f.images.SameAsCopies());
    EXPECT_FALSE(f.app.getCommit()->isAttached());
}

TEST(FXQDaAppCommit, AnErrorLeavingTheRunEndsTheCommitSoTheNextOneBegins) {
    Fixture f;
    f.Plan();
    f.app.failRun = true;
    EXPECT_ANY_THROW((void)f.app.commitOperations());
    EXPECT_FALSE(f.app.getCommit()->isAttached());
    EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
    f.app.failRun = false;
    f.Plan();
    EXPECT_EQ(f.app.commitOperations(), 0);
    EXPECT_EQ(f.TypeOf(2), 0x83u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
