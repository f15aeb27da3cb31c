// The GRUB fix-up against GRUB itself: grub 0.97's shell installs stage 1 and stage 2 (or an
// embedded stage 1.5) on a disk image whose ext2 partition holds /boot/grub; dd and sfdisk move
// the partition; the repair must then leave sector 0 and stage 2's block list naming the
// sectors debugfs maps on the moved image, and change nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "file/driver_hold.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/cfg/grub_info.h"
#include "products/oss/testing/fake_workspace.h"
#include "products/oss/testing/trace_lines.h"
#include "products/oss/workspace/da1_workspace.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ShellChecked;

constexpr uint64_t kStart = 2048;
constexpr uint64_t kMovedStart = 6144;
constexpr uint64_t kPartSectors = 16384;  // 8 MiB of 1 KiB blocks
constexpr const char* kGrubFiles = "/usr/lib/grub/x86_64-pc";

std::string Q(const std::string& path) {
    return "'" + path + "'";
}

uint64_t Number(const std::string& text) {
    // The last number of the text (debugfs prints a banner first).
    std::istringstream in(text);
    uint64_t value = 0;
    for (std::string word; in >> word;)
        if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
            value = std::stoull(word);
    return value;
}

// The 32-bit value at a byte offset of the image, as od reads it.
uint64_t Le32(const std::string& image, uint64_t offset) {
    return Number(ShellChecked("od -An -tu4 -j" + std::to_string(offset) + " -N4 " + Q(image)));
}

// A disk image with GRUB on it, and the workspace records that describe it.
class GrubImage {
public:
    // install: the grub shell commands after "root (hd0,0)".
    explicit GrubImage(const std::string& install) {
        const std::string part = box.File("part.img");
        const std::string disk = box.File("disk.img");
        ShellChecked("truncate -s " + std::to_string(kPartSectors * 512) + " " + Q(part) +
                     " && mkfs.ext2 -q -b 1024 " + Q(part));
        // The menu sends stage 2's screen to the serial port and powers the machine off.
        box.WriteFile("menu.lst",
                      "serial --unit=0 --speed=9600\nterminal --timeout=0 serial\ntimeout 0\n"
                      "default 0\ntitle probe\nhalt\n");
        std::string commands =
            "mkdir boot\nmkdir boot/grub\nwrite " + box.File("menu.lst") + " boot/grub/menu.lst\n";
        for (const char* f : {"stage1", "stage2", "e2fs_stage1_5"})
            commands += std::string("write ") + kGrubFiles + "/" + f + " boot/grub/" + f + "\n";
        box.WriteFile("debugfs.cmd", commands);
        ShellChecked("debugfs -w -f " + Q(box.File("debugfs.cmd")) + " " + Q(part) +
                     " >/dev/null 2>&1");
        ShellChecked("truncate -s 32M " + Q(disk) + " && echo '" + std::to_string(kStart) + "," +
                     std::to_string(kPartSectors) + ",83' | sfdisk -q " + Q(disk) +
                     " && dd if=" + Q(part) + " of=" + Q(disk) +
                     " bs=512 seek=" + std::to_string(kStart) + " conv=notrunc status=none");
        box.WriteFile("device.map", "(hd0) " + disk + "\n");
        box.WriteFile("grub.cmd", "root (hd0,0)\n" + install + "\nquit\n");
        const std::string out =
            ShellChecked("grub --batch --no-floppy --device-map=" + Q(box.File("device.map")) +
                         " < " + Q(box.File("grub.cmd")));
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    }

    [[nodiscard]] std::string Disk() const { return box.File("disk.img"); }

    // dd moves the partition's sectors, sfdisk its table entry (the boot code stays); the
    // sectors it left are cleared, as a later use of the space would.
    void Move() {
        ShellChecked(
            "dd if=" + Q(Disk()) + " of=" + Q(Disk()) + " bs=512 skip=" + std::to_string(kStart) +
            " seek=" + std::to_string(kMovedStart) + " count=" + std::to_string(kPartSectors) +
            " conv=notrunc status=none && dd if=/dev/zero of=" + Q(Disk()) + " bs=512 seek=" +
            std::to_string(kStart) + " count=" + std::to_string(kMovedStart - kStart) +
            " conv=notrunc status=none && echo '" + std::to_string(kMovedStart) + "," +
            std::to_string(kPartSectors) + ",83' | sfdisk -q --no-reread " + Q(Disk()));
        start_ = kMovedStart;
    }

