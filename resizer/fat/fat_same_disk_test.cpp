// Copies of a filled FAT volume to another range of the same image: shifted left and right over
// itself, grown and shrunk where it lies. The image's transfers are recorded: no sector that held
// the source's data is written before it was read, and clusters that line up stay untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fat/testing/fat_images.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;
using Request = FileTesting::CountingDisk::Request;

// One copy within the disk image. Starts and lengths are in sectors of the disk; mkfs holds the
// options for making the source volume, while type and blockSize go unchanged into FsOptions for
// the copy.
struct SameDiskCase {
    const char* name;
    const char* mkfs;
    uint64_t sourceStart;
    uint64_t sourceSectors;
    uint64_t destinationStart;
    uint64_t destinationSectors;
    int32_t type;
    uint8_t blockSize;
    // The clusters of the tail file that lie in the copy's data area stay where they are.
    bool tailInPlace;
    // Megabytes of files added in many pieces, so that the copy needs several batches.
    uint32_t bulk = 0;
};

// The test's sector maps have this many elements and are indexed by absolute sector, so the source
// range of each case must end below it.
constexpr uint64_t kDiskSectors = 1u << 21;  // 1 GiB

class SameDiskFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("mshowfat");
    }
    std::string Extract(const std::string& image, const std::string& name) {
        const std::string out = box.File(name);
        // A directory left by an earlier call is removed first, so that a later diff sees nothing
        // but this volume's files.
        TestSupport::ShellChecked("rm -rf " + Quote(out) + " && mkdir " + Quote(out));
        Mtools(image, "mcopy -s -n -m ::/ " + Quote(out));
        return out;
    }
    static std::string Listing(const std::string& image) {
        std::string out;
        // The lines about the volume itself, its free space and its totals are dropped, since they
        // may differ between source and copy. The status is that of grep, which fails when no line
        // is left, so an empty listing does not pass unnoticed.
        EXPECT_EQ(TestSupport::Shell("MTOOLS_SKIP_CHECK=1 mdir -/ -a -i " + Quote(image) +
                                         " ::/ | grep -v -e 'Volume' -e 'free' -e 'files'",
                                     &out),
                  0);
        return out;
    }
    // Sectors of a range of the image as an image of its own.
    std::string Cut(const std::string& disk, uint64_t first, uint64_t count,
                    const std::string& name) {
        const std::string out = box.File(name);
        TestSupport::ShellChecked("dd if=" + Quote(disk) + " of=" + Quote(out) +
                                  " bs=512 skip=" + std::to_string(first) +
                                  " count=" + std::to_string(count) + " status=none");
        return out;
    }
    // The volume written into a disk image at a sector.
    std::string Place(const std::string& volume, uint64_t first) {
        const std::string disk = box.MakeImage("disk.img", kDiskSectors * 512);
        // Without notrunc, dd would cut the image off at the end of the volume, and destinations
        // beyond it would have no room.
        TestSupport::ShellChecked("dd if=" + Quote(volume) + " of=" + Quote(disk) +
                                  " bs=512 seek=" + std::to_string(first) +
                                  " conv=notrunc status=none");
        return disk;
    }
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

class FatSameDiskTest : public SameDiskFixture,
                        public ::testing::WithParamInterface<SameDiskCase> {};

