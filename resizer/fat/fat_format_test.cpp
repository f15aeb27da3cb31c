// Formatting FAT12/16/32 volumes, checked with fsck.fat, minfo and mtools; the layout rules of
// new volumes and of copies to another disk; relabelling in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/util/little_endian.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fat/testing/fat_images.h"
#include "resizer/job.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;

// Type 9 covers both FAT12 and FAT16, which differ by cluster count, and type 10 is FAT32. The
// other fields keep their defaults unless a test sets them.
FsOptions Options(int32_t type) {
    FsOptions options;
    options.FS = type;
    return options;
}

// The flag matters as much as the text: the layout looks at the label text only when
// SetVolumeLabel is set.
void SetLabel(FsOptions& options, const char* label) {
    options.SetVolumeLabel = true;
    // A shorter label is padded with zeros by strncpy. At most size - 1 bytes are written, so the
    // last byte keeps what the options already held there.
    std::strncpy(options.VolumeLabel, label, sizeof options.VolumeLabel - 1);
}

// The base of the fixtures here. GoogleTest builds a new fixture object for every test, so each
// one gets its own processors and its own sandbox, and image names can repeat between tests.
class FatFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
    }
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

// One volume to format and what must come out. Zero in blockSize, reserved, fats or rootSize
// leaves that value to the layout, and a null label asks for none. Cluster and root sizes are in
// sectors; kind is the 8-byte type text of the boot sector, padded with spaces.
struct FormatCase {
    const char* name;
    uint64_t sectors;
    int32_t type;
    uint8_t blockSize;
    uint16_t reserved;
    uint8_t fats;
    uint16_t rootSize;
    const char* label;
    // Expected: cluster size, FAT kind text.
    uint32_t expectBlockSize;
    const char* kind;
};

class FatFormatCaseTest : public FatFormatTest, public ::testing::WithParamInterface<FormatCase> {};

