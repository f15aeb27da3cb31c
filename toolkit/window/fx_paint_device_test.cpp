// The paint device on windows of the in-memory framebuffer: the device's cases by pixel probes,
// every built-in stipple under both stippled fill styles against ImageMagick's tiling of the
// same pattern, shaded and sunken icons at 16 and 32 bits, and the fatal misuses.
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/testing/pure_colours.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_stipples.h"
#include "toolkit/testing/fatal_catcher.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using namespace ToolkitTesting::PureColours;

// A laid-out, mapped window on the screen.
FXWindow* Placed(AppOnScreen& screen, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* window = new FXWindow(screen.root, 0, x, y, w, h);
    // The window has to be created before a device begins on it: begin stops the program on a
    // drawable that is not created yet.
    window->create();
    window->layout();
    window->show();
    return window;
}

// Paints through a device over the whole window and answers the pixels read back.
class Painted {
public:
    // With no rectangle given, the empty one is passed on, which begin takes as the whole window.
    explicit Painted(FXWindow* window, const FXRectangle& rect = fxEmptyRectangle)
        : dc(FXPaintDevice::beginWindowRect(window, rect)) {}
    // The device is ended as well as deleted here, so a test closes the scope before it paints
    // through another device on the same pixels or writes the screen to a file.
    ~Painted() { FXPaintDevice::endAndDelete(dc); }
    // The clip is lifted for the read and put back afterwards, so a test can probe outside the
    // clip and go on drawing with the clip it had.
    FXColor at(int32_t x, int32_t y) {
        FXRegion saved;
        dc->getClipRegion(saved);
        dc->clearClipRegion();
        // The top byte is forced to FF because the colours compared against are opaque ones;
        // whatever the read gives as alpha does not count.
        const FXColor color = dc->readPixel(x, y) | 0xFF000000u;
        dc->setClipRegion(saved);
        return color;
    }
    FXPaintDevice* dc;
};

TEST(FXPaintDevice, BeginWithAZeroWidthRectanglePaintsTheWholeWindow) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    FXWindow* window = Placed(screen, 4, 4, 30, 30);
    {
        // One side of zero is enough: the height of 5 is ignored together with the corner 10, 10,
        // and both far corners of the window turn red.
        Painted p(window, FXRectangle{10, 10, 0, 5});
        p.dc->setForeground(kRed);
        p.dc->fillRectangle(0, 0, 30, 30);
        EXPECT_EQ(p.at(0, 0), kRed);
        EXPECT_EQ(p.at(29, 29), kRed);
    }
    {
        Painted p(window, FXRectangle{10, 10, 5, 5});
        p.dc->setForeground(kBlue);
        p.dc->fillRectangle(0, 0, 30, 30);
        // The probes run from 8 to 16 each way, two pixels beyond the 5 x 5 clip, where the red
        // left by the first device must still show.
        for (int32_t y = 8; y < 17; ++y) {
            for (int32_t x = 8; x < 17; ++x) {
                const bool inside = x >= 10 && x <= 14 && y >= 10 && y <= 14;
                EXPECT_EQ(p.at(x, y), inside ? kBlue : kRed) << x << "," << y;
            }
        }
        // By now 81 probes have cleared and restored the clip, so this also checks that the
        // rectangle given to begin survives that.
        FXRectangle clip;
        p.dc->getClipRectangle(clip);
        EXPECT_EQ(clip.x, 10);
        EXPECT_EQ(clip.w, 5);
    }
}

// A square window of the side at the corner of a 64 x 48 screen, painted black through a device
// that stays open.
struct BlackWindow {
    explicit BlackWindow(int32_t side) : window(Placed(screen, 0, 0, side, side)), painted(window) {
        painted.dc->setForeground(kBlack);
        painted.dc->fillRectangle(0, 0, side, side);
    }
    // The declaration order matters: members are built from the top down, and the window needs the
    // screen while the device needs the window. They go in reverse, so the device is ended while
    // its screen still exists.
    AppOnScreen screen{ToolkitTesting::SmallScreen(32)};
    FXWindow* window;
    Painted painted;
};

