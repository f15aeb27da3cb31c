// Writing through the driver by inode number: overwrite, extend with holes and across the levels
// of the block map, truncate and regrow, new inodes kept by a link or freed at their last
// release; e2fsck -fn must find each volume clean and debugfs must give the bytes meant. Also the
// faults: "DMNT" without unmount, a device refusing writes, read-only features, the large-file
// feature, 4096-byte sectors.
#include <gtest/gtest.h>

#include <random>

#include "common/file/file_errors.h"
#include "file/driver_requests.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "file/testing/counting_disk.h"
#include "tests/support/loop_device.h"
#include "tests/support/shell.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::ExpectClean;
using Ext2Testing::Ext2Image;
using Ext2Testing::Pattern;

// What a file should hold after a write.
void Apply(std::string& model, uint64_t position, const std::string& data) {
    // Growth is filled with zero bytes, which is how a hole reads back, so a write beyond the end
    // needs no special case in the model.
    if (model.size() < position + data.size()) {
        model.resize(position + data.size(), '\0');
    }
    model.replace(position, data.size(), data);
}

// A failed ASSERT_EQ returns from this helper, not from the calling test, which carries on with
// the failure recorded.
void WriteAll(ext2InodeFileImpl& file, uint64_t position, const std::string& data) {
    ASSERT_EQ(file.Write(data.data(), position, static_cast<uint32_t>(data.size())), data.size());
}

// The parameter is the option string given to mkfs.
class Ext2WriteLayouts : public ::testing::TestWithParam<const char*> {};

