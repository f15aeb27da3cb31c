// A commit registered for a real run of the layer's pending operations over sfdisk images: the
// progress records a handler sees, and the disks afterwards as sfdisk and cmp read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "platform/testing/scripted_devices.h"
#include "processor/commit/testing/commit_fakes.h"
#include "processor/diskadm/da_commit.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/nls/catalog_text.h"

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

namespace Mask = Processor::ProgressMask;

// The boot code bytes of a master boot record that a boot-track copy takes over.
constexpr uint64_t kBootCode = 426;

TEST(DaCommitRun, ProgressRecordsFollowTheRunAndTheDisksShowItsWork) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal);
    holder* logical = images.Partition(1, 5);
    const uint64_t start = logical->start();
    const uint64_t size = logical->size();
    DaTesting::Run("dd if=/dev/urandom of=" + images.Image(1) +
                   " bs=512 seek=" + std::to_string(start) + " count=" + std::to_string(size) +
                   " conv=notrunc status=none");
    // Disk 1's boot code and the rest of its first track made random, so that the copy onto
    // disk 2 shows in cmp; disk 2's partitions are kept to show they stay.
    const uint64_t track = std::min<uint64_t>(images.Disk(1)->GetSectorsPerTrack(),
                                              images.Disk(2)->GetSectorsPerTrack());
    ASSERT_GT(track, 1u);
    const std::string written = images.box.File("track");
    DaTesting::Run("head -c " + std::to_string(track * 512) + " /dev/urandom > " + written);
    DaTesting::Run("dd if=" + written + " of=" + images.Image(1) +
                   " bs=1 count=" + std::to_string(kBootCode) + " conv=notrunc status=none");
    DaTesting::Run("dd if=" + written + " of=" + images.Image(1) + " bs=512 skip=1 seek=1 count=" +
                   std::to_string(track - 1) + " conv=notrunc status=none");
    const std::vector<DaTesting::OracleEntry> secondBefore =
        DaTesting::SfdiskEntries(images.Image(2));

    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 2));
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x83);  // type change
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 2));
    (void)da_set_value(da::DAC_SET_ACTIVE, 0);  // active flag
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    (void)da_set_value(da::DAC_SET_HIDDEN, 1);  // hide
    (void)da_set_value(da::DAC_SELECT_DISK, images.DiskId(2));
    (void)da_set_value(da::DAC_COPY_MBR, images.DiskId(1));  // MBR and boot-track copy from disk 1
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 5));
    (void)da_set_value(da::DAC_WIPE, 2);  // wipe with two passes
    ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);

    ShutDownCallbacks();
    auto commit = CreateCommit();
    auto handler = Processor::MakeObject<Processor::Testing::RecordingHandler>();
    commit->AddHandler(handler.Get());
    ASSERT_EQ(commit->CommitOperations(false), 0);
    ASSERT_TRUE(commit->IsRegistered());
    const uint32_t operations = GetOperationDescriptionCount();
    const uint32_t totalWeight = GetOperationProgressScale().totalWeight;
    ASSERT_GE(operations, 5u);
    // The weights are the layer's estimates: the wipe of 2048 sectors twice outweighs the entry
    // changes and the boot-track copy, so its step progress moves the position between the bases.
    std::vector<uint32_t> weights;
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr;
         e = e->next) {
        weights.push_back(e->weight);
    }
    ASSERT_EQ(weights.size(), operations);
    EXPECT_GT(weights.back(), weights.front()) << testing::PrintToString(weights);
    EXPECT_GE(weights.back(), 10u) << testing::PrintToString(weights);

    da_execute(nullptr);
    EXPECT_EQ(commit->GetState(), 5);
    commit->End();
    commit->RemoveHandler(handler.Get());
    EXPECT_FALSE(commit->IsRegistered());
    ShutDownCallbacks();

    // One record per started operation (phase 1 with a title), the synchronisation last, and
    // an overall position that never falls and stays in range.
    uint32_t started = 0;
    uint32_t position = 0;
    std::vector<uint32_t> inside;  // positions strictly within the wipe's share
    const uint32_t wipeBase = totalWeight - weights.back();
    for (const Processor::ProgressState& r : handler->records) {
        if ((r.mask & Mask::kTotalPosition) && r.totalPosition > wipeBase &&
            r.totalPosition < totalWeight) {
            inside.push_back(r.totalPosition);
        }
        if ((r.mask & Mask::kMode) && r.mode == 1 && (r.mask & Mask::kTotalMaximum) &&
            (r.mask & Mask::kCaption)) {
            ++started;
            EXPECT_FALSE(r.caption.isEmpty());
        }
        if (r.mask & Mask::kTotalPosition) {
            EXPECT_GE(r.totalPosition, position);
            EXPECT_LE(r.totalPosition, totalWeight);
            position = r.totalPosition;
        }
    }
    EXPECT_EQ(started, operations);
    EXPECT_FALSE(inside.empty()) << "wipe base " << wipeBase << " of " << totalWeight;
    ASSERT_FALSE(handler->records.empty());
    const Processor::ProgressState& last = handler->records.back();
    EXPECT_EQ(last.mode, 2u);
    EXPECT_EQ(last.totalPosition, totalWeight);
    EXPECT_EQ(last.maximum, 1u);

    const std::string dump = DaTesting::Run("sfdisk -d " + images.Image(1));
    EXPECT_NE(dump.find("type=83, bootable"), std::string::npos) << dump;
    // Hiding sets the hidden bit of the small FAT16's type (its CHS form, 04h).
    const std::vector<DaTesting::OracleEntry> first = DaTesting::SfdiskEntries(images.Image(1));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().number, 1u);
    EXPECT_EQ(first.front().type, 0x14u) << dump;
    // Disk 2 has disk 1's boot code and the rest of its first track, as they were written.
    EXPECT_EQ(DaTesting::Run("cmp -s -n " + std::to_string(kBootCode) + " " + written + " " +
                             images.Image(2) + " && echo same || true"),
              "same\n");
    EXPECT_EQ(DaTesting::Run("cmp -s -i 512:512 -n " + std::to_string((track - 1) * 512) + " " +
                             written + " " + images.Image(2) + " && echo same || true"),
              "same\n");
    EXPECT_EQ(DaTesting::SfdiskEntries(images.Image(2)), secondBefore);
    EXPECT_TRUE(DaTesting::SfdiskVerifies(images.Image(2)));
    DaTesting::Run("head -c " + std::to_string(size * 512) + " /dev/zero > " +
                   images.box.File("zeros"));
    EXPECT_EQ(DaTesting::Run("cmp -s -i " + std::to_string(start * 512) + ":0 -n " +
                             std::to_string(size * 512) + " " + images.Image(1) + " " +
                             images.box.File("zeros") + " && echo same || true"),
              "same\n");
}