TEST(FXPaintDevice, RectangleOutlineAndStateCases) {
    BlackWindow black(20);
    Painted& p = black.painted;
    p.dc->setForeground(kWhite);
    // Width and height are the distance between the opposite edge lines, so the last column is 0 +
    // 3 and the last row 0 + 2. A fill of the same size would stop one pixel earlier each way.
    p.dc->drawRectangle(0, 0, 3, 2);
    // The outline of the 4 x 3 block x 0-3, y 0-2, nothing else.
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const bool outline = x <= 3 && y <= 2 && (x == 0 || x == 3 || y == 0 || y == 2);
            EXPECT_EQ(p.at(x, y), outline ? kWhite : kBlack) << x << "," << y;
        }
    }
    p.dc->setFunction(3);
    p.dc->setForeground(kGreen);
    p.dc->fillRectangle(10, 10, 2, 2);
    EXPECT_EQ(p.at(10, 10), kGreen);
    // Function 6 is not taken up: the recorded function stays at 3.
    p.dc->setFunction(6);
    EXPECT_EQ(p.dc->getFunction(), 3u);
    p.dc->setFunction(3);
    EXPECT_FALSE(p.dc->hasCapability(7));
    EXPECT_FALSE(p.dc->hasCapability(0));  // made for a window's paint pass
    EXPECT_TRUE(p.dc->hasCapability(4));
    EXPECT_FALSE(p.dc->hasCapability(5));
    // Nothing in this test sets line attributes, so these are the values a newly begun device
    // holds.
    EXPECT_EQ(p.dc->getLineCap(), 1u);
    EXPECT_EQ(p.dc->getDashLength(), 2u);
    EXPECT_EQ(p.dc->getDashPattern()[0], 4);
}

TEST(FXPaintDevice, CheckerStippleUnderBothFillStyles) {
    BlackWindow black(20);
    Painted& p = black.painted;
    // Anchored at 0, 0, this pattern has its set bits where x + y is odd: pixel 1, 0 takes the
    // foreground and pixel 0, 0 does not.
    p.dc->setStipple(8u, 0, 0);
    p.dc->setFillStyle(FILL_STIPPLED);
    p.dc->setForeground(kRed);
    p.dc->fillRectangle(0, 0, 8, 8);
    p.dc->setFillStyle(FILL_OPAQUESTIPPLED);
    p.dc->setBackground(kBlue);
    // The pattern hangs from its anchor and not from the rectangle's corner. As 10 is even, pixel
    // 10 + x has the same parity as x, and one formula serves both squares; a square starting at 9
    // would have its colours swapped.
    p.dc->fillRectangle(10, 0, 8, 8);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool set = (x + y) % 2 == 1;
            EXPECT_EQ(p.at(x, y), set ? kRed : kBlack) << x << "," << y;
            EXPECT_EQ(p.at(10 + x, y), set ? kRed : kBlue) << x << "," << y;
        }
    }
}

// After a hash box the recorded fill style is in force again, not the hash box's pattern.
TEST(FXPaintDevice, HashBoxLeavesTheFillStyleInForce) {
    BlackWindow black(30);
    Painted& p = black.painted;
    p.dc->setForeground(kWhite);
    // With a border of 2, pixels 1, 0 and 0, 0 lie in the patterned frame, one on a set bit and
    // one on a clear bit, while 10, 10 lies in the untouched middle.
    p.dc->drawHashBox(0, 0, 20, 20, 2);
    EXPECT_EQ(p.at(1, 0), kWhite);
    EXPECT_EQ(p.at(0, 0), kBlack);
    EXPECT_EQ(p.at(10, 10), kBlack);
    // Were the 50 % pattern still in force, 8 of these 16 pixels would stay black, hence the check
    // of every one.
    p.dc->fillRectangle(5, 5, 4, 4);
    for (int32_t y = 5; y < 9; ++y) {
        for (int32_t x = 5; x < 9; ++x) {
            EXPECT_EQ(p.at(x, y), kWhite) << x << "," << y;
        }
    }
}

