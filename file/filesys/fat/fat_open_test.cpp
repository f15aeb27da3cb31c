// Opening FAT volumes made by mkfs.fat: geometry, free space and label as fsck.fat and mlabel
// report them, and the boot-sector checks over byte patches of such images.
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "file/driver_hold.h"
#include "file/filesys/fat/fat_format.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "file/open_file_system_driver.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using FatTesting::FatMount;
using FatTesting::MakeFatImage;
using FatTesting::Patch;
using FatTesting::ReadBytes;
using FatTesting::Sh;

std::string Le16(uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Le32(uint32_t value) {
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

class FatOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mlabel");
    }
    TestSupport::Sandbox box;
};

TEST_F(FatOpenTest, GeometryFreeSpaceAndLabelMatchTheOracles) {
    struct Case {
        const char* options;
        uint64_t bytes;
        uint32_t sectorSize;
        FATDriver::FatType type;
    };
    const Case cases[] = {
        {"-F 12 -s 1", 2 << 20, 512, FATDriver::FatType::kFat12},
        {"-F 12 -s 4 -f 1", 4 << 20, 512, FATDriver::FatType::kFat12},
        {"-F 16 -s 2", 32 << 20, 512, FATDriver::FatType::kFat16},
        {"-F 16 -s 16 -f 1", 64 << 20, 512, FATDriver::FatType::kFat16},
        {"-F 32 -s 1", 34 << 20, 512, FATDriver::FatType::kFat32},
        {"-F 32 -s 8 -f 1", 300ull << 20, 512, FATDriver::FatType::kFat32},
        {"-F 16 -S 4096 -s 1", 64 << 20, 4096, FATDriver::FatType::kFat16},
        {"-F 32 -S 4096 -s 1", 300 << 20, 4096, FATDriver::FatType::kFat32},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string name = "v" + std::to_string(n++) + ".img";
        const std::string image =
            MakeFatImage(box, name, c.bytes, std::string(c.options) + " -n 'DISK  ONE'");
        Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' /etc/hostname ::host.txt");
        const FatTesting::FsckReport before = FatTesting::Fsck(image);
        ASSERT_TRUE(before.clean) << before.output;
        const std::string label = Sh("MTOOLS_SKIP_CHECK=1 mlabel -s -i '" + image + "' ::");
        FatMount mount(box, name, c.sectorSize);
        ASSERT_TRUE(mount.mounted());
        FATDriver& fat = mount.fat();
        EXPECT_EQ(fat.fat_type(), c.type);
        EXPECT_EQ(fat.cluster_count(), before.clusters);
        uint64_t capacity = 0;
        uint64_t free = 0;
        uint64_t available = 0;
        fat.GetSpace(capacity, free, available);
        EXPECT_EQ(free, uint64_t{before.clusters - before.used} * fat.cluster_bytes());
        EXPECT_EQ(available, free);
        EXPECT_EQ(capacity, (uint64_t{fat.cluster_count()} * fat.sectors_per_cluster() +
                             fat.first_data_sector()) *
                                c.sectorSize);
        char16_t text[32];
        fat.GetLabel(text, 32);
        EXPECT_NE(label.find("Volume label is " + TestSupport::U8(text)), std::string::npos)
            << label;
        EXPECT_EQ(TestSupport::U8(text), "DISK  ONE");
        fat.GetLabel(text, 1);
        EXPECT_EQ(text[0], 0);
        fat.GetLabel(text, 5);
        EXPECT_EQ(TestSupport::U8(text), "DISK");
        // Reading and writing on every geometry.
        std::unique_ptr<rio_dir> root = mount.Root();
        EXPECT_EQ(FatTesting::ReadWhole(*root, u"HOST.TXT"),
                  TestSupport::ReadFile("/etc/hostname"));
        const std::string data = FatTesting::Pattern(3 * fat.cluster_bytes() + 77, n);
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"written by the driver.bin", data));
        root.reset();
        mount.Unmount();
        EXPECT_TRUE(FatTesting::Fsck(image).clean);
        EXPECT_TRUE(Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image +
                       "' '::written by the driver.bin'") == data);
    }
}