// The result is judged from several sides: the record that FormatPartition fills in, fsck.fat,
// minfo and the raw boot sector must agree, then files written and read through mtools must
// survive, and finally the project's own check must recognise the volume.
TEST_P(FatFormatCaseTest, FsckPassesMinfoShowsTheLayoutAndMtoolsRoundTrips) {
    const FormatCase& c = GetParam();
    const std::string image = box.MakeImage("new.img", c.sectors * 512);
    OpenedImage disk(image);
    PartitionParameters record = disk.Record();
    FsOptions options = Options(c.type);
    options.BlockSize = c.blockSize;
    options.ReservedSectors = c.reserved;
    options.FATCount = c.fats;
    options.RootSize = c.rootSize;
    if (c.label != nullptr) {
        SetLabel(options, c.label);
    }
    const Common::Error error = FormatPartition(record, options);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(record.blockSize, c.expectBlockSize);
    const FatFsckCounts fsck = FsckClean(image);
    EXPECT_EQ(fsck.clusters, record.blockCount);
    // Used clusters are not stored in the record, so they are derived from the total and the free
    // count and compared with what fsck.fat counted on the image.
    EXPECT_EQ(record.blockCount - record.freeBlocks, fsck.usedClusters);

    // Has to come after the format, since it describes the volume that is now on the image.
    const FatGeometry geometry(image);
    EXPECT_EQ(MinfoField(image, "cluster size"), std::to_string(record.blockSize) + " sectors");
    EXPECT_EQ(MinfoField(image, "reserved (boot) sectors"), std::to_string(record.ReservedSectors));
    EXPECT_EQ(MinfoField(image, "fats"), std::to_string(record.FATCount));
    EXPECT_EQ(geometry.fatSectors, record.FATSize);
    // The type text sits at byte 82 of a FAT32 boot sector and at byte 54 of a FAT12/16 one,
    // because the FAT32 parameter block is 28 bytes longer. The label fields read below shift by
    // the same amount, from 43 to 71.
    EXPECT_EQ(Peek(image, geometry.fat32 ? 82 : 54, 8), c.kind);
    if (c.type == 9) {
        // RootSize counts sectors while the boot sector counts entries. An entry takes 32 bytes,
        // so a 512-byte sector holds 16, and a root of 64 sectors gives 1024 entries. FAT32 keeps
        // its root in clusters and is left out.
        EXPECT_EQ(geometry.rootEntries, record.RootSize * 16);
        if (c.rootSize != 0) {
            EXPECT_EQ(record.RootSize, c.rootSize);
        }
    }
    // Zero asked for the automatic value, so there is nothing to compare it with.
    if (c.reserved != 0) {
        EXPECT_EQ(record.ReservedSectors, c.reserved);
    }
    if (c.fats != 0) {
        EXPECT_EQ(record.FATCount, c.fats);
    }
    // The label entry of the root and the boot sector's label agree.
    const std::string bootLabel = Peek(image, geometry.fat32 ? 71 : 43, 11);
    if (c.label != nullptr) {
        EXPECT_EQ(LabelOf(image), c.label);
        // The boot field is 11 bytes padded with spaces, so just the label's own length is
        // compared: 9 bytes for SIXTYFOUR.
        EXPECT_EQ(bootLabel.substr(0, std::strlen(c.label)), c.label);
    } else {
        // Without a label the root gets no label entry, while the boot sector carries the
        // conventional NO NAME text.
        EXPECT_EQ(LabelOf(image), "");
        EXPECT_EQ(bootLabel, "NO NAME    ");
    }

    // Files go in only after the empty volume has passed, so a failure here points at allocation
    // in the new FATs and root, and not at the format's own fields.
    FillTree(box, image);
    FsckClean(image);
    const std::string out = box.File("out");
    TestSupport::ShellChecked("mkdir " + Quote(out));
    Mtools(image, "mcopy -s ::/deep ::/README.TXT " + Quote(out));
    // The && makes a difference found by either diff or cmp fail the whole command.
    TestSupport::ShellChecked(
        "diff -r " + Quote(box.File("tree/deep")) + " " + Quote(out + "/deep") + " && cmp " +
        Quote(box.File("tree/README.TXT")) + " " + Quote(out + "/README.TXT"));

    // The volume reads back as what was formatted.
    PartitionParameters check = disk.Record();
    // Uses a second record made from the disk, so the values compared come from reading the volume
    // and not from what FormatPartition left in the first one.
    ASSERT_FALSE(CheckFileSystem(check));
    EXPECT_EQ(check.fsType, c.type);
    EXPECT_EQ(check.blockCount, record.blockCount);
}