// The drawable's context leaves the children's areas alone; the surface's own context, taken
// with setContextSource(false), covers them; true goes back to the drawable's.
TEST(FXPaintDevice, ContextSourceSwitchesBetweenTheDrawablesAndTheSurfacesOwn) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    FXWindow* parent = Placed(screen, 0, 0, 40, 40);
    auto* child = new FXWindow(parent, 0, 10, 10, 10, 10);
    child->create();
    child->layout();
    child->show();
    {
        // The child is painted through its own device and in its own coordinates, and that device
        // is ended before the parent's begins.
        Painted c(child);
        c.dc->setForeground(kGreen);
        c.dc->fillRectangle(0, 0, 10, 10);
    }
    // The child's pixels, read through its own device.
    const auto inChild = [&](int32_t x, int32_t y) {
        // Takes a point in the parent's coordinates and subtracts the child's corner: 13, 13 is
        // read as 3, 3. Each call begins and ends a device of its own, so it is used only after
        // the parent's device is gone.
        Painted c(child);
        return c.at(x - 10, y - 10);
    };
    {
        Painted p(parent);
        p.dc->setForeground(kRed);
        p.dc->fillRectangle(0, 0, 40, 40);
        EXPECT_EQ(p.at(5, 5), kRed);
        p.dc->setContextSource(false);
        // The colour is set anew after each switch, so that it reaches the context now in use.
        p.dc->setForeground(kBlue);
        // This square, 12 to 15 each way, lies wholly inside the child, which covers 10 to 19.
        p.dc->fillRectangle(12, 12, 4, 4);
        p.dc->setContextSource(true);
        p.dc->setForeground(kWhite);
        p.dc->fillRectangle(0, 0, 40, 40);
        EXPECT_EQ(p.at(5, 5), kWhite);
    }
    // Blue at 13, 13 shows two things: the surface's own context reached into the child, and the
    // white fill made after the switch back did not. Green at 18, 18, outside the blue square,
    // shows that the red fill kept out as well.
    EXPECT_EQ(inChild(13, 13), kBlue);
    EXPECT_EQ(inChild(18, 18), kGreen);
}

// A fill style with a top bit set blends the foreground by its alpha.
TEST(FXPaintDevice, BlendedFillUsesTheForegroundsAlpha) {
    BlackWindow black(20);
    Painted& p = black.painted;
    p.dc->setFillStyle(FILL_BLENDED);
    p.dc->setForeground(0x80FFFFFF);
    p.dc->fillRectangle(0, 0, 10, 10);
    const FXColor half = p.at(5, 5);
    // White at alpha 128 of 255 over black gives about 128 in each channel, with 2 allowed for
    // rounding. The loop stops at bit 24 because the read has already forced the top byte to FF.
    for (int shift = 0; shift < 24; shift += 8) {
        const int channel = static_cast<int>(half >> shift & 0xFF);
        EXPECT_NEAR(channel, 128, 2);
    }
    EXPECT_EQ(p.at(12, 12), kBlack);
}

// ImageMagick's picture of tiles over rectangles (x, y, w, h), the rest `canvas`.
std::string TiledOver(const std::string& canvas, int32_t width, int32_t height,
                      const std::vector<std::pair<std::string, FXRectangle>>& tiles) {
    const std::string size = " -size " + std::to_string(width) + "x" + std::to_string(height);
    std::string arguments = size + " 'xc:" + canvas + "'";
    for (const auto& [tile, r] : tiles) {
        // Each tile makes one layer: a transparent picture is filled with the tile repeated from
        // the picture's corner, cut down to the rectangle by DstIn, and laid over what is there.
        // The repeat starts at 0, 0 whatever the rectangle, so a pattern's anchor must already be
        // worked into the tile. The drawn rectangle includes both corners, hence the - 1: x 7 with
        // width 15 ends at 21.
        arguments += " \\(" + size + " xc:none -fill '" + tile + "' -draw 'color 0,0 reset' \\(" +
                     size + " xc:none -fill white -draw 'rectangle " + std::to_string(r.x) + "," +
                     std::to_string(r.y) + " " + std::to_string(r.x + r.w - 1) + "," +
                     std::to_string(r.y + r.h - 1) +
                     "' \\) -compose DstIn -composite \\) -compose Over -composite";
    }
    // The command has no output name yet; the caller appends it.
    return arguments;
}