Processor::String CatalogText(uint32_t number) {
    return Processor::CatalogMessage(number, nullptr, 0);
}

// Whether the start of the program finds a disk it can work on, over the two-disk computer with
// each disk's unsupported-scheme code set as the case says.
TEST(DaCommitCheckDisks, UsableDisksAnswerTrueAndOtherwiseTheReasonIsShown) {
    struct Case {
        uint8_t first;
        uint8_t second;
        uint32_t options;  // the layer's option flags
        bool usable;
    };
    const Case cases[] = {
        {0, 0, 0, true},           {0x42, 0, 0, true},  // one usable disk is enough
        {0x42, 0x42, 0, false},     // locked disks while locked disks are not accepted
        {0x42, 0x42, 0x10, true},   // ... and while they are
        {0x17, 0x17, 0x10, false},  // another scheme is never usable
    };
    DaTesting::CommandImages images(kDaInitReal);
    ShutDownCallbacks();
    auto commit = CreateCommit();
    const uint32_t savedOptions = da_manager().option_flags;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.first) << "/" << int(c.second) << " options " << c.options);
        images.Disk(1)->set_scheme_code(c.first);
        images.Disk(2)->set_scheme_code(c.second);
        da_manager().option_flags = c.options;
        auto messenger = Processor::MakeObject<Processor::Testing::AnsweringMessenger>(0x20);
        commit->SetMessenger(Processor::Ref<Processor::Messenger>(messenger.Get()));
        EXPECT_EQ(commit->CheckDisks(0, false), c.usable);
        EXPECT_EQ(messenger->shown, c.usable ? 0 : 1);
        if (!c.usable) {
            EXPECT_EQ(messenger->lastCaption, CatalogText(734));
            EXPECT_TRUE(messenger->lastText.isEmpty());
            EXPECT_EQ(messenger->lastFlags, 0x31u);
        }
        EXPECT_NE(da_get_value(da::DAV_COMPUTER_ID), 0u);  // the computer stays
    }
    da_manager().option_flags = savedOptions;
    images.Disk(1)->set_scheme_code(0);
    images.Disk(2)->set_scheme_code(0);

    // A start-up error code: its texts are shown, and with closeComputer the computer goes, after
    // which there is nothing to check and nothing to show.
    auto messenger = Processor::MakeObject<Processor::Testing::AnsweringMessenger>(0x20);
    commit->SetMessenger(Processor::Ref<Processor::Messenger>(messenger.Get()));
    EXPECT_FALSE(commit->CheckDisks(3, false));
    EXPECT_EQ(messenger->lastCaption, CatalogText(625));
    EXPECT_EQ(messenger->lastText, CatalogText(624));
    EXPECT_NE(da_get_value(da::DAV_COMPUTER_ID), 0u);
    EXPECT_FALSE(commit->CheckDisks(9, true));
    EXPECT_EQ(messenger->lastCaption, CatalogText(280));
    EXPECT_EQ(messenger->lastText, CatalogText(279));
    EXPECT_EQ(messenger->shown, 2);
    EXPECT_EQ(da_get_value(da::DAV_COMPUTER_ID), 0u);
    EXPECT_FALSE(commit->CheckDisks(0, false));
    EXPECT_EQ(messenger->shown, 2);
    commit->SetMessenger(Processor::Ref<Processor::Messenger>());
    ShutDownCallbacks();
}

