// The boot-sector rules of both kinds on hand-made sectors, the loader detection, the entry
// cluster rules, the area bounds, the paged array, the used-cluster bitmap with released system
// files, the snapshot reads and the file digests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/util/little_endian.h"
#include "disk_admin/testing/scripted_snapshot.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/number_array.h"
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
using little_endian::PutLe16;
using little_endian::PutLe32;

// The tests fill this by position, as in {20000, 1, 1, 2, 512, 80}, so the order of the fields is
// part of its use: a new field belongs at the end, with a default.
struct Bpb {
    uint64_t total = 0;
    uint8_t spc = 1;
    uint16_t reserved = 1;
    uint8_t fats = 2;
    uint16_t rootEntries = 512;
    uint32_t fatSize = 0;
    bool fat32 = false;
    uint16_t version = 0;
    uint16_t extendedFlags = 0;
    uint32_t rootCluster = 2;
    // The 16-bit FAT size at offset 22, which has to be 0 on FAT32; a test sets it to provoke a
    // refusal.
    uint16_t fat16SizeOnFat32 = 0;
};

// A disk whose sector 0 is a boot sector with the fields.
std::unique_ptr<Fdisk::Testing::MemoryDisk> DiskWith(const Bpb& b, uint64_t sectors = 0) {
    // With sectors left at 0 the disk is exactly as large as the volume claims to be. A larger
    // value leaves room behind it.
    auto disk = std::make_unique<Fdisk::Testing::MemoryDisk>(sectors != 0 ? sectors : b.total);
    uint8_t* s = disk->Bytes().data();
    s[0] = 0xEB;
    s[1] = 0x3C;
    s[2] = 0x90;
    little_endian::PutLe16(s + 11, 512);
    s[13] = b.spc;
    little_endian::PutLe16(s + 14, b.reserved);
    s[16] = b.fats;
    little_endian::PutLe16(s + 17, b.rootEntries);
    // The total goes into one of two fields and the other is not set: 65535 still fits the 16-bit
    // field at 19, 65536 needs the 32-bit one at 32. FAT32 uses the latter whatever the size.
    if (b.total <= 0xFFFF && !b.fat32) {
        little_endian::PutLe16(s + 19, static_cast<uint16_t>(b.total));
    } else {
        little_endian::PutLe32(s + 32, static_cast<uint32_t>(b.total));
    }
    s[21] = 0xF8;
    // From offset 36 on the two kinds lay out their fields differently, so the volume id lies at
    // 67 on FAT32 and at 39 on FAT12 and FAT16.
    if (b.fat32) {
        little_endian::PutLe16(s + 22, b.fat16SizeOnFat32);
        little_endian::PutLe32(s + 36, b.fatSize);
        little_endian::PutLe16(s + 40, b.extendedFlags);
        little_endian::PutLe16(s + 42, b.version);
        little_endian::PutLe32(s + 44, b.rootCluster);
        little_endian::PutLe32(s + 67, 0x12345678);
    } else {
        little_endian::PutLe16(s + 22, static_cast<uint16_t>(b.fatSize));
        little_endian::PutLe32(s + 39, 0x12345678);
    }
    s[510] = 0x55;
    s[511] = 0xAA;
    return disk;
}

template <typename P>
void Place(P& processor, Fdisk::SimpleDisk& disk, uint64_t sectors) {
    // The volume starts at sector 0 with 512-byte sectors. The length is the partition's and may
    // differ from the total in the boot sector, which the refusal cases rely on.
    processor.SetPlacement(&disk, 512, 0, sectors, nullptr, nullptr, nullptr);
}

