// The analysis of source volumes that mkntfs made and ntfs-3g filled (the fixture script): the
// counts equal what the mounted volume showed, the cluster and MFT figures what ntfscluster and
// ntfsinfo say, the used-cluster bitmap what $Bitmap holds less the system streams, and the
// image is never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "resizer/base/bitmap.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/testing/ntfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::AnalysisFailure;
using Testing::OpenedNtfs;

// One prepared image with its cluster size in bytes and the figures, by name, that the analysis
// must reproduce.
struct Source {
    std::string image;
    uint32_t cluster;
    std::map<std::string, uint64_t> counts;
};

// The parameter is the cluster size in bytes. The sandbox and the images in it are shared by the
// suite's tests, which therefore must leave an image as they found it; several compare its hash
// before and after.
class NtfsCheckTest : public ::testing::TestWithParam<uint32_t> {
protected:
    static void SetUpTestSuite() { box = new TestSupport::Sandbox(); }
    static void TearDownTestSuite() {
        delete box;
        box = nullptr;
        // The entries name images inside the deleted sandbox, so they must go with it.
        sources.clear();
    }
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("ntfscluster");
    }
    // The source of the test's cluster size, made on first use: under CTest every test runs in
    // a process of its own and needs only its one image.
    const Source& source() {
        const uint32_t cluster = GetParam();
        if (sources.count(cluster) == 0) {
            Source made;
            made.cluster = cluster;
            made.image = box->File("source-" + std::to_string(cluster) + ".img");
            made.counts = Testing::MakeNtfsSource(made.image, 48ull << 20, cluster,
                                                  cluster == 4096 ? 2000 : 400);
            // Stored after the image is complete, so a throw while it is being made leaves no
            // half-made entry to be reused.
            sources[cluster] = made;
        }
        return sources.at(cluster);
    }

    static TestSupport::Sandbox* box;
    static std::map<uint32_t, Source> sources;
};
TestSupport::Sandbox* NtfsCheckTest::box = nullptr;
std::map<uint32_t, Source> NtfsCheckTest::sources;

TEST_P(NtfsCheckTest, CountsEqualTheMountedVolumeAndTheOracles) {
    const Source& s = source();
    // Hashed before the processor opens the image, so that a write at any point from opening to
    // the last check shows.
    const std::string before = Testing::Sha256Of(s.image);
    OpenedNtfs opened(s.image);
    NTFSProcessor& p = opened.processor;
    // Level 0 is the full analysis. The other tests also use 1, the quick level, and 2, which
    // leaves swap files out of the bitmap.
    ASSERT_EQ(AnalysisFailure(p, 0), "");
    EXPECT_EQ(p.fileCount, s.counts.at("files"));
    EXPECT_EQ(p.directoryCount, s.counts.at("directories"));
    EXPECT_EQ(p.extraNameCount, s.counts.at("extranames"));
    EXPECT_EQ(p.fileBytes, s.counts.at("bytes"));
    auto cluster = Testing::OracleFigures("ntfscluster -i " + Testing::Quote(s.image));
    auto info = Testing::OracleFigures("ntfsinfo -m " + Testing::Quote(s.image));
    EXPECT_EQ(p.blockCount, info.at("Volume Size in Clusters"));
    EXPECT_EQ(p.recordSectors * 512, info.at("MFT Record Size"));
    EXPECT_EQ(p.mftLcn, info.at("LCN of Data Attribute for FILE_MFT"));
    EXPECT_EQ(p.mftMirrLcn, info.at("LCN of Data Attribute for File_MFTMirr"));
    EXPECT_EQ(p.mirrRecordCount, info.at("FILE_MFTMirr Size"));
    // The processor counts free clusters while ntfscluster reports bytes here, hence the
    // multiplication.
    EXPECT_EQ(p.freeBlocks * s.cluster, cluster.at("bytes of free space"));
    EXPECT_EQ(p.recordCount, cluster.at("initialized mft records"));
    // Attribute 0xB0 of record 0 is the $MFT's own bitmap, one bit for each record, so its set
    // bits are the records in use.
    EXPECT_EQ(p.recordCount - p.freeRecordCount, Testing::SetBitsOf(s.image, "-a 0xb0 -i 0"));
    EXPECT_EQ(p.flags & 0x08, 0u);
    EXPECT_EQ(Testing::Sha256Of(s.image), before);
}

