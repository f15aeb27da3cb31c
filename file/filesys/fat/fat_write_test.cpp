// Changes made through the FAT driver, checked with fsck.fat -n -v and read back with mtools:
// growing and truncating files, deleting, directories, moves, attributes, short names, the
// "MKFF" and "DFRG" requests, mirrored FATs, full root and volume, and a device refusing writes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "file/driver_requests.h"
#include "file/filesys/fat/fat_objects.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/sandbox.h"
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
using TestSupport::U8;

// mtype reads through mtools' own FAT code, so contents are checked without the driver that wrote
// them.
std::string Mtype(const std::string& image, const std::string& path) {
    return Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' '::" + path + "'");
}

// The runs mshowfat lists for a file, as (first, last) cluster pairs.
std::vector<std::pair<uint32_t, uint32_t>> ShowFat(const std::string& image,
                                                   const std::string& path) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    const std::string out = Sh("MTOOLS_SKIP_CHECK=1 mshowfat -i '" + image + "' '::" + path + "'");
    // Each run stands in angle brackets: "<5-9>" gives (5, 9) and "<12>", without a dash, gives
    // (12, 12). Output without brackets yields an empty vector.
    size_t at = out.find('<');
    while (at != std::string::npos) {
        const size_t end = out.find('>', at);
        const std::string run = out.substr(at + 1, end - at - 1);
        const size_t dash = run.find('-');
        const uint32_t first = static_cast<uint32_t>(std::stoul(run.substr(0, dash)));
        const uint32_t last = dash == std::string::npos
                                  ? first
                                  : static_cast<uint32_t>(std::stoul(run.substr(dash + 1)));
        runs.emplace_back(first, last);
        at = out.find('<', end);
    }
    return runs;
}

void ExpectClean(const std::string& image) {
    const FatTesting::FsckReport report = FatTesting::Fsck(image);
    EXPECT_TRUE(report.clean) << report.output;
}

// Plain copies of the driver's figures, still usable for reading the image when the mount is gone.
struct Geometry {
    uint32_t reserved = 0;
    uint32_t sectorsPerFat = 0;
    uint32_t fats = 0;
    uint32_t clusterBytes = 0;
    uint64_t firstData = 0;
    uint32_t clusters = 0;
};

Geometry GeometryOf(FATDriver& fat) {
    // The values are matched to Geometry's members by position, so a new member needs its value at
    // the same place here.
    return {fat.reserved_sectors(), fat.sectors_per_fat(),   fat.fat_count(),
            fat.cluster_bytes(),    fat.first_data_sector(), fat.cluster_count()};
}

// The FATs follow the reserved sectors one after the other. With 1 reserved sector and 32 per FAT,
// copy 1 starts at sector 33, byte 16896, given sectors of 512 bytes.
std::string FatCopy(const std::string& image, const Geometry& g, uint32_t i) {
    return ReadBytes(image, (uint64_t{g.reserved} + uint64_t{i} * g.sectorsPerFat) * 512,
                     uint64_t{g.sectorsPerFat} * 512);
}

class FatWriteTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mtype");
        CORVALEN_REQUIRE_TOOL("mshowfat");
        const std::string options = GetParam();
        // gtest builds a new fixture for each test, so each starts from a newly made volume. The
        // size follows from the cluster counts: FAT32 with one sector per cluster needs at least
        // 65525 clusters, more than 8 MiB can hold.
        image = MakeFatImage(box, "v.img",
                             options.find("32") != std::string::npos ? 34 << 20 : 8 << 20, options);
    }
    TestSupport::Sandbox box;
    std::string image;
};