TEST(FatBootSector, ClusterCountDecidesTheKind) {
    // 4085 clusters: FAT12; 4086: FAT16.
    const Bpb twelve{1 + 24 + 32 + 4085, 1, 1, 2, 512, 12};
    // The sum is the reserved sector, two FATs of 12 sectors, 32 sectors for 512 root entries of
    // 32 bytes, and one sector per cluster. The FAT is large enough, so the cluster count alone
    // decides.
    auto disk = DiskWith(twelve);
    FAT16Processor a;
    Place(a, *disk, twelve.total);
    a.ReadSuperblock();
    EXPECT_EQ(a.blockCount, 4085u);
    EXPECT_TRUE(a.IsFat12());
    PartitionParameters record;
    a.GetParameters(record);
    EXPECT_EQ(record.FSOptions & 1, 1u);

    const Bpb sixteen{1 + 32 + 32 + 4086, 1, 1, 2, 512, 16};
    disk = DiskWith(sixteen);
    FAT16Processor b;
    Place(b, *disk, sixteen.total);
    b.ReadSuperblock();
    EXPECT_EQ(b.blockCount, 4086u);
    EXPECT_FALSE(b.IsFat12());
    // The record still has bit 0 set from the FAT12 volume, so GetParameters has to clear the bit
    // for FAT16 and not merely leave it alone.
    b.GetParameters(record);
    EXPECT_EQ(record.FSOptions & 1, 0u);
}

TEST(FatBootSector, SizeIsCutToWholeClusters) {
    // The system area takes 1 + 64 + 32 = 97 sectors, and 20003 remain: 5000 clusters of 4 and 3
    // sectors over. The size becomes 20097, and no flag is raised for the rest.
    const Bpb b{1 + 64 + 32 + 4 * 5000 + 3, 4, 1, 2, 512, 32};
    auto disk = DiskWith(b);
    FAT16Processor p;
    Place(p, *disk, b.total);
    p.ReadSuperblock();
    EXPECT_EQ(p.blockCount, 5000u);
    EXPECT_EQ(p.size, 1 + 64 + 32 + 4 * 5000u);
    EXPECT_EQ(p.flags, 0u);
}

TEST(FatBootSector, TooSmallFatCutsTheClusterCount) {
    // 3000 clusters need 9 sectors of 12-bit entries; the FAT has 4.
    const Bpb b{1 + 8 + 32 + 3000, 1, 1, 2, 512, 4};
    auto disk = DiskWith(b);
    FAT16Processor p;
    Place(p, *disk, b.total);
    p.ReadSuperblock();
    // Four sectors are 2048 bytes, or 1365 whole entries of 12 bits. The first two entries stand
    // for no cluster, which leaves 1363.
    EXPECT_EQ(p.blockCount, 4u * 1024 / 3 - 2);
    // Unlike a mere remainder of sectors, a FAT that is too short is reported through flag 0x40,
    // and the size shrinks with the cluster count to 41 + 1363 = 1404.
    EXPECT_EQ(p.flags & 0x40, 0x40u);
    EXPECT_EQ(p.size, 1 + 8 + 32 + p.blockCount);
}

struct BadSector {
    const char* name;
    Bpb bpb;
    uint64_t sectors;  // partition; 0: the boot sector's total
    uint32_t code;
};

class FatBadBootSector : public ::testing::TestWithParam<BadSector> {};

TEST_P(FatBadBootSector, IsRefused) {
    const BadSector& c = GetParam();
    const uint64_t sectors = c.sectors != 0 ? c.sectors : c.bpb.total;
    // The disk covers the larger of the two sizes, so a volume that exceeds its partition is
    // refused for that reason and not because the disk ends early.
    auto disk = DiskWith(c.bpb, std::max(sectors, c.bpb.total));
    std::unique_ptr<FATProcessor> p;
    if (c.bpb.fat32) {
        p = std::make_unique<FAT32Processor>();
    } else {
        p = std::make_unique<FAT16Processor>();
    }
    Place(*p, *disk, sectors);
    try {
        p->ReadSuperblock();
        // Reached when ReadSuperblock returns without an error, which would otherwise let the test
        // pass unnoticed.
        ADD_FAILURE() << "accepted";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), c.code) << TextOf(error);
    }
}