// Every pattern under styles 2 (clear bits show what was there) and 3 (clear bits in the
// background), anchored at several origins, in a window that does not start at the screen's
// corner: equal to the pattern tiled by ImageMagick from the same anchor.
TEST(FXPaintDevice, EveryStippleEqualsImageMagicksTiling) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    constexpr int32_t kW = 160;
    constexpr int32_t kH = 40;
    constexpr int32_t kLeft = 5;
    constexpr int32_t kTop = 3;
    constexpr FXColor kCanvas = 0xFF406080;
    AppOnScreen screen(FramebufferMode::Standard(32, kW, kH));
    FXWindow* window = Placed(screen, kLeft, kTop, kW - kLeft, kH - kTop);
    TestSupport::Sandbox box;
    // The pattern repeats every 8 pixels, so -2 must act like 6 and 9 like 1; these anchors check
    // that negative and large offsets wrap.
    const struct { int32_t x, y; } kOrigins[] = {{0, 0}, {3, 5}, {-2, 9}};
    for (const uint32_t style : {FILL_STIPPLED, FILL_OPAQUESTIPPLED}) {
        for (const auto& origin : kOrigins) {
            SCOPED_TRACE(std::to_string(style) + " at " + std::to_string(origin.x) + "," +
                         std::to_string(origin.y));
            std::vector<std::pair<std::string, FXRectangle>> tiles;
            {
                Painted p(window);
                // The canvas is painted solid again in every round, since under style 2 the clear
                // bits would otherwise show the tiles of the round before.
                p.dc->setFillStyle(FILL_SOLID);
                p.dc->setForeground(kCanvas);
                p.dc->fillRectangle(0, 0, kW, kH);
                p.dc->setForeground(kRed);
                p.dc->setBackground(kGreen);
                p.dc->setFillStyle(style);
                for (int32_t k = 0; k < kFXStippleCount; ++k) {
                    // Cells stand 17 apart, nine to a row, with a gap of 2. The ninth ends at 2 +
                    // 136 + 15 = 153 of the window's 155 columns, and a second row ends at 34 of
                    // its 37 rows. A third row would start at 36 and be cut off.
                    const FXRectangle cell{static_cast<int16_t>(2 + (k % 9) * 17),
                                           static_cast<int16_t>(2 + (k / 9) * 17), 15, 15};
                    p.dc->setStipple(static_cast<uint32_t>(k), origin.x, origin.y);
                    p.dc->fillRectangle(cell.x, cell.y, cell.w, cell.h);
                    uint8_t bits[8];
                    fxstipplebits(k, bits);
                    const std::string tile = box.File("tile" + std::to_string(k) + ".png");
                    // The device counts from the window's corner but the expected picture from the
                    // screen's, so the window's position is added: origin 3, 5 becomes 8, 8.
                    gr_testing::MakeStippleTile(tile, bits, kRed, kGreen, style == FILL_STIPPLED,
                                                kLeft + origin.x, kTop + origin.y);
                    tiles.emplace_back(
                        tile, FXRectangle{static_cast<int16_t>(kLeft + cell.x),
                                          static_cast<int16_t>(kTop + cell.y), cell.w, cell.h});
                }
            }
            // Written only after the scope above has ended the device.
            ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));
            // Only the layers of this string are kept. Everything before the first bracket, the
            // black canvas included, is replaced below by a canvas that is black around the window
            // and kCanvas from 5, 3 to 159, 39. This needs at least one tile, or there would be no
            // bracket to find.
            std::string arguments = TiledOver("black", kW, kH, tiles);
            // The window's canvas under the tiles.
            arguments = " -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                        " xc:black -fill '" + gr_testing::MagickColor(kCanvas) +
                        "' -draw 'rectangle " + std::to_string(kLeft) + "," + std::to_string(kTop) +
                        " " + std::to_string(kW - 1) + "," + std::to_string(kH - 1) + "'" +
                        arguments.substr(arguments.find(" \\("));
            gr_testing::Convert(arguments + " " + box.File("expected.png"));
            EXPECT_EQ(gr_testing::DifferentPixels(box.File("screen.png"), box.File("expected.png")),
                      0);
        }
    }
}

