// Transfers of plain disks over image files land on the sectors asked (dd and cmp read the image
// on their own), with 512 and 4096-byte sectors, and sector 0 comes from physical sector 1 while
// a boot overlay keeps the MBR there.
#include "disk_admin/disk/plain_disk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_admin/testing/image_disk.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;

std::string Sectors(uint32_t size, uint64_t count, char seed) {
    std::string bytes;
    for (uint64_t s = 0; s < count; ++s)
        bytes += std::string(size, static_cast<char>(seed + s));
    return bytes;
}

class PlainDiskIo : public ::testing::TestWithParam<uint32_t> {
protected:
    PlainDiskIo() : root(box.path()) {
        box.WriteFile("dev/disk", Sectors(GetParam(), 16, 'A'));
        disk = ImageDisk::Open("/dev/disk", GetParam());
    }

    // dd's view of count sectors from first, compared with the bytes.
    int Cmp(uint64_t first, uint64_t count, const std::string& bytes) {
        box.WriteFile("expected", bytes);
        return TestSupport::Shell(
            "dd if=" + box.File("dev/disk") + " bs=" + std::to_string(GetParam()) +
            " skip=" + std::to_string(first) + " count=" + std::to_string(count) +
            " status=none | cmp -s - " + box.File("expected"));
    }

    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root;
    std::unique_ptr<ImageDisk> disk;
};

TEST_P(PlainDiskIo, TransfersLandOnTheSectorsAsked) {
    const uint32_t size = GetParam();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->GetSectorSize(), size);
    EXPECT_EQ(disk->GetLastSector(), 15u);
    std::string data = Sectors(size, 5, 'a');
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kWrite, 7, data.data(), 5).IsEmpty());
    EXPECT_EQ(Cmp(7, 5, data), 0);
    EXPECT_EQ(Cmp(0, 7, Sectors(size, 7, 'A')), 0);
    EXPECT_EQ(Cmp(12, 4, Sectors(size, 16, 'A').substr(12 * size)), 0);
    std::string back(6 * size, '\0');
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 6, back.data(), 6).IsEmpty());
    EXPECT_EQ(back, Sectors(size, 16, 'A').substr(6 * size, size) + data);
    EXPECT_EQ(disk->sectors_read(), 6u);
    EXPECT_FALSE(disk->sector0_written());
}

TEST_P(PlainDiskIo, SectorZeroIsPhysicalSectorOneBehindAnOverlay) {
    const uint32_t size = GetParam();
    const std::string image = Sectors(size, 16, 'A');
    disk->set_split_sector0(true);

    std::string back(4 * size, '\0');
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 0, back.data(), 1).IsEmpty());
    EXPECT_EQ(back.substr(0, size), image.substr(size, size));
    // Sector 1 of a longer request is itself: physical 1 again.
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 0, back.data(), 4).IsEmpty());
    EXPECT_EQ(back, image.substr(size, size) + image.substr(size, 3 * size));
    EXPECT_EQ(disk->sectors_read(), 5u);
    EXPECT_TRUE(disk->split_sector0());

    std::string mbr(size, 'M');
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kWrite, 0, mbr.data(), 1).IsEmpty());
    EXPECT_EQ(Cmp(0, 1, image.substr(0, size)), 0);  // the overlay stays
    EXPECT_EQ(Cmp(1, 1, mbr), 0);
    EXPECT_TRUE(disk->sector0_written());

    // A write from sector 0 over sector 1 leaves the MBR meant for sector 0 in physical 1.
    const std::string three =
        std::string(size, 'x') + std::string(size, 'y') + std::string(size, 'z');
    ASSERT_TRUE(
        disk->IoOp(Fdisk::SimpleDisk::kWrite, 0, const_cast<char*>(three.data()), 3).IsEmpty());
    EXPECT_EQ(Cmp(0, 4,
                  image.substr(0, size) + std::string(size, 'x') + std::string(size, 'z') +
                      image.substr(3 * size, size)),
              0);
    EXPECT_TRUE(disk->split_sector0());

    // Without the mark every sector is itself.
    disk->set_split_sector0(false);
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 0, back.data(), 1).IsEmpty());
    EXPECT_EQ(back.substr(0, size), image.substr(0, size));
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, PlainDiskIo, ::testing::Values(512u, 4096u));

}  // namespace CORVALEN_UNIT
}  // namespace