// Each sector breaks one rule. 500 root entries take 16000 bytes, which is no whole number of
// sectors. In the reduced case 5000 clusters would mean FAT16, but 8 FAT sectors hold 2048
// entries, and the 2046 clusters left would fall into the FAT12 range. With two FATs the active
// one can be 0 or 1, so 2 is refused. An unknown version and a volume beyond its partition have
// error codes of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatBadBootSector,
    ::testing::Values(
        BadSector{"root_entries_500", {20000, 1, 1, 2, 500, 80}, 0, 0x70005},
        BadSector{"no_reserved_sectors", {20000, 1, 0, 2, 512, 80}, 0, 0x70005},
        BadSector{"cluster_size_3", {20000, 3, 1, 2, 512, 80}, 0, 0x70005},
        BadSector{"fat16_larger_than_partition", {20000, 1, 1, 2, 512, 80}, 10000, 0x70006},
        BadSector{
            "fat16_reduced_to_fat12_count", {1 + 16 + 32 + 5000, 1, 1, 2, 512, 8}, 0, 0x70005},
        BadSector{"fat32_with_16_bit_fat_size",
                  {600000, 1, 32, 2, 0, 4700, true, 0, 0, 2, 5},
                  0,
                  0x70005},
        BadSector{"fat32_version_1", {600000, 1, 32, 2, 0, 4700, true, 1}, 0, 0x7000a},
        BadSector{
            "fat32_active_fat_beyond_count", {600000, 1, 32, 2, 0, 4700, true, 0, 2}, 0, 0x70005},
        BadSector{"fat32_root_cluster_1", {600000, 1, 32, 2, 0, 4700, true, 0, 0, 1}, 0, 0x70005},
        BadSector{
            "fat32_larger_than_partition", {600000, 1, 32, 2, 0, 4700, true}, 500000, 0x70006}),
    [](const ::testing::TestParamInfo<BadSector>& info) { return std::string(info.param.name); });

TEST(FatBootSector, Fat32ReadsActiveFatAndMirroring) {
    // In 0x81 bit 7 switches mirroring off and the low four bits name FAT 1 as the active one.
    Bpb b{600000, 1, 32, 3, 0, 4700, true, 0, 0x81};
    auto disk = DiskWith(b);
    FAT32Processor p;
    Place(p, *disk, b.total);
    p.ReadSuperblock();
    EXPECT_EQ(p.activeFat, 1);
    EXPECT_EQ(p.mirrorFats, 0);
    // Clusters are counted from 0 in the processors, while the disk starts at 2, so root cluster 2
    // reads as 0.
    EXPECT_EQ(p.rootCluster, 0);
    EXPECT_EQ(little_endian::GetLe32(p.volumeId), 0x12345678u);
    // Boot area, FAT 0 (none), the active FAT 1, FAT 2 (none); no fixed root.
    NumberArray bounds;
    // Five bounds enclose four areas; each value ends one area and starts the next. Here they are
    // 0, 32, 4732, 9432 and 14132, the last being the first data sector.
    p.GetAreaBounds(bounds);
    ASSERT_EQ(bounds.Count(), 5u);
    const uint32_t expected[] = {0, 32, 32 + 4700, 32 + 2 * 4700, 32 + 3 * 4700};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bounds.Get(i), expected[i]) << i;
    }
}

TEST(FatBootSector, AreaBoundsMergeEmptyAreas) {
    const Bpb b{20000, 1, 4, 2, 512, 80};
    auto disk = DiskWith(b);
    FAT16Processor p;
    Place(p, *disk, b.total);
    p.ReadSuperblock();
    NumberArray bounds;
    p.GetAreaBounds(bounds);
    // Boot area and active FAT as one, the second FAT, the root area.
    ASSERT_EQ(bounds.Count(), 4u);
    // The values are 0, 84, 164 and 196. FAT 0 is active here and follows the boot area directly,
    // so nothing separates the two.
    const uint32_t expected[] = {0, 4 + 80, 4 + 160, 4 + 160 + 32};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bounds.Get(i), expected[i]) << i;
    }
}

