// The operation manager's reset and selection.
#include "disk_admin/api/da_operation_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"

namespace {
namespace CORVALEN_UNIT {

TEST(OperationManager, SelectionFollowsHolderDiskAndComputer) {
    DaTesting::TestComputer computer;
    computer.set_archive_word(5);
    auto* disk = new DaTesting::SparsePlainDisk(Fdisk::Mbr::Testing::MakeDisk(1 << 12, {}));
    computer.append_disk(disk);
    partition_holder h(disk, 63, 100, 0, nullptr, 221);
    da_operation_manager manager;
    manager.select_holder(&h);
    EXPECT_EQ(manager.current_holder, &h);
    EXPECT_EQ(manager.current_disk, disk->serial_id());
    EXPECT_EQ(manager.current_computer, computer.computer_id());
    EXPECT_EQ(manager.computer_word, 5u);
    manager.select_disk(nullptr);
    EXPECT_EQ(manager.current_disk, 0u);
    EXPECT_EQ(manager.current_computer, computer.computer_id());
}

// A reset without keeping the selection empties it, selects the local computer and clears the
// error code; the edit's own record goes with it.
TEST(OperationManager, ResetWithoutKeepingTheSelection) {
    DaTesting::TestComputer local;
    set_local_computer_pointer(&local);
    partition_holder h(nullptr, 63, 100, 0, nullptr, 221);
    da_operation_manager manager;
    manager.select_holder(&h);
    manager.current_disk = 9;
    manager.error_code = 8;
    manager.option_flags = da_operation_manager::kOptionCopiedBit;
    manager.edited_record = new virt_fs;
    manager.owns_edited_record = true;
    manager.edited_holder = &h;

    manager.reset(false, 1, true);
    EXPECT_EQ(manager.record_level, 1u);
    EXPECT_EQ(manager.current_holder, &h);
    EXPECT_EQ(manager.error_code, 8u);

    manager.reset(true, 0, false);
    EXPECT_EQ(manager.execute, 1);
    EXPECT_EQ(manager.current_holder, nullptr);
    EXPECT_EQ(manager.current_disk, 0u);
    EXPECT_EQ(manager.error_code, 0u);
    EXPECT_EQ(manager.current_computer, local.computer_id());
    EXPECT_EQ(manager.copied_option, 1);
    EXPECT_EQ(manager.edited_record, nullptr);
    EXPECT_EQ(manager.edited_holder, nullptr);
    set_local_computer_pointer(nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
