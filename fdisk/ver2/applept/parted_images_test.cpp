// The Apple partition map against parted, partx and hfsutils: maps that parted made load as
// partx and parted list them, maps we made and edited read back in both tools, an HFS volume
// that hformat puts into one of our partitions mounts, and the same on a device of 4096-byte
// sectors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/applept/apple_partitions.h"
#include "fdisk/ver2/applept/testing/apple_tools.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"

namespace Fdisk::ApplePT {
namespace {
namespace CORVALEN_UNIT {

using Testing::EntriesOf;
using Testing::PartedLines;
using Testing::PartedLinesOf;
using Testing::PartxEntries;

// 64 MiB is 131072 blocks of 512 bytes or 16384 blocks of 4096, the two block counts the tests
// expect.
constexpr uint64_t kImageBytes = 64ull << 20;

// parted layouts: types of several kinds, names, sizes of whole and odd MiB counts.
const std::vector<std::string> kPartedLayouts = {
    "mkpart boot hfs 1MiB 5MiB",
    "mkpart p1 hfs 1MiB 5MiB mkpart p2 ext2 5MiB 9MiB name 2 linuxroot mkpart sw linux-swap "
    "9MiB 10MiB mkpart data fat32 12MiB 40MiB",
    "mkpart a hfs+ 2MiB 3MiB mkpart b ext2 20MiB 63MiB mkpart c hfs 3MiB 7MiB",
};

// Holds what the tests share: a sandbox directory for the images, a way to open one, and the
// comparison of a map in memory with what partx and parted list for the same device.
class PartedImages : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("parted");
        CORVALEN_REQUIRE_TOOL("partx");
    }
    // A failed open is reported with EXPECT because gtest's ASSERT macros need a function that
    // returns void. The test carries on after the failure.
    std::unique_ptr<ImageFileDisk> Open(const std::string& path) {
        Error error;
        std::unique_ptr<ImageFileDisk> disk = Fdisk::Testing::OpenImage(path, error);
        EXPECT_TRUE(error.IsEmpty());
        return disk;
    }
    // The tools read the device and not the map object, so the map must be on the disk before this
    // call. blockSize has to match the map's blocks, the unit in which the entries are compared.
    void ExpectToolsRead(const std::string& device, const ApplePartitionsBase& map,
                         uint32_t blockSize = 512) {
        EXPECT_EQ(PartxEntries(device, blockSize), EntriesOf(map.GetLayout()));
        EXPECT_EQ(PartedLines(device), PartedLinesOf(map.GetLayout()));
    }