struct LoaderCase {
    const char* name;
    std::vector<std::string> texts;
    uint32_t type;
};

class FatLoaderDetection : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(FatLoaderDetection, FindsTheFirstLoaderInTheSearchOrder) {
    for (const bool fat32 : {false, true}) {
        uint8_t sector[512] = {};
        // The names are put 40 bytes into the code area, which starts at 62 on FAT16 and at 90 on
        // FAT32, clear of the parameter block.
        size_t at = (fat32 ? 90 : 62) + 40;
        for (const std::string& text : GetParam().texts) {
            std::memcpy(sector + at, text.data(), text.size());
            // The gap of 30 bytes keeps two names apart: on FAT32 the first lies at 130 and, with
            // its 11 bytes, the second at 171.
            at += text.size() + 30;
        }
        FAT16Processor f16;
        FAT32Processor f32;
        const uint32_t type = fat32 ? f32.DetectBootLoader(sector) : f16.DetectBootLoader(sector);
        EXPECT_EQ(type, GetParam().type) << (fat32 ? "FAT32" : "FAT16");
    }
}

// In the last case BOOTMGR lies in front of NTLDR in the sector and the type is still 3, so the
// order in which loaders are searched decides, not their position. A sector without a known name
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Loaders, FatLoaderDetection,
    ::testing::Values(LoaderCase{"none", {}, 0}, LoaderCase{"dos", {"IO      SYSMSDOS   SYS"}, 1},
                      LoaderCase{"recovery_console", {"CMLDR      "}, 2},
                      LoaderCase{"nt", {"NTLDR      "}, 3},
                      LoaderCase{"boot_manager", {"BOOTMGR    "}, 4},
                      LoaderCase{"pts_dos", {"PTSDOS  SYS"}, 5},
                      LoaderCase{"boot_manager_after_nt", {"BOOTMGR    ", "NTLDR      "}, 3}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

// Each template, with any parameter block in it, is recognised as its own type: types 6 and 7
// by their code up to the loader name, whatever name they carry, and no longer once a byte of
// that code differs.
TEST(FatBootSector, EveryTemplateIsRecognisedAsItsType) {
    struct Expected {
        uint32_t type;
        const char* oem;
        uint8_t jump16;
        uint8_t jump32;
    };
    // A jump is counted from offset 2: 0x3C leads to 62 and 0x58 to 90, the start of the code
    // area. The 0x42 and 0x5E of types 5 to 7 lead to 68 and 96, six bytes further on.
    constexpr Expected kTemplates[] = {
        {1, "MSWIN4.1", 0x3C, 0x58}, {2, "MSWIN4.1", 0x3C, 0x58}, {3, "MSWIN4.1", 0x3C, 0x58},
        {4, "MSDOS5.0", 0x3C, 0x58}, {5, "PTSDOS70", 0x42, 0x5E}, {6, "TORVLAN0", 0x42, 0x5E},
        {7, "TORVLAN0", 0x42, 0x5E},
    };
    const FAT16Processor f16;
    const FAT32Processor f32;
    for (const bool fat32 : {false, true}) {
        // The cast gives both branches the common base type, so p refers to one of the two
        // processors without a copy.
        const FATProcessor& p = fat32 ? static_cast<const FATProcessor&>(f32) : f16;
        const size_t code = fat32 ? 90 : 62;
        for (const Expected& e : kTemplates) {
            SCOPED_TRACE(testing::Message() << (fat32 ? "FAT32 type " : "FAT16 type ") << e.type);
            uint8_t sector[512];
            p.GetBootTemplate(sector, e.type);
            EXPECT_EQ(sector[0], 0xEB);
            EXPECT_EQ(sector[1], fat32 ? e.jump32 : e.jump16);
            EXPECT_EQ(sector[2], 0x90);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(sector) + 3, 8), e.oem);
            EXPECT_EQ(sector[510], 0x55);
            EXPECT_EQ(sector[511], 0xAA);
            // Overwrites the whole parameter block, from the end of the OEM name to the start of
            // the code, to show that detection does not depend on it.
            std::memset(sector + 11, 0xA5, code - 11);
            EXPECT_EQ(p.DetectBootLoader(sector), e.type);
            if (e.type < 6) {
                continue;
            }
            // The loader name lies at the same offset in the FAT16 and FAT32 templates of a type,
            // although their code starts at different places.
            const size_t name = e.type == 6 ? 440 : 477;
            std::memcpy(sector + name, "OTHER   BIN", 11);
            EXPECT_EQ(p.DetectBootLoader(sector), e.type);
            // Changes the last byte before the name. Flipping all its bits makes it differ for
            // certain, whatever it was.
            sector[name - 1] ^= 0xFF;
            EXPECT_NE(p.DetectBootLoader(sector), e.type);
        }
    }
}

