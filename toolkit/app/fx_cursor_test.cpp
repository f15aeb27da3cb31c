// Cursors against ImageMagick: a custom cursor's bitmaps written as XBM and the stock pictures
// written as XPM read back as the pictures the graphics layer got; cursors shown on the in-memory
// framebuffer lie at their hot spot (ImageMagick composes the expected screen); the fatal cases,
// the fallback shape of a PNG cursor on the 16-colour screen, and the stream form.
#include "toolkit/app/fx_cursor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/fatal_catcher.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::FatalMessage;

// Rows are padded to whole bytes: 13 pixels take 2 bytes, so 13x7 gives 14 bytes. The padding bits
// are random too, which shows whether a reader stops at the width. The generator's sequence is
// fixed for a given seed, so a failing picture comes back on the next run.
std::vector<uint8_t> RandomBits(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bits(static_cast<size_t>((w + 7) / 8) * h);
    for (uint8_t& b : bits) {
        b = static_cast<uint8_t>(random());
    }
    return bits;
}

// Uses the row layout of RandomBits, with the lowest bit leftmost. At width 13, pixel (9, 2) is
// bit 1 of byte 2 * 2 + 1 = 5. There is no range check, so callers keep x and y inside the
// picture.
bool Bit(const uint8_t* bits, int32_t w, int32_t x, int32_t y) {
    return ((bits[y * ((w + 7) / 8) + x / 8] >> (x % 8)) & 1) != 0;
}

// The bitmap as an XBM file (the same bit order: least significant bit first).
std::string Xbm(const std::vector<uint8_t>& bits, int32_t w, int32_t h) {
    std::string out = "#define c_width " + std::to_string(w) + "\n#define c_height " +
                      std::to_string(h) + "\nstatic unsigned char c_bits[] = {\n";
    for (const uint8_t b : bits) {
        // The first digit goes through std::string because adding a plain char to a literal would
        // move the pointer instead of joining text. The byte 0xA5 comes out as "0xa5,".
        out += "0x" + std::string(1, "0123456789abcdef"[b >> 4]) + "0123456789abcdef"[b & 15] + ",";
    }
    return out + "};\n";
}

// The stock picture as an XPM file: its four characters in their colours, the rest transparent.
std::string Xpm(const FXCursorPicture& p) {
    // The numbers in the header are width, height, five colours and one character per pixel. They
    // have to agree with the colour lines that follow, where the blank stands for transparent.
    std::string out = "/* XPM */\nstatic char* c[] = {\n\"" + std::to_string(p.width) + " " +
                      std::to_string(p.height) +
                      " 5 1\",\n\"  c None\",\n\"# c #000000\",\n\"% c #7F7F7F\",\n"
                      "\"* c #C0C0C0\",\n\"+ c #FFFFFF\",\n";
    for (int32_t y = 0; y < p.height; ++y) {
        std::string row = p.rows[y];
        for (char& c : row) {
            // A character without a colour line would make the XPM invalid, so anything outside
            // the four drawn ones becomes the transparent blank.
            if (c != '#' && c != '%' && c != '*' && c != '+') {
                c = ' ';
            }
        }
        out += "\"" + row + "\",\n";
    }
    return out + "};\n";
}

// The picture the graphics layer holds, as RGB bytes.
std::string PictureRgb(const FXCursor& cursor) {
    // The cursor hands out its picture as const, while the export is called on a mutable image,
    // hence the cast.
    auto& picture = const_cast<GrImage&>(cursor.cursor()->picture());
    // Three bytes a pixel with no row padding is also what ImageMagick's rgb: output holds, so the
    // two strings compare directly. A 13x7 picture gives 273 bytes.
    std::string rgb(static_cast<size_t>(picture.width) * picture.height * 3, '\0');
    picture.exportPixels(reinterpret_cast<uint8_t*>(rgb.data()), 3);
    return rgb;
}

// gtest builds a new fixture for each test, so the files' sandbox and the fatal catcher live
// through the whole body. Screens are made inside the tests because their depth differs.
class Cursors : public ::testing::Test {
protected:
    TestSupport::Sandbox box;
    ToolkitTesting::ScopedFatalCatcher catcher;
};

