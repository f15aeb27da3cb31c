// The drawing bracket and the cursor on the open display: drawing away from the cursor leaves it
// on the screen, drawing across it takes it off and puts it back over the new drawing, readPixel
// sees beneath it, nested brackets redraw only at the outermost end; and the planar screen's
// cursor, which saves the screen under it in video memory after the visible rows.
#include "graphics/cursor/gr_draw_bracket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/display/gr_display.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/display/testing/scene.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/screen/gr_display_facts.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::Eventually;
using gr_testing::MouseSource;
using gr_testing::OpenDisplay;
using Platform::FramebufferMode;

constexpr uint32_t kPaper = 0x0000FF;  // red
constexpr uint32_t kInk = 0x00FF00;    // green

// The cursor's drawn rectangle, read under the screen lock (the mouse reader moves it).
GrRect DrawnRect(const GrCursor& cursor) {
    const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
    return cursor.drawnRect();
}

class GrDrawBracketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.opened);
        cursor_ = gr_testing::SceneCursor();
        ASSERT_NE(cursor_, nullptr);
        screen_ = GrScreenContext();
        screen_->setForeground(kPaper);
        screen_->fillRegion(GrRegion(GrRect{0, 0, 80, 60}));
        GrSetCursor(cursor_.get());
        ASSERT_TRUE(GrCursors().drawn);
        rect_ = cursor_->drawnRect();
    }
    void TearDown() override { GrSetCursor(nullptr); }

    // The colour of a screen pixel as the framebuffer holds it.
    uint32_t shown(int32_t x, int32_t y) const { return shown(display_.framebuffer.Rgb(), x, y); }
    static uint32_t shown(const std::vector<uint8_t>& rgb, int32_t x, int32_t y) {
        const size_t at = (static_cast<size_t>(y) * 80 + x) * 3;
        return rgb[at] | rgb[at + 1] << 8 | rgb[at + 2] << 16;
    }
    // The cursor's white arrow covers (3, 6) of its picture, its black frame (0, 0).
    [[nodiscard]] bool cursorShownAt(const GrRect& r) const {
        return shown(r.x1 + 3, r.y1 + 6) == 0xF8FCF8 && shown(r.x1, r.y1) == 0;
    }

    OpenDisplay display_{FramebufferMode::Standard(16, 80, 60), MouseSource::kKernel};
    std::unique_ptr<GrCursor> cursor_;
    GrContext* screen_ = nullptr;
    GrRect rect_;
};

TEST_F(GrDrawBracketTest, DrawingAwayFromTheCursorLeavesIt) {
    ASSERT_TRUE(cursorShownAt(rect_));
    GrBeginDraw(GrRegion(GrRect{0, 0, 10, 10}));
    EXPECT_TRUE(GrCursors().drawn);
    EXPECT_TRUE(cursorShownAt(rect_));
    GrEndDraw();
    screen_->setForeground(kInk);
    screen_->fillRegion(GrRegion(GrRect{0, 0, 10, 10}));
    EXPECT_TRUE(GrCursors().drawn);
    EXPECT_TRUE(cursorShownAt(rect_));
}

TEST_F(GrDrawBracketTest, DrawingAcrossTheCursorPutsItBackOverTheNewDrawing) {
    GrBeginDraw(GrRect{rect_.x1 + 2, rect_.y1 + 2, rect_.x1 + 3, rect_.y1 + 3});
    EXPECT_FALSE(GrCursors().drawn);
    EXPECT_EQ(shown(rect_.x1 + 3, rect_.y1 + 6), 0x0000F8u);  // the paper beneath
    GrEndDraw();
    EXPECT_TRUE(cursorShownAt(rect_));

    screen_->setForeground(kInk);
    screen_->fillRegion(GrRegion(GrRect{0, 0, 80, 60}));
    EXPECT_TRUE(cursorShownAt(rect_));
    // Beside the arrow, inside its rectangle, the new drawing shows.
    EXPECT_EQ(shown(rect_.x2 - 1, rect_.y1), 0x00FC00u);
    // Once the cursor moves away, all of it shows.
    ASSERT_TRUE(display_.mouse->SendPs2(0, -15, 0));
    ASSERT_TRUE(Eventually([&] { return DrawnRect(*cursor_).x1 == rect_.x1 - 30; }));
    const std::vector<uint8_t> rgb = display_.framebuffer.Rgb();
    for (int32_t y = rect_.y1; y < rect_.y2; ++y) {
        for (int32_t x = rect_.x1; x < rect_.x2; ++x) {
            ASSERT_EQ(shown(rgb, x, y), 0x00FC00u) << x << "," << y;
        }
    }
}

TEST_F(GrDrawBracketTest, ReadPixelSeesBeneathTheCursor) {
    ASSERT_TRUE(cursorShownAt(rect_));
    EXPECT_EQ(screen_->readPixel(rect_.x1 + 3, rect_.y1 + 6), 0x0000F8u);
    // And the cursor is back afterwards.
    EXPECT_TRUE(cursorShownAt(rect_));
}

