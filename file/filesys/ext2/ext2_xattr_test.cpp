// Extended-attribute blocks: a block made by debugfs ea_set copied to other inodes is shared and
// counted, released by removal and freed with its last user; bad content is refused before the
// inode's old block goes, and a full volume keeps the old attributes. e2fsck -fn, debugfs ea_list
// and getfattr on the kernel's read-only mount are the oracles.
#include <gtest/gtest.h>

#include <cstring>

#include "common/file/file_errors.h"
#include "common/util/little_endian.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/testing/ext2_image.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::CodeOf;
using Ext2Testing::ExpectClean;
using Ext2Testing::Ext2Image;

struct Fixture {
    Ext2Image image;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;

    explicit Fixture(const std::string& options = "-b 1024 -I 128", uint64_t bytes = 8 << 20) {
        image.Format("mkfs.ext2", options, bytes, false);
        (void)image.DebugfsScript(
            "write /dev/null a\nwrite /dev/null b\nwrite /dev/null c\n"
            "ea_set /a user.colour blue\nea_set /a user.size 12345\n",
            true);
        a = image.InodeOf("a");
        b = image.InodeOf("b");
        c = image.InodeOf("c");
    }
};

// getfattr -d's lines for a file holding the fixture's two attributes.
std::string BothAttributes(const std::string& name) {
    return "# file: " + name + "\nuser.colour=\"blue\"\nuser.size=\"12345\"\n\n";
}

std::string BlockOf(ext2Super& super, uint32_t inode) {
    InodeRef ref = super.GetInode(inode);
    const uint32_t block = ref->image().file_acl();
    EXPECT_NE(block, 0u);
    const FileSystemDriver::BlockRef data = super.driver().GetBlocks(block, 1);
    return std::string(reinterpret_cast<const char*>(data.Data()), super.blockSize());
}

uint32_t Refcount(ext2Super& super, uint32_t block) {
    const FileSystemDriver::BlockRef data = super.driver().GetBlocks(block, 1);
    return little_endian::GetLe32(data.Data() + 4);
}

TEST(Ext2XattrTest, AnEqualBlockIsSharedCountedAndFreedWithItsLastUser) {
    Fixture f;
    auto before = f.image.Header();
    uint32_t shared = 0;
    {
        auto device = f.image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        std::string content = BlockOf(super, f.a);
        // Content from the caller carries a count of its own; the driver keeps the real one.
        little_endian::PutLe32(reinterpret_cast<uint8_t*>(content.data()) + 4, 7);
        InodeRef b = super.GetInode(f.b);
        InodeRef c = super.GetInode(f.c);
        // The first set makes a new block (debugfs's block is not known to the cache) ...
        super.xattrCache().SetXattr(*b, reinterpret_cast<const uint8_t*>(content.data()), 1024);
        // ... which the second shares.
        super.xattrCache().SetXattr(*c, reinterpret_cast<const uint8_t*>(content.data()), 1024);
        shared = b->image().file_acl();
        EXPECT_NE(shared, super.GetInode(f.a)->image().file_acl());
        EXPECT_EQ(c->image().file_acl(), shared);
        EXPECT_EQ(Refcount(super, shared), 2u);
        EXPECT_EQ(b->image().blocks(), 2u);
        EXPECT_EQ(c->image().blocks(), 2u);
        // Setting it again changes nothing.
        super.xattrCache().SetXattr(*c, reinterpret_cast<const uint8_t*>(content.data()), 1024);
        EXPECT_EQ(Refcount(super, shared), 2u);
    }
    ExpectClean(f.image);
    EXPECT_EQ(f.image.KernelAttributes("a b c"),
              BothAttributes("a") + BothAttributes("b") + BothAttributes("c"));
    for (const char* name : {"/b", "/c"}) {
        const std::string list = f.image.Debugfs(std::string("ea_list ") + name);
        EXPECT_NE(list.find("user.colour"), std::string::npos) << list;
        EXPECT_NE(list.find("12345"), std::string::npos) << list;
    }
    // Removing one user keeps the block; removing the other frees it.
    (void)f.image.Debugfs("unlink /b", true);
    {
        auto device = f.image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef b = driver->super().GetInode(f.b);
        b->DecrementLinks();
    }
    ExpectClean(f.image);
    EXPECT_NE(f.image.Debugfs("ea_list /c").find("user.colour"), std::string::npos);
    (void)f.image.Debugfs("unlink /c", true);
    {
        auto device = f.image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef c = driver->super().GetInode(f.c);
        c->DecrementLinks();
    }
    ExpectClean(f.image);
    auto after = f.image.Header();
    EXPECT_EQ(std::stoul(after["Free blocks"]), std::stoul(before["Free blocks"]));
    EXPECT_NE(f.image.Debugfs("testb " + std::to_string(shared)).find("not in use"),
              std::string::npos);
}

