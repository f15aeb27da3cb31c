#include "fdisk/ver2/chs_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Group = std::array<uint8_t, 4>;

constexpr Geometry kDisk{63, 254, 1000};

TEST(Chs, ConversionsRoundTrip) {
    EXPECT_EQ(ChsFromLba(16065, kDisk), (Chs{1, 0, 1}));
    EXPECT_EQ(ChsFromLba(16064, kDisk), (Chs{63, 254, 0}));
    EXPECT_EQ(ChsFromLba(0, kDisk), (Chs{1, 0, 0}));
    EXPECT_EQ(LbaFromChs({63, 254, 1023}, kDisk), 1024u * 16065 - 1);
    // Beyond 32 bits: a 3 TB disk's last sector.
    const uint64_t last = 5860533167ull;
    EXPECT_EQ(LbaFromChs(ChsFromLba(last, kDisk), kDisk), last);
    for (const Geometry g :
         {kDisk, Geometry{32, 63, 4}, Geometry{1, 0, 0}, Geometry{255, 255, 9}}) {
        for (uint64_t lba = 0; lba < 70000; lba += 7) {
            const Chs address = ChsFromLba(lba, g);
            ASSERT_EQ(LbaFromChs(address, g), lba);
            ASSERT_GE(address.sector, 1);
            ASSERT_LE(address.sector, g.sectorsPerTrack);
            ASSERT_LE(address.head, g.maxHead);
        }
    }
}

// A geometry without sectors per track has no addresses: every sector converts to the null
// address (sector 0), which lies within no geometry.
TEST(Chs, GeometryWithoutSectorsPerTrack) {
    for (const uint64_t lba : {uint64_t{0}, uint64_t{1}, uint64_t{16065}, UINT64_MAX}) {
        const Chs address = ChsFromLba(lba, Geometry{0, 254, 1000});
        EXPECT_EQ(address, Chs{}) << lba;
        EXPECT_FALSE(IsWithin(address, Geometry{0, 254, 1000}));
        EXPECT_FALSE(IsWithin(address, kDisk));
    }
}

