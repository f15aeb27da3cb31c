// The table writes that follow a command's own write: the partition types normalised after a
// delete or an entry change, and a new entry's active flag, hide code and types. When one of
// them fails the command fails with DA error 8, and the disk keeps what was written before it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/edit_checks.h"
#include "disk_admin/testing/image_provider.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;
using DaTesting::OracleEntry;
using DaTesting::SfdiskEntries;
constexpr uint64_t kCylinder = 16065;
constexpr uint64_t kSecondBytes = 8 * kCylinder * 512ull;

DaTesting::ImageProvider::FailingWrites& FailingWrites(const CommandImages& images, uint32_t disk) {
    auto* provider = static_cast<DaTesting::ImageProvider*>(emulated_provider(images.Computer()));
    return provider->failingWrites[disk];
}

OracleEntry* Number(std::vector<OracleEntry>& entries, uint32_t number) {
    for (OracleEntry& e : entries)
        if (e.number == number)
            return &e;
    return nullptr;
}

// The sector of the image, as bytes.
std::string Sector(const std::string& image, uint64_t sector) {
    return DaTesting::Run("dd if=" + image + " bs=512 skip=" + std::to_string(sector) +
                          " count=1 status=none | od -An -tx1 -v");
}

// A delete and the entry changes of partition 2 on disk 1 write its MBR, then normalise the
// disk's FAT types: partition 1 in the MBR (0x06 to 0x04) and logical 6 in its extended boot
// record (0x0C to 0x0B). The boot record's write fails: the command fails, its own change and the
// MBR's are on the disk, the boot record is as it was.
TEST(FollowUpWrites, FailedTypeWriteFailsTheCommand) {
    Fdisk::Testing::ContentStandIn content;
    struct Case {
        const char* name;
        uint32_t command;
        uint64_t argument;
        std::function<void(std::vector<OracleEntry>&)> expect;
    };
    const Case cases[] = {
        {"13 deletes", DAC_DELETE_PARTITION, 0,
         [](std::vector<OracleEntry>& e) {
             std::erase_if(e, [](auto& x) { return x.number == 2; });
         }},
        {"87 sets the type", 87, 0x83,
         [](std::vector<OracleEntry>& e) { Number(e, 2)->type = 0x83; }},
        {"59 hides", 59, 1, [](std::vector<OracleEntry>& e) { Number(e, 2)->type = 0x17; }},
        {"93 moves to slot 3", 93, 3,
         [](std::vector<OracleEntry>& e) { Number(e, 2)->number = 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(kDaInitReal);
        const std::string image = images.Image(1);
        const uint64_t record = images.Partition(1, 6)->parent()->start();
        const std::string record_before = Sector(image, record);
        std::vector<OracleEntry> expected = SfdiskEntries(image);
        c.expect(expected);
        Number(expected, 1)->type = 0x04;
        FailingWrites(images, 1).sectors = {record};
        da_manager().reset(true, 0, false);
        da_manager().select_holder(images.Partition(1, 2));
        (void)da_set_value(c.command, c.argument);
        EXPECT_EQ(da_manager().error_code, kDaDiskOperationFailed);
        EXPECT_EQ(SfdiskEntries(image), expected);
        EXPECT_EQ(Sector(image, record), record_before);
        DaTesting::Run("sfdisk --verify " + image + " >/dev/null");
        da_manager().reset(false, 0, false);
    }
}

// Moving disk 2's partition writes the MBR twice (the old entry goes, the new one comes), then
// the new entry's active flag, its hide code or the disk's normalised types. Every write from
// the third on fails: the edit fails with the write's record, reported with the edit kind, and
// the disk has the new entry as its own write left it.
TEST(FollowUpWrites, FailedFlagOrTypeWriteFailsTheEdit) {
    struct Case {
        const char* name;
        const char* layout;
        std::vector<OracleEntry> on_disk;
    };
    const Case cases[] = {
        {"active flag",
         "start=2048, size=4096, type=b, bootable\n",
         {{1, 2 * kCylinder, 3 * kCylinder, 0x0B, false}}},
        {"hide code",
         "start=2048, size=4096, type=1b\n",
         {{1, 2 * kCylinder, 3 * kCylinder, 0x0B, false}}},
        {"types",
         "start=2048, size=4096, type=b\nstart=96390, size=16065, type=c\n",
         {{1, 2 * kCylinder, 3 * kCylinder, 0x0B, false}, {2, 96390, 16065, 0x0C, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(kDaInitReal, false, kSecondBytes, std::string(),
                             std::string("label-id: 0x55667788\n") + c.layout);
        Fdisk::Testing::ContentStandIn content;
        DaTesting::ReportedErrors reported;
        DaTesting::SetFsType(images.Partition(2, 1), FS_TYPE_FAT32);
        da_manager().reset(true, 0, false);
        da_manager().select_holder(images.Partition(2, 1));
        (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
        (void)da_set_value(DAC_OPT_PRIMARY, 1);
        (void)da_set_value(DAC_OPT_START, 2 * kCylinder);
        (void)da_set_value(DAC_OPT_SIZE, 3 * kCylinder);
        ASSERT_EQ(da_manager().error_code, 0u);
        FailingWrites(images, 2).from = 3;
        (void)da_set_value(DAC_END_EDIT, 0);
        EXPECT_EQ(da_manager().error_code, kDaDiskOperationFailed);
        EXPECT_NE(da_manager().error_record.GetCode(), 0u);
        ASSERT_EQ(reported.list().size(), 1u);
        EXPECT_EQ(reported.list()[0].first, DAC_BEGIN_FS_EDIT);
        EXPECT_EQ(reported.list()[0].second, da_manager().error_record.GetCode());
        EXPECT_EQ(SfdiskEntries(images.Image(2)), c.on_disk);
        da_manager().reset(false, 0, false);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
