// A commit that carries some operations out and loses one the plan took (a type change given on
// a partition selected in the layer directly, which the run cannot select): the others reach the
// disk, and the commit answers the refusal's code and a text instead of the success of its last
// operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/fxq_da_app.h"
#include "app/testing/commit_screen.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

TEST(CommitOutcome, AnOperationLostAmongOthersThatPassIsNoSuccess) {
    AppTesting::CommitScreen<> f;
    const std::vector<DaTesting::OracleEntry> before = DaTesting::SfdiskEntries(f.images.Image(1));
    da_manager().select_holder(f.images.Partition(1, 2));
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x83);
    (void)da_set_value(da::DA_CURRENT_PARTITION_ID, f.images.PartitionId(1, 5));
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x8E);
    ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
    const int32_t code = f.app.commitOperations();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, FXQDaApp::kCancelledCode);
    EXPECT_NE(Narrow(f.app.getErrorText(Common::Error())), "");
    const std::vector<DaTesting::OracleEntry> after = DaTesting::SfdiskEntries(f.images.Image(1));
    ASSERT_EQ(after.size(), before.size());
    // Partition 5 changed, partition 2 kept its type.
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(after[i].number);
        if (after[i].number == 5) {
            EXPECT_EQ(after[i].type, 0x8Eu);
        } else if (after[i].number == 2) {
            EXPECT_EQ(after[i].type, before[i].type);
        }
    }
    EXPECT_FALSE(f.app.getCommit()->isAttached());
    EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