// A read fault at one sector of a disk reaches the commit through the layer's disk-error slot;
// the button the user presses decides what the read gives.
TEST(DaCommitDiskError, TheButtonDecidesTheOutcomeOfAFailedRead) {
    struct Case {
        const char* name;
        int32_t button;
        uint32_t failures;  // how often the sector fails
        bool reads;         // the read succeeds
        bool data;          // ... with the disk's bytes (else zeros)
    };
    const Case cases[] = {
        // The whole transfer fails first, then the sector alone; the retry reads it.
        {"retry", 0x200, 2, true, true},
        {"ignore", 0x400, Platform::ScriptedDevices::kAlways, true, false},
        {"ignore all", 0x800, Platform::ScriptedDevices::kAlways, true, false},
        {"no button", 0, Platform::ScriptedDevices::kAlways, false, false},
    };
    constexpr uint64_t kSector = 100;  // in the gap before the first partition
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seam must be in place before the layer opens the images.
        Platform::ScriptedDevices devices;
        Platform::ScopedDeviceSeam seam(devices);
        DaTesting::CommandImages images(kDaInitReal);
        DaTesting::Run("printf 'sector-data' | dd of=" + images.Image(1) +
                       " bs=512 seek=" + std::to_string(kSector) + " conv=notrunc status=none");
        devices.Script("/a.img").FailSectors(512, {kSector}, Platform::kFaultOnReads, c.failures);

        ShutDownCallbacks();
        auto commit = CreateCommit();
        auto messenger = Processor::MakeObject<Processor::Testing::AnsweringMessenger>(c.button);
        commit->SetMessenger(Processor::Ref<Processor::Messenger>(messenger.Get()));
        commit->Register();
        ASSERT_TRUE(commit->IsRegistered());

        std::string buffer(512, '\xEE');
        const Fdisk::Error error = images.Disk(1)->IoOp(2, kSector, buffer.data(), 1);
        EXPECT_EQ(messenger->shown, 1);
        std::string text;
        messenger->lastText.toUTF8String(text);
        EXPECT_NE(text.find(std::to_string(kSector)), std::string::npos) << text;
        EXPECT_EQ(error.IsEmpty(), c.reads) << error.GetCode();
        if (c.reads) {
            EXPECT_EQ(buffer.substr(0, 11) == "sector-data", c.data);
            if (!c.data) {
                EXPECT_EQ(buffer, std::string(512, '\0'));
            }
        } else {
            EXPECT_EQ(error.GetCode(), Fdisk::Codes::kIoRefused);
        }
        commit->Unregister();
        ShutDownCallbacks();
    }
}

