// Damage made by debugfs on an ext3 image, each case giving the error the check names for it,
// before anything is written; and the orphan list of an interrupted system: orphans without
// links are deleted by the check's accounting, a loop in the list is an error.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/testing/ext2_images.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

// A number debugfs prints for a request ("bmap /f1 0", "stat /f1" with a label).
uint32_t Ask(const std::string& image, const std::string& request, const std::string& label = "") {
    // Standard error is dropped, so out holds just what debugfs answers. With a label, the number
    // right after its first occurrence is taken: "File ACL: 515" with the label "File ACL: " gives
    // 515. Without one the output must start with the number, as std::stoul throws when it finds
    // no digits.
    std::string out;
    TestSupport::Shell(
        ToolCommand("debugfs -R '" + request + "' " + Testing::Quote(image) + " 2>/dev/null"),
        &out);
    if (!label.empty()) {
        const size_t at = out.find(label);
        EXPECT_NE(at, std::string::npos) << request << ": " << out;
        return at == std::string::npos
                   ? 0
                   : static_cast<uint32_t>(std::stoul(out.substr(at + label.size())));
    }
    return static_cast<uint32_t>(std::stoul(out));
}

std::string N(uint32_t value) {
    return std::to_string(value);
}

using Requests = std::function<std::string(const std::string& image)>;

// Requests that do not depend on where debugfs put things.
Requests Fixed(const char* requests) {
    // The lambda keeps the pointer, not a copy of the text, and runs after Fixed has returned, so
    // the argument must outlive it, as the string literals in the table do.
    return [requests](const std::string&) { return std::string(requests); };
}

// The requests are a function of the image because some need block or inode numbers that are known
// once mke2fs has laid it out. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct DamageCase {
    const char* name;
    // The debugfs requests for the image.
    Requests requests;
    uint32_t code;
};

class Ext2DamageTest : public ::testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mke2fs");
        CORVALEN_REQUIRE_TOOL("debugfs");
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
    }
};

// The cases lean on these sizes. With 1 KiB blocks f1 has 20 data blocks, more than the 12 direct
// ones, and two links through h; f2 has three blocks for 3000 bytes and one link. Inodes of 128
// bytes have no room for attributes, so the one set on f2 takes a block of its own.
std::string MakeDamageImage(const TestSupport::Sandbox& box) {
    const std::string tree = Testing::Quote(box.File("tree"));
    ShellChecked("mkdir -p " + tree + "/d " + tree + "/gone && cd " + tree +
                 " && head -c 20480 /dev/urandom > f1 && head -c 3000 /dev/urandom > f2"
                 " && ln f1 h && echo x > d/x && echo y > gone/y");
    const std::string image =
        Testing::MakeExt2(box, "fs.img", 8 << 20, "-I 128 -b 1024 -t ext3 -d " + tree);
    Testing::Debugfs(image, "ea_set /f2 user.colour blue");
    return image;
}

TEST_P(Ext2DamageTest, CheckNamesTheDamageAndWritesNothing) {
    const DamageCase& c = GetParam();
    TestSupport::Sandbox box;
    const std::string image = MakeDamageImage(box);
    {
        // The undamaged image has to pass first, or a later error could not be put down to the
        // damage. The braces close this disk before debugfs changes the image.
        Testing::ImageDisk disk(image);
        PartitionParameters record = disk.Record();
        const Common::Error error = CheckFileSystem(record);
        ASSERT_FALSE(error) << "undamaged: " << TextOf(error);
    }
    const std::string requests = c.requests(image);
    if (!requests.empty()) {
        Testing::Debugfs(image, requests);
    }
    const std::string before = Testing::Md5Of(image);
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    const Common::Error error = CheckFileSystem(record);
    EXPECT_EQ(error.GetCode(), c.code) << TextOf(error);
    EXPECT_EQ(Testing::Md5Of(image), before);
}

