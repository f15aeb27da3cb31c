// Partition copies through the numeric-id interface with the resizer's content service: a FAT16
// partition that mkfs.fat made and mcopy filled, and an ext2 one from mkfs.ext2 -d, are copied
// (edit kind 10) into the free space of a second disk at their own size, larger and smaller,
// both disks read through loop devices. The copy passes fsck.fat -n or e2fsck -fn (ext2 with the
// block count planned), holds the same tree (diff -r), the target's table passes sfdisk --verify
// with the partition where it was planned, and the source disk is untouched.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "fdisk/ver2/content_service.h"
#include "resizer/entries.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {

using DaTesting::kPartitionsHeader;
using DaTesting::LoopDevice;
using DaTesting::ShowLoop;

std::string Tool(const std::string& command) {
    return TestSupport::ShellChecked(TestSupport::ToolCommand(command));
}

// The (start, size) of each entry sfdisk -d lists.
std::vector<std::pair<uint64_t, uint64_t>> Entries(const std::string& image) {
    const std::string dump = Tool("sfdisk -d " + image);
    std::vector<std::pair<uint64_t, uint64_t>> entries;
    const std::regex entry("start=\\s*([0-9]+), size=\\s*([0-9]+)");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), entry);
         it != std::sregex_iterator(); ++it)
        entries.emplace_back(std::stoull((*it)[1]), std::stoull((*it)[2]));
    return entries;
}

constexpr uint64_t kDiskBytes = 64ull << 20;
constexpr uint64_t kSourceStart = 2048;
constexpr uint64_t kSourceSectors = 40960;

class EditCopies : public ::testing::Test {
protected:
    EditCopies() : previousService_(Platform::SlotOf<Fdisk::ContentService>().Get()) {
        for (int32_t code = 0; code < kFsTypeCount; ++code)
            previousProcessors_[code] = RegisterProcessor(code, nullptr);
        codesWere_ = da_fs_codes_enabled();
    }
    ~EditCopies() override {
        da_shutdown();
        set_da_fs_codes_enabled(codesWere_);
        for (int32_t code = 0; code < kFsTypeCount; ++code)
            (void)RegisterProcessor(code, previousProcessors_[code]);
        Fdisk::SetContentService(previousService_);
    }

    Fdisk::ContentService previousService_;
    ProcessorFactory previousProcessors_[kFsTypeCount] = {};
    bool codesWere_ = false;
};

struct CopyCase {
    const char* name;
    bool ext2;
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
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        DaTesting::LocalMachine machine;
        const TestSupport::Sandbox& box = machine.box();
        // The tree the source holds.
        Tool("mkdir -p " + box.File("tree/docs/deep") + " " + box.File("tree/empty"));
        box.WriteFile("tree/readme.txt", "a partition copied by an edit\n");
        box.WriteFile("tree/docs/deep/numbers.txt", std::string(70000, '7'));
        box.WriteFile("tree/docs/notes.txt", "notes\n");
        const std::string fs = box.File("fs.img");
        Tool("truncate -s " + std::to_string(kSourceSectors * 512) + " " + fs);
        if (c.ext2) {
            Tool("mkfs.ext2 -q -F -I 128 -b 1024 -d " + box.File("tree") + " " + fs);
        } else {
            Tool("mkfs.fat -F 16 -n SOURCE " + fs + " >/dev/null");
            Tool("mcopy -s -i " + fs + " " + box.File("tree") + "/* ::/");
        }

