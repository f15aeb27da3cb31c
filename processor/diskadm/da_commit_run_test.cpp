// A commit registered for a real run of the layer's pending operations over sfdisk images: the
// progress records a handler sees, and the disks afterwards as sfdisk and cmp read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/commit/testing/commit_fakes.h"
#include "processor/diskadm/da_commit.h"
#include "processor/diskadm/operation_descriptions.h"

namespace DaProcessor {
namespace {

namespace Mask = Processor::ProgressMask;

TEST(DaCommitRun, ProgressRecordsFollowTheRunAndTheDisksShowItsWork) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal);
    holder* logical = images.Partition(1, 5);
    const uint64_t start = logical->start();
    const uint64_t size = logical->size();
    DaTesting::Run("dd if=/dev/urandom of=" + images.Image(1) + " bs=512 seek=" +
                   std::to_string(start) + " count=" + std::to_string(size) +
                   " conv=notrunc status=none");

    (void)da_set_value(61, images.PartitionId(1, 2));
    (void)da_set_value(87, 0x83);  // type change
    (void)da_set_value(61, images.PartitionId(1, 2));
    (void)da_set_value(2, 0);  // active flag
    (void)da_set_value(61, images.PartitionId(1, 5));
    (void)da_set_value(91, 2);  // wipe with two passes
    ASSERT_EQ(da_get_value(148), 0u);

    ShutDownCallbacks();
    auto commit = CreateCommit();
    auto handler = Processor::MakeObject<Processor::Testing::RecordingHandler>();
    commit->AddHandler(handler.Get());
    ASSERT_EQ(commit->CommitOperations(false), 0);
    ASSERT_TRUE(commit->IsRegistered());
    const uint32_t operations = GetOperationDescriptionCount();
    const uint32_t totalWeight = GetOperationProgressScale().totalWeight;
    ASSERT_GE(operations, 3u);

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
    for (const Processor::ProgressState& r : handler->records) {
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
    ASSERT_FALSE(handler->records.empty());
    const Processor::ProgressState& last = handler->records.back();
    EXPECT_EQ(last.mode, 2u);
    EXPECT_EQ(last.totalPosition, totalWeight);
    EXPECT_EQ(last.maximum, 1u);

    const std::string dump = DaTesting::Run("sfdisk -d " + images.Image(1));
    EXPECT_NE(dump.find("type=83, bootable"), std::string::npos) << dump;
    DaTesting::Run("head -c " + std::to_string(size * 512) + " /dev/zero > " +
                   images.box.File("zeros"));
    EXPECT_EQ(DaTesting::Run("cmp -s -i " + std::to_string(start * 512) + ":0 -n " +
                             std::to_string(size * 512) + " " + images.Image(1) + " " +
                             images.box.File("zeros") + " && echo same || true"),
              "same\n");
}

}  // namespace
}  // namespace DaProcessor