TEST_P(FatWriteTest, GrowTruncateAndDeleteStayFsckClean) {
    Geometry g;
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        g = GeometryOf(mount.fat());
        std::unique_ptr<rio_dir> root = mount.Root();
        // One byte far past the end of an empty file: the gap reads as zeros.
        std::unique_ptr<rio_file> gap(root->create_read_write(u"gap.bin", 0, nullptr));
        ASSERT_NE(gap, nullptr);
        // With clusters of 2048 bytes this is byte 5904, in the third cluster; with 512 it is byte
        // 2832, in the sixth. Whole clusters lie before the written one, and they too have to be
        // allocated and zeroed.
        const uint64_t far = uint64_t{g.clusterBytes} * 2 + 1808;
        gap->seek(static_cast<int64_t>(far));
        ASSERT_TRUE(o_file::write_all(*gap, "!", 1));
        gap->flush();
        ASSERT_TRUE(gap->ok());
        EXPECT_EQ(gap->size(), static_cast<int64_t>(far + 1));
        gap.reset();
        // Shrunk: the clusters stay until the flush.
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"shrink.bin", Pattern(g.clusterBytes * 5, 3)));
        std::unique_ptr<rio_file> shrink(root->open_read_write(u"shrink.bin"));
        ASSERT_NE(shrink, nullptr);
        // 100 bytes need one of the five clusters, and the flush has to free the other four.
        shrink->truncate(100);
        shrink->flush();
        ASSERT_TRUE(shrink->ok());
        shrink.reset();
        // Emptied: no cluster at all.
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"empty.bin", Pattern(g.clusterBytes * 2, 4)));
        std::unique_ptr<rio_file> empty(root->open_read_write(u"empty.bin"));
        ASSERT_NE(empty, nullptr);
        empty->truncate(0);
        empty->flush();
        empty.reset();
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"gone.txt", "to be deleted"));
        root->remove_file(u"gone.txt");
        ASSERT_TRUE(root->ok());
    }
    // The scope above has ended, so root and mount are destroyed and the image holds all that the
    // driver had to write.
    ExpectClean(image);
    EXPECT_TRUE(FatCopy(image, g, 0) == FatCopy(image, g, 1));
    std::string expected(uint64_t{g.clusterBytes} * 2 + 1808, '\0');
    expected += "!";
    EXPECT_TRUE(Mtype(image, "gap.bin") == expected);
    // The gap was allocated along with the written byte on an otherwise empty volume, so the chain
    // is one run.
    EXPECT_EQ(ShowFat(image, "gap.bin").size(), 1u);
    EXPECT_TRUE(Mtype(image, "shrink.bin") == Pattern(g.clusterBytes * 5, 3).substr(0, 100));
    const auto runs = ShowFat(image, "shrink.bin");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, runs[0].second);
    EXPECT_EQ(Mtype(image, "empty.bin"), "");
    // The 1 goes with the failure expected of mtype for a name that no longer exists.
    Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' ::gone.txt", 1);
}

