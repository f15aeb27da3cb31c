// Formatting ext2 and ext3 file systems, checked with e2fsck, dumpe2fs and debugfs, and with the
// kernel taking a tree on a read-write loop mount; the journal spilling past group 0 and not
// fitting at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "common/util/little_endian.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/testing/ext2_images.h"
#include "resizer/fs_types.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::Quote;
using Testing::TextOf;
using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

bool SparseGroup(uint64_t g) {
    if (g <= 1) {
        return true;
    }
    for (const uint64_t base : {3u, 5u, 7u}) {
        uint64_t p = base;
        while (p < g) {
            p *= base;
        }
        if (p == g) {
            return true;
        }
    }
    return false;
}

// The groups dumpe2fs shows with a superblock (primary or backup), and the first block of each
// group.
struct GroupCopies {
    std::set<uint64_t> withSuperblock;
    std::map<uint64_t, uint64_t> firstBlock;
    uint64_t groups = 0;
    uint64_t blockSize = 0;
};

GroupCopies DumpGroups(const std::string& image) {
    std::string out;
    EXPECT_EQ(Shell(ToolCommand("dumpe2fs " + Quote(image) + " 2>/dev/null"), &out), 0);
    GroupCopies copies;
    std::istringstream lines(out);
    std::string line;
    uint64_t group = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("Block size:", 0) == 0) {
            copies.blockSize = std::strtoull(line.substr(11).c_str(), nullptr, 10);
        }
        if (line.rfind("Group ", 0) == 0) {
            group = std::strtoull(line.substr(6).c_str(), nullptr, 10);
            copies.groups = group + 1;
            const size_t at = line.find("(Blocks ");
            copies.firstBlock[group] = std::strtoull(line.substr(at + 8).c_str(), nullptr, 10);
        }
        if (line.find("uperblock at ") != std::string::npos) {
            copies.withSuperblock.insert(group);
        }
    }
    return copies;
}

struct FormatCase {
    const char* name;
    int32_t type;
    uint32_t blockBytes;
    uint64_t megabytes;
};

class Ext2FormatTest : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("e2fsck");
        CORVALEN_REQUIRE_TOOL("dumpe2fs");
        CORVALEN_REQUIRE_TOOL("debugfs");
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
    }
    TestSupport::Sandbox box;
};