// The sizes sit near the edges of the automatic choice. With 4096 sectors, one reserved and 32
// root sectors leave at most 4063 clusters, below the 4085 where FAT16 begins. With 614400
// sectors, 16-sector clusters give at most 38400, under the 65536 FAT32 needs; 8-sector clusters
// give nearly 76800, and smaller ones count as too small, so 8 is kept. 0xFFFF and 0x10000
// straddle the range of the 16-bit total-sectors field.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FatFormatCaseTest,
    ::testing::Values(
        FormatCase{"fat12_auto", 4096, 9, 0, 0, 0, 0, nullptr, 1, "FAT12   "},
        FormatCase{"fat16_64mb_auto", 131072, 9, 0, 0, 0, 0, "SIXTYFOUR", 2, "FAT16   "},
        FormatCase{"fat16_options", 32768, 9, 4, 4, 1, 64, "FORMATTED", 4, "FAT16   "},
        FormatCase{"fat16_0xffff_sectors", 0xFFFF, 9, 0, 0, 0, 0, nullptr, 1, "FAT16   "},
        FormatCase{"fat16_0x10000_sectors", 0x10000, 9, 0, 0, 0, 0, nullptr, 1, "FAT16   "},
        FormatCase{"fat32_auto", 614400, 10, 0, 0, 0, 0, "THIRTYTWO", 8, "FAT32   "},
        FormatCase{"fat32_16_reserved", 163840, 10, 1, 16, 0, 0, nullptr, 1, "FAT32   "}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The boot sector has a 16-bit total at byte 19 and a 32-bit one at byte 32. The sizes on both
// sides of 0xFFFF show when the short field is used.
TEST_F(FatFormatTest, TotalSectorsFieldsFollowTheSize) {
    for (const uint64_t sectors : {uint64_t{0xFFFF}, uint64_t{0x10000}}) {
        const std::string image = box.MakeImage("t.img", sectors * 512);
        OpenedImage disk(image);
        PartitionParameters record = disk.Record();
        FsOptions options = Options(9);
        // One-sector clusters leave no partial cluster at the end of the volume, so the size is
        // not rounded down past the boundary under test.
        options.BlockSize = 1;
        ASSERT_FALSE(FormatPartition(record, options));
        const std::string boot = Peek(image, 0, 512);
        const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
        const uint16_t small = little_endian::GetLe16(b + 19);
        // A total that fits in 16 bits appears in the short field, otherwise that field is zero.
        // The 32-bit field holds the total in both cases.
        EXPECT_EQ(small, record.fsSize <= 0xFFFF ? record.fsSize : 0) << sectors;
        EXPECT_EQ(little_endian::GetLe32(b + 32), record.fsSize);
        // Works in both directions: 0xFFFF sectors must give a volume of exactly that size with
        // the short field filled, and 0x10000 sectors must not shrink to 0xFFFF.
        EXPECT_EQ(record.fsSize == 0xFFFF, sectors == 0xFFFF && small == 0xFFFF)
            << "a volume of 0xFFFF sectors keeps all of them";
    }
}

// The three counts cover the three outcomes: at 6 there is no room for a copy in sector 6, at 7
// the copy is there but the boot sector does not point to it, and at 9 it does. Sectors 6 to 8 can
// then mirror the three boot sectors 0 to 2.
TEST_F(FatFormatTest, Fat32BackupBootSectorNeedsNineReservedSectors) {
    for (const uint16_t reserved : {uint16_t{6}, uint16_t{7}, uint16_t{9}}) {
        const std::string image = box.MakeImage("b.img", 163840 * 512);
        OpenedImage disk(image);
        PartitionParameters record = disk.Record();
        FsOptions options = Options(10);
        options.BlockSize = 1;
        options.ReservedSectors = reserved;
        ASSERT_FALSE(FormatPartition(record, options));
        const std::string boot = Peek(image, 0, 512);
        const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
        // Byte 50 holds the sector number of the backup boot sector, with 0 for none.
        EXPECT_EQ(little_endian::GetLe16(b + 50), reserved >= 9 ? 6 : 0) << reserved;
        const std::string sixth = Peek(image, 6 * 512, 512);
        if (reserved == 6) {
            // Sector 6 is the first FAT sector.
            EXPECT_EQ(sixth.substr(0, 4), "\xF8\xFF\xFF\xFF");
        } else {
            EXPECT_EQ(sixth, boot) << reserved;
        }
        // Only the layout whose boot sector names its backup is held to a clean fsck.fat run.
        if (reserved >= 9) {
            FsckClean(image);
        }
    }
}

// A request that must be turned down, with the error code expected. Zero again leaves a value to
// the layout.
struct Refusal {
    const char* name;
    uint64_t sectors;
    int32_t type;
    uint16_t reserved;
    uint8_t blockSize;
    uint8_t fats;
    uint32_t code;
};

class FatFormatRefusalTest : public FatFormatTest, public ::testing::WithParamInterface<Refusal> {};

// Runs on a disk in memory that keeps a list of its requests, so the test can tell a refusal made
// up front from one made after part of the volume was overwritten.
TEST_P(FatFormatRefusalTest, RefusesBeforeWriting) {
    const Refusal& c = GetParam();
    Fdisk::Testing::MemoryDisk disk(c.sectors);
    PartitionParameters record;
    record.disk = &disk;
    record.sectorSize = 512;
    record.sectorCount = c.sectors;
    FsOptions options = Options(c.type);
    options.ReservedSectors = c.reserved;
    options.BlockSize = c.blockSize;
    options.FATCount = c.fats;
    const Common::Error error = FormatPartition(record, options);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.GetCode(), c.code) << TextOf(error);
    // Reads are allowed; a single write would mean the old contents were touched before the
    // refusal.
    for (const auto& request : disk.Requests()) {
        EXPECT_NE(request.operation, Fdisk::SimpleDisk::kWrite);
    }
}

