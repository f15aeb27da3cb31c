// The driver's sound behaviour where a careless one would lose or corrupt data: nothing unfilled
// reaches the disk, truncation follows the chain held, looping chains and a file taken for a
// directory are refused, entries of open files are protected, "DFRG" refuses a referenced target
// before any change, and no error leaves the unmount.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "file/driver_requests.h"
#include "file/filesys/fat/fat_objects.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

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

// Where a root file of a FAT16 image lies, in bytes: its first cluster's data, its entry, the
// first FAT and the size of one FAT.
struct RootFilePlace {
    uint32_t first = 0;
    uint64_t dataAt = 0;
    uint64_t entryAt = 0;
    uint64_t fatAt = 0;
    uint64_t fatBytes = 0;
};

RootFilePlace LocateRootFile(const TestSupport::Sandbox& box, const std::string& image,
                             const char16_t* name) {
    RootFilePlace place;
    FatMount mount(box, image);
    EXPECT_TRUE(mount.mounted());
    if (!mount.mounted()) {
        return place;
    }
    FATDriver::FATDirectory& root = mount.fat().Directory(0);
    const uint32_t index = root.FindByName(name);
    place.first = root.GetFirstCluster(root.GetEntry(index));
    place.dataAt = mount.fat().ClusterBlock(place.first) * 512;
    place.entryAt = root.EntryPosition(index);
    place.fatAt = uint64_t{mount.fat().reserved_sectors()} * 512;
    place.fatBytes = uint64_t{mount.fat().sectors_per_fat()} * 512;
    return place;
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

// Chains that do not fit the file's size, on a file of four 4096-byte clusters f..f+3 (FAT16):
// one that comes back to a cluster of the file (f+2 -> f+1, as 3->4->5->4), one that goes on
// after the last cluster, one that ends before it. The reads before the fault return the file's
// data; the read that meets it fails with 0x4000d, as does a write there, and nothing changes.
TEST_F(FatFaultsTest, ChainsThatLoopOrDoNotEndWithTheSizeFailAtTheReadThatMeetsThem) {
    constexpr uint32_t kCluster = 4096;
    constexpr uint32_t kEnd = 0xFFFF;
    constexpr uint32_t kFree = 0xFFFE;
    struct Link {
        uint32_t from;  // relative to f
        uint32_t to;    // relative to f, or kEnd or kFree (0)
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
        uint32_t size;
        uint32_t good;       // clusters read before the failing read
        bool mtoolsRefuses;  // a loop inside the size (mtools reads no further than the size)
        bool revisitInside;  // the failing cluster is a revisit: a write there is refused
        bool appendRefused;  // the chain does not end with the size: appending is refused
    };
    const Case cases[] = {
        {"as stored", {}, 4 * kCluster, 4, false, false, false},
        {"back to the second cluster inside the size", {{2, 1}}, 4 * kCluster, 3, true, true, true},
        {"back to the first after the last", {{3, 0}}, 4 * kCluster, 3, false, false, true},
        {"last cluster points at itself", {{3, 3}}, 4 * kCluster, 3, false, false, true},
        {"second cluster points at itself", {{1, 1}}, 4 * kCluster, 2, true, true, true},
        {"a cluster more than the size", {}, 3 * kCluster, 2, false, false, true},
        {"goes on to a free cluster", {{3, 40}, {40, kEnd}}, 4 * kCluster, 3, false, false, true},
        {"ends before the size", {}, 5 * kCluster, 4, false, false, true},
        // The chain's second cluster is the first free one: growing must not link it again.
        {"second cluster marked free", {{1, kFree}}, 4 * kCluster, 2, false, true, true},
    };
    const std::string base = MakeFatImage(box, "base.img", 16 << 20, "-F 16 -s 8 -R 1");
    const std::string data = Pattern(4 * kCluster, 21);
    box.WriteFile("F.BIN", data);
    Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + base + "' '" + box.File("F.BIN") + "' ::");
    const RootFilePlace place = LocateRootFile(box, "base.img", u"F.BIN");
    const uint32_t first = place.first;
    const uint64_t entryAt = place.entryAt;
    const uint64_t fatAt = place.fatAt;
    const uint64_t fatBytes = place.fatBytes;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "c" + std::to_string(n++) + ".img";
        const std::string image = box.File(name);
        Sh("cp '" + base + "' '" + image + "'");
        for (const Link& link : c.links) {
            for (uint32_t fat = 0; fat < 2; ++fat) {
                Put16(image, fatAt + fat * fatBytes + (first + link.from) * 2,
                      static_cast<uint16_t>(link.to == kEnd    ? kEnd
                                            : link.to == kFree ? 0
                                                               : first + link.to));
            }
        }
        Put16(image, entryAt + 28, static_cast<uint16_t>(c.size));
        Put16(image, entryAt + 30, static_cast<uint16_t>(c.size >> 16));
        const std::string before = TestSupport::ReadFile(image);
        if (c.mtoolsRefuses) {
            std::string output;
            EXPECT_NE(TestSupport::Shell(TestSupport::ToolCommand("MTOOLS_SKIP_CHECK=1 mtype -i '" +
                                                                  image + "' ::F.BIN") +
                                             " 2>&1",
                                         &output),
                      0);
        }
        {
            FatMount mount(box, name);
            ASSERT_TRUE(mount.mounted());
            std::unique_ptr<rio_dir> root = mount.Root();
            std::unique_ptr<rio_file> file(root->open_read_write(u"F.BIN"));
            ASSERT_NE(file, nullptr);
            const uint32_t clusters = (c.size + kCluster - 1) / kCluster;
            std::string buffer(kCluster, '\0');
            // One read over the whole file meets the fault as well.
            std::string whole(c.size, '\0');
            uint32_t got = 0;
            file->read(whole.data(), c.size, got);
            EXPECT_EQ(file->last_error().GetCode(), c.good < clusters ? 0x4000du : 0u);
            file->clear_error();
            for (uint32_t k = 0; k <= c.good && k < clusters; ++k) {
                SCOPED_TRACE(k);
                file->seek(int64_t{k} * kCluster);
                got = 0;
                file->read(buffer.data(), kCluster, got);
                if (k < c.good) {
                    ASSERT_TRUE(file->ok()) << std::hex << file->last_error().GetCode();
                    ASSERT_EQ(got, kCluster);
                    EXPECT_TRUE(buffer == data.substr(k * kCluster, kCluster));
                } else {
                    EXPECT_EQ(file->last_error().GetCode(), 0x4000du);
                    EXPECT_EQ(got, 0u);
                    file->clear_error();
                }
            }
            uint32_t written = 0;
            if (c.revisitInside) {
                file->seek(int64_t{c.good} * kCluster);
                file->write("x", 1, written);
                EXPECT_EQ(file->last_error().GetCode(), 0x4000du);
                file->clear_error();
            }
            if (c.appendRefused) {
                // Appending would write into clusters the file does not own.
                file->seek(c.size);
                file->write("x", 1, written);
                EXPECT_EQ(file->last_error().GetCode(), 0x4000du);
                file->clear_error();
                file->truncate(0);
                file->flush();
                EXPECT_EQ(file->last_error().GetCode(), 0x4000du);
            }
            EXPECT_EQ(written, 0u);
        }
        if (c.appendRefused) {
            EXPECT_TRUE(TestSupport::ReadFile(image) == before);
        }
    }
}

