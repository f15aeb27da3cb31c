// Boot sectors kept in files and in tracked sectors follow a FAT copy: BOOTSECT.DOS in the root
// and a tracked sector get the copy's boot-sector fields; a tracked sector that holds no boot
// sector, or one the copy cannot follow, is dropped; a failing read or write there fails the
// copy.
#include <gtest/gtest.h>

#include <string>

#include "common/util/little_endian.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fat/testing/fat_images.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;

// A device that fails the one-sector writes of one sector and passes everything else on.
class LoneWriteFailing : public Fdisk::SimpleDisk {
public:
    LoneWriteFailing(Fdisk::SimpleDisk& device, uint64_t sector)
        : device_(device), sector_(sector) {
        SetSectorSize(device.GetSectorSize());
        SetLastSector(device.GetLastSector());
        CopyGeometry(device);
    }
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        if (operation == kWrite && first == sector_ && count == 1) {
            ++failed;
            return Fdisk::Error(0x46414C00ull, 0x1003EB);
        }
        return device_.IoOp(operation, first, buffer, count);
    }
    uint32_t failed = 0;

private:
    Fdisk::SimpleDisk& device_;
    uint64_t sector_;
};

class FatBootCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        source = MakeFatImage(box, "src.img", 16u << 20, "-F 16 -s 2");
        FillTree(box, source);
        // The volume's own boot sector, kept as files the way a multi-boot setup keeps them.
        box.WriteFile("boot.bin", Peek(source, 0, 512));
        Mtools(source, "mcopy " + Quote(box.File("boot.bin")) + " ::/BOOTSECT.DOS");
        Mtools(source, "mcopy " + Quote(box.File("boot.bin")) + " ::/OTHER.BIN");
        Mtools(source, "mmd ::/CMDCONS");
        Mtools(source, "mcopy " + Quote(box.File("boot.bin")) + " ::/CMDCONS/BOOTSECT.DAT");
        const FatGeometry geometry(source);
        const uint64_t other =
            geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "OTHER   BIN");
        otherSector = geometry.ClusterOffset(geometry.EntryCluster(other)) / 512;
        const uint64_t readme =
            geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "README  TXT");
        readmeSector = geometry.ClusterOffset(geometry.EntryCluster(readme)) / 512;
        target = box.MakeImage("dst.img", 60000 * 512);
    }
    // Copies the source as FAT32 into fat32.img (clean) and returns its BOOTSECT.DOS.
    std::string BootFileOfFat32Copy() {
        const std::string larger = box.MakeImage("fat32.img", 600000 * 512);
        {
            OpenedImage from(source);
            OpenedImage to(larger);
            PartitionParameters sourceRecord = from.Record();
            PartitionParameters destination = to.Record();
            FsOptions options;
            options.FS = 10;
            options.BlockSize = 8;
            const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
            EXPECT_FALSE(error) << TextOf(error);
        }
        FsckClean(larger);
        const FatGeometry geometry(larger);
        const uint64_t dos = geometry.EntryOffset(geometry.RootOffset(), 4096, "BOOTSECTDOS");
        return Peek(larger, geometry.ClusterOffset(geometry.EntryCluster(dos)), 512);
    }
    // The bytes from 11 on that the copy's own boot sector and a copy of it share.
    static std::string Fields(const std::string& sector) { return sector.substr(11, 51); }

    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
    std::string source;
    std::string target;
    uint64_t otherSector = 0;
    uint64_t readmeSector = 0;
};

TEST_F(FatBootCopyTest, BootSectorCopiesGetTheNewFieldsAndTheirPlaces) {
    const std::string sum = Md5Of(source);
    OpenedImage from(source);
    OpenedImage to(target);
    PartitionParameters sourceRecord = from.Record();
    sourceRecord.trackedSectors[0] = otherSector;
    sourceRecord.trackedSectors[1] = readmeSector;
    // A logical partition: hidden sectors count from the extended partition's start.
    PartitionParameters destination = to.Record(100, 59000);
    FsOptions options;
    options.FS = 9;
    options.BlockSize = 4;
    options.ExtPartitionStart = 40;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    from.image.reset();
    to.image.reset();
    EXPECT_EQ(Md5Of(source), sum);
    const std::string copy = box.File("copy.img");
    TestSupport::ShellChecked("dd if=" + Quote(target) + " of=" + Quote(copy) +
                              " bs=512 skip=100 status=none");
    FsckClean(copy);

    const std::string primary = Peek(copy, 0, 512);
    EXPECT_EQ(little_endian::GetLe32(reinterpret_cast<const uint8_t*>(primary.data()) + 28), 60u);
    const FatGeometry geometry(copy);
    const uint64_t other =
        geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "OTHER   BIN");
    const uint64_t otherAt = geometry.ClusterOffset(geometry.EntryCluster(other));
    EXPECT_EQ(destination.trackedSectors[0], 100 + otherAt / 512);
    const std::string tracked = Peek(copy, otherAt, 512);
    EXPECT_EQ(Fields(tracked), Fields(primary));
    // Bytes before 11 (jump and OEM name) and the boot code stay the file's.
    EXPECT_EQ(tracked.substr(0, 11), Peek(source, 0, 11));
    // Further tracked sectors are only moved along with their clusters.
    const uint64_t readme =
        geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "README  TXT");
    EXPECT_EQ(destination.trackedSectors[1],
              100 + geometry.ClusterOffset(geometry.EntryCluster(readme)) / 512);
    const uint64_t dos =
        geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "BOOTSECTDOS");
    const std::string bootSectDos =
        Peek(copy, geometry.ClusterOffset(geometry.EntryCluster(dos)), 512);
    EXPECT_EQ(Fields(bootSectDos), Fields(primary));
    EXPECT_EQ(bootSectDos.substr(62), Peek(source, 62, 450));
    const uint64_t cmdcons =
        geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "CMDCONS    ");
    const uint64_t directory = geometry.ClusterOffset(geometry.EntryCluster(cmdcons));
    const uint64_t dat = geometry.EntryOffset(directory, 2048, "BOOTSECTDAT");
    EXPECT_EQ(Fields(Peek(copy, geometry.ClusterOffset(geometry.EntryCluster(dat)), 512)),
              Fields(primary));
    // The fields really changed: the copy is larger than the source.
    EXPECT_NE(Fields(primary), Fields(Peek(source, 0, 512)));
}