// No placement is set here, so the templates have to be available without a disk.
TEST(FatBootSector, OwnBootSectorIsTypeZeroAndLoaderNameIsTheConstructorDefault) {
    FAT16Processor p;
    uint8_t sector[512];
    p.bootLoaderType = 0;
    EXPECT_EQ(std::memcmp(p.loaderFileName, "TORVLAN SYS", 11), 0);
    // Type 2 takes the NT template with every NTLDR renamed; types 0 and 8 have none here.
    p.GetBootTemplate(sector, 2);
    EXPECT_EQ(std::search(sector, sector + 512, "NTLDR", "NTLDR" + 5), sector + 512);
    EXPECT_NE(std::search(sector, sector + 512, "CMLDR      ", "CMLDR      " + 11), sector + 512);
    EXPECT_THROW(p.GetBootTemplate(sector, 8), Error);
    EXPECT_THROW(p.GetBootTemplate(sector, 0), Error);
}

TEST(FatEntries, FirstClusterRules) {
    // The root is at cluster 5 on disk, so the directory entry with cluster 0 below yields 3 and
    // not the 0 that the default root would give.
    Bpb b{600000, 1, 32, 2, 0, 4700, true, 0, 0, 5};
    auto disk = DiskWith(b);
    FAT32Processor p;
    Place(p, *disk, b.total);
    p.ReadSuperblock();
    uint8_t entry[32] = {};
    entry[11] = 0x10;
    EXPECT_EQ(p.GetEntryFirstCluster(entry), 3);  // cluster 0 of a directory: the root
    entry[11] = 0x20;
    // A file with cluster 0 is an empty one and has no first cluster, which is -1; the same 0 in a
    // directory means the root.
    EXPECT_EQ(p.GetEntryFirstCluster(entry), -1);
    little_endian::PutLe16(entry + 26, 1);
    // Cluster 1 does not exist, since data starts at 2. The result -3 stands for an invalid
    // number, apart from the -1 of an empty file.
    EXPECT_EQ(p.GetEntryFirstCluster(entry), -3);
    little_endian::PutLe16(entry + 26, 7);
    little_endian::PutLe16(entry + 20, 1);
    // The upper half of the number is at offset 20 and the lower at 26: 1 and 7 give 0x10007, less
    // the 2 that the disk numbering starts with.
    EXPECT_EQ(p.GetEntryFirstCluster(entry), 0x10007 - 2);
    little_endian::PutLe16(entry + 20, 0x0FFF);
    // 0x0FFF0007 lies far beyond the roughly 590000 clusters of this volume.
    EXPECT_EQ(p.GetEntryFirstCluster(entry), -3);

    // The entry is reused, so both halves of its cluster are cleared again. A root outside the
    // clusters has no number to return and gets the mark -2.
    FAT16Processor q;
    entry[11] = 0x10;
    std::memset(entry + 20, 0, 2);
    std::memset(entry + 26, 0, 2);
    EXPECT_EQ(q.GetEntryFirstCluster(entry), -2);  // the fixed root
}

