// The boot-restore run over the disk-administration layer against GRUB itself: grub 0.97 boots a
// disk image whose ext2 partition holds /boot/grub and a menu entry that chainloads the boot
// tests' report sector. Between the two callbacks of the run, dd and sfdisk move the partition on
// its disk or copy it to a second disk at another start, and the layer is told which partition
// and disk each is a copy of (partition origin 162, disk source 147). After the run qemu must
// boot the image to the report sector's line on the debug port; the source disk stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/restore/da_boot_restore.h"
#include "products/oss/testing/stand_in_run.h"
#include "products/oss/testing/trace_lines.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using oss_testing::FromImage;
using oss_testing::RunWithStandInCopy;
using TestSupport::ShellChecked;

constexpr uint64_t kStart = 2048;
constexpr uint64_t kMovedStart = 6144;
constexpr uint64_t kCopyStart = 10240;
constexpr uint64_t kPartSectors = 16384;
constexpr const char* kGrubFiles = "/usr/lib/grub/x86_64-pc";

std::string Q(const std::string& path) {
    return "'" + path + "'";
}

std::string N(uint64_t n) {
    return std::to_string(n);
}

// An image of 32 MiB with one ext2 partition at 2048 and grub installed by the shell commands.
void MakeGrubDisk(const TestSupport::Sandbox& box, const std::string& disk,
                  const std::string& install) {
    const std::string part = box.File("part.img");
    ShellChecked("truncate -s " + N(kPartSectors * 512) + " " + Q(part) +
                 " && mkfs.ext2 -q -b 1024 " + Q(part));
    box.WriteFile("menu.lst",
                  "timeout 0\ndefault 0\ntitle report\nroot (hd0,0)\nchainloader "
                  "/boot/report.bin\nboot\n");
    std::string commands = "mkdir boot\nmkdir boot/grub\nwrite " + box.File("menu.lst") +
                           " boot/grub/menu.lst\nwrite " + OSS_REPORT_SECTOR + " boot/report.bin\n";
    for (const char* f : {"stage1", "stage2", "e2fs_stage1_5"})
        commands += std::string("write ") + kGrubFiles + "/" + f + " boot/grub/" + f + "\n";
    box.WriteFile("debugfs.cmd", commands);
    ShellChecked("debugfs -w -f " + Q(box.File("debugfs.cmd")) + " " + Q(part) +
                 " >/dev/null 2>&1");
    ShellChecked("truncate -s 32M " + Q(disk) + " && echo '" + N(kStart) + "," + N(kPartSectors) +
                 ",83' | sfdisk -q " + Q(disk) + " && dd if=" + Q(part) + " of=" + Q(disk) +
                 " bs=512 seek=" + N(kStart) + " conv=notrunc status=none");
    box.WriteFile("device.map", "(hd0) " + disk + "\n");
    box.WriteFile("grub.cmd", "root (hd0,0)\n" + install + "\nquit\n");
    const std::string out =
        ShellChecked("grub --batch --no-floppy --device-map=" + Q(box.File("device.map")) + " < " +
                     Q(box.File("grub.cmd")));
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
}

// Boots a copy of the image alone in qemu (SeaBIOS, TCG); whether the report sector wrote its
// line on the debug port within the seconds.
bool Boots(const TestSupport::Sandbox& box, const std::string& image, int seconds) {
    const std::string copy = box.File("boot.img");
    const std::string debug = box.File("debug.txt");
    ShellChecked("cp " + Q(image) + " " + Q(copy) + " && rm -f " + Q(debug));
    TestSupport::Shell("timeout " + std::to_string(seconds) +
                       " qemu-system-x86_64 -display none -nodefaults -machine pc,accel=tcg -m 16 "
                       "-drive file=" +
                       Q(copy) + ",format=raw,if=ide,index=0 -boot c -debugcon file:" + Q(debug) +
                       " -device isa-debug-exit,iobase=0xf4,iosize=4 -no-reboot "
                       "</dev/null >/dev/null 2>&1");
    return box.ReadFile("debug.txt").find("BOOTED") != std::string::npos;
}

// Moves count sectors of an image from one start to another (dd), clears what the old place
// leaves behind and writes the one-entry table (sfdisk); the boot code stays.
void MoveWithDd(const std::string& from, const std::string& to, uint64_t start, uint64_t newStart) {
    ShellChecked("dd if=" + Q(from) + " of=" + Q(to) + " bs=512 skip=" + N(start) + " seek=" +
                 N(newStart) + " count=" + N(kPartSectors) + " conv=notrunc status=none");
    if (from == to && newStart > start)
        ShellChecked("dd if=/dev/zero of=" + Q(to) + " bs=512 seek=" + N(start) +
                     " count=" + N(newStart - start) + " conv=notrunc status=none");
    ShellChecked("echo '" + N(newStart) + "," + N(kPartSectors) + ",83' | sfdisk -q --no-reread " +
                 Q(to));
}

