// Screen contexts on the open display (an in-memory framebuffer, the VGA emulator for the planar
// mode): the scene with the mouse cursor over it equals the scene drawn into an image of the
// screen's format with the cursor drawn on top, in every pixel format; a window's context draws
// at the window's place and lines its stipple up with the window; 32-bit screens read colours
// back without alpha; a region given beyond the screen is cut to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/context/gr_context.h"
#include "graphics/context/testing/instances.h"
#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_dump.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/display/gr_display.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/display/testing/scene.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/screen/gr_display_facts.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {

// The formats name the typed tests, so they stand outside the file's own namespace.
template <uint32_t Mode, class T>
struct Format {
    static constexpr uint32_t kMode = Mode;
    using Image = T;
};

namespace CORVALEN_UNIT {

using namespace gr_testing;
using Platform::FramebufferMode;

using Formats =
    ::testing::Types<Format<4, Instance4>, Format<8, Instance8>, Format<15, Instance15>,
                     Format<16, Instance16>, Format<24, Instance24>, Format<32, Instance32>>;

struct FormatNames {
    template <class F>
    static std::string GetName(int) {
        return "Mode" + std::to_string(F::kMode);
    }
};

template <class F>
class GrScreenScene : public ::testing::Test {};
TYPED_TEST_SUITE(GrScreenScene, Formats, FormatNames);

// The first pixel in which two pictures differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    const RgbaPicture pa = ReadPng(a);
    const RgbaPicture pb = ReadPng(b);
    for (size_t i = 0; i < pa.rgba.size() && i < pb.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (pa.rgba[i + c] != pb.rgba[i + c]) {
                const size_t pixel = i / 4;
                return "first at (" + std::to_string(pixel % pa.width) + ", " +
                       std::to_string(pixel / pa.width) + ")";
            }
        }
    }
    return "none found";
}

TYPED_TEST(GrScreenScene, EqualsTheSceneInAnImageWithTheCursorOnTop) {
    CORVALEN_REQUIRE_TOOL("compare");
    using T = typename TypeParam::Image;
    FramebufferMode mode = FramebufferMode::Standard(TypeParam::kMode, kSceneWidth, kSceneHeight);
    if (!mode.planar()) {
        mode.lineLength = kSceneWidth * static_cast<uint32_t>(T::kBytesPerPixel) + 12;
    }
    OpenDisplay display(mode, MouseSource::kKernel);
    ASSERT_TRUE(display.opened);
    const std::unique_ptr<GrFont> font = SceneFont();
    ASSERT_TRUE(font != nullptr && font->isValid());
    const std::unique_ptr<GrImage> blend = SceneBlend();
    const std::unique_ptr<GrCursor> cursor = SceneCursor();
    ASSERT_NE(cursor, nullptr);
    GrSetCursor(cursor.get());
    DrawScene(*GrScreenContext(), *font, *blend);

    // The same in an image of the screen's format, and the cursor on top where the pointer is.
    GrImage image(kSceneWidth, kSceneHeight, 0);
    const std::unique_ptr<GrContextI> context = image.createContext();
    ASSERT_NE(context, nullptr);
    DrawScene(*context, *font, *blend);
    int32_t x = 0;
    int32_t y = 0;
    GrMousePosition(x, y);
    EXPECT_EQ(x, kSceneWidth / 2);
    GrDrawCursorOn(*context, cursor->rectangleAt(x, y), 0, 0);

    TestSupport::Sandbox box;
    ASSERT_TRUE(display.framebuffer.WritePng(box.File("screen.png")));
    WritePng<typename T::Context>(image, box.File("image.png"));
    EXPECT_EQ(DifferentPixels(box.File("screen.png"), box.File("image.png")), 0)
        << FirstDifference(box.File("screen.png"), box.File("image.png"));
    EXPECT_TRUE(display.vga->Faults().empty());
    GrSetCursor(nullptr);
}