TEST(FatPagedArray, UnwrittenElementsReadFreeAndBoundsAreChecked) {
    PagedNumberArray array;
    array.Resize(10000, 9999);
    // Makes sure that the array really consists of several pages; with a single one the reads
    // below would prove little.
    EXPECT_GT(array.PageLength(), 1u);
    EXPECT_LT(array.PageLength(), 10000u);
    EXPECT_EQ(array.Get(1234), -3);
    array.Put(1234, 42);
    // Negative marks have to survive storage just like cluster numbers, also at both ends of the
    // array.
    array.Put(9999, -1);
    array.Put(0, -2);
    EXPECT_EQ(array.Get(1234), 42);
    EXPECT_EQ(array.Get(9999), -1);
    EXPECT_EQ(array.Get(0), -2);
    // The neighbour of a written element still reads as -3, so storing one value must not give
    // others a different one.
    EXPECT_EQ(array.Get(1235), -3);
    try {
        (void)array.Get(10000);
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(TextOf(error), "Internal error: invalid compact array index to get");
    }
    PagedNumberArray empty;
    try {
        // An array that was never sized has a message of its own instead of the one for an index
        // out of range.
        empty.Put(0, 1);
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(TextOf(error), "Internal error: attempt to set element in empty compact array");
    }
}

class FatVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
    }
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

TEST_F(FatVolumeTest, BitmapReleasesRootSystemFilesOnlyWhenAsked) {
    const std::string image = MakeFatImage(box, "s.img", 16 << 20, "-F 16 -s 2");
    // 9000 bytes take 9 clusters of 1024 bytes, the size that two sectors per cluster give.
    TestSupport::ShellChecked("head -c 9000 /dev/urandom > " + Quote(box.File("PAGEFILE.SYS")));
    Mtools(image, "mcopy " + Quote(box.File("PAGEFILE.SYS")) + " ::/");
    Mtools(image, "mmd ::/sub");
    // The same file name outside the root serves as the counterexample: its clusters have to stay
    // in the bitmap at both levels.
    Mtools(image, "mcopy " + Quote(box.File("PAGEFILE.SYS")) + " ::/sub/");
    const FatGeometry geometry(image);
    const uint64_t rootFile =
        geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "PAGEFILESYS");
    const uint32_t rootCluster = geometry.EntryCluster(rootFile);
    const uint64_t sub =
        geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "SUB        ");
    const uint64_t subFile = geometry.EntryOffset(
        geometry.ClusterOffset(geometry.EntryCluster(sub)), 1024, "PAGEFILESYS");
    const uint32_t subCluster = geometry.EntryCluster(subFile);

    // Level 1 keeps the file in the root and level 3 releases it. The image is opened afresh for
    // each, so nothing carries over from one pass to the next.
    for (const uint32_t level : {1u, 3u}) {
        OpenedImage disk(image);
        PartitionParameters record = disk.Record();
        Bitmap bitmap;
        NumberArray bounds;
        const Common::Error error = GetPartitionBitmap(record, level, bitmap, bounds);
        ASSERT_FALSE(error) << TextOf(error);
        // Bit 0 of the bitmap is cluster 2 of the disk, hence the subtraction.
        EXPECT_EQ(bitmap.Test(rootCluster - 2), level == 1) << level;
        EXPECT_TRUE(bitmap.Test(subCluster - 2));
        // 9 clusters of each file, the directory.
        EXPECT_EQ(bitmap.CountSet(0, Bitmap::kNone), level == 1 ? 19u : 10u);
        ASSERT_EQ(bounds.Count(), 4u);
        // A sector holds 16 root entries, so the last bound is the first sector behind the fixed
        // root.
        EXPECT_EQ(bounds.Get(3), geometry.RootOffset() / 512 + geometry.rootEntries / 16);
    }
}