// A volume is laid out in its own sectors (boot sector offset 11), whatever the device's are: one
// of larger sectors (made with -S on a 4Kn disk, then copied to a 512-byte one) is read and
// written in them, and stays fsck-clean; one of smaller sectors cannot be addressed in whole
// device sectors and is refused, the image untouched.
TEST_F(FatOpenTest, TheVolumesOwnSectorSizeLaysItOut) {
    struct Case {
        const char* options;
        uint64_t bytes;
        uint32_t volumeSector;
        uint32_t deviceSector;
        FATDriver::FatType type;
    };
    const Case cases[] = {
        {"-F 12 -S 4096 -s 1", 8 << 20, 4096, 512, FATDriver::FatType::kFat12},
        {"-F 16 -S 4096 -s 1 -f 1", 64 << 20, 4096, 512, FATDriver::FatType::kFat16},
        {"-F 32 -S 4096 -s 1", 600ull << 20, 4096, 512, FATDriver::FatType::kFat32},
        {"-F 32 -S 2048 -s 2", 300ull << 20, 2048, 512, FATDriver::FatType::kFat32},
        {"-F 12 -s 8", 8 << 20, 512, 4096, FATDriver::FatType::kFat12},
        {"-F 16 -s 8", 64 << 20, 512, 4096, FATDriver::FatType::kFat16},
        {"-F 32 -s 8", 300ull << 20, 512, 4096, FATDriver::FatType::kFat32},
        {"-F 32 -S 2048 -s 2", 300ull << 20, 2048, 4096, FATDriver::FatType::kFat32},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " on a device of " + std::to_string(c.deviceSector));
        const std::string name = "s" + std::to_string(n++) + ".img";
        const std::string image = MakeFatImage(box, name, c.bytes, c.options);
        const std::string copied = FatTesting::Pattern(5 * c.volumeSector + 33, n);
        box.WriteFile("copied.bin", copied);
        Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' '" + box.File("copied.bin") +
           "' ::COPIED.BIN");
        const FatTesting::FsckReport before = FatTesting::Fsck(image);
        ASSERT_TRUE(before.clean) << before.output;
        if (c.volumeSector < c.deviceSector) {
            const std::string bytes = TestSupport::ReadFile(image);
            {
                FatMount refused(box, name, c.deviceSector);
                EXPECT_FALSE(refused.mounted());
            }
            EXPECT_TRUE(TestSupport::ReadFile(image) == bytes);
            continue;
        }
        const uint32_t clusterBytes =
            static_cast<uint8_t>(ReadBytes(image, 13, 1)[0]) * c.volumeSector;
        {
            FatMount mount(box, name, c.deviceSector);
            ASSERT_TRUE(mount.mounted());
            FATDriver& fat = mount.fat();
            EXPECT_EQ(fat.fat_type(), c.type);
            EXPECT_EQ(fat.cluster_count(), before.clusters);
            EXPECT_EQ(fat.cluster_bytes(), clusterBytes);
            uint64_t capacity = 0;
            uint64_t free = 0;
            uint64_t available = 0;
            fat.GetSpace(capacity, free, available);
            EXPECT_EQ(free, uint64_t{before.clusters - before.used} * fat.cluster_bytes());
            std::unique_ptr<rio_dir> root = mount.Root();
            EXPECT_TRUE(FatTesting::ReadWhole(*root, u"COPIED.BIN") == copied);
            // Ordinary writes: files over several clusters, a directory with a file, a removal.
            for (uint32_t i = 0; i < 6; ++i) {
                const std::u16string file = u"file number " + TestSupport::U16(std::to_string(i));
                ASSERT_TRUE(FatTesting::WriteWhole(*root, file.c_str(),
                                                   FatTesting::Pattern(i * clusterBytes + 100, i)));
            }
            root->make_dir(u"Sub directory", 0);
            std::unique_ptr<rio_dir> sub(root->open_dir(u"Sub directory"));
            ASSERT_NE(sub, nullptr);
            ASSERT_TRUE(FatTesting::WriteWhole(*sub, u"inner.bin",
                                               FatTesting::Pattern(3 * clusterBytes, 9)));
            sub.reset();
            root->remove_file(u"file number 2");
            EXPECT_TRUE(root->ok());
        }
        const FatTesting::FsckReport after = FatTesting::Fsck(image);
        EXPECT_TRUE(after.clean) << after.output;
        EXPECT_EQ(after.clusters, before.clusters);
        EXPECT_TRUE(Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' '::file number 5'") ==
                    FatTesting::Pattern(5 * clusterBytes + 100, 5));
        EXPECT_TRUE(
            Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' '::Sub directory/inner.bin'") ==
            FatTesting::Pattern(3 * clusterBytes, 9));
    }
}