TEST_F(Cursors, CustomBitmapsEqualImageMagicksXbm) {
    CORVALEN_REQUIRE_TOOL("convert");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    // 13 pixels leave padding bits in each row, 32x32 is the largest size create() accepts, and
    // 1x1 is the smallest picture. The hot spots follow from the size: (6, 2), (16, 10) and (0,
    // 0).
    for (const auto& [w, h] : {std::pair{13, 7}, std::pair{32, 32}, std::pair{1, 1}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        // Source and mask get different seeds, 18 and 63 at width 13, so that exchanging the two
        // bitmaps can show up in the comparison.
        const std::vector<uint8_t> source = RandomBits(w, h, 5 + w);
        const std::vector<uint8_t> mask = RandomBits(w, h, 50 + w);
        FXCursor cursor(&screen.app, source.data(), mask.data(), w, h, w / 2, h / 3);
        cursor.create();
        ASSERT_TRUE(cursor.created());
        EXPECT_EQ(cursor.cursor()->hotX(), w / 2);
        EXPECT_EQ(cursor.cursor()->hotY(), h / 3);
        box.WriteFile("source.xbm", Xbm(source, w, h));
        box.WriteFile("mask.xbm", Xbm(mask, w, h));
        // XBM's set bits are black, as the cursor draws its source's set bits.
        EXPECT_EQ(PictureRgb(cursor),
                  TestSupport::ShellChecked("convert xbm:'" + box.File("source.xbm") +
                                            "' -depth 8 rgb:-"));
        // One byte per pixel. XBM's set bits read back black, so a set mask bit is expected
        // exactly where the gray value is 0.
        const std::string maskGray =
            TestSupport::ShellChecked("convert xbm:'" + box.File("mask.xbm") + "' -depth 8 gray:-");
        const GrBitmap* bits = cursor.cursor()->mask();
        ASSERT_NE(bits, nullptr);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                ASSERT_EQ(Bit(bits->bits, w, x, y), maskGray[static_cast<size_t>(y) * w + x] == 0)
                    << x << "," << y;
            }
        }
    }
}

TEST_F(Cursors, StockPicturesEqualImageMagicksXpm) {
    CORVALEN_REQUIRE_TOOL("convert");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    // Expected picture size and hot spot for each stock shape number, written out here so that
    // they are checked independently of the picture table that the cursor draws from.
    const struct {
        uint8_t shape;
        int32_t width, height, hotX, hotY;
    } kShapes[] = {{1, 11, 19, 0, 0},
                   {2, 11, 19, 0, 0},
                   {3, 9, 17, 4, 7},
                   {4, 13, 22, 6, 11},
                   {5, 17, 17, 8, 8},
                   {6, 9, 21, 4, 10},
                   {7, 21, 9, 10, 4},
                   {8, 23, 23, 11, 11},
                   {9, 20, 20, 10, 9},
                   {10, 14, 14, 6, 6},
                   {11, 14, 14, 7, 6},
                   {12, 13, 22, 6, 11},
                   // No picture of its own: the arrow.
                   {13, 11, 19, 0, 0}};
    for (const auto& s : kShapes) {
        SCOPED_TRACE(::testing::Message() << "shape " << int{s.shape});
        FXCursor cursor(&screen.app, s.shape);
        // A stock cursor object does not report its picture's size or hot spot itself before
        // creation. The real values are therefore read from the graphics-layer cursor below.
        EXPECT_EQ(cursor.getWidth(), 0);
        EXPECT_EQ(cursor.getHotX(), -1);
        cursor.create();
        ASSERT_TRUE(cursor.created());
        const GrCursor& made = *cursor.cursor();
        ASSERT_EQ(made.picture().width, s.width);
        ASSERT_EQ(made.picture().height, s.height);
        EXPECT_EQ(made.hotX(), s.hotX);
        EXPECT_EQ(made.hotY(), s.hotY);
        const FXCursorPicture& p = fxcursorpicture(s.shape);
        box.WriteFile("c.xpm", Xpm(p));
        const std::string rgba =
            TestSupport::ShellChecked("convert xpm:'" + box.File("c.xpm") + "' -depth 8 rgba:-");
        const std::string rgb = PictureRgb(cursor);
        // The loop indexes both strings by pixel number, so a wrong size has to stop the test
        // here.
        ASSERT_EQ(rgba.size(), static_cast<size_t>(s.width) * s.height * 4);
        int shown = 0;
        for (int32_t i = 0; i < s.width * s.height; ++i) {
            const bool opaque = rgba[i * 4 + 3] != 0;
            // The running index is split into column and row: in a picture 11 wide, index 25 is x
            // 3, y 2. The mask must be set just where ImageMagick finds the pixel opaque.
            ASSERT_EQ(Bit(made.mask()->bits, s.width, i % s.width, i / s.width), opaque) << i;
            // Colour is compared for opaque pixels alone, since a transparent pixel's colour is
            // not seen. Pixel i starts at byte 3i in the RGB string and at 4i in the RGBA one.
            if (opaque) {
                ++shown;
                ASSERT_EQ(rgb.substr(i * 3, 3), rgba.substr(i * 4, 3)) << i;
            }
        }
        // Without this, two wholly transparent pictures would agree and pass. The 11x19 arrow has
        // to show more than 30 pixels.
        EXPECT_GT(shown, s.width + s.height);
    }
    // 1 is drawn as 2.
    FXCursor one(&screen.app, 1);
    FXCursor two(&screen.app, 2);
    one.create();
    two.create();
    EXPECT_EQ(PictureRgb(one), PictureRgb(two));
}