TEST_F(FatBootCopyTest, CopyToTheOtherKindLeavesTheBootFilesAsTheyWere) {
    // The source's own boot code is none the program knows: the boot file keeps its bytes.
    EXPECT_EQ(BootFileOfFat32Copy(), Peek(source, 0, 512));
}

// A boot file holding a boot sector the program has a template for becomes that template of
// the copy's kind, with the copy's fields and the boot manager's loader name kept.
TEST_F(FatBootCopyTest, CopyToTheOtherKindGivesABootFileTheTemplateOfItsLoader) {
    uint8_t own[512];
    FAT16Processor().GetBootTemplate(own, 7);
    std::string boot = Peek(source, 0, 512);
    boot.replace(62, 450, reinterpret_cast<const char*>(own) + 62, 450);
    boot.replace(477, 11, "OTHER   BIN");
    box.WriteFile("boot.bin", boot);
    Mtools(source, "mcopy -o " + Quote(box.File("boot.bin")) + " ::/BOOTSECT.DOS");
    const std::string copied = BootFileOfFat32Copy();
    uint8_t fat32[512];
    FAT32Processor().GetBootTemplate(fat32, 7);
    std::string expected(reinterpret_cast<const char*>(fat32), 512);
    expected.replace(11, 79, Peek(box.File("fat32.img"), 11, 79));
    expected.replace(477, 11, "OTHER   BIN");
    EXPECT_EQ(copied, expected);
}

TEST_F(FatBootCopyTest, TrackedSectorWithoutABootSectorIsDropped) {
    OpenedImage from(source);
    OpenedImage to(target);
    PartitionParameters sourceRecord = from.Record();
    sourceRecord.trackedSectors[0] = readmeSector;
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = 9;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(destination.trackedSectors[0], 0u);
}

TEST_F(FatBootCopyTest, FailingReadOfATrackedSectorFailsTheCopy) {
    OpenedImage from(source);
    OpenedImage to(target);
    PartitionParameters sourceRecord = from.Record();
    sourceRecord.trackedSectors[0] = otherSector;
    // The copy reads nothing else on the destination.
    to.journal->FailRange(Fdisk::SimpleDisk::kRead, 0, 60000);
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = 9;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    EXPECT_TRUE(error);
}

TEST_F(FatBootCopyTest, FailingWriteOfATrackedSectorFailsTheCopy) {
    // Where the copy puts the tracked sector, from a first copy of the same layout.
    uint64_t placed = 0;
    {
        OpenedImage from(source);
        OpenedImage to(target);
        PartitionParameters sourceRecord = from.Record();
        sourceRecord.trackedSectors[0] = otherSector;
        PartitionParameters destination = to.Record();
        FsOptions options;
        options.FS = 9;
        ASSERT_FALSE(CopyPartition(destination, sourceRecord, options, nullptr));
        placed = destination.trackedSectors[0];
        ASSERT_NE(placed, 0u);
    }
    const std::string again = box.MakeImage("again.img", 60000 * 512);
    OpenedImage from(source);
    OpenedImage to(again);
    PartitionParameters sourceRecord = from.Record();
    sourceRecord.trackedSectors[0] = otherSector;
    // The cluster's data goes out in one write with its neighbours; the boot-sector update is
    // the only write of that sector alone.
    LoneWriteFailing failing(*to.journal, placed);
    PartitionParameters destination = to.Record();
    destination.disk = &failing;
    FsOptions options;
    options.FS = 9;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    EXPECT_EQ(failing.failed, 1u);
    EXPECT_TRUE(error);
    EXPECT_EQ(error.GetCode(), 0x70004u) << TextOf(error);  // "Write error"
}

// Tracked sectors the copy cannot follow: in a free cluster, inside a cluster, before the data
// area. Each becomes 0 and the copy succeeds.
class FatUntranslatableSectorTest : public FatBootCopyTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(FatUntranslatableSectorTest, IsDroppedAndTheCopySucceeds) {
    const std::string which = GetParam();
    const FatGeometry geometry(source);
    uint64_t sector = 0;
    if (which == "free_cluster") {
        ASSERT_EQ(geometry.GetFat(1500), 0u);
        sector = geometry.ClusterOffset(1500) / 512;
    } else if (which == "inside_a_cluster") {
        sector = otherSector + 1;
    } else {
        sector = geometry.FatOffset(0) / 512;
    }
    OpenedImage from(source);
    OpenedImage to(target);
    PartitionParameters sourceRecord = from.Record();
    sourceRecord.trackedSectors[0] = sector;
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = 9;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(destination.trackedSectors[0], 0u);
}

INSTANTIATE_TEST_SUITE_P(Places, FatUntranslatableSectorTest,
                         ::testing::Values("free_cluster", "inside_a_cluster", "system_area"));

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