TEST(Chs, WithinAGeometry) {
    struct Case {
        Chs address;
        bool within;
    };
    const Case cases[] = {
        {{1, 0, 0}, true},   {{63, 254, 1000}, true}, {{0, 0, 0}, false},
        {{64, 0, 0}, false}, {{1, 255, 0}, false},    {{1, 0, 1001}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWithin(c.address, kDisk), c.within) << int(c.address.sector);
}

TEST(Chs, PackAndUnpack) {
    struct Case {
        Chs address;
        Group bytes;  // byte 0 stays as it was: 0x80
        Chs plain;    // unpacked with plain set
        Chs folded;   // unpacked with the head byte's top bits as cylinder bits 10 and 11
    };
    const Case cases[] = {
        {{63, 254, 1023}, {0x80, 0xFE, 0xFF, 0xFF}, {63, 254, 1023}, {63, 62, 4095}},
        {{1, 0, 1024}, {0x80, 0x40, 0x01, 0x00}, {1, 0x40, 0}, {1, 0, 1024}},
        {{1, 1, 0}, {0x80, 0x01, 0x01, 0x00}, {1, 1, 0}, {1, 1, 0}},
        {{18, 58, 6}, {0x80, 0x3A, 0x12, 0x06}, {18, 58, 6}, {18, 58, 6}},
        {{5, 15, 4095}, {0x80, 0xCF, 0xC5, 0xFF}, {5, 0xCF, 1023}, {5, 15, 4095}},
        {{5, 15, 4096}, {0x80, 0x0F, 0x05, 0x00}, {5, 15, 0}, {5, 15, 0}},  // bit 12 is lost
    };
    for (const Case& c : cases) {
        Group group{0x80, 0xAA, 0xAA, 0xAA};
        PackChs(group, c.address);
        EXPECT_EQ(group, c.bytes) << c.address.cylinder;
        Chs plain, folded;
        EXPECT_TRUE(UnpackChs(plain, c.bytes, true));
        EXPECT_TRUE(UnpackChs(folded, c.bytes, false));
        EXPECT_EQ(plain, c.plain) << c.address.cylinder;
        EXPECT_EQ(folded, c.folded) << c.address.cylinder;
    }
}

// Addresses outside the geometry get cylinder 1023, the mark of an address CHS cannot reach;
// the device form keeps a real cylinder above 1023 instead.
TEST(Chs, WriteMarksWhatLiesOutside) {
    Testing::MemoryDisk device(16);
    device.SetGeometry(kDisk);
    struct Case {
        Chs address;
        bool within;
        Group written;
        bool deviceResult;
        Group deviceWritten;
    };
    const Case cases[] = {
        {{1, 1, 0}, true, {0, 0x01, 0x01, 0x00}, true, {0, 0x01, 0x01, 0x00}},
        {{63, 254, 1000}, true, {0, 0xFE, 0xFF, 0xE8}, true, {0, 0xFE, 0xFF, 0xE8}},
        // Cylinder 1500 beyond the highest cylinder 1000: 1500 is 0x5DC.
        {{7, 3, 1500}, false, {0, 0x03, 0xC7, 0xFF}, true, {0, 0x43, 0x47, 0xDC}},
        // Outside at a cylinder below 1024: the head does not fit.
        {{7, 255, 20}, false, {0, 0xFF, 0xC7, 0xFF}, false, {0, 0xFF, 0xC7, 0xFF}},
        {{64, 0, 20}, false, {0, 0x00, 0xC0, 0xFF}, false, {0, 0x00, 0xC0, 0xFF}},
    };
    for (const Case& c : cases) {
        Group group{};
        EXPECT_EQ(WriteChs(group, c.address, kDisk), c.within) << c.address.cylinder;
        EXPECT_EQ(group, c.written) << c.address.cylinder;
        Group forDevice{};
        EXPECT_EQ(WriteChsForDevice(forDevice, c.address, device), c.deviceResult)
            << c.address.cylinder;
        EXPECT_EQ(forDevice, c.deviceWritten) << c.address.cylinder;
    }
}

TEST(Chs, UpdateStoresOnlyAChange) {
    Testing::MemoryDisk device(16);
    device.SetGeometry(kDisk);
    Group group{0x83, 0xFE, 0xFF, 0xFF};
    EXPECT_TRUE(UpdateChsForDevice(group, 16065, device));
    EXPECT_EQ(group, (Group{0x83, 0x00, 0x01, 0x01}));
    EXPECT_FALSE(UpdateChsForDevice(group, 16065, device));
    EXPECT_EQ(group, (Group{0x83, 0x00, 0x01, 0x01}));
}

// The disk forms read the geometry of the disk's "AdvancedLocus" property; the unknown
// geometry a disk starts with marks every address.
TEST(Chs, DiskLocusForms) {
    Testing::TestDisk disk(std::make_unique<Testing::MemoryDisk>(16));
    Group group{0x07, 0, 0, 0};
    EXPECT_TRUE(UpdateChsFromDiskLocus(group, 63, disk));
    EXPECT_EQ(group, (Group{0x07, 0x00, 0xC0, 0xFF}));  // cylinder 1023, head 0, sector 0
    EXPECT_FALSE(WriteChsFromDiskLocus(group, {1, 1, 0}, disk));

    ASSERT_FALSE(disk.GetVars().Set(Keys::AdvancedLocusKey, AdvancedLocus(63, 254, 2097151)));
    EXPECT_TRUE(WriteChsFromDiskLocus(group, {1, 1, 0}, disk));
    EXPECT_EQ(group, (Group{0x07, 0x01, 0x01, 0x00}));
    EXPECT_TRUE(UpdateChsFromDiskLocus(group, 2097150, disk));  // cylinder 130, head 138, 7
    EXPECT_EQ(group, (Group{0x07, 0x8A, 0x07, 0x82}));
    EXPECT_FALSE(UpdateChsFromDiskLocus(group, 2097150, disk));
    // Beyond the disk's cylinders: the mark, even below cylinder 1024.
    EXPECT_TRUE(UpdateChsFromDiskLocus(group, 131 * 16065, disk));
    EXPECT_EQ(group, (Group{0x07, 0x00, 0xC1, 0xFF}));
}

// sfdisk writes the CHS bytes of its entries with 255 heads and 63 sectors per track on an
// image; for partitions inside the first 1024 cylinders the entries computed from the image
// disk's geometry are the same bytes, start and end.
TEST(Chs, EntriesAsSfdiskWritesThem) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestSupport::Sandbox dir;
    const std::string image = dir.MakeImage("disk.img", 8ull << 30);
    struct Partition {
        uint64_t start, size;
    };
    const Partition partitions[] = {
        {63, 100000}, {200000, 3000}, {1000000, 16065}, {16450560 - 20000, 19999}};
    std::string script = "label: dos\n";
    for (const Partition& p : partitions)
        script += "start=" + std::to_string(p.start) + ", size=" + std::to_string(p.size) + "\n";
    dir.WriteFile("table.txt", script);
    ASSERT_EQ(TestSupport::Shell(Testing::ToolCommand("sfdisk -q '" + image + "' < '" +
                                                      dir.File("table.txt") + "' >/dev/null 2>&1")),
              0);
    std::string dump;
    ASSERT_EQ(TestSupport::Shell("od -A n -t u1 -v -j 446 -N 64 '" + image + "'", &dump), 0);
    std::istringstream bytes(dump);
    Error error;
    auto disk = Testing::OpenImage(image, error);
    ASSERT_NE(disk, nullptr);
    for (const Partition& p : partitions) {
        std::array<int, 16> entry{};
        for (int& b : entry)
            bytes >> b;
        const Group start{uint8_t(entry[0]), uint8_t(entry[1]), uint8_t(entry[2]),
                          uint8_t(entry[3])};
        const Group end{uint8_t(entry[4]), uint8_t(entry[5]), uint8_t(entry[6]), uint8_t(entry[7])};
        Group ours = start;
        ours[1] = ours[2] = ours[3] = 0;
        EXPECT_TRUE(UpdateChsForDevice(ours, p.start, *disk)) << p.start;
        EXPECT_EQ(ours, start) << p.start;
        ours = end;
        ours[1] = ours[2] = ours[3] = 0;
        EXPECT_TRUE(UpdateChsForDevice(ours, p.start + p.size - 1, *disk)) << p.start;
        EXPECT_EQ(ours, end) << p.start;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
