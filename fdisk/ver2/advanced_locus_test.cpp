#include "fdisk/ver2/advanced_locus.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/disk_keys.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

TEST(AdvancedLocus, HighestCylinderFollowsFromTheLastSector) {
    struct Case {
        uint8_t sectorsPerTrack;
        uint8_t maxHead;
        uint64_t lastSector;
        uint64_t maxCylinder;
    };
    const Case cases[] = {
        {63, 254, 16064, 0},  // exactly one cylinder
        {63, 254, 16065, 1},  // one sector into the second: a partial last cylinder
        {63, 255, 0xFFFFFFFFull, 266305},
        {63, 255, 5860533167ull, 363376},  // a 3 TB disk: no 32-bit truncation
        {0, 15, 1000, 0},                  // no geometry known
    };
    for (const Case& c : cases) {
        const AdvancedLocus locus(c.sectorsPerTrack, c.maxHead, c.lastSector);
        EXPECT_EQ(locus.GetMaxCylinder(), c.maxCylinder) << c.lastSector;
        EXPECT_EQ(locus.GetLastSector(), c.lastSector);
        EXPECT_EQ(locus.GetSectorsPerTrack(), c.sectorsPerTrack);
        EXPECT_EQ(locus.GetMaxHead(), c.maxHead);
    }
    const AdvancedLocus unknown;
    EXPECT_EQ(unknown, AdvancedLocus(0, 0, 0));
}

// The disk property holds the geometry as a value of its own type: what is stored comes back
// whole, copies of the container are independent, and a read with another type is refused.
TEST(AdvancedLocus, RoundTripThroughTheDiskProperty) {
    NamedVars::VarContainer vars;
    const AdvancedLocus locus(63, 254, 2097151);
    ASSERT_TRUE(vars.Set(Keys::AdvancedLocusKey, locus).IsEmpty());
    EXPECT_EQ(vars.Get(Keys::AdvancedLocusKey), locus);

    NamedVars::VarContainer copy = vars;
    ASSERT_TRUE(copy.Set(Keys::AdvancedLocusKey, AdvancedLocus(32, 63, 4095)).IsEmpty());
    EXPECT_EQ(vars.Get(Keys::AdvancedLocusKey).GetMaxCylinder(), 130u);
    EXPECT_EQ(copy.Get(Keys::AdvancedLocusKey).GetMaxCylinder(), 1u);

    const NamedVars::Key<uint64_t> asNumber("AdvancedLocus");
    try {
        (void)vars.Get(asNumber);
        FAIL() << "geometry read as a number";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kVarWrongType);
    }
    EXPECT_EQ(NamedVars::VarContainer().GetDefault(Keys::AdvancedLocusKey, AdvancedLocus()),
              AdvancedLocus());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