        box.MakeImage("src.img", kDiskBytes);
        box.MakeImage("dst.img", kDiskBytes);
        box.WriteFile("src.txt", "label: dos\nlabel-id: 0x0a0b0c0d\nstart=" +
                                     std::to_string(kSourceStart) + ", size=" +
                                     std::to_string(kSourceSectors) +
                                     (c.ext2 ? ", type=83\n" : ", type=6\n"));
        box.WriteFile("dst.txt", "label: dos\nlabel-id: 0x01020304\n");
        Tool("sfdisk -q " + box.File("src.img") + " < " + box.File("src.txt"));
        Tool("sfdisk -q " + box.File("dst.img") + " < " + box.File("dst.txt"));
        Tool("dd if=" + fs + " of=" + box.File("src.img") + " bs=512 seek=" +
             std::to_string(kSourceStart) + " conv=notrunc status=none");
        const std::string source_sum = Tool("md5sum < " + box.File("src.img"));

        LoopDevice src(box, "src.img", kDiskBytes, 512);
        LoopDevice dst(box, "dst.img", kDiskBytes, 512);
        box.WriteFile("proc/partitions", kPartitionsHeader + ShowLoop(box, src) + ShowLoop(box, dst));

        InstallContentService();
        ASSERT_TRUE(da_register_fs_processors().IsEmpty());
        ASSERT_TRUE(da_register_more_fs_processors().IsEmpty());
        da_init(kDaInitReal);
        ASSERT_NE(da_local_computer(), nullptr);
        const auto disks = DaTesting::DisksByPath(*da_local_computer());
        ASSERT_EQ(disks.count(src.node()), 1u);
        ASSERT_EQ(disks.count(dst.node()), 1u);
        stddisk* source_disk = disks.at(src.node());
        stddisk* target_disk = disks.at(dst.node());
        holder* source = nullptr;
        for (holder* h = source_disk->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->is_volume() && h->start() == kSourceStart)
                source = h;
        }
        ASSERT_NE(source, nullptr);

        da_manager().reset(true, 0, false);
        da_manager().select_holder(source);
        (void)da_set_value(10, 0);
        EXPECT_EQ(da_manager().edit_kind, 10u);
        (void)da_set_value(97, target_disk->serial_id());
        (void)da_set_value(118, 1);
        (void)da_set_value(120, c.size);
        ASSERT_EQ(da_manager().error_code, 0u) << da_manager().error_record.GetCode();
        const da_placement placed = da_current_edit().result;
        const uint64_t planned = da_current_edit().placement.fsSize;
        EXPECT_GE(placed.size, std::min(c.size, placed.largest));
        (void)da_set_value(16, 0);
        ASSERT_EQ(da_manager().error_code, 0u) << da_manager().error_record.GetCode();
        da_shutdown();

        const std::string image = box.File("dst.img");
        Tool("sfdisk --verify " + image);
        const auto written = Entries(image);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].first, placed.start);
        EXPECT_EQ(written[0].second, placed.size);
        const std::string copy = box.File("copy.img");
        Tool("dd if=" + image + " of=" + copy + " bs=512 skip=" + std::to_string(placed.start) +
             " count=" + std::to_string(placed.size) + " status=none");
        Tool("mkdir -p " + box.File("out"));
        if (c.ext2) {
            Tool("e2fsck -fn " + copy);
            const std::string header = Tool("dumpe2fs -h " + copy + " 2>/dev/null");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(header, m, std::regex("Block count:\\s+([0-9]+)")));
            // 1 KiB blocks: the planned sectors in whole blocks, inside the partition.
            const uint64_t blocks = std::stoull(m[1]);
            EXPECT_EQ(blocks, (planned + 1) / 2);
            EXPECT_LE(blocks * 2, placed.size);
            Tool("debugfs -R 'rdump / " + box.File("out") + "' " + copy + " 2>/dev/null");
            Tool("rm -rf " + box.File("out/lost+found"));
        } else {
            Tool("fsck.fat -n " + copy);
            Tool("mcopy -s -i " + copy + " ::/* " + box.File("out"));
        }
        Tool("diff -r " + box.File("tree") + " " + box.File("out"));
        EXPECT_EQ(Tool("md5sum < " + box.File("src.img")), source_sum);
    }
}

}  // namespace
}  // namespace resizer