TEST_F(Cursors, FatalCasesAndTheLargestCursor) {
    {
        // Before the display opens nothing is made.
        FXApp closed;
        // Creating on an application with no open display is not fatal; the cursor just stays
        // uncreated. The braces end this application before AppOnScreen brings its own.
        FXCursor early(&closed, CURSOR_CROSS);
        early.create();
        EXPECT_FALSE(early.created());
    }
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    const std::vector<uint8_t> wide = RandomBits(33, 10, 1);
    const std::vector<uint8_t> big = RandomBits(32, 32, 2);
    FXCursor tooWide(&screen.app, wide.data(), wide.data(), 33, 10, 0, 0);
    EXPECT_EQ(FatalMessage([&] { tooWide.create(); }),
              "FXCursor::create: cursor exceeds maximum size of 32x32 pixels\n");
    // 8x33 needs 33 bytes, which the 50 bytes of the 33x10 bitmap cover, so the same data serves
    // to exceed the limit in height alone.
    FXCursor tooHigh(&screen.app, wide.data(), wide.data(), 8, 33, 0, 0);
    EXPECT_EQ(FatalMessage([&] { tooHigh.create(); }),
              "FXCursor::create: cursor exceeds maximum size of 32x32 pixels\n");
    // The size is allowed here, which leaves the null mask as the reason for the message.
    FXCursor noMask(&screen.app, big.data(), nullptr, 32, 32, 0, 0);
    EXPECT_EQ(FatalMessage([&] { noMask.create(); }),
              "FXCursor::create: cursor needs both source and mask.\n");
    // Exactly 32x32 with the hot spot on the last pixel must pass. FatalMessage answers "(none)"
    // when the call ends without a fatal error.
    FXCursor largest(&screen.app, big.data(), big.data(), 32, 32, 31, 31);
    EXPECT_EQ(FatalMessage([&] { largest.create(); }), "(none)");
    EXPECT_TRUE(largest.created());
    largest.destroy();
    EXPECT_FALSE(largest.created());
}

