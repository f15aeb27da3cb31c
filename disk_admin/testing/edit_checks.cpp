#include "disk_admin/testing/edit_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/da_ids.h"

using namespace da;

namespace DaTesting {

std::vector<OracleEntry> Added(const std::vector<OracleEntry>& before,
                               const std::vector<OracleEntry>& after) {
    std::vector<OracleEntry> added;
    for (const OracleEntry& e : after) {
        bool known = false;
        for (const OracleEntry& b : before)
            known = known || (b.start == e.start && b.size == e.size);
        if (!known)
            added.push_back(e);
    }
    return added;
}

namespace {
constexpr uint64_t kCylinder = 16065;
std::vector<std::pair<uint32_t, uint32_t>> reported;

void Record(holder*, uint32_t, uint32_t code, const Common::Error& error, da_error_flag) {
    reported.emplace_back(code, error.GetCode());
}
}  // namespace

void SetFsType(holder* h, int32_t type) {
    ASSERT_NE(h, nullptr);
    virt_fs* fs = holder_fs(*h);
    ASSERT_NE(fs, nullptr);
    // The analysed record says so too, and is up to date: a refresh before planning keeps it.
    if (fs->fs_record != nullptr) {
        (void)fs->fs_record->needs_refresh(0);  // takes the volume's write count
        fs->fs_record->params.valid = 1;
        fs->fs_record->params.fsType = type;
    }
    fs->params.fsType = type;
}

std::vector<OracleEntry> Verified(const CommandImages& images, uint32_t disk) {
    const std::string image = images.Image(disk);
    Run("sfdisk --verify " + image);
    const std::vector<OracleEntry> on_disk = SfdiskEntries(image);
    EXPECT_EQ(on_disk, TreeEntries(*images.Disk(disk)));
    EXPECT_EQ(PartxEntries(image), on_disk);
    return on_disk;
}

void AddSecondPartitionOnDiskTwo(const CommandImages& images) {
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    (void)da_set_value(DAC_OPT_START, 3 * kCylinder);
    (void)da_set_value(DAC_OPT_SIZE, 2 * kCylinder);
    (void)da_set_value(DAC_END_EDIT, 0);
    EXPECT_EQ(da_manager().error_code, 0u);
}

ReportedErrors::ReportedErrors() : hook_(da_error_callback_slot(), &Record) {
    reported.clear();
}

const std::vector<std::pair<uint32_t, uint32_t>>& ReportedErrors::list() const {
    return reported;
}

}  // namespace DaTesting
