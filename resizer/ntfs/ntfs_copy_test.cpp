// The NTFS copy at the same and at smaller clusters: the fixture's volume copied into other
// images (larger, smaller, the smallest size, half and an eighth of the cluster size, past sector
// 2^32) and moved on its own image (left, right, by one sector, grown and shrunk in place).
// Each copy is judged by ntfsfix -n, by ntfs-3g mounting it read-write, by a manifest of the
// mounted files against the source's, by ntfsinfo and ntfscluster against the processor's own
// figures and by our analysis of the copy; the source must stay as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/testing/ntfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::OpenedNtfs;
using Testing::Quote;
using Testing::TextOf;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kSourceBytes = 48 * kMiB;

// The tail of a command that has just mounted MOUNT: runs COMMANDS, then unmounts whatever they
// answered, and answers their status, so that a failing step leaves no mount behind.
std::string WhileMounted(const std::string& mount, const std::string& commands) {
    return " && { " + commands + "; status=$?; umount " + Quote(mount) + "; exit $status; }";
}

// What a read-only mount shows: per path its type, size, link count, link target, the sha256
// of its data and of every named stream, and its NTFS attributes, times, DOS name and ACL.
std::string Manifest(const std::string& image, const std::string& mount) {
    TestSupport::ShellChecked("mkdir -p " + Quote(mount) +
                              " && ntfs-3g -o ro,streams_interface=xattr " + Quote(image) + " " +
                              Quote(mount));
    std::string out;
    const std::string in = "cd " + Quote(mount) + " && ";
    const int status = TestSupport::Shell(
        in + "find . -printf '%p %y %s %n %l\\n' | sort && "
             "find . -type f -print0 | sort -z | xargs -0 -r sha256sum && "
             "getfattr -R -h -d -m 'user\\.' -e hex . 2>/dev/null | sort && "
             "for a in system.ntfs_attrib system.ntfs_times system.ntfs_dos_name "
             "system.ntfs_acl; do find . -print0 | sort -z | "
             "xargs -0 getfattr -h -e hex -n $a 2>&1 | grep -v '^$'; done",
        &out);
    TestSupport::Shell("umount " + Quote(mount));
    EXPECT_EQ(status, 0) << out;
    return out;
}

// ntfsfix -n passes with the alternate boot sector found.
void ExpectClean(const std::string& image) {
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfsfix -n " + Quote(image) + " 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("Checking the alternate boot sector... OK"), std::string::npos) << out;
    // ntfsresize accounts every cluster of every runlist against $Bitmap.
    // A volume of the smallest size is full: its accounting passed when ntfsresize says so.
    std::string accounting;
    const int status =
        TestSupport::Shell("ntfsresize -i -f " + Quote(image) + " 2>&1", &accounting);
    const bool full = accounting.find("ERROR: Volume is full.") != std::string::npos;
    EXPECT_TRUE(status == 0 || full) << accounting;
    EXPECT_TRUE(accounting.find("You might resize at") != std::string::npos || full) << accounting;
}

// A file written and removed through a read-write mount, and the volume still clean.
void ExpectWritable(const std::string& image, const std::string& mount, uint64_t bytes) {
    TestSupport::ShellChecked(
        "mkdir -p " + Quote(mount) + " && ntfs-3g " + Quote(image) + " " + Quote(mount) +
        WhileMounted(mount, "head -c " + std::to_string(bytes) + " /dev/urandom > " +
                                Quote(mount + "/written.bin") + " && sync && rm " +
                                Quote(mount + "/written.bin")));
    ExpectClean(image);
}

// The tree as ntfsls walks it through the directories' indexes, without a mount.
std::string Listing(const std::string& image) {
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfsls -R -a -l " + Quote(image) + " 2>&1", &out), 0) << out;
    return out;
}

struct Source {
    std::string image;
    std::string listing;
    std::string manifest;
    std::string sha;
    uint32_t files = 0;
    uint32_t directories = 0;
    uint64_t bytes = 0;
};

// Where and how a copy goes.
struct CopyCase {
    const char* name;
    uint32_t cluster;     // the source's cluster size
    uint32_t newCluster;  // 0: the same
    int64_t bytes;        // destination bytes; 0 with minimize
    bool minimize;
    int64_t shift;  // same image: destination start minus source start, in sectors
    bool sameImage;
    uint64_t farStart;  // the destination's first sector (same image: added to the source's)
    bool disableFitting;
    const char* label = nullptr;  // ASCII; set through the options when given
    bool windowFits = false;      // same image: the start is left to the window to fit
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class NtfsCopyTest : public ::testing::TestWithParam<CopyCase> {
protected:
    static void SetUpTestSuite() { box = new TestSupport::Sandbox(); }
    static void TearDownTestSuite() {
        delete box;
        box = nullptr;
        sources.clear();
    }
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("ntfsfix");
        CORVALEN_REQUIRE_TOOL("getfattr");
        CORVALEN_REQUIRE_TOOL("ntfsls");
    }
    // packed false: the compressed directory removed, for copies to smaller clusters (which
    // refuse a volume holding compressed files).
    const Source& source(uint32_t cluster, bool packed) {
        const uint32_t key = cluster * 2 + (packed ? 1 : 0);
        if (sources.count(key) == 0) {
            Source made;
            made.image = box->File("source-" + std::to_string(key) + ".img");
            Testing::MakeNtfsSource(made.image, kSourceBytes, cluster, 600);
            if (!packed) {
                const std::string mount = box->File("mnt");
                TestSupport::ShellChecked("mkdir -p " + Quote(mount) + " && ntfs-3g " +
                                          Quote(made.image) + " " + Quote(mount) +
                                          WhileMounted(mount, "rm -r " + Quote(mount + "/packed")));
            }
            made.manifest = Manifest(made.image, box->File("mnt"));
            made.listing = Listing(made.image);
            made.sha = Testing::Sha256Of(made.image);
            OpenedNtfs opened(made.image);
            opened.processor.ReadControlStructures(0, nullptr);
            made.files = opened.processor.fileCount;
            made.directories = opened.processor.directoryCount;
            made.bytes = opened.processor.fileBytes;
            sources[key] = made;
        }
        return sources.at(key);
    }
    static TestSupport::Sandbox* box;
    static std::map<uint32_t, Source> sources;
};

TestSupport::Sandbox* NtfsCopyTest::box = nullptr;
std::map<uint32_t, Source> NtfsCopyTest::sources;

