// Partition copies through the numeric-id interface with the resizer's content service: a FAT16
// partition that mkfs.fat made and mcopy filled, and an ext2 one from mkfs.ext2 -d, are copied
// (edit kind 10) into the free space of a second disk at their own size, larger and smaller,
// both disks read through loop devices. The copy passes fsck.fat -n or e2fsck -fn (ext2 with the
// block count planned), holds the same tree (diff -r), the target's table passes sfdisk --verify
// with the partition where it was planned, and the source disk is untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/testing/range_mounter.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/content_service.h"
#include "resizer/entries.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using DaTesting::kPartitionsHeader;
using DaTesting::LoopDevice;
using DaTesting::ShowLoop;

// Returns what the command printed, so callers can parse it (sfdisk -d, dumpe2fs -h) or compare it
// (md5sum). Many calls drop the text and run the tool only for its effect or its verdict.
std::string Tool(const std::string& command) {
    return TestSupport::ShellChecked(TestSupport::ToolCommand(command));
}

// The (start, size) of each entry sfdisk -d lists.
std::vector<std::pair<uint64_t, uint64_t>> Entries(const std::string& image) {
    // sfdisk -d pads its numbers with blanks, as in "start=        2048, size=       40960", so
    // the pattern allows spaces after each equals sign. The header lines hold no such pair and are
    // passed over; a table without partitions gives an empty vector.
    const std::string dump = Tool("sfdisk -d " + image);
    std::vector<std::pair<uint64_t, uint64_t>> entries;
    const std::regex entry("start=\\s*([0-9]+), size=\\s*([0-9]+)");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), entry);
         it != std::sregex_iterator(); ++it)
        entries.emplace_back(std::stoull((*it)[1]), std::stoull((*it)[2]));
    return entries;
}

// 131072 sectors of 512 bytes. The source partition takes sectors 2048 to 43007, and the largest
// copy asked for is 40960 + 3 * 16065 = 89155 sectors, which still fits on an empty disk of this
// size.
constexpr uint64_t kDiskBytes = 64ull << 20;
constexpr uint64_t kSourceStart = 2048;
constexpr uint64_t kSourceSectors = 40960;

class EditCopies : public ::testing::Test {
protected:
    // A fixture member outlives the locals of the test body, so the scope is still there when the
    // loop devices and the machine are destroyed.
    Testing::ServiceScope services_;
};

struct CopyCase {
    const char* name;
    bool ext2;
    // In 512-byte sectors. The changed sizes are odd (24895 and 89155), so a request need not be a
    // whole number of 1 KiB blocks.
    uint64_t size;  // the size asked for the copy
};