void RequireTools() {
    CORVALEN_REQUIRE_TOOL("grub");
    CORVALEN_REQUIRE_TOOL("debugfs");
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("qemu-system-x86_64");
}

const char* const kInstalls[] = {
    // stage 2 by block list, the boot drive given
    "install /boot/grub/stage1 d (hd0) /boot/grub/stage2 p /boot/grub/menu.lst",
    // stage 1.5 embedded after sector 0
    "setup (hd0)",
};

// The partition moved on its own disk: unrepaired, the block-list install no longer boots;
// after the run both installs do.
TEST(DaBootRestoreGrub, PartitionMovedOnItsDiskBootsAfterTheRun) {
    RequireTools();
    for (const char* install : kInstalls) {
        SCOPED_TRACE(install);
        TestSupport::Sandbox box;
        const std::string disk = box.File("disk.img");
        MakeGrubDisk(box, disk, install);
        ASSERT_TRUE(Boots(box, disk, 30)) << "the fresh install boots";
        if (std::string(install).starts_with("install")) {
            const std::string moved = box.File("moved.img");
            ShellChecked("cp " + Q(disk) + " " + Q(moved));
            MoveWithDd(moved, moved, kStart, kMovedStart);
            EXPECT_FALSE(Boots(box, moved, 5)) << "the moved install boots without repair";
        }
        const std::string trace = RunWithStandInCopy(
            {{disk}}, [&] { MoveWithDd(disk, disk, kStart, kMovedStart); },
            [&](DaProcessorTesting::ImageComputer& layer, const std::vector<uint32_t>& ids) {
                // The moved partition is the same object: it keeps its id.
                holder* now = layer.Partition(1, 1);
                ASSERT_NE(now, nullptr);
                EXPECT_EQ(now->start(), kMovedStart);
                now->set_id(ids[0]);
            });
        EXPECT_NE(trace.find("Restore boot begin"), std::string::npos) << trace;
        EXPECT_TRUE(Boots(box, disk, 30)) << trace;
    }
}

// The partition copied to a second disk at another start: the copy boots alone, the source
// disk is byte for byte what it was.
TEST(DaBootRestoreGrub, CopyOnASecondDiskBootsAndTheSourceStays) {
    RequireTools();
    for (const char* install : kInstalls) {
        SCOPED_TRACE(install);
        TestSupport::Sandbox box;
        const std::string source = box.File("disk.img");
        MakeGrubDisk(box, source, install);
        const std::string target = box.File("target.img");
        ShellChecked("truncate -s 32M " + Q(target) + " && echo '2048,2048,83' | sfdisk -q " +
                     Q(target));
        std::string before;
        const std::string trace = RunWithStandInCopy(
            {{source, target}},
            [&] {
                before = ShellChecked("sha256sum < " + Q(source));
                // The boot code and the partition's sectors, as a disk copy writes them.
                ShellChecked("dd if=" + Q(source) + " of=" + Q(target) +
                             " bs=512 count=" + N(kStart) + " conv=notrunc status=none");
                MoveWithDd(source, target, kStart, kCopyStart);
            },
            [&](DaProcessorTesting::ImageComputer& layer, const std::vector<uint32_t>& ids) {
                holder* copy = layer.Partition(2, 1);
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->start(), kCopyStart);
                layer.Partition(1, 1)->set_id(ids[0]);
                copy->set_origin_id(ids[0]);
                (void)da_set_value(da::DAC_SELECT_DISK, layer.Disk(2)->serial_id());
                (void)da_set_value(da::DAC_SET_DISK_VALUE_147, layer.Disk(1)->serial_id());
            });
        EXPECT_EQ(ShellChecked("sha256sum < " + Q(source)), before);
        EXPECT_TRUE(Boots(box, target, 30)) << trace;
        EXPECT_TRUE(Boots(box, source, 30)) << "the source still boots";
    }
}

// With nothing pending the run still records and repairs, and changes nothing.
TEST(DaBootRestoreGrub, ApplyWithNothingPendingChangesNothing) {
    RequireTools();
    TestSupport::Sandbox box;
    const std::string disk = box.File("disk.img");
    MakeGrubDisk(box, disk, kInstalls[0]);
    Fdisk::Testing::ContentStandIn content;
    content.linuxTypes = true;
    content.linuxParameters = true;
    DaProcessorTesting::ImageComputer layer({FromImage(disk, 0x80)});
    const std::string before = ShellChecked("sha256sum < " + Q(layer.Image(1)));
    const uint64_t computer = da_get_value(da::DAV_COMPUTER_ID);
    oss_testing::trace_lines lines;
    da_apply_with_boot_restore();
    EXPECT_TRUE(lines.has("Stage 2 info saved success")) << lines.text();
    EXPECT_TRUE(lines.has("Restore boot end")) << lines.text();
    EXPECT_EQ(da_get_value(da::DAV_COMPUTER_ID), computer);
    EXPECT_EQ(ShellChecked("sha256sum < " + Q(layer.Image(1))), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