// The destination volume's sectors cut out of its image, for the oracles.
std::string Extract(const std::string& image, uint64_t start, uint64_t sectors,
                    const std::string& out) {
    TestSupport::ShellChecked("dd if=" + Quote(image) + " of=" + Quote(out) +
                              " bs=512 status=none skip=" + std::to_string(start) +
                              " count=" + std::to_string(sectors));
    return out;
}

TEST_P(NtfsCopyTest, CopyIsCleanAndHoldsTheSameFiles) {
    const CopyCase& c = GetParam();
    const bool smaller = c.newCluster != 0 && c.newCluster != c.cluster;
    const Source& s = source(c.cluster, !smaller);
    const std::string name = c.name;
    FsOptions options;
    options.BlockSize = static_cast<uint8_t>(c.newCluster / 512);
    options.MinimizeSize = c.minimize;
    options.DisableFitting = c.disableFitting;
    if (c.label != nullptr) {
        options.SetVolumeLabel = true;
        for (size_t i = 0; c.label[i] != 0 && i < 31; ++i) {
            options.VolumeLabel[2 * i] = c.label[i];
        }
    }
    uint64_t destStart = 0;
    uint64_t destSectors = 0;
    std::string copy;
    PartitionParameters record;
    uint64_t copyClusters = 0;
    if (c.sameImage) {
        // The volume at sector 65536 (plus farStart) of a 160 MiB (plus farStart) image, moved
        // on that image.
        const std::string image = box->File(name + ".img");
        const uint64_t sourceStart = 65536 + c.farStart;
        TestSupport::ShellChecked(
            "rm -f " + Quote(image) + " && truncate -s " +
            std::to_string(c.farStart * 512 + 160 * kMiB) + " " + Quote(image) +
            " && dd if=" + Quote(s.image) + " of=" + Quote(image) +
            " bs=512 seek=" + std::to_string(sourceStart) + " conv=notrunc status=none");
        OpenedNtfs from(image, sourceStart, kSourceBytes / 512);
        from.processor.ReadControlStructures(0, nullptr);
        destStart = sourceStart + c.shift;
        destSectors = c.bytes / 512;
        NTFSProcessor to;
        to.SetPlacement(from.disk.disk.get(), 512, destStart, destSectors, nullptr, nullptr,
                        nullptr);
        // Without fitting the start stays where it was asked for, off the clusters' grid.
        if (to.Overlaps(from.processor) && !c.disableFitting && !c.windowFits) {
            to.AlignStartWith(from.processor, false);
        }
        to.CalculateParameters(options, &from.processor);
        to.Resize(from.processor);
        to.GetParameters(record);
        copyClusters = to.blockCount;
        // On one disk the data keeps its place in a window of the destination, unless the
        // start is off the clusters' grid and may not be fitted.
        const bool offGrid = c.disableFitting && c.shift % 8 != 0;
        EXPECT_EQ(to.keepEnd != 0, !offGrid);
        destStart = to.start;
        destSectors = to.size;
        copy = Extract(image, destStart, destSectors, box->File(name + "-copy.img"));
    } else {
        const std::string image = box->File(name + ".img");
        const uint64_t bytes = c.bytes != 0 ? c.bytes : kSourceBytes;
        TestSupport::ShellChecked("rm -f " + Quote(image) + " && truncate -s " +
                                  std::to_string(c.farStart * 512 + bytes) + " " + Quote(image));
        OpenedNtfs from(s.image);
        from.processor.ReadControlStructures(0, nullptr);
        // The source's disk fails and counts every write: none may reach it.
        Fdisk::DM::Testing::FailingDisk guard(from.disk.disk.get());
        guard.Fail(Fdisk::SimpleDisk::kWrite);
        const uint64_t volumeSectors = from.processor.size;
        from.processor.SetPlacement(&guard, 512, 0, from.processor.sectorCount, nullptr, nullptr,
                                    nullptr);
        from.processor.size = volumeSectors;
        Testing::ImageDisk disk(image);
        NTFSProcessor to;
        to.SetPlacement(disk.disk.get(), 512, c.farStart, bytes / 512, nullptr, nullptr, nullptr);
        to.CalculateParameters(options, &from.processor);
        to.Resize(from.processor);
        to.GetParameters(record);
        EXPECT_EQ(guard.GetFailures(), 0u) << "a write to the source was tried";
        copyClusters = to.blockCount;
        destStart = c.farStart;
        destSectors = to.size;
        copy = Extract(image, destStart, destSectors, box->File(name + "-copy.img"));
        TestSupport::Shell("rm -f " + Quote(image));
        EXPECT_EQ(Testing::Sha256Of(s.image), s.sha) << "the source was written";
    }
    ExpectClean(copy);
    // The hidden sectors are the volume's start, 0 once it passes 32 bits.
    {
        const std::string boot = TestSupport::ReadFile(copy).substr(0, 512);
        uint32_t hidden = 0;
        std::memcpy(&hidden, boot.data() + 0x1C, 4);
        EXPECT_EQ(hidden, destStart <= 0xFFFFFFFFu ? destStart : 0);
    }
    if (c.label != nullptr) {
        std::string read;
        TestSupport::Shell("ntfslabel " + Quote(copy) + " 2>/dev/null", &read);
        EXPECT_EQ(read, std::string(c.label) + "\n");
        EXPECT_EQ(std::memcmp(record.volumeLabel, options.VolumeLabel, 62), 0);
    }
    EXPECT_EQ(Manifest(copy, box->File("mnt")), s.manifest);
    // Index blocks renumbered for smaller clusters are found by ntfsls as by the mount.
    EXPECT_EQ(Listing(copy), s.listing);
    // The oracles' figures against the record the copy gives.
    const auto info = Testing::OracleFigures("ntfsinfo -m " + Quote(copy));
    EXPECT_EQ(info.at("Cluster Size"), record.blockSize * 512);
    const auto clusters = Testing::OracleFigures("ntfscluster -i " + Quote(copy));
    EXPECT_EQ(clusters.at("bytes per cluster"), record.blockSize * 512);
    EXPECT_EQ(clusters.at("clusters of free space"), record.freeBlocks);
    EXPECT_EQ(info.at("Volume Size in Clusters"), copyClusters);
    if (c.newCluster != 0) {
        EXPECT_EQ(record.blockSize * 512, c.newCluster);
    }
    {
        OpenedNtfs again(copy);
        EXPECT_EQ(Testing::AnalysisFailure(again.processor, 0), "");
        EXPECT_EQ(again.processor.fileCount, s.files);
        EXPECT_EQ(again.processor.directoryCount, s.directories);
        EXPECT_EQ(again.processor.fileBytes, s.bytes);
        EXPECT_EQ(again.processor.freeBlocks, record.freeBlocks);
    }
    // A volume of the smallest size has no free cluster: its file stays in its record.
    ExpectWritable(copy, box->File("mnt"), c.minimize ? 200 : 3000000);
}

