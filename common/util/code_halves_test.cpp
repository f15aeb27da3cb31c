/*
 * Checks splitting and joining of 32-bit codes, and the letters of the trace levels.
 */
#include "common/util/code_halves.h"

#include <gtest/gtest.h>

#include "common/util/trace_level.h"

namespace {
namespace CORVALEN_UNIT {

TEST(CodeHalves, SplitAndJoin) {
    EXPECT_EQ(Common::make_long(0x0004, 0x0013), 0x40013u);
    EXPECT_EQ(Common::high_word(0x0011ADB6), 0x11u);
    EXPECT_EQ(Common::low_word(0x0011ADB6), 0xADB6u);
    // Splitting and joining again must give back the same value, even with the upper half all
    // ones.
    EXPECT_EQ(Common::make_long(Common::high_word(0xFFFF0001), Common::low_word(0xFFFF0001)),
              0xFFFF0001u);
}

// Levels outside 1 to 5, negative ones included, give "?".
TEST(TraceLevelLetter, Levels) {
    const struct {
        int level;
        const char* letter;
    } cases[] = {{0, "?"}, {1, "D"}, {2, "I"}, {3, "W"}, {4, "E"}, {5, "E"}, {6, "?"}, {-1, "?"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(Common::trace_level_letter(c.level), c.letter) << c.level;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
