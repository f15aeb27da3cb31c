/*
 * Checks the CHS arithmetic on disks built in memory: the tests set a geometry, a size or a BIOS
 * entry, call the functions and compare packed bytes, limits and stored state with values worked
 * out beforehand. The table-driven tests print the name of the case on a mismatch. The last test
 * holds the packing against partition entries that sfdisk writes into a sparse image, so it needs
 * that tool and a sandbox directory.
 */
#include "disk_admin/chs/disk_chs.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "common/util/little_endian.h"
#include "disk_admin/disk/plain_disk.h"
#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using Group = std::array<uint8_t, 4>;
using Fdisk::Chs;

// A plain disk of the geometry, its last sector the end of its last cylinder.
std::unique_ptr<plain_disk> Disk(uint8_t sectors, uint8_t highestHead, uint64_t maxCylinder) {
    auto disk = std::make_unique<plain_disk>();
    disk->SetGeometry({sectors, highestHead, maxCylinder});
    // Highest cylinder and head count from 0, hence the + 1 on both: 63 sectors, highest head 254
    // and highest cylinder 100 give 101 * 255 * 63 - 1 = 1622564.
    disk->SetLastSector((maxCylinder + 1) * (highestHead + 1u) * sectors - 1);
    return disk;
}

// One address to pack and the four bytes expected; the address is given as sector, head, cylinder.
struct EncodeCase {
    const char* name;
    uint8_t highestHead;
    uint64_t maxCylinder;
    Chs address;
    bool cap;
    // The expected answer; when false, bytes still holds what is written, namely the same head and
    // sector with cylinder 1023.
    bool fits;
    Group bytes;
};

TEST(EncodeEntryChs, CapsAndLimits) {
    // Cylinder 1500 is 0x5DC: its low byte 0xDC goes last, bits 8 and 9 turn sector 5 into 0x45,
    // and bit 10 turns head 3 into 0x43. Capped to 1023 (0x3FF), the sector byte becomes 0xC5, the
    // last byte 0xFF, and the head byte stays 0x03.
    const EncodeCase cases[] = {
        // 16 heads: cylinder bits 10 and 11 travel in the head byte.
        {"16 heads, no cap", 15, 2000, {5, 3, 1500}, false, true, {0x80, 0x43, 0x45, 0xDC}},
        {"16 heads, capped", 15, 2000, {5, 3, 1500}, true, false, {0x80, 0x03, 0xC5, 0xFF}},
        {"255 heads, no cap", 254, 2000, {5, 3, 1500}, false, false, {0x80, 0x03, 0xC5, 0xFF}},
        {"below 1024", 254, 2000, {63, 254, 1023}, true, true, {0x80, 0xFE, 0xFF, 0xFF}},
        {"beyond the disk", 254, 500, {1, 0, 501}, false, false, {0x80, 0x00, 0xC1, 0xFF}},
        {"head outside", 15, 100, {1, 16, 2}, false, false, {0x80, 0x10, 0xC1, 0xFF}},
        {"16 heads beyond 4095", 15, 5000, {1, 0, 4096}, false, false, {0x80, 0x00, 0xC1, 0xFF}},
    };
    for (const EncodeCase& c : cases) {
        auto disk = Disk(63, c.highestHead, c.maxCylinder);
        // Byte 0 is preset to a value that is not zero, so that the comparison also shows it
        // untouched.
        Group group{0x80, 0, 0, 0};
        EXPECT_EQ(encode_entry_chs(group, c.address, *disk, c.cap), c.fits) << c.name;
        EXPECT_EQ(group, c.bytes) << c.name;
    }
}

TEST(SetEntryChs, AlwaysCapsAndStoresOnlyAChange) {
    auto sixteen = Disk(63, 15, 2000);
    const uint64_t lba = Fdisk::LbaFromChs({5, 3, 1500}, sixteen->GetGeometry());
    Group group{0x07, 0, 0, 0};
    EXPECT_TRUE(set_entry_chs(group, lba, *sixteen));
    EXPECT_EQ(group, (Group{0x07, 0x03, 0xC5, 0xFF}));
    // The bytes are already those of the first call, so nothing is stored and the answer is false.
    EXPECT_FALSE(set_entry_chs(group, lba, *sixteen));
    // With 63 x 255, sector 16065 is the first of cylinder 1: head 0, sector 1, cylinder 1.
    EXPECT_TRUE(set_entry_chs(group, 16065, *Disk(63, 254, 100)));
    EXPECT_EQ(group, (Group{0x07, 0x00, 0x01, 0x01}));
}

