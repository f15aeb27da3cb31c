// The NTFS copy into larger clusters: the fixture's volumes (with a compressed directory, a
// sparse file and a file whose data starts after a hole at an odd cluster) copied at 2 to 16
// times their cluster size into another image and over themselves on one image. Each copy is
// judged by ntfsfix -n, by ntfs-3g mounting it read-write, by the files' contents and holes as
// the mount shows them and by our analysis of the copy. Volumes the copy cannot carry are
// refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "file/filesys/ntfs/ntfs_lznt1.h"
#include "resizer/base/error.h"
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

using Testing::OpenedNtfs;
using Testing::Quote;
using Testing::TextOf;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kSourceBytes = 40 * kMiB;

// Runs the commands with the image mounted (read-only unless asked), unmounting whatever they
// answered; answers their output.
std::string Mounted(const std::string& image, const std::string& mount, const std::string& commands,
                    bool writable = false) {
    std::string out;
    const int status = TestSupport::Shell(
        "mkdir -p " + Quote(mount) + " && ntfs-3g -o " +
            (writable ? std::string("rw") : std::string("ro")) + ",streams_interface=xattr " +
            Quote(image) + " " + Quote(mount) + " && { cd " + Quote(mount) + " && " + commands +
            "; status=$?; cd /; umount " + Quote(mount) + "; exit $status; }",
        &out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// What the mount shows of the files: paths, types, sizes and links, the data's sha256 and the
// user streams. The compressed files are judged against the lines they were made of (ntfs-3g
// reads them at 4 KiB clusters only).
std::string Contents(const std::string& image, const std::string& mount) {
    return Mounted(image, mount,
                   "find . -printf '%p %y %s %n %l\\n' | sort && "
                   "find . -path ./packed -prune -o -type f -print0 | sort -z | "
                   "xargs -0 -r sha256sum && "
                   "getfattr -R -h -d -m 'user\\.' -e hex . 2>/dev/null | sort");
}

// The data holes the mount shows in a file, as "offset-end" pairs.
std::string Holes(const std::string& image, const std::string& mount, const std::string& file) {
    return Mounted(image, mount,
                   "python3 -c 'import os,sys\n"
                   "f=os.open(sys.argv[1],os.O_RDONLY); n=os.fstat(f).st_size; p=0; out=[]\n"
                   "while p<n:\n"
                   " h=os.lseek(f,p,os.SEEK_HOLE)\n"
                   " if h>=n: break\n"
                   " try: d=os.lseek(f,h,os.SEEK_DATA)\n"
                   " except OSError: d=n\n"
                   " out.append(\"%d-%d\"%(h,d)); p=d\n"
                   "print(\" \".join(out))' " +
                       Quote(file));
}

// The compressed files hold the lines the fixture made them of.
void ExpectPackedFiles(const std::string& image, const std::string& mount) {
    Mounted(image, mount,
            "for i in 0 1 2 3 4 5; do yes \"compressible line $i\" | head -c 100000 | "
            "cmp - packed/p$i.txt || exit 1; done");
}

std::string Attributes(const std::string& image, const std::string& mount,
                       const std::string& file) {
    return Mounted(
        image, mount,
        "getfattr -h -e hex -n system.ntfs_attrib_be " + Quote(file) + " | grep ntfs_attrib");
}

void ExpectClean(const std::string& image) {
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfsfix -n " + Quote(image) + " 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("Checking the alternate boot sector... OK"), std::string::npos) << out;
    std::string accounting;
    EXPECT_EQ(TestSupport::Shell("ntfsresize -i -f " + Quote(image) + " 2>&1", &accounting), 0)
        << accounting;
}

struct Source {
    std::string image;
    std::string contents;
    std::string sparseHoles;
    std::string oddHoles;
    std::string sha;
    std::string bootCode;
};

// What a copy on one image writes of the copy's used clusters.
enum class Rewrite {
    kAny,
    kAll,      // nothing of the source lies where the copy needs it: every used cluster
    kInPlace,  // some clusters already lie in place and are left unwritten
};

struct MergeCase {
    const char* name;
    uint32_t cluster;
    uint32_t newCluster;
    bool sameImage;
    int64_t shift;  // same image: destination start minus source start, in sectors
    bool disableFitting;
    Rewrite rewrite = Rewrite::kAny;
    uint64_t sourceBytes = kSourceBytes;
    uint64_t bytes = 0;  // the destination's; 0: 8 MiB more than the source's
};

// Passes everything on, remembering which sectors were written.
class WriteCountingDisk : public Fdisk::DM::Testing::FailingDisk {
public:
    explicit WriteCountingDisk(Fdisk::SimpleDisk* disk)
        : FailingDisk(disk), written_(disk->GetLastSector() + 1, false) {}
    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        Note(operation, first, count);
        return FailingDisk::IoOp(operation, first, buffer, count);
    }
    Fdisk::Error IoOpVector(int32_t operation, uint64_t first, const Fdisk::IoPiece* pieces,
                            size_t count) override {
        uint64_t sectors = 0;
        for (size_t i = 0; i < count; ++i) {
            sectors += pieces[i].count;
        }
        Note(operation, first, sectors);
        return FailingDisk::IoOpVector(operation, first, pieces, count);
    }
    // Sectors of [first, first + count) written at least once.
    uint64_t Written(uint64_t first, uint64_t count) const {
        std::lock_guard lock(writtenLock_);
        return static_cast<uint64_t>(
            std::count(written_.begin() + static_cast<int64_t>(first),
                       written_.begin() + static_cast<int64_t>(first + count), true));
    }

private:
    void Note(int32_t operation, uint64_t first, uint64_t count) {
        if (operation != Fdisk::SimpleDisk::kWrite) {
            return;
        }
        std::lock_guard lock(writtenLock_);
        for (uint64_t s = first; s < first + count && s < written_.size(); ++s) {
            written_[s] = true;
        }
    }
    mutable std::mutex writtenLock_;
    std::vector<bool> written_;
};