TEST_F(FatVolumeTest, NewSystemAreaOverABadSourceClusterOnTheSameDiskIsRefused) {
    // mkfs.fat counts these blocks in units of 1024 bytes. The two fall into the same cluster of
    // 2048 bytes, which is why a single bad cluster is expected below.
    box.WriteFile("bad.txt", "500\n501\n");
    const std::string image =
        MakeFatImage(box, "bad.img", 64 << 20, "-F 16 -s 4 -l " + box.File("bad.txt"));
    const std::string before = Md5Of(image);
    OpenedImage disk(image);
    const uint64_t sectors = disk.journal->GetLastSector() + 1;
    FAT16Processor source;
    source.SetPlacement(disk.journal.get(), 512, 0, sectors, nullptr, nullptr, nullptr);
    source.ReadSuperblock();
    // Bad clusters are known only from the FAT, so the control structures have to be read before
    // the source can serve the calculation; the superblock comes first, as it tells where the FAT
    // lies.
    source.ReadControlStructures(0, nullptr);
    ASSERT_EQ(source.badBlocks, 1u);
    FsOptions options;
    options.FS = 10;
    FAT32Processor here;
    // Same disk and same start as the source, so the larger FAT32 system area would come to lie
    // over the bad cluster.
    here.SetPlacement(disk.journal.get(), 512, 0, sectors, nullptr, nullptr, nullptr);
    try {
        here.CalculateParameters(options, &source);
        ADD_FAILURE() << "accepted";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), 0x70023u) << TextOf(error);
    }
    // On another disk the bad cluster is no obstacle.
    FAT32Processor elsewhere;
    // A null disk is not the disk of the source, so the two placements do not overlap, and the
    // calculation has to succeed without reading from its own disk.
    elsewhere.SetPlacement(nullptr, 512, 0, sectors, nullptr, nullptr, nullptr);
    elsewhere.CalculateParameters(options, &source);
    EXPECT_EQ(disk.journal->Writes(), 0u);
    EXPECT_EQ(Md5Of(image), before);
}

TEST_F(FatVolumeTest, SnapshotReadsEveryUsedSectorOnce) {
    const std::string image = MakeFatImage(box, "snap.img", 16 << 20, "-F 16 -s 4");
    FillTree(box, image);
    OpenedImage disk(image);
    DaTesting::ScriptedSnapshotDisk snapshot(disk.journal.get());
    FAT16Processor p;
    p.SetPlacement(&snapshot, 512, 0, snapshot.GetLastSector() + 1, nullptr, nullptr, nullptr);
    p.ReadSuperblock();
    // Forgets the reads of ReadSuperblock. Sector 0 would otherwise count twice, because
    // PrepareSnapshot covers the system area itself.
    disk.journal->ResetCounts();
    p.PrepareSnapshot();
    ASSERT_EQ(snapshot.requests.size(), 1u);
    // The snapshot works in units of one cluster, here 4 sectors.
    EXPECT_EQ(snapshot.requests[0].blockSize, 4u);

    std::vector<int> reads(p.size, 0);
    // Counts the accesses per sector. Parts of a range beyond the volume are ignored, so a request
    // may reach past its last whole cluster.
    auto count = [&](uint64_t first, uint64_t n) {
        for (uint64_t s = first; s < first + n && s < reads.size(); ++s) {
            ++reads[s];
        }
    };
    for (const auto& request : disk.journal->Requests()) {
        EXPECT_EQ(request.operation, Fdisk::SimpleDisk::kRead);
        count(request.first, request.count);
    }
    // Sectors that are announced count like sectors that are read, so the checks below fail both
    // for a sector that is missed and for one that is covered in both ways.
    for (const auto& [first, n] : snapshot.announced) {
        count(first, n);
    }
    // The used clusters, from the FAT as the image holds it.
    const FatGeometry geometry(image);
    for (uint64_t s = 0; s < p.firstDataSector; ++s) {
        EXPECT_EQ(reads[s], 1) << "system sector " << s;
    }
    for (uint32_t cluster = 2; cluster < geometry.clusters + 2; ++cluster) {
        // A nonzero FAT entry marks a cluster in use, and each of its sectors must be covered
        // exactly once. Sectors of free clusters must not be touched at all.
        const int expected = geometry.GetFat(cluster) != 0 ? 1 : 0;
        const uint64_t first = geometry.ClusterOffset(cluster) / 512;
        for (uint64_t s = first; s < first + 4; ++s) {
            // Stops at the first wrong sector, as one shifted range would otherwise report
            // thousands of them.
            ASSERT_EQ(reads[s], expected) << "cluster " << cluster;
        }
    }
}

