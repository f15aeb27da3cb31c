// Copies of filled FAT12/16/32 volumes onto another image: larger and smaller, the cluster size
// up and down, FAT16 to FAT32 and back; checked with fsck.fat, mcopy and mdir.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fat/testing/fat_images.h"
#include "resizer/testing/watched_writes.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;

// Builds filled FAT images, copies them through CopyPartition onto a second image and judges the
// result with outside tools and by reading raw bytes of the target. A CopyCase describes one copy:
// megabytes sizes the source, sectors counts 512-byte units of the target, and a blockSize of 0
// leaves the cluster size to the copy. The parameterised test compares whole trees, the
// writer-thread test counts writes per thread, and the repair test damages its source before
// copying. In each test both images are released after the copy and before fsck.fat reads the
// target.
struct CopyCase {
    const char* name;
    const char* mkfs;
    uint64_t megabytes;
    int32_t type;
    uint64_t sectors;
    uint8_t blockSize;
    bool minimize;
};

class FatCopyTest : public ::testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("mshowfat");
    }
    // The whole tree of an image as files, and the names, attributes and sizes mdir shows.
    std::string Extract(const std::string& image, const std::string& name) {
        const std::string out = box.File(name);
        // The directory is emptied first, because a file left from an earlier extraction would
        // show up as a difference in diff -r.
        TestSupport::ShellChecked("rm -rf " + Quote(out) + " && mkdir " + Quote(out));
        Mtools(image, "mcopy -s -n -m ::/ " + Quote(out));
        return out;
    }
    static std::string Listing(const std::string& image) {
        std::string out;
        // Label, serial number, free space and file totals may rightly differ between source and
        // copy, so those lines are filtered out. The pipeline's status is grep's, which is
        // non-zero when no line is left, so an empty listing fails the check.
        EXPECT_EQ(TestSupport::Shell("MTOOLS_SKIP_CHECK=1 mdir -/ -a -i " + Quote(image) +
                                         " ::/ | grep -v -e 'Volume' -e 'free' -e 'files'",
                                     &out),
                  0);
        return out;
    }
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

TEST_P(FatCopyTest, CopyIsCleanAndHoldsTheSameTree) {
    const CopyCase& c = GetParam();
    const std::string source = MakeFatImage(box, "src.img", c.megabytes << 20, c.mkfs);
    FillTree(box, source);
    // A deleted entry in the root.
    box.WriteFile("gone", "x");
    Mtools(source, "mcopy " + Quote(box.File("gone")) + " ::/GONE.TXT");
    // Deleting on FAT only overwrites the first name byte with 0xE5 and frees the clusters; the
    // slot stays in the source's root for the last loop of this test to miss in the copy.
    Mtools(source, "mdel ::/GONE.TXT");
    // The sum is taken after the last change to the source, so a later mismatch can only come from
    // the copy.
    const std::string sum = Md5Of(source);
    const std::string target = box.MakeImage("dst.img", c.sectors * 512);
    OpenedImage from(source);
    OpenedImage to(target);
    PartitionParameters sourceRecord = from.Record();
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = c.type;
    options.BlockSize = c.blockSize;
    options.MinimizeSize = c.minimize;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    // The destination record is also an output: the copy has to leave the type and cluster size it
    // chose in it.
    EXPECT_EQ(destination.fsType, c.type);
    if (c.blockSize != 0) {
        EXPECT_EQ(destination.blockSize, c.blockSize);
    }
    from.image.reset();
    to.image.reset();
    FsckClean(target);
    EXPECT_EQ(FatGeometry(target).BadClusters(), std::vector<uint32_t>{});
    EXPECT_EQ(Md5Of(source), sum);
    EXPECT_EQ(LabelOf(target), "MYLABEL");
    const std::string a = Extract(source, "a");
    const std::string b = Extract(target, "b");
    // diff compares names and contents only; the listings below add attributes and recorded sizes.
    TestSupport::ShellChecked("diff -r " + Quote(a) + " " + Quote(b));
    EXPECT_EQ(Listing(source), Listing(target));
    // The copy is defragmented: every file's clusters follow one another.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(b)) {
        // Directories are left out of this check, and an empty file owns no cluster to look at.
        if (entry.is_directory() || entry.file_size() == 0) {
            continue;
        }
        const std::string name = "/" + std::filesystem::relative(entry.path(), b).string();
        const std::vector<uint32_t> clusters = ClustersOf(target, name);
        for (size_t k = 1; k < clusters.size(); ++k) {
            EXPECT_EQ(clusters[k], clusters[k - 1] + 1) << name;
        }
    }
    // Deleted entries are gone from the copy's root.
    const FatGeometry geometry(target);
    // One sector holds the first 16 entries of 32 bytes, and the first byte of each tells whether
    // it is deleted.
    const std::string root = Peek(target, geometry.RootOffset(), 512);
    for (size_t k = 0; k < root.size(); k += 32) {
        EXPECT_NE(static_cast<uint8_t>(root[k]), 0xE5) << k;
    }
}