TEST_P(FatWriteTest, DirectoriesMovesAttributesAndShortNames) {
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        root->make_dir(u"Projects", 0);
        root->make_dir(u"Projects\\Old Stuff", 0);
        root->make_dir(u"Archive", 0);
        ASSERT_TRUE(root->ok());
        std::unique_ptr<rio_dir> projects(root->open_dir(u"Projects"));
        ASSERT_NE(projects, nullptr);
        // Each name takes three long-name entries and a short one, 128 bytes, so 70 files need
        // 8960 bytes: the directory has to grow to five clusters of 2048 bytes or 18 of 512.
        for (int i = 0; i < 70; ++i) {  // more than one cluster of entries
            ASSERT_TRUE(FatTesting::WriteWhole(
                *projects, U16("a rather long file name " + std::to_string(i) + ".txt").c_str(),
                "file " + std::to_string(i)));
        }
        // A directory moved to another: its ".." follows.
        root->rename(u"Projects\\Old Stuff", u"Archive\\Old Stuff");
        ASSERT_TRUE(root->ok()) << std::hex << root->last_error().GetCode();
        // A file moved to the root and one renamed in place with another case.
        root->rename(u"Projects\\a rather long file name 3.txt", u"moved.txt");
        // Old and new name differ only in case. A lookup of the new name that ignores case finds
        // the very file being renamed, which must not count as a name already taken.
        root->rename(u"Projects\\a rather long file name 4.txt",
                     u"Projects\\A RATHER LONG FILE NAME 4.TXT");
        ASSERT_TRUE(root->ok());
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"attrs.txt", "a"));
        // 0x07 is read-only, hidden and system together, which mattrib prints as SHR.
        root->set_entry_value(u"attrs.txt", 0x07);
        ASSERT_TRUE(root->ok());
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"Program Files", "p"));
        ssfn_request ssfn;
        ssfn.long_name = u"Program Files";
        ssfn.short_name = u"PROGS";
        root->control(&ssfn);
        ASSERT_TRUE(root->ok()) << std::hex << root->last_error().GetCode();
    }
    ExpectClean(image);
    EXPECT_EQ(Mtype(image, "moved.txt"), "file 3");
    EXPECT_EQ(Mtype(image, "Projects/A RATHER LONG FILE NAME 4.TXT"), "file 4");
    EXPECT_EQ(Mtype(image, "Projects/a rather long file name 69.txt"), "file 69");
    // mdir follows the moved directory's ".." entry, which has to lead to Archive, where "Old
    // Stuff" is now listed.
    const std::string dotdot =
        Sh("MTOOLS_SKIP_CHECK=1 mdir -a -i '" + image + "' '::Archive/Old Stuff/..'");
    EXPECT_NE(dotdot.find("Old Stuff"), std::string::npos) << dotdot;
    const std::string attributes = Sh("MTOOLS_SKIP_CHECK=1 mattrib -i '" + image + "' ::attrs.txt");
    EXPECT_NE(attributes.find("SHR"), std::string::npos) << attributes;
    // Without the flag, a listing that lacks the entry would pass, as the comparison in the loop
    // would never run.
    bool found = false;
    for (const FatTesting::MdirEntry& entry : FatTesting::Mdir(image, "/")) {
        if (entry.longName == "Program Files") {
            EXPECT_EQ(entry.shortName, "PROGS");
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_P(FatWriteTest, MakeFirstFilesAndDefragmentKeepContentsAndChains) {
    Geometry g;
    const std::string big = Pattern(150000, 7);
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        g = GeometryOf(mount.fat());
        std::unique_ptr<rio_dir> root = mount.Root();
        // Interleaved writes fragment both files.
        std::unique_ptr<rio_file> a(root->create_read_write(u"A.BIN", 0, nullptr));
        std::unique_ptr<rio_file> b(root->create_read_write(u"B.BIN", 0, nullptr));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // One cluster for A, then one for B, so that the two chains alternate on the volume.
        // 150000 bytes make 74 rounds at 2048 bytes per cluster and 293 at 512, the last one
        // shorter.
        for (size_t at = 0; at < big.size(); at += g.clusterBytes) {
            const uint32_t n =
                static_cast<uint32_t>(std::min<size_t>(g.clusterBytes, big.size() - at));
            ASSERT_TRUE(o_file::write_all(*a, big.data() + at, n));
            ASSERT_TRUE(o_file::write_all(*b, big.data() + at, n));
        }
        a->flush();
        b->flush();
        dfrg_request dfrg{control_tag("DFRG"), static_cast<int64_t>(big.size())};
        a->control(&dfrg);
        ASSERT_TRUE(a->ok()) << std::hex << a->last_error().GetCode();
        // The file reads the same through the driver before any write-back.
        a->seek(0);
        // The same open file is used, so cluster positions it remembered from before the move
        // would show here as wrong data.
        std::string again(big.size(), '\0');
        ASSERT_TRUE(i_file::read_all(*a, again.data(), static_cast<uint32_t>(again.size())));
        EXPECT_TRUE(again == big);
        a.reset();
        b.reset();
        // Each file holds its own name, so an entry that got another's first cluster when the
        // directory was reordered shows in the contents.
        for (const char16_t* name : {u"C.TXT", u"D.TXT", u"IO.SYS", u"MSDOS.SYS"}) {
            ASSERT_TRUE(FatTesting::WriteWhole(*root, name, U8(name)));
        }
        // The two names are put first in the root directory, in this order; A.BIN, created before
        // the others, then has to come third.
        mkff_request mkff{control_tag("MKFF"), u"IO.SYS", u"MSDOS.SYS"};
        root->control(&mkff);
        ASSERT_TRUE(root->ok()) << std::hex << root->last_error().GetCode();
    }
    ExpectClean(image);
    EXPECT_TRUE(FatCopy(image, g, 0) == FatCopy(image, g, 1));
    EXPECT_TRUE(Mtype(image, "A.BIN") == big);
    EXPECT_TRUE(Mtype(image, "B.BIN") == big);
    EXPECT_EQ(ShowFat(image, "A.BIN").size(), 1u);
    // B still in pieces shows that the volume had fragments to begin with and that the single run
    // of A comes from the request.
    EXPECT_GT(ShowFat(image, "B.BIN").size(), 1u);
    const std::vector<FatTesting::MdirEntry> listing = FatTesting::Mdir(image, "/");
    ASSERT_GE(listing.size(), 6u);
    EXPECT_EQ(listing[0].shortName, "IO.SYS");
    EXPECT_EQ(listing[1].shortName, "MSDOS.SYS");
    EXPECT_EQ(listing[2].shortName, "A.BIN");
    EXPECT_EQ(Mtype(image, "MSDOS.SYS"), "MSDOS.SYS");
}

INSTANTIATE_TEST_SUITE_P(Types, FatWriteTest,
                         ::testing::Values("-F 12 -s 4", "-F 16 -s 2", "-F 32 -s 1"));

class FatLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("fsck.fat");
    }
    TestSupport::Sandbox box;
};

