// The NTFS format: the layout of a new volume (cluster size from the options and the size, the
// fixed system area), the records and tables it writes, and whole volumes written through the
// format entry into 300 MB, 600 MB and sparse 64 GB images. Each volume is judged by the
// ntfsprogs (ntfsinfo, ntfsls, ntfscat, ntfslabel, ntfscluster, ntfsfix -n), by ntfs-3g mounting
// it read-write and by our own analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ntfs/ntfs_boot_record.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/testing/ntfs_images.h"
#include "resizer/testing/boot_screen.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::Quote;
using Testing::TextOf;

constexpr uint64_t kMiB = 1024 * 1024;

// The failure text of a call, or "" when it passes.
template <typename F>
std::string FailureOf(F&& call) {
    try {
        call();
        return "";
    } catch (const Common::Error& error) {
        return TextOf(error);
    }
}

// A destination of `sectors` sectors laid out for a new volume, without a disk.
struct Layout {
    Layout(uint64_t sectors, const FsOptions& options) {
        processor.SetPlacement(nullptr, 512, 0, sectors, nullptr, nullptr, nullptr);
        failure = FailureOf([&] { processor.CalculateParameters(options, nullptr); });
    }
    NTFSProcessor processor;
    std::string failure;
};

FsOptions Options(uint8_t blockSize, bool minimize = false) {
    FsOptions options;
    options.FS = 7;
    options.BlockSize = blockSize;
    options.MinimizeSize = minimize;
    return options;
}

// The cluster size follows the options and the partition size; bad sizes and partitions too
// small for the system files are refused.
TEST(NtfsFormatLayoutTest, ClusterSizeFromOptionsAndSize) {
    struct Case {
        uint64_t sectors;
        uint8_t blockSize;
        bool minimize;
        uint32_t clusterSectors;  // 0: refused with "Format impossible"
    } const cases[] = {
        {300 * kMiB / 512, 0, false, 1},
        {600 * kMiB / 512, 0, false, 2},
        {0xFFFFF, 0, false, 1},
        {0x100000, 0, false, 2},
        {0x1FFFFF, 0, false, 2},
        {0x200000, 0, false, 4},
        {0x400000, 0, false, 8},
        {64ull * 1024 * kMiB / 512, 0, false, 8},
        {64ull * 1024 * kMiB / 512, 0, true, 1},
        {600 * kMiB / 512, 0, true, 1},
        {600 * kMiB / 512, 1, false, 1},
        {600 * kMiB / 512, 8, false, 8},
        {600 * kMiB / 512, 128, false, 128},
        {600 * kMiB / 512, 3, false, 0},
        {600 * kMiB / 512, 255, false, 0},
        {2048, 0, false, 0},        // 1 MB: no room for the system files and the log
        {4096, 128, false, 0},      // fewer sectors than one cluster's worth of area
        {1ull << 33, 1, false, 0},  // cluster numbers past 32 bits: refused, never wrapped
        {1ull << 33, 0, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectors) + " sectors, block size " +
                     std::to_string(c.blockSize) + (c.minimize ? ", minimized" : ""));
        Layout layout(c.sectors, Options(c.blockSize, c.minimize));
        if (c.clusterSectors == 0) {
            EXPECT_EQ(layout.failure, "Format impossible");
            continue;
        }
        ASSERT_EQ(layout.failure, "");
        EXPECT_EQ(layout.processor.blockSize, c.clusterSectors);
        // A cluster of more than four records: the mirror holds a whole cluster of them.
        const uint32_t perCluster = c.clusterSectors / 2;
        EXPECT_EQ(layout.processor.recordCount, std::max(16u, perCluster));
        EXPECT_EQ(layout.processor.mirrRecordCount, std::max(4u, perCluster));
    }
}