// Sizes: the source is 48 MiB.
INSTANTIATE_TEST_SUITE_P(
    Copies, NtfsCopyTest,
    ::testing::Values(
        CopyCase{"larger", 4096, 0, 64 * kMiB, false, 0, false, 0, false, "Copied"},
        CopyCase{"smaller", 4096, 0, 40 * kMiB, false, 0, false, 0, false},
        CopyCase{"smallest", 4096, 0, 48 * kMiB, true, 0, false, 0, false},
        CopyCase{"half", 4096, 2048, 48 * kMiB, false, 0, false, 0, false},
        CopyCase{"eighth", 4096, 512, 56 * kMiB, false, 0, false, 0, false},
        CopyCase{"far", 4096, 0, 48 * kMiB, false, 0, false, (1ull << 32) + 2048, false},
        CopyCase{"small_clusters", 512, 0, 40 * kMiB, false, 0, false, 0, false},
        // 64 KiB clusters: index blocks smaller than a cluster count in sectors, at 4 KiB in
        // clusters.
        CopyCase{"large_clusters", 65536, 0, 56 * kMiB, false, 0, false, 0, false},
        CopyCase{"sixteenth", 65536, 4096, 48 * kMiB, false, 0, false, 0, false},
        CopyCase{"left", 4096, 0, 48 * kMiB, false, -20480, true, 0, false, "Moved left"},
        CopyCase{"right", 4096, 0, 48 * kMiB, false, 20480, true, 0, false},
        // Past sector 2^32, where the window's shift must leave the hidden sectors 0.
        CopyCase{"one_sector_far", 4096, 0, 48 * kMiB, false, 1, true, (1ull << 32) - 32768, false,
                 nullptr, true},
        CopyCase{"one_sector", 4096, 0, 48 * kMiB, false, 1, true, 0, false},
        CopyCase{"one_cluster_unfitted", 4096, 0, 48 * kMiB, false, 8, true, 0, true},
        CopyCase{"one_sector_unfitted", 4096, 0, 48 * kMiB, false, 1, true, 0, true},
        CopyCase{"grown", 4096, 0, 64 * kMiB, false, 0, true, 0, false},
        CopyCase{"shrunk", 4096, 0, 40 * kMiB, false, 0, true, 0, false}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// The failure text of a copy from `from` into `to` planned with `planned` as its source (none:
// a new volume), or "" when it goes through.
std::string CopyFailure(NTFSProcessor& to, NTFSProcessor& from, const FsOptions& options,
                        NTFSProcessor* planned) {
    try {
        to.CalculateParameters(options, planned);
        to.Resize(from);
    } catch (const Common::Error& e) {
        return TextOf(e);
    }
    return {};
}

TEST(NtfsCopyRefusalTest, RefusedBeforeAnyWrite) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    Testing::MakeNtfs(image, 16 * kMiB, 4096);
    const std::string sha = Testing::Sha256Of(image);
    const std::string target = box.File("target.img");
    TestSupport::ShellChecked("truncate -s 16M " + Quote(target));
    const std::string targetSha = Testing::Sha256Of(target);
    struct Case {
        const char* name;
        uint64_t sectors;
        uint8_t cluster;
        bool noSource;
        std::string error;
    };
    const Case cases[] = {
        {"too small", 2048, 0, false, "Resize impossible"},
        {"cluster size not a power of two", 32768, 3, false, "Resize impossible"},
        {"no source, too small for a new volume", 2048, 0, true, "Format impossible"},
        // 2^33 sectors of one-sector clusters: cluster numbers past 32 bits are refused,
        // never wrapped (the image is smaller; nothing is written).
        {"clusters past 32 bits", 1ull << 33, 1, false, "Resize impossible"},
    };
    for (const Case& c : cases) {
        OpenedNtfs from(image);
        from.processor.ReadControlStructures(0, nullptr);
        Testing::ImageDisk disk(target);
        NTFSProcessor to;
        to.SetPlacement(disk.disk.get(), 512, 0, c.sectors, nullptr, nullptr, nullptr);
        FsOptions options;
        options.BlockSize = c.cluster;
        const std::string error =
            CopyFailure(to, from.processor, options, c.noSource ? nullptr : &from.processor);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(Testing::Sha256Of(image), sha);
    EXPECT_EQ(Testing::Sha256Of(target), targetSha);
}

// A move over the volume's own sectors into too few of them, forwards and backwards, at its own
// and at larger clusters, is refused before anything is written: the disk image is byte for
// byte as it was.
TEST(NtfsCopyRefusalTest, MoveOverItselfIntoTooLittleSpaceWritesNothing) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    TestSupport::Sandbox box;
    const std::string volume = box.File("volume.img");
    Testing::MakeNtfs(volume, 16 * kMiB, 4096);
    const std::string image = box.File("disk.img");
    const uint64_t start = 65536;
    TestSupport::ShellChecked("truncate -s 64M " + Quote(image) + " && dd if=" + Quote(volume) +
                              " of=" + Quote(image) + " bs=512 seek=" + std::to_string(start) +
                              " conv=notrunc status=none");
    const std::string sha = Testing::Sha256Of(image);
    struct Case {
        const char* name;
        int64_t shift;
        uint8_t cluster;
    };
    const Case cases[] = {
        {"forwards", 4096, 0},
        {"backwards", -2048, 0},
        {"forwards, larger clusters", 4096, 16},
        {"backwards, larger clusters", -2048, 16},
    };
    for (const Case& c : cases) {
        OpenedNtfs from(image, start, 16 * kMiB / 512);
        from.processor.ReadControlStructures(0, nullptr);
        NTFSProcessor to;
        to.SetPlacement(from.disk.disk.get(), 512, static_cast<uint64_t>(start + c.shift), 4096,
                        nullptr, nullptr, nullptr);
        ASSERT_TRUE(to.Overlaps(from.processor)) << c.name;
        FsOptions options;
        options.BlockSize = c.cluster;
        const std::string error = CopyFailure(to, from.processor, options, &from.processor);
        EXPECT_NE(error.find("Resize impossible"), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(Testing::Sha256Of(image), sha);
}

// Compressed files at smaller clusters would need a compression unit no reader takes: such a
// copy is refused before anything is written. The same volume copies at its own cluster size (the
// table above, compressed files included).
TEST(NtfsCopyRefusalTest, CompressedFilesAreNotCopiedToSmallerClusters) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    Testing::MakeNtfsSource(image, 16 * kMiB, 4096, 20);
    const std::string sha = Testing::Sha256Of(image);
    const std::string target = box.File("target.img");
    TestSupport::ShellChecked("truncate -s 48M " + Quote(target));
    const std::string targetSha = Testing::Sha256Of(target);
    struct Case {
        const char* name;
        uint8_t cluster;
    };
    for (const Case& c : {Case{"half", 4}, Case{"eighth", 1}}) {
        OpenedNtfs from(image);
        from.processor.ReadControlStructures(0, nullptr);
        EXPECT_TRUE(from.processor.compressedData) << c.name;
        Testing::ImageDisk disk(target);
        // Every write fails and is counted: none may be tried.
        Fdisk::DM::Testing::FailingDisk failing(disk.disk.get());
        failing.Fail(Fdisk::SimpleDisk::kWrite);
        NTFSProcessor to;
        to.SetPlacement(&failing, 512, 0, 32 * kMiB / 512, nullptr, nullptr, nullptr);
        FsOptions options;
        options.BlockSize = c.cluster;
        const std::string error = CopyFailure(to, from.processor, options, &from.processor);
        EXPECT_NE(error.find("Resize impossible"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(failing.GetFailures(), 0u) << c.name;
    }
    EXPECT_EQ(Testing::Sha256Of(image), sha);
    EXPECT_EQ(Testing::Sha256Of(target), targetSha);
}

// A volume with bad clusters is not moved over itself: the copy would carry no record of
// them into clusters it overwrites.
TEST(NtfsCopyRefusalTest, OverlappingCopyWithBadClustersIsRefused) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    Testing::MakeNtfs(image, 16 * kMiB, 4096);
    TestSupport::ShellChecked("truncate -s 32M " + Quote(image));
    const std::string sha = Testing::Sha256Of(image);
    OpenedNtfs from(image, 0, 32768);
    from.processor.ReadControlStructures(0, nullptr);
    from.processor.badBlocks = 3;
    NTFSProcessor to;
    to.SetPlacement(from.disk.disk.get(), 512, 8192, 40960, nullptr, nullptr, nullptr);
    std::string error;
    try {
        to.CalculateParameters({}, &from.processor);
    } catch (const Common::Error& e) {
        error = TextOf(e);
    }
    EXPECT_NE(error.find("Unable to resize partition with bad blocks"), std::string::npos) << error;
    EXPECT_EQ(Testing::Sha256Of(image), sha);
    // On another disk the same volume is copied.
    const std::string other = box.File("other.img");
    TestSupport::ShellChecked("truncate -s 32M " + Quote(other));
    Testing::ImageDisk disk(other);
    NTFSProcessor copy;
    copy.SetPlacement(disk.disk.get(), 512, 0, 65536, nullptr, nullptr, nullptr);
    EXPECT_NO_THROW(copy.CalculateParameters({}, &from.processor));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

// A file of 180 runs whose runlist fits its record at 4 KiB clusters and outgrows it at 512
// bytes: the copy lays it out over an extension record from 24 up with an attribute list.
// Copies the volume of `image` into a fresh 56 MiB image at `cluster` sectors per cluster;
// false (with the error reported) when the copy fails.
bool CopyAtClusters(const std::string& image, const std::string& copy, uint8_t cluster,
                    PartitionParameters& record) {
    TestSupport::ShellChecked("rm -f " + Quote(copy) + " && truncate -s 56M " + Quote(copy));
    OpenedNtfs from(image);
    from.processor.ReadControlStructures(0, nullptr);
    Testing::ImageDisk disk(copy);
    NTFSProcessor to;
    to.SetPlacement(disk.disk.get(), 512, 0, 56 * kMiB / 512, nullptr, nullptr, nullptr);
    FsOptions options;
    options.BlockSize = cluster;
    try {
        to.CalculateParameters(options, &from.processor);
        to.Resize(from.processor);
    } catch (const Common::Error& error) {
        ADD_FAILURE() << TextOf(error);
        return false;
    }
    to.GetParameters(record);
    return true;
}

TEST(NtfsRebuildTest, FragmentedFileGetsAnAttributeListAtSmallerClusters) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("ntfsinfo");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    const std::string mount = box.File("mnt");
    Testing::MakeNtfs(image, 48 * kMiB, 4096);
    TestSupport::ShellChecked(
        "mkdir -p " + Quote(mount) + " && ntfs-3g " + Quote(image) + " " + Quote(mount) +
        " && cd " + Quote(mount) +
        " && for i in $(seq 1 360); do head -c 69632 /dev/zero > g$i; sync g$i; done"
        " && (head -c 60000000 /dev/zero > filler 2>/dev/null; true) && sync"
        " && for i in $(seq 1 2 360); do rm g$i; done && sync"
        " && head -c 12533760 /dev/urandom > fragmented.bin; sync; rm filler; cd / && umount " +
        Quote(mount));
    std::string runs;
    TestSupport::Shell("ntfsinfo -v -F /fragmented.bin " + Quote(image) + " 2>/dev/null", &runs);
    ASSERT_EQ(runs.find("$ATTRIBUTE_LIST"), std::string::npos) << "the source has a list already";
    ASSERT_NE(runs.find("Attribute length:\t 584"), std::string::npos)
        << "not fragmented as planned";
    const std::string sha = Testing::Sha256Of(image);
    const std::string before = TestSupport::ShellChecked(
        "mkdir -p " + Quote(mount) + " && ntfs-3g -o ro " + Quote(image) + " " + Quote(mount) +
        " && sha256sum " + Quote(mount + "/fragmented.bin") + " | cut -c1-64 && umount " +
        Quote(mount));

    const std::string copy = box.File("copy.img");
    PartitionParameters record;
    ASSERT_TRUE(CopyAtClusters(image, copy, 1, record));
    EXPECT_EQ(Testing::Sha256Of(image), sha);
    ExpectClean(copy);
    std::string info;
    TestSupport::Shell("ntfsinfo -v -F /fragmented.bin " + Quote(copy) + " 2>/dev/null", &info);
    EXPECT_NE(info.find("$ATTRIBUTE_LIST"), std::string::npos) << info.substr(0, 2000);
    // The base keeps $STANDARD_INFORMATION and the list; $DATA moved to an extension record
    // from 24 up.
    auto holders = [&](const std::string& type) {
        std::set<uint64_t> found;
        const std::string marker = type + " from mft record ";
        for (size_t at = info.find(marker); at != std::string::npos;
             at = info.find(marker, at + 1)) {
            found.insert(std::stoull(info.substr(at + marker.size())));
        }
        return found;
    };
    const std::set<uint64_t> base = holders("$STANDARD_INFORMATION (0x10)");
    const std::set<uint64_t> data = holders("$DATA (0x80)");
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(holders("$ATTRIBUTE_LIST (0x20)"), base);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.count(*base.begin()), 0u);
    EXPECT_GE(*data.begin(), 24u);
    const std::string after = TestSupport::ShellChecked(
        "mkdir -p " + Quote(mount) + " && ntfs-3g -o ro " + Quote(copy) + " " + Quote(mount) +
        " && sha256sum " + Quote(mount + "/fragmented.bin") + " | cut -c1-64 && umount " +
        Quote(mount));
    EXPECT_EQ(after, before);
    OpenedNtfs again(copy);
    EXPECT_EQ(Testing::AnalysisFailure(again.processor, 0), "");
    ExpectWritable(copy, mount, 3000000);
}

// The records holding each attribute type of a file, as ntfsinfo -v dumps them.
std::map<std::string, std::set<uint64_t>> Holders(const std::string& image,
                                                  const std::string& path) {
    std::string info;
    TestSupport::Shell("ntfsinfo -v -F " + path + " " + Quote(image) + " 2>/dev/null", &info);
    std::map<std::string, std::set<uint64_t>> found;
    const std::string marker = "Dumping attribute $";
    for (size_t at = info.find(marker); at != std::string::npos; at = info.find(marker, at + 1)) {
        const size_t type = at + marker.size() - 1;
        const size_t from = info.find(" from mft record ", type);
        if (from == std::string::npos) {
            break;
        }
        found[info.substr(type, info.find(' ', type) - type)].insert(
            std::stoull(info.substr(from + 17)));
    }
    return found;
}

// Whether ntfsinfo -v shows the file's attribute list non-resident.
bool ListNonResident(const std::string& image, const std::string& path) {
    std::string info;
    TestSupport::Shell("ntfsinfo -v -F " + path + " " + Quote(image) + " 2>/dev/null", &info);
    const size_t list = info.find("Dumping attribute $ATTRIBUTE_LIST");
    const size_t resident = info.find("Resident: ", list);
    const std::string no = "Resident: \t\t No";
    return list != std::string::npos && resident != std::string::npos &&
           info.compare(resident, no.size(), no) == 0;
}

// Files that ntfs-3g gave a non-resident attribute list, their $FILE_NAME in an extension
// record of its own and a second $DATA extent in another. At an eighth of the cluster size the
// runs of frag-g outgrow the base record: the file is rebuilt from its list into one record
// fewer (the $FILE_NAME joins the base), gives up the old list's cluster and the record it no
// longer needs. The runs of frag-h close up once the files between them are gone: nothing
// outgrows its record, and the list on disk only gets its starting VCNs scaled.
TEST(NtfsRebuildTest, FilesWithAttributeListsAtSmallerClusters) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("ntfsinfo");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    const std::string mount = box.File("mnt");
    Testing::MakeNtfs(image, 48 * kMiB, 4096);
    TestSupport::ShellChecked(
        "mkdir -p " + Quote(mount) + " && ntfs-3g " + Quote(image) + " " + Quote(mount) +
        WhileMounted(
            mount,
            "(cd " + Quote(mount) +
                " && for p in g h; do for i in $(seq 1 800); do head -c 8192 /dev/zero > $p$i;"
                " done; done && sync && (head -c 60000000 /dev/zero > filler 2>/dev/null; true)"
                " && sync && for i in $(seq 1 2 800); do rm g$i; done && sync"
                " && head -c 1966080 /dev/urandom > frag-g.bin && sync"
                " && for i in $(seq 1 2 800); do rm h$i; done && sync"
                " && head -c 3276800 /dev/urandom > frag-h.bin && sync && rm filler"
                " && for i in $(seq 2 2 800); do rm h$i; done)"));
    const auto source1 = Holders(image, "/frag-g.bin");
    const auto source2 = Holders(image, "/frag-h.bin");
    ASSERT_EQ(source1.count("$ATTRIBUTE_LIST"), 1u) << "ntfs-3g made no list";
    ASSERT_EQ(source1.at("$DATA").size(), 2u);
    ASSERT_EQ(source2.at("$DATA").size(), 2u);
    ASSERT_TRUE(ListNonResident(image, "/frag-g.bin"));
    ASSERT_TRUE(ListNonResident(image, "/frag-h.bin"));
    std::string listed;
    TestSupport::Shell("ntfsinfo -v -F /frag-h.bin " + Quote(image) + " 2>/dev/null", &listed);
    const std::string manifest = Manifest(image, mount);
    const std::string sha = Testing::Sha256Of(image);
    // The second extent's starting VCN in the source's clusters.
    const size_t vcnAt = listed.rfind("Starting VCN:\t");
    ASSERT_NE(vcnAt, std::string::npos);
    const uint64_t secondVcn = std::stoull(listed.substr(vcnAt + 14));
    ASSERT_GT(secondVcn, 0u);

    for (const uint8_t cluster : {uint8_t{1}, uint8_t{4}}) {
        SCOPED_TRACE(cluster);
        const std::string copy = box.File("copy.img");
        PartitionParameters record;
        ASSERT_TRUE(CopyAtClusters(image, copy, cluster, record));
        EXPECT_EQ(Testing::Sha256Of(image), sha);
        ExpectClean(copy);
        EXPECT_EQ(Manifest(copy, mount), manifest);
        const auto clusters = Testing::OracleFigures("ntfscluster -i " + Quote(copy));
        EXPECT_EQ(clusters.at("clusters of free space"), record.freeBlocks);
        OpenedNtfs again(copy);
        EXPECT_EQ(Testing::AnalysisFailure(again.processor, 0), "");
        EXPECT_EQ(again.processor.freeBlocks, record.freeBlocks);

        // frag-g: rebuilt with a list, in fewer records of its own, all from the source's.
        const auto rebuilt = Holders(copy, "/frag-g.bin");
        std::set<uint64_t> before;
        std::set<uint64_t> after;
        for (const auto& [type, records] : source1) {
            before.insert(records.begin(), records.end());
        }
        for (const auto& [type, records] : rebuilt) {
            after.insert(records.begin(), records.end());
        }
        ASSERT_EQ(rebuilt.count("$ATTRIBUTE_LIST"), 1u);
        EXPECT_EQ(rebuilt.at("$ATTRIBUTE_LIST"), rebuilt.at("$STANDARD_INFORMATION"));
        if (cluster == 1) {
            EXPECT_LT(after.size(), before.size());
            EXPECT_FALSE(ListNonResident(copy, "/frag-g.bin"));
        }
        EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
        // The record given up is free: ntfsinfo finds no file in it.
        for (const uint64_t n : before) {
            if (after.count(n) == 0) {
                std::string out;
                TestSupport::Shell("ntfsinfo -i " + std::to_string(n) + " " + Quote(copy) + " 2>&1",
                                   &out);
                EXPECT_EQ(out.find("Dumping Inode " + std::to_string(n)), std::string::npos)
                    << out.substr(0, 600);
            }
        }
        // frag-h: the same records; its second extent starts at the scaled VCN in the list
        // and in the extent itself.
        EXPECT_EQ(Holders(copy, "/frag-h.bin"), source2);
        std::string info;
        TestSupport::Shell("ntfsinfo -v -F /frag-h.bin " + Quote(copy) + " 2>/dev/null", &info);
        EXPECT_TRUE(ListNonResident(copy, "/frag-h.bin"));
        const uint64_t scaled = secondVcn * (8 / cluster);
        EXPECT_NE(info.find("Starting VCN:\t" + std::to_string(scaled) + " "), std::string::npos)
            << info.substr(0, 3000);
        EXPECT_NE(info.find("Lowest VCN\t\t " + std::to_string(scaled) + " "), std::string::npos);
        ExpectWritable(copy, mount, 3000000);
    }
}

// A fragmented file with two streams of 200-character names: its list (1024 bytes) cannot stay
// in the base record. Rebuilt at an eighth of the cluster size, the list goes to clusters of its
// own again: the first of the old list's eight (now 512-byte) clusters, the others given up.
TEST(NtfsRebuildTest, ListThatCannotStayInTheBaseRecord) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("ntfsinfo");
    CORVALEN_REQUIRE_TOOL("setfattr");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    const std::string mount = box.File("mnt");
    Testing::MakeNtfs(image, 48 * kMiB, 4096);
    TestSupport::ShellChecked(
        "mkdir -p " + Quote(mount) + " && ntfs-3g -o streams_interface=xattr " + Quote(image) +
        " " + Quote(mount) +
        WhileMounted(
            mount, "(cd " + Quote(mount) +
                       " && for i in $(seq 1 800); do head -c 8192 /dev/zero > g$i; done && sync"
                       " && (head -c 60000000 /dev/zero > filler 2>/dev/null; true) && sync"
                       " && for i in $(seq 1 2 800); do rm g$i; done && sync"
                       " && head -c 1966080 /dev/urandom > named.bin && sync && rm filler"
                       " && for s in a b; do setfattr -n \"user.$(printf \"$s%.0s\" $(seq 1 200))\""
                       " -v \"stream $s\" named.bin; done)"));
    ASSERT_TRUE(ListNonResident(image, "/named.bin"));
    const auto source = Holders(image, "/named.bin");
    const std::string manifest = Manifest(image, mount);
    const std::string copy = box.File("copy.img");
    PartitionParameters record;
    ASSERT_TRUE(CopyAtClusters(image, copy, 1, record));
    ExpectClean(copy);
    EXPECT_EQ(Manifest(copy, mount), manifest);
    EXPECT_NE(Holders(copy, "/named.bin"), source) << "not rebuilt";
    EXPECT_TRUE(ListNonResident(copy, "/named.bin"));
    const auto clusters = Testing::OracleFigures("ntfscluster -i " + Quote(copy));
    EXPECT_EQ(clusters.at("clusters of free space"), record.freeBlocks);
    OpenedNtfs again(copy);
    EXPECT_EQ(Testing::AnalysisFailure(again.processor, 0), "");
    ExpectWritable(copy, mount, 3000000);
}