TEST_F(EditCopies, PartitionCopiedIntoTheFreeSpaceOfAnotherDisk) {
    for (const char* tool : {"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "diff", "md5sum",
                             "mkfs.ext2", "e2fsck", "dumpe2fs", "debugfs"})
        CORVALEN_REQUIRE_TOOL(tool);
    const CopyCase cases[] = {
        {"FAT16, same size", false, kSourceSectors},
        {"FAT16, larger", false, kSourceSectors + 3 * 16065},
        {"FAT16, smaller", false, kSourceSectors - 16065},
        {"ext2, larger", true, kSourceSectors + 3 * 16065},
        {"ext2, smaller", true, kSourceSectors - 16065},
    };
    // Each case builds its own machine, images and loop devices and runs its own da_init and
    // da_shutdown, so no disk content carries over. A failed ASSERT leaves the whole test, and
    // later cases do not run.
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        DaTesting::LocalMachine machine;
        const TestSupport::Sandbox& box = machine.box();
        // The tree the source holds.
        Tool("mkdir -p " + box.File("tree/docs/deep") + " " + box.File("tree/empty"));
        box.WriteFile("tree/readme.txt", "a partition copied by an edit\n");
        // 70000 bytes need more than one FAT cluster and 69 ext2 blocks of 1 KiB, beyond the 12
        // direct ones, so the copy has to carry cluster chains and an indirect block. The empty
        // directory made above checks that a directory without files survives too.
        box.WriteFile("tree/docs/deep/numbers.txt", std::string(70000, '7'));
        box.WriteFile("tree/docs/notes.txt", "notes\n");
        const std::string fs = box.File("fs.img");
        // The image gets exactly the partition's length, 40960 * 512 = 20971520 bytes, so the file
        // system made in it fills the partition once dd puts it there.
        Tool("truncate -s " + std::to_string(kSourceSectors * 512) + " " + fs);
        if (c.ext2) {
            // The block size is fixed at 1024 because the block count check further down converts
            // blocks to sectors by a factor of two. -d fills the file system from the tree without
            // mounting it.
            Tool("mkfs.ext2 -q -F -I 128 -b 1024 -d " + box.File("tree") + " " + fs);
        } else {
            Tool("mkfs.fat -F 16 -n SOURCE " + fs + " >/dev/null");
            Tool("mcopy -s -i " + fs + " " + box.File("tree") + "/* ::/");
        }

        box.MakeImage("src.img", kDiskBytes);
        box.MakeImage("dst.img", kDiskBytes);
        box.WriteFile("src.txt",
                      "label: dos\nlabel-id: 0x0a0b0c0d\nstart=" + std::to_string(kSourceStart) +
                          ", size=" + std::to_string(kSourceSectors) +
                          (c.ext2 ? ", type=83\n" : ", type=6\n"));
        // A label with no partition lines: the table is valid but empty, so the copy must become
        // its only entry.
        box.WriteFile("dst.txt", "label: dos\nlabel-id: 0x01020304\n");
        Tool("sfdisk -q " + box.File("src.img") + " < " + box.File("src.txt"));
        Tool("sfdisk -q " + box.File("dst.img") + " < " + box.File("dst.txt"));
        // conv=notrunc keeps the rest of the disk image; without it dd would cut src.img off where
        // the file system ends, at sector 43008.
        Tool("dd if=" + fs + " of=" + box.File("src.img") +
             " bs=512 seek=" + std::to_string(kSourceStart) + " conv=notrunc status=none");
        // Taken once the image is complete and before a loop device opens it, so any later write
        // to the source disk shows in the sum.
        const std::string source_sum = Tool("md5sum < " + box.File("src.img"));

        LoopDevice src(box, "src.img", kDiskBytes, 512);
        LoopDevice dst(box, "dst.img", kDiskBytes, 512);
        // Both loop devices are listed here before da_init, and the disk lookups below depend on
        // finding them.
        box.WriteFile("proc/partitions",
                      kPartitionsHeader + ShowLoop(box, src) + ShowLoop(box, dst));

        InstallContentService();
        ASSERT_TRUE(da_register_fs_processors().IsEmpty());
        ASSERT_TRUE(da_register_more_fs_processors().IsEmpty());
        da_init(kDaInitReal);
        ASSERT_NE(da_local_computer(), nullptr);
        const auto disks = DaTesting::DisksByPath(*da_local_computer());
        // The nodes are checked first because at() throws on a missing key, while the assertion
        // reports it as a plain failure.
        ASSERT_EQ(disks.count(src.node()), 1u);
        ASSERT_EQ(disks.count(dst.node()), 1u);
        stddisk* source_disk = disks.at(src.node());
        stddisk* target_disk = disks.at(dst.node());
        holder* source = nullptr;
        for (holder* h = source_disk->holders().first(); h != nullptr; h = h->next_holder) {
            // The start sector singles out the one partition made above; holders that are not
            // volumes are skipped even if they begin there.
            if (h->is_volume() && h->start() == kSourceStart)
                source = h;
        }
        ASSERT_NE(source, nullptr);

        // The order matters: the manager is reset, the source selected, and only then the edit
        // begun, since the begin command carries no source of its own. The commands' return values
        // are dropped and error_code is read after the group.
        da_manager().reset(true, 0, false);
        da_manager().select_holder(source);
        (void)da_set_value(da::DAC_BEGIN_EDIT_FIRST, 0);
        EXPECT_EQ(da_manager().edit_kind, 10u);
        (void)da_set_value(da::DAC_SET_TARGET_DISK, target_disk->serial_id());
        (void)da_set_value(da::DAC_OPT_PRIMARY, 1);
        (void)da_set_value(da::DAC_OPT_SIZE, c.size);
        ASSERT_EQ(da_manager().error_code, 0u) << da_manager().error_record.GetCode();
        // Copied while the edit is still open, so the plan can be compared with the table and file
        // system found on the disk after the edit has ended and the layer is shut down.
        const da_placement placed = da_current_edit().result;
        const uint64_t planned = da_current_edit().placement.fsSize;
        // The placement may be larger than the request but not smaller, unless the largest
        // possible placement is itself below the request; then that is the bound.
        EXPECT_GE(placed.size, std::min(c.size, placed.largest));
        (void)da_set_value(da::DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u) << da_manager().error_record.GetCode();
        da_shutdown();

        const std::string image = box.File("dst.img");
        Tool("sfdisk --verify " + image);
        const auto written = Entries(image);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].first, placed.start);
        EXPECT_EQ(written[0].second, placed.size);
        const std::string copy = box.File("copy.img");
        // Cuts the partition out at the planned place, so a copy written anywhere else would fail
        // the checks that follow.
        Tool("dd if=" + image + " of=" + copy + " bs=512 skip=" + std::to_string(placed.start) +
             " count=" + std::to_string(placed.size) + " status=none");
        Tool("mkdir -p " + box.File("out"));
        if (c.ext2) {
            // -f forces the full check even when the superblock is marked clean, and -n keeps
            // e2fsck from changing the copy it judges.
            Tool("e2fsck -fn " + copy);
            const std::string header = Tool("dumpe2fs -h " + copy + " 2>/dev/null");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(header, m, std::regex("Block count:\\s+([0-9]+)")));
            // 1 KiB blocks: the planned sectors in whole blocks, inside the partition.
            const uint64_t blocks = std::stoull(m[1]);
            // An odd sector count rounds up: 24895 planned sectors would give 12448 blocks, which
            // take 24896 sectors, so the partition must then have at least that many for the next
            // check to hold.
            EXPECT_EQ(blocks, (planned + 1) / 2);
            EXPECT_LE(blocks * 2, placed.size);
            Tool("debugfs -R 'rdump / " + box.File("out") + "' " + copy + " 2>/dev/null");
            // mkfs.ext2 creates lost+found itself; it is not in the source tree and diff -r would
            // report it.
            Tool("rm -rf " + box.File("out/lost+found"));
        } else {
            Tool("fsck.fat -n " + copy);
            Tool("mcopy -s -i " + copy + " ::/* " + box.File("out"));
        }
        Tool("diff -r " + box.File("tree") + " " + box.File("out"));
        EXPECT_EQ(Tool("md5sum < " + box.File("src.img")), source_sum);
    }
}