TEST_F(Cursors, PngCursorsBlendOrFallBack) {
    CORVALEN_REQUIRE_TOOL("convert");
    // Colour type 6 is RGB with alpha, so the half-transparent gradient keeps its alpha in the
    // file.
    TestSupport::ShellChecked(
        "convert -size 12x9 gradient:'#ff000080-#00ff00ff' "
        "-define png:color-type=6 PNG:'" +
        box.File("c.png") + "'");
    TestSupport::ShellChecked("convert -size 40x9 xc:red PNG:'" + box.File("wide.png") + "'");
    const std::string png = box.ReadFile("c.png");
    const std::string widePng = box.ReadFile("wide.png");
    // The cursors below are given pointers into this string, so it is declared outside both blocks
    // and outlives them.
    const auto* data = reinterpret_cast<const uint8_t*>(png.data());
    const auto size = static_cast<uint32_t>(png.size());
    {
        AppOnScreen screen(ToolkitTesting::SmallScreen());
        FXPNGCursor cursor(&screen.app, data, size, CURSOR_CROSS, 3, 4);
        // Unlike a stock cursor, a PNG cursor knows its width before create().
        EXPECT_EQ(cursor.getWidth(), 12);
        EXPECT_EQ(cursor.getStockShape(), CURSOR_CROSS);
        cursor.create();
        ASSERT_TRUE(cursor.created());
        EXPECT_EQ(cursor.cursor()->mask(), nullptr);  // blended through its alpha
        EXPECT_EQ(cursor.cursor()->picture().width, 12);
        EXPECT_EQ(cursor.cursor()->hotX(), 3);
        // Construction accepts the 40-pixel picture; the size limit is enforced in create(), so
        // only that call is wrapped.
        FXPNGCursor wide(&screen.app, reinterpret_cast<const uint8_t*>(widePng.data()),
                         static_cast<uint32_t>(widePng.size()), CURSOR_ARROW, 0, 0);
        EXPECT_EQ(FatalMessage([&] { wide.create(); }),
                  "FXPNGCursor::create: cursor exceeds maximum size of 32x32 pixels\n");
        FXPNGCursor empty(&screen.app, nullptr, 0, CURSOR_ARROW, 0, 0);
        EXPECT_EQ(FatalMessage([&] { empty.create(); }),
                  "FXPNGCursor::create: cursor needs source.\n");
    }
    {
        // The 16-colour screen has no blended cursors: the fallback shape shows.
        AppOnScreen screen(ToolkitTesting::SmallScreen(4));
        FXPNGCursor cursor(&screen.app, data, size, CURSOR_CROSS, 3, 4);
        cursor.create();
        ASSERT_TRUE(cursor.created());
        // A mask means a stock picture is in use, and 17x17 with hot spot 8 matches shape 5 in the
        // stock table above. The object itself still reports the PNG's own hot spot, 3.
        ASSERT_NE(cursor.cursor()->mask(), nullptr);
        EXPECT_EQ(cursor.cursor()->picture().width, 17);
        EXPECT_EQ(cursor.cursor()->picture().height, 17);
        EXPECT_EQ(cursor.cursor()->hotX(), 8);
        EXPECT_EQ(cursor.getHotX(), 3);
    }
}