    // Boots a copy of the image in qemu: whether stage 2 came up and ran its menu within the
    // seconds (a good boot takes well under one).
    [[nodiscard]] bool Boots(int seconds = 20) {
        const std::string copy = box.File("boot.img");
        const std::string serial = box.File("serial.txt");
        ShellChecked("cp " + Q(Disk()) + " " + Q(copy) + " && rm -f " + Q(serial));
        TestSupport::Shell("timeout " + std::to_string(seconds) +
                           " qemu-system-x86_64 -drive file=" + Q(copy) +
                           ",format=raw -display none -serial file:" + Q(serial) +
                           " -no-reboot -m 64 </dev/null >/dev/null 2>&1");
        return box.ReadFile("serial.txt").find("Booting 'probe'") != std::string::npos;
    }

    // The absolute sector of a byte offset of stage 2 as debugfs maps it on the image as it is.
    uint64_t Mapped(uint64_t offset) {
        const std::string part = box.File("now.img");
        ShellChecked("dd if=" + Q(Disk()) + " of=" + Q(part) +
                     " bs=512 skip=" + std::to_string(start_) +
                     " count=" + std::to_string(kPartSectors) + " status=none");
        const uint64_t block =
            Number(ShellChecked("debugfs -R 'bmap /boot/grub/stage2 " +
                                std::to_string(offset / 1024) + "' " + Q(part) + " 2>/dev/null"));
        return start_ + block * 2 + offset % 1024 / 512;
    }

    // Runs f with the computer and the disk over the image as it is now.
    template <typename F>
    void WithWorkspace(F f) {
        Fdisk::Error error;
        std::unique_ptr<Fdisk::ImageFileDisk> device;
        {
            TestSupport::ScopedRoot root("/");
            device = Fdisk::ImageFileDisk::Open(Disk(), error);
        }
        ASSERT_NE(device, nullptr);
        FileSystemDriver* opened =
            roziri_ext2::ext2Driver::TryOpen(device.get(), start_, kPartSectors, nullptr);
        ASSERT_NE(opened, nullptr);
        DriverHold hold(*opened);
        oss_testing::part_record part{start_, kPartSectors, 1, 0, 0, 5};
        part.id = 10;
        part.root = [opened] { return std::unique_ptr<rio_dir>(opened->OpenRoot()); };
        oss_testing::disk_record disk{0x80, 0, {part}};
        disk.device = device.get();
        disk.geometry = {63, 254, 4};
        disk.id = 1;
        oss_testing::computer_record computer;
        computer.disks.push_back(disk);
        oss_testing::fake_computer c(computer);
        oss_testing::fake_disk d(computer.disks[0], computer);
        f(c, d);
    }

    TestSupport::Sandbox box;

private:
    uint64_t start_ = kStart;
};

// The bytes at which two images differ, as cmp -l numbers them (from 1).
std::string Differing(const std::string& a, const std::string& b) {
    std::string out;
    TestSupport::Shell("cmp -l " + Q(a) + " " + Q(b) + " | awk '{print $1}'", &out);
    return out;
}

