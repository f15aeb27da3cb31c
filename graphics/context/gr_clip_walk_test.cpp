// The clip walk of the rectangle operations: bands top to bottom, spans left to right, each with
// its offset from the rectangle's moved top left corner.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/context/testing/instances.h"

namespace {
namespace CORVALEN_UNIT {

struct Span {
    int32_t x1, x2, y1, y2;
    int64_t dx, dy;
    bool operator==(const Span&) const = default;
};

class Probe : public gr_testing::Instance8::Context {
public:
    using gr_testing::Instance8::Context::Context;

    std::vector<Span> walk(const GrRect& rect) {
        std::vector<Span> spans;
        clipWalk(rect, [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, int64_t dx, int64_t dy) {
            spans.push_back({x1, x2, y1, y2, dx, dy});
        });
        return spans;
    }
};

TEST(GrClipWalk, SpansOfTheClippedRectangleWithTheirOffsets) {
    auto image = gr_testing::Instance8::MakeImage(40, 30);
    Probe probe(image->image());
    GrRegion clip(GrRect{0, 0, 40, 30});
    clip.subtract(GrRect{10, 10, 20, 15});
    probe.setClipRegion(clip);
    probe.setOrigin(2, 3);
    // Relative (4, 5) .. (24, 20) is surface (6, 8) .. (26, 23).
    const std::vector<Span> want = {
        {6, 26, 8, 10, 0, 0},
        {6, 10, 10, 15, 0, 2},
        {20, 26, 10, 15, 14, 2},
        {6, 26, 15, 23, 0, 7},
    };
    EXPECT_EQ(probe.walk(GrRect{4, 5, 24, 20}), want);
    // Cut by the image: the offsets count from the rectangle's corner, off the image.
    const std::vector<Span> cut = {{0, 3, 0, 2, 5, 8}};
    EXPECT_EQ(probe.walk(GrRect{-7, -11, 1, -1}), cut);
    EXPECT_TRUE(probe.walk(GrRect{5, 5, 5, 9}).empty());
    EXPECT_TRUE(probe.walk(GrRect{9, 5, 5, 9}).empty());
    EXPECT_TRUE(probe.walk(GrRect{100, 100, 120, 120}).empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
