// The driver's sound behaviour where a careless one would lose or corrupt data: nothing unfilled
// reaches the disk, truncation follows the chain held, looping chains and a file taken for a
// directory are refused, entries of open files are protected, "DFRG" refuses a referenced target
// before any change, and no error leaves the unmount.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "file/driver_requests.h"
#include "file/filesys/fat/fat_objects.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace {

using FatTesting::FatMount;
using FatTesting::MakeFatImage;
using FatTesting::Pattern;
using FatTesting::ReadBytes;
using FatTesting::Sh;
using TestSupport::U16;

void Put16(const std::string& image, uint64_t offset, uint16_t value) {
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(value & 0xFF));
    file.put(static_cast<char>(value >> 8));
}

class FatFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        // FAT16, 2048-byte clusters, 1 reserved sector, 2 FATs.
        image = MakeFatImage(box, "v.img", 16 << 20, "-F 16 -s 4 -R 1");
    }
    void Copy(const std::string& name, const std::string& data) {
        box.WriteFile(name, data);
        Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' '" + box.File(name) + "' ::");
    }
    TestSupport::Sandbox box;
    std::string image;
};

TEST_F(FatFaultsTest, ClusterTakenWithoutReadingKeepsTheDeviceBytesUntilWritten) {
    const std::string old = Pattern(2048, 1);
    Copy("OLD.BIN", old);
    uint64_t place = 0;
    const std::string fresh = Pattern(2048, 2);
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<rio_file> file(root->open_read_write(u"OLD.BIN"));
        ASSERT_NE(file, nullptr);
        gsec_request gsec;
        file->control(&gsec);
        place = gsec.sector * 512;
        ASSERT_EQ(ReadBytes(image, place, 2048), old);
        // A whole cluster overwritten: taken without reading, the volume's first change.
        ASSERT_TRUE(o_file::write_all(*file, fresh.data(), 2048));
        EXPECT_TRUE(mount.fat().write_tested());
        EXPECT_EQ(ReadBytes(image, place, 2048), old);
    }
    EXPECT_EQ(ReadBytes(image, place, 2048), fresh);
    EXPECT_TRUE(FatTesting::Fsck(image).clean);
}

TEST_F(FatFaultsTest, FileGrownAndShrunkBetweenFlushesGivesItsClustersBack) {
    Copy("F.BIN", std::string(100, 'x'));
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<rio_file> file(root->open_read_write(u"F.BIN"));
        ASSERT_NE(file, nullptr);
        const std::string more = Pattern(3 * 2048, 3);
        ASSERT_TRUE(o_file::write_all(*file, more.data(), static_cast<uint32_t>(more.size())));
        file->truncate(100);  // the size stored before: only the chain tells
        file->flush();
        ASSERT_TRUE(file->ok());
    }
    const FatTesting::FsckReport report = FatTesting::Fsck(image);
    EXPECT_TRUE(report.clean) << report.output;
    EXPECT_EQ(report.used, 1u);
}

TEST_F(FatFaultsTest, LoopingChainsAreRefusedAndNothingChanges) {
    Copy("LOOP.BIN", Pattern(3 * 2048, 4));
    Sh("MTOOLS_SKIP_CHECK=1 mmd -i '" + image + "' ::SUB");
    uint32_t first = 0;
    uint32_t subCluster = 0;
    uint32_t fatStart = 0;
    uint32_t fatSectors = 0;
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        FATDriver::FATDirectory& root = mount.fat().Directory(0);
        first = root.GetFirstCluster(root.GetEntry(root.FindByName(u"LOOP.BIN")));
        subCluster = root.GetFirstCluster(root.GetEntry(root.FindByName(u"SUB")));
        fatStart = mount.fat().reserved_sectors() * 512;
        fatSectors = mount.fat().sectors_per_fat();
    }
    // The file's last cluster points back at its first, the directory's cluster at itself.
    for (uint32_t fat = 0; fat < 2; ++fat) {
        const uint64_t base = fatStart + uint64_t{fat} * fatSectors * 512;
        Put16(image, base + (first + 2) * 2, static_cast<uint16_t>(first));
        Put16(image, base + subCluster * 2, static_cast<uint16_t>(subCluster));
    }
    const std::string before = TestSupport::ReadFile(image);
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<rio_file> grown(root->open_read_write(u"LOOP.BIN"));
        ASSERT_NE(grown, nullptr);
        grown->truncate(0);
        grown->flush();
        EXPECT_EQ(grown->last_error().GetCode(), 0x4000du);
        grown.reset();
        root->remove_file(u"LOOP.BIN");
        EXPECT_EQ(root->last_error().GetCode(), 0x4000du);
        root->clear_error();
        std::unique_ptr<rio_dir> sub(root->open_dir(u"SUB"));
        if (sub != nullptr) {
            std::unique_ptr<i_dir::iterator> listing(sub->list());
            EXPECT_EQ(listing, nullptr);
            EXPECT_EQ(sub->last_error().GetCode(), 0x4000du);
        }
        std::unique_ptr<i_dir::iterator> entry(root->find(u"SUB"));
        ASSERT_NE(entry, nullptr);
        (void)entry->allocated_size();
        EXPECT_EQ(entry->last_error().GetCode(), 0x4000du);
        root->remove_dir(u"SUB");
        EXPECT_NE(root->last_error().GetCode(), 0u);
    }
    EXPECT_TRUE(TestSupport::ReadFile(image) == before);
}

