// The disk lock for callers outside the layer and the identity a disk takes from another: on an
// image that sfdisk labelled, the signature sfdisk reports afterwards, the table unchanged.
#include "disk_admin/disk/disk_identity.h"
#include "disk_admin/walker/disk_identity_assignment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/scripted_callbacks.h"
#include "disk_admin/testing/test_computer.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;

std::string Tool(const std::string& command) {
    std::string out;
    EXPECT_EQ(TestSupport::Shell(Fdisk::Testing::ToolCommand(command), &out), 0) << command;
    return out;
}

class DiskIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        box.MakeDir("dev");
        image = box.MakeImage("dev/disk", 16 << 20);
        Tool(
            "printf 'label: dos\\nlabel-id: 0x12345678\\n2048,4096,83,*\\n,,5\\n,2048,7\\n' | "
            "sfdisk -q '" +
            image + "'");
        auto opened = ImageDisk::Open("/dev/disk");
        ASSERT_TRUE(opened);
        disk = opened.get();
        computer.append_disk(opened.release());
        table = Table();
    }

    std::string Table() { return Tool("sfdisk -d '" + image + "' | grep start="); }
    uint32_t DiskId() {
        return static_cast<uint32_t>(
            std::stoul(Tool("sfdisk --disk-id '" + image + "'"), nullptr, 16));
    }

    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root{box.path()};
    DaTesting::TestComputer computer;
    DaTesting::ScriptedCallbacks callbacks;
    std::string image, table;
    ImageDisk* disk = nullptr;
};

TEST_F(DiskIdentity, LockHoldsTheDiskAndUnlockGivesOnlyItsOwnHoldBack) {
    ASSERT_TRUE(da_lock_disk(disk, kLockExclusive));
    EXPECT_TRUE(disk->held());
    EXPECT_TRUE(da_disk_locked(disk));
    da_unlock_disk(disk);
    EXPECT_FALSE(disk->held());
    EXPECT_FALSE(da_disk_locked(disk));
    EXPECT_EQ(disk->holdReleases, 1u);

    // A hold someone else took stays when the lock is given back.
    ASSERT_TRUE(disk->hold(nullptr, false));
    ASSERT_TRUE(da_lock_disk(disk, kLockExclusive));
    da_unlock_disk(disk);
    EXPECT_TRUE(disk->held());
    (void)disk->release_hold();
    EXPECT_FALSE(da_lock_disk(nullptr, kLockExclusive));
}

TEST_F(DiskIdentity, ABusyDiskIsNotLockedWhenTheUserGivesUp) {
    disk->busyOpens = 1;
    callbacks.diskInUseAnswers = {1};
    EXPECT_FALSE(da_lock_disk(disk, kLockExclusive));
    EXPECT_EQ(callbacks.diskInUseQuestions.size(), 1u);
    EXPECT_FALSE(disk->held());
    EXPECT_FALSE(da_disk_locked(disk));
    // Asked to go on anyway: locked without a question.
    disk->busyOpens = 1;
    EXPECT_TRUE(da_lock_disk(disk, kLockExclusive | kLockEvenIfBusy));
    EXPECT_EQ(callbacks.diskInUseQuestions.size(), 1u);
    da_unlock_disk(disk);
}

TEST_F(DiskIdentity, AssignWritesTheSignatureAndTheBiosNumber) {
    da_disk_identity identity;
    identity.signature = 0xCAFEF00D;
    identity.bios_number = 0x81;
    identity.target = disk;
    ASSERT_TRUE(da_assign_disk_identity(identity));
    EXPECT_EQ(DiskId(), 0xCAFEF00Du);
    EXPECT_EQ(Table(), table);
    EXPECT_EQ(disk->nt_disk_signature(), 0xCAFEF00Du);
    EXPECT_EQ(disk->effective_bios_number(), 0x81);
    EXPECT_TRUE(disk->effective_bios_visible());
    EXPECT_FALSE(disk->held());
}

TEST_F(DiskIdentity, AssignLeavesTheDiskAloneWhenItCannotBeHeld) {
    const std::string before = box.ReadFile("dev/disk").substr(0, 512);
    disk->busyOpens = 1;
    callbacks.diskInUseAnswers = {1};
    da_disk_identity identity;
    identity.signature = 0xCAFEF00D;
    identity.bios_number = 0x81;
    identity.target = disk;
    EXPECT_FALSE(da_assign_disk_identity(identity));
    EXPECT_EQ(box.ReadFile("dev/disk").substr(0, 512), before);
    EXPECT_FALSE(disk->use_assigned_bios());
    identity.target = nullptr;
    EXPECT_FALSE(da_assign_disk_identity(identity));
}

}  // namespace CORVALEN_UNIT
}  // namespace