// A write fault inside a wipe: when the user lets the write fail, the wipe's failure reaches the
// commit as an operation error (state 6, the layer's wipe error code); when the sectors are
// skipped the run ends well. Both the wipe of a partition and the clearing of a disk with wipe
// passes are run.
TEST(DaCommitDiskError, AFailedWipeWriteEndsTheRunWithItsError) {
    struct Case {
        const char* name;
        uint32_t disk;
        int32_t button;
        int state;
        uint32_t code;
    };
    const Case cases[] = {
        {"wipe, no button", 1, 0, 6, 24},
        {"wipe, ignore all", 1, 0x800, 5, 0},
        {"clear, no button", 2, 0, 6, 24},
        {"clear, ignore all", 2, 0x800, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fdisk::Testing::ContentStandIn content;  // the partitions hold no file systems
        Platform::ScriptedDevices devices;
        Platform::ScopedDeviceSeam seam(devices);
        DaTesting::CommandImages images(kDaInitReal);
        uint64_t sector = 0;
        if (c.disk == 1) {
            holder* logical = images.Partition(1, 5);
            sector = logical->start() + logical->size() / 2;
            (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 5));
            (void)da_set_value(da::DAC_WIPE, 1);
        } else {
            sector = 4096;
            (void)da_set_value(da::DAC_SELECT_PARTITION,
                               images.PartitionId(2, 1));  // and with it its disk
            (void)da_set_value(da::DAC_CLEAR_DISK, 1);
        }
        ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
        devices.Script(c.disk == 1 ? "/a.img" : "/b.img")
            .FailSectors(512, {sector}, Platform::kFaultOnWrites,
                         Platform::ScriptedDevices::kAlways);

        ShutDownCallbacks();
        auto commit = CreateCommit();
        auto messenger = Processor::MakeObject<Processor::Testing::AnsweringMessenger>(c.button);
        commit->SetMessenger(Processor::Ref<Processor::Messenger>(messenger.Get()));
        ASSERT_EQ(commit->CommitOperations(false), 0);
        da_execute(nullptr);
        EXPECT_GE(messenger->shown, 1);
        EXPECT_EQ(commit->GetState(), c.state);
        EXPECT_EQ(commit->GetLastErrorCode(), c.code);
        commit->End();
        ShutDownCallbacks();
    }
}

// The commit of a run, keeping every error the layer reports with the messages of its chain.
class ReportsKept : public CommitImpl {
public:
    struct Report {
        uint32_t kind;
        uint32_t code;
        bool reportedOnly;
        std::string messages;         // of the whole chain, one per line
        std::vector<uint32_t> codes;  // of the whole chain
    };
    void OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                          const Common::Error& error, bool reportedOnly) override {
        std::string messages;
        std::vector<uint32_t> codes;
        for (Common::Error link = error; !link.IsEmpty(); link = link.GetCause()) {
            codes.push_back(link.GetCode());
            for (const char16_t c : link.GetMessage())
                messages += c < 0x80 ? static_cast<char>(c) : '?';
            messages += '\n';
        }
        reports.push_back({kind, error.GetCode(), reportedOnly, messages, codes});
        CommitImpl::OnOperationError(origin, partition, kind, error, reportedOnly);
    }
    std::vector<Report> reports;
};