// Type 9 serves both the FAT12 and the FAT16 targets, 10 the FAT32 ones. Target sizes have to suit
// the cluster count of the wanted FAT width: Fat16ToFat12 has 12000 / 4 = 3000 clusters at most,
// below FAT12's limit of 4085, while Fat32_4KTo16K has about 2200000 / 32 = 68750, above the 65525
// FAT32 needs. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatCopyTest,
    ::testing::Values(CopyCase{"Fat16Larger", "-F 16 -s 4", 32, 9, 1u << 17, 0, false},
                      CopyCase{"Fat16Minimized", "-F 16 -s 4", 32, 9, 1u << 17, 0, true},
                      CopyCase{"Fat16_32SectorsToFat32_8", "-F 16 -s 32", 64, 10, 1u << 20, 8,
                               false},
                      CopyCase{"Fat32_4KTo16K", "-F 32 -s 8", 300, 10, 2200000, 32, false},
                      CopyCase{"Fat32ToFat16", "-F 32 -s 8", 300, 9, 1u << 17, 0, false},
                      CopyCase{"Fat32Smaller", "-F 32 -s 1", 80, 10, 150000, 0, true},
                      CopyCase{"Fat12Larger", "-F 12 -s 4", 8, 9, 40000, 0, false},
                      CopyCase{"Fat12Minimized", "-F 12 -s 1", 2, 9, 20000, 0, true},
                      CopyCase{"Fat12ToFat32", "-F 12 -s 4", 6, 10, 200000, 1, false},
                      CopyCase{"Fat16ToFat12", "-F 16 -s 4", 32, 9, 12000, 4, false}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

class FatWriterThreadTest : public ::testing::Test {
protected:
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

TEST_F(FatWriterThreadTest, CopyToAnotherDiskWritesTheDataOnAWriterThread) {
    CORVALEN_REQUIRE_TOOL("fsck.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    const std::string source = MakeFatImage(box, "src.img", 64u << 20, "-F 16 -s 4");
    FillTree(box, source);
    const std::string target = box.MakeImage("dst.img", 200000 * 512);
    OpenedImage from(source);
    OpenedImage to(target);
    WatchedWrites threads(*to.journal);
    PartitionParameters sourceRecord = from.Record();
    PartitionParameters destination = to.Record();
    // The record's disk is replaced by the counting wrapper, so the copy's writes to the target
    // pass through it. The wrapper refers to the journal inside the opened image and must not
    // outlive it.
    destination.disk = &threads;
    FsOptions options;
    options.FS = 10;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    // The file data goes out on the writer thread, the system area on the job's thread.
    EXPECT_GT(threads.other, 0u);
    // Both counters must move: if only this one did, the data would have been written without a
    // second thread.
    EXPECT_GT(threads.own, 0u);
    from.image.reset();
    to.image.reset();
    FsckClean(target);
}

// Faults the check mends in its model: a copy leaves them behind and fsck finds nothing.
class FatRepairedCopyTest : public ::testing::TestWithParam<const char*> {
protected:
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

TEST_P(FatRepairedCopyTest, CopyOfAMendedSourceIsClean) {
    CORVALEN_REQUIRE_TOOL("fsck.fat");
    const std::string source = MakeFatImage(box, "src.img", 16u << 20, "-F 16 -s 2");
    FillTree(box, source);
    const FatGeometry geometry(source);
    const std::string which = GetParam();
    // The clusters used for the planted faults must be free, or the edits would cut into a real
    // file's chain and test something else.
    ASSERT_EQ(geometry.GetFat(1200), 0u);
    ASSERT_EQ(geometry.GetFat(1201), 0u);
    ASSERT_EQ(geometry.GetFat(1300), 0u);
    if (which == "lost_chain") {
        // Cluster 1200 leads to 1201, which holds the FAT16 end mark, and no directory entry
        // points at 1200.
        geometry.SetFat(1200, 1201);
        geometry.SetFat(1201, 0xFFFF);
    } else if (which == "lost_chain_into_free_cluster") {
        // Cluster 1201 keeps its 0, so the chain runs into a free cluster instead of an end mark.
        geometry.SetFat(1200, 1201);
    } else if (which == "stray_long_name") {
        // A long-name entry that no short entry follows, in the first free place of the root.
        std::string entry(32, '\0');
        // 0x41 is sequence number 1 with the 0x40 flag of a run's last part, and attribute 0x0F at
        // byte 11 makes it a long-name entry. Byte 13 is the checksum of a short name, which has
        // no owner here.
        entry[0] = 0x41;
        entry[1] = 'x';
        entry[11] = 0x0F;
        entry[13] = 0x55;
        const std::string entries = Peek(source, geometry.RootOffset(), geometry.rootEntries * 32);
        uint64_t at = 0;
        // A zero first byte marks the end of the directory; entries placed beyond it would not be
        // seen.
        while (entries[at] != 0) {
            at += 32;
        }
        Poke(source, geometry.RootOffset() + at, entry);
    } else {
        const uint64_t entry =
            geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "README  TXT");
        // Bytes 28 to 31 hold the file size. With a size of 1 the first cluster is all the file
        // needs, so its FAT entry ought to be an end mark, and each branch below puts something
        // else there.
        Poke(source, entry + 28, Le32(1));
        const uint32_t first = geometry.EntryCluster(entry);
        if (which == "chain_longer_than_file") {
            geometry.SetFat(first, 1300);
            geometry.SetFat(1300, 0xFFFF);
        } else if (which == "last_cluster_into_free_cluster") {
            // Cluster 1300 is still 0 in the FAT, so the file's only needed cluster points at a
            // free one.
            geometry.SetFat(first, 1300);
        } else {
            geometry.SetFat(first, 0xFFF0);  // reserved, no cluster
        }
    }
    // Summed with the fault already planted: the mending may show in the copy but must not reach
    // the source.
    const std::string sum = Md5Of(source);
    const std::string target = box.MakeImage("dst.img", 40000 * 512);
    OpenedImage from(source);
    OpenedImage to(target);
    PartitionParameters sourceRecord = from.Record();
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = 9;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    from.image.reset();
    to.image.reset();
    EXPECT_EQ(Md5Of(source), sum);
    FsckClean(target);
    // A cluster whose successor was no cluster in use ends its chain; none is marked bad.
    const FatGeometry copy(target);
    EXPECT_EQ(copy.BadClusters(), std::vector<uint32_t>{});
    // Every long-name run of the copy's root belongs to the short entry after it.
    const std::string root = Peek(target, copy.RootOffset(), copy.rootEntries * 32);
    for (size_t k = 0; k < root.size() && root[k] != 0; k += 32) {
        if (root[k + 11] != 0x0F) {
            continue;
        }
        // The entries of a long name stand directly before their short entry, so the next entry
        // without attribute 0x0F is the owner. Reaching the end of the root instead means a run
        // without one.
        size_t next = k + 32;
        while (next < root.size() && root[next + 11] == 0x0F) {
            next += 32;
        }
        ASSERT_LT(next, root.size());
        uint8_t sum = 0;
        for (size_t i = 0; i < 11; ++i) {
            // The checksum is rotated right by one bit before each of the 11 name bytes is added,
            // modulo 256. For a name starting with RE, 0x52 comes first, rotates to 0x29, and
            // adding 0x45 gives 0x6E. Every entry of a run must carry the final value.
            sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) +
                                       static_cast<uint8_t>(root[next + i]));
        }
        EXPECT_EQ(static_cast<uint8_t>(root[k + 13]), sum) << "entry " << k / 32;
    }
}

// The test body compares these strings, and a name it does not know falls into the last branch and
// runs as the reserved-value case, so a new fault needs a branch of its own.
INSTANTIATE_TEST_SUITE_P(Faults, FatRepairedCopyTest,
                         ::testing::Values("lost_chain", "lost_chain_into_free_cluster",
                                           "stray_long_name", "chain_longer_than_file",
                                           "last_cluster_into_free_cluster",
                                           "last_cluster_into_reserved_value"));

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