TEST_P(NtfsCheckTest, EntryPointStoresTheAnalysis) {
    const Source& s = source();
    const std::string before = Testing::Sha256Of(s.image);
    // CheckFileSystem gets its processor through the registry, so the registration must come
    // first.
    RegisterNTFSProcessor();
    Testing::ImageDisk disk(s.image);
    PartitionParameters record = disk.Record();
    // Bit 7 stands for type 7, the value expected in fsType below, so NTFS is the one candidate
    // offered.
    record.candidateTypes = 1 << 7;
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << Testing::TextOf(error);
    EXPECT_EQ(record.fsType, 7);
    EXPECT_EQ(record.valid, 1);
    EXPECT_EQ(record.fileCount, s.counts.at("files"));
    EXPECT_EQ(record.HardLinkCount, s.counts.at("extranames"));
    // The record holds the cluster size in sectors: 4096 / 512 = 8.
    EXPECT_EQ(record.blockSize, s.cluster / 512);
    EXPECT_EQ(Testing::Sha256Of(s.image), before);
}

// The runs of the system streams whose content a copy writes anew, as ntfsinfo dumps them.
std::vector<Testing::DumpedRun> SystemRuns(const std::string& image) {
    std::vector<Testing::DumpedRun> runs = Testing::DumpedRuns(image, "-i 0", 0xB0);
    for (const uint32_t record : {2u, 6u}) {
        for (const auto& run : Testing::DumpedRuns(image, "-i " + std::to_string(record), 0x80)) {
            runs.push_back(run);
        }
    }
    return runs;
}

TEST_P(NtfsCheckTest, BitmapIsTheOnDiskBitmapLessTheSystemStreams) {
    const Source& s = source();
    const std::string bits = s.image + ".bitmap";
    TestSupport::ShellChecked("ntfscat " + Testing::Quote(s.image) + " '$Bitmap' > " +
                              Testing::Quote(bits));
    const std::string disk = TestSupport::ReadFile(bits);
    std::vector<Testing::DumpedRun> system = SystemRuns(s.image);
    // Three streams with at least one run each; a dump that failed to parse would otherwise leave
    // nothing to subtract.
    ASSERT_GE(system.size(), 3u);

    OpenedNtfs quick(s.image);
    ASSERT_EQ(AnalysisFailure(quick.processor, 1), "");
    OpenedNtfs full(s.image);
    ASSERT_EQ(AnalysisFailure(full.processor, 0), "");
    Bitmap quickBits;
    quick.processor.GetBitmap(quickBits);
    Bitmap used;
    full.processor.GetBitmap(used);
    // The stream may be longer than the volume needs, as its size is rounded up, but a shorter one
    // would be read past its end below.
    ASSERT_GE(disk.size() * 8, full.processor.blockCount);
    Bitmap expected;
    expected.Resize(static_cast<uint32_t>(full.processor.blockCount));
    for (uint32_t c = 0; c < full.processor.blockCount; ++c) {
        // The lowest bit of a byte is its first cluster: cluster 10 is bit 2 of byte 1.
        expected.Set(c, (static_cast<uint8_t>(disk[c / 8]) >> (c % 8) & 1) != 0);
    }
    uint64_t systemClusters = 0;
    // Must run before the system streams are cleared from expected, because the quick level still
    // has them in its bitmap.
    for (uint32_t c = 0; c < full.processor.blockCount; ++c) {
        ASSERT_EQ(quickBits.Test(c), expected.Test(c)) << "quick level, cluster " << c;
    }
    for (const auto& run : system) {
        // A sparse run has LCN -1 and would turn into a huge cluster number in the cast. The count
        // by VCN further down also relies on there being no holes.
        ASSERT_GE(run.lcn, 0);
        expected.SetRange(static_cast<uint32_t>(run.lcn),
                          static_cast<uint32_t>(run.lcn + run.length), false);
        systemClusters += run.length;
    }
    for (uint32_t c = 0; c < full.processor.blockCount; ++c) {
        ASSERT_EQ(used.Test(c), expected.Test(c)) << "cluster " << c;
    }
    const uint64_t inUse = full.processor.blockCount - full.processor.freeBlocks;
    EXPECT_EQ(full.processor.reqClusters[0], inUse - systemClusters);
    // The quick level counts every used cluster less the system streams, at cluster size i
    // counting the distinct clusters of 2^i times the size that each stream's VCNs touch.
    for (uint32_t i = 0; i < 8; ++i) {
        uint64_t units = 0;
        for (const auto& runs : {Testing::DumpedRuns(s.image, "-i 0", 0xB0),
                                 Testing::DumpedRuns(s.image, "-i 2", 0x80),
                                 Testing::DumpedRuns(s.image, "-i 6", 0x80)}) {
            // The set spans all runs of one stream, so a larger cluster shared by two runs counts
            // once. A run of VCNs 3 and 4 touches units 1 and 2 at i = 1, but just unit 0 at i =
            // 3.
            std::set<uint64_t> touched;
            for (const auto& run : runs) {
                for (uint64_t v = run.vcn; v < run.vcn + run.length; ++v) {
                    touched.insert(v >> i);
                }
            }
            units += touched.size();
        }
        // inUse stays in the source's own clusters at every i; what is subtracted shrinks as the
        // units grow.
        EXPECT_EQ(quick.processor.reqClusters[i], inUse - units) << i;
    }
}