TEST_F(FatLimitsTest, MirroredFatsStayEqualAndUnmirroredOnlyTheActiveChanges) {
    const std::string image = MakeFatImage(box, "m.img", 34 << 20, "-F 32 -s 1");
    Geometry g;
    {
        FatMount mount(box, "m.img");
        ASSERT_TRUE(mount.mounted());
        g = GeometryOf(mount.fat());
        std::unique_ptr<rio_dir> root = mount.Root();
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"data.bin", Pattern(300000, 9)));
    }
    ExpectClean(image);
    EXPECT_TRUE(FatCopy(image, g, 0) == FatCopy(image, g, 1));

    // Extended flags 0x0081: FAT 1 is active and alone written.
    std::fstream patch(image, std::ios::in | std::ios::out | std::ios::binary);
    for (const uint64_t boot : {0, 6 * 512}) {  // the boot sector and its backup
        // In the flags word at offset 40, bit 7 turns mirroring off and the low four bits number
        // the active FAT, so 0x0081 selects FAT 1 alone. The length 2 is given because the second
        // byte is zero and would end a C string.
        patch.seekp(static_cast<std::streamoff>(boot + 40));
        patch.write("\x81\x00", 2);
    }
    patch.close();
    const std::string fat0 = FatCopy(image, g, 0);
    {
        FatMount mount(box, "m.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"more.bin", Pattern(100000, 10)));
        // Freeing data.bin changes entries that both FATs had in common, besides the new chain of
        // more.bin, so FAT 0 has to go on showing a file that no longer exists.
        root->remove_file(u"data.bin");
    }
    EXPECT_TRUE(FatCopy(image, g, 0) == fat0);
    const std::string fat1 = FatCopy(image, g, 1);
    // Shows that the changes went somewhere: without it the check before would pass if nothing had
    // been written.
    EXPECT_FALSE(fat1 == fat0);
    // fsck.fat reads FAT 0: check a copy whose FAT 0 is the written FAT 1, mirrored again.
    const std::string copy = box.File("copy.img");
    Sh("cp '" + image + "' '" + copy + "'");
    std::fstream fix(copy, std::ios::in | std::ios::out | std::ios::binary);
    // The written FAT 1 goes over FAT 0, which starts right after the reserved sectors; with both
    // equal and the flags back at zero, fsck.fat sees an ordinary mirrored volume.
    fix.seekp(static_cast<std::streamoff>(uint64_t{g.reserved} * 512));
    fix.write(fat1.data(), static_cast<std::streamsize>(fat1.size()));
    for (const uint64_t boot : {0, 6 * 512}) {
        fix.seekp(static_cast<std::streamoff>(boot + 40));
        fix.write("\x00\x00", 2);
    }
    fix.close();
    ExpectClean(copy);
}

