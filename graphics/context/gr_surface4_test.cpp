// The planar screen of the 16-colour mode on the VGA emulator: the bit masks of a span, whole
// bytes written without reading, inverting through exclusive or with the function select put
// back, vertical runs, image copies taking each pixel's low four bits, and reading back that
// gives 0 (inside the bracket all the same).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/image/gr_image.h"
#include "graphics/screen/gr_display_facts.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::OpenDisplay;
using Platform::FramebufferMode;
using Platform::VgaEmulator;

// The values written to one graphics register, in order.
std::vector<uint8_t> RegisterWrites(const VgaEmulator& vga, uint8_t index) {
    std::vector<uint8_t> values;
    for (const VgaEmulator::PortWrite& write : vga.PortWrites()) {
        if (write.port == 0x3CE && (write.value & 0xFF) == index) {
            values.push_back(static_cast<uint8_t>(write.value >> 8));
        }
    }
    return values;
}

class GrSurface4Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.opened);
        screen_ = GrScreenContext();
        ASSERT_NE(screen_, nullptr);
        display_.vga->ClearPortWrites();
    }
    void TearDown() override { EXPECT_TRUE(display_.vga->Faults().empty()); }

    // The colour index the screen's colour model gives a colour value.
    void paint(uint32_t color) { screen_->setForeground(color); }

    OpenDisplay display_{FramebufferMode::Standard(4, 64, 16)};
    GrContext* screen_ = nullptr;
    VgaEmulator& vga_ = *display_.vga;
};

TEST_F(GrSurface4Test, SpanFromThreeOfTenPixelsUsesTwoPartialMasks) {
    paint(0xFFFFFF);  // white, index 15
    screen_->fillRegion(GrRegion(GrRect{3, 0, 13, 1}));
    EXPECT_EQ(RegisterWrites(vga_, 8), (std::vector<uint8_t>{0x1F, 0xF8}));
    EXPECT_EQ(RegisterWrites(vga_, 5), (std::vector<uint8_t>{0x02}));
    EXPECT_EQ(vga_.videoReads(), 2u);
    for (uint32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(vga_.ColorAt(x, 0), x >= 3 && x < 13 ? 15 : 0) << x;
    }
}

TEST_F(GrSurface4Test, WholeBytesAreWrittenWithoutReading) {
    paint(0x0000AA);  // red, index 4
    const uint64_t reads = vga_.videoReads();
    const uint64_t writes = vga_.videoWrites();
    screen_->fillRegion(GrRegion(GrRect{0, 1, 64, 2}));
    EXPECT_EQ(RegisterWrites(vga_, 8), (std::vector<uint8_t>{0xFF}));
    EXPECT_EQ(vga_.videoReads(), reads);
    EXPECT_EQ(vga_.videoWrites(), writes + 8);
    for (uint32_t x = 0; x < 64; ++x) {
        ASSERT_EQ(vga_.ColorAt(x, 1), 4) << x;
    }
}

// Every kind of inverting operation flips all four bits of the colour index and leaves the
// function select at replace.
TEST_F(GrSurface4Test, InvertingFlipsTheIndexAndPutsTheFunctionBack) {
    paint(0x00AA00);  // green, index 2
    screen_->fillRegion(GrRegion(GrRect{0, 0, 64, 16}));
    screen_->setFunction(6);
    screen_->fillRegion(GrRegion(GrRect{5, 2, 30, 4}));  // partial and whole bytes
    EXPECT_EQ(vga_.Register(3), 0x00);
    screen_->drawLine(40, 0, 40, 15);  // a vertical run
    EXPECT_EQ(vga_.Register(3), 0x00);
    screen_->drawPoint(50, 8);
    EXPECT_EQ(vga_.Register(3), 0x00);
    const uint8_t pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    screen_->setStipple(pattern, 0, 0, true);
    screen_->fillRegion(GrRegion(GrRect{8, 10, 24, 11}));  // transparent stipple
    EXPECT_EQ(vga_.Register(3), 0x00);
    // Once around each span: two rows, the run, the point, the stipple's row.
    const std::vector<uint8_t> functions = RegisterWrites(vga_, 3);
    EXPECT_EQ(functions,
              (std::vector<uint8_t>{0x18, 0x00, 0x18, 0x00, 0x18, 0x00, 0x18, 0x00, 0x18, 0x00}));
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const bool inverted = (x >= 5 && x < 30 && y >= 2 && y < 4) || x == 40 ||
                                  (x == 50 && y == 8) ||
                                  (y == 10 && x >= 8 && x < 24 && (pattern[y & 7] >> (x & 7) & 1));
            ASSERT_EQ(vga_.ColorAt(x, y), inverted ? 2 ^ 15 : 2) << x << "," << y;
        }
    }
}

TEST_F(GrSurface4Test, VerticalRunSetsItsMaskOnce) {
    paint(0x55FFFF);  // yellow, index 14
    screen_->drawLine(9, 3, 9, 12);
    EXPECT_EQ(RegisterWrites(vga_, 8), (std::vector<uint8_t>{0x40}));
    for (uint32_t y = 0; y < 16; ++y) {
        EXPECT_EQ(vga_.ColorAt(9, y), y >= 3 && y <= 12 ? 14 : 0) << y;
        EXPECT_EQ(vga_.ColorAt(8, y), 0) << y;
    }
}

TEST_F(GrSurface4Test, ImageCopiesTakeTheLowFourBitsOfEachPixel) {
    GrImage image(12, 2, 0);
    ASSERT_EQ(image.bitsPerPixel, 4);
    ASSERT_EQ(image.bytesPerPixel, 1);
    for (int i = 0; i < 24; ++i) {
        image.pixels[i] = static_cast<uint8_t>(0x30 | i % 16);
    }
    screen_->drawImage(GrRect{5, 6, 17, 8}, image, 0, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(vga_.ColorAt(5 + x, 6 + y), (y * 12 + x) % 16) << x << "," << y;
        }
    }
}

TEST_F(GrSurface4Test, ReadingBackGivesZeroInsideTheBracket) {
    paint(0xFFFFFF);
    screen_->fillRegion(GrRegion(GrRect{0, 0, 64, 16}));
    vga_.ClearPortWrites();
    EXPECT_EQ(screen_->readPixel(3, 3), 0u);
    // The bracket's write mode 2 shows that the read ran inside it.
    EXPECT_EQ(RegisterWrites(vga_, 5), (std::vector<uint8_t>{0x02}));
    vga_.ClearPortWrites();
    EXPECT_EQ(screen_->readPixel(100, 3), 0u);
    EXPECT_TRUE(vga_.PortWrites().empty());
    // Copies out of the screen leave the image as it is.
    GrImage image(4, 4, 0);
    screen_->readImage(GrRect{0, 0, 4, 4}, image, 0, 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(image.pixels[i], 0);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