// What the full level should count at cluster size i: over every non-resident extent but those
// of the system streams, the distinct clusters of 2^i times the size that its allocated VCNs
// touch, from ntfsinfo's dump of every record in use.
std::array<uint64_t, 8> FullLevelCounts(NTFSProcessor& p, const std::string& image) {
    std::string numbers;
    for (uint32_t n = p.recordBitmap.FindSet(0); n != Bitmap::kNone;
         n = p.recordBitmap.FindSet(n + 1)) {
        numbers += " " + std::to_string(n);
    }
    // An extension record answers nothing of its own: its base's dump shows its extents.
    std::string dump;
    TestSupport::Shell("for n in" + numbers + "; do ntfsinfo -v -i $n " + Testing::Quote(image) +
                           " 2>/dev/null; done",
                       &dump);
    std::array<uint64_t, 8> expected = {};
    std::istringstream in(dump);
    std::string line;
    uint64_t inode = 0;
    uint32_t type = 0;
    bool inRuns = false;
    // For each cluster size, the last larger cluster counted in the current extent.
    uint64_t last[8];
    while (std::getline(in, line)) {
        if (line.rfind("Dumping Inode ", 0) == 0) {
            inode = std::stoull(line.substr(14));
            inRuns = false;
        } else if (line.rfind("Dumping attribute ", 0) == 0) {
            // Skipping just the parenthesis leaves text such as "0x80)", which stoul reads in base
            // 16 up to the closing one.
            type =
                static_cast<uint32_t>(std::stoul(line.substr(line.find("(0x") + 1), nullptr, 16));
            inRuns = false;
        } else if (line.find("Runlist:") != std::string::npos) {
            const bool system =
                (inode == 0 && type == 0xB0) || ((inode == 2 || inode == 6) && type == 0x80);
            inRuns = !system;
            // UINT64_MAX matches no cluster, so the first run of an extent is counted whole, even
            // where it shares a larger cluster with the extent before it.
            std::fill(std::begin(last), std::end(last), UINT64_MAX);
        } else if (inRuns) {
            std::istringstream fields(line);
            std::string vcn, lcn, length;
            if (!(fields >> vcn >> lcn >> length) || vcn.rfind("0x", 0) != 0) {
                inRuns = false;
                continue;
            }
            // A hole takes no clusters. last is kept across it: at i = 3, runs at VCNs 0 to 2 and
            // 5 to 6 around a hole fall in the same larger cluster and count once.
            if (lcn == "<HOLE>" || lcn == "<RL_NOT_MAPPED>") {
                continue;
            }
            const uint64_t from = std::stoull(vcn, nullptr, 16);
            const uint64_t end = from + std::stoull(length, nullptr, 16);
            for (uint32_t i = 0; i < 8; ++i) {
                const uint64_t first = from >> i;
                const uint64_t final = (end - 1) >> i;
                // The cluster that the previous run ended in is not counted again. At i = 1, VCNs
                // 3 to 6 touch units 1 to 3 and add 3; a following run of VCN 7 alone starts in
                // unit 3 and adds 1 - 1 = 0.
                expected[i] += final - first + 1 - (first == last[i] ? 1 : 0);
                last[i] = final;
            }
        }
    }
    return expected;
}

TEST_P(NtfsCheckTest, FullLevelCountsEveryExtentAtEachClusterSize) {
    const Source& s = source();
    OpenedNtfs full(s.image);
    NTFSProcessor& p = full.processor;
    ASSERT_EQ(AnalysisFailure(p, 0), "");
    const auto expected = FullLevelCounts(p, s.image);
    // An empty dump would give zeros throughout, so this makes sure there was something to count.
    ASSERT_GT(expected[0], 0u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(p.reqClusters[i], expected[i]) << i;
    }
}