constexpr int32_t kIconW = 6;
constexpr int32_t kIconH = 5;

// Pixel (i, j) of frame f of the test icons.
FXColor IconPixel(int32_t i, int32_t j, int32_t frame) {
    // One row per frame, two colours each, alternating like a checker, so that a wrong frame or a
    // shift by one pixel shows up as a wrong colour.
    static constexpr FXColor kFrames[3][2] = {
        {0xFF0000FF, 0xFF00FFFF}, {0xFF00FF00, 0xFFFF00FF}, {0xFFFF0000, 0xFFFFFF00}};
    return kFrames[frame][(i + j) % 2];
}

bool MaskBit(int32_t i, int32_t j) {
    // Two opposite corners and the whole of column 3 are left out, so the canvas must show through
    // both at the edge and inside the icon.
    return !(i == 0 && j == 0) && !(i == kIconW - 1 && j == kIconH - 1) && i != 3;
}

bool EtchBit(int32_t i, int32_t j) {
    // The diagonal from 0, 0 to 4, 4 and the whole of column 4.
    return i == j || i == 4;
}

std::unique_ptr<GrBitmap> Bits(int32_t w, int32_t h, bool (*bit)(int32_t, int32_t)) {
    auto bitmap = std::make_unique<GrBitmap>(w, h);
    // The row length is asked of the bitmap and not worked out from the width, and the rows start
    // out all clear.
    std::vector<uint8_t> rows(static_cast<size_t>(bitmap->bytesPerRow()) * h, 0);
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
            // The shape is repeated for every frame in the stack: row 7 of a 15-row bitmap is row
            // 2 of the second frame.
            if (bit(i, j % kIconH)) {
                // The leftmost pixel is the lowest bit of its byte: column 5 sets 1 << 5 in byte
                // 0.
                rows[j * bitmap->bytesPerRow() + i / 8] |= static_cast<uint8_t>(1 << (i % 8));
            }
        }
    }
    bitmap->copyIn(rows.data());
    return bitmap;
}

std::unique_ptr<FXIcon> MakeIcon(FXApp* app, int32_t frames) {
    // Frames are stacked downwards, so a three-frame icon is 6 x 15 pixels, and row 12 is row 2 of
    // the last frame.
    auto pixels = std::make_unique<GrImage>(kIconW, kIconH * frames, 0);
    std::vector<uint8_t> rgb;
    for (int32_t j = 0; j < kIconH * frames; ++j) {
        for (int32_t i = 0; i < kIconW; ++i) {
            const FXColor c = IconPixel(i, j % kIconH, j / kIconH);
            // The colour holds red in its lowest byte, so taking the bytes from the bottom up
            // gives red, green, blue.
            rgb.insert(rgb.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                   static_cast<uint8_t>(c >> 16)});
        }
    }
    pixels->importPixels(rgb.data(), 3);
    auto icon = std::make_unique<FXIcon>(
        app, std::move(pixels), frames == 3 ? IMAGE_THREE_FRAMES : 0,
        Bits(kIconW, kIconH * frames, MaskBit), Bits(kIconW, kIconH * frames, EtchBit));
    // Without this the drawing calls would refuse the icon.
    icon->create();
    return icon;
}

// The parameter is the screen's depth in bits per pixel.
class Icons : public ::testing::TestWithParam<uint32_t> {};

