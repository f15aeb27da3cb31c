// Boot sectors kept in files and in tracked sectors follow a FAT copy: BOOTSECT.DOS in the root
// and a tracked sector get the copy's boot-sector fields; a tracked sector that holds no boot
// sector is dropped; a failing read there fails the copy.
#include <gtest/gtest.h>

#include <string>

#include "fdisk/ver2/byte_order.h"
#include "resizer/entries.h"
#include "resizer/fat/testing/fat_images.h"
#include "resizer/testing/error_text.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {

using namespace Testing;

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
    EXPECT_EQ(Fdisk::GetLittleEndian32(reinterpret_cast<const uint8_t*>(primary.data()) + 28), 60u);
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

}  // namespace
}  // namespace resizer