TEST_P(NtfsCheckTest, SwapFilesKeepTheirCountButLeaveTheBitmap) {
    const Source& s = source();
    OpenedNtfs plain(s.image);
    ASSERT_EQ(AnalysisFailure(plain.processor, 0), "");
    OpenedNtfs swap(s.image);
    ASSERT_EQ(AnalysisFailure(swap.processor, 2), "");
    // A length of 40 clusters and 1000 bytes, rounded up to whole clusters, and 24 clusters more.
    // At 4096 bytes that is 41 + 24 = 65; at 512 the 1000 bytes take two clusters, so it is 42 +
    // 24 = 66.
    const uint64_t clusters = (s.cluster * 40ull + 1000 + s.cluster - 1) / s.cluster + 24;
    EXPECT_EQ(plain.processor.clusterBitmap.CountSet(0, Bitmap::kNone) -
                  swap.processor.clusterBitmap.CountSet(0, Bitmap::kNone),
              clusters);
    // The omitted clusters still count towards what a copy needs, at every cluster size.
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(swap.processor.reqClusters[i], plain.processor.reqClusters[i]) << i;
    }
}

// The runs of the file's attribute of the type (its $I30 index allocation for 0xA0) decode as
// ntfsinfo dumps them, and survive being encoded again; answers how many ntfsinfo dumps.
size_t ExpectRunsAsDumped(NTFSProcessor& p, const std::string& image, const std::string& path,
                          uint32_t type) {
    std::string number;
    TestSupport::Shell("ntfsinfo -F " + Testing::Quote(path) + " " + Testing::Quote(image) +
                           " 2>/dev/null | sed -n 's/^Dumping Inode \\([0-9]*\\).*/\\1/p'",
                       &number);
    EXPECT_FALSE(number.empty()) << path;
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // above and the function left by hand, before stoul would throw on the empty text.
    if (number.empty()) {
        return 0;
    }
    const auto dumped = Testing::DumpedRuns(image, "-F " + Testing::Quote(path), type);
    EXPECT_FALSE(dumped.empty()) << path;
    FileRecord record(p);
    record.Read(static_cast<uint32_t>(std::stoul(number)));
    // A file's runs may be spread over extents in several FILE records; the attribute list is what
    // lets ForEachExtent reach them all.
    AttributeList list(p);
    list.Open(record);
    std::vector<Testing::DumpedRun> decoded;
    RunlistWriter writer;
    ForEachExtent(list, type, type == 0xA0 ? u"$I30" : nullptr, type == 0xA0 ? 4 : 0,
                  [&](uint8_t* extent) {
                      RunlistReader reader(p.blockCount, extent);
                      // The runs store lengths but no VCNs, so each extent's numbering starts at
                      // its own lowest VCN and advances by the length of each run, holes included.
                      uint64_t vcn = attribute::LowestVcn(extent);
                      uint32_t lcn = 0;
                      uint32_t length = 0;
                      while (reader.Next(lcn, length)) {
                          // A hole becomes -1, as in the parsed dump, so the two vectors can be
                          // compared directly.
                          decoded.push_back({vcn, lcn == kSparseLcn ? -1 : int64_t{lcn}, length});
                          // One writer takes the runs of all the extents, which joins them into a
                          // single list starting at VCN 0.
                          writer.Add(lcn, length);
                          vcn += length;
                      }
                      return true;
                  });
    EXPECT_EQ(decoded, dumped) << path;
    // Encoded again and decoded: the same runs, neighbours merged.
    std::vector<uint8_t> attribute(64 + writer.Size(), 0);
    const uint32_t length = static_cast<uint32_t>(attribute.size());
    std::memcpy(&attribute[4], &length, 4);
    attribute[8] = 1;
    attribute[32] = 64;
    std::memcpy(attribute.data() + 64, writer.Data(), writer.Size());
    RunlistReader again(p.blockCount, attribute.data());
    uint64_t vcn = 0;
    uint32_t lcn = 0;
    uint32_t runLength = 0;
    size_t i = 0;
    while (again.Next(lcn, runLength)) {
        // Checked before decoded[i] is used, since the list read back could hold more runs than
        // went in.
        if (i >= decoded.size()) {
            ADD_FAILURE() << path << ": more runs than decoded";
            break;
        }
        EXPECT_EQ(vcn, decoded[i].vcn) << path;
        EXPECT_EQ(lcn == kSparseLcn ? -1 : int64_t{lcn}, decoded[i].lcn) << path;
        const int64_t start = decoded[i].lcn;
        uint64_t merged = decoded[i].length;
        // Gathers the decoded runs that the writer may have joined: LCN 100 for 4 clusters and LCN
        // 104 for 2 become one run of 6, and adjoining holes become one hole. i ends on the last
        // run taken in, and the increment below moves past it.
        while (i + 1 < decoded.size() &&
               ((start < 0 && decoded[i + 1].lcn < 0) ||
                (start >= 0 && decoded[i + 1].lcn == start + static_cast<int64_t>(merged)))) {
            merged += decoded[++i].length;
        }
        EXPECT_EQ(runLength, merged) << path;
        vcn += runLength;
        ++i;
    }
    // Catches runs lost at the end of the list, which the loop alone would not notice.
    EXPECT_EQ(i, decoded.size()) << path;
    return dumped.size();
}