// A chain may run through the volume in any order: a file whose 40 clusters are linked from the
// last on the disk to the first reads back whole, as mtools reads it.
TEST_F(FatFaultsTest, AChainRunningBackwardsReadsWhole) {
    constexpr uint32_t kCluster = 2048;
    constexpr uint32_t kCount = 40;
    const std::string data = Pattern(kCount * kCluster - 100, 22);
    Copy("B.BIN", data);
    const RootFilePlace place = LocateRootFile(box, "v.img", u"B.BIN");
    const uint32_t first = place.first;
    const uint64_t entryAt = place.entryAt;
    const uint64_t fatAt = place.fatAt;
    const uint64_t fatBytes = place.fatBytes;
    const uint64_t dataAt = place.dataAt;
    // File cluster k moves to disk cluster first + kCount - 1 - k.
    std::string moved;
    for (uint32_t k = 0; k < kCount; ++k) {
        moved.insert(0, ReadBytes(image, dataAt + uint64_t{k} * kCluster, kCluster));
    }
    FatTesting::Patch(image, dataAt, moved);
    for (uint32_t fat = 0; fat < 2; ++fat) {
        const uint64_t table = fatAt + fat * fatBytes;
        for (uint32_t k = 0; k < kCount; ++k) {
            const uint32_t cluster = first + kCount - 1 - k;
            Put16(image, table + cluster * 2,
                  static_cast<uint16_t>(k + 1 == kCount ? 0xFFFF : cluster - 1));
        }
    }
    Put16(image, entryAt + 26, static_cast<uint16_t>(first + kCount - 1));
    ASSERT_TRUE(FatTesting::Fsck(image).clean);
    ASSERT_TRUE(Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' ::B.BIN") == data);
    FatMount mount(box, "v.img");
    ASSERT_TRUE(mount.mounted());
    std::unique_ptr<rio_dir> root = mount.Root();
    EXPECT_TRUE(FatTesting::ReadWhole(*root, u"B.BIN") == data);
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

}  // namespace CORVALEN_UNIT
}  // namespace
