// The I/O errors of a committed partition copy between two image disks, read faults of the
// source and write faults of the destination from the scripted devices, answered in the message
// boxes, with the task wizards' callback registered (as a wizard registers it) or with the
// application's commit as the only receiver: the question's text (685 or 675 from the wizard's
// callback, 676 or 682 with the disk's number from the commit, the whole sector in each), the
// number of questions, and what the run leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/commit/fxq_da_callback.h"
#include "app/fxq_da_app.h"
#include "app/testing/commit_screen.h"
#include "app/testing/resizer_content.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "graphics/display/testing/open_display.h"
#include "platform/power.h"
#include "platform/testing/scripted_devices.h"
#include "processor/diskadm/callbacks.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {

using WidgetlibTesting::Narrow;

constexpr uint32_t DA_OP_BEGIN_COPY = 10;
constexpr uint32_t DA_OP_END = 16;
constexpr uint32_t DA_CURRENT_PARTITION_ID = 61;
constexpr uint32_t DA_OP_TARGET_DISK = 97;
constexpr uint32_t DA_OP_FS_TYPE = 105;
constexpr uint32_t DA_OP_PRIMARY = 118;
constexpr uint32_t DA_OP_SIZE = 120;
constexpr uint32_t DA_PENDING_ERROR = 148;

// The application over the stand-in screen, two image disks (the second with room behind its
// partition) and the scripted devices; partition 5 of disk 1, filled with random bytes (no file
// system the layer knows), is copied sector by sector into the free space of disk 2.
struct CopyFixture : AppTesting::CommitScreen<FXQDaApp, AppTesting::ResizerContent> {
    CopyFixture() : CommitScreen(16ull << 20) {
        sourceStart = images.Partition(1, 5)->start();
        size = images.Partition(1, 5)->size();
        DaTesting::Run("dd if=/dev/urandom of=" + images.Image(1) +
                       " bs=512 seek=" + std::to_string(sourceStart) +
                       " count=" + std::to_string(size) + " conv=notrunc status=none");
    }
    void Plan() {
        (void)da_set_value(175, 0);  // journaling on, so that the commit replays the plan
        (void)da_set_value(DA_CURRENT_PARTITION_ID, images.PartitionId(1, 5));
        (void)da_set_value(DA_OP_BEGIN_COPY, 0);
        (void)da_set_value(DA_OP_TARGET_DISK, images.DiskId(2));
        (void)da_set_value(DA_OP_FS_TYPE, 0);  // sector by sector
        (void)da_set_value(DA_OP_PRIMARY, 1);
        (void)da_set_value(DA_OP_SIZE, static_cast<uint32_t>(size));
        ASSERT_EQ(da_get_value(266), 1u) << "copy edit not valid";
        (void)da_set_value(DA_OP_END, 0);
        ASSERT_EQ(da_get_value(DA_PENDING_ERROR), 0u);
        // Where the plan put the copy: the new partition of disk 2 in the layer's model.
        for (holder* h = images.Disk(2)->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->is_volume() && !h->is_table() && h->start() != images.Partition(2, 1)->start()) {
                destinationStart = h->start();
            }
        }
        ASSERT_NE(destinationStart, 0u) << "no copy planned on disk 2";
    }
    // The sectors (relative to the partitions' starts) where the copy differs from the source.
    std::vector<uint64_t> Differing() const {
        const std::string a = images.box.File("source.part");
        const std::string b = images.box.File("copy.part");
        DaTesting::Run("dd if=" + images.Image(1) + " of=" + a +
                       " bs=512 skip=" + std::to_string(sourceStart) +
                       " count=" + std::to_string(size) + " status=none");
        DaTesting::Run("dd if=" + images.Image(2) + " of=" + b +
                       " bs=512 skip=" + std::to_string(destinationStart) +
                       " count=" + std::to_string(size) + " status=none");
        const std::string out = DaTesting::Run("cmp -l " + a + " " + b +
                                               " | awk '{print int(($1-1)/512)}' | uniq; true");
        std::vector<uint64_t> sectors;
        size_t at = 0;
        while (at < out.size()) {
            const size_t end = out.find('\n', at);
            sectors.push_back(std::stoull(out.substr(at, end - at)));
            at = end == std::string::npos ? out.size() : end + 1;
        }
        return sectors;
    }
    uint64_t sourceStart = 0;
    uint64_t destinationStart = 0;
    uint64_t size = 0;
};