// The expected tree, listing and cluster positions are taken from the separate volume image,
// because the copy overwrites the source on the disk. After the copy the recorded transfers are
// replayed against those positions, and the result is cut out and compared with the expected tree.
TEST_P(FatSameDiskTest, CopyOverItselfKeepsTheTree) {
    const SameDiskCase& c = GetParam();
    const std::string volume = MakeFatImage(box, "volume.img", c.sourceSectors * 512, c.mkfs);
    FillTree(box, volume);
    if (c.bulk != 0) {
        const std::string bulk = box.File("bulk");
        // Four files per megabyte asked for, each 1111 bytes longer than the one before: 30 gives
        // 120 files of 201111 to 333320 bytes, about 32 MB. The uneven sizes leave partly filled
        // last clusters.
        TestSupport::ShellChecked("rm -rf " + Quote(bulk) + " && mkdir " + Quote(bulk) + " && cd " +
                                  Quote(bulk) + " && for i in $(seq " + std::to_string(c.bulk * 4) +
                                  "); do head -c $((200000 + i * 1111)) /dev/urandom > f$i; done");
        Mtools(volume, "mcopy -s " + Quote(bulk) + " ::/");
    }
    // A file written last, so that it lies beyond what the copy's system area covers.
    TestSupport::ShellChecked("head -c 400000 /dev/urandom > " + Quote(box.File("tail")));
    Mtools(volume, "mcopy " + Quote(box.File("tail")) + " ::/TAIL.BIN");
    const std::string a = Extract(volume, "a");
    const std::string listing = Listing(volume);
    const FatGeometry geometry(volume);
    // Sectors (absolute on the disk) that hold the source's data: the root, the directories'
    // clusters and the sectors of each file up to its end.
    std::vector<bool> held(kDiskSectors, false);
    // Marks sectors along a chain until the given number is used up. A file of 5000 bytes has 10
    // sectors, so with clusters of 4 it marks 4, 4 and 2; the unused rest of the last cluster may
    // be overwritten without a read. UINT64_MAX marks whole clusters, as directories need.
    auto hold = [&](const std::vector<uint32_t>& clusters, uint64_t sectors) {
        for (uint32_t k : clusters) {
            const uint64_t first = c.sourceStart + geometry.ClusterOffset(k) / 512;
            for (uint64_t s = 0; s < geometry.sectorsPerCluster && sectors > 0; ++s, --sectors) {
                held[first + s] = true;
            }
        }
    };
    if (geometry.fat32) {
        std::vector<uint32_t> root;
        // The FAT32 root is an ordinary chain. Values below 2 and from 0x0FFFFFF7 up are no
        // further cluster and end it; the limit of 1000 stops a chain that runs in a circle.
        for (uint32_t k = geometry.rootCluster; k >= 2 && k < 0x0FFFFFF7 && root.size() < 1000;
             k = geometry.GetFat(k)) {
            root.push_back(k);
        }
        hold(root, UINT64_MAX);
    } else {
        const uint64_t root = c.sourceStart + geometry.RootOffset() / 512;
        // Sixteen entries of 32 bytes fill a sector, so 512 entries mark 32 sectors.
        for (uint64_t s = 0; s < geometry.rootEntries / 16; ++s) {
            held[root + s] = true;
        }
    }
    // The extracted files supply the names, and each path relative to the directory is the path
    // within the volume. Empty files are passed over because they own no cluster.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(a)) {
        const std::string name = "/" + std::filesystem::relative(entry.path(), a).string();
        if (entry.is_directory()) {
            hold(ClustersOf(volume, name), UINT64_MAX);
        } else if (entry.file_size() != 0) {
            hold(ClustersOf(volume, name), (entry.file_size() + 511) / 512);
        }
    }
    std::vector<uint64_t> tail;
    for (uint32_t k : ClustersOf(volume, "/TAIL.BIN")) {
        // The absolute first sector of each cluster of the tail file, kept for the check at the
        // end that these clusters were left alone.
        tail.push_back(c.sourceStart + geometry.ClusterOffset(k) / 512);
    }

    const std::string disk = box.MakeImage("disk.img", kDiskSectors * 512);
    TestSupport::ShellChecked("dd if=" + Quote(volume) + " of=" + Quote(disk) + " bs=512 seek=" +
                              std::to_string(c.sourceStart) + " conv=notrunc status=none");
    OpenedImage opened(disk);
    PartitionParameters source = opened.Record(c.sourceStart, c.sourceSectors);
    PartitionParameters destination = opened.Record(c.destinationStart, c.destinationSectors);
    FsOptions options;
    options.FS = c.type;
    options.BlockSize = c.blockSize;
    const Common::Error error = CopyPartition(destination, source, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    const std::vector<Request> requests = opened.journal->Requests();
    // The requests were copied out above, so the image can be closed here, before outside tools
    // read the file.
    opened.image.reset();
    // Every write over the source's data comes after a read of those sectors.
    std::vector<bool> read(kDiskSectors, false);
    // The requests are replayed in their order. A sector counts as read from its first read on,
    // whatever that read was for; writes to sectors without source data are free. The bound on s
    // keeps the index inside the maps.
    for (const Request& r : requests) {
        for (uint64_t s = r.first; s < r.first + r.count && s < kDiskSectors; ++s) {
            if (r.operation == Fdisk::SimpleDisk::kRead) {
                read[s] = true;
            } else if (r.operation == Fdisk::SimpleDisk::kWrite) {
                ASSERT_TRUE(!held[s] || read[s]) << "sector " << s << " written before read";
            }
        }
    }

    // The cut follows the record as it stands after CopyPartition, not the numbers of the case.
    const std::string copy = Cut(disk, destination.start, destination.sectorCount, "copy.img");
    FsckClean(copy);
    // No source volume here is made with a bad cluster, so the copy may not contain one either.
    EXPECT_EQ(FatGeometry(copy).BadClusters(), std::vector<uint32_t>{});
    const std::string b = Extract(copy, "b");
    TestSupport::ShellChecked("diff -r " + Quote(a) + " " + Quote(b));
    // The listing adds what the comparison of contents cannot show, such as the time stamps of the
    // entries.
    EXPECT_EQ(Listing(copy), listing);

    if (c.tailInPlace) {
        const FatGeometry after(copy);
        const uint64_t dataStart = destination.start + after.ClusterOffset(2) / 512;
        uint64_t untouched = 0;
        for (uint64_t first : tail) {
            // A cluster can stay only if it lies in the new data area and starts on one of its
            // cluster borders. With data from 2400 and 4 sectors per cluster, 2408 qualifies and
            // 2410 does not. The first test must come first, as the unsigned difference would wrap
            // below the data start.
            if (first < dataStart || (first - dataStart) % after.sectorsPerCluster != 0) {
                continue;
            }
            ++untouched;
            for (const Request& r : requests) {
                // Two half-open ranges overlap when each starts before the other ends: a request
                // for 96 to 99 does not touch a cluster at 100. Reads count as well as writes,
                // since a cluster that stays needs neither.
                EXPECT_FALSE(r.first < first + geometry.sectorsPerCluster &&
                             first < r.first + r.count)
                    << "cluster at " << first << " moved (" << r.operation << ")";
            }
        }
        // If no cluster lined up, the loop would check nothing and still pass, so more than half
        // must have been examined.
        EXPECT_GT(untouched, tail.size() / 2);
    }
}