void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class NtfsLargerTest : public ::testing::TestWithParam<MergeCase> {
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
        CORVALEN_REQUIRE_TOOL("python3");
    }
    static const Source& source(uint32_t cluster) {
        if (sources.count(cluster) == 0) {
            Source made;
            made.image = box->File("source-" + std::to_string(cluster) + ".img");
            Testing::MakeNtfsSource(made.image, kSourceBytes, cluster, 300);
            // Data after a hole, starting at an odd cluster.
            const std::string c = std::to_string(cluster);
            Mounted(made.image, box->File("mnt"),
                    "truncate -s " + std::to_string(cluster * 4000) + " odd.bin && head -c " +
                        std::to_string(cluster * 5) + " /dev/urandom | dd of=odd.bin bs=" + c +
                        " seek=1001 conv=notrunc status=none && sync",
                    true);
            made.contents = Contents(made.image, box->File("mnt"));
            made.sparseHoles = Holes(made.image, box->File("mnt"), "sparse.bin");
            made.oddHoles = Holes(made.image, box->File("mnt"), "odd.bin");
            made.sha = Testing::Sha256Of(made.image);
            made.bootCode = TestSupport::ReadFile(made.image).substr(0x54, 0x1FE - 0x54);
            sources[cluster] = made;
        }
        return sources.at(cluster);
    }
    static TestSupport::Sandbox* box;
    static std::map<uint32_t, Source> sources;
};

TestSupport::Sandbox* NtfsLargerTest::box = nullptr;
std::map<uint32_t, Source> NtfsLargerTest::sources;

std::string Extract(const std::string& image, uint64_t start, uint64_t sectors,
                    const std::string& out) {
    TestSupport::ShellChecked("dd if=" + Quote(image) + " of=" + Quote(out) +
                              " bs=512 status=none skip=" + std::to_string(start) +
                              " count=" + std::to_string(sectors));
    return out;
}