FXString Format(uint32_t number, const FXQFormatArg& first, const FXQFormatArg& second) {
    FXString out;
    (void)formatMessage(out, FXString(catalog_message(number)), first, second);
    return out;
}

TEST(CommitIoErrors, AnsweredInTheBoxesWithOrWithoutTheWizardsCallback) {
    for (const char* tool : {"dd", "cmp", "awk"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    enum Outcome { kEqual, kOnlyThoseDiffer, kFailed };
    struct Case {
        const char* name;
        uint32_t answer;
        bool source;    // read faults of the source, else write faults of the destination
        bool callback;  // the wizard's callback registered
        uint32_t times;
        uint32_t faulty;  // sectors that fail
        uint32_t message;
        size_t questions;
        Outcome outcome;
    };
    constexpr uint32_t kAlways = Platform::ScriptedDevices::kAlways;
    const Case cases[] = {
        // The whole transfer fails first, then the sector alone; the retry reads or writes it.
        {"retry source", FXQMessageBox::BUTTON_RETRY, true, false, 2, 1, 676, 1, kEqual},
        {"retry destination", FXQMessageBox::BUTTON_RETRY, false, false, 2, 1, 682, 1, kEqual},
        {"retry source, callback", FXQMessageBox::BUTTON_RETRY, true, true, 2, 1, 685, 1, kEqual},
        {"retry destination, callback", FXQMessageBox::BUTTON_RETRY, false, true, 2, 1, 675, 1,
         kEqual},
        {"ignore source", FXQMessageBox::BUTTON_IGNORE, true, false, kAlways, 2, 676, 2,
         kOnlyThoseDiffer},
        {"ignore destination, callback", FXQMessageBox::BUTTON_IGNORE, false, true, kAlways, 2, 675,
         2, kOnlyThoseDiffer},
        {"ignore source, callback", FXQMessageBox::BUTTON_IGNORE, true, true, kAlways, 2, 685, 2,
         kOnlyThoseDiffer},
        // Ignore All: one question for many sectors.
        {"ignore all source, callback", FXQMessageBox::BUTTON_IGNORE_ALL, true, true, kAlways, 3,
         685, 1, kOnlyThoseDiffer},
        {"ignore all destination", FXQMessageBox::BUTTON_IGNORE_ALL, false, false, kAlways, 3, 682,
         1, kOnlyThoseDiffer},
        {"ignore all destination, callback", FXQMessageBox::BUTTON_IGNORE_ALL, false, true, kAlways,
         3, 675, 1, kOnlyThoseDiffer},
        {"cancel source, callback", FXQMessageBox::BUTTON_CANCEL, true, true, kAlways, 1, 685, 1,
         kFailed},
        {"cancel destination, callback", FXQMessageBox::BUTTON_CANCEL, false, true, kAlways, 1, 675,
         1, kFailed},
        {"cancel source", FXQMessageBox::BUTTON_CANCEL, true, false, kAlways, 1, 676, 1, kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyFixture f;
        f.dialogs.boxAnswer = c.answer;
        f.Plan();
        Processor::ObjectRef<FXQDravoCallback> callback;
        if (c.callback) {
            // What a task wizard does before it commits: its callback, on the application's
            // commit, with its two disks.
            callback = Processor::MakeObject<FXQDravoCallback>(&f.app);
            callback->handleDeviceErrors = true;
            callback->sourceDisk = f.images.DiskId(1);
            callback->destinationDisk = f.images.DiskId(2);
            callback->Register();
        }
        const uint64_t partitionStart = c.source ? f.sourceStart : f.destinationStart;
        std::vector<uint64_t> faulty;
        std::vector<uint64_t> relative;
        for (uint32_t i = 0; i < c.faulty; ++i) {
            faulty.push_back(partitionStart + 7 + 5 * i);
            relative.push_back(7 + 5 * i);
        }
        f.devices.Script(c.source ? "/a.img" : "/b.img")
            .FailSectors(512, faulty, c.source ? Platform::kFaultOnReads : Platform::kFaultOnWrites,
                         c.times);
        // With the wizard's callback (handleDeviceErrors) a transfer that fails for good is a
        // device error: message 227, then the machine is powered off (recorded here) and the
        // program ends with status 1.
        Platform::PowerRecorder recorder;
        Platform::ScopedPowerSeam powerSeam(recorder);
        int32_t code = 0;
        int status = -1;
        try {
            code = f.app.commitOperations();
        } catch (const Platform::PowerRecorder::ProcessEnded& ended) {
            status = ended.status;
        }
        if (callback) {
            EXPECT_TRUE(callback->IsRegistered());
            callback->Unregister();
        }
        const bool powersOff = c.callback && c.outcome == kFailed;
        if (powersOff) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(recorder.Actions(),
                      std::vector<Platform::PowerAction>{Platform::PowerAction::kPowerOff});
            const std::vector<std::string> questions = f.Questions();
            ASSERT_EQ(questions.size(), 2u) << testing::PrintToString(questions);
            const FXString expected =
                Format(c.message, FXQFormatArg(static_cast<unsigned long long>(faulty.front())),
                       FXQFormatArg(f.images.Disk(c.source ? 1 : 2)->disk_number()));
            EXPECT_EQ(questions.front(), Narrow(expected) + " [450]");
            // Then 227, the device error, as the second box.
            EXPECT_NE(questions.back(), questions.front());
            continue;
        }
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(recorder.Actions().empty());
        const std::string text = Narrow(f.app.getErrorText(Common::Error()));
        if (c.outcome != kFailed) {
            // sfdisk reads the copy's entry where the plan put it, as large as planned at least.
            bool found = false;
            for (const DaTesting::OracleEntry& entry :
                 DaTesting::SfdiskEntries(f.images.Image(2))) {
                found = found || (entry.start == f.destinationStart && entry.size >= f.size);
            }
            EXPECT_TRUE(found) << DaTesting::Run("sfdisk -d " + f.images.Image(2));
        }
        switch (c.outcome) {
            case kEqual:
                EXPECT_EQ(code, 0) << text;
                EXPECT_EQ(f.Differing(), std::vector<uint64_t>{})
                    << DaTesting::Run("sfdisk -d " + f.images.Image(2));
                break;
            case kOnlyThoseDiffer:
                EXPECT_EQ(code, FXQDaApp::kSkippedSectorsCode) << text;
                EXPECT_NE(text.find(std::to_string(c.faulty) + " sectors"), std::string::npos)
                    << text;
                EXPECT_EQ(f.Differing(), relative);
                break;
            case kFailed:
                EXPECT_NE(code, 0);
                EXPECT_NE(code, FXQDaApp::kCancelledCode);
                EXPECT_NE(text, "");
                break;
        }
        // Each question names the whole first sector (and, from the commit, the disk), with
        // Cancel, Retry, Ignore and Ignore All.
        const std::vector<std::string> questions = f.Questions();
        ASSERT_EQ(questions.size(), c.questions) << testing::PrintToString(questions);
        const uint32_t disk = f.images.Disk(c.source ? 1 : 2)->disk_number();
        const FXString expected =
            Format(c.message, FXQFormatArg(static_cast<unsigned long long>(faulty.front())),
                   FXQFormatArg(disk));
        EXPECT_EQ(questions.front(), Narrow(expected) + " [450]");
        EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
    }
}

}  // namespace