// Stage 2 by block list, with the BIOS drive given ("d", 0x80) and without (0xFF, stage 2
// itself at 0x44): the repair follows the move.
TEST(GrubInfoWithGrub, StageTwoFollowsThePartitionThatDdAndSfdiskMoved) {
    CORVALEN_REQUIRE_TOOL("grub");
    CORVALEN_REQUIRE_TOOL("debugfs");
    CORVALEN_REQUIRE_TOOL("sfdisk");
    struct Case {
        const char* install;
        uint8_t drive;
        const char* reading;
    };
    const Case cases[] = {
        {"install /boot/grub/stage1 d (hd0) /boot/grub/stage2 p /boot/grub/menu.lst", 0x80,
         "Stage 2 BIOS disk is 128"},
        {"install /boot/grub/stage1 (hd0) /boot/grub/stage2 p /boot/grub/menu.lst", 0xFF,
         "Stage 2 on this disk, boot drive from the BIOS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.install);
        GrubImage image(c.install);
        ASSERT_EQ(Le32(image.Disk(), 0x40) & 0xFF, c.drive);
        const uint64_t stage2 = Le32(image.Disk(), 0x44);
        ASSERT_EQ(stage2, image.Mapped(0));
        // grub's own block list: the file's second sector, then its second run (past the
        // twelve direct blocks and the indirect block).
        ASSERT_EQ(Le32(image.Disk(), stage2 * 512 + 0x1F8), image.Mapped(512));
        ASSERT_EQ(Le32(image.Disk(), stage2 * 512 + 0x1F0), image.Mapped(12 * 1024));

        auto info = oss::make_grub_info();
        image.WithWorkspace([&](oss::computer_info& computer, oss::disk_info& disk) {
            oss_testing::trace_lines lines;
            info->AddGrubInfo(computer, disk);
            EXPECT_TRUE(lines.has(c.reading)) << lines.text();
            EXPECT_TRUE(lines.has("Stage 2 sector is " + std::to_string(stage2)));
            EXPECT_TRUE(lines.has("Stage 2 file name is /boot/grub/stage2")) << lines.text();
            EXPECT_TRUE(lines.has("Stage 2 info saved success")) << lines.text();
        });
        image.Move();
        const std::string moved = image.box.File("moved.img");
        ShellChecked("cp " + Q(image.Disk()) + " " + Q(moved));
        const bool qemu = TestSupport::Shell("command -v qemu-system-x86_64 >/dev/null") == 0;
        // Unrepaired, stage 1 loads cleared sectors (once is enough to show it; it costs the
        // whole wait).
        if (qemu && c.drive == 0x80) {
            EXPECT_FALSE(image.Boots(2)) << "stage 1 still finds stage 2 after the move";
        }
        image.WithWorkspace([&](oss::computer_info& computer, oss::disk_info& disk) {
            info->RestoreGrubInfo(computer, disk);
        });
        const uint64_t now = image.Mapped(0);
        EXPECT_EQ(Le32(image.Disk(), 0x44), now);
        EXPECT_EQ(Le32(image.Disk(), 0x40) & 0xFF, c.drive);
        EXPECT_EQ(Le32(image.Disk(), now * 512 + 0x1F8), image.Mapped(512));
        EXPECT_EQ(Le32(image.Disk(), now * 512 + 0x1F0), image.Mapped(12 * 1024));
        // Those three fields, and nothing else, were written (a field's unchanged high bytes
        // are not listed).
        std::string expected;
        for (uint64_t field : {uint64_t{0x44}, now * 512 + 0x1F0, now * 512 + 0x1F8})
            for (uint64_t i = 0; i < 4; ++i)
                expected += std::to_string(field + i + 1) + "\n";
        std::string differing = Differing(moved, image.Disk());
        std::istringstream lines(differing);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(expected.find(line + "\n"), std::string::npos) << "byte " << line;
        EXPECT_FALSE(differing.empty());
        EXPECT_EQ(ShellChecked("sfdisk -V " + Q(image.Disk()) + " >/dev/null; echo $?"), "0\n");
        if (qemu) {
            EXPECT_TRUE(image.Boots());
        }
    }
}

// setup embeds stage 1.5 after sector 0: 62 sectors are recorded, and a wiped track 0 comes
// back byte for byte.
TEST(GrubInfoWithGrub, EmbeddedStageOneAndAHalfComesBack) {
    CORVALEN_REQUIRE_TOOL("grub");
    CORVALEN_REQUIRE_TOOL("debugfs");
    CORVALEN_REQUIRE_TOOL("sfdisk");
    GrubImage image("setup (hd0)");
    ASSERT_EQ(Le32(image.Disk(), 0x40) & 0xFF, 0xFFu);
    ASSERT_EQ(Le32(image.Disk(), 0x44), 1u);
    const std::string installed = image.box.File("installed.img");
    ShellChecked("cp " + Q(image.Disk()) + " " + Q(installed));
    auto info = oss::make_grub_info();
    image.WithWorkspace([&](oss::computer_info& computer, oss::disk_info& disk) {
        oss_testing::trace_lines lines;
        info->AddGrubInfo(computer, disk);
        EXPECT_TRUE(lines.has("Stage 1.5 detected")) << lines.text();
    });
    ShellChecked("dd if=/dev/zero of=" + Q(image.Disk()) +
                 " bs=512 seek=1 count=62 conv=notrunc status=none");
    image.WithWorkspace([&](oss::computer_info& computer, oss::disk_info& disk) {
        oss_testing::trace_lines lines;
        info->RestoreGrubInfo(computer, disk);
        EXPECT_TRUE(lines.has("62 sectors writed success")) << lines.text();
    });
    EXPECT_EQ(Differing(installed, image.Disk()), "");
    if (TestSupport::Shell("command -v qemu-system-x86_64 >/dev/null") == 0) {
        EXPECT_TRUE(image.Boots());
    }
}

// The same over the disk-administration layer: the first disk holds GRUB, the second a copy
// whose partition dd and sfdisk put at another offset; the layer is told that the second disk
// and its partition are copies of the first ones (disk source 147, partition origin 162). The
// repair writes the copy's fields from the copy's own file system and leaves the source alone.
TEST(GrubInfoWithGrub, CopyOnASecondDiskOverTheLayer) {
    CORVALEN_REQUIRE_TOOL("grub");
    CORVALEN_REQUIRE_TOOL("debugfs");
    CORVALEN_REQUIRE_TOOL("sfdisk");
    GrubImage image("install /boot/grub/stage1 d (hd0) /boot/grub/stage2 p /boot/grub/menu.lst");
    const std::string original = image.box.File("original.img");
    ShellChecked("cp " + Q(image.Disk()) + " " + Q(original));
    image.Move();
    const std::string copy = image.Disk();

    Fdisk::Testing::ContentStandIn content;
    const auto disk = [](const std::string& from, uint8_t bios) {
        DaProcessorTesting::ImageDisk d;
        d.script = "2048,2048,83\n";  // replaced by the image's own table
        d.bytes = 32ull << 20;
        d.bios = bios;
        d.fill = [from](const TestSupport::Sandbox&, const std::string& target) {
            ShellChecked("cp " + Q(from) + " " + Q(target));
        };
        return d;
    };
    DaProcessorTesting::ImageComputer layer({disk(original, 0x80), disk(copy, 0x81)});
    // The content layer's stand-in tells only FAT by its parameters; these are ext2.
    for (uint32_t n : {1u, 2u}) {
        virt_fs* fs = holder_fs(*layer.Partition(n, 1));
        ASSERT_NE(fs, nullptr);
        fs->params.fsType = FS_TYPE_EXT2;
    }
    auto ws = oss::oss_da1_workspace();
    auto computer = ws->computers()->current();
    ASSERT_NE(computer, nullptr);
    std::vector<std::unique_ptr<oss::disk_info>> disks;
    for (auto it = computer->disks(); it->valid(); it->next())
        disks.push_back(it->current());
    ASSERT_EQ(disks.size(), 2u);
    auto info = oss::make_grub_info();
    {
        oss_testing::trace_lines lines;
        info->AddGrubInfo(*computer, *disks[0]);
        EXPECT_TRUE(lines.has("Stage 2 info saved success")) << lines.text();
    }
    // The copy's relation, as the copy operation leaves it in the layer.
    const auto sourceId = dynamic_cast<oss::da1_disk_info&>(*disks[0]).id();
    (void)da_set_value(da::DAC_SELECT_DISK, dynamic_cast<oss::da1_disk_info&>(*disks[1]).id());
    (void)da_set_value(da::DAC_SET_DISK_VALUE_147, sourceId);
    layer.Partition(2, 1)->set_origin_id(layer.PartitionId(1, 1));

    const std::string before = image.box.File("before.img");
    ShellChecked("cp " + Q(layer.Image(2)) + " " + Q(before));
    {
        oss_testing::trace_lines lines;
        info->RestoreGrubInfo(*computer, *disks[1]);
        EXPECT_TRUE(lines.has("MBR writed success")) << lines.text();
    }
    const uint64_t now = image.Mapped(0);
    EXPECT_EQ(Le32(layer.Image(2), 0x40) & 0xFF, 0x80u);
    EXPECT_EQ(Le32(layer.Image(2), 0x44), now);
    EXPECT_EQ(Le32(layer.Image(2), now * 512 + 0x1F8), image.Mapped(512));
    EXPECT_EQ(Le32(layer.Image(2), now * 512 + 0x1F0), image.Mapped(12 * 1024));
    std::string expected;
    for (uint64_t field : {uint64_t{0x44}, now * 512 + 0x1F0, now * 512 + 0x1F8})
        for (uint64_t i = 0; i < 4; ++i)
            expected += std::to_string(field + i + 1) + "\n";
    const std::string differing = Differing(before, layer.Image(2));
    std::istringstream changed(differing);
    for (std::string line; std::getline(changed, line);)
        EXPECT_NE(expected.find(line + "\n"), std::string::npos) << "byte " << line;
    EXPECT_FALSE(differing.empty());
    EXPECT_EQ(Differing(original, layer.Image(1)), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