// Each change to an existing file is mirrored in the model, and the files are compared with it
// after the driver has gone, so the test sees what reached the image and not what the driver holds
// in memory.
TEST_P(Ext2WriteLayouts, ChangesLeaveACleanVolumeWithTheBytesMeant) {
    Ext2Image image;
    image.box().MakeDir("tree");
    // The sizes pick levels of the block map. With 1024-byte blocks, 9000 bytes take 9 direct
    // blocks, 70000 bytes need the single-indirect block, and 400 KiB pass block 268, where the
    // double-indirect range begins.
    std::map<std::string, std::string> model = {{"small", "hello"},
                                                {"direct", Pattern(9000, 1)},
                                                {"double", Pattern(400 * 1024, 2)},
                                                {"doomed", Pattern(70000, 3)}};
    for (const auto& [name, data] : model) {
        image.box().WriteFile("tree/" + name, data);
    }
    image.Format("mkfs.ext2", GetParam(), 32 << 20, true);
    // Taken while "doomed" still has its inode, which the free-inode comparison at the end depends
    // on.
    auto before = image.Header();
    std::map<std::string, uint32_t> numbers;
    for (const auto& [name, data] : model) {
        numbers[name] = image.InodeOf(name);
    }
    // debugfs removes the name only; the driver frees the inode at its last release.
    (void)image.Debugfs("unlink /doomed", true);
    uint32_t kept = 0;
    std::string keptModel;
    {
        // Declared before the driver and so destroyed after it. Both are gone at the end of this
        // scope, before the image is examined.
        auto device = image.OpenDevice();
        ASSERT_NE(device, nullptr);
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        {
            // Overwrite inside the file.
            InodeRef direct = super.GetInode(numbers["direct"]);
            // Bytes 1000 to 3999 start and end inside a block when blocks are 1024 bytes, so the
            // old contents of blocks 0 and 3 must survive around the new data.
            const std::string piece = Pattern(3000, 4);
            WriteAll(*direct.AsFile(), 1000, piece);
            Apply(model["direct"], 1000, piece);
        }
        {
            // Extend with holes, into the single- and double-indirect ranges.
            InodeRef small = super.GetInode(numbers["small"]);
            // With 1024-byte blocks the first write starts in block 68 (single-indirect) and the
            // second in block 300 (double-indirect). The third goes back to byte 5, right after
            // "hello", and fills part of the hole left in the first block.
            for (const auto& [position, data] :
                 {std::pair<uint64_t, std::string>{70000, Pattern(5000, 5)},
                  {300 * 1024 + 3, Pattern(9000, 6)},
                  {5, Pattern(10, 7)}}) {
                WriteAll(*small.AsFile(), position, data);
                Apply(model["small"], position, data);
            }
        }
        {
            // Truncate below the single-indirect range, store, then grow again.
            InodeRef big = super.GetInode(numbers["double"]);
            // The cut falls inside a block for these block sizes: with 1024-byte blocks, block 4
            // keeps 904 bytes. The truncation is still pending until Store.
            big->SetSize(5000);
            EXPECT_TRUE(big->truncatePending());
            big->Store();
            // Cutting the model here makes Apply fill bytes 5000 to 99999 with zeros, so old data
            // showing up again in the regrown file would be a mismatch.
            model["double"].resize(5000);
            const std::string tail = Pattern(20000, 8);
            WriteAll(*big.AsFile(), 100000, tail);
            Apply(model["double"], 100000, tail);
        }
        {
            InodeRef root = super.GetInode(kRootInode);
            InodeRef fresh = super.inodeAllocator().NewInode(*root, 0);
            EXPECT_EQ(fresh->image().links_count(), 0);
            // A new inode starts with no links, so this count is what keeps it after its last
            // release. Its name comes later, from debugfs.
            fresh->IncrementLinks();
            kept = fresh->number();
            keptModel = Pattern(20000, 9);
            WriteAll(*fresh.AsFile(), 0, keptModel);
            // Another one is never linked: its last release frees it.
            InodeRef lost = super.inodeAllocator().NewInode(*root, 0);
            WriteAll(*lost.AsFile(), 0, Pattern(50000, 10));
        }
        {
            InodeRef doomed = super.GetInode(numbers["doomed"]);
            // The link count falls to zero while the reference is still held; the inode is freed
            // when the reference ends with this block.
            doomed->DecrementLinks();
        }
        // Checked outside the block above, since the object would still be cached while the
        // reference lived.
        EXPECT_FALSE(super.HasCachedInode(numbers["doomed"]));
    }
    (void)image.Debugfs("ln <" + std::to_string(kept) + "> kept", true);
    // Runs after the ln, because e2fsck would report an inode that has a link count but no
    // directory entry.
    ExpectClean(image);
    for (const char* name : {"small", "direct", "double"}) {
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not hundreds
        // of kilobytes of content.
        EXPECT_TRUE(image.Cat(numbers[name]) == model[name]) << name;
    }
    EXPECT_TRUE(image.Cat(kept) == keptModel);
    EXPECT_EQ(image.InodeOf("kept"), kept);
    // The doomed file's blocks and inode are free again.
    auto after = image.Header();
    // The balance is zero: "doomed" gives back one inode, "kept" takes one, and the unlinked one
    // was taken and returned.
    EXPECT_EQ(std::stoul(after["Free inodes"]), std::stoul(before["Free inodes"]));
    // The ext2Super constructor adds one per mount, and this test mounts once.
    EXPECT_EQ(std::stoul(after["Mount count"]), std::stoul(before["Mount count"]) + 1);
}

// "-r 0" reaches the branch of CheckSuperblock that fills in the inode size and first inode. The
// ext3 layout has a journal that needs no recovery, so the mount accepts it.
INSTANTIATE_TEST_SUITE_P(Layouts, Ext2WriteLayouts,
                         ::testing::Values("-b 1024 -I 128", "-b 2048 -I 256", "-b 4096 -I 256",
                                           "-b 1024 -r 0", "-b 1024 -I 256 -t ext3"));

TEST(Ext2WriteTest, DmntWithoutUnmountLeavesACleanVolume) {
    Ext2Image image("mkfs.ext2", "-b 1024", 16 << 20);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    InodeRef root = driver->super().GetInode(kRootInode);
    InodeRef file = driver->super().inodeAllocator().NewInode(*root, 0);
    file->IncrementLinks();
    WriteAll(*file.AsFile(), 0, Pattern(3000, 1));
    // Shows that there is a preallocation to return; without it the zero after the request would
    // prove nothing.
    EXPECT_NE(file->preallocationCount(), 0u);
    dmnt_request request;
    driver->Control(&request);
    EXPECT_EQ(file->preallocationCount(), 0u);
    // Everything is on the device now although the driver still holds the inodes.
    (void)image.Debugfs("ln <" + std::to_string(file->number()) + "> file", true);
    std::string out;
    // e2fsck runs while both inode references are still held, so it cannot depend on anything
    // written at their release or at unmount.
    EXPECT_EQ(image.Fsck(&out), 0) << out;
}

