// The I/O errors of a committed partition copy between two image disks, read faults of the
// source and write faults of the destination from the scripted devices, answered in the message
// boxes, with the task wizards' callback registered (as a wizard registers it) or with the
// application's commit as the only receiver: the question's text (685 or 675 from the wizard's
// callback, 676 or 682 with the disk's number from the commit, the whole sector in each), the
// number of questions, and what the run leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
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
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "graphics/display/testing/open_display.h"
#include "platform/devices.h"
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
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

// The application over the stand-in screen, two image disks (the second with room behind its
// partition) and the scripted devices; partition 5 of disk 1, filled with random bytes (no file
// system the layer knows), is copied sector by sector into the free space of disk 2.
struct CopyFixture : AppTesting::CommitScreen<FXQDaApp, AppTesting::ResizerContent> {
    // With a destination, disk 2 is that block device (CommandImages).
    explicit CopyFixture(const std::string& destination = std::string())
        : CommitScreen(16ull << 20, destination) {
        sourceStart = images.Partition(1, 5)->start();
        size = images.Partition(1, 5)->size();
        DaTesting::Run("dd if=/dev/urandom of=" + images.Image(1) +
                       " bs=512 seek=" + std::to_string(sourceStart) +
                       " count=" + std::to_string(size) + " conv=notrunc status=none");
    }
    void Plan() {
        (void)da_set_value(da::DA_NO_JOURNAL,
                           0);  // journaling on, so that the commit replays the plan
        (void)da_set_value(da::DA_CURRENT_PARTITION_ID, images.PartitionId(1, 5));
        (void)da_set_value(da::DA_OP_BEGIN_COPY, 0);
        (void)da_set_value(da::DA_OP_TARGET_DISK, images.DiskId(2));
        (void)da_set_value(da::DA_OP_FS_TYPE, 0);  // sector by sector
        (void)da_set_value(da::DA_OP_PRIMARY, 1);
        (void)da_set_value(da::DA_OP_SIZE, static_cast<uint32_t>(size));
        ASSERT_EQ(da_get_value(da::DA_OP_VALID), 1u) << "copy edit not valid";
        (void)da_set_value(da::DA_OP_END, 0);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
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
    // What the run left against the row's outcome: for a copy that ended, sfdisk reads its
    // entry where the plan put it (as large as planned at least); Retry leaves it equal to the
    // source, skipped sectors leave exactly those (relative to the partitions' starts) differing
    // with the skipped-sectors code and its count in the text; a failed run has a code (not 0,
    // not the cancel code) and a text. Answers the differing sectors (none for a failed run).
    enum Outcome { kEqual, kOnlyThoseDiffer, kFailed };
    std::vector<uint64_t> ExpectOutcome(Outcome outcome, int32_t code,
                                        const std::vector<uint64_t>& skipped) {
        const std::string text = WidgetlibTesting::Narrow(app.getErrorText(Common::Error()));
        if (outcome == kFailed) {
            EXPECT_NE(code, 0);
            EXPECT_NE(code, FXQDaApp::kCancelledCode);
            EXPECT_NE(text, "");
            return {};
        }
        bool found = false;
        for (const DaTesting::OracleEntry& entry : DaTesting::SfdiskEntries(images.Image(2))) {
            found = found || (entry.start == destinationStart && entry.size >= size);
        }
        EXPECT_TRUE(found) << DaTesting::Run("sfdisk -d " + images.Image(2));
        const std::vector<uint64_t> differing = Differing();
        if (outcome == kEqual) {
            EXPECT_EQ(code, 0) << text;
            EXPECT_EQ(differing, std::vector<uint64_t>{});
        } else {
            EXPECT_EQ(code, FXQDaApp::kSkippedSectorsCode) << text;
            EXPECT_NE(text.find(std::to_string(skipped.size()) + " sectors"), std::string::npos)
                << text;
            EXPECT_EQ(differing, skipped);
        }
        return differing;
    }
    // What a commit left: its code, the status of a program it ended (-1 when it returned) and
    // the recorded power actions.
    struct Committed {
        int32_t code = 0;
        int status = -1;
        std::vector<Platform::PowerAction> actions;
    };
    // Commits the plan alone or, as a task wizard does before it commits, with the wizard's
    // callback (handleDeviceErrors) on the application's commit with its two disks. With the
    // callback a transfer that fails for good is a device error: message 227, then the machine
    // is powered off (recorded here) and the program ends with status 1.
    Committed Commit(bool withCallback) {
        Processor::ObjectRef<FXQDravoCallback> callback;
        if (withCallback) {
            callback = Processor::MakeObject<FXQDravoCallback>(&app);
            callback->handleDeviceErrors = true;
            callback->sourceDisk = images.DiskId(1);
            callback->destinationDisk = images.DiskId(2);
            callback->Register();
        }
        Platform::PowerRecorder recorder;
        Platform::ScopedPowerSeam powerSeam(recorder);
        Committed committed;
        try {
            committed.code = app.commitOperations();
        } catch (const Platform::PowerRecorder::ProcessEnded& ended) {
            committed.status = ended.status;
        }
        if (callback) {
            EXPECT_TRUE(callback->IsRegistered());
            callback->Unregister();
        }
        committed.actions = recorder.Actions();
        return committed;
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
    using enum CopyFixture::Outcome;
    struct Case {
        const char* name;
        uint32_t answer;
        bool source;    // read faults of the source, else write faults of the destination
        bool callback;  // the wizard's callback registered
        uint32_t times;
        uint32_t faulty;  // sectors that fail
        uint32_t message;
        size_t questions;
        CopyFixture::Outcome outcome;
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
        const CopyFixture::Committed committed = f.Commit(c.callback);
        const int32_t code = committed.code;
        const bool powersOff = c.callback && c.outcome == kFailed;
        if (powersOff) {
            EXPECT_EQ(committed.status, 1);
            EXPECT_EQ(committed.actions,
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
        EXPECT_EQ(committed.status, -1);
        EXPECT_TRUE(committed.actions.empty());
        (void)f.ExpectOutcome(c.outcome, code, relative);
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

// The same copy inside the Linux guest (scripts/guest-commit-check), with the destination a
// device-mapper map over a disk of the guest: the kernel's `error` target under whole 4 KiB
// blocks of the copy's range fails the writes there. The guest's script makes the map (all
// `linear` at first) and names it in CORVALEN_GUEST_MAP (its node in CORVALEN_GUEST_DESTINATION,
// the disk under it in CORVALEN_GUEST_BACKING). A block device's page cache moves 4 KiB blocks,
// so a failing block fails each of its 8 sectors. Disabled by name: never part of a normal run.

// The destination's node opened as the program's own disks open theirs, for synchronous writes,
// so that a write the device fails is answered as failed by the write itself (an image disk opens
// its node for buffered writes, whose failures would come later from the page cache).
class SynchronousNode : public Platform::SystemDevices {
public:
    explicit SynchronousNode(std::string path) : path_(std::move(path)) {}
    int Open(const char* path, int flags, mode_t mode) override {
        return SystemDevices::Open(path, path_ == path ? flags | O_SYNC : flags, mode);
    }

private:
    std::string path_;
};

// The map's table: the backing disk, with the `error` target over the blocks given.
void LoadMap(const std::string& map, const std::string& backing, uint64_t sectors,
             const std::vector<uint64_t>& failing, uint64_t blockSectors) {
    std::string table;
    uint64_t at = 0;
    for (const uint64_t block : failing) {
        if (block > at) {
            table += std::to_string(at) + " " + std::to_string(block - at) + " linear " + backing +
                     " " + std::to_string(at) + "\\n";
        }
        table += std::to_string(block) + " " + std::to_string(blockSectors) + " error\\n";
        at = block + blockSectors;
    }
    table += std::to_string(at) + " " + std::to_string(sectors - at) + " linear " + backing + " " +
             std::to_string(at) + "\\n";
    (void)DaTesting::Run("printf '" + table + "' | dmsetup reload " + map + " && dmsetup resume " +
                         map + " 2>&1");
}

TEST(CommitIoGuest, DISABLED_DestinationOverADeviceMapperErrorTarget) {
    const char* destination = std::getenv("CORVALEN_GUEST_DESTINATION");
    const char* map = std::getenv("CORVALEN_GUEST_MAP");
    const char* backing = std::getenv("CORVALEN_GUEST_BACKING");
    if (destination == nullptr || map == nullptr || backing == nullptr) {
        GTEST_SKIP() << "runs inside the guest (scripts/guest-commit-check)";
    }
    for (const char* tool : {"dd", "cmp", "awk", "dmsetup", "sfdisk"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    uint64_t sectors = 0;
    {
        const std::string name = std::string(backing).substr(std::string(backing).rfind('/') + 1);
        std::ifstream size("/sys/class/block/" + name + "/size");
        size >> sectors;
    }
    ASSERT_GT(sectors, 0u) << backing;
    constexpr uint64_t kBlock = 8;
    using enum CopyFixture::Outcome;
    struct Case {
        const char* name;
        uint32_t answer;
        bool callback;    // the wizard's callback registered
        uint32_t blocks;  // failing 4 KiB blocks
        uint32_t message;
        size_t questions;
        CopyFixture::Outcome outcome;
    };
    const Case cases[] = {
        // Retry: the error target is replaced by `linear` before the answer, so the retry writes.
        {"retry", FXQMessageBox::BUTTON_RETRY, false, 1, 682, 1, kEqual},
        {"retry, callback", FXQMessageBox::BUTTON_RETRY, true, 1, 675, 1, kEqual},
        // Ignore: one question for each sector of the block.
        {"ignore", FXQMessageBox::BUTTON_IGNORE, false, 1, 682, kBlock, kOnlyThoseDiffer},
        {"ignore, callback", FXQMessageBox::BUTTON_IGNORE, true, 1, 675, kBlock, kOnlyThoseDiffer},
        // Ignore All: one question for the sectors of two blocks.
        {"ignore all", FXQMessageBox::BUTTON_IGNORE_ALL, false, 2, 682, 1, kOnlyThoseDiffer},
        {"ignore all, callback", FXQMessageBox::BUTTON_IGNORE_ALL, true, 2, 675, 1,
         kOnlyThoseDiffer},
        {"cancel", FXQMessageBox::BUTTON_CANCEL, false, 1, 682, 1, kFailed},
        {"cancel, callback", FXQMessageBox::BUTTON_CANCEL, true, 1, 675, 1, kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyFixture f(destination);
        f.Plan();
        if (testing::Test::HasFatalFailure()) {
            return;
        }
        // Whole blocks of the device in the middle of the copy's range (the layer reads the new
        // partition's first sectors again after the copy, and the error target fails reads too).
        std::vector<uint64_t> failing;
        std::vector<uint64_t> relative;
        const uint64_t first = (f.destinationStart + f.size / 2 + kBlock - 1) / kBlock * kBlock;
        for (uint32_t i = 0; i < c.blocks; ++i) {
            const uint64_t block = first + 2 * kBlock * i;
            failing.push_back(block);
            for (uint64_t s = 0; s < kBlock; ++s) {
                relative.push_back(block + s - f.destinationStart);
            }
        }
        ASSERT_LT(relative.back(), f.size);
        LoadMap(map, backing, sectors, failing, kBlock);
        f.dialogs.boxAnswer = c.answer;
        if (c.answer == FXQMessageBox::BUTTON_RETRY) {
            f.dialogs.beforeAnswer = [&] { LoadMap(map, backing, sectors, {}, kBlock); };
        }
        SynchronousNode node(destination);
        Platform::ScopedDeviceSeam seam(node);
        const CopyFixture::Committed committed = f.Commit(c.callback);
        const int32_t code = committed.code;
        const int status = committed.status;
        // The disk as it is now: the map all `linear` again, read past the page cache.
        LoadMap(map, backing, sectors, {}, kBlock);
        (void)DaTesting::Run("sync && echo 3 > /proc/sys/vm/drop_caches");
        const std::vector<std::string> questions = f.Questions();
        std::printf("%s: %zu question(s), first: %s\n", c.name, questions.size(),
                    questions.empty() ? "-" : questions.front().c_str());
        ASSERT_FALSE(questions.empty());
        const FXString expected =
            Format(c.message, FXQFormatArg(static_cast<unsigned long long>(failing.front())),
                   FXQFormatArg(f.images.Disk(2)->disk_number()));
        EXPECT_EQ(questions.front(), Narrow(expected) + " [450]");
        const std::string text = Narrow(f.app.getErrorText(Common::Error()));
        if (c.callback && c.outcome == kFailed) {
            // A device error: 227 as the second box, then the machine is powered off.
            EXPECT_EQ(status, 1);
            EXPECT_EQ(committed.actions,
                      std::vector<Platform::PowerAction>{Platform::PowerAction::kPowerOff});
            ASSERT_EQ(questions.size(), 2u) << testing::PrintToString(questions);
            const std::string deviceError = Narrow(FXString(catalog_message(227)));
            const std::string firstLine = deviceError.substr(0, deviceError.find('\n'));
            EXPECT_EQ(questions.back().substr(0, firstLine.size()), firstLine);
            const std::string shown = questions.back();
            std::printf("%s: then the device error (%s), power-off recorded, status %d\n", c.name,
                        shown
                            .substr(shown.find("Error number"),
                                    shown.find('\n', shown.find("Error number")) -
                                        shown.find("Error number"))
                            .c_str(),
                        status);
            continue;
        }
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(committed.actions.empty());
        EXPECT_EQ(questions.size(), c.questions) << testing::PrintToString(questions);
        if (c.answer == FXQMessageBox::BUTTON_IGNORE) {
            // One question for each failing sector, in order.
            std::vector<std::string> each;
            for (const uint64_t sector : relative) {
                each.push_back(Narrow(Format(c.message,
                                             FXQFormatArg(static_cast<unsigned long long>(
                                                 f.destinationStart + sector)),
                                             FXQFormatArg(f.images.Disk(2)->disk_number()))) +
                               " [450]");
            }
            EXPECT_EQ(questions, each);
        }
        const std::vector<uint64_t> differing = f.ExpectOutcome(c.outcome, code, relative);
        const std::string compared =
            c.outcome == kFailed ? std::string("not compared")
                                 : std::to_string(differing.size()) + " sector(s) differ by cmp";
        std::printf("%s: code 0x%x, %s, text: %s\n", c.name, static_cast<unsigned>(code),
                    compared.c_str(), text.c_str());
        EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