TEST_P(NtfsCheckTest, RunlistsDecodeAsNtfsinfoDumpsThemAndSurviveTheWriter) {
    const Source& s = source();
    OpenedNtfs opened(s.image);
    NTFSProcessor& p = opened.processor;
    // Loads what reading FILE records needs; no analysis is run in this test.
    p.LoadMftLayout();
    for (const std::string path : {"/sparse.bin", "/frag-a.bin", "/frag-b.bin", "/PAGEFILE.SYS",
                                   "/many", "/$MFT", "/holes/filled.bin"}) {
        // /many is a directory, so its index allocation (0xA0) is compared; the other paths have
        // their data runs (0x80) checked.
        const size_t runs = ExpectRunsAsDumped(p, s.image, path, path == "/many" ? 0xA0 : 0x80);
        if (path == "/holes/filled.bin" && s.cluster <= 4096) {
            EXPECT_GE(runs, 5u);  // the fixture's fragmented file
        }
    }
}

// At 64 KiB clusters the fixture script's files stay in one run, so the $MFT is scattered over
// one-cluster holes between ntfs-3g's files: its runs decode as ntfsinfo dumps them, and the
// analysis accounts them at every cluster size.
TEST(NtfsFragmentedTest, RunsAt64KiBClusters) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("python3");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    const std::string mount = box.File("mnt");
    Testing::MakeNtfs(image, 48ull << 20, 65536);
    // The empty files enlarge the $MFT, and each g file fills exactly one cluster. Removing the
    // odd-numbered ones leaves one-cluster holes between the rest. The status is kept aside so
    // that the volume is unmounted even when a command fails.
    TestSupport::ShellChecked(
        "mkdir -p " + Testing::Quote(mount) + " && ntfs-3g " + Testing::Quote(image) + " " +
        Testing::Quote(mount) + " && (cd " + Testing::Quote(mount) +
        " && for i in $(seq 1 400); do : > e$i; done"
        " && for i in $(seq 1 40); do head -c 65536 /dev/urandom > g$i; done && sync"
        " && rm g*[13579]); status=$?; umount " +
        Testing::Quote(mount) + "; exit $status");
    ASSERT_EQ(Testing::RearrangeImage(image, "scatter-mft 7 1"), 8u);
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfsfix -n " + Testing::Quote(image) + " 2>&1", &out), 0) << out;
    // Taken after the rearrangement, which itself changes the image.
    const std::string before = Testing::Sha256Of(image);
    OpenedNtfs opened(image);
    NTFSProcessor& p = opened.processor;
    ASSERT_EQ(AnalysisFailure(p, 0), "");
    // The 400 empty files and the 20 even-numbered g files; the system files are not counted.
    EXPECT_EQ(p.fileCount, 420u);
    // The same number as the rearrangement answered, while /g2 below must still be a single run.
    EXPECT_EQ(ExpectRunsAsDumped(p, image, "/$MFT", 0x80), 8u);
    EXPECT_EQ(ExpectRunsAsDumped(p, image, "/g2", 0x80), 1u);
    const auto expected = FullLevelCounts(p, image);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(p.reqClusters[i], expected[i]) << i;
    }
    const auto cluster = Testing::OracleFigures("ntfscluster -i " + Testing::Quote(image));
    EXPECT_EQ(p.freeBlocks, cluster.at("clusters of free space"));
    EXPECT_EQ(Testing::Sha256Of(image), before);
}

// In sectors these are 1, 8 and 128, the smallest and the largest cluster that ReadSuperblock
// accepts and one between them.
INSTANTIATE_TEST_SUITE_P(Clusters, NtfsCheckTest, ::testing::Values(512u, 4096u, 65536u));

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