// The $MFT in 183 runs of one cluster, far enough apart that each run's LCN delta takes a byte
// more at an eighth of the cluster size: record 0's runlist no longer fits, and the copy makes
// record 15 the extension that holds the rest of the $MFT's $DATA, with an attribute list in
// record 0. Every record is still found: the same files, a clean volume, a writable one.
TEST(NtfsRebuildTest, FragmentedMftTakesRecord15) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("ntfsinfo");
    CORVALEN_REQUIRE_TOOL("python3");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    const std::string mount = box.File("mnt");
    Testing::MakeNtfs(image, 48 * kMiB, 4096);
    // 64 KiB files with a 4 KiB one after each, removed afterwards: one-cluster holes 16 used
    // clusters apart; 700 empty files grow the $MFT to 291 clusters.
    TestSupport::ShellChecked(
        "mkdir -p " + Quote(mount) + " && ntfs-3g " + Quote(image) + " " + Quote(mount) +
        WhileMounted(mount, "(cd " + Quote(mount) +
                                " && for i in $(seq 1 200); do head -c 65536 /dev/urandom > d$i;"
                                " head -c 4096 /dev/zero > h$i; done"
                                " && for i in $(seq 1 700); do : > e$i; done && sync && rm h*)"));
    const auto before = Testing::DumpedRuns(image, "-i 0", 0x80);
    ASSERT_EQ(before.size(), 1u) << "ntfs-3g did not grow the $MFT in place";
    // 180 of its clusters after records 0-15 become runs of their own, 16 used clusters apart.
    ASSERT_EQ(Testing::RearrangeImage(image, "scatter-mft 180 16"), 182u);
    // The fixture itself is sound: ntfsfix, the runs, every file listed.
    ExpectClean(image);
    const auto scattered = Testing::DumpedRuns(image, "-i 0", 0x80);
    ASSERT_EQ(scattered.size(), 182u);
    EXPECT_EQ(scattered.back().vcn + scattered.back().length, before[0].length);
    std::string info;
    TestSupport::Shell("ntfsinfo -v -i 0 " + Quote(image) + " 2>/dev/null", &info);
    ASSERT_EQ(info.find("$ATTRIBUTE_LIST"), std::string::npos);
    const std::string manifest = Manifest(image, mount);
    ASSERT_NE(manifest.find("./e700 f 0 1"), std::string::npos) << manifest.substr(0, 500);
    const std::string listing = Listing(image);
    const std::string sha = Testing::Sha256Of(image);

    const std::string copy = box.File("copy.img");
    PartitionParameters record;
    ASSERT_TRUE(CopyAtClusters(image, copy, 1, record));
    EXPECT_EQ(Testing::Sha256Of(image), sha);
    ExpectClean(copy);
    TestSupport::Shell("ntfsinfo -v -i 0 " + Quote(copy) + " 2>/dev/null", &info);
    EXPECT_NE(info.find("Dumping attribute $ATTRIBUTE_LIST (0x20) from mft record 0 "),
              std::string::npos)
        << info.substr(0, 3000);
    EXPECT_NE(info.find("Dumping attribute $DATA (0x80) from mft record 0 "), std::string::npos);
    EXPECT_NE(info.find("Dumping attribute $DATA (0x80) from mft record 15 "), std::string::npos);
    // Record 15 on disk: in use, an extension of record 0 (sequence 1), and its $DATA goes on
    // where record 0's ends, at least past the clusters of records 0-15.
    const auto runs = Testing::DumpedRuns(copy, "-i 0", 0x80);
    ASSERT_GE(runs.size(), 182u);
    ASSERT_GE(runs[0].length, 32u);
    EXPECT_EQ(runs.back().vcn + runs.back().length, before[0].length * 8);
    // ntfsinfo opens no extension record on its own (-i 15 answers "Error loading node"); its
    // $DATA shows in record 0's dump.
    const size_t fifteen = info.find("Dumping attribute $DATA (0x80) from mft record 15 ");
    const std::string lowest = "Lowest VCN\t\t ";
    const size_t at = info.find(lowest, fifteen);
    ASSERT_NE(at, std::string::npos) << info.substr(0, 3000);
    EXPECT_GE(std::stoull(info.substr(at + lowest.size())), 32u);
    const std::vector<uint8_t> bytes =
        Testing::ReadBytes(copy, runs[0].lcn * 512 + 15 * 1024, 1024);
    ASSERT_EQ(std::memcmp(bytes.data(), "FILE", 4), 0);
    uint64_t base = 0;
    std::memcpy(&base, bytes.data() + 0x20, 8);
    EXPECT_EQ(base, uint64_t{1} << 48);
    EXPECT_EQ(bytes[0x16] & 1, 1);

    EXPECT_EQ(Manifest(copy, mount), manifest);
    EXPECT_EQ(Listing(copy), listing);
    const auto clusters = Testing::OracleFigures("ntfscluster -i " + Quote(copy));
    EXPECT_EQ(clusters.at("clusters of free space"), record.freeBlocks);
    OpenedNtfs again(copy);
    EXPECT_EQ(Testing::AnalysisFailure(again.processor, 0), "");
    ExpectWritable(copy, mount, 3000000);
}