// A bytes-per-sector field that is no power of two from 512 to 32768 is no FAT boot sector.
TEST_F(FatOpenTest, ABadSectorSizeFieldIsRefused) {
    const std::string image = MakeFatImage(box, "b.img", 8 << 20, "-F 12");
    for (const uint32_t size : {0u, 256u, 768u, 65535u}) {
        SCOPED_TRACE(size);
        Patch(image, 11, Le16(size));
        FatMount mount(box, "b.img");
        EXPECT_FALSE(mount.mounted());
    }
}

TEST_F(FatOpenTest, AFatTooSmallForItsClustersCutsThemUnlessTheTypeChanges) {
    // FAT16, 1 sector per cluster, 1 reserved sector: 2 FATs of 128 sectors.
    const std::string image = MakeFatImage(box, "c.img", 16 << 20, "-F 16 -s 1 -R 1");
    Patch(image, 22, Le16(64));  // FATs of 64 sectors hold 16384 entries
    {
        FatMount mount(box, "c.img");
        ASSERT_TRUE(mount.mounted());
        EXPECT_EQ(mount.fat().cluster_count(), 64u * 256 - 2);
        EXPECT_EQ(mount.fat().fat_type(), FATDriver::FatType::kFat16);
    }
    Patch(image, 22, Le16(7));  // 1790 clusters would make it FAT12
    FatMount refused(box, "c.img");
    EXPECT_FALSE(refused.mounted());
}

TEST_F(FatOpenTest, VolumesAreRecognisedAsFatFirst) {
    MakeFatImage(box, "r.img", 2 << 20, "-F 12");
    box.MakeImage("zero.img", 1 << 20);
    for (const char* name : {"r.img", "zero.img"}) {
        std::unique_ptr<Fdisk::ImageFileDisk> device;
        {
            TestSupport::ScopedRoot root(box.path());
            Fdisk::Error error;
            device = Fdisk::ImageFileDisk::Open(std::string("/") + name, error);
        }
        ASSERT_NE(device, nullptr);
        FileSystemDriver* driver =
            OpenFileSystemDriver(device.get(), 0, device->GetLastSector() + 1);
        EXPECT_EQ(dynamic_cast<FATDriver*>(driver) != nullptr, std::string(name) == "r.img");
        if (driver != nullptr) {
            DriverHold hold(*driver);
        }
    }
}