TEST_F(FatLimitsTest, AFailedMirrorCopyStaysDirtyUntilEveryFatIsWritten) {
    const std::string image = MakeFatImage(box, "w.img", 16 << 20, "-F 16 -s 2");
    Geometry g;
    {
        FatMount mount(box, "w.img");
        ASSERT_TRUE(mount.mounted());
        FATDriver& fat = mount.fat();
        g = GeometryOf(fat);
        std::unique_ptr<rio_dir> root = mount.Root();
        // Written but not yet flushed: its chain is a dirty FAT sector in the cache.
        std::unique_ptr<rio_file> file(root->create_read_write(u"DATA.BIN", 0, nullptr));
        ASSERT_NE(file, nullptr);
        const std::string data = Pattern(50000, 12);
        ASSERT_TRUE(o_file::write_all(*file, data.data(), static_cast<uint32_t>(data.size())));
        // The second FAT refuses writes once: the flush fails and the FAT sector stays dirty.
        mount.device().FailRange(Fdisk::SimpleDisk::kWrite, g.reserved + g.sectorsPerFat,
                                 g.sectorsPerFat);
        EXPECT_THROW(fat.Flush(), Common::Error);
        // The first FAT took the write before the second refused it, so the copies differ on the
        // device.
        EXPECT_FALSE(FatCopy(image, g, 0) == FatCopy(image, g, 1));
        mount.device().ClearFailures();
        // Brings the copies together only if the sector stayed dirty. Marked clean after the first
        // copy, it would be skipped here and the second FAT would stay behind.
        fat.Flush();
        EXPECT_TRUE(FatCopy(image, g, 0) == FatCopy(image, g, 1));
        file->flush();
        EXPECT_TRUE(file->ok());
    }
    ExpectClean(image);
}