// Shaded: through the mask, the checker of the selection colour over it anchored at the icon;
// sunken: the etch mask in the highlight colour one pixel down and right, then in the shadow
// colour. A three-frame icon shows its second and third frames instead. The part forms draw the
// same within their rectangle only.
TEST_P(Icons, ShadedAndSunken) {
    AppOnScreen screen(FramebufferMode::Standard(GetParam(), 64, 48));
    FXWindow* window = Placed(screen, 2, 2, 60, 44);
    Painted p(window);
    constexpr FXColor kCanvas = 0xFF808080;
    // A colour as the screen shows it.
    const auto shown = [&](FXColor color) {
        // Painting a pixel and reading it back gives the colour as rounded by the screen's depth,
        // so the same comparisons hold at 16 and 32 bits. It overwrites the foreground and the
        // window's last pixel; the probes below reach no further than 36, 26.
        p.dc->setForeground(color);
        p.dc->fillRectangle(59, 43, 1, 1);
        return p.at(59, 43);
    };
    const FXColor canvas = shown(kCanvas);
    const FXColor selback = shown(screen.app.getSelbackColor());
    const FXColor hilite = shown(screen.app.getHiliteColor());
    const FXColor shadow = shown(screen.app.getShadowColor());
    // Repaints the whole window, the corner pixel used by the conversions included. Black is then
    // set as a known foreground for the check after the drawing.
    p.dc->setForeground(kCanvas);
    p.dc->fillRectangle(0, 0, 60, 44);
    p.dc->setForeground(kBlack);

    std::unique_ptr<FXIcon> plain = MakeIcon(&screen.app, 1);
    std::unique_ptr<FXIcon> framed = MakeIcon(&screen.app, 3);
    const FXRectangle part{12, 22, 3, 2};
    p.dc->drawIconShaded(plain.get(), 1, 1);
    p.dc->drawIconSunken(plain.get(), 10, 1);
    p.dc->drawIconShaded(framed.get(), 20, 1);
    p.dc->drawIconSunken(framed.get(), 30, 1);
    // The rectangle starts at icon pixel 1, 1, so the icon's own corner falls at 12 - 1, 22 - 1,
    // that is 11, 21, from which the loop below probes. The sunken part works the same way from
    // 30, 21.
    p.dc->drawIconShadedPart(part, plain.get(), 1, 1);
    p.dc->drawIconSunkenPart(FXRectangle{31, 22, 3, 2}, plain.get(), 1, 1);
    // The icon calls paint in other colours but must leave the recorded foreground alone.
    EXPECT_EQ(p.dc->getForeground(), kBlack);

    // The loops go one pixel beyond the icon on each side. The sunken highlight needs this: etch
    // pixel 4, 4 casts its highlight on 5, 5, below the icon's last row.
    for (int32_t j = -1; j <= kIconH; ++j) {
        for (int32_t i = -1; i <= kIconW; ++i) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            const bool inside = i >= 0 && j >= 0 && i < kIconW && j < kIconH;
            FXColor want = canvas;
            if (inside && MaskBit(i, j)) {
                // Pixel 1, 0 is odd and takes the selection colour; pixel 2, 0 is even and keeps
                // its own. Conversions made here touch only the corner pixel, never a probed one.
                want = (i + j) % 2 == 1 ? selback : shown(IconPixel(i, j, 0));
            }
            EXPECT_EQ(p.at(1 + i, 1 + j), want);
            // The part rectangles cover icon pixels 1-3 by 1-2.
            const bool inPart = i >= 1 && i <= 3 && j >= 1 && j <= 2;
            EXPECT_EQ(p.at(11 + i, 21 + j), inPart ? want : canvas);

            FXColor sunk = canvas;
            if (inside && EtchBit(i, j)) {
                // The shadow is tested first because it is drawn last and covers the highlight: at
                // 1, 1 both apply, through etch pixels 1, 1 and 0, 0, and the shadow wins.
                sunk = shadow;
            } else if (i >= 1 && j >= 1 && i - 1 < kIconW && j - 1 < kIconH &&
                       EtchBit(i - 1, j - 1)) {
                sunk = hilite;
            }
            EXPECT_EQ(p.at(10 + i, 1 + j), sunk);
            EXPECT_EQ(p.at(30 + i, 21 + j), inPart ? sunk : canvas);

            FXColor middle = canvas;
            FXColor last = canvas;
            if (inside && MaskBit(i, j)) {
                // Frames count from 0, so 1 is what the shaded call shows and 2 what the sunken
                // call shows, with the mask applied but neither checker nor etching.
                middle = shown(IconPixel(i, j, 1));
                last = shown(IconPixel(i, j, 2));
            }
            EXPECT_EQ(p.at(20 + i, 1 + j), middle);
            EXPECT_EQ(p.at(30 + i, 1 + j), last);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Icons, ::testing::Values(16u, 32u));

// Each misuse stops the program with its message.
TEST(FXPaintDevice, MisusesAreFatal) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    // In place for the whole table, so that each fatal stop comes back as a message and the next
    // case can run.
    ToolkitTesting::ScopedFatalCatcher catcher;
    FXWindow* window = Placed(screen, 0, 0, 20, 20);
    auto* uncreated = new FXWindow(screen.root, 0, 0, 0, 5, 5);
    Painted p(window);
    // Created, so that its 4 x 4 size is the only thing for setStipple to refuse.
    FXImage small(&screen.app, std::make_unique<GrImage>(4, 4, 0), 0);
    small.create();
    // The reverse case: 8 x 8 but never created, so the refusal is about the image and not its
    // size.
    FXImage idle(&screen.app, std::make_unique<GrImage>(8, 8, 0), 0);
    // Created but with neither mask nor etch bitmap, which makes it illegal for the sunken
    // drawing.
    FXIcon bare(&screen.app, std::make_unique<GrImage>(4, 4, 0), 0, nullptr, nullptr);
    bare.create();
    const struct {
        const char* message;
        std::function<void()> call;
    } kCases[] = {
        {"FXPaintDevice::begin: NULL drawable.\n",
         [&] {
             // Ended, a device has no drawable any more.
             FXPaintDevice device(window, true);
             // The first begin succeeds, and end lets go of the drawable, so it is the second
             // begin that stops.
             device.begin(fxEmptyRectangle);
             device.end();
             device.begin(fxEmptyRectangle);
         }},
        {"FXPaintDevice::begin: drawable not created yet.\n",
         [&] { FXPaintDevice(uncreated, true).begin(fxEmptyRectangle); }},
        {"FXPaintDevice::setTile: illegal image specified.\n",
         [&] { p.dc->setTile(nullptr, 0, 0); }},
        {"FXPaintDevice::setStipple: illegal image specified.\n",
         [&] { p.dc->setStipple(&idle, 0, 0); }},
        {"FXPaintDevice::setStipple: illegal image size.\n",
         [&] { p.dc->setStipple(&small, 0, 0); }},
        {"FXPaintDevice::setClipMask: illegal mask specified.\n",
         [&] { p.dc->setClipMask(nullptr, 0, 0); }},
        {"FXPaintDevice::setTextFont: illegal or NULL font specified.\n",
         [&] { p.dc->setTextFont(nullptr); }},
        {"FXPaintDevice::drawImage: illegal image specified.\n",
         [&] { p.dc->drawImage(&idle, 0, 0); }},
        {"FXPaintDevice::drawImage: illegal image specified.\n",
         [&] {
             // The part form reports a bad image under the name of the whole-image call.
             p.dc->drawImagePart(FXRectangle{0, 0, 2, 2}, nullptr, 0, 0);
         }},
        {"FXPaintDevice::drawBitmap: illegal bitmap specified.\n",
         [&] { p.dc->drawBitmap(nullptr, 0, 0); }},
        {"FXPaintDevice::drawIcon: illegal icon specified.\n",
         [&] { p.dc->drawIcon(nullptr, 0, 0); }},
        {"FXPaintDevice::drawIconShaded: illegal icon specified.\n",
         [&] { p.dc->drawIconShaded(nullptr, 0, 0); }},
        {"FXPaintDevice::drawIconSunken: illegal icon specified.\n",
         [&] { p.dc->drawIconSunken(&bare, 0, 0); }},
        {"Application object cannot be NULL\n", [&] { FXPaintDevice device(nullptr, true); }},
    };
    // The calls hold references to the locals above, so they are run here, while those are still
    // alive.
    for (const auto& c : kCases) {
        EXPECT_EQ(ToolkitTesting::FatalMessage(c.call), c.message);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