TEST_F(FatFaultsTest, AFileMarkedAsDirectoryIsRefusedAfterItsFirstCluster) {
    // 4 MiB: 2048 clusters of 2048 bytes, 8192 sectors.
    Copy("BIG.BIN", Pattern(4 << 20, 6));
    uint64_t attributes = 0;
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        FATDriver::FATDirectory& root = mount.fat().Directory(0);
        attributes =
            root.EntryPosition(root.FindByName(u"BIG.BIN")) + FatFormat::DirEntry::kAttributesAt;
    }
    FatTesting::Patch(image, attributes, std::string(1, static_cast<char>(FatFormat::kDirectory)));
    const std::string before = TestSupport::ReadFile(image);
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        mount.device().ResetCounts();
        std::unique_ptr<rio_dir> dir(root->open_dir(u"BIG.BIN"));
        if (dir != nullptr) {
            std::unique_ptr<i_dir::iterator> listing(dir->list());
            EXPECT_EQ(listing, nullptr);
            EXPECT_EQ(dir->last_error().GetCode(), 0x4000du);
        } else {
            EXPECT_EQ(root->last_error().GetCode(), 0x4000du);
        }
        // The chain's FAT sectors and its first cluster, not the whole file.
        EXPECT_LT(mount.device().SectorsRead(), 64u);
    }
    EXPECT_TRUE(TestSupport::ReadFile(image) == before);
}

TEST_F(FatFaultsTest, EntriesOfOpenFilesAreProtectedAndFollowMakeFirstFiles) {
    Copy("A.TXT", "a");
    Copy("B.TXT", "b");
    Copy("IO.SYS", "io");
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<rio_file> io(root->open_read_write(u"IO.SYS"));
        ASSERT_NE(io, nullptr);
        root->remove_file(u"IO.SYS");
        EXPECT_EQ(root->last_error().GetCode(), 0x4000au);
        root->clear_error();
        std::unique_ptr<rio_file> again(root->create_read_write(u"IO.SYS", 0, nullptr));
        EXPECT_EQ(again, nullptr);
        EXPECT_EQ(root->last_error().GetCode(), 0x4000au);
        root->clear_error();
        root->make_dir(u"SUBDIR", 0);
        std::unique_ptr<rio_file> onDirectory(root->create_read_write(u"SUBDIR", 0, nullptr));
        EXPECT_EQ(onDirectory, nullptr);
        EXPECT_EQ(root->last_error().GetCode(), 0x40007u);
        root->clear_error();
        std::unique_ptr<rio_file> b(root->open_read_write(u"B.TXT"));
        ASSERT_NE(b, nullptr);
        mkff_request mkff{control_tag("MKFF"), u"IO.SYS", nullptr};
        root->control(&mkff);
        ASSERT_TRUE(root->ok());
        // Both open files still write their own entries.
        ASSERT_TRUE(o_file::write_all(*io, "IO.SYS grown", 12));
        io->flush();
        ASSERT_TRUE(o_file::write_all(*b, "bb", 2));
        b->flush();
        ASSERT_TRUE(io->ok() && b->ok());
    }
    EXPECT_TRUE(FatTesting::Fsck(image).clean);
    EXPECT_EQ(Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' ::IO.SYS"), "IO.SYS grown");
    EXPECT_EQ(Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' ::B.TXT"), "bb");
    EXPECT_EQ(Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' ::A.TXT"), "a");
    EXPECT_EQ(FatTesting::Mdir(image, "/").front().shortName, "IO.SYS");
}

TEST_F(FatFaultsTest, DefragmentOntoAReferencedRunIsRefusedBeforeAnyChange) {
    // A's second cluster goes into the hole after B, so A is in two pieces.
    Copy("A.BIN", Pattern(2048, 5));
    Copy("B.BIN", Pattern(2048, 7));
    Copy("HOLE.BIN", Pattern(4096, 6));
    Copy("C.BIN", Pattern(2048, 9));
    Sh("MTOOLS_SKIP_CHECK=1 mdel -i '" + image + "' ::HOLE.BIN");
    const std::string before = TestSupport::ReadFile(image);
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        FATDriver& fat = mount.fat();
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<rio_file> a(root->open_read_write(u"A.BIN"));
        ASSERT_NE(a, nullptr);
        a->seek(2048);
        const std::string tail = Pattern(2048, 8);
        ASSERT_TRUE(o_file::write_all(*a, tail.data(), 2048));
        a->flush();
        fat.Flush();
        const std::string written = TestSupport::ReadFile(image);
        // Hold a run of every free cluster, as a stale reference to freed clusters would.
        std::vector<FileSystemDriver::BlockRef> held;
        for (uint32_t c = 2; c < 40; ++c) {
            if (fat.handler().GetEntry(c) == 0) {
                held.push_back(fat.GetBlock(fat.ClusterBlock(c), fat.sectors_per_cluster()));
            }
        }
        dfrg_request dfrg{control_tag("DFRG"), 4096};
        a->control(&dfrg);
        EXPECT_EQ(a->last_error().GetCode(), 0x4000du);
        held.clear();
        fat.Flush();
        EXPECT_TRUE(TestSupport::ReadFile(image) == written);
        a->clear_error();
        a->control(&dfrg);
        EXPECT_TRUE(a->ok()) << std::hex << a->last_error().GetCode();
    }
    EXPECT_TRUE(FatTesting::Fsck(image).clean);
    EXPECT_FALSE(TestSupport::ReadFile(image) == before);
}

TEST_F(FatFaultsTest, UnmountOnARefusingDeviceRaisesNothing) {
    Copy("A.TXT", "a");
    FatMount mount(box, "v.img");
    ASSERT_TRUE(mount.mounted());
    std::unique_ptr<rio_dir> root = mount.Root();
    ASSERT_TRUE(FatTesting::WriteWhole(*root, u"NEW.TXT", "pending"));
    root.reset();
    mount.device().FailRange(Fdisk::SimpleDisk::kWrite, 0, 1ull << 40);
    EXPECT_NO_THROW(mount.Unmount());
}

}  // namespace