// In each case the destination overlaps the source. The shift of 12345 is no multiple of the
// 4-sector clusters, whereas the two grown volumes keep their start and cluster size, and only
// these ask for the tail to stay. The cases with a last number add bulk files to force several
// batches.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatSameDiskTest,
    ::testing::Values(
        SameDiskCase{"Fat16ShiftedRight", "-F 16 -s 4", 2048, 1u << 16, 2048 + 12345, 1u << 16, 9,
                     0, false},
        SameDiskCase{"Fat16ShiftedLeft", "-F 16 -s 4", 30000, 1u << 16, 2048, 1u << 16, 9, 0,
                     false},
        SameDiskCase{"Fat16GrownInPlace", "-F 16 -s 4", 2048, 1u << 16, 2048, 1u << 17, 9, 4, true},
        SameDiskCase{"Fat16ShrunkInPlace", "-F 16 -s 4", 2048, 1u << 17, 2048, 50000, 9, 0, false},
        SameDiskCase{"Fat32GrownInPlace", "-F 32 -s 8", 2048, 620000, 2048, 900000, 10, 8, true},
        SameDiskCase{"Fat32ShiftedRightOverlapping", "-F 32 -s 1", 2048, 140000, 2048 + 777, 160000,
                     10, 0, false},
        SameDiskCase{"Fat12ShiftedLeft", "-F 12 -s 4", 9000, 16000, 2048, 20000, 9, 0, false},
        SameDiskCase{"Fat16BulkRight", "-F 16 -s 4", 2048, 1u << 17, 2048 + 3001, 1u << 17, 9, 0,
                     false, 30},
        SameDiskCase{"Fat16BulkLeft", "-F 16 -s 4", 8000, 1u << 17, 2048, 1u << 17, 9, 2, false,
                     30},
        SameDiskCase{"Fat32BulkRightSmallerClusters", "-F 32 -s 8", 2048, 620000, 2048 + 2000,
                     620000, 10, 2, false, 40},
        SameDiskCase{"Fat16IntoFat32Right", "-F 16 -s 8", 2048, 1u << 17, 2048 + 5000, 300000, 10,
                     0, false}),
    [](const ::testing::TestParamInfo<SameDiskCase>& info) {
        // The names become part of the test names, so they must be unique and consist of letters
        // and digits.
        return std::string(info.param.name);
    });

