// The Disk Clone commit's own boot repair on a Windows XP stand-in: the clone planner lays the
// old disk out on an empty one and the application commits it over loop devices of the sandbox's
// local computer (the run that repairs the copies' boot references). The copied system's SYSTEM
// hive (hivexregedit --export) must give C: to the copy on the new disk and no other letter to a
// volume of the old disk, name the copy in its current control set's volume keys, re-open in
// hivexsh, and the copy pass ntfsfix -n. The old disk stays byte for byte as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/fxq_da_app.h"
#include "app/testing/commit_screen.h"
#include "app/testing/resizer_content.h"
#include "app/wizards/fxq_clone_plan.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/testing/hive_export.h"
#include "products/oss/testing/trace_lines.h"
#include "products/oss/testing/windows_stand_in.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageDisk;
using TestSupport::ShellChecked;
using namespace oss_testing::windows_stand_in;

using CloneScreen = AppTesting::CommitScreen<FXQDaApp, AppTesting::ResizerContent,
                                             DaProcessorTesting::ImageComputer>;

constexpr uint64_t kOldBytes = 64ull << 20;
constexpr uint64_t kNewBytes = 128ull << 20;

uint64_t DiskHandle(uint32_t number) {
    (void)da_set_value(da::DA_DISK_BY_NUMBER, number);
    return da_get_value(da::DA_CURRENT_DISK);
}

// A hive entry's 12 bytes as hivexregedit writes them: the signature, then the byte offset.
std::string Entry(uint32_t signature, uint64_t offset) {
    uint8_t bytes[12];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(signature >> (8 * i));
    for (int i = 0; i < 8; ++i)
        bytes[4 + i] = static_cast<uint8_t>(offset >> (8 * i));
    return oss_testing::hex_bytes(bytes, 12);
}

uint32_t DiskId(const std::string& image) {
    return static_cast<uint32_t>(
        std::stoul(ShellChecked("sfdisk --disk-id '" + image + "'"), nullptr, 16));
}

TEST(CloneBootRepair, TheCopiedSystemHasCOnItsCopyAfterTheCommit) {
    OSS_REQUIRE_HIVE_TOOLS();
    for (const char* tool : {"sfdisk", "mkntfs", "ntfs-3g", "ntfscat", "ntfsfix", "hivexsh",
                             "i686-w64-mingw32-gcc", "sha256sum"})
        CORVALEN_REQUIRE_TOOL(tool);
    ASSERT_TRUE(oss_testing::Kernels::Get().ready());
    TestSupport::Sandbox box;
    const std::string made = box.File("old.img");
    // The old system knew no C: entry (Windows makes it at its next start) and kept a D: of a
    // partition of the old disk that is gone.
    MakeSystemDisk(box, made, false, SystemFs::kNtfs,
                   "\"\\\\DosDevices\\\\D:\"=hex:11,11,11,11,00,00,00,02,00,00,00,00\n"
                   "\"\\\\??\\\\Volume{01234567-89ab-cdef-0123-456789abcdef}\"=hex:"
                   "5c,00,3f,00,3f,00,5c,00,53,00,43,00,53,00,49,00,23,00,44,00,69,00,73,00,"
                   "6b,00,26,00\n");
    ShellChecked("truncate -s " + N(kOldBytes) + " '" + made + "'");
    ImageDisk old;
    old.script = "2048,2048,83\n";  // replaced by the made image
    old.bytes = kOldBytes;
    old.fill = [made](const TestSupport::Sandbox&, const std::string& image) {
        ShellChecked("cp '" + made + "' '" + image + "'");
    };
    ImageDisk fresh;
    fresh.script = "";
    fresh.bytes = kNewBytes;
    fresh.bios = 0x81;
    CloneScreen f(std::in_place, std::vector<ImageDisk>{old, fresh}, 0x100u,
                  DaProcessorTesting::ComputerKind::kLocal);
    const std::string source = f.images.Image(1);
    const std::string sourceBefore = ShellChecked("sha256sum < '" + source + "'");
    ASSERT_EQ(ShellChecked("sha256sum < '" + made + "'"), sourceBefore) << "the old disk as made";
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    oss_testing::trace_lines trace;
    FXQClonePlanResult result;
    ASSERT_TRUE(planner.runPlan(&f.app, false, result)) << result.status << " " << result.error;
    ASSERT_EQ(f.app.commitOperations(), 0)
        << WidgetlibTesting::Narrow(f.app.getErrorText(Common::Error()));
    EXPECT_EQ(ShellChecked("sha256sum < '" + source + "'"), sourceBefore)
        << "the old disk is never written" << trace.text();

    const std::string image = f.images.Image(2);
    const auto entries = DaTesting::SfdiskEntries(image);
    ASSERT_EQ(entries.size(), 1u);
    const uint64_t start = entries[0].start;
    const uint64_t sectors = entries[0].size;
    const uint32_t signature = DiskId(image);
    EXPECT_NE(signature, DiskId(f.images.Image(1))) << "the copy has a signature of its own";
    const std::string part = box.File("copy.img");
    ShellChecked("dd if='" + image + "' of='" + part + "' bs=512 skip=" + N(start) +
                 " count=" + N(sectors) + " status=none");
    std::string fsck;
    EXPECT_EQ(TestSupport::Shell("ntfsfix -n '" + part + "'", &fsck), 0) << fsck;
    const std::string hiveFile = box.File("system.hive");
    ShellChecked("ntfscat '" + part + "' WINDOWS/system32/config/system > '" + hiveFile + "'");
    EXPECT_NE(
        ShellChecked("printf 'cd \\\\MountedDevices\\nlsval\\n' | hivexsh '" + hiveFile + "'"), "")
        << "hivexsh opens the hive";
    const auto hive = oss_testing::hivex_export(hiveFile);
    ASSERT_EQ(hive.count("\\MountedDevices"), 1u);
    const auto& mounted = hive.at("\\MountedDevices");
    ASSERT_EQ(mounted.count("\\DosDevices\\C:"), 1u);
    EXPECT_NE(mounted.at("\\DosDevices\\C:").find(Entry(signature, start * 512)), std::string::npos)
        << mounted.at("\\DosDevices\\C:") << trace.text();
    const std::string volume =
        "\\ControlSet001\\Enum\\STORAGE\\Volume\\" + Volume(signature, start, sectors);
    EXPECT_EQ(hive.count(volume), 1u) << volume;
    EXPECT_EQ(mounted.count("\\DosDevices\\D:"), 0u) << "no letter names the old disk";
    ASSERT_EQ(mounted.count("\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}"), 1u);
    EXPECT_NE(mounted.at("\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}")
                  .find("5c,00,3f,00,3f,00,5c,00,53,00,43,00,53,00,49,00,23,00,44,00,69,00,73,00,"
                        "6b,00,26,00"),
              std::string::npos)
        << "a GUID-form entry stays as it was";
}

}  // namespace CORVALEN_UNIT
}  // namespace