// The fixed area at 4 KB clusters: boot 0, MFT bitmap 1, $MFT 2-5, $UpCase 6-37, $AttrDef
// 38-46, root index 47, mirror 48, $LogFile from 49; at 64 KB one cluster of boot area and the
// root's block still counted in sectors; at one sector everything packed from sector 0.
TEST(NtfsFormatLayoutTest, FixedAreaOfTheSystemFiles) {
    struct Case {
        uint8_t blockSize;
        uint32_t boot, mft, upcase, attrdef, root, mirror, log;
    } const cases[] = {
        {8, 1, 2, 6, 38, 47, 48, 49},
        {128, 1, 2, 3, 5, 6, 7, 8},
        {1, 7, 8, 40, 296, 367, 375, 383},
        {2, 4, 5, 21, 149, 185, 189, 193},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("block size " + std::to_string(c.blockSize));
        Layout layout(600 * kMiB / 512, Options(c.blockSize));
        ASSERT_EQ(layout.failure, "");
        NTFSProcessor& p = layout.processor;
        EXPECT_EQ(p.bootClusters, c.boot);
        EXPECT_EQ(p.FileFirstBlock(7), 0u);
        EXPECT_EQ(p.FileFirstBlock(0), c.mft);
        EXPECT_EQ(p.FileFirstBlock(10), c.upcase);
        EXPECT_EQ(p.FileFirstBlock(4), c.attrdef);
        EXPECT_EQ(p.RootIndexCluster(), c.root);
        EXPECT_EQ(p.FileFirstBlock(1), c.mirror);
        EXPECT_EQ(p.FileFirstBlock(2), c.log);
        EXPECT_EQ(p.FileFirstBlock(6), c.log + p.logClusters);
        // The area ends with the mirror; its last cluster is the first element of reqClusters.
        EXPECT_EQ(p.reqClusters[0] + 1, c.log);
        EXPECT_EQ(p.blockCount - p.freeBlocks,
                  c.log + p.logClusters + (p.blockCount - 1) / (4096ull * c.blockSize) + 1);
    }
    // The ends of the area at every larger cluster size stay in reqClusters.
    Layout small(600 * kMiB / 512, Options(1));
    const uint32_t ends[8] = {382, 192, 96, 48, 26, 15, 10, 7};
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(small.processor.reqClusters[i], ends[i]) << i;
    }
    for (const uint32_t n : {3u, 5u, 8u, 9u, 11u}) {
        EXPECT_EQ(FailureOf([&] { (void)small.processor.FileFirstBlock(n); }),
                  "Internal error: invalid FILE record number in FileFirstBlock");
    }
}

// 600 MB without options: 2-sector clusters, 614399 clusters, the log grown from 2048 to 5120
// clusters; a minimized volume has no free cluster and no log growth.
TEST(NtfsFormatLayoutTest, LogGrowsWithTheVolume) {
    Layout plain(600 * kMiB / 512, Options(0));
    ASSERT_EQ(plain.failure, "");
    EXPECT_EQ(plain.processor.blockCount, 614399u);
    EXPECT_EQ(plain.processor.logClusters, 5120u);
    Layout minimized(600 * kMiB / 512, Options(0, true));
    ASSERT_EQ(minimized.failure, "");
    EXPECT_EQ(minimized.processor.freeBlocks, 0u);
    EXPECT_EQ(minimized.processor.logClusters, 4096u);
    EXPECT_EQ(minimized.processor.size, minimized.processor.blockCount + 1);
}

// The $FILE_NAME values and the non-resident builder's refusals.
TEST(NtfsFormatLayoutTest, FileNamesAndInternalErrors) {
    Layout layout(600 * kMiB / 512, Options(8));
    ASSERT_EQ(layout.failure, "");
    NTFSProcessor& p = layout.processor;
    uint8_t value[128];
    EXPECT_EQ(p.GetFileNameStream(10, value), 66u + 2 * 7);
    EXPECT_EQ(value[0x40], 7);  // "$UpCase"
    EXPECT_EQ(value[0x41], 3);
    EXPECT_EQ(ntfs::Get<uint64_t>(value, 0x30), 0x20000u);
    EXPECT_EQ(ntfs::Get<uint64_t>(value, 0x28), 0x20000u);
    EXPECT_EQ(ntfs::Get<uint64_t>(value, 0), 0x0005000000000005ull);
    EXPECT_EQ(ntfs::Get<uint32_t>(value, 0x38), 6u);
    EXPECT_EQ(p.GetFileNameStream(4, value), 66u + 2 * 8);
    // $AttrDef: 36000 bytes take 9 clusters of 4 KB.
    EXPECT_EQ(ntfs::Get<uint64_t>(value, 0x28), 9u * 4096);
    EXPECT_EQ(ntfs::Get<uint64_t>(value, 0x30), 36000u);
    EXPECT_EQ(p.GetFileNameStream(5, value), 68u);
    EXPECT_EQ(ntfs::Get<uint32_t>(value, 0x38), 0x10000006u);
    EXPECT_EQ(FailureOf([&] { p.GetFileNameStream(11, value); }),
              "Internal error: invalid FILE record number in GetFileNameStream");
    FileRecord record(p);
    uint8_t* end = record.Create(20);
    EXPECT_EQ(FailureOf([&] { p.AddNonResident(record, end, ntfs::kData, nullptr, 100, 0); }),
              "Internal error: non-resident attribute can't have zero size");
}