// Copies the source image as the case says (another image, or the same image with the copy
// shifted); answers the copy's image, with its parameters in record. A copy to another image
// must not write the source.
std::string CopyAsCase(const MergeCase& c, const std::string& sourceImage,
                       const std::string& sourceSha, TestSupport::Sandbox& box,
                       PartitionParameters& record) {
    const std::string name = c.name;
    FsOptions options;
    options.BlockSize = static_cast<uint8_t>(c.newCluster / 512);
    options.DisableFitting = c.disableFitting;
    const uint64_t destBytes = c.bytes != 0 ? c.bytes : c.sourceBytes + 8 * kMiB;
    std::string copy;
    if (c.sameImage) {
        const std::string image = box.File(name + ".img");
        const uint64_t sourceStart = 65536;
        TestSupport::ShellChecked(
            "rm -f " + Quote(image) + " && truncate -s " + std::to_string(160 * kMiB) + " " +
            Quote(image) + " && dd if=" + Quote(sourceImage) + " of=" + Quote(image) +
            " bs=512 seek=" + std::to_string(sourceStart) + " conv=notrunc status=none");
        OpenedNtfs from(image, sourceStart, c.sourceBytes / 512);
        from.processor.ReadControlStructures(0, nullptr);
        // Both volumes on one disk that remembers every sector written.
        WriteCountingDisk counting(from.disk.disk.get());
        const uint64_t volumeSectors = from.processor.size;
        from.processor.SetPlacement(&counting, 512, sourceStart, from.processor.sectorCount,
                                    nullptr, nullptr, nullptr);
        from.processor.size = volumeSectors;
        NTFSProcessor to;
        to.SetPlacement(&counting, 512, sourceStart + c.shift, destBytes / 512, nullptr, nullptr,
                        nullptr);
        if (!c.disableFitting) {
            to.AlignStartWith(from.processor, false);
        }
        if (!to.Overlaps(from.processor)) {
            ADD_FAILURE() << "the copy does not overlap its source";
            return {};
        }
        try {
            to.CalculateParameters(options, &from.processor);
            to.Resize(from.processor);
        } catch (const Common::Error& e) {
            ADD_FAILURE() << TextOf(e);
            return {};
        }
        to.GetParameters(record);
        // The copy's used clusters, and how many of their sectors were written.
        const uint64_t used = (record.blockCount - record.freeBlocks) * record.blockSize;
        const uint64_t written = counting.Written(to.start, to.size);
        if (c.rewrite == Rewrite::kAll) {
            EXPECT_GE(written, used);
        } else if (c.rewrite == Rewrite::kInPlace) {
            // Whole clusters of data stay where they are, unwritten.
            EXPECT_LE(written + 4 * record.blockSize, used);
        }
        copy = Extract(image, to.start, to.size, box.File(name + "-copy.img"));
        TestSupport::Shell("rm -f " + Quote(image));
    } else {
        const std::string image = box.File(name + ".img");
        TestSupport::ShellChecked("rm -f " + Quote(image) + " && truncate -s " +
                                  std::to_string(destBytes) + " " + Quote(image));
        OpenedNtfs from(sourceImage);
        from.processor.ReadControlStructures(0, nullptr);
        // Every write to the source fails and is counted: none may be tried.
        Fdisk::DM::Testing::FailingDisk guard(from.disk.disk.get());
        guard.Fail(Fdisk::SimpleDisk::kWrite);
        const uint64_t volumeSectors = from.processor.size;
        from.processor.SetPlacement(&guard, 512, 0, from.processor.sectorCount, nullptr, nullptr,
                                    nullptr);
        from.processor.size = volumeSectors;
        Testing::ImageDisk disk(image);
        NTFSProcessor to;
        to.SetPlacement(disk.disk.get(), 512, 0, destBytes / 512, nullptr, nullptr, nullptr);
        try {
            to.CalculateParameters(options, &from.processor);
            to.Resize(from.processor);
        } catch (const Common::Error& e) {
            ADD_FAILURE() << TextOf(e);
            return {};
        }
        to.GetParameters(record);
        EXPECT_EQ(guard.GetFailures(), 0u) << "a write to the source was tried";
        copy = Extract(image, 0, to.size, box.File(name + "-copy.img"));
        TestSupport::Shell("rm -f " + Quote(image));
        EXPECT_EQ(Testing::Sha256Of(sourceImage), sourceSha) << "the source was written";
    }
    return copy;
}