TEST(ChsLimits, CylindersAndLastSectors) {
    EXPECT_EQ(cylinder_limit(*Disk(63, 15, 3000)), 3000u);
    EXPECT_EQ(cylinder_limit(*Disk(63, 15, 5000)), 4095u);
    // Highest heads 63 and 64 stand on either side of the change from 12-bit to 10-bit cylinders.
    EXPECT_EQ(cylinder_limit(*Disk(63, 63, 5000)), 4095u);
    EXPECT_EQ(cylinder_limit(*Disk(63, 64, 5000)), 1023u);
    EXPECT_EQ(cylinder_limit(*Disk(63, 254, 700)), 700u);

    // A disk smaller than 1024 cylinders reaches its last sector; a larger one the end of
    // cylinder 1023; a last cylinder cut short ends at the last sector.
    auto small = Disk(63, 254, 700);
    EXPECT_EQ(compute_chs_limit(*small), small->GetLastSector());
    auto large = Disk(63, 254, 5000);
    // Cylinders 0 to 1023 hold 1024 * 16065 sectors, so the last one reached is 16450559.
    EXPECT_EQ(compute_chs_limit(*large), 1024u * 16065 - 1);
    small->SetLastSector(small->GetLastSector() - 10);
    EXPECT_EQ(compute_chs_limit(*small), small->GetLastSector());

    EXPECT_EQ(large->chs_limit_cached(), 0u);
    EXPECT_EQ(chs_limit_or_compute(*large), 1024u * 16065 - 1);
    EXPECT_EQ(large->chs_limit_cached(), 1024u * 16065 - 1);
    // 77 fits no geometry here; getting it back proves that the cache is answered without a new
    // computation.
    large->set_chs_limit_cache(77);
    EXPECT_EQ(chs_limit_or_compute(*large), 77u);
    stddisk bare;  // keeps no cache
    bare.SetGeometry({63, 254, 10});
    bare.SetLastSector(1000);
    EXPECT_EQ(chs_limit_or_compute(bare), 1000u);
    EXPECT_EQ(bare.chs_limit_cached(), 0u);
}

TEST(AlignedLastSector, EndOfATrack) {
    auto disk = Disk(63, 254, 100);
    EXPECT_EQ(aligned_last_sector(*disk), disk->GetLastSector());
    // Sector 16137 is 72 sectors into cylinder 1, past the first track's 63, so the last track end
    // before it is 16127.
    disk->SetLastSector(16065 + 62 + 10);  // into the second track of cylinder 1
    EXPECT_EQ(aligned_last_sector(*disk), 16065u + 62);
    disk->SetLastSector(10);  // inside the first track: no track ends before it
    EXPECT_EQ(aligned_last_sector(*disk), 0u);
}

TEST(Align32, ResultsBeyond32BitsFail) {
    // The highest cylinder is large enough that the next cylinder start after UINT32_MAX - 10,
    // 267350 * 16065 = 4294977750, still lies inside the geometry; only the 32-bit check can then
    // reject it.
    const Fdisk::Geometry geometry{63, 254, 300000};
    uint32_t lba = 16066;
    EXPECT_TRUE(align32(Fdisk::AlignMode::kNextCylinderStart, lba, geometry));
    EXPECT_EQ(lba, 32130u);
    lba = UINT32_MAX - 10;
    EXPECT_FALSE(align32(Fdisk::AlignMode::kNextCylinderStart, lba, geometry));
    EXPECT_EQ(lba, UINT32_MAX - 10);
    // Sector 100 lies in cylinder 0, which ends at 16064, so no cylinder end comes before it.
    lba = 100;
    EXPECT_FALSE(align32(Fdisk::AlignMode::kCylinderEndOrPrevious, lba, geometry));
    EXPECT_EQ(lba, 100u);
    EXPECT_FALSE(align32(static_cast<Fdisk::AlignMode>(14), lba, geometry));
}

bios_disk_entry Entry(uint64_t totalSectors, uint16_t bytesPerSector) {
    bios_disk_entry entry{};
    entry.flags = bios_disk_entry::kParametersValid;
    entry.parameters.SetTotalSectors(totalSectors);
    entry.parameters.SetBytesPerSector(bytesPerSector);
    return entry;
}

// A BIOS entry and the disk state expected after the call; total and bytesPerSector go unused when
// withEntry is false.
struct BiosCase {
    const char* name;
    uint32_t sectorSize;
    bool withEntry;
    uint64_t total;
    uint16_t bytesPerSector;
    uint64_t last;
    uint64_t maxCylinder;
    bool fromBios;
};