// The codes go by the kind of damage: 0x70013 for link counts (f2 set to 3 but named once, f1 set
// to 1 but named twice), 0x70014 for block pointers and counts, 0x70016 for the block bitmap,
// 0x70011 for the descriptors, 0x7001b for the attribute block.
INSTANTIATE_TEST_SUITE_P(
    Debugfs, Ext2DamageTest,
    ::testing::Values(
        DamageCase{"clri", Fixed("clri /f2"), 0x70017},
        DamageCase{"links_too_many", Fixed("sif /f2 links_count 3"), 0x70013},
        DamageCase{"links_too_few", Fixed("sif /f1 links_count 1"), 0x70013},
        DamageCase{"links_zero", Fixed("sif /f2 links_count 0"), 0x70017},
        DamageCase{"block_beyond", Fixed("sif /f1 block[0] 99999"), 0x70014},
        DamageCase{"block_on_metadata", Fixed("sif /f1 block[1] 2"), 0x70014},
        DamageCase{"block_twice",
                   [](const std::string& image) {
                       // Block 3 of f1 becomes the first block of f2 as well, so two inodes claim
                       // it, while f2 still has three blocks and its own count stays right.
                       return "sif /f2 block[0] " + N(Ask(image, "bmap /f1 3"));
                   },
                   0x70014},
        DamageCase{"allocated_count", Fixed("sif /f1 blocks 2"), 0x70014},
        DamageCase{"freeb",
                   [](const std::string& image) { return "freeb " + N(Ask(image, "bmap /f1 5")); },
                   0x70016},
        DamageCase{"last_group_padding_clear",
                   [](const std::string& image) {
                       // The last bit of the only group stands for block 8192, past the end.
                       return "zap_block -o 1023 -l 1 -p 0x7f " +
                              N(Ask(image, "stats", "block bitmap at "));
                   },
                   0x70016},
        DamageCase{"set_bg_inode_table", Fixed("set_bg 0 inode_table 3"), 0x70011},
        DamageCase{"set_bg_block_bitmap", Fixed("set_bg 0 block_bitmap 9999999"), 0x70011},
        DamageCase{"entry_names_free_inode", Fixed("link <60> /ghost"), 0x7000e},
        DamageCase{"entry_without_link", Fixed("link /f2 /again"), 0x70013},
        DamageCase{"directory_size", Fixed("sif /d size 1000"), 0x70012},
        DamageCase{"directory_hole",
                   [](const std::string& image) {
                       // The directory's one block moves from index 0 to index 1 and the size
                       // grows to two blocks, which leaves a hole at the start. One block is still
                       // allocated, so the inode's block count agrees and the hole is what the
                       // check meets.
                       return "sif /d block[1] " + N(Ask(image, "bmap /d 0")) +
                              "\nsif /d block[0] 0\nsif /d size 2048";
                   },
                   0x7000e},
        DamageCase{"deletion_time", Fixed("sif /f2 dtime 12345"), 0x70012},
        DamageCase{"unknown_type", Fixed("sif /f2 mode 0170644"), 0x70012},
        DamageCase{"root_not_directory", Fixed("sif <2> mode 0100644"), 0x70012},
        DamageCase{"reserved_inode_mode", Fixed("sif <3> mode 0100644"), 0x70012},
        DamageCase{"broken_ea_magic",
                   [](const std::string& image) {
                       const uint32_t ea = Ask(image, "stat /f2", "File ACL: ");
                       return "zap_block -p 0x11 -o 0 -l 4 " + N(ea);
                   },
                   0x7001b},
        DamageCase{"broken_ea_value",
                   [](const std::string& image) {
                       const uint32_t ea = Ask(image, "stat /f2", "File ACL: ");
                       // The first entry's value offset pointed into the header.
                       return "zap_block -p 0 -o 34 -l 2 " + N(ea);
                   },
                   0x7001b},
        DamageCase{"journal_on_metadata", Fixed("sif <8> block[0] 2\nfeature needs_recovery"),
                   0x70014},
        DamageCase{"journal_inode_not_regular",
                   Fixed("sif <8> mode 040600\nfeature needs_recovery"), 0x70012},
        DamageCase{"orphan_loop",
                   [](const std::string& image) {
                       const uint32_t a = Ask(image, "stat /f1", "Inode: ");
                       const uint32_t b = Ask(image, "stat /f2", "Inode: ");
                       // An inode on the orphan list keeps the number of the next one in its
                       // dtime, so the list runs from a to b and back to a without reaching the 0
                       // that ends it.
                       return "ssv last_orphan " + N(a) + "\nsif <" + N(a) + "> dtime " + N(b) +
                              "\nsif <" + N(b) + "> dtime " + N(a);
                   },
                   0x70012},
        DamageCase{"orphan_reserved", Fixed("ssv last_orphan 5"), 0x70012},
        DamageCase{"orphan_directory_not_empty",
                   [](const std::string& image) {
                       const uint32_t dir = Ask(image, "stat /gone", "Inode: ");
                       // Unlinking takes the name away but leaves the inode and its entry y, so
                       // the orphan still has contents. The root's links go from 5 (two of its own
                       // and one each for lost+found, d and gone) to 4, or its count would be
                       // wrong too.
                       return "unlink /gone\nsif <" + N(dir) + "> links_count 0\nssv last_orphan " +
                              N(dir) + "\nsif <2> links_count 4";
                   },
                   0x7000e}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A file unlinked while open when the system stopped: on the orphan list with no links. The check
// counts it as deleted; its blocks, still marked on disk, count as free.
TEST(Ext2OrphanTest, OrphanWithoutLinksIsDeleted) {
    CORVALEN_REQUIRE_TOOL("mke2fs");
    RegisterExt2fsProcessor();
    RegisterExt3fsProcessor();
    TestSupport::Sandbox box;
    const std::string image = MakeDamageImage(box);
    Testing::ImageDisk clean(image);
    PartitionParameters before = clean.Record();
    ASSERT_FALSE(CheckFileSystem(before));

    // Read while the name still exists, since the inode can't be found by path after the unlink.
    const uint32_t orphan = Ask(image, "stat /f2", "Inode: ");
    // f2 is the list's one member: last_orphan names it, and its dtime, still 0, ends the list.
    Testing::Debugfs(
        image, "unlink /f2\nsif <" + N(orphan) + "> links_count 0\nssv last_orphan " + N(orphan));
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(record.fileCount, before.fileCount - 1);
    EXPECT_EQ(record.fileBytes, before.fileBytes - 3000);
    // Three data blocks and the attribute block return to the free space.
    EXPECT_EQ(record.freeBlocks, before.freeBlocks + 4);
    EXPECT_EQ(record.clustersNeeded[0], before.clustersNeeded[0] - 4);
    EXPECT_EQ(record.FreeInodeCount, before.FreeInodeCount + 1);
    // The requests changed no bitmap, so the four blocks are still marked on disk though no inode
    // in use claims them.
    EXPECT_NE(record.fsFlags & kExt2UnreferencedBlocks, 0u);
}

// A block marked used on disk that nothing references counts as free and is reported by flag 0x08.
TEST(Ext2UnreferencedBlockTest, MarkedButUnreferencedBlockCountsAsFree) {
    CORVALEN_REQUIRE_TOOL("mke2fs");
    RegisterExt2fsProcessor();
    RegisterExt3fsProcessor();
    TestSupport::Sandbox box;
    const std::string image = MakeDamageImage(box);
    Testing::ImageDisk clean(image);
    PartitionParameters before = clean.Record();
    ASSERT_FALSE(CheckFileSystem(before));
    EXPECT_EQ(before.fsFlags & kExt2UnreferencedBlocks, 0u);
    // setb changes the bitmap alone. Block 7000 has to be free until then, or it would be
    // referenced and the flag would stay clear.
    Testing::Debugfs(image, "setb 7000");
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(record.freeBlocks, before.freeBlocks);
    EXPECT_NE(record.fsFlags & kExt2UnreferencedBlocks, 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