TEST_F(FatOpenTest, TheRootsLabelEntryWinsOverTheBootSector) {
    const std::string image = MakeFatImage(box, "l.img", 2 << 20, "-F 12 -n ENTRY");
    FatMount probe(box, "l.img");
    ASSERT_TRUE(probe.mounted());
    probe.Unmount();
    Patch(image, 43, "BOOTSECTOR ");
    char16_t text[16];
    {
        FatMount mount(box, "l.img");
        ASSERT_TRUE(mount.mounted());
        mount.fat().GetLabel(text, 16);
        EXPECT_EQ(TestSupport::U8(text), "ENTRY");
    }
    // Without the entry (deleted), the boot sector's bytes; blanks only give an empty label.
    uint64_t rootAt = 0;
    {
        FatMount mount(box, "l.img");
        rootAt =
            (uint64_t{mount.fat().first_data_sector()} - mount.fat().root_directory_sectors()) *
            512;
    }
    Patch(image, rootAt, "\xE5");
    {
        FatMount mount(box, "l.img");
        ASSERT_TRUE(mount.mounted());
        mount.fat().GetLabel(text, 16);
        EXPECT_EQ(TestSupport::U8(text), "BOOTSECTOR");
    }
    // "NO NAME" there, as mkfs.fat and fatlabel -r leave it, and blanks both mean no label.
    for (const char* field : {"NO NAME    ", "           "}) {
        Patch(image, 43, field);
        FatMount mount(box, "l.img");
        ASSERT_TRUE(mount.mounted());
        mount.fat().GetLabel(text, 16);
        EXPECT_EQ(TestSupport::U8(text), "") << field;
    }
}

// A label starting with byte 0xE5 (CP850 capital O with tilde) is kept in its root entry as
// 0x05, as every name is (0xE5 there marks a deleted entry), and in the boot sector as it is.
// Both read back as fatlabel shows them: the code page's reading of the byte 0xE5.
TEST_F(FatOpenTest, ALabelEntryStartingWith05ReadsAsE5) {
    CORVALEN_REQUIRE_TOOL("fatlabel");
    CORVALEN_REQUIRE_TOOL("iconv");
    const std::string image = MakeFatImage(box, "e.img", 2 << 20, "-F 12");
    Sh("MTOOLS_SKIP_CHECK=1 mlabel -i '" + image + "' '::\u00d5LABEL'");
    const std::string shown = Sh("fatlabel '" + image + "'");
    EXPECT_EQ(shown, "\u00d5LABEL\n");
    const std::string bytes =
        Sh("fatlabel '" + image + "' | tr -d '\\n' | iconv -f UTF-8 -t CP850");
    ASSERT_EQ(bytes, "\xE5LABEL");
    // fatlabel's UTF-8 reading, not the driver's own converter, is what the driver must show.
    const UString expected = TestSupport::U16(shown.substr(0, shown.size() - 1));
    uint64_t rootAt = 0;
    for (const bool entry : {true, false}) {
        SCOPED_TRACE(entry ? "root entry" : "boot sector");
        FatMount mount(box, "e.img");
        ASSERT_TRUE(mount.mounted());
        rootAt =
            (uint64_t{mount.fat().first_data_sector()} - mount.fat().root_directory_sectors()) *
            512;
        EXPECT_EQ(ReadBytes(image, entry ? rootAt : 43, 1), entry ? "\x05" : "\xE5");
        char16_t text[16];
        mount.fat().GetLabel(text, 16);
        EXPECT_TRUE(UString(text) == expected) << TestSupport::U8(text);
        mount.Unmount();
        Patch(image, rootAt, "\xE5");  // the entry deleted: the boot sector's label
    }
}