TEST(Ext2XattrTest, ReplacingABlockReleasesTheOldOneAndZeroesTheRest) {
    Fixture f;
    // Dirt in the free block the allocator hands out next must not survive.
    const std::string ffb = f.image.Debugfs("ffb 1");
    const size_t at = ffb.find("Free blocks found: ");
    ASSERT_NE(at, std::string::npos) << ffb;
    const uint64_t next = std::stoull(ffb.substr(at + 19));
    f.image.Patch(next * 1024, std::string(1024, '\xff'));
    {
        auto device = f.image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        const std::string content = BlockOf(super, f.a);
        InodeRef a = super.GetInode(f.a);
        const uint32_t old = a->image().file_acl();
        super.xattrCache().SetXattr(*a, reinterpret_cast<const uint8_t*>(content.data()), 512);
        EXPECT_EQ(a->image().file_acl(), next);
        EXPECT_EQ(a->image().blocks(), 2u);
        const std::string now = BlockOf(super, f.a);
        EXPECT_TRUE(now.substr(512) == std::string(512, '\0'));
        EXPECT_FALSE(super.xattrCache().IsCached(old));
        // The whole block again: the cut one goes, the full one is taken.
        super.xattrCache().SetXattr(*a, reinterpret_cast<const uint8_t*>(content.data()), 1024);
        EXPECT_EQ(a->image().blocks(), 2u);
    }
    ExpectClean(f.image);
    EXPECT_NE(f.image.Debugfs("ea_list /a").find("blue"), std::string::npos);
    EXPECT_EQ(f.image.KernelAttributes("a"), BothAttributes("a"));
}

// On a volume without a free block, a set that needs a new block fails, and neither the inode
// that had no block nor the one whose own block was to be replaced changes.
TEST(Ext2XattrTest, AFullVolumeRefusesANewBlockAndKeepsTheOldAttributes) {
    Fixture f("-b 1024 -I 128 -m 0", 2 << 20);
    Ext2Image& image = f.image;
    const uint32_t a = f.a;
    const uint32_t b = f.b;
    std::string filled;
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        Ext2Testing::FillVolume(*driver);
        std::string content = BlockOf(super, a);
        content[600] = 'x';  // other bytes than the block has: no sharing
        InodeRef refA = super.GetInode(a);
        InodeRef refB = super.GetInode(b);
        const uint32_t old = refA->image().file_acl();
        super.Flush();
        filled = image.Bytes();
        for (ext2InodeImpl* inode : {refB.get(), refA.get()}) {
            EXPECT_EQ(CodeOf([&] {
                          super.xattrCache().SetXattr(
                              *inode, reinterpret_cast<const uint8_t*>(content.data()), 1024);
                      }),
                      file_error::disk_full);
        }
        EXPECT_EQ(refB->image().file_acl(), 0u);
        EXPECT_EQ(refB->image().blocks(), 0u);
        EXPECT_EQ(refA->image().file_acl(), old);
        EXPECT_EQ(refA->image().blocks(), 2u);
        EXPECT_EQ(Refcount(super, old), 1u);
        super.Flush();
        EXPECT_TRUE(image.Bytes() == filled) << "a failed set changed the image";
    }
    ExpectClean(image);
    EXPECT_EQ(image.KernelAttributes("a b"), BothAttributes("a"));
}

struct BadContent {
    const char* label;
    uint32_t length;
    size_t patchAt;
    uint32_t patch;
    uint32_t code;
};

class Ext2XattrRefusals : public ::testing::TestWithParam<BadContent> {};

TEST_P(Ext2XattrRefusals, LeaveTheOldBlockInPlace) {
    Fixture f;
    const std::string before = f.image.Bytes();
    {
        auto device = f.image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        std::string content = BlockOf(super, f.a);
        content.resize(2048, '\0');
        little_endian::PutLe32(reinterpret_cast<uint8_t*>(content.data()) + GetParam().patchAt,
                               GetParam().patch);
        InodeRef a = super.GetInode(f.a);
        const uint32_t old = a->image().file_acl();
        EXPECT_EQ(CodeOf([&] {
                      super.xattrCache().SetXattr(
                          *a, reinterpret_cast<const uint8_t*>(content.data()), GetParam().length);
                  }),
                  GetParam().code);
        EXPECT_EQ(a->image().file_acl(), old);
    }
    ExpectClean(f.image);
    EXPECT_NE(f.image.Debugfs("ea_list /a").find("blue"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ext2XattrRefusals,
    ::testing::Values(BadContent{"bad_magic", 1024, 0, 0xEA030000, file_error::corrupted},
                      BadContent{"h_blocks_2", 1024, 8, 2, file_error::corrupted},
                      BadContent{"refcount_over_1024", 1024, 4, 1025, file_error::corrupted},
                      BadContent{"shorter_than_header", 31, 4, 1, file_error::corrupted},
                      BadContent{"longer_than_a_block", 1025, 4, 1, file_error::not_supported}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Ext2XattrTest, SameHashOtherBytesGetTwoBlocks) {
    Fixture f;
    {
        auto device = f.image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        std::string one = BlockOf(super, f.a);
        std::string two = one;
        two[600] = 'x';  // in the unused middle, so the hash in the header stays
        InodeRef b = super.GetInode(f.b);
        InodeRef c = super.GetInode(f.c);
        super.xattrCache().SetXattr(*b, reinterpret_cast<const uint8_t*>(one.data()), 1024);
        super.xattrCache().SetXattr(*c, reinterpret_cast<const uint8_t*>(two.data()), 1024);
        EXPECT_NE(b->image().file_acl(), c->image().file_acl());
        EXPECT_EQ(Refcount(super, b->image().file_acl()), 1u);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