// A GPT disk's partitions are volumes of the computer's volume disk, which the layer does not
// write. A copy into one of them (a target holder) replaces its content only: the protective
// MBR, both GPT headers and both arrays stay cmp-identical and sgdisk -v is clean; the copy
// passes fsck.fat -n and holds the source's tree. A new partition on the GPT disk is refused (22).
TEST_F(EditCopies, CopyIntoAGptPartitionReplacesOnlyItsContent) {
    for (const char* tool : {"sfdisk", "sgdisk", "mkfs.fat", "fsck.fat", "mcopy", "diff", "cmp"})
        CORVALEN_REQUIRE_TOOL(tool);
    constexpr uint64_t kGptBytes = 48ull << 20;
    // 16 MiB, the same as the +16M GPT partitions below, so the file system fills its target
    // exactly.
    constexpr uint64_t kFatSectors = 32768;
    DaTesting::LocalMachine machine;
    const TestSupport::Sandbox& box = machine.box();
    Tool("mkdir -p " + box.File("tree/sub"));
    box.WriteFile("tree/sub/a.txt", std::string(5000, 'a'));
    box.WriteFile("tree/b.txt", "b\n");
    const std::string fs = box.File("fs.img");
    Tool("truncate -s " + std::to_string(kFatSectors * 512) + " " + fs);
    Tool("mkfs.fat -F 16 -n SOURCE " + fs + " >/dev/null");
    Tool("mcopy -s -i " + fs + " " + box.File("tree") + "/* ::/");
    box.MakeImage("src.img", kDiskBytes);
    box.WriteFile("src.txt",
                  "label: dos\nstart=2048, size=" + std::to_string(kFatSectors) + ", type=6\n");
    Tool("sfdisk -q " + box.File("src.img") + " < " + box.File("src.txt"));
    Tool("dd if=" + fs + " of=" + box.File("src.img") +
         " bs=512 seek=2048 conv=notrunc status=none");
    const std::string gpt = box.MakeImage("gpt.img", kGptBytes);
    // Partition 1 covers sectors 2048 to 34815 and partition 2 follows it from 34816 to 67583.
    // Some 30000 sectors stay free behind them, so the refusal of a new partition below does not
    // come from a full disk.
    Tool("sgdisk -o -n 1:2048:+16M -t 1:0700 -n 2:0:+16M -t 2:8300 " + gpt + " >/dev/null");
    // The table's own sectors: the protective MBR, the header and array at the front, the
    // backup array and header at the end.
    const uint64_t last = kGptBytes / 512 - 1;
    // The front is 1 + 1 + 32 = 34 sectors, the array being 128 entries of 128 bytes. The back
    // starts at 98303 - 32 = 98271 and, with no count given, runs to the end of the image: 33
    // sectors.
    const auto tables = [&](const std::string& name) {
        Tool("dd if=" + gpt + " of=" + box.File(name + ".front") + " bs=512 count=34 status=none");
        Tool("dd if=" + gpt + " of=" + box.File(name + ".back") +
             " bs=512 skip=" + std::to_string(last - 32) + " status=none");
    };
    tables("before");

    LoopDevice src(box, "src.img", kDiskBytes, 512);
    LoopDevice gpt_loop(box, "gpt.img", kGptBytes, 512);
    box.WriteFile("proc/partitions",
                  kPartitionsHeader + ShowLoop(box, src) + ShowLoop(box, gpt_loop));
    const DaTesting::ModelStage stage;
    const DaTesting::RangeMounter mounter;
    InstallContentService();
    ASSERT_TRUE(da_register_fs_processors().IsEmpty());
    ASSERT_TRUE(da_register_more_fs_processors().IsEmpty());
    // The second flag is needed here because the copy's target is looked up on the volume disk,
    // not among the GPT disk's own holders.
    da_init(kDaInitReal | kDiscoverVolumeDisk);
    (void)DaTesting::Settled();
    da_computer* local = da_local_computer();
    ASSERT_NE(local, nullptr);
    const auto disks = DaTesting::DisksByPath(*local);
    ASSERT_EQ(disks.count(src.node()), 1u);
    ASSERT_EQ(disks.count(gpt_loop.node()), 1u);
    stddisk* source_disk = disks.at(src.node());
    stddisk* gpt_disk = disks.at(gpt_loop.node());
    stddisk* volumes = local->volume_disk();
    ASSERT_NE(volumes, nullptr);
    holder* source = nullptr;
    for (holder* h = source_disk->holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_volume() && h->start() == 2048)
            source = h;
    }
    ASSERT_NE(source, nullptr);
    holder* target = nullptr;
    for (holder* h = volumes->holders().first(); h != nullptr; h = h->next_holder) {
        const holder_extent* extents = nullptr;
        // A volume is matched by where it lies: exactly one extent, on the GPT disk, from sector
        // 2048, which is partition 1. The count is tested before extents[0] is read.
        if (h->is_volume() && h->extents(&extents) == 1 &&
            extents[0].disk_serial == gpt_disk->serial_id() && extents[0].first == 2048)
            target = h;
    }
    ASSERT_NE(target, nullptr);

    da_manager().reset(true, 0, false);
    // No partition of the table's own is made on the GPT disk.
    da_manager().select_disk(gpt_disk);
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    // The refused edit is still closed with DAC_END_EDIT before the source is selected. There is
    // no second reset, so the zero error_code expected after the next commands also shows that
    // this 22 does not linger.
    EXPECT_EQ(da_get_value(da::DAV_LAST_ERROR), 22u);
    (void)da_set_value(da::DAC_END_EDIT, 0);

    da_manager().select_holder(source);
    (void)da_set_value(da::DAC_BEGIN_EDIT_FIRST, 0);
    (void)da_set_value(da::DAC_OPT_TARGET_PARTITION, target->id());
    ASSERT_EQ(da_manager().error_code, 0u) << da_manager().error_record.GetCode();
    // Naming a target partition takes the place of the target disk and size commands of the other
    // test.
    EXPECT_EQ(da_current_edit().target, target);
    (void)da_set_value(da::DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u) << da_manager().error_record.GetCode();
    da_shutdown();

    tables("after");
    Tool("cmp " + box.File("before.front") + " " + box.File("after.front"));
    Tool("cmp " + box.File("before.back") + " " + box.File("after.back"));
    // The message itself is matched, so a run that lists problems fails the test whatever status
    // sgdisk exits with.
    const std::string verify = Tool("sgdisk -v " + gpt);
    EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
    const std::string copy = box.File("copy.img");
    // Sector 2048 and 32768 sectors are partition 1 as sgdisk laid it out.
    Tool("dd if=" + gpt + " of=" + copy + " bs=512 skip=2048 count=32768 status=none");
    Tool("fsck.fat -n " + copy);
    Tool("mkdir -p " + box.File("out"));
    Tool("mcopy -s -i " + copy + " ::/* " + box.File("out"));
    // diff -r also reports files or directories present on one side only, so leftovers in the
    // target count as a failure just as lost files do.
    Tool("diff -r " + box.File("tree") + " " + box.File("out"));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