// Each patch of a FAT16 image (1 reserved sector, 2 FATs of 32 sectors, 512 root entries) or a
// FAT32 image made by mkfs.fat, and whether the volume still opens.
// Labels and short names are bytes of the OEM code page (850), not of the locale's character
// set: under the C.UTF-8 locale of the tests, where the system converter is UTF-8 and would turn
// every byte from 0x80 on into U+FFFD, they still read as fatlabel and mdir show them. The
// expected characters are code page 850's, written out here.
TEST_F(FatOpenTest, LabelsAndShortNamesAreReadInTheOemCodePageWhateverTheLocale) {
    CORVALEN_REQUIRE_TOOL("fatlabel");
    CORVALEN_REQUIRE_TOOL("mdir");
    ASSERT_STREQ(std::getenv("LC_ALL"), "C.UTF-8");
    ASSERT_STREQ(ucnv_getDefaultName(), "UTF-8");
    struct Case {
        const char* bytes;  // 11 bytes: label, or short name and extension
        const char16_t* shown;
        const char* utf8;  // as fatlabel and mdir print it
    };
    const Case labels[] = {
        {"\xE5\xE5\xE5        ", u"\u00D5\u00D5\u00D5", "\u00D5\u00D5\u00D5"},
        {"\x80\x99\x9A\xE1 \x8E\xA4\xB5   ", u"\u00C7\u00D6\u00DC\u00DF \u00C4\u00F1\u00C1",
         "\u00C7\u00D6\u00DC\u00DF \u00C4\u00F1\u00C1"},
    };
    const std::string image = MakeFatImage(box, "c.img", 2 << 20, "-F 12 -n PLAIN");
    Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' /etc/hostname ::X1.TXT");
    uint64_t rootAt = 0;
    {
        FatMount mount(box, "c.img");
        ASSERT_TRUE(mount.mounted());
        rootAt =
            (uint64_t{mount.fat().first_data_sector()} - mount.fat().root_directory_sectors()) *
            512;
    }
    // mkfs.fat puts the label entry first, mcopy the file after it.
    ASSERT_EQ(ReadBytes(image, rootAt, 11), "PLAIN      ");
    ASSERT_EQ(ReadBytes(image, rootAt + 32, 11), "X1      TXT");
    // A directory entry keeps a first byte 0xE5 as 0x05 (0xE5 would mark it deleted).
    const auto asEntry = [](const char* bytes) {
        std::string entry(bytes, 11);
        if (entry[0] == '\xE5') {
            entry[0] = '\x05';
        }
        return entry;
    };
    for (const Case& c : labels) {
        SCOPED_TRACE(c.utf8);
        Patch(image, 43, std::string(c.bytes, 11));
        Patch(image, rootAt, asEntry(c.bytes));
        EXPECT_EQ(Sh("fatlabel '" + image + "'"), std::string(c.utf8) + "\n");
        FatMount mount(box, "c.img");
        ASSERT_TRUE(mount.mounted());
        char16_t text[16];
        mount.fat().GetLabel(text, 16);
        EXPECT_TRUE(UString(text) == c.shown) << TestSupport::U8(text);
    }
    const Case names[] = {
        {"\x80\x99\x9A\x9D    TXT", u"\u00C7\u00D6\u00DC\u00D8.TXT",
         "\u00C7\u00D6\u00DC\u00D8.TXT"},
        {"\xE5"
         "A      \x8E\xA5 ",
         u"\u00D5A.\u00C4\u00D1", "\u00D5A.\u00C4\u00D1"},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.utf8);
        Patch(image, rootAt + 32, asEntry(c.bytes));
        const std::vector<FatTesting::MdirEntry> listed = FatTesting::Mdir(image, "/");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].shortName, c.utf8);
        FatMount mount(box, "c.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<i_dir::iterator> it(root->list());
        ASSERT_NE(it, nullptr);
        ASSERT_TRUE(it->ok());
        EXPECT_TRUE(UString(it->name()) == c.shown) << TestSupport::U8(it->name());
        EXPECT_EQ(FatTesting::ReadWhole(*root, c.shown), TestSupport::ReadFile("/etc/hostname"));
    }
    // A name written through the driver gets the code page's bytes, which mdir reads back.
    {
        FatMount mount(box, "c.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"\u00C7\u00DC.BIN", "written"));
    }
    EXPECT_NE(ReadBytes(image, rootAt, 512).find("\x80\x9A      BIN"), std::string::npos);
    const std::vector<FatTesting::MdirEntry> listed = FatTesting::Mdir(image, "/");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].shortName, "\u00C7\u00DC.BIN");
}