// A whole-disk copy (with its boot track, as the clone wizard plans it) onto a larger disk whose
// sector 1 or last sector cannot be read. The clearing of the target reads both to find a GUID
// partition table it must erase, and the boot-track copy reads sector 1 for the same reason.
// The user's answer holds: "fail" ends the run after one question with the copy's error (the
// clearing's, with the read's error under it), and nothing is written; "ignore" lets the run go
// on to the boot track, and the ignored reads are reported with their count. The source is never
// written.
TEST(DaCommitDiskError, AFailedTargetReadOfTheWholeDiskCopyEndsTheRunOrIsReportedIgnored) {
    constexpr uint64_t kTargetBytes = 16ull << 20;
    constexpr uint64_t kLast = kTargetBytes / 512 - 1;
    struct Case {
        const char* name;
        uint64_t sector;
        int32_t button;
        int questions;
        int state;
        uint32_t code;
        // The counts of ignored sectors the run reports, in the order reported.
        std::vector<uint64_t> ignored;
    };
    const Case cases[] = {
        {"sector 1, no button", 1, 0, 1, 6, kDaDiskOperationFailed, {}},
        // Asked by the clearing and by the boot-track copy; the copy knows the table it wrote
        // and does not read it back.
        {"sector 1, ignore", 1, 0x400, 2, 6, kDaDiskOperationFailed, {1, 1}},
        {"last sector, no button", kLast, 0, 1, 6, kDaDiskOperationFailed, {}},
        {"last sector, ignore", kLast, 0x400, 1, 6, kDaDiskOperationFailed, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fdisk::Testing::ContentStandIn content;
        Platform::ScriptedDevices devices;
        Platform::ScopedDeviceSeam seam(devices);
        DaTesting::CommandImages images(kDaInitReal, false, kTargetBytes);
        images.KeepCopies();
        const std::vector<DaTesting::OracleEntry> sourceEntries =
            DaTesting::SfdiskEntries(images.Image(1));
        (void)da_set_value(da::DAC_SELECT_DISK, images.DiskId(2));
        (void)da_set_value(da::DAC_COPY_DISK, images.DiskId(1));
        (void)da_set_value(da::DAC_COPY_MBR, images.DiskId(1));
        ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
        devices.Script("/b.img").FailSectors(512, {c.sector}, Platform::kFaultOnReads,
                                             Platform::ScriptedDevices::kAlways);

        ShutDownCallbacks();
        auto commit = Processor::MakeObject<ReportsKept>();
        auto messenger = Processor::MakeObject<Processor::Testing::AnsweringMessenger>(c.button);
        commit->SetMessenger(Processor::Ref<Processor::Messenger>(messenger.Get()));
        ASSERT_EQ(commit->CommitOperations(false), 0);
        da_execute(nullptr);
        EXPECT_EQ(messenger->shown, c.questions);
        std::string text;
        messenger->lastText.toUTF8String(text);
        EXPECT_NE(text.find(std::to_string(c.sector)), std::string::npos) << text;
        EXPECT_EQ(commit->GetState(), c.state);
        EXPECT_EQ(commit->GetLastErrorCode(), c.code);
        std::vector<uint64_t> ignored;
        for (const ReportsKept::Report& r : commit->reports) {
            SCOPED_TRACE(r.messages);
            const size_t at = r.messages.find(" sectors were ignored");
            EXPECT_EQ(at != std::string::npos, r.reportedOnly);
            if (r.reportedOnly && at != std::string::npos) {
                const size_t start = r.messages.rfind('\n', at);
                ignored.push_back(
                    std::stoull(r.messages.substr(start == std::string::npos ? 0 : start + 1, at)));
            }
        }
        EXPECT_EQ(ignored, c.ignored);
        if (c.button == 0) {
            // The copy's error ended the run, with the clearing's and the refused read's under it.
            EXPECT_EQ(commit->reports.size(), 1u);
            for (const ReportsKept::Report& r : commit->reports) {
                EXPECT_FALSE(r.reportedOnly);
                EXPECT_EQ(r.kind, 44u);
                ASSERT_GE(r.codes.size(), 3u) << r.messages;
                EXPECT_EQ(r.codes[0], kDaDiskOperationFailed);
                EXPECT_EQ(r.codes[1], kDaWipeFailed);
                EXPECT_EQ(r.codes[2], Fdisk::Codes::kIoRefused);
            }
        }
        if (c.button == 0) {
            // Nothing was written: the clearing stopped before its first write.
            EXPECT_TRUE(images.SameAsCopies());
        } else {
            EXPECT_EQ(DaTesting::SfdiskEntries(images.Image(2)), sourceEntries);
        }
        EXPECT_EQ(DaTesting::Run("cmp -s " + images.Image(1) + " " + images.Image(1) +
                                 ".kept && echo same || true"),
                  "same\n");
        commit->End();
        ShutDownCallbacks();
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
