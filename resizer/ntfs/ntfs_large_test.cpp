// Volumes whose sector numbers pass 32 bits: a volume in a partition that starts past sector
// 2^32 of a sparse disk image, and a volume of more than 2^32 sectors whose clusters still fit
// 32 bits. Every sector is computed in 64 bits; nothing wraps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file/testing/counting_disk.h"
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

using Testing::Quote;

// Kept on a 1 MiB boundary so that dd can address it with bs=1M: kStart / 2048 = 2097153. Its low
// 32 bits are 2048, not 0, so a truncated start differs from a correctly cleared field.
constexpr uint64_t kStart = (uint64_t{1} << 32) + 2048;

TEST(NtfsLargeTest, PartitionPastSector2To32) {
    CORVALEN_REQUIRE_TOOL("sgdisk");
    CORVALEN_REQUIRE_TOOL("mkntfs");
    RegisterNTFSProcessor();
    TestSupport::Sandbox box;
    const std::string volume = box.File("volume.img");
    Testing::MakeNtfs(volume, 16ull << 20, 4096, "-L far");
    const std::string disk = box.File("disk.img");
    // The image ends 65536 sectors after kStart: 32768 for the volume, the rest leaving room for
    // the backup GPT. notrunc keeps dd from cutting that tail off, and sparse may skip zero blocks
    // because the fresh image already reads as zeros there.
    TestSupport::ShellChecked("truncate -s " + std::to_string((kStart + 65536) * 512) + " " +
                              Quote(disk) + " && sgdisk -n 1:" + std::to_string(kStart) + ":+16M " +
                              Quote(disk) + " && dd if=" + Quote(volume) + " of=" + Quote(disk) +
                              " bs=1M seek=" + std::to_string(kStart / 2048) +
                              " conv=notrunc,sparse status=none");
    Testing::ImageDisk image(disk);
    PartitionParameters record = image.Record();
    record.start = kStart;
    // 16 MiB / 512 = 32768 sectors, the size given to both mkntfs and sgdisk; the three must
    // change together.
    record.sectorCount = 32768;
    record.candidateTypes = 1 << 7;
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << Testing::TextOf(error);
    EXPECT_EQ(record.fsType, 7);
    // The standalone volume file, read from sector 0, supplies the reference figures: the same
    // file system must give the same counts at either position.
    Testing::OpenedNtfs plain(volume);
    ASSERT_EQ(Testing::AnalysisFailure(plain.processor, 0), "");
    EXPECT_EQ(record.freeBlocks, plain.processor.freeBlocks);
    EXPECT_EQ(record.fileCount, plain.processor.fileCount);

    // The boot-sector update: hidden sectors past 32 bits are written as 0 in both copies.
    FsOptions options;
    options.FS = 7;
    const Common::Error update = UpdatePartitionBootSector(record, options);
    ASSERT_FALSE(update) << Testing::TextOf(update);
    const std::string part = box.File("part.img");
    // The partition is cut out only after the update, so that the checks below see what reached
    // the disk.
    TestSupport::ShellChecked("dd if=" + Quote(disk) + " of=" + Quote(part) + " bs=1M skip=" +
                              std::to_string(kStart / 2048) + " count=16 status=none");
    std::vector<uint8_t> first(512);
    std::vector<uint8_t> last(512);
    const int fd = ::open(part.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pread(fd, first.data(), 512, 0), 512);
    // Sector 32767 is the partition's last one, where NTFS keeps the backup boot sector.
    ASSERT_EQ(::pread(fd, last.data(), 512, 32767 * 512), 512);
    ::close(fd);
    // A start merely cut to 32 bits would show up here as 2048.
    EXPECT_EQ(ntfs::Get<uint32_t>(first.data(), 0x1C), 0u);
    EXPECT_EQ(first, last);
    std::string fix;
    // With -n ntfsfix writes nothing; the verdict is taken from its text, not from its exit
    // status.
    TestSupport::Shell("ntfsfix -n " + Quote(part) + " 2>&1", &fix);
    EXPECT_NE(fix.find("Checking the alternate boot sector... OK"), std::string::npos) << fix;
}

TEST(NtfsLargeTest, VolumeOfMoreThan2To32Sectors) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    TestSupport::Sandbox box;
    const std::string volume = box.File("big.img");
    // 3 TiB is 6442450944 sectors, above 2^32 = 4294967296, but only 805306368 clusters of 4096
    // bytes.
    Testing::MakeNtfs(volume, 3ull << 40, 4096);
    // The image is too large to hash: the disk counts what is written instead.
    Testing::ImageDisk image(volume);
    FileTesting::CountingDisk counting(*image.disk);
    NTFSProcessor p;
    // GetLastSector is an index, so the sector count is one more.
    p.SetPlacement(&counting, 512, 0, image.disk->GetLastSector() + 1, nullptr, nullptr, nullptr);
    p.ReadSuperblock();
    // Guards the premise: blockSize is in sectors, so the product is the volume's sector count.
    EXPECT_GT(p.blockCount * p.blockSize, uint64_t{1} << 32);
    ASSERT_EQ(Testing::AnalysisFailure(p, 0), "");
    auto info = Testing::OracleFigures("ntfsinfo -m " + Quote(volume));
    EXPECT_EQ(p.blockCount, info.at("Volume Size in Clusters"));
    EXPECT_EQ(p.mftMirrLcn, info.at("LCN of Data Attribute for File_MFTMirr"));
    auto cluster = Testing::OracleFigures("ntfscluster -i " + Quote(volume));
    // freeBlocks counts clusters, while ntfscluster reports bytes.
    EXPECT_EQ(p.freeBlocks * 4096, cluster.at("bytes of free space"));
    EXPECT_EQ(counting.Writes(), 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