TEST_F(GrDrawBracketTest, NestedBracketsRedrawOnlyAtTheOutermostEnd) {
    GrBeginDraw(GrRegion(rect_));
    GrBeginDraw(GrRegion(rect_));
    EXPECT_FALSE(GrCursors().drawn);
    GrEndDraw();
    EXPECT_FALSE(GrCursors().drawn);
    EXPECT_FALSE(cursorShownAt(rect_));
    GrEndDraw();
    EXPECT_TRUE(GrCursors().drawn);
    EXPECT_TRUE(cursorShownAt(rect_));
}

// A cursor set while a drawing is in progress appears when the drawing ends.
TEST_F(GrDrawBracketTest, CursorSetWhileDrawingAppearsAtTheEnd) {
    const std::unique_ptr<GrCursor> other = gr_testing::SceneCursor();
    GrBeginDraw(GrRegion(GrRect{0, 0, 1, 1}));
    GrSetCursor(other.get());
    EXPECT_FALSE(GrCursors().drawn);
    EXPECT_FALSE(cursorShownAt(rect_));
    GrEndDraw();
    EXPECT_TRUE(GrCursors().drawn);
    EXPECT_TRUE(cursorShownAt(other->drawnRect()));
}

// The planar screen: the cursor saves the bytes under it after the visible rows, widens its
// rectangle to whole bytes, and puts the planes back exactly when it moves.
TEST(GrMaskedCursor4, SavesInVideoMemoryAndRestoresThePlanes) {
    OpenDisplay display(FramebufferMode::Standard(4, 64, 40), MouseSource::kKernel);
    ASSERT_TRUE(display.opened);
    GrContext& screen = *GrScreenContext();
    for (int32_t y = 0; y < 40; ++y) {
        screen.setForeground(Platform::kVgaStandardColors[y % 16][0] |
                             Platform::kVgaStandardColors[y % 16][1] << 8 |
                             Platform::kVgaStandardColors[y % 16][2] << 16);
        screen.fillRegion(GrRegion(GrRect{0, y, 64, y + 1}));
    }
    auto planes = [&] {
        std::vector<uint8_t> bytes;
        for (int p = 0; p < 4; ++p) {
            for (size_t i = 0; i < 8 * 40; ++i) {
                bytes.push_back(display.vga->PlaneByte(p, i));
            }
        }
        return bytes;
    };
    const std::vector<uint8_t> before = planes();
    const std::unique_ptr<GrCursor> cursor = gr_testing::SceneCursor();
    ASSERT_NE(dynamic_cast<GrMaskedCursor4*>(cursor.get()), nullptr);
    GrSetCursor(cursor.get());
    // At (32, 20) with its hot spot at (1, 1): columns 31 to 42, bytes 3 to 5.
    const GrRect drawn = cursor->drawnRect();
    EXPECT_EQ(drawn.x1, 24);
    EXPECT_EQ(drawn.x2, 48);
    EXPECT_EQ(drawn.y1, 19);
    EXPECT_EQ(drawn.y2, 35);
    // The save area holds the bytes that were there.
    for (int32_t row = 0; row < 16; ++row) {
        for (int32_t b = 0; b < 3; ++b) {
            for (int p = 0; p < 4; ++p) {
                ASSERT_EQ(display.vga->PlaneByte(p, 8 * 40 + row * 3 + b),
                          before[p * 320 + (19 + row) * 8 + 3 + b])
                    << row << " " << b << " " << p;
            }
        }
    }
    EXPECT_EQ(display.vga->ColorAt(34, 25), 15);  // the white arrow
    ASSERT_TRUE(display.mouse->SendPs2(0, -20, -15));
    ASSERT_TRUE(Eventually([&] {
        const GrRect r = DrawnRect(*cursor);
        return r.x1 == 0 && r.y1 == 0;
    }));
    GrSetCursor(nullptr);
    EXPECT_EQ(planes(), before);
    EXPECT_TRUE(display.vga->Faults().empty());
}

TEST(GrMaskedCursor4, NotDrawnWithoutRoomForTheSaveArea) {
    FramebufferMode mode = FramebufferMode::Standard(4, 64, 40);
    mode.memoryLength = 8 * 40 + 3 * 16 - 1;
    OpenDisplay display(mode, MouseSource::kKernel);
    ASSERT_TRUE(display.opened);
    const std::unique_ptr<GrCursor> cursor = gr_testing::SceneCursor();
    GrSetCursor(cursor.get());
    EXPECT_TRUE(cursor->drawnRect().isEmpty());
    for (uint32_t y = 0; y < 40; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            ASSERT_EQ(display.vga->ColorAt(x, y), 0);
        }
    }
    GrSetCursor(nullptr);
    EXPECT_TRUE(display.vga->Faults().empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
