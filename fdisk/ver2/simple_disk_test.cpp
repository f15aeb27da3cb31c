/*
 * Tests the restricted view over a disk in memory that records its requests. The cases cover what
 * the view copies from its disk, which modes forward or refuse each operation, and how the disk's
 * own failure comes back.
 */
#include "fdisk/ver2/simple_disk.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/testing/memory_disk.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;

TEST(SimpleDisk, DefaultGeometry) {
    MemoryDisk disk(1);
    // With no disk to copy from, the view shows the defaults of SimpleDisk: zero sizes and
    // geometry 63, 15, 0.
    SimpleDiskRestricted view(nullptr, kViewFull);
    EXPECT_EQ(view.GetSectorSize(), 0u);
    EXPECT_EQ(view.GetLastSector(), 0u);
    EXPECT_EQ(view.GetSectorsPerTrack(), 63);
    EXPECT_EQ(view.GetMaxHead(), 15);
    EXPECT_EQ(view.GetMaxCylinder(), 0u);
}

TEST(SimpleDisk, RestrictedViewCopiesTheDiskOnce) {
    MemoryDisk disk(1001);
    disk.SetGeometry({32, 63, 77});
    SimpleDiskRestricted view(&disk, kViewFull);
    // Changed after the view was built: the view must still report 1000, the last of 1001 sectors,
    // and not 5.
    disk.SetLastSector(5);
    EXPECT_EQ(view.GetSectorSize(), 512u);
    EXPECT_EQ(view.GetLastSector(), 1000u);
    EXPECT_EQ(view.GetSectorsPerTrack(), 32);
    EXPECT_EQ(view.GetMaxHead(), 63);
    EXPECT_EQ(view.GetMaxCylinder(), 77u);
}

// One row of the mode table: the view to build and the outcome expected of each operation. A
// refusal fills either returned or thrown, never both.
struct ModeCase {
    int32_t mode;
    bool withDisk;
    bool reachesDisk;
    uint32_t returned;  // 0: the disk's own result
    uint32_t thrown;
};

class RestrictedModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RestrictedModes, EveryOperation) {
    const ModeCase c = GetParam();
    for (int32_t op : {SimpleDisk::kRead, SimpleDisk::kWrite, SimpleDisk::kRereadPartitionTable}) {
        // A new disk for each operation keeps the request count at 0 or 1.
        MemoryDisk disk(16);
        SimpleDiskRestricted view(c.withDisk ? &disk : nullptr, c.mode);
        std::vector<uint8_t> buffer(512 * 2);
        uint32_t thrown = 0;
        uint32_t returned = 0;
        try {
            // Sectors 3 and 4 lie well inside the 16-sector disk, so an error can come only from
            // the view.
            returned = view.IoOp(op, 3, buffer.data(), 2).GetCode();
        } catch (const Error& error) {
            thrown = error.GetCode();
        }
        EXPECT_EQ(thrown, c.thrown) << "op " << op;
        EXPECT_EQ(returned, c.returned) << "op " << op;
        // Shows that a refused request was stopped before the disk, not merely reported as failed.
        EXPECT_EQ(disk.Requests().size(), c.reachesDisk ? 1u : 0u) << "op " << op;
    }
}

// Mode 2 gives the same refusal with and without a disk, whereas modes 0 and 1 throw when there is
// none. 5 and -1 stand for modes outside the known range.
INSTANTIATE_TEST_SUITE_P(Modes, RestrictedModes,
                         ::testing::Values(ModeCase{0, true, true, 0, 0},
                                           ModeCase{1, true, true, 0, 0},
                                           ModeCase{2, true, false, Codes::kIoRefused, 0},
                                           ModeCase{2, false, false, Codes::kIoRefused, 0},
                                           ModeCase{0, false, false, 0, Codes::kNoDisk},
                                           ModeCase{1, false, false, 0, Codes::kNoDisk},
                                           ModeCase{5, true, false, Codes::kNotImplemented, 0},
                                           ModeCase{-1, true, false, Codes::kNotImplemented, 0}));

TEST(SimpleDisk, RestrictedViewReturnsTheDisksOwnFailure) {
    MemoryDisk disk(16);
    // The code must come through the view unchanged, which tells a device failure from a refusal
    // by the view.
    disk.FailNext(SimpleDisk::kWrite, 0x4242);
    SimpleDiskRestricted view(&disk, kViewPassThrough);
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(view.IoOp(SimpleDisk::kWrite, 0, buffer.data(), 1).GetCode(), 0x4242u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
