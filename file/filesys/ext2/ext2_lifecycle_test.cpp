// What reaches the disk when: a failure at a last release (kept and raised by the next flush),
// which inodes a last release deletes (only those unlinked during the mount, never a reserved
// one or one free in the bitmap), the program's exit flush of cached drivers, the run scanner,
// allocated ranges, holes, device numbers and the truncation that keeps the indirect block on
// its path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/file/file_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "file/volume_driver_cache.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::CodeOf;
using Ext2Testing::Ext2Image;

TEST(Ext2LifecycleTest, AFailedLastReleaseIsRaisedByTheNextFlush) {
    Ext2Image image("mkfs.ext2", "-b 1024 -I 128", 8 << 20);
    // A damaged attribute block on a file whose name is gone: its deletion fails, and the
    // failure must not be lost.
    (void)image.Debugfs("write /dev/null tagged", true);
    (void)image.Debugfs("ea_set /tagged user.note some-value", true);
    const uint32_t number = image.InodeOf("tagged");
    const std::string stat = image.Debugfs("stat /tagged");
    const size_t acl = stat.find("File ACL: ");
    ASSERT_NE(acl, std::string::npos) << stat;
    const uint64_t block = std::stoull(stat.substr(acl + 10));
    ASSERT_NE(block, 0u);
    image.Patch(block * 1024, Ext2Testing::Le(0xEA030000, 4));
    (void)image.Debugfs("unlink /tagged", true);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    {
        InodeRef inode = super.GetInode(number);
        ASSERT_NE(inode->image().file_acl(), 0u);
        const uint32_t freeInodes = super.superblock().free_inodes_count();
        inode->DecrementLinks();
        inode.Reset();  // the release fails inside; nothing leaves the destructor
        EXPECT_EQ(super.superblock().free_inodes_count(), freeInodes);
    }
    EXPECT_TRUE(super.HasCachedInode(number));
    EXPECT_EQ(CodeOf([&] { super.Flush(); }), file_error::corrupted);
    EXPECT_EQ(CodeOf([&] { super.Flush(); }), 0u);
}

TEST(Ext2LifecycleTest, TheExitFlushLeavesCachedVolumesClean) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    auto device = image.OpenDevice();
    auto* driver = static_cast<ext2Driver*>(
        ext2Driver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr));
    ASSERT_NE(driver, nullptr);
    constexpr uint32_t kHandle = 0x7E57;
    ASSERT_TRUE(VolumeDriverCache::Insert(kHandle, *driver));
    uint32_t number = 0;
    {
        // An inode held across the exit, with preallocated blocks and a dirty image.
        InodeRef root = driver->super().GetInode(kRootInode);
        InodeRef file = driver->super().inodeAllocator().NewInode(*root, 0);
        file->IncrementLinks();
        number = file->number();
        const std::string data(5000, 'q');
        ASSERT_EQ(file.AsFile()->Write(data.data(), 0, 5000), 5000u);
        ASSERT_NE(file->preallocationCount(), 0u);
        VolumeDriverCache::FlushAll();
        (void)image.Debugfs("ln <" + std::to_string(number) + "> file", true);
        std::string out;
        EXPECT_EQ(image.Fsck(&out), 0) << out;
        EXPECT_EQ(image.Cat(number), data);
    }
    ReleaseUnusedDriver(driver, kHandle);
}