// The layout of the first NTFS versions: the backup boot sector in the middle cluster, marked
// in $Bitmap and owned by no file, and $MFTMirr elsewhere. The analysis does not count it as a
// lost cluster, the stored record keeps it (and the file system's size then has no extra
// sector), a re-analysis from the record insists on its bit, the boot sector update writes the
// middle copy, and a copy gets today's layout with the backup at the end.
TEST(NtfsOldLayoutTest, MiddleBootSectorIsKeptAndTheCopyGetsTheNewLayout) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("python3");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    const std::string mount = box.File("mnt");
    Testing::MakeNtfs(image, 16 * kMiB, 4096);
    TestSupport::ShellChecked(
        "mkdir -p " + Quote(mount) + " && ntfs-3g " + Quote(image) + " " + Quote(mount) +
        WhileMounted(mount, "head -c 3000000 /dev/urandom > " + Quote(mount + "/a.bin") +
                                " && mkdir " + Quote(mount + "/d") + " && echo b > " +
                                Quote(mount + "/d/b.txt")));
    const uint64_t middle = Testing::RearrangeImage(image, "old-layout");
    ASSERT_GT(middle, 0u);
    // The fixture is sound: ntfsfix accepts it and $MFTMirr is elsewhere.
    ExpectClean(image);
    const auto info = Testing::OracleFigures("ntfsinfo -m " + Quote(image));
    ASSERT_NE(info.at("LCN of Data Attribute for File_MFTMirr"), middle);
    const std::string manifest = Manifest(image, mount);

    RegisterNTFSProcessor();
    PartitionParameters record;
    {
        Testing::ImageDisk disk(image);
        record = disk.Record();
        record.candidateTypes = 1 << 7;
        const Common::Error error = CheckFileSystem(record);
        ASSERT_FALSE(error) << TextOf(error);
    }
    EXPECT_EQ(record.midBackupBoot, 1);
    EXPECT_EQ(record.fsFlags & 0x08, 0u);
    EXPECT_EQ(record.fsSize, 4095u * 8);
    {
        OpenedNtfs opened(image);
        ASSERT_EQ(Testing::AnalysisFailure(opened.processor, 0), "");
        EXPECT_TRUE(opened.processor.midBackupBoot);
        EXPECT_FALSE(opened.processor.clusterBitmap.Test(static_cast<uint32_t>(middle)));
        // Free: the clusters of the 4095 whose $Bitmap bit is clear, the middle one used.
        std::istringstream in(TestSupport::ShellChecked(
            "ntfscat " + Quote(image) + " '$Bitmap' | head -c 512 | od -An -v -tu1"));
        uint64_t used = 0;
        unsigned byte = 0;
        for (unsigned n = 0; in >> byte; ++n) {
            used += static_cast<uint64_t>(__builtin_popcount(n < 511 ? byte : byte & 0x7F));
        }
        EXPECT_EQ(opened.processor.freeBlocks, 4095 - used);
    }
    {
        OpenedNtfs stored(image);
        EXPECT_NO_THROW(stored.processor.ReadControlStructures(0, &record));
        EXPECT_TRUE(stored.processor.midBackupBoot);
        EXPECT_FALSE(stored.processor.clusterBitmap.Test(static_cast<uint32_t>(middle)));
        // The boot sector update writes the middle copy and leaves the last sector alone.
        const std::vector<uint8_t> last = Testing::ReadBytes(image, 16 * kMiB - 512, 512);
        Testing::WriteBytes(image, middle * 4096, "XXXX", 4);
        FsOptions options;
        options.DoNotFixGeometry = true;
        stored.processor.UpdateBootSector(options);
        EXPECT_EQ(Testing::ReadBytes(image, middle * 4096, 512), Testing::ReadBytes(image, 0, 512));
        EXPECT_EQ(Testing::ReadBytes(image, 16 * kMiB - 512, 512), last);
    }

    const std::string copy = box.File("copy.img");
    PartitionParameters copied;
    ASSERT_TRUE(CopyAtClusters(image, copy, 8, copied));
    EXPECT_EQ(copied.midBackupBoot, 0);
    ExpectClean(copy);
    EXPECT_EQ(Manifest(copy, mount), manifest);
    OpenedNtfs again(copy);
    EXPECT_EQ(Testing::AnalysisFailure(again.processor, 0), "");
    EXPECT_FALSE(again.processor.midBackupBoot);
    EXPECT_EQ(again.processor.flags & 0x08, 0u);

    // A re-analysis from the record when the middle cluster's bit is gone is refused.
    const uint64_t at = Testing::DumpedRuns(image, "-i 6", 0x80)[0].lcn * 4096 + middle / 8;
    const uint8_t byte = Testing::ReadBytes(image, at, 1)[0] & ~(1u << (middle % 8));
    Testing::WriteBytes(image, at, &byte, 1);
    OpenedNtfs cleared(image);
    try {
        cleared.processor.ReadControlStructures(0, &record);
        ADD_FAILURE() << "the missing bit went unnoticed";
    } catch (const Common::Error& error) {
        EXPECT_NE(TextOf(error), "");
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

// The entries: the check of the source, the smallest size CalculateCopyParameters gives, and
// CopyPartition into a partition of that size on another image.
TEST(NtfsCopyEntryTest, CopyPartitionToTheSmallestSize) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("ntfsfix");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    Testing::MakeNtfsSource(image, kSourceBytes, 4096, 300);
    const std::string manifest = Manifest(image, box.File("mnt"));
    const std::string sha = Testing::Sha256Of(image);
    RegisterNTFSProcessor();
    Testing::ImageDisk from(image);
    PartitionParameters source = from.Record();
    source.candidateTypes = 1 << 7;
    Common::Error error = CheckFileSystem(source);
    ASSERT_FALSE(error) << TextOf(error);

    const std::string target = box.File("target.img");
    TestSupport::ShellChecked("truncate -s 48M " + Quote(target));
    Testing::ImageDisk to(target);
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = 7;
    options.MinimizeSize = true;
    error = CalculateCopyParameters(destination, source, options);
    ASSERT_FALSE(error) << TextOf(error);
    const uint64_t smallest = destination.fsSize;
    ASSERT_GT(smallest, 0u);
    ASSERT_LT(smallest, kSourceBytes / 512);

    destination = to.Record();
    destination.sectorCount = smallest;
    uint8_t damaged = 0;
    options.MinimizeSize = false;
    error = CopyPartition(destination, source, options, &damaged);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(Testing::Sha256Of(image), sha);
    const std::string copy = Extract(target, 0, destination.sectorCount, box.File("copy.img"));
    ExpectClean(copy);
    EXPECT_EQ(Manifest(copy, box.File("mnt")), manifest);
    const auto clusters = Testing::OracleFigures("ntfscluster -i " + Quote(copy));
    EXPECT_EQ(clusters.at("clusters of free space"), destination.freeBlocks);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

// A write error in a move over the volume's own sectors after data has moved: the copy fails,
// and the job says that the partition is damaged; a failure at the first write leaves it sound.
TEST(NtfsCopyEntryTest, WriteErrorInAnOverlappingMoveMarksTheDamage) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfscp");
    TestSupport::Sandbox box;
    const std::string volume = box.File("volume.img");
    Testing::MakeNtfs(volume, 16 * kMiB, 4096);
    TestSupport::ShellChecked("head -c 3000000 /dev/urandom > " + Quote(box.File("data")) +
                              " && ntfscp -q " + Quote(volume) + " " + Quote(box.File("data")) +
                              " data.bin");
    RegisterNTFSProcessor();
    struct Case {
        const char* name;
        uint64_t failFrom;  // relative to the destination's start
        uint8_t damaged;
    };
    // The first write moves all data at once: failing it writes nothing. The alternate boot
    // sector is written after the data has moved.
    for (const Case& c :
         {Case{"first write", 0, 0}, Case{"alternate boot sector", 16 * kMiB / 512 - 1, 1}}) {
        const std::string image = box.File("disk.img");
        TestSupport::ShellChecked("rm -f " + Quote(image) + " && truncate -s 64M " + Quote(image) +
                                  " && dd if=" + Quote(volume) + " of=" + Quote(image) +
                                  " bs=512 seek=40960 conv=notrunc status=none");
        Testing::ImageDisk disk(image);
        Fdisk::DM::Testing::FailingDisk failing(disk.disk.get());
        PartitionParameters source = disk.Record();
        source.disk = &failing;
        source.start = 40960;
        source.sectorCount = 16 * kMiB / 512;
        source.candidateTypes = 1 << 7;
        Common::Error error = CheckFileSystem(source);
        ASSERT_FALSE(error) << TextOf(error);
        PartitionParameters destination = disk.Record();
        destination.disk = &failing;
        destination.start = 40960 - 8192;
        destination.sectorCount = 16 * kMiB / 512;
        // Everything from the failing sector on, in the destination's range.
        failing.Fail(Fdisk::SimpleDisk::kWrite, destination.start + c.failFrom);
        FsOptions options;
        options.FS = 7;
        uint8_t damaged = 0;
        error = CopyPartition(destination, source, options, &damaged);
        EXPECT_TRUE(error) << c.name;
        EXPECT_EQ(damaged, c.damaged) << c.name;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