TEST_F(FatOpenTest, BootSectorChecksRefuseOrAcceptPatches) {
    struct Case {
        const char* what;
        bool fat32;
        uint64_t offset;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"unchanged", false, 0, "", true},
        {"no signature", false, 510, Le16(0), false},
        {"jump E9", false, 0, "\xE9", true},
        {"jump 00", false, 0, std::string(1, '\0'), false},
        {"3 sectors per cluster", false, 13, "\x03", false},
        {"0 sectors per cluster", false, 13, std::string(1, '\0'), false},
        {"0 reserved sectors", false, 14, Le16(0), false},
        {"FAT count 0", false, 16, std::string(1, '\0'), false},
        {"FAT count 0x80 (negative)", false, 16, "\x80", false},
        {"no root entries", false, 17, Le16(0), false},
        {"root entries not a sector multiple", false, 17, Le16(520), false},
        {"data area beyond the volume", false, 19, Le16(50), false},
        {"FAT32 version 1", true, 42, Le16(1), false},
        {"FAT32 root cluster 1", true, 44, Le32(1), false},
        {"FAT32 root cluster beyond the clusters", true, 44, Le32(0x0FFFFFF0), false},
        {"FAT32 active FAT 2 of 2", true, 40, Le16(0x0002), false},
        {"FAT32 active FAT 1, not mirrored", true, 40, Le16(0x0081), true},
        {"FAT32 no FAT size", true, 36, Le32(0), false},
    };
    const std::string fat16 = MakeFatImage(box, "fat16.img", 16 << 20, "-F 16 -s 4 -r 512");
    const std::string fat32 = MakeFatImage(box, "fat32.img", 34 << 20, "-F 32 -s 1");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "p" + std::to_string(n++) + ".img";
        Sh("cp '" + (c.fat32 ? fat32 : fat16) + "' '" + box.File(name) + "'");
        if (!c.bytes.empty()) {
            Patch(box.File(name), c.offset, c.bytes);
        }
        FatMount mount(box, name);
        EXPECT_EQ(mount.mounted(), c.opens);
        if (mount.mounted() && c.fat32) {
            EXPECT_FALSE(mount.fat().mirrors_fats());
            EXPECT_EQ(mount.fat().active_fat_start(),
                      mount.fat().reserved_sectors() + mount.fat().sectors_per_fat());
        }
    }
}

// A FAT boot sector failing a check: OpenFileSystemDriver answers null and the FAT driver's
// refusal names the check; FATDriver::TryOpen hands the same error to its caller.
TEST_F(FatOpenTest, TheFailedBootSectorCheckReachesTheCaller) {
    struct Case {
        const char* what;
        uint64_t offset;
        std::string bytes;
        uint64_t tag;
    };
    const Case cases[] = {
        {"no signature", 510, Le16(0), kFatSignatureTag},
        {"jump 00", 0, std::string(1, '\0'), kFatJumpTag},
        {"3 sectors per cluster", 13, "\x03", kFatClusterSizeTag},
    };
    const std::string fat16 = MakeFatImage(box, "fat16.img", 16 << 20, "-F 16 -s 4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sh("cp '" + fat16 + "' '" + box.File("p.img") + "'");
        Patch(box.File("p.img"), c.offset, c.bytes);
        std::unique_ptr<Fdisk::ImageFileDisk> device;
        {
            TestSupport::ScopedRoot root(box.path());
            Fdisk::Error error;
            device = Fdisk::ImageFileDisk::Open("/p.img", error);
        }
        ASSERT_NE(device, nullptr);
        VolumeRefusals refusals;
        EXPECT_EQ(
            OpenFileSystemDriver(device.get(), 0, device->GetLastSector() + 1, nullptr, &refusals),
            nullptr);
        const Common::Error& fat = refusals.of(RecognitionSlot::kFat);
        EXPECT_EQ(fat.GetCode(), file_error::corrupted);
        EXPECT_EQ(fat.GetTag(), c.tag);

        Common::Error direct(1, 1);
        EXPECT_EQ(
            FATDriver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr, &direct),
            nullptr);
        EXPECT_EQ(direct.GetTag(), c.tag);
    }
}

