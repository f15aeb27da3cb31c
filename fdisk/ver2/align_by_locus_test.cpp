#include "fdisk/ver2/align_by_locus.h"

#include <gtest/gtest.h>

#include <optional>

#include "fdisk/ver2/advanced_locus.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

// 63 sectors per track, 255 heads, cylinders 0 to 1000: 16065 sectors per cylinder.
constexpr Geometry kDisk{63, 254, 1000};
constexpr uint64_t kCylinder = 16065;

struct AlignCase {
    uint32_t mode;
    uint64_t sector;
    std::optional<uint64_t> result;  // none: the move fails
};

TEST(AlignByLocus, EveryMode) {
    const uint64_t lastCylinder = 1000 * kCylinder;
    const AlignCase cases[] = {
        // 0: start of the next cylinder.
        {0, 0, kCylinder},
        {0, kCylinder, 2 * kCylinder},
        {0, kCylinder - 1, kCylinder},
        {0, lastCylinder, std::nullopt},
        {0, lastCylinder + 5000, std::nullopt},
        // 1: start of this cylinder, never failing.
        {1, kCylinder + 700, kCylinder},
        {1, 0, 0},
        {1, lastCylinder + 9, lastCylinder},
        // 2: a cylinder start stays, else the next.
        {2, kCylinder, kCylinder},
        {2, kCylinder + 1, 2 * kCylinder},
        {2, 63, kCylinder},  // a track start on head 1 is no cylinder start
        {2, lastCylinder + 1, std::nullopt},
        // 3: a cylinder end stays, else the end of the previous cylinder.
        {3, kCylinder - 1, kCylinder - 1},
        {3, kCylinder, kCylinder - 1},
        {3, 3 * kCylinder + 100, 3 * kCylinder - 1},
        {3, 100, std::nullopt},
        // 4: start of the next track, over the last head into the next cylinder.
        {4, 0, 63},
        {4, 62, 63},
        {4, 254 * 63 + 5, kCylinder},
        {4, lastCylinder + 254 * 63, std::nullopt},
        // 5: a cylinder start stays; a track start on another head does not.
        {5, 0, 0},
        {5, 63, 126},
        {5, 3 * 63 + 1, 4 * 63},
        // 6: end of this cylinder, never failing.
        {6, 0, kCylinder - 1},
        {6, kCylinder, 2 * kCylinder - 1},
        // 7: a track end stays, else the end of the previous track.
        {7, 125, 125},
        {7, 126, 125},
        {7, kCylinder, kCylinder - 1},  // head 0 goes back to the last head below
        {7, 10, std::nullopt},
        // 8 and 9: one cylinder down or up, same head and sector.
        {8, kCylinder + 70, 70},
        {8, 70, std::nullopt},
        {9, 70, kCylinder + 70},
        {9, lastCylinder + 70, std::nullopt},
        // 10 and 11: the next or previous head, same sector.
        {10, 5, 68},
        {10, 254 * 63 + 5, kCylinder + 5},
        {10, lastCylinder + 254 * 63, std::nullopt},
        {11, 68, 5},
        {11, kCylinder + 5, 254 * 63 + 5},
        {11, 5, std::nullopt},
        // 12: the next sector, over the track's end.
        {12, 61, 62},
        {12, 62, 63},
        {12, kCylinder - 1, kCylinder},
        {12, lastCylinder + kCylinder - 1, std::nullopt},
        // 13: start of this cylinder, or of the one below at a cylinder start.
        {13, kCylinder, 0},
        {13, kCylinder + 1, kCylinder},
        {13, 2 * kCylinder - 1, kCylinder},
        {13, 0, std::nullopt},
        {13, 5, 0},
        // Modes above 13 fail.
        {14, 100, std::nullopt},
        {0xFFFFFFFF, 100, std::nullopt},
    };
    for (const AlignCase& c : cases) {
        uint64_t sector = c.sector;
        const bool moved = AlignByLocus(static_cast<AlignMode>(c.mode), sector, kDisk);
        EXPECT_EQ(moved, c.result.has_value()) << "mode " << c.mode << " at " << c.sector;
        EXPECT_EQ(sector, c.result.value_or(c.sector)) << "mode " << c.mode << " at " << c.sector;
    }
}

// A geometry without sectors per track (the unknown geometry of a new disk) has no tracks:
// every mode fails and leaves the sector as it was.
TEST(AlignByLocus, GeometryWithoutSectorsPerTrackFails) {
    for (const Geometry geometry : {Geometry{0, 0, 0}, Geometry{0, 254, 1000}}) {
        for (uint32_t mode = 0; mode <= static_cast<uint32_t>(AlignMode::kLast); ++mode) {
            uint64_t sector = 12345;
            EXPECT_FALSE(AlignByLocus(static_cast<AlignMode>(mode), sector, geometry)) << mode;
            EXPECT_EQ(sector, 12345u);
        }
    }
}

// A geometry with one head and one sector per track: every sector is a whole cylinder.
TEST(AlignByLocus, SmallestGeometry) {
    const Geometry one{1, 0, 9};
    uint64_t sector = 4;
    ASSERT_TRUE(AlignByLocus(AlignMode::kNextSector, sector, one));
    EXPECT_EQ(sector, 5u);
    ASSERT_TRUE(AlignByLocus(AlignMode::kCylinderEndOrPrevious, sector, one));
    EXPECT_EQ(sector, 5u);
    ASSERT_TRUE(AlignByLocus(AlignMode::kCylinderStartBelow, sector, one));
    EXPECT_EQ(sector, 4u);
    sector = 9;
    EXPECT_FALSE(AlignByLocus(AlignMode::kNextHead, sector, one));
}

// The end of the last whole track below the disk's last sector: where the GPT and LDM
// structures at a disk's end are placed.
TEST(AdvancedLocus, LastTrackEnd) {
    struct Case {
        AdvancedLocus locus;
        uint64_t end;
    };
    const Case cases[] = {
        {AdvancedLocus(63, 254, 2097151), 2097151 - (2097152 % 63)},
        {AdvancedLocus(63, 254, 16064), 16064},  // ends a track (and a cylinder)
        {AdvancedLocus(63, 254, 16065), 16064},  // one sector into the next cylinder
        {AdvancedLocus(63, 254, 125), 125},
        {AdvancedLocus(63, 254, 127), 125},
        {AdvancedLocus(63, 254, 40), 40},         // no whole track: unchanged
        {AdvancedLocus(0, 254, 100000), 100000},  // no geometry: unchanged
        {AdvancedLocus(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.locus.GetLastTrackEnd(), c.end) << c.locus.GetLastSector();
        const uint64_t end = c.locus.GetLastTrackEnd();
        if (c.locus.GetSectorsPerTrack() != 0 && end >= c.locus.GetSectorsPerTrack() - 1u) {
            EXPECT_EQ((end + 1) % c.locus.GetSectorsPerTrack(), 0u) << c.locus.GetLastSector();
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