    TestSupport::Sandbox dir;
};

TEST_F(PartedImages, MapsMadeByPartedLoadAsTheToolsListThem) {
    for (const std::string& layout : kPartedLayouts) {
        SCOPED_TRACE(layout);
        const std::string path = dir.MakeImage("parted.img", kImageBytes);
        (void)Testing::Run("parted -s '" + path + "' mklabel mac " + layout);
        auto disk = Open(path);
        ApplePartitionsSafe map(*disk);
        ASSERT_TRUE(map.Load().IsEmpty());
        EXPECT_EQ(map.GetBlockCount(), kImageBytes / 512);
        // Even the layout with a single mkpart must give three entries: the map's own, the
        // partition and the free space around it.
        ASSERT_GE(map.GetLayout().size(), 3u);
        EXPECT_TRUE(map.GetLayout()[0].GetType() == kPartitionMap);
        ExpectToolsRead(path, map);
    }
}

TEST_F(PartedImages, OurEditedMapsReadBackInPartedAndPartx) {
    const std::string path = dir.MakeImage("ours.img", kImageBytes);
    auto disk = Open(path);
    ApplePartitionsSafe map(*disk);
    // The comparison below holds only if this helper also leaves the map written to the image.
    Testing::MakeEditedMap(map);
    ExpectToolsRead(path, map);
    const std::vector<Testing::Entry> entries = PartxEntries(path);
    ASSERT_EQ(entries.size(), 8u);
    // 2048 blocks of 512 bytes are 1 MiB, so this entry starts at 30 MiB (block 61440) and is 10
    // MiB long (20480 blocks). Index 1 puts it directly after the map's own entry.
    EXPECT_EQ(entries[1], (Testing::Entry{30 * 2048, 10 * 2048, "Apple_Unix_SVR2", "renamed"}));
    // A second map object over the same disk proves that the entries come from the image and not
    // from the memory of the first.
    ApplePartitionsSafe loaded(*disk);
    ASSERT_TRUE(loaded.Load().IsEmpty());
    EXPECT_EQ(EntriesOf(loaded.GetLayout()), EntriesOf(map.GetLayout()));
    // parted edits our map too, and we read its result.
    (void)Testing::Run("parted -s '" + path + "' mkpart late hfs 50MiB 60MiB");
    // Loading again into the same object must replace the layout it had before parted's edit.
    ASSERT_TRUE(loaded.Load().IsEmpty());
    ExpectToolsRead(path, loaded);
}

TEST_F(PartedImages, HformatOnOurHfsPartitionMountsAndTheMapStays) {
    CORVALEN_REQUIRE_TOOL("hformat");
    const std::string path = dir.MakeImage("hfs.img", kImageBytes);
    auto disk = Open(path);
    ApplePartitionsSafe map(*disk);
    ASSERT_TRUE(map.Create().IsEmpty());
    // A non-HFS partition stands ahead of the HFS one on purpose: blocks 2048 to 10239 here, 16384
    // to 32767 for HFS. hfsutils must still find the HFS one as number 1, although it is not the
    // first partition of the map.
    map.AddEntry(MakeEntry(2048, 8192, 0x7F, kUnixSVR2, "linux"));
    map.AddEntry(MakeEntry(16384, 16384, 0x7F, kHFS, "untitled"));
    // hformat opens the image by its path, so the map has to be on the disk by now.
    map.Write();
    const std::vector<Testing::Entry> before = EntriesOf(map.GetLayout());
    // hfsutils count the HFS partitions of a map from 1; it keeps its state under $HOME.
    const std::string env = "HOME='" + dir.path() + "' ";
    (void)Testing::Run(env + "hformat -l Corvalen '" + path + "' 1");
    EXPECT_NE(Testing::Run(env + "hmount '" + path + "' 1").find("Corvalen"), std::string::npos);
    // hvol is a process of its own and knows the mounted volume through the state that hmount
    // left, so both need the same HOME.
    EXPECT_NE(Testing::Run(env + "hvol").find("Corvalen"), std::string::npos);
    (void)Testing::Run(env + "humount");
    // Loaded anew from the disk, so that a change hformat made to the map would show against the
    // entries taken before it ran.
    ApplePartitionsSafe loaded(*disk);
    ASSERT_TRUE(loaded.Load().IsEmpty());
    EXPECT_EQ(EntriesOf(loaded.GetLayout()), before);
}

TEST_F(PartedImages, OnADeviceOf4096ByteSectors) {
    CORVALEN_REQUIRE_TOOL("losetup");
    const std::string path = dir.MakeImage("big-sectors.img", kImageBytes);
    // Declared before the disk, so it is destroyed after the disk that is opened on it.
    Fdisk::Testing::LoopDevice loop(path);
    CORVALEN_REQUIRE_LOOP(loop);
    (void)Testing::Run("parted -s " + loop.Name() + " mklabel mac " + kPartedLayouts[1]);
    auto disk = Open(loop.Name());
    ASSERT_EQ(disk->GetSectorSize(), 4096u);
    {
        ApplePartitionsSafe map(*disk);
        ASSERT_TRUE(map.Load().IsEmpty());
        EXPECT_EQ(map.GetBlockSize(), 4096u);
        // The block count follows the sector size: 64 MiB / 4096 = 16384, an eighth of the count
        // on an image file.
        EXPECT_EQ(map.GetBlockCount(), kImageBytes / 4096);
        EXPECT_EQ(PartxEntries(loop.Name(), 4096), EntriesOf(map.GetLayout()));
    }
    // A new object starts from nothing the one above has loaded; that one ended with its block.
    ApplePartitionsSafe map(*disk);
    Testing::MakeEditedMap(map);
    EXPECT_EQ(PartxEntries(loop.Name(), 4096), EntriesOf(map.GetLayout()));
    ApplePartitionsSafe loaded(*disk);
    ASSERT_TRUE(loaded.Load().IsEmpty());
    EXPECT_EQ(EntriesOf(loaded.GetLayout()), EntriesOf(map.GetLayout()));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::ApplePT