TEST_F(FatOpenTest, TheFat12Fat16BoundaryIs4086Clusters) {
    // FAT16 geometry: 1 reserved, 2 FATs of 32 sectors, 32 root sectors, 1 sector per cluster.
    const std::string base = MakeFatImage(box, "b.img", 16 << 20, "-F 16 -s 1 -r 512 -R 1");
    FatMount probe(box, "b.img");
    ASSERT_TRUE(probe.mounted());
    const uint32_t dataStart = probe.fat().first_data_sector();
    probe.Unmount();
    for (uint32_t clusters : {4085u, 4086u}) {
        SCOPED_TRACE(clusters);
        Patch(base, 32, Le32(0));
        Patch(base, 19, Le16(dataStart + clusters));
        FatMount mount(box, "b.img");
        ASSERT_TRUE(mount.mounted());
        EXPECT_EQ(mount.fat().cluster_count(), clusters);
        EXPECT_EQ(mount.fat().fat_type(),
                  clusters == 4085 ? FATDriver::FatType::kFat12 : FATDriver::FatType::kFat16);
    }
    // 128 sectors per cluster is accepted.
    Patch(base, 13, "\x80");
    Patch(base, 19, Le16(0));
    Patch(base, 32, Le32(32768));
    FatMount big(box, "b.img");
    ASSERT_TRUE(big.mounted());
    EXPECT_EQ(big.fat().sectors_per_cluster(), 128u);
}

TEST_F(FatOpenTest, APartitionShorterThanTheClustersIsRefused) {
    MakeFatImage(box, "base.img", 34 << 20, "-F 32 -s 1");
    FatMount whole(box, "base.img");
    ASSERT_TRUE(whole.mounted());
    const uint64_t sectors = whole.device().GetLastSector() + 1;
    whole.Unmount();
    FatMount shorter(box, "base.img", 512, 0, sectors - 8);
    EXPECT_FALSE(shorter.mounted());
}

TEST_F(FatOpenTest, FsInfoCountIsTrustedWhenValidAndScannedOtherwise) {
    const std::string image = MakeFatImage(box, "v.img", 34 << 20, "-F 32 -s 1");
    Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' /etc/hostname ::a.txt");
    const FatTesting::FsckReport report = FatTesting::Fsck(image);
    const uint32_t scanned = report.clusters - report.used;
    const uint64_t fsinfo = 512;  // mkfs.fat puts FSInfo in sector 1
    // A valid FSInfo count is taken as it stands (no scan).
    Patch(image, fsinfo + 488, Le32(1234));
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        uint64_t capacity = 0, free = 0, available = 0;
        mount.fat().GetSpace(capacity, free, available);
        EXPECT_EQ(free, 1234u * 512);
    }
    // A wrong signature: the scanned count, and the sector stays as it was at unmount.
    Patch(image, fsinfo, "XXXX");
    const std::string sector = ReadBytes(image, fsinfo, 512);
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        uint64_t capacity = 0, free = 0, available = 0;
        mount.fat().GetSpace(capacity, free, available);
        EXPECT_EQ(free, uint64_t{scanned} * 512);
        std::unique_ptr<rio_dir> root = mount.Root();
        ASSERT_TRUE(FatTesting::WriteWhole(*root, u"b.txt", "more"));
    }
    EXPECT_EQ(ReadBytes(image, fsinfo, 512), sector);
    // An FSInfo sector number not below the reserved sectors means no FSInfo.
    Patch(image, fsinfo, "RRaA");
    Patch(image, 48, Le16(0xFFFF));
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        EXPECT_EQ(mount.fat().fsinfo_sector(), 0u);
        uint64_t capacity = 0, free = 0, available = 0;
        mount.fat().GetSpace(capacity, free, available);
        EXPECT_EQ(free, uint64_t{scanned - 1} * 512);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