// Our analysis of the copy passes and counts the free clusters the copy reported; the copy is
// written to through a read-write mount and is still clean.
void ExpectAnalysedAndWritable(const std::string& copy, const std::string& mount,
                               const PartitionParameters& record) {
    {
        OpenedNtfs again(copy);
        EXPECT_EQ(Testing::AnalysisFailure(again.processor, 0), "");
        EXPECT_EQ(again.processor.freeBlocks, record.freeBlocks);
    }
    Mounted(copy, mount, "head -c 3000000 /dev/urandom > written.bin && sync && rm written.bin",
            true);
    ExpectClean(copy);
}

TEST_P(NtfsLargerTest, CopyHoldsTheSameFilesAndHoles) {
    const MergeCase& c = GetParam();
    const Source& s = source(c.cluster);
    const std::string name = c.name;
    const std::string mount = box->File("mnt");
    PartitionParameters record;
    const std::string copy = CopyAsCase(c, s.image, s.sha, *box, record);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(record.blockSize * 512, c.newCluster);
    ExpectClean(copy);
    const auto info = Testing::OracleFigures("ntfsinfo -m " + Quote(copy));
    EXPECT_EQ(info.at("Cluster Size"), c.newCluster);
    EXPECT_EQ(Contents(copy, mount), s.contents);
    // Sparse files keep their holes.
    EXPECT_EQ(Holes(copy, mount, "sparse.bin"), s.sparseHoles);
    EXPECT_EQ(Holes(copy, mount, "odd.bin"), s.oddHoles);
    // Compressed files come back stored plain: no new unit size that readers take (16
    // clusters) can hold the old units at the larger clusters.
    const std::string attributes = Attributes(copy, mount, "packed/p0.txt");
    const size_t value = attributes.find("=0x");
    ASSERT_NE(value, std::string::npos) << attributes;
    EXPECT_EQ(std::stoul(attributes.substr(value + 3, 8), nullptr, 16) & 0x800, 0u) << attributes;
    ExpectPackedFiles(copy, mount);
    // The volume keeps its own boot code.
    EXPECT_EQ(TestSupport::ReadFile(copy).substr(0x54, 0x1FE - 0x54), s.bootCode);
    ExpectAnalysedAndWritable(copy, mount, record);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, NtfsLargerTest,
    ::testing::Values(
        MergeCase{"eight_times", 512, 4096, false, 0, false},
        MergeCase{"four_times", 2048, 8192, false, 0, false},
        MergeCase{"sixteen_times", 4096, 65536, false, 0, false},
        MergeCase{"twice", 2048, 4096, false, 0, false},
        MergeCase{"sixteen_times_small", 512, 8192, false, 0, false},
        MergeCase{"many_units", 512, 65536, false, 0, false},
        MergeCase{"sixteen_times_right", 4096, 65536, true, 20480, false, Rewrite::kInPlace},
        MergeCase{"sixteen_times_left", 4096, 65536, true, -20480, true, Rewrite::kInPlace},
        MergeCase{"eight_times_right_unfitted", 512, 4096, true, 8193, true, Rewrite::kInPlace},
        MergeCase{"four_times_left", 2048, 8192, true, -4100, false, Rewrite::kInPlace},
        MergeCase{"eight_times_in_place", 512, 4096, true, 0, false, Rewrite::kInPlace},
        MergeCase{"eight_times_right_fitted", 512, 4096, true, 16387, false, Rewrite::kInPlace},
        MergeCase{"eight_times_left_unfitted", 512, 4096, true, -16384, true, Rewrite::kInPlace},
        MergeCase{"sixteen_times_right_fitted", 4096, 65536, true, 20488, false, Rewrite::kInPlace},
        MergeCase{"sixteen_times_right_unaligned", 4096, 65536, true, 20481, true, Rewrite::kAll},
        MergeCase{"sixteen_times_right_unaligned_fitted", 4096, 65536, true, 20481, false,
                  Rewrite::kInPlace},
        MergeCase{"sixteen_times_left_fitted", 4096, 65536, true, -20488, false,
                  Rewrite::kInPlace}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// Files whose runlists fill several extension records: some extents end in a hole inside a
// cluster of the copy that the next extent's data continues, and at 64 KiB some last extents
// lie wholly inside the cluster the extent before them ends in, so that they have no cluster
// of their own. The copy maps the shared clusters, drops the extents left empty and rebuilds
// those files and their (non-resident) lists; the mount reads every file back as it was, holes
// included.
TEST(NtfsLargerExtentsTest, SharedAndEmptyExtentsCopy) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("ntfsfix");
    CORVALEN_REQUIRE_TOOL("ntfsinfo");
    CORVALEN_REQUIRE_TOOL("python3");
    TestSupport::Sandbox box;
    const std::string mount = box.File("mnt");
    const char* root = std::getenv("CORVALEN_SOURCE_DIR");
    const std::string script =
        std::string(root != nullptr ? root : ".") + "/resizer/ntfs/testing/ntfs-extents.py";
    const std::string image = box.File("extents.img");
    Testing::MakeNtfs(image, kSourceBytes, 512, "");
    Mounted(image, mount, "python3 " + Quote(script) + " write . 512 && sync", true);
    auto layout = [&](const std::string& of, uint32_t k) {
        return TestSupport::ShellChecked("python3 " + Quote(script) + " scan " + Quote(of) + " " +
                                         std::to_string(k));
    };
    // The layouts are there, or the copies below would prove nothing.
    ASSERT_EQ(layout(image, 8).find("shared=0"), std::string::npos) << layout(image, 8);
    ASSERT_EQ(layout(image, 128).find("empty=0"), std::string::npos) << layout(image, 128);
    ASSERT_EQ(layout(image, 128).find("shared=0"), std::string::npos) << layout(image, 128);
    // Their lists lie outside the base records: the rebuild reads them with the old VCNs.
    ASSERT_EQ(layout(image, 128).find("listed=0"), std::string::npos) << layout(image, 128);
    const std::vector<std::string> files = {"rev0.bin",  "rev1.bin",  "rev2.bin", "rev3.bin",
                                            "turn0.bin", "turn1.bin", "turn2.bin"};
    auto holes = [&](const std::string& of) {
        std::string all;
        for (const std::string& file : files) {
            all += file + ": " + Holes(of, mount, file);
        }
        return all;
    };
    const std::string contents = Contents(image, mount);
    const std::string sourceHoles = holes(image);
    const std::string sha = Testing::Sha256Of(image);
    const MergeCase cases[] = {
        {"extents_eight_times", 512, 4096, false, 0, false},
        {"extents_many_units", 512, 65536, false, 0, false},
        {"extents_eight_times_in_place", 512, 4096, true, 0, false},
        {"extents_many_units_right", 512, 65536, true, 16384, false},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PartitionParameters record;
        const std::string copy = CopyAsCase(c, image, sha, box, record);
        if (copy.empty()) {
            continue;
        }
        EXPECT_EQ(record.blockSize * 512, c.newCluster);
        ExpectClean(copy);
        EXPECT_EQ(Contents(copy, mount), contents);
        EXPECT_EQ(holes(copy), sourceHoles);
        ExpectAnalysedAndWritable(copy, mount, record);
        EXPECT_EQ(Contents(copy, mount), contents);
        TestSupport::Shell("rm -f " + Quote(copy));
    }
}

// A fresh volume's $MFT holds 27 records of 1 KiB, fewer than one cluster of 32 or 64 KiB. The
// copy grows $MFT and $MFTMirr to a whole cluster of records each, the new records free in
// $MFT's $BITMAP, into a larger, an equal and a smaller volume, on another image and over the
// source on its own. The data goes in as named streams of the root directory (ntfscp), which
// take no record: a new file would take record 64 and grow the MFT past such a cluster.
TEST(NtfsLargerGrownMftTest, FreshVolumeCopiesToClustersLargerThanItsMft) {
    for (const char* tool : {"mkntfs", "ntfscp", "ntfscat", "ntfsinfo", "ntfs-3g", "ntfsfix"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    TestSupport::Sandbox box;
    const std::string mount = box.File("mnt");
    const std::string image = box.File("fresh.img");
    constexpr uint64_t kFresh = 64 * kMiB;
    Testing::MakeNtfs(image, kFresh, 4096);
    const std::vector<std::pair<std::string, uint32_t>> streams = {
        {"resident", 600}, {"small", 60000}, {"medium", 300001}, {"large", 3000000}};
    for (const auto& [name, bytes] : streams) {
        const std::string data = box.File(name);
        TestSupport::ShellChecked("head -c " + std::to_string(bytes) + " /dev/urandom > " +
                                  Quote(data) + " && ntfscp -q -i -N " + name + " " + Quote(image) +
                                  " " + Quote(data) + " 5");
    }
    auto sums = [&](const std::string& of) {
        std::string all;
        for (const auto& stream : streams) {
            all += stream.first + " " +
                   TestSupport::ShellChecked("ntfscat -i 5 -a 0x80 -n " + stream.first + " " +
                                             Quote(of) + " | sha256sum");
        }
        return all;
    };
    // The MFT's $BITMAP as bytes, one per record: 1 in use, 0 free.
    auto recordBits = [&](const std::string& of, uint32_t records) {
        const std::string bytes = TestSupport::ShellChecked("ntfscat -i 0 -a 0xb0 " + Quote(of));
        std::string bits;
        for (uint32_t r = 0; r < records && r / 8 < bytes.size(); ++r) {
            bits += static_cast<char>('0' + ((static_cast<uint8_t>(bytes[r / 8]) >> (r % 8)) & 1));
        }
        return bits;
    };
    const std::string sourceSums = sums(image);
    const std::string sourceBits = recordBits(image, 27);
    ASSERT_EQ(TestSupport::ShellChecked("ntfsinfo -i 0 " + Quote(image) +
                                        " | grep -c 'Data Size:.*27648'"),
              "1\n")
        << "the fresh volume's MFT is not 27 records";
    const std::string contents = Contents(image, mount);
    const std::string sha = Testing::Sha256Of(image);
    const MergeCase cases[] = {
        {"grown_mft_64k_larger", 4096, 65536, false, 0, false, Rewrite::kAny, kFresh, 96 * kMiB},
        {"grown_mft_64k_same_size", 4096, 65536, false, 0, false, Rewrite::kAny, kFresh, kFresh},
        {"grown_mft_64k_smaller", 4096, 65536, false, 0, false, Rewrite::kAny, kFresh, 32 * kMiB},
        {"grown_mft_32k_larger", 4096, 32768, false, 0, false, Rewrite::kAny, kFresh, 96 * kMiB},
        {"grown_mft_32k_same_size", 4096, 32768, false, 0, false, Rewrite::kAny, kFresh, kFresh},
        {"grown_mft_32k_smaller", 4096, 32768, false, 0, false, Rewrite::kAny, kFresh, 32 * kMiB},
        {"grown_mft_64k_in_place", 4096, 65536, true, 0, false, Rewrite::kAny, kFresh, kFresh},
        {"grown_mft_32k_right", 4096, 32768, true, 16384, false, Rewrite::kAny, kFresh, kFresh},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PartitionParameters record;
        const std::string copy = CopyAsCase(c, image, sha, box, record);
        if (copy.empty()) {
            continue;
        }
        const uint32_t records = c.newCluster / 1024;
        EXPECT_EQ(record.blockSize * 512, c.newCluster);
        EXPECT_EQ(record.InodeCount, records);
        ExpectClean(copy);
        // $MFT and $MFTMirr hold a whole cluster of records; the new ones are free.
        const auto mft = Testing::OracleFigures("ntfsinfo -m " + Quote(copy));
        EXPECT_EQ(mft.at("FILE_MFTMirr Size"), records);
        // Data, allocated and initialized size of $MFT's $DATA.
        const std::string sizes = TestSupport::ShellChecked(
            "ntfsinfo -v -i 0 " + Quote(copy) +
            " | sed -n '/Dumping attribute \\$DATA/,/Runlist/p' | grep -E "
            "'(Data|Allocated|Initialized) size' | awk '{print $3}'");
        const std::string bytes = std::to_string(c.newCluster) + "\n";
        EXPECT_EQ(sizes, bytes + bytes + bytes);
        EXPECT_EQ(recordBits(copy, records), sourceBits + std::string(records - 27, '0'));
        EXPECT_EQ(sums(copy), sourceSums);
        EXPECT_EQ(Contents(copy, mount), contents);
        {
            OpenedNtfs again(copy);
            EXPECT_EQ(Testing::AnalysisFailure(again.processor, 0), "");
            EXPECT_EQ(again.processor.recordCount, records);
            EXPECT_EQ(again.processor.freeRecordCount, record.FreeInodeCount);
            EXPECT_EQ(again.processor.freeBlocks, record.freeBlocks);
        }
        // ntfs-3g takes records for new files and writes into the copy; it stays clean and
        // every stream reads as before.
        Mounted(copy, mount,
                "for i in $(seq 1 40); do echo $i > f$i; done && head -c 3000000 /dev/urandom > "
                "written.bin && sync",
                true);
        ExpectClean(copy);
        EXPECT_EQ(sums(copy), sourceSums);
        EXPECT_EQ(Mounted(copy, mount, "cat f40"), "40\n");
        TestSupport::Shell("rm -f " + Quote(copy));
    }
}

// The copy is refused before anything is written: its target image and the source stay as
// they were, and no write reaches the target.
struct Refusal {
    const char* name;
    uint8_t cluster;        // destination sectors per cluster
    uint64_t sectors;       // destination sectors
    bool ntldr;             // sector 1 starts with the counted "NTLDR" the boot code looks for
    uint32_t fakeClusters;  // > 0: the source's count of 64 KiB clusters claimed to be this
};

TEST(NtfsLargerRefusalTest, RefusedBeforeAnyWrite) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    Testing::MakeNtfs(image, 16 * kMiB, 512);
    const std::string withLoader = box.File("loader.img");
    TestSupport::ShellChecked("cp " + Quote(image) + " " + Quote(withLoader));
    const uint8_t counted[12] = {5, 0, 'N', 0, 'T', 0, 'L', 0, 'D', 0, 'R', 0};
    Testing::WriteBytes(withLoader, 512, counted, sizeof counted);
    const std::string target = box.File("target.img");
    TestSupport::ShellChecked("truncate -s 32M " + Quote(target));
    const std::string targetSha = Testing::Sha256Of(target);
    const Refusal cases[] = {
        // 2^25 new clusters of 128 slots: 2^32 slots overflow the slot map's count.
        {"slots past 32 bits", 128, 1ull << 33, false, 1u << 25},
    };
    for (const Refusal& c : cases) {
        const std::string& from_image = c.ntldr ? withLoader : image;
        const std::string sha = Testing::Sha256Of(from_image);
        OpenedNtfs from(from_image);
        from.processor.ReadControlStructures(0, nullptr);
        if (c.fakeClusters != 0) {
            from.processor.reqClusters[7] = c.fakeClusters;
        }
        Testing::ImageDisk disk(target);
        Fdisk::DM::Testing::FailingDisk failing(disk.disk.get());
        failing.Fail(Fdisk::SimpleDisk::kWrite);
        NTFSProcessor to;
        to.SetPlacement(&failing, 512, 0, c.sectors, nullptr, nullptr, nullptr);
        FsOptions options;
        options.BlockSize = c.cluster;
        std::string error;
        try {
            to.CalculateParameters(options, &from.processor);
            to.Resize(from.processor);
        } catch (const Common::Error& e) {
            error = TextOf(e);
        }
        EXPECT_NE(error.find("Resize impossible"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(failing.GetFailures(), 0u) << c.name;
        EXPECT_EQ(Testing::Sha256Of(from_image), sha) << c.name;
    }
    EXPECT_EQ(Testing::Sha256Of(target), targetSha);
    // Without the counted name the same volume copies into the same clusters.
    OpenedNtfs from(image);
    from.processor.ReadControlStructures(0, nullptr);
    Testing::ImageDisk disk(target);
    NTFSProcessor to;
    to.SetPlacement(disk.disk.get(), 512, 0, 65536, nullptr, nullptr, nullptr);
    FsOptions options;
    options.BlockSize = 16;
    EXPECT_NO_THROW({
        to.CalculateParameters(options, &from.processor);
        to.Resize(from.processor);
    });
}

// Compressed units whose LZNT1 data breaks the format end the copy with an error of their own
// rather than be stored as they decoded; sound ones decode.
TEST(NtfsLargerDecompressTest, MalformedUnitsAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool sound;
    };
    const Case cases[] = {
        // "abc" then a copy of 3 from 3 back: "abcabc".
        {"sound", {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x00, 0x20}, true},
        {"stored chunk", {}, true},
        {"reference before the start", {0x02, 0xB0, 0x01, 0x00, 0x00}, false},
        {"reference further back than produced", {0x03, 0xB0, 0x02, 'a', 0x00, 0x10}, false},
        {"token cut short", {0x02, 0xB0, 0x02, 'a', 0x00}, false},
        // A chunk whose header says more bytes than the unit holds.
        {"chunk past the unit", {}, false},
        // A copy of 0xFFF + 3 bytes from one back, past the 4096-byte block.
        {"copy past the block", {0x03, 0xB0, 0x02, 'a', 0xFF, 0x0F}, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> unit(8192, 0);
        std::vector<uint8_t> bytes = c.data;
        if (std::string(c.name) == "stored chunk") {
            bytes.assign(4098, 'x');
            bytes[0] = 0xFF;
            bytes[1] = 0x3F;
        } else if (std::string(c.name) == "chunk past the unit") {
            // Two chunks of 4098 bytes each (flag bytes 0, then eight literals) in 8192.
            bytes.assign(8192, 'a');
            for (size_t chunk = 0; chunk < 8192; chunk += 4098) {
                bytes[chunk] = 0xFF;
                bytes[chunk + 1] = 0xBF;
                for (size_t i = chunk + 2; i < std::min<size_t>(chunk + 4098, 8192); i += 9) {
                    bytes[i] = 0;
                }
            }
        }
        std::copy(bytes.begin(), bytes.end(), unit.begin());
        std::string error;
        try {
            NTFSProcessor::DecompressUnit(unit.data(), static_cast<uint32_t>(unit.size()));
        } catch (const Common::Error& e) {
            error = TextOf(e);
        }
        if (c.sound) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_NE(error.find("Compressed data corrupted"), std::string::npos)
                << c.name << ": " << error;
        }
    }
    {
        std::vector<uint8_t> unit(8192, 0);
        const uint8_t data[] = {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x00, 0x20};
        std::memcpy(unit.data(), data, sizeof data);
        NTFSProcessor::DecompressUnit(unit.data(), 8192);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(unit.data()), 6), "abcabc");
        EXPECT_EQ(unit[6], 0);
    }
    std::string error;
    try {
        std::vector<uint8_t> unit(4096, 0);
        NTFSProcessor::DecompressUnit(unit.data(), 4096);
    } catch (const Common::Error& e) {
        error = TextOf(e);
    }
    EXPECT_NE(error.find("invalid size to decompress"), std::string::npos) << error;
}

// A compressed unit of the volume whose LZNT1 data refers before its start: the copy that
// would store it decompressed ends with its own error, and the source stays as it was.
TEST(NtfsLargerDecompressTest, MalformedUnitOfAVolumeEndsTheCopy) {
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("ntfsinfo");
    TestSupport::Sandbox box;
    const std::string image = box.File("source.img");
    Testing::MakeNtfsSource(image, 16 * kMiB, 4096, 20);
    const auto runs = Testing::DumpedRuns(image, "-F /packed/p0.txt", 0x80);
    ASSERT_FALSE(runs.empty());
    ASSERT_GE(runs[0].lcn, 0);
    const uint8_t broken[] = {0x02, 0xB0, 0x01, 0x00, 0x00};
    Testing::WriteBytes(image, static_cast<uint64_t>(runs[0].lcn) * 4096, broken, sizeof broken);
    const std::string sha = Testing::Sha256Of(image);
    const std::string target = box.File("target.img");
    TestSupport::ShellChecked("truncate -s 24M " + Quote(target));
    OpenedNtfs from(image);
    from.processor.ReadControlStructures(0, nullptr);
    Testing::ImageDisk disk(target);
    NTFSProcessor to;
    to.SetPlacement(disk.disk.get(), 512, 0, 24 * kMiB / 512, nullptr, nullptr, nullptr);
    FsOptions options;
    options.BlockSize = 128;
    std::string error;
    try {
        to.CalculateParameters(options, &from.processor);
        to.Resize(from.processor);
    } catch (const Common::Error& e) {
        error = TextOf(e);
    }
    EXPECT_NE(error.find("Compressed data corrupted"), std::string::npos) << error;
    EXPECT_EQ(Testing::Sha256Of(image), sha);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
