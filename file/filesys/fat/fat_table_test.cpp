// The FAT handlers over volumes made by mkfs.fat: runs split at FAT sector boundaries, FAT12
// entries sharing a byte, the end mark of FAT32, and the allocation cursor wrapping round.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file/filesys/fat/fat_objects.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using FatTesting::FatMount;
using FatTesting::MakeFatImage;

class FatTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("fsck.fat");
    }
    TestSupport::Sandbox box;
};

TEST_F(FatTableTest, Fat16RunsSplitAtFatSectorBoundaries) {
    const std::string image = MakeFatImage(box, "v.img", 16 << 20, "-F 16 -s 1");
    FatMount mount(box, "v.img");
    ASSERT_TRUE(mount.mounted());
    FATDriver& fat = mount.fat();
    std::unique_ptr<rio_dir> root = mount.Root();
    // Data clusters start at 2, so 248 clusters of one sector take 2 to 249 and the second file
    // begins at 250, six entries before the FAT sector boundary at entry 256.
    ASSERT_TRUE(FatTesting::WriteWhole(*root, u"FIRST.BIN", std::string(248 * 512, 'a')));
    ASSERT_TRUE(FatTesting::WriteWhole(*root, u"SECOND.BIN", std::string(11 * 512, 'b')));
    FATDriver::FATDirectory& dir = fat.Directory(0);
    const uint32_t first = dir.GetFirstCluster(dir.GetEntry(dir.FindByName(u"SECOND.BIN")));
    ASSERT_EQ(first, 250u);
    ClusterRun run;
    run.next = first;
    ASSERT_TRUE(fat.handler().NextRun(run));
    EXPECT_EQ(run.first, 250u);
    // 256 entries of two bytes fill a sector. The chain goes on from 255 to 256 without a gap, yet
    // the run ends there because the handler keeps a run within one FAT sector; the 11 clusters
    // end with 260.
    EXPECT_EQ(run.end, 256u);
    EXPECT_EQ(run.next, 256u);
    ASSERT_TRUE(fat.handler().NextRun(run));
    EXPECT_EQ(run.first, 256u);
    EXPECT_EQ(run.end, 261u);
    EXPECT_EQ(run.next, 0xFFFFu);
    // 0xFFFF, left in next by the run before, is no valid cluster.
    EXPECT_FALSE(fat.handler().NextRun(run));
    // The file still reads as one run of the cursor, and whole.
    EXPECT_EQ(FatTesting::ReadWhole(*root, u"SECOND.BIN"), std::string(11 * 512, 'b'));
}

TEST_F(FatTableTest, Fat12OddEntriesKeepTheNeighboursHalfByte) {
    const std::string image = MakeFatImage(box, "v.img", 1 << 20, "-F 12 -s 1");
    FatMount mount(box, "v.img");
    ASSERT_TRUE(mount.mounted());
    FATDriver::FATHandler& handler = mount.fat().handler();
    handler.SetEntry(10, 0xABC);
    // Only the low 12 bits may be stored. Byte 16 then holds the top digit of entry 10, A, in its
    // low half and four bits of entry 11 in its high half: 0xFA.
    handler.SetEntry(11, 0xFFFFFFFF);
    EXPECT_EQ(handler.GetEntry(10), 0xABCu);
    EXPECT_EQ(handler.GetEntry(11), 0xFFFu);
    handler.SetEntry(12, 0x123);
    EXPECT_EQ(handler.GetEntry(11), 0xFFFu);
    EXPECT_EQ(handler.GetEntry(12), 0x123u);
    // No file owns these clusters, so the entries are cleared before the volume is closed.
    for (uint32_t c : {10u, 11u, 12u}) {
        handler.SetEntry(c, 0);
    }
}

TEST_F(FatTableTest, Fat32EndMarksAndTheCursorWrappingRound) {
    const std::string image = MakeFatImage(box, "v.img", 34 << 20, "-F 32 -s 1");
    FatMount mount(box, "v.img");
    ASSERT_TRUE(mount.mounted());
    FATDriver& fat = mount.fat();
    FATDriver::FATHandler& handler = fat.handler();
    handler.SetEntry(100, 0x0FFFFFF8);
    ClusterRun run;
    run.next = 100;
    ASSERT_TRUE(handler.NextRun(run));
    EXPECT_EQ(run.end, 101u);
    EXPECT_EQ(run.next, 0x0FFFFFF8u);
    EXPECT_FALSE(handler.NextRun(run));
    handler.SetEntry(100, 0);
    // The cursor at the last free cluster: the next allocation wraps to a cluster freed before.
    const uint32_t last = fat.cluster_count() + 1;
    const uint32_t early = fat.AllocateCluster();
    ClusterRun& cursor = fat.allocation_cursor();
    // The cursor covers just the last cluster, and its next lies one past the volume, so the
    // allocation after that can only succeed by starting again at cluster 2.
    cursor = {last, last + 1, last + 1};
    EXPECT_EQ(fat.AllocateCluster(), last);
    fat.FreeChain(early);
    // Taking last has used up the cursor's run, and freeing a cluster does not put it back into
    // the cursor; the next allocation has to search the FAT.
    EXPECT_EQ(cursor.first, cursor.end);
    EXPECT_EQ(fat.AllocateCluster(), early);
    fat.FreeChain(early);
    fat.FreeChain(last);
}

}  // namespace CORVALEN_UNIT
}  // namespace