// Traced through the layout: 65536 sectors less 32 reserved leave 65504 clusters even at one
// sector each, short of 65536. A cluster size of 3 fails the power-of-two test, as 3 & 2 is not
// zero. A size of 128 sectors is 65536 bytes and needs Enable64KClusters.
INSTANTIATE_TEST_SUITE_P(Edges, FatFormatRefusalTest,
                         ::testing::Values(
                             // Fewer than 65536 clusters at every cluster size.
                             Refusal{"fat32_too_small", 65536, 10, 0, 0, 0, 0x70007},
                             // FSInfo would be the first FAT sector.
                             Refusal{"fat32_one_reserved_sector", 600000, 10, 1, 0, 0, 0x70007},
                             Refusal{"fat_count_above_127", 20000, 9, 0, 0, 128, 0x70007},
                             Refusal{"cluster_size_not_a_power_of_two", 20000, 9, 0, 3, 0, 0x70007},
                             Refusal{"64k_clusters_not_enabled", 20000, 9, 0, 128, 0, 0x70007}),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

// The sector count is chosen so that cutting it to 32 bits would leave 12345, far too few for
// FAT32; the layout has to take the minimum with 0xFFFFFFFF instead. No disk is set, as only the
// sizes are needed.
TEST_F(FatFormatTest, DestinationBeyondThirtyTwoBitsGetsTheLargestVolume) {
    PartitionParameters record;
    record.sectorSize = 512;
    record.sectorCount = (uint64_t{1} << 33) + 12345;
    const Common::Error error = CalculateFormatParameters(record, Options(10));
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_LE(record.fsSize, 0xFFFFFFFFull);
    // Within one cluster of the 32-bit field's end, not the size cut to 32 bits.
    EXPECT_GT(record.fsSize + record.blockSize + record.ReservedSectors, 0xFFFFFFFFull);
}

// One-sector clusters would number about 130000, so the count is clamped to 65518 and that size is
// passed over. Two-sector clusters come to about 65260, which fits without clamping.
TEST_F(FatFormatTest, Fat16At64MegabytesTakesTheSmallestClusterUnderTheLimit) {
    PartitionParameters record;
    record.sectorSize = 512;
    record.sectorCount = 131072;
    ASSERT_FALSE(CalculateFormatParameters(record, Options(9)));
    EXPECT_EQ(record.blockSize, 2u);
    EXPECT_LE(record.blockCount, 65518u);
}

// A source volume checked, for layouts of copies computed from its stored parameters.
class FatCopyLayoutTest : public FatFormatTest {
protected:
    // Makes the image, fills it, and only then opens and checks it, because the copy layout takes
    // its cluster needs, root entries and file counts from the checked record. The opened image is
    // kept in a member, so it outlives this call along with the record.
    PartitionParameters Source(const std::string& mkfs, uint64_t megabytes, int files = 0) {
        image = MakeFatImage(box, "src.img", megabytes << 20, mkfs);
        FillTree(box, image);
        for (int i = 0; i < files; ++i) {
            // The same sandbox file is rewritten for each round; the copies differ by their names
            // in the root, F0, F1 and so on, and each takes a root entry.
            box.WriteFile("f", std::to_string(i));
            Mtools(image, "mcopy " + Quote(box.File("f")) + " ::/F" + std::to_string(i));
        }
        disk = std::make_unique<OpenedImage>(image);
        PartitionParameters record = disk->Record();
        const Common::Error error = CheckFileSystem(record);
        EXPECT_FALSE(error) << TextOf(error);
        return record;
    }
    // Gives the sizes alone and sets no disk, so these tests compute a layout without a place to
    // write it.
    static PartitionParameters Destination(uint64_t sectors) {
        PartitionParameters record;
        record.sectorSize = 512;
        record.sectorCount = sectors;
        return record;
    }
    std::string image;
    std::unique_ptr<OpenedImage> disk;
};

// One 64 MB source goes to larger and smaller destinations of the same kind and to a FAT32 one,
// and the relations that any of these layouts must keep are checked.
TEST_F(FatCopyLayoutTest, LayoutsUpAndDownHoldTheContent) {
    PartitionParameters source = Source("-F 16 -s 4", 64);
    struct Target {
        uint64_t sectors;
        int32_t type;
    };
    for (const Target target :
         {Target{1u << 20, 9}, Target{1u << 20, 10}, Target{40000, 9}, Target{8192, 9}}) {
        PartitionParameters destination = Destination(target.sectors);
        const Common::Error error =
            CalculateCopyParameters(destination, source, Options(target.type));
        ASSERT_FALSE(error) << TextOf(error) << " " << target.sectors;
        // Cluster needs are stored by the power of two of the cluster size. The size is a power of
        // two, so its trailing zero bits are that index: 8 sectors give 3.
        const uint32_t k = static_cast<uint32_t>(__builtin_ctz(destination.blockSize));
        EXPECT_EQ(destination.fsType, target.type);
        EXPECT_GE(destination.blockCount, source.clustersNeeded[k] - (target.type == 9 ? 0 : 0));
        EXPECT_LE(destination.fsSize, target.sectors);
        const uint64_t data = destination.ReservedSectors +
                              uint64_t{destination.FATCount} * destination.FATSize +
                              destination.RootSize;
        // The volume ends exactly at its last cluster, so sectors left over in the partition are
        // not counted in fsSize.
        EXPECT_EQ(destination.fsSize, data + destination.blockCount * destination.blockSize);
        EXPECT_EQ(std::memcmp(destination.volumeLabel, source.volumeLabel, 11), 0);
        // The serial number is carried over because the options do not ask for a new one.
        EXPECT_EQ(little_endian::GetLe32(destination.volumeId),
                  little_endian::GetLe32(source.volumeId));
        EXPECT_EQ(destination.fileCount, source.fileCount);
        // The same kind keeps the source's reserved sectors and FAT count.
        if (target.type == 9) {
            EXPECT_EQ(destination.ReservedSectors, source.ReservedSectors);
        } else {
            // A FAT32 copy of a FAT16 source cannot take over the source's few reserved sectors,
            // so it gets the FAT32 default of 32. A count below 65536 clusters would not be
            // accepted as FAT32.
            EXPECT_EQ(destination.ReservedSectors, 32u);
            EXPECT_GE(destination.blockCount, 65536u);
        }
        EXPECT_EQ(destination.FATCount, source.FATCount);
    }
    // An empty FAT volume would fit in 200 sectors, but the source's files do not. That is why the
    // code is 0x70008 here and not the 0x70007 of a format that is impossible in itself.
    PartitionParameters tiny = Destination(200);
    const Common::Error error = CalculateCopyParameters(tiny, source, Options(9));
    ASSERT_TRUE(error);
    EXPECT_EQ(error.GetCode(), 0x70008u) << TextOf(error);
}

TEST_F(FatCopyLayoutTest, MinimizeSizeGivesExactlyTheClustersTheContentNeeds) {
    PartitionParameters source = Source("-F 16 -s 4", 64);
    PartitionParameters destination = Destination(1u << 20);
    FsOptions options = Options(9);
    options.MinimizeSize = true;
    ASSERT_FALSE(CalculateCopyParameters(destination, source, options));
    const uint32_t k = static_cast<uint32_t>(__builtin_ctz(destination.blockSize));
    // Repeats the layout's own rounding, first to sectors and then to clusters: 20 entries are 640
    // bytes, so 2 sectors, so one cluster of 4. The FAT12/16 root lies outside the clusters, so
    // its share is taken off the need below.
    const uint64_t rootSectors = (uint64_t{source.UsedRootEntries} * 32 + 511) / 512;
    const uint64_t rootClusters = (rootSectors + destination.blockSize - 1) / destination.blockSize;
    EXPECT_EQ(destination.blockCount, source.clustersNeeded[k] - rootClusters);
    // The count equals the need, so nothing is left free.
    EXPECT_EQ(destination.freeBlocks, 0u);
}

// Covers the three ways the root size is settled: automatic, fixed but too small with fitting
// disabled, and fixed but too small with fitting allowed.
TEST_F(FatCopyLayoutTest, AutomaticRootSizeIsAtLeastThirtyTwoSectors) {
    // 150 files in the root: 152 entries, 10 sectors.
    PartitionParameters source = Source("-F 16 -r 512", 16, 150);
    EXPECT_GE(source.UsedRootEntries, 152u);
    EXPECT_LE(source.UsedRootEntries, 160u);
    PartitionParameters destination = Destination(40000);
    ASSERT_FALSE(CalculateCopyParameters(destination, source, Options(9)));
    // The content needs (152 + 15) / 16 = 10 sectors, and the automatic choice raises that to its
    // minimum of 32.
    EXPECT_EQ(destination.RootSize, 32u);
    FsOptions fixed = Options(9);
    // Four sectors hold 64 entries, fewer than the source uses. With fitting disabled the layout
    // must refuse and not enlarge the root on its own.
    fixed.RootSize = 4;
    fixed.DisableFitting = true;
    PartitionParameters refused = Destination(40000);
    const Common::Error error = CalculateCopyParameters(refused, source, fixed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.GetCode(), 0x70008u);
    fixed.DisableFitting = false;
    PartitionParameters fitted = Destination(40000);
    ASSERT_FALSE(CalculateCopyParameters(fitted, source, fixed));
    // With fitting allowed the root grows to the 10 sectors needed, not to the automatic 32,
    // because a size was given.
    EXPECT_EQ(fitted.RootSize, (source.UsedRootEntries + 15) / 16);
}

TEST_F(FatCopyLayoutTest, CopyToTheOtherKindOfALoaderWithATemplateIsLaidOut) {
    image = MakeFatImage(box, "src.img", 64 << 20, "-F 16 -s 4");
    // The NT loader's name in the boot code area: the FAT32 copy takes that loader's template.
    Poke(image, 62 + 100, "NTLDR      ");
    // Taken after the loader name is poked in, so the comparison at the end covers just what the
    // jobs do.
    const std::string before = Md5Of(image);
    disk = std::make_unique<OpenedImage>(image);
    // The layout of a copy whose source is opened by reading it, as the copy itself does.
    constexpr uint32_t kOpenCheckAndLayOut = 0x2300;
    // The source is not checked beforehand, unlike in Source(): the job has to read what it needs
    // by itself.
    PartitionParameters source = disk->Record();
    PartitionParameters other = Destination(1u << 20);
    const Common::Error error =
        RunJob(kOpenCheckAndLayOut, Options(10), &source, nullptr, &other, nullptr);
    EXPECT_FALSE(error) << TextOf(error);
    PartitionParameters same = Destination(1u << 20);
    EXPECT_FALSE(RunJob(kOpenCheckAndLayOut, Options(9), &source, nullptr, &same, nullptr));
    // The journal shows that no write was requested, and the hash confirms that the image file
    // kept its bytes.
    EXPECT_EQ(disk->journal->Writes(), 0u);
    EXPECT_EQ(Md5Of(image), before);
}

// The boot code stays as the image was made, with no loader name put in, and a layout of the other
// kind must still succeed.
TEST_F(FatCopyLayoutTest, CopyToTheOtherKindTakesTheProgramsOwnLoader) {
    PartitionParameters source = Source("-F 16 -s 4", 64);
    PartitionParameters other = Destination(1u << 20);
    EXPECT_FALSE(CalculateCopyParameters(other, source, Options(10)));
}

// The parameter is the mkfs option string, so the same test runs on a FAT16 and a FAT32 volume.
class FatLabelTest : public FatFormatTest, public ::testing::WithParamInterface<const char*> {};

// The label lives in two places, the root's label entry and the boot sector. The journal proves
// that relabelling touched nothing else, FATs included.
TEST_P(FatLabelTest, RelabelWritesOnlyTheRootAndSectorZero) {
    const std::string image = MakeFatImage(box, "l.img", 64 << 20, GetParam());
    FillTree(box, image);
    const FatGeometry geometry(image);
    OpenedImage disk(image);
    PartitionParameters record = disk.Record();
    FsOptions options;
    SetLabel(options, "NEW LABEL");
    uint8_t damaged = 0;
    const Common::Error error = ChangeVolumeLabel(record, options, &damaged);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(damaged, 0);
    const uint64_t root = geometry.RootOffset() / 512;
    // A FAT32 root is a cluster chain, and writes are accepted only in its first cluster. The
    // FAT16 root is a fixed area with 16 entries in a sector.
    const uint64_t rootSectors =
        geometry.fat32 ? geometry.sectorsPerCluster : geometry.rootEntries / 16;
    for (const auto& request : disk.journal->Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kWrite) {
            continue;
        }
        const bool boot = request.first == 0 && request.count == 1;
        // The whole request must lie inside the root; one that starts there and runs on into file
        // data fails.
        const bool inRoot =
            request.first >= root && request.first + request.count <= root + rootSectors;
        EXPECT_TRUE(boot || inRoot) << request.first << "+" << request.count;
    }
    FsckClean(image);
    EXPECT_EQ(LabelOf(image), "NEW LABEL");
    // NEW LABEL has 9 characters, so two spaces fill the 11-byte field.
    EXPECT_EQ(Peek(image, geometry.fat32 ? 71 : 43, 11), "NEW LABEL  ");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FatLabelTest, ::testing::Values("-F 16 -s 4", "-F 32 -s 1"));