// The pixel value at a screen point of a 16-bit stand-in.
uint16_t Pixel16(const OpenDisplay& display, int32_t x, int32_t y) {
    const uint8_t* at = display.framebuffer.memory() +
                        static_cast<size_t>(y) * display.framebuffer.mode().rowBytes() + x * 2;
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

TEST(GrScreenContext, WindowContextDrawsAtTheWindowsPlace) {
    OpenDisplay display(FramebufferMode::Standard(16, 160, 100));
    ASSERT_TRUE(display.opened);
    const std::unique_ptr<GrContext> window =
        GrScreenContextFactory()(GrRegion(GrRect{100, 50, 140, 80}), 100, 50);
    window->setForeground(0x00FF00);
    window->drawPoint(0, 0);
    EXPECT_EQ(Pixel16(display, 100, 50), 0x07E0);
    EXPECT_EQ(Pixel16(display, 0, 0), 0);
    EXPECT_EQ(Pixel16(display, 101, 50), 0);
    // Its visible region is its own: drawing outside it does nothing.
    window->drawPoint(-1, 0);
    EXPECT_EQ(Pixel16(display, 99, 50), 0);
    EXPECT_EQ(window->readPixel(0, 0), 0x00FC00u);
}

// A stipple set with phase (0, 0) in two windows whose origins differ by 3 pixels is shifted by
// 3 pixels between them on the screen.
TEST(GrScreenContext, StippleLinesUpWithTheWindow) {
    OpenDisplay display(FramebufferMode::Standard(16, 64, 32));
    ASSERT_TRUE(display.opened);
    const uint8_t pattern[8] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0x80};
    const GrRegion screen(GrRect{0, 0, 64, 32});
    uint16_t shown[2][32][64];
    for (int w = 0; w < 2; ++w) {
        const std::unique_ptr<GrContext> window = GrScreenContextFactory()(screen, 3 * w, 2 * w);
        window->setForeground(0xFFFFFF);
        window->setBackground(0x000000);
        window->setStipple(pattern, 0, 0, false);
        window->fillRegion(GrRegion(GrRect{-8, -8, 72, 40}));
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                shown[w][y][x] = Pixel16(display, x, y);
            }
        }
    }
    for (int y = 0; y + 2 < 32; ++y) {
        for (int x = 0; x + 3 < 64; ++x) {
            ASSERT_EQ(shown[1][y + 2][x + 3], shown[0][y][x]) << x << "," << y;
        }
    }
    // And the pattern's bit (0, 0) sits at the first window's origin.
    EXPECT_EQ(shown[0][0][0], 0xFFFF);
    EXPECT_EQ(shown[0][0][1], 0x0000);
}

TEST(GrScreenContext, ThirtyTwoBitScreenReadsColoursWithoutAlpha) {
    OpenDisplay display(FramebufferMode::Standard(32, 16, 8));
    ASSERT_TRUE(display.opened);
    GrContext& screen = *GrScreenContext();
    screen.setForeground(0xFF332211);
    screen.drawPoint(3, 4);
    EXPECT_EQ(screen.readPixel(3, 4), 0x00332211u);
}

TEST(GrScreenContext, VisibleRegionIsCutToTheScreen) {
    OpenDisplay display(FramebufferMode::Standard(16, 40, 30));
    ASSERT_TRUE(display.opened);
    const std::unique_ptr<GrContext> context =
        GrScreenContextFactory()(GrRegion(GrRect{-100, -100, 500, 500}), -100, -100);
    GrRect box;
    context->getClipBox(box);
    EXPECT_EQ(box.x1, 100);
    EXPECT_EQ(box.y1, 100);
    EXPECT_EQ(box.x2, 140);
    EXPECT_EQ(box.y2, 130);
    context->setForeground(0xFFFFFF);
    context->fillRegion(GrRegion(GrRect{0, 0, 600, 600}));
    EXPECT_EQ(Pixel16(display, 39, 29), 0xFFFF);
}

}  // namespace CORVALEN_UNIT
}  // namespace