// A geometry of 63 x 255 and 1000 cylinders; its last sector is 16065000 - 1.
TEST(GeometryFromBiosTable, Table) {
    // Highest cylinder 1000 means 1001 cylinders, so the geometry ends at sector 16081064.
    constexpr uint64_t kEnd = 1001 * 16065 - 1;
    // Where the BIOS counts fewer sectors, the entry still counts as fitted: the size stays the
    // geometry's but fromBios is true. An entry of 512-byte sectors on a 4096-byte disk gets past
    // the first size check and is then turned down by the fitter.
    const BiosCase cases[] = {
        {"no entry", 512, false, 0, 0, kEnd, 1000, false},
        {"the BIOS counts more", 512, true, 40000000, 512, 39999999, 2489, true},
        {"sector size not said", 512, true, 40000000, 0, 39999999, 2489, true},
        {"the BIOS counts fewer", 512, true, 1000, 512, kEnd, 1000, true},
        {"over 2 TiB", 512, true, 5ull << 32, 512, (5ull << 32) - 1, ((5ull << 32) - 1) / 16065,
         true},
        {"other sector size in the entry", 512, true, 40000000, 4096, kEnd, 1000, false},
        {"4096-byte disk, entry of 512", 4096, true, 40000000, 512, kEnd, 1000, false},
        {"4096-byte disk, entry says nothing", 4096, true, 40000000, 0, 39999999, 2489, true},
    };
    for (const BiosCase& c : cases) {
        plain_disk disk;
        ASSERT_TRUE(disk.set_sector_size(c.sectorSize));
        disk.SetGeometry({63, 254, 1000});
        disk.SetLastSector(123);  // replaced by the geometry's
        const bios_disk_entry entry = Entry(c.total, c.bytesPerSector);
        if (c.withEntry)
            disk.set_bios_entry(&entry);
        EXPECT_TRUE(geometry_from_bios_table(disk)) << c.name;
        EXPECT_EQ(disk.GetLastSector(), c.last) << c.name;
        EXPECT_EQ(disk.GetMaxCylinder(), c.maxCylinder) << c.name;
        EXPECT_EQ(disk.GetSectorsPerTrack(), 63) << c.name;
        EXPECT_EQ(disk.GetMaxHead(), 254) << c.name;
        // The cache holds the geometry's end in each case, also where the entry has raised the
        // last sector, because it is set before the entry is looked at.
        EXPECT_EQ(disk.chs_limit_cached(), kEnd) << c.name;
        EXPECT_EQ(disk.geometry_from_bios(), c.fromBios) << c.name;
    }
    plain_disk none;
    none.SetGeometry({0, 254, 1000});
    none.SetLastSector(500);
    EXPECT_FALSE(geometry_from_bios_table(none));
    EXPECT_FALSE(none.geometry_from_bios());
    // The refusal comes before the size is replaced, so the 500 set above remains.
    EXPECT_EQ(none.GetLastSector(), 500u);
}

TEST(BiosEntry, TheValueIsKeptWhenMarkedValid) {
    plain_disk disk;
    bios_disk_entry entry = Entry(100, 512);
    for (uint8_t i = 0; i < 16; ++i)
        entry.value[i] = static_cast<uint8_t>(i + 1);
    disk.set_bios_entry(&entry);
    // The entry's parameters are marked valid but its value is not, so no id is answered yet.
    EXPECT_EQ(disk.bios_disk_id(), nullptr);
    entry.flags |= bios_disk_entry::kValueValid;
    disk.set_bios_entry(&entry);
    ASSERT_NE(disk.bios_disk_id(), nullptr);
    EXPECT_EQ(disk.bios_disk_id()[15], 16);
    EXPECT_EQ(disk.bios_disk_text()->parameters.GetTotalSectors(), 100u);
    disk.set_bios_entry(nullptr);
    EXPECT_EQ(disk.bios_disk_text(), nullptr);
    EXPECT_EQ(disk.bios_disk_id(), nullptr);
}