// Shown at (30, 20), the cursor's hot spot lies there: the screen equals the screen before with
// the picture composed at (30 - hot x, 20 - hot y) by ImageMagick. At 16 bits both are compared
// in 5-6-5 values.
TEST_F(Cursors, ShownCursorsLieAtTheirHotSpot) {
    CORVALEN_REQUIRE_TOOL("convert");
    for (const uint32_t depth : {16u, 32u}) {
        for (const uint8_t shape : {CURSOR_ARROW, CURSOR_IBEAM, CURSOR_MOVE, CURSOR_NOT_ALLOWED}) {
            SCOPED_TRACE(::testing::Message() << depth << " bits, shape " << int{shape});
            AppOnScreen screen(ToolkitTesting::SmallScreen(depth));
            // The picture taken next is the base for the expected screen, so the application
            // settles first; later differences should come from the cursor alone.
            screen.Settle();
            ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("before.png")));
            FXCursor cursor(&screen.app, shape);
            cursor.create();
            {
                const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
                // The hide count is state shared across the graphics layer, so it is set under the
                // screen lock. The braces release the lock before the cursor is shown and moved.
                GrCursors().hideCount = 0;
            }
            cursor.makeCurrent();
            GrMoveCursor(cursor.cursor(), 30, 20);
            ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("after.png")));
            const FXCursorPicture& p = fxcursorpicture(shape);
            box.WriteFile("c.xpm", Xpm(p));
            // The picture's corner goes at the pointer position minus the hot spot: a hot spot of
            // (8, 8) gives +22+12. Alpha is turned off so that the result is a plain opaque
            // screen.
            TestSupport::ShellChecked(
                "convert '" + box.File("before.png") + "' xpm:'" + box.File("c.xpm") +
                "' -geometry +" + std::to_string(30 - p.hotX) + "+" + std::to_string(20 - p.hotY) +
                " -composite -alpha off PNG24:'" + box.File("expected.png") + "'");
            const gr_testing::RgbaPicture after = gr_testing::ReadPng(box.File("after.png"));
            const gr_testing::RgbaPicture expected = gr_testing::ReadPng(box.File("expected.png"));
            ASSERT_EQ(after.rgba.size(), expected.rgba.size());
            int differ = 0;
            for (size_t i = 0; i < after.rgba.size(); ++i) {
                const int c = static_cast<int>(i % 4);
                // Red and blue keep 5 bits at depth 16 and green keeps 6, so the low 3 or 2 bits
                // are dropped on both sides. A gray of 0x7F compares as 15 in red and 31 in green.
                const int keep = depth == 16 ? (c == 1 ? 2 : 3) : 0;  // 5-6-5
                // Alpha, the fourth byte, is left out. The count is of differing colour bytes, not
                // pixels.
                differ += c != 3 && (after.rgba[i] >> keep) != (expected.rgba[i] >> keep);
            }
            EXPECT_EQ(differ, 0);
            // The picture did land: the screen changed.
            EXPECT_NE(after.rgba, gr_testing::ReadPng(box.File("before.png")).rgba);
            // The cursor and its screen are destroyed at the end of this pass, so the graphics
            // layer must let go of the cursor first.
            GrSetCursor(nullptr);
        }
    }
}

TEST_F(Cursors, StreamForm) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    const std::vector<uint8_t> source = RandomBits(10, 6, 7);
    const std::vector<uint8_t> mask = RandomBits(10, 6, 8);
    FXCursor cursor(&screen.app, source.data(), mask.data(), 10, 6, 2, 3);
    FXMemoryStream out;
    ASSERT_TRUE(out.open(nullptr, 16, FXStreamSave));
    cursor.savePixels(out);
    const uint32_t used = out.position();
    // Four 4-byte numbers, one byte, and two bitmaps of 2 bytes by 6 rows: 16 + 1 + 24 = 41.
    EXPECT_EQ(used, 4u * 4 + 1 + 2 * 12);
    uint8_t* buffer = nullptr;
    uint32_t space = 0;
    // The saved bytes now belong to the test. The loading stream reads them in place, so they are
    // freed at the very end, after that stream is closed.
    out.takeBuffer(buffer, space);
    FXMemoryStream in;
    ASSERT_TRUE(in.open(buffer, used, FXStreamLoad));
    // Starts as a stock cursor so that loading has to replace its shape: the check for 0 below
    // would fail if the old one stayed.
    FXCursor copy(&screen.app, CURSOR_CROSS);
    copy.loadPixels(in);
    EXPECT_EQ(in.status(), FXStreamOK);
    EXPECT_EQ(copy.getStockShape(), 0);
    EXPECT_EQ(copy.getHotY(), 3);
    EXPECT_TRUE(copy.isOwned());
    EXPECT_EQ(std::vector<uint8_t>(copy.getSource(), copy.getSource() + 12), source);
    EXPECT_EQ(std::vector<uint8_t>(copy.getMask(), copy.getMask() + 12), mask);
    (void)in.close();
    // A size no cursor can have is a format error, nothing allocated for it.
    const uint8_t huge[] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    FXMemoryStream bad;
    // Seventeen bytes are just the numbers and the single byte, with no bitmap behind them, so the
    // load has to stop at the size.
    ASSERT_TRUE(bad.open(const_cast<uint8_t*>(huge), sizeof huge, FXStreamLoad));
    FXCursor none(&screen.app, CURSOR_CROSS);
    none.loadPixels(bad);
    EXPECT_EQ(bad.status(), FXStreamFormat);
    EXPECT_EQ(none.getSource(), nullptr);
    std::free(buffer);
}

}  // namespace CORVALEN_UNIT
}  // namespace