TEST(Ext2WriteTest, BlocksOfTheVolumesOwnStructuresAreNeitherWrittenThroughNorFreed) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.Debugfs("write /dev/null f", true);
    const uint32_t number = image.InodeOf("f");
    ASSERT_NE(number, 0u);
    std::vector<uint32_t> targets;
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        const GroupDescriptor& group = super.group(0).descriptor();
        // The superblock, the descriptor table, both bitmaps and a block of the inode table
        // that holds no inode in use.
        targets = {1, 2, group.block_bitmap(), group.inode_bitmap(), group.inode_table() + 5};
        InodeRef inode = super.GetInode(number);
        for (const uint32_t target : targets) {
            SCOPED_TRACE(target);
            // Plants the number in the inode's image in memory, as if a damaged block map had been
            // read from the device. Mapping and writing must both refuse it.
            inode->image().set_block(0, target);
            EXPECT_EQ(Ext2Testing::CodeOf([&] { (void)inode->MapBlock(0); }),
                      file_error::corrupted);
            EXPECT_EQ(Ext2Testing::CodeOf([&] { (void)inode.AsFile()->Write("x", 0, 1); }),
                      file_error::corrupted);
            // Here the number stands for the single-indirect block, so mapping the first block
            // past the direct ones would take block numbers out of the volume's own structures.
            inode->image().set_block(kSingleIndirect, target);
            EXPECT_EQ(Ext2Testing::CodeOf([&] { (void)inode->MapBlock(kDirectBlocks); }),
                      file_error::corrupted);
            EXPECT_EQ(Ext2Testing::CodeOf([&] { super.blockAllocator().FreeBlocks(target, 1); }),
                      file_error::corrupted);
            // Both slots are emptied before the next target and before the inode is released, so a
            // planted number is not stored or freed with it.
            inode->image().set_block(0, 0);
            inode->image().set_block(kSingleIndirect, 0);
        }
    }
    // Only the inode's times changed: the structures were left as they were.
    ExpectClean(image);
}

TEST(Ext2WriteTest, ADeviceRefusingWritesFailsAtTheFirstChangeAndKeepsTheImage) {
    Ext2Image image("mkfs.ext2", "-b 1024", 16 << 20);
    const std::string before = image.Bytes();
    auto device = image.OpenDevice();
    FileTesting::CountingDisk refusing(*device);
    // The last sector's number plus one is the sector count, so the refusal covers the whole
    // device.
    refusing.FailRange(Fdisk::SimpleDisk::kWrite, 0, device->GetLastSector() + 1);
    {
        // The mount still succeeds because it reads and does not write: the raised mount count
        // stays in memory.
        auto driver = Ext2Image::Mount(refusing);
        ASSERT_NE(driver, nullptr);
        InodeRef root = driver->super().GetInode(kRootInode);
        try {
            InodeRef file = driver->super().inodeAllocator().NewInode(*root, 0);
            ADD_FAILURE() << "a new inode on a refusing device";
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), file_error::read_only);
        }
    }
    // Compared after the driver is gone, so a write made during unmount would show too.
    EXPECT_TRUE(image.Bytes() == before);
}