// No disk takes 0 sectors per track: the geometry it has stays.
TEST(DiskGeometry, SetAndRecompute) {
    plain_disk disk;
    disk.SetLastSector(20971519);
    EXPECT_EQ(disk.GetSectorsPerTrack(), 63);
    EXPECT_EQ(disk.GetMaxHead(), 15);
    EXPECT_FALSE(set_disk_geometry(disk, 0, 254));
    // Setting the last sector alone does not touch the cylinders, so the highest one is still 0
    // after the refused change.
    EXPECT_EQ(disk.GetGeometry(), (Fdisk::Geometry{63, 15, 0}));
    ASSERT_TRUE(set_disk_geometry(disk, 63, 254));
    // 20971519 / 16065 is 1305.4, and the fraction is dropped.
    EXPECT_EQ(disk.GetGeometry(), (Fdisk::Geometry{63, 254, 1305}));
    ASSERT_TRUE(set_disk_geometry(disk, 32, 63));
    EXPECT_EQ(disk.GetMaxCylinder(), 20971519u / 64 / 32);
    // A last sector beyond 32 bits, so a division done in 32 bits would give a wrong cylinder.
    disk.SetLastSector(5ull << 40);
    recompute_cylinders(disk);
    EXPECT_EQ(disk.GetMaxCylinder(), (5ull << 40) / 64 / 32);
    disk.SetGeometry({0, 3, 77});
    recompute_cylinders(disk);
    EXPECT_EQ(disk.GetMaxCylinder(), 77u);
}

// Entries sfdisk wrote on a sparse image beyond 8 GiB (255 x 63): below the CHS limit
// set_entry_chs keeps sfdisk's bytes; beyond it, cylinder 1023 with the address's own head and
// sector (sfdisk writes 1023/254/63 there).
TEST(SetEntryChs, EntriesOfSfdiskBeyondEightGiB) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestSupport::Sandbox box;
    const std::string path = box.MakeImage("disk.img", 10ull << 30);
    // The fourth line gives a start but no size, so sfdisk lets that partition run to the end of
    // the free space.
    ASSERT_EQ(TestSupport::Shell(Fdisk::Testing::ToolCommand(
                  "printf '2048,4194304,83\\n4196352,12582912,7\\n16779264,1000000,83\\n"
                  "17779264,,c\\n' | sfdisk -q '" +
                  path + "' >/dev/null 2>&1")),
              0);
    TestSupport::ScopedRoot root(box.path());
    Fdisk::Error error;
    auto disk = Fdisk::ImageFileDisk::Open("/disk.img", error);
    ASSERT_TRUE(disk);
    const uint64_t limit = compute_chs_limit(*disk);
    EXPECT_EQ(limit, 1024u * 16065 - 1);
    std::string mbr(512, '\0');
    std::ifstream(path, std::ios::binary).read(mbr.data(), 512);
    int below = 0, beyond = 0;
    for (int e = 0; e < 4; ++e) {
        // The MBR's four 16-byte entries begin at byte 446; each holds the start sector at offset
        // 8 and the sector count at offset 12, both little-endian.
        const auto* entry = reinterpret_cast<const uint8_t*>(mbr.data()) + 446 + 16 * e;
        const uint64_t start = little_endian::GetLe32(entry + 8);
        const uint64_t last = start + little_endian::GetLe32(entry + 12) - 1;
        // The packed first address sits at offset 0 behind the boot flag and the last at offset 4
        // behind the type, so byte 0 of a group differs and is taken from the entry itself.
        for (const auto& [lba, at] : {std::pair{start, 0}, std::pair{last, 4}}) {
            const Group written{entry[at], entry[at + 1], entry[at + 2], entry[at + 3]};
            Group group = written;
            const bool changed = set_entry_chs(group, lba, *disk);
            if (lba <= limit) {
                ++below;
                EXPECT_FALSE(changed) << lba;
                EXPECT_EQ(group, written) << lba;
                continue;
            }
            ++beyond;
            EXPECT_EQ(written, (Group{entry[at], 0xFE, 0xFF, 0xFF})) << lba;
            // The head and sector of the true address, kept under cylinder 1023: sector 16779264
            // gives head 117 and sector 34, so the bytes 0x75, 0xE2, 0xFF.
            const uint8_t head = static_cast<uint8_t>(lba / 63 % 255);
            const uint8_t sector = static_cast<uint8_t>(lba % 63 + 1);
            const Group expected{entry[at], head, static_cast<uint8_t>(sector | 0xC0), 0xFF};
            EXPECT_EQ(group, expected) << lba;
            EXPECT_EQ(changed, expected != written) << lba;
        }
    }
    // Only 2048, 4196351 and 4196352 lie within the limit of 16450559; the second partition's end
    // and both ends of the third and fourth lie beyond it. The counts make sure that both branches
    // ran.
    EXPECT_EQ(below, 3);
    EXPECT_EQ(beyond, 5);
}

}  // namespace CORVALEN_UNIT
}  // namespace