// Damages the second FAT and the geometry fields of a good volume, then expects the update to
// repair both from the first FAT and from the disk.
TEST_F(FatFormatTest, BootSectorUpdateCopiesTheActiveFatAndFixesTheGeometry) {
    const std::string image = MakeFatImage(box, "u.img", 16 << 20, "-F 16 -s 2");
    FillTree(box, image);
    OpenedImage disk(image);
    PartitionParameters record = disk.Record();
    // Comes before the damage, so the record describes the intact volume.
    ASSERT_FALSE(CheckFileSystem(record));
    const FatGeometry geometry(image);
    // 0xFFF7 is the FAT16 mark for a bad cluster. Set in one FAT alone, it makes the two copies
    // differ.
    geometry.SetFat(3000, 0xFFF7, 1);
    // Four zero bytes clear both 16-bit fields at once, sectors per track at byte 24 and heads at
    // byte 26.
    Poke(image, 24, Le32(0));
    FsOptions options = Options(9);
    const Common::Error error = UpdatePartitionBootSector(record, options);
    ASSERT_FALSE(error) << TextOf(error);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole FATs.
    EXPECT_TRUE(Peek(image, geometry.FatOffset(1), geometry.fatSectors * 512) ==
                Peek(image, geometry.FatOffset(0), geometry.fatSectors * 512));
    const std::string boot = Peek(image, 0, 512);
    const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
    EXPECT_EQ(little_endian::GetLe16(b + 24), disk.journal->GetSectorsPerTrack());
    // Heads are numbered from zero, so the count is the highest number plus one.
    EXPECT_EQ(little_endian::GetLe16(b + 26), disk.journal->GetMaxHead() + 1);
    FsckClean(image);
}