TEST_P(Ext2FormatTest, FsckCleanCopiesInSparseGroupsEmptyJournalAndTheKernelTakesATree) {
    const FormatCase& c = GetParam();
    const std::string image = box.MakeImage("new.img", c.megabytes << 20);
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    FsOptions options;
    options.FS = c.type;
    options.BlockSize = c.blockBytes / 512;
    const Common::Error error = FormatPartition(record, options);
    ASSERT_FALSE(error) << TextOf(error);

    const Testing::FsckCounts fsck = Testing::RunFsck(image);
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(fsck.Of("directories"), 2u) << fsck.output;

    const GroupCopies copies = DumpGroups(image);
    EXPECT_EQ(copies.blockSize, c.blockBytes);
    ASSERT_GT(copies.groups, 0u);
    for (uint64_t g = 0; g < copies.groups; ++g) {
        EXPECT_EQ(copies.withSuperblock.count(g) != 0, SparseGroup(g)) << "group " << g;
        if (g == 0 || !SparseGroup(g)) {
            continue;
        }
        // Each backup names its own group.
        const uint64_t at = copies.firstBlock.at(g) * c.blockBytes;
        const std::vector<uint8_t> sb = Testing::ReadBytes(image, at, 1024);
        EXPECT_EQ(little_endian::GetLe16(&sb[56]), 0xEF53) << "group " << g;
        EXPECT_EQ(little_endian::GetLe16(&sb[90]), g);
    }
    // A 1 KiB-block file system gets a zeroed boot block, a larger one zeros before the
    // superblock.
    const std::vector<uint8_t> boot = Testing::ReadBytes(image, 0, 1024);
    EXPECT_EQ(std::count(boot.begin(), boot.end(), 0), 1024);

    std::string out;
    if (c.type == kFsExt3) {
        // What debugfs shows for the empty journal mke2fs writes.
        out = ShellChecked(ToolCommand("debugfs -R 'logdump' " + Quote(image) + " 2>&1"));
        EXPECT_NE(out.find("Journal starts at block 0, transaction 1"), std::string::npos) << out;
        EXPECT_EQ(out.find("Found expected sequence"), std::string::npos) << out;
    } else {
        // No journal of any kind: no feature, no journal inode, no journal device or UUID.
        // (debugfs's logdump would look for a journal device by UUID on every disk of the
        // machine.)
        out = ShellChecked(ToolCommand("dumpe2fs -h " + Quote(image) + " 2>&1"));
        EXPECT_NE(out.find("Filesystem features:"), std::string::npos) << out;
        EXPECT_EQ(out.find("has_journal"), std::string::npos) << out;
        EXPECT_EQ(out.find("Journal "), std::string::npos) << out;
    }

    // The kernel writes a tree into it; e2fsck stays clean and the tree reads back.
    const std::string tree = box.File("tree");
    ShellChecked("mkdir -p " + Quote(tree) + "/sub && cd " + Quote(tree) +
                 " && for i in $(seq 1 50); do echo $i > f$i; done"
                 " && head -c 200000 /dev/urandom > sub/big && ln -s big sub/link");
    {
        TestSupport::AttachedLoop loop(image);
        ASSERT_FALSE(loop.device().empty()) << loop.error();
        const std::string mount = box.File("mnt");
        box.MakeDir("mnt");
        const std::string type = c.type == kFsExt3 ? "ext3" : "ext2";
        // The mount lives only in a mount namespace of its own: a mount in the machine's
        // namespace would be copied into the namespaces other tests make meanwhile, and there
        // it would outlive the umount with the kernel's writes not yet on the image.
        box.WriteFile("copy.sh", "mount -t " + type + " " + loop.device() + " " + Quote(mount) +
                                     " || exit 90\ncp -a " + Quote(tree) + "/. " + Quote(mount) +
                                     " && diff -r " + Quote(tree) + " " + Quote(mount) +
                                     " -x lost+found\nstatus=$?\numount " + Quote(mount) +
                                     " || exit 91\nexit $status\n");
        const int copied = Shell(
            "unshare -m --propagation private sh " + Quote(box.File("copy.sh")) + " 2>&1", &out);
        EXPECT_EQ(copied, 0) << out;
    }
    const Testing::FsckCounts after = Testing::RunFsck(image);
    EXPECT_EQ(after.status, 0) << after.output;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Ext2FormatTest,
    ::testing::Values(FormatCase{"ext2_1k_one_group", kFsExt2, 1024, 4},
                      FormatCase{"ext2_1k_many_groups", kFsExt2, 1024, 200},
                      FormatCase{"ext2_2k", kFsExt2, 2048, 80},
                      FormatCase{"ext2_4k_one_group", kFsExt2, 4096, 16},
                      FormatCase{"ext2_4k_many_groups", kFsExt2, 4096, 1200},
                      FormatCase{"ext3_1k_one_group", kFsExt3, 1024, 8},
                      // An 8192-block journal does not fit in group 0's 8192 blocks.
                      FormatCase{"ext3_1k_journal_spills", kFsExt3, 1024, 300},
                      FormatCase{"ext3_2k", kFsExt3, 2048, 80},
                      FormatCase{"ext3_4k", kFsExt3, 4096, 600}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(Ext2FormatTest, JournalSpillingPastGroupZeroContinuesAfterTheNextGroupsMetadata) {
    const std::string image = box.MakeImage("new.img", uint64_t{300} << 20);
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    FsOptions options;
    options.FS = kFsExt3;
    options.BlockSize = 2;  // 1 KiB: an 8192-block journal, group 0 holds 8192 blocks
    ASSERT_FALSE(FormatPartition(record, options));
    std::string out;
    out = ShellChecked(ToolCommand("debugfs -R 'stat <8>' " + Quote(image) + " 2>&1"));
    // The journal's blocks reach into group 1, starting after its bitmaps and inode table.
    const GroupCopies copies = DumpGroups(image);
    const std::string table = ShellChecked(
        ToolCommand("dumpe2fs " + Quote(image) + " 2>/dev/null | grep -A6 '^Group 1:'"));
    const size_t at = table.find("Inode table at ");
    ASSERT_NE(at, std::string::npos) << table;
    const uint64_t tableEnd =
        std::strtoull(table.substr(table.find('-', at) + 1).c_str(), nullptr, 10);
    EXPECT_NE(out.find(":" + std::to_string(tableEnd + 1)), std::string::npos) << out;
    EXPECT_EQ(Testing::RunFsck(image).status, 0);
    EXPECT_GT(copies.groups, 1u);
}

TEST_F(Ext2FormatTest, JournalLargerThanTheFreeSpaceFailsWithNotEnoughSpace) {
    Fdisk::Testing::MemoryDisk memory(8 << 11);
    std::atomic<uint8_t> cancel{0};
    Ext3fsProcessor processor;
    processor.SetPlacement(
        &memory, 512, 0, memory.GetLastSector() + 1, &cancel, [](uint64_t, uint64_t) {}, nullptr);
    FsOptions options;
    options.FS = kFsExt3;
    processor.CalculateParameters(options, nullptr);
    processor.journalDataBlocks = static_cast<uint32_t>(processor.blockCount);
    processor.journalTotalBlocks = processor.BlocksWithIndirect(processor.journalDataBlocks);
    try {
        processor.Format();
        FAIL() << "formatted";
    } catch (const Common::Error& e) {
        EXPECT_EQ(TextOf(e), "Internal error: not enough space for journal");
    }
}

TEST_F(Ext2FormatTest, WithoutTheFileTypeFeatureTheFirstDirectoryBlocksCarryTypeZero) {
    const std::string image = box.MakeImage("new.img", 8 << 20);
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    FsOptions options;
    options.FS = kFsExt2;
    options.FSOptionsMask = kExt2FileType;
    options.FSOptions = 0;
    ASSERT_FALSE(FormatPartition(record, options));
    const Testing::FsckCounts fsck = Testing::RunFsck(image);
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    std::string out;
    out = ShellChecked(ToolCommand("dumpe2fs -h " + Quote(image) + " 2>/dev/null"));
    EXPECT_EQ(out.find("filetype"), std::string::npos) << out;
    out = ShellChecked(ToolCommand("debugfs -R 'ls -l /' " + Quote(image) + " 2>&1"));
    EXPECT_NE(out.find("lost+found"), std::string::npos) << out;
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