TEST(Ext2LifecycleTest, RunScannerRangesAndHoles) {
    Ext2Image image("mkfs.ext2", "-b 4096 -O ^resize_inode", 16 << 20);
    // File blocks 0-3 mapped, 4-7 holes, 8-9 mapped; size 40000.
    (void)image.Debugfs("write /dev/null sparse", true);
    const uint32_t number = image.InodeOf("sparse");
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    InodeRef inode = super.GetInode(number);
    ext2InodeFileImpl& file = *inode.AsFile();
    const std::string block(4096, 'b');
    for (uint64_t n : {0, 1, 2, 3}) {
        ASSERT_EQ(file.Write(block.data(), n * 4096, 4096), 4096u);
    }
    EXPECT_FALSE(file.HasHoles());
    ASSERT_EQ(file.Write(block.data(), 8 * 4096, 4096), 4096u);
    EXPECT_TRUE(file.HasHoles());
    ASSERT_EQ(file.Write(block.data(), 9 * 4096, 40000 - 9 * 4096), 40000u - 9 * 4096);
    EXPECT_EQ(file.GetSize(), 40000u);
    const std::vector<AllocatedRange> ranges = file.MappedRanges(0, file.GetSize());
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].offset, 0u);
    EXPECT_EQ(ranges[0].length, 16384u);
    EXPECT_EQ(ranges[1].offset, 32768u);
    EXPECT_EQ(ranges[1].length, 7232u);
    // A start inside and a length that ends in the hole.
    const std::vector<AllocatedRange> cut = file.MappedRanges(1000, 20000);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].offset, 1000u);
    EXPECT_EQ(cut[0].length, 15384u);
    void* list = file.AllocatedRanges(0, 40000);
    uint32_t count = 0;
    std::memcpy(&count, list, 4);
    EXPECT_EQ(count, 2u);
    std::free(list);

    // The scanner: the runs as the disk has them, the holes skipped, the tail cut.
    file.BeginScan(256);
    uint64_t offset = 0;
    uint32_t blocks = 0;
    std::vector<char> buffer(256 * 4096);
    uint64_t total = 0;
    std::vector<uint64_t> offsets;
    for (;;) {
        file.NextChunk(offset, blocks);
        if (blocks == 0) {
            break;
        }
        offsets.push_back(offset);
        total += file.ReadChunk(buffer.data());
    }
    EXPECT_EQ(offset, 40000u);
    EXPECT_EQ(total, 16384u + 7232u);
    ASSERT_GE(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_NE(std::find(offsets.begin(), offsets.end(), 32768u), offsets.end());
}

TEST(Ext2LifecycleTest, TruncatingThirteenBlocksToTwelveKeepsTheIndirectBlock) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.Debugfs("write /dev/null f", true);
    const uint32_t number = image.InodeOf("f");
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef inode = driver->super().GetInode(number);
        const std::string data(13 * 1024, 'd');
        ASSERT_EQ(inode.AsFile()->Write(data.data(), 0, 13 * 1024), 13u * 1024);
        EXPECT_EQ(inode->image().blocks(), 14u * 2);
        inode->SetSize(12 * 1024);
        EXPECT_EQ(inode->image().blocks(), 14u * 2);  // nothing freed before Store
        inode->Store();
        EXPECT_EQ(inode->image().blocks(), 13u * 2);
        EXPECT_NE(inode->image().block(kSingleIndirect), 0u);
        EXPECT_EQ(inode->MapBlock(12), 0u);
    }
    std::string out;
    EXPECT_EQ(image.Fsck(&out), 0) << out;
}

TEST(Ext2LifecycleTest, DeviceNumbersInBothEncodings) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.Debugfs("mknod dev b 8 1", true);
    const uint32_t number = image.InodeOf("dev");
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    InodeRef inode = driver->super().GetInode(number);
    auto* node = dynamic_cast<ext2InodeDeviceImpl*>(inode.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->DecodeDevice(), (8u << 20) | 1);
    EXPECT_EQ(inode->image().block(0), 0x0801u);
    node->SetDeviceMinor(300);
    EXPECT_EQ(inode->image().block(0), 0u);
    EXPECT_EQ(inode->image().block(1), 0x2Cu + (8u << 8) + (1u << 20));
    EXPECT_EQ(node->DecodeDevice(), (8u << 20) | 300);
}

struct Layout {
    const char* mkfs;
    const char* options;
};

// Only an inode that lost its last link during the mount is deleted at its last release: the
// reserved inodes (1, 3-10) have no links, nor has a free one, and a reader that takes every inode
// by number and lets it go must leave the volume exactly as it was. The layouts are also every
// geometry the mount's descriptor checks must keep accepting.
class Ext2ReleaseLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(Ext2ReleaseLayouts, ReadingEveryInodeAndReleasingItChangesNothing) {
    Ext2Image image(GetParam().mkfs, GetParam().options, 24 << 20);
    const std::string before = image.Bytes();
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        const uint32_t count = super.superblock().inodes_count();
        std::vector<InodeRef> held;
        held.reserve(count);
        for (uint32_t number = 1; number <= count; ++number) {
            held.push_back(super.GetInode(number));
        }
        held.clear();
        // Taken and let go one at a time, as the fuzz target does.
        for (uint32_t number = 1; number <= 48; ++number) {
            (void)super.GetInode(number);
        }
        EXPECT_FALSE(super.dirty());
        EXPECT_EQ(CodeOf([&] { super.Flush(); }), 0u);
    }
    std::string out;
    EXPECT_EQ(image.Fsck(&out), 0) << out;
    EXPECT_TRUE(image.Bytes() == before) << "reading inodes changed the volume";
}