TEST_F(FatFormatTest, LabelOnAFullFixedRootNeedsACopy) {
    // A root of 16 entries is one sector, and the 16 files below fill it, leaving no entry for a
    // label. FillTree is not used, since its files would take up root entries.
    const std::string image = MakeFatImage(box, "full.img", 4 << 20, "-F 12 -r 16");
    for (int i = 0; i < 16; ++i) {
        box.WriteFile("f", "x");
        Mtools(image, "mcopy " + Quote(box.File("f")) + " ::/F" + std::to_string(i));
    }
    const std::string before = Md5Of(image);
    OpenedImage disk(image);
    // Drives the processor directly, so that the exception itself can be seen and not an error
    // code made from it. The placement must be set before the superblock is read, and that before
    // the label.
    FAT16Processor processor;
    processor.SetPlacement(disk.journal.get(), 512, 0, disk.journal->GetLastSector() + 1, nullptr,
                           nullptr, nullptr);
    processor.ReadSuperblock();
    FsOptions options;
    SetLabel(options, "NOROOM");
    // A label needs its own root entry, and this root cannot grow in place, so the processor asks
    // for a resize. The checks after it show that it gave up before writing anything.
    EXPECT_THROW(processor.SetVolumeLabel(options), ResizeRequired);
    EXPECT_EQ(disk.journal->Writes(), 0u);
    EXPECT_EQ(Md5Of(image), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