TEST(Ext2WriteTest, UnknownReadOnlyFeaturesAllowReadsAndRefuseTheFirstChange) {
    Ext2Image image;
    image.box().WriteFile("tree/file", "content of the file");
    image.Format("mkfs.ext2", "-b 4096", 16 << 20, true);
    const uint32_t number = image.InodeOf("file");
    // The group-descriptor checksum feature: this driver would not keep the checksums right.
    image.Patch(1024 + 100, Ext2Testing::Le(0x0003 | 0x0010, 4));
    // Taken after the patch, so a difference at the end can come from the driver alone.
    const std::string before = image.Bytes();
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef file = driver->super().GetInode(number);
        // Zero-filled and larger than the 19 bytes of text, so the read stops at the end of the
        // file and the string comparison finds a terminator.
        char buffer[64] = {};
        EXPECT_EQ(file.AsFile()->Read(buffer, 0, sizeof buffer), 19u);
        EXPECT_STREQ(buffer, "content of the file");
        try {
            (void)file.AsFile()->Write("x", 0, 1);
            ADD_FAILURE();
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), file_error::read_only);
        }
        // Truncation is a separate way into a change and must be refused like the write.
        EXPECT_THROW(file->SetSize(1), Common::Error);
    }
    // The raised mount count must be missing as well: dirty_ was not set, so the superblock is not
    // written.
    EXPECT_TRUE(image.Bytes() == before);
}

TEST(Ext2WriteTest, PassingTwoGibibytesGivesTheVolumeLargeFiles) {
    Ext2Image image("mkfs.ext2", "-b 4096", 16 << 20);
    // Overwrites the whole read-only-compatible feature word, at byte 100 of the superblock, which
    // removes the large-file bit if mkfs set it.
    image.Patch(1024 + 100, Ext2Testing::Le(0x0001, 4));  // sparse superblocks only
    // Confirms that the bit is gone; otherwise the last check could pass without the driver having
    // set it.
    ASSERT_EQ(image.Header()["Filesystem features"].find("large_file"), std::string::npos);
    uint32_t number = 0;
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef root = driver->super().GetInode(kRootInode);
        InodeRef file = driver->super().inodeAllocator().NewInode(*root, 0);
        file->IncrementLinks();
        number = file->number();
        // The file ends beyond 2147483647 bytes, the largest size allowed without the feature.
        // Nearly all of it is a hole, so it fits in a 16 MiB image.
        WriteAll(*file.AsFile(), (2ull << 30) + 10, "beyond");
    }
    (void)image.Debugfs("ln <" + std::to_string(number) + "> big", true);
    EXPECT_NE(image.Header()["Filesystem features"].find("large_file"), std::string::npos);
    std::string out;
    EXPECT_EQ(image.Fsck(&out), 0) << out;
}

TEST(Ext2WriteTest, FourKilobyteSectorsOfALoopDevice) {
    Ext2Image image;
    image.box().MakeImage("disk.img", 32 << 20);
    // Declared before the device and the driver, so it outlives both.
    const TestSupport::AttachedLoop loop(image.path(), "--sector-size 4096");
    ASSERT_FALSE(loop.device().empty()) << loop.error();
    image.devicePath = loop.device();
    image.Format("mkfs.ext2", "", 32 << 20, false);
    std::string data = Pattern(100000, 3);
    uint32_t number = 0;
    {
        auto device = image.OpenDevice(4096);
        ASSERT_NE(device, nullptr);
        // Without 4096-byte sectors the test would not reach the case where the superblock lies at
        // byte 1024 inside sector 0.
        ASSERT_EQ(device->GetSectorSize(), 4096u);
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef root = driver->super().GetInode(kRootInode);
        InodeRef file = driver->super().inodeAllocator().NewInode(*root, 0);
        file->IncrementLinks();
        number = file->number();
        // 100000 bytes fill 25 blocks of 4096 bytes. Twelve are direct and 13 hang off one
        // indirect block, so 26 blocks of 8 units give 208.
        WriteAll(*file.AsFile(), 0, data);
        // i_blocks counts 512-byte units, not device sectors.
        EXPECT_EQ(file->image().blocks(), (25u + 1) * 8);  // 25 data blocks, 1 indirect
    }
    (void)image.Debugfs("ln <" + std::to_string(number) + "> file", true);
    std::string out;
    EXPECT_EQ(image.Fsck(&out), 0) << out;
    EXPECT_TRUE(image.Cat(number) == data);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