// Whole volumes through the format entry.
struct FormatCase {
    const char* name;
    uint64_t bytes;
    uint8_t blockSize;
    bool minimize;
    uint32_t clusterBytes;  // expected
    bool mount;             // also written through an ntfs-3g mount
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class NtfsFormatTest : public ::testing::TestWithParam<FormatCase> {};

// The label in the options' UTF-16 bytes.
void SetLabel(FsOptions& options, const char* label) {
    options.SetVolumeLabel = true;
    for (size_t i = 0; label[i] != 0 && i < 31; ++i) {
        options.VolumeLabel[2 * i] = label[i];
    }
}

std::string Output(const std::string& command, int* status = nullptr) {
    std::string out;
    const int s = TestSupport::Shell(command + " 2>&1", &out);
    if (status != nullptr) {
        *status = s;
    }
    return out;
}

std::vector<uint8_t> FileBytes(const std::string& path, uint64_t offset, size_t n) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<uint8_t> bytes(n);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
    return bytes;
}

TEST_P(NtfsFormatTest, VolumeIsSoundForTheNtfsTools) {
    CORVALEN_REQUIRE_TOOL("ntfsinfo");
    CORVALEN_REQUIRE_TOOL("ntfsfix");
    CORVALEN_REQUIRE_TOOL("ntfscat");
    const FormatCase& c = GetParam();
    TestSupport::Sandbox box;
    const std::string image = box.File("volume.img");
    TestSupport::ShellChecked("truncate -s " + std::to_string(c.bytes) + " " + Quote(image));
    RegisterNTFSProcessor();
    Testing::ImageDisk disk(image);
    PartitionParameters destination = disk.Record();
    FsOptions options = Options(c.blockSize, c.minimize);
    SetLabel(options, "Fresh Volume");
    PartitionParameters calculated = disk.Record();
    const Common::Error calculation = CalculateFormatParameters(calculated, options);
    ASSERT_FALSE(calculation) << TextOf(calculation);
    const Common::Error error = FormatPartition(destination, options);
    ASSERT_FALSE(error) << TextOf(error);
    // The calculation without I/O gives the volume the format writes.
    EXPECT_EQ(calculated.blockSize, destination.blockSize);
    EXPECT_EQ(calculated.blockCount, destination.blockCount);
    EXPECT_EQ(calculated.freeBlocks, destination.freeBlocks);
    EXPECT_EQ(calculated.fsSize, destination.fsSize);

    // The boot record: our boot program with the volume's figures, its copy in the last sector.
    const std::vector<uint8_t> boot = FileBytes(image, 0, 512);
    EXPECT_EQ(boot[0], 0xEB);
    EXPECT_EQ(boot[1], 0x52);
    EXPECT_EQ(boot[2], 0x90);
    EXPECT_EQ(std::memcmp(boot.data() + 3, "NTFS    ", 8), 0);
    EXPECT_EQ(boot[0x0D] * 512u, c.clusterBytes);
    EXPECT_EQ(boot[0x1FE], 0x55);
    EXPECT_EQ(boot[0x1FF], 0xAA);
    const std::string text(boot.begin(), boot.end());
    EXPECT_NE(text.find("NTLDR is missing"), std::string::npos);
    EXPECT_NE(text.find("Press Ctrl+Alt+Del to restart"), std::string::npos);
    Testing::OpenedNtfs opened(image);
    const NTFSProcessor& p = opened.processor;
    const uint64_t last = c.minimize ? p.blockCount * p.blockSize : c.bytes / 512 - 1;
    EXPECT_EQ(FileBytes(image, last * 512, 512), boot);
    if (c.minimize) {
        // The tools look for the backup boot sector at the end of the device: the partition is
        // where the volume ends.
        TestSupport::ShellChecked("truncate -s " + std::to_string((last + 1) * 512) + " " +
                                  Quote(image));
    }
    // Our own analysis accepts the volume.
    ASSERT_EQ(Testing::AnalysisFailure(opened.processor, 0), "");

    // ntfsinfo: version 1.2 at the cluster size.
    const auto figures = Testing::OracleFigures("ntfsinfo -m " + Quote(image));
    EXPECT_EQ(figures.at("Cluster Size"), c.clusterBytes);
    const std::string info = Output("ntfsinfo -m " + Quote(image));
    EXPECT_NE(info.find("Volume Version: 1.2"), std::string::npos) << info;
    EXPECT_NE(info.find("Volume Name: Fresh Volume"), std::string::npos) << info;

    // ntfsfix finds nothing to fix and the alternate boot sector.
    int status = 0;
    std::string fix = Output("ntfsfix -n " + Quote(image), &status);
    EXPECT_EQ(status, 0) << fix;
    EXPECT_NE(fix.find("Checking the alternate boot sector... OK"), std::string::npos) << fix;

    // $AttrDef byte for byte.
    std::vector<uint8_t> table(NTFSProcessor::kAttrDefBytes);
    NTFSProcessor::BuildAttrDef(table.data());
    const std::string attrdef = Output("ntfscat " + Quote(image) + " '$AttrDef'");
    EXPECT_EQ(attrdef, std::string(table.begin(), table.end()));

    // The root lists every system file.
    const std::string listing = "\n" + Output("ntfsls -a -s " + Quote(image));
    for (const char* name : {"$AttrDef", "$BadClus", "$Bitmap", "$Boot", "$LogFile", "$MFT",
                             "$MFTMirr", "$Quota", "$UpCase", "$Volume", "."}) {
        EXPECT_NE(listing.find("\n" + std::string(name) + "\n"), std::string::npos) << name << "\n"
                                                                                    << listing;
    }
    EXPECT_EQ(Output("ntfslabel " + Quote(image)), "Fresh Volume\n");

    // The free space ntfscluster counts is the layout's, and $Bitmap frees exactly the clusters
    // after itself: bits past the cluster count stay set.
    const auto clusters = Testing::OracleFigures("ntfscluster -i " + Quote(image));
    EXPECT_EQ(clusters.at("clusters of free space"), opened.processor.freeBlocks);
    EXPECT_EQ(destination.freeBlocks, opened.processor.freeBlocks);
    const uint64_t count = opened.processor.blockCount;
    EXPECT_EQ(destination.blockCount, count);
    EXPECT_EQ(Testing::SetBitsOf(image, "-i 6"),
              count - opened.processor.freeBlocks + ((count + 63) / 64 * 64 - count));

    if (!c.mount) {
        return;
    }
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    const std::string mount = box.File("mnt");
    const std::string data = box.File("data.bin");
    TestSupport::ShellChecked("head -c 3000000 /dev/urandom > " + Quote(data) + " && mkdir -p " +
                              Quote(mount));
    std::string written;
    ASSERT_EQ(
        TestSupport::Shell("ntfs-3g " + Quote(image) + " " + Quote(mount) + " && { mkdir " +
                               Quote(mount + "/dir") + " && cp " + Quote(data) + " " +
                               Quote(mount + "/dir/data.bin") +
                               " && for i in $(seq 1 40); do echo $i > " + Quote(mount) +
                               "/f$i.txt; done; s=$?; umount " + Quote(mount) + "; exit $s; } 2>&1",
                           &written),
        0)
        << written;
    std::string read;
    ASSERT_EQ(
        TestSupport::Shell(
            "ntfs-3g -o ro " + Quote(image) + " " + Quote(mount) + " && { sha256sum < " +
                Quote(mount + "/dir/data.bin") + " && sha256sum < " + Quote(data) + " && cat " +
                Quote(mount + "/f40.txt") + "; s=$?; umount " + Quote(mount) + "; exit $s; } 2>&1",
            &read),
        0)
        << read;
    const size_t newline = read.find('\n');
    ASSERT_NE(newline, std::string::npos) << read;
    EXPECT_EQ(read.substr(0, newline), read.substr(newline + 1, newline)) << read;
    EXPECT_NE(read.find("\n40\n"), std::string::npos) << read;
    fix = Output("ntfsfix -n " + Quote(image), &status);
    EXPECT_EQ(status, 0) << fix;
    // ntfs-3g grew the MFT past its 16 records: the analysis still accepts the volume.
    Testing::OpenedNtfs grown(image);
    EXPECT_EQ(Testing::AnalysisFailure(grown.processor, 0), "");
    EXPECT_GT(grown.processor.recordCount, 16u + 40);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, NtfsFormatTest,
    ::testing::Values(FormatCase{"Mb300", 300 * kMiB, 0, false, 512, true},
                      FormatCase{"Mb600", 600 * kMiB, 0, false, 1024, false},
                      FormatCase{"Mb600Minimized", 600 * kMiB, 0, true, 512, false},
                      FormatCase{"Mb600Cluster4K", 600 * kMiB, 8, false, 4096, true},
                      FormatCase{"Mb600Cluster64K", 600 * kMiB, 128, false, 65536, true},
                      FormatCase{"Gb64Sparse", 64 * 1024 * kMiB, 0, false, 4096, true},
                      FormatCase{"Gb64OneSector", 64 * 1024 * kMiB, 1, false, 512, false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// At 4 KB clusters every system file lies where the layout puts it, as ntfsinfo reads its runs.
TEST(NtfsFormatPlacementTest, SystemFilesLieInTheFixedArea) {
    CORVALEN_REQUIRE_TOOL("ntfsinfo");
    TestSupport::Sandbox box;
    const std::string image = box.File("volume.img");
    TestSupport::ShellChecked("truncate -s 300M " + Quote(image));
    RegisterNTFSProcessor();
    Testing::ImageDisk disk(image);
    PartitionParameters destination = disk.Record();
    ASSERT_FALSE(FormatPartition(destination, Options(8)));
    Testing::OpenedNtfs opened(image);
    ASSERT_EQ(Testing::AnalysisFailure(opened.processor, 0), "");
    const NTFSProcessor& p = opened.processor;
    const uint32_t log = p.logClusters;
    const uint32_t bitmap = static_cast<uint32_t>((p.blockCount - 1) / 32768 + 1);
    using Run = Testing::DumpedRun;
    struct Case {
        uint32_t record;
        uint32_t type;
        std::vector<Run> runs;
    } const cases[] = {
        {0, ntfs::kData, {{0, 2, 4}}},
        {0, ntfs::kBitmap, {{0, 1, 1}}},
        {1, ntfs::kData, {{0, 48, 1}}},
        {2, ntfs::kData, {{0, 49, log}}},
        {4, ntfs::kData, {{0, 38, 9}}},
        {5, ntfs::kIndexAllocation, {{0, 47, 1}}},
        {6, ntfs::kData, {{0, 49 + int64_t{log}, bitmap}}},
        {7, ntfs::kData, {{0, 0, 1}}},
        {10, ntfs::kData, {{0, 6, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.record));
        EXPECT_EQ(Testing::DumpedRuns(image, "-i " + std::to_string(c.record), c.type), c.runs);
    }
    // Records from 16 on do not exist yet: $MFT holds 16 records.
    std::string out;
    TestSupport::Shell("ntfsinfo -i 16 " + Quote(image) + " 2>&1", &out);
    EXPECT_NE(out.find("non-allocated mft records"), std::string::npos) << out;
    EXPECT_EQ(Testing::SetBitsOf(image, "-a 0xb0 -i 0"), 16u);
    // The three descriptors: the system files', the root's (inherited by what it will hold) and
    // the one of $Volume, $Quota and the reserved records.
    struct Descriptor {
        uint32_t record;
        std::vector<std::string> aces;  // in order: flags and mask, then the SID
    };
    const std::vector<std::string> system = {"flags:0x0  access:0x120089", "SID: S-1-5-18",
                                             "flags:0x0  access:0x120089", "SID: S-1-5-32-544"};
    const std::vector<std::string> reserved = {"flags:0x0  access:0x12019f", "SID: S-1-5-18",
                                               "flags:0x0  access:0x12019f", "SID: S-1-5-32-544"};
    const Descriptor descriptors[] = {
        {0, system},    {2, system},
        {10, system},   {5, {"flags:0x3  access:0x1f01ff", "SID: S-1-1-0"}},
        {3, reserved},  {9, reserved},
        {12, reserved},
    };
    for (const Descriptor& d : descriptors) {
        SCOPED_TRACE("record " + std::to_string(d.record));
        const std::string dump =
            Output("ntfsinfo -i " + std::to_string(d.record) + " " + Quote(image));
        EXPECT_NE(dump.find("Owner SID:\t\t S-1-5-32-544"), std::string::npos) << dump;
        EXPECT_NE(dump.find("Group SID:\t\t S-1-5-32-544"), std::string::npos) << dump;
        EXPECT_NE(dump.find("System ACL:\t\t missing"), std::string::npos) << dump;
        size_t at = dump.find("Discretionary ACL:");
        for (const std::string& piece : d.aces) {
            at = at == std::string::npos ? at : dump.find(piece, at);
            EXPECT_NE(at, std::string::npos) << piece << "\n" << dump;
        }
        // No further entry.
        if (at != std::string::npos) {
            EXPECT_EQ(dump.find("ACE:", at), std::string::npos) << dump;
        }
    }
    // Without a label in the options the label is empty.
    EXPECT_EQ(Output("ntfslabel " + Quote(image)), "\n");
    // $BadClus:$Bad is one hole over the volume.
    const std::vector<Run> bad = Testing::DumpedRuns(image, "-i 8", ntfs::kData);
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(bad.back(), (Run{0, -1, p.blockCount}));
}

// Started by the BIOS, the boot program of a new volume without NTLDR says that it is missing.
TEST(NtfsFormatBootTest, BootRecordShowsThatNtldrIsMissing) {
    CORVALEN_REQUIRE_TOOL("qemu-system-x86_64");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", 16 * kMiB);
    RegisterNTFSProcessor();
    Testing::ImageDisk disk(image);
    PartitionParameters destination = disk.Record();
    ASSERT_FALSE(FormatPartition(destination, Options(0)));
    const Testing::BootRun boot = Testing::BootDisk(box, "Press Ctrl+Alt+Del to restart");
    const size_t missing = boot.screen.find("NTLDR is missing");
    ASSERT_NE(missing, std::string::npos) << boot.screen;
    // The second line starts the next screen row.
    const size_t restart = boot.screen.find("Press Ctrl+Alt+Del to restart");
    ASSERT_NE(restart, std::string::npos) << boot.screen;
    EXPECT_EQ(restart % 80, 0u);
    EXPECT_EQ(restart / 80, missing / 80 + 1);
}

// A bad option or a partition too small is refused before anything is written.
TEST(NtfsFormatRefusalTest, BadInputLeavesTheImageAsItWas) {
    TestSupport::Sandbox box;
    RegisterNTFSProcessor();
    struct Case {
        const char* size;
        uint8_t blockSize;
    } const cases[] = {{"64M", 3}, {"64M", 96}, {"1M", 0}, {"2M", 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " block size " + std::to_string(c.blockSize));
        const std::string image = box.File("refused.img");
        TestSupport::ShellChecked("rm -f " + Quote(image) + " && truncate -s " + c.size + " " +
                                  Quote(image) + " && printf 'keep me' | dd of=" + Quote(image) +
                                  " conv=notrunc status=none");
        const std::string sha = Testing::Sha256Of(image);
        Testing::ImageDisk disk(image);
        PartitionParameters destination = disk.Record();
        const Common::Error error = FormatPartition(destination, Options(c.blockSize));
        EXPECT_EQ(TextOf(error), "Format impossible");
        EXPECT_EQ(Testing::Sha256Of(image), sha);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