TEST_F(FatVolumeTest, DigestsStayAfterReadingAndChangeWithAFileRewritten) {
    const std::string image = MakeFatImage(box, "d.img", 16 << 20, "-F 16 -s 2");
    FillTree(box, image);
    // These live outside the lambda because each run compares the volume with the records and
    // digests the previous run left here, and then replaces them.
    Bitmap records;
    DigestList digests;
    Bitmap unchanged;
    auto run = [&] {
        // Opened anew in each run, since mtools changes the image file in between.
        OpenedImage disk(image);
        PartitionParameters record = disk.Record();
        const Common::Error error = GetFileDigests(record, records, digests, unchanged);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(disk.journal->Writes(), 0u);
    };
    run();
    // The first run has nothing to compare with, so no cluster can count as unchanged.
    EXPECT_EQ(unchanged.CountSet(0, Bitmap::kNone), 0u);
    EXPECT_EQ(digests.size(), records.CountSet(0, Bitmap::kNone));
    // A copy is kept because the next run writes its result into the same list.
    const std::vector<std::array<uint8_t, 16>> first = digests;

    // Reading a file must not change its digest, so the second run finds every used cluster
    // unchanged, those of directories included.
    Mtools(image, "mtype ::/README.TXT");
    run();
    EXPECT_EQ(digests, first);
    const FatGeometry geometry(image);
    uint64_t used = 0;
    for (uint32_t cluster = 2; cluster < geometry.clusters + 2; ++cluster) {
        used += geometry.GetFat(cluster) != 0 ? 1 : 0;
    }
    EXPECT_EQ(unchanged.CountSet(0, Bitmap::kNone), used);

    const uint64_t readme =
        geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "README  TXT");
    // Taken before the file is replaced, since its entry may point elsewhere afterwards.
    const uint32_t readmeCluster = geometry.EntryCluster(readme);
    const uint64_t deep =
        geometry.EntryOffset(geometry.RootOffset(), geometry.rootEntries * 32, "DEEP       ");
    const uint32_t deepCluster = geometry.EntryCluster(deep);
    box.WriteFile("other", "another text of another length\n");
    // FAT stores write times in steps of two seconds, so the pause makes sure that the rewritten
    // file gets a different time.
    TestSupport::ShellChecked("sleep 2");
    Mtools(image, "mcopy -o " + Quote(box.File("other")) + " ::/README.TXT");
    run();
    EXPECT_NE(digests, first);
    // The image is read again but at the old entry offset, so this relies on mcopy -o using the
    // same place in the directory.
    const uint32_t newReadme = FatGeometry(image).EntryCluster(readme);
    EXPECT_FALSE(unchanged.Test(newReadme - 2));
    // The former cluster must not count as unchanged either, whether it is free now or in use
    // again.
    EXPECT_FALSE(unchanged.Test(readmeCluster - 2));
    // The directory DEEP was not touched, which shows that one rewritten file does not invalidate
    // the rest of the volume.
    EXPECT_TRUE(unchanged.Test(deepCluster - 2));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