// A FAT16 volume of 32 MiB with 2 KiB clusters and one bad cluster, filled, at sector 2048.
class FatBadClusterTest : public SameDiskFixture {
protected:
    // Each test calls this first, with the position of the bad spot in KiB from the start of the
    // volume: 100 means sector 200. The whole cluster around it becomes bad.
    void Make(uint64_t badKilobyte) {
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        box.WriteFile("bad.txt", std::to_string(badKilobyte) + "\n");
        volume = MakeFatImage(box, "volume.img", 32u << 20,
                              "-F 16 -s 4 -l " + Quote(box.File("bad.txt")));
        FillTree(box, volume);
        const FatGeometry geometry(volume);
        // Cluster numbers begin at 2, so the last one is clusters + 1. The bad cluster is found by
        // its FAT16 mark, and its first sector is kept as an absolute position on the disk.
        for (uint32_t k = 2; k < geometry.clusters + 2; ++k) {
            if (geometry.GetFat(k) == 0xFFF7) {
                badSector = kStart + geometry.ClusterOffset(k) / 512;
            }
        }
        // Zero means that no mark was found, and the tests would then have no bad cluster to work
        // on.
        ASSERT_NE(badSector, 0u);
        disk = Place(volume, kStart);
    }
    static constexpr uint64_t kStart = 2048;
    std::string volume;
    std::string disk;
    uint64_t badSector = 0;
};

TEST_F(FatBadClusterTest, BadClusterUnderTheNewSystemAreaStopsTheCopyBeforeAnyWrite) {
    Make(100);  // sector 200, just after the system area, which grows over it
    // The sum is taken before the image is opened and again after it is closed, so it covers the
    // whole disk independently of the journal.
    const std::string sum = Md5Of(disk);
    OpenedImage opened(disk);
    PartitionParameters source = opened.Record(kStart, 1u << 16);
    // The start stays and the size doubles. With clusters of 4 sectors the FAT goes from about
    // 16384 to 32768 entries of 2 bytes, from 64 to 128 sectors per copy, which pushes the data
    // area past the bad cluster.
    PartitionParameters destination = opened.Record(kStart, 1u << 17);
    FsOptions options;
    options.FS = 9;
    options.BlockSize = 4;
    const Common::Error error = CopyPartition(destination, source, options, nullptr);
    EXPECT_EQ(error.GetCode(), 0x70023u) << TextOf(error);
    EXPECT_EQ(opened.journal->Writes(), 0u);
    opened.image.reset();
    EXPECT_EQ(Md5Of(disk), sum);
}

TEST_F(FatBadClusterTest, BadClusterUnderTheNewDataAreaStaysBad) {
    // Sector 40000 of the volume, far behind the system areas of both source and copy.
    Make(20000);
    const std::string a = box.File("a");
    TestSupport::ShellChecked("mkdir " + Quote(a));
    Mtools(volume, "mcopy -s -n -m ::/ " + Quote(a));
    OpenedImage opened(disk);
    PartitionParameters source = opened.Record(kStart, 1u << 16);
    // A shift of 1001 is no multiple of 4, so old and new cluster borders need not meet and the
    // bad cluster can reach into two clusters of the copy.
    PartitionParameters destination = opened.Record(kStart + 1001, 1u << 16);
    FsOptions options;
    options.FS = 9;
    options.BlockSize = 4;
    const Common::Error error = CopyPartition(destination, source, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    opened.image.reset();
    const std::string copy = Cut(disk, destination.start, destination.sectorCount, "copy.img");
    FsckClean(copy);
    const std::string b = box.File("b");
    TestSupport::ShellChecked("mkdir " + Quote(b));
    Mtools(copy, "mcopy -s -n -m ::/ " + Quote(b));
    TestSupport::ShellChecked("diff -r " + Quote(a) + " " + Quote(b));
    // Every cluster of the copy over a sector of the bad cluster is marked bad.
    const FatGeometry after(copy);
    const uint64_t data = destination.start + after.ClusterOffset(2) / 512;
    // The positions below are unsigned differences, which would wrap if the bad cluster lay before
    // the data area.
    ASSERT_GE(badSector, data);
    // The bad cluster has 4 sectors, hence the + 3 for its last one. If it starts 1003 sectors
    // into the data area, 1003 / 4 + 2 is 252 and 1006 / 4 + 2 is 253, so both are expected; on a
    // common border the two numbers are equal.
    const uint32_t first = static_cast<uint32_t>((badSector - data) / after.sectorsPerCluster) + 2;
    const uint32_t last =
        static_cast<uint32_t>((badSector + 3 - data) / after.sectorsPerCluster) + 2;
    std::vector<uint32_t> expected;
    for (uint32_t k = first; k <= last; ++k) {
        expected.push_back(k);
    }
    // Those and no other.
    EXPECT_EQ(after.BadClusters(), expected);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