TEST_P(Ext2ReleaseLayouts, AnInodeUnlinkedWhileMountedIsDeletedAtItsLastRelease) {
    Ext2Image image(GetParam().mkfs, GetParam().options, 24 << 20);
    const unsigned long freeInodes = std::stoul(image.Header()["Free inodes"]);
    const unsigned long freeBlocks = std::stoul(image.Header()["Free blocks"]);
    image.box().WriteFile("data", Ext2Testing::Pattern(30000, 11));
    (void)image.Debugfs("write " + image.box().File("data") + " doomed", true);
    const uint32_t number = image.InodeOf("doomed");
    ASSERT_NE(number, 0u);
    (void)image.Debugfs("unlink /doomed", true);  // the name only; the inode keeps its link
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        InodeRef inode = super.GetInode(number);
        inode->DecrementLinks();
        inode.Reset();
        EXPECT_FALSE(super.HasCachedInode(number));
        EXPECT_EQ(super.superblock().free_inodes_count(), freeInodes);
    }
    std::string out;
    EXPECT_EQ(image.Fsck(&out), 0) << out;
    EXPECT_EQ(std::stoul(image.Header()["Free inodes"]), freeInodes);
    EXPECT_EQ(std::stoul(image.Header()["Free blocks"]), freeBlocks);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Ext2ReleaseLayouts,
    ::testing::Values(Layout{"mkfs.ext2", "-b 1024 -I 128"}, Layout{"mkfs.ext2", "-b 1024 -g 512"},
                      Layout{"mkfs.ext2", "-b 1024 -O ^resize_inode,^sparse_super"},
                      Layout{"mkfs.ext2", "-b 1024 -r 0"}, Layout{"mkfs.ext2", "-b 2048"},
                      Layout{"mkfs.ext2", "-b 4096 -g 8192"}, Layout{"mkfs.ext3", "-b 1024"},
                      Layout{"mkfs.ext3", "-b 4096 -g 8192 -I 128"}),
    [](const auto& info) {
        return Ext2Testing::ParamName(std::string(info.param.mkfs) + info.param.options);
    });

TEST(Ext2LifecycleTest, AReservedInodeThatLosesItsLastLinkIsKept) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    const uint32_t freeInodes = super.superblock().free_inodes_count();
    const uint32_t freeBlocks = super.superblock().free_blocks_count();
    {
        // Inode 7 keeps the blocks reserved for the descriptor table's growth, with one link.
        InodeRef resize = super.GetInode(7);
        ASSERT_EQ(resize->image().links_count(), 1);
        ASSERT_NE(resize->image().blocks(), 0u);
        resize->DecrementLinks();
    }
    EXPECT_FALSE(super.HasCachedInode(7));
    EXPECT_EQ(super.superblock().free_inodes_count(), freeInodes);
    EXPECT_EQ(super.superblock().free_blocks_count(), freeBlocks);
    EXPECT_TRUE(super.group(0).InodeInUse(7));
    EXPECT_EQ(CodeOf([&] { super.Flush(); }), 0u);
}

TEST(Ext2LifecycleTest, AnInodeFreeInTheBitmapIsNotDeletedAtItsLastRelease) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    image.box().WriteFile("data", Ext2Testing::Pattern(20000, 12));
    (void)image.Debugfs("write " + image.box().File("data") + " stray", true);
    const uint32_t number = image.InodeOf("stray");
    ASSERT_NE(number, 0u);
    // Linked and holding blocks, yet free in the inode bitmap: a damaged volume.
    (void)image.Debugfs("freei <" + std::to_string(number) + ">", true);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    const uint32_t freeBlocks = super.superblock().free_blocks_count();
    {
        InodeRef inode = super.GetInode(number);
        const uint32_t blocks = inode->image().blocks();
        inode->DecrementLinks();
        inode.Reset();
        // Nothing of it was freed: neither its blocks nor its number.
        ASSERT_TRUE(super.HasCachedInode(number));
        InodeRef again = super.GetInode(number);
        EXPECT_EQ(again->image().blocks(), blocks);
        EXPECT_NE(again->image().block(0), 0u);
    }
    EXPECT_EQ(super.superblock().free_blocks_count(), freeBlocks);
    EXPECT_EQ(CodeOf([&] { super.Flush(); }), file_error::corrupted);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