TEST_F(FatLimitsTest, AFileFlushCarriesItsDataAndChainToTheDevice) {
    CORVALEN_REQUIRE_TOOL("mtype");
    const std::string data = Pattern(20000, 13);
    // Healthy device: right after the file's flush, with the volume still mounted, the image
    // holds the file whole.
    {
        const std::string image = MakeFatImage(box, "h.img", 8 << 20, "-F 16 -s 2");
        FatMount mount(box, "h.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"NEW.BIN", data));
        // fsck.fat and mtype run on the image while the driver is still mounted, so whatever sat
        // only in the cache would be missing from their view.
        ExpectClean(image);
        EXPECT_TRUE(Mtype(image, "NEW.BIN") == data);
    }
    // Only the data area, or only the FATs, refusing writes: the flush reports it. Once the
    // device takes writes again, the close writes what the failed flush left.
    enum Region { kData, kFats };
    for (const Region region : {kData, kFats}) {
        SCOPED_TRACE(region);
        const std::string name = region == kData ? "d.img" : "f.img";
        const std::string image = MakeFatImage(box, name, 8 << 20, "-F 16 -s 2");
        {
            FatMount mount(box, name);
            ASSERT_TRUE(mount.mounted());
            const Geometry g = GeometryOf(mount.fat());
            std::unique_ptr<rio_dir> root = mount.Root();
            std::unique_ptr<rio_file> file(root->create_read_write(u"NEW.BIN", 0, nullptr));
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(o_file::write_all(*file, data.data(), static_cast<uint32_t>(data.size())));
            if (region == kData) {
                // 2^40 sectors reach far past the end of the image, so everything from the first
                // data sector on refuses writes while the FATs still take them.
                mount.device().FailRange(Fdisk::SimpleDisk::kWrite, g.firstData, 1ull << 40);
            } else {
                mount.device().FailRange(Fdisk::SimpleDisk::kWrite, g.reserved,
                                         uint64_t{g.fats} * g.sectorsPerFat);
            }
            // A failing file flush does not throw here: it leaves its error in the file, where
            // ok() finds it. fat.Flush() in the test above throws instead.
            file->flush();
            EXPECT_FALSE(file->ok());
            // The order matters: writes must be possible again before the file closes, and file
            // and directory references go before the driver they came from.
            mount.device().ClearFailures();
            file.reset();
            root.reset();
            mount.Unmount();
        }
        ExpectClean(image);
        EXPECT_TRUE(Mtype(image, "NEW.BIN") == data);
    }
}

TEST_F(FatLimitsTest, FullRootAndFullVolumeAreRefusedAndStayClean) {
    // -r 16 gives a root directory of 16 entries, one sector, which on FAT12 cannot grow. F0.TXT
    // to F15.TXT are plain 8.3 names in capitals and take one entry each.
    const std::string image = MakeFatImage(box, "f.img", 1 << 20, "-F 12 -s 1 -r 16");
    {
        FatMount mount(box, "f.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        for (int i = 0; i < 16; ++i) {
            ASSERT_TRUE(
                FatTesting::WriteWhole(*root, U16("F" + std::to_string(i) + ".TXT").c_str(), "x"));
        }
        std::unique_ptr<rio_file> extra(root->create_read_write(u"F16.TXT", 0, nullptr));
        EXPECT_EQ(extra, nullptr);
        EXPECT_EQ(root->last_error().GetCode(), 0x4000au);
        root->remove_file(u"F0.TXT");
        // Clears the error left by the refused create, so that later codes are those of later
        // calls.
        root->clear_error();
        // The rest of the volume in one file: the write stops at the last cluster.
        std::unique_ptr<rio_file> fill(root->create_read_write(u"FILL.BIN", 0, nullptr));
        ASSERT_NE(fill, nullptr);
        // As large as the whole image, so it cannot fit beside the boot sector, FATs, root
        // directory and the 15 small files.
        const std::string chunk = Pattern(1 << 20, 11);
        uint32_t written = 0;
        fill->write(chunk.data(), static_cast<uint32_t>(chunk.size()), written);
        // A full volume is a short write.
        EXPECT_TRUE(fill->ok());
        EXPECT_GT(written, 0u);
        EXPECT_LT(written, chunk.size());
        fill->flush();
        EXPECT_TRUE(fill->ok());
        EXPECT_EQ(fill->size(), static_cast<int64_t>(written));
        uint64_t capacity = 0, free = 0, available = 0;
        mount.fat().GetSpace(capacity, free, available);
        EXPECT_EQ(free, 0u);
        // Both kinds of space are gone by now: F1.TXT to F15.TXT and FILL.BIN fill the 16 root
        // entries, and no cluster is free. The expected code is 0x40004, not 0x4000a as for the
        // full root above.
        root->make_dir(u"NOROOM", 0);
        EXPECT_EQ(root->last_error().GetCode(), 0x40004u);
    }
    ExpectClean(image);
    const FatTesting::FsckReport report = FatTesting::Fsck(image);
    EXPECT_EQ(report.used, report.clusters);
}

// A mount that changes the volume brings its free count up to date in FSInfo and in FSInfo's
// copy in the backup boot area alike, whether FSInfo held a count or 0xFFFFFFFF.
TEST_F(FatLimitsTest, AChangedVolumeStoresItsFreeCountInBothFsInfoCopies) {
    const uint64_t copies[] = {512, 7 * 512};  // mkfs.fat: sector 1 and, after the backup boot
                                               // sector 6, sector 7
    const auto storedCount = [](const std::string& image, uint64_t copy) {
        const std::string bytes = ReadBytes(image, copy + 488, 4);
        uint32_t value = 0;
        // The field is stored low byte first, so the loop starts from the highest. The cast to
        // uint8_t keeps a byte such as 0xFF from being widened as -1, where char is signed, and
        // overwriting the bits above.
        for (int i = 3; i >= 0; --i) {
            value = value << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        }
        return value;
    };
    struct Case {
        const char* name;
        bool uninitialised;  // 0xFFFFFFFF in both copies before the mount
        // With the count read first, the figure stored at the end must still reflect the write and
        // the deletion that come after it.
        bool askSpaceFirst;  // the count is read before the change
    };
    const Case cases[] = {
        {"mkfs count, change first", false, false},
        {"mkfs count, space first", false, true},
        {"uninitialised, change first", true, false},
        {"uninitialised, space first", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "f" + std::to_string(n++) + ".img";
        const std::string image = MakeFatImage(box, name, 34 << 20, "-F 32 -s 1");
        Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' /etc/hostname ::HOST.TXT");
        if (c.uninitialised) {
            for (const uint64_t copy : copies) {
                FatTesting::Patch(image, copy + 488, "\xFF\xFF\xFF\xFF");
            }
        }
        {
            FatMount mount(box, name);
            ASSERT_TRUE(mount.mounted());
            // The byte offsets in copies rest on these sector numbers; with others the patches and
            // comparisons would hit the wrong sectors.
            ASSERT_EQ(mount.fat().fsinfo_sector(), 1u);
            ASSERT_EQ(mount.fat().backup_fsinfo_sector(), 7u);
            std::unique_ptr<rio_dir> root = mount.Root();
            if (c.askSpaceFirst) {
                uint64_t total = 0, free = 0, available = 0;
                root->space(total, free, available);
            }
            // 20000 bytes take 40 clusters of 512 bytes, and the deletion gives back those of
            // HOST.TXT, so the count has to move both down and up.
            ASSERT_TRUE(FatTesting::WriteWhole(*root, u"DATA.BIN", Pattern(20000, 7)));
            root->remove_file(u"HOST.TXT");
            ASSERT_TRUE(root->ok());
        }
        const FatTesting::FsckReport report = FatTesting::Fsck(image);
        EXPECT_TRUE(report.clean) << report.output;
        // fsck.fat prints this phrase when the stored free count is wrong or uninitialised;
        // looking for it names that problem apart from report.clean.
        EXPECT_EQ(report.output.find("Free cluster summary"), std::string::npos) << report.output;
        for (const uint64_t copy : copies) {
            EXPECT_EQ(storedCount(image, copy), report.clusters - report.used) << copy;
        }
    }
}

TEST_F(FatLimitsTest, DeviceRefusingWritesFailsAtTheFirstChangeAndLeavesTheImage) {
    const std::string image = MakeFatImage(box, "r.img", 8 << 20, "-F 16 -s 2");
    Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' /etc/hostname ::HOST.TXT");
    const std::string before = TestSupport::ReadFile(image);
    {
        FatMount mount(box, "r.img");
        ASSERT_TRUE(mount.mounted());
        // All sectors refuse writes from here on, the closing of the volume included, as the
        // failure is not cleared.
        mount.device().FailRange(Fdisk::SimpleDisk::kWrite, 0, 1ull << 40);
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<rio_file> file(root->create_read_write(u"NEW.TXT", 0, nullptr));
        // A null file right at the create shows that the change is refused at once and not first
        // when something is flushed.
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(root->last_error().GetCode(), 0x4000cu);
        // Cleared between the steps so that each 0x4000c comes from its own call.
        root->clear_error();
        root->make_dir(u"DIR", 0);
        EXPECT_EQ(root->last_error().GetCode(), 0x4000cu);
        root->clear_error();
        root->remove_file(u"HOST.TXT");
        EXPECT_EQ(root->last_error().GetCode(), 0x4000cu);
        // Reading still works.
        EXPECT_FALSE(FatTesting::ReadWhole(*root, u"HOST.TXT").empty());
    }
    EXPECT_TRUE(TestSupport::ReadFile(image) == before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
