// Progress bars: the fill length and percentage for random progress and totals up to 2^32 - 1
// against Python's exact fractions, the 64-bit increment that stops at the total, the setters'
// clamps; the plain look of horizontal and vertical bars against ImageMagick's rectangles
// (AE 0), the percentage text split in two colours exactly at the fill edge, the dial's pies and
// rim by probes; and with the percentage shown the theme is never asked to paint.
#include "toolkit/layout/fx_progress_bar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/testing/pure_colours.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/shell_scene.h"

namespace {
namespace CORVALEN_UNIT {

using namespace ToolkitTesting::PureColours;

// Puts each bar under test into a shown shell window on the test screen, so the tests can read
// back real pixels.
class Bars : public ::testing::Test, public ToolkitTesting::ShellScene {
protected:
    explicit Bars(std::vector<std::string> arguments = {"-theme", "2"})
        : ShellScene(32, std::move(arguments)) {
        shell->create();
        shell->show();
    }
    // The bar is a child of the shell and is placed by hand, so its size is the one the test names
    // and not its default size. The caller deletes it.
    FXProgressBar* Make(uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* bar = new FXProgressBar(shell, nullptr, 0, options);
        bar->create();
        bar->position(x, y, w, h);
        bar->show();
        return bar;
    }
    // The screen as it is after every pending repaint.
    gr_testing::RgbaPicture Shot(const std::string& path) {
        // Setters merely request repaints; these two calls carry them out before the framebuffer
        // is written, otherwise the picture could show the previous state.
        screen.app.core()->refresh();
        screen.Settle();
        EXPECT_TRUE(screen.display.framebuffer.WritePng(path));
        return gr_testing::ReadPng(path);
    }
    // Packs a pixel the way FXColor does, red in the lowest byte, with alpha forced to opaque so
    // that it compares equal to the colour constants.
    static FXColor At(const gr_testing::RgbaPicture& p, int32_t x, int32_t y) {
        const uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
        return 0xFF000000u | px[0] | px[1] << 8 | px[2] << 16;
    }
};

TEST_F(Bars, FillAndPercentageAreExactTruncations) {
    CORVALEN_REQUIRE_TOOL("python3");
    // Never created or shown, since this test needs nothing but the arithmetic.
    FXProgressBar bar(shell);
    std::mt19937_64 random(83);
    // Picked for the edges: an empty total, no progress, completion, fractions that do not divide
    // evenly, and the largest 32-bit totals, where a product taken in 32 bits would overflow.
    std::vector<std::pair<uint32_t, uint32_t>> cases = {{1, 3},
                                                        {0, 0},
                                                        {0, 1},
                                                        {1, 1},
                                                        {2, 3},
                                                        {0xFFFFFFFE, 0xFFFFFFFF},
                                                        {0xFFFFFFFF, 0xFFFFFFFF},
                                                        {1, 0xFFFFFFFF},
                                                        {99, 100},
                                                        {1, 7}};
    for (int i = 0; i < 400; ++i) {
        // Shifting by 32 to 63 leaves between 32 bits and 1 bit, so small totals, zero among them,
        // turn up as well as huge ones.
        const uint32_t total = static_cast<uint32_t>(random() >> (32 + random() % 32));
        // The remainder is taken modulo total + 1 so that progress can equal the total. The sum is
        // in 64 bits, because for 0xFFFFFFFF it would wrap to 0 and divide by zero.
        const uint32_t progress =
            total == 0 ? 0 : static_cast<uint32_t>(random() % (uint64_t{total} + 1));
        cases.emplace_back(progress, total);
    }
    TestSupport::Sandbox files;
    {
        // The enclosing block closes this stream, so the file is complete before the script reads
        // it.
        std::ofstream out(files.File("cases.txt"));
        int length = 1;
        for (const auto& [progress, total] : cases) {
            // The total has to come first because setProgress clamps to the current one. Going
            // from 1 of 1 to 2 of 3 the other way round would leave the progress at 1.
            bar.setTotal(total);
            bar.setProgress(progress);
            ASSERT_EQ(bar.getProgress(), progress);
            // Walks through varied lengths from 1 to 1999 without ever reaching 0: starting at 1
            // it gives 8, 57, 400, 802.
            length = length * 7 % 1999 + 1;
            out << progress << ' ' << total << ' ' << length << ' ' << bar.filledLength(length)
                << ' ' << bar.percentage() << '\n';
        }
    }
    // Recomputes both results with exact fractions, with no rounding or overflow of its own. For
    // values that are not negative, floor is the same as truncation.
    std::ofstream(files.File("check.py")) << R"(import sys
from fractions import Fraction
from math import floor
bad = 0
for line in open(sys.argv[1]):
    p, t, l, f, pct = map(int, line.split())
    ef = l if t == 0 else floor(Fraction(l * p, t))
    ep = 100 if t == 0 else floor(Fraction(100 * p, t))
    if (ef, ep) != (f, pct):
        bad += 1
        print(line.strip(), 'expected', ef, ep)
print('mismatches', bad)
)";
    std::string output;
    ASSERT_EQ(
        TestSupport::Shell(
            "python3 '" + files.File("check.py") + "' '" + files.File("cases.txt") + "'", &output),
        0);
    // The script exits with 0 even when it finds differences, so the exit status above only shows
    // that it ran; the verdict is in this printed count.
    EXPECT_NE(output.find("mismatches 0\n"), std::string::npos) << output;

    // The named cases.
    bar.setTotal(3);
    bar.setProgress(1);
    EXPECT_EQ(bar.filledLength(100), 33);
    EXPECT_EQ(bar.percentage(), 33u);
    // Lowers the progress to 0 as well, so this is 0 of 0, which must read as complete.
    bar.setTotal(0);
    EXPECT_EQ(bar.filledLength(100), 100);
    EXPECT_EQ(bar.percentage(), 100u);
}

TEST_F(Bars, SettersClampAndIncrementStopsAtTheTotal) {
    FXProgressBar bar(shell);
    EXPECT_EQ(bar.getTotal(), 100u);
    bar.setProgress(250);
    EXPECT_EQ(bar.getProgress(), 100u);
    // Lowering the total pulls the progress down from 100 to 40 but leaves the upper range at 100;
    // the later rise to 1000 lifts the range and leaves the progress alone.
    bar.setTotal(40);
    EXPECT_EQ(bar.getProgress(), 40u);
    EXPECT_EQ(bar.getRangeHigh(), 100);
    bar.setTotal(1000);
    EXPECT_EQ(bar.getRangeHigh(), 1000);
    EXPECT_EQ(bar.getProgress(), 40u);
    // A sum past 2^32 must not wrap below the total.
    bar.setTotal(0xFFFFFFFF);
    bar.setProgress(0xFFFFFFF0);
    // The true sum is 0x100000010, which 32 bits would cut to 0x10, far below the total instead of
    // at it.
    bar.increment(0x20);
    EXPECT_EQ(bar.getProgress(), 0xFFFFFFFFu);
    bar.setProgress(10);
    bar.increment(0);
    EXPECT_EQ(bar.getProgress(), 10u);
    // Here 32 bits would give 9, one less than the starting value of 10.
    bar.increment(0xFFFFFFFF);
    EXPECT_EQ(bar.getProgress(), 0xFFFFFFFFu);

    // The value messages.
    int32_t value = 77;
    bar.setTotal(100);
    // This message passes the address of the int; the next one carries the amount in the pointer
    // value itself.
    EXPECT_EQ(bar.handle(nullptr, FXSEL(SEL_COMMAND, 20), &value), 1);
    EXPECT_EQ(bar.getProgress(), 77u);
    EXPECT_EQ(bar.handle(nullptr, FXSEL(SEL_COMMAND, 19), reinterpret_cast<void*>(uintptr_t{12})),
              1);
    int32_t read = 0;
    EXPECT_EQ(bar.handle(nullptr, FXSEL(SEL_COMMAND, 25), &read), 1);
    EXPECT_EQ(read, 12);
    int32_t range[2] = {5, 9};
    // The handler copies both bounds as given, so the upper one can drop from its earlier value to
    // 9, which setTotal would not do.
    EXPECT_EQ(bar.handle(nullptr, FXSEL(SEL_COMMAND, 23), range), 1);
    EXPECT_EQ(bar.getRangeLow(), 5);
    EXPECT_EQ(bar.getRangeHigh(), 9);
}

TEST_F(Bars, DefaultSizes) {
    FXFont* font = reinterpret_cast<FXFont*>(screen.app.getNormalFont().value());
    const int32_t full = font->getTextWidth(u"100%", 4);
    // The + 2 in each size is the sunken frame's border of one pixel on either side. The 1 is the
    // length a bar asks for along its direction of filling.
    const struct {
        uint32_t options;
        int32_t w, h;
    } kCases[] = {
        {0, 1 + 2, 5 + 2},
        {FRAME_SUNKEN | PROGRESSBAR_VERTICAL, 5 + 2, 1 + 2},
        {FRAME_SUNKEN | PROGRESSBAR_DIAL, 60 + 2, 60 + 2},
        {FRAME_SUNKEN | PROGRESSBAR_PERCENTAGE, std::max(1, full) + 2,
         std::max(5, font->getFontHeight() + 6) + 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.options);
        // The case with options 0 gets the sunken frame added here, so it too has the border its
        // expected size includes.
        FXProgressBar bar(shell, nullptr, 0, c.options | (c.options == 0 ? FRAME_SUNKEN : 0));
        EXPECT_EQ(bar.getDefaultWidth(), c.w);
        EXPECT_EQ(bar.getDefaultHeight(), c.h);
    }
}

// Without the text a bar is its two rectangles inside the border.
TEST_F(Bars, BarsEqualTheirRectangles) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    TestSupport::Sandbox files;
    const struct {
        uint32_t options;
        uint32_t progress, total;
        int32_t w, h;
    } kCases[] = {
        {FRAME_NONE, 1, 3, 100, 20},
        {FRAME_SUNKEN, 50, 100, 102, 12},
        {FRAME_DOUBLE_SUNKEN, 0, 100, 60, 9},
        {FRAME_SUNKEN, 100, 100, 40, 7},
        {FRAME_NONE | PROGRESSBAR_VERTICAL, 1, 3, 14, 100},
        {FRAME_SUNKEN | PROGRESSBAR_VERTICAL, 7, 9, 10, 52},
        {FRAME_DOUBLE_SUNKEN | PROGRESSBAR_VERTICAL, 0, 0, 12, 30},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.options << std::dec << " " << c.progress << "/" << c.total);
        FXProgressBar* bar = Make(c.options, 20, 20, c.w, c.h);
        bar->setBarColor(kRed);
        bar->setBarBGColor(kGreen);
        // Total before progress again, as a progress above the old total would be cut.
        bar->setTotal(c.total);
        bar->setProgress(c.progress);
        (void)Shot(files.File("screen.png"));
        const int32_t b = bar->getBorderWidth();
        const bool vertical = (c.options & PROGRESSBAR_VERTICAL) != 0;
        const int32_t iw = c.w - 2 * b;
        const int32_t ih = c.h - 2 * b;
        // Takes the fill length from the bar itself, since the arithmetic is proven separately;
        // what is tested here is where the pixels land.
        const int32_t f = bar->filledLength(vertical ? ih : iw);
        std::string draw = "-size " + std::to_string(iw) + "x" + std::to_string(ih) + " xc:'" +
                           gr_testing::MagickColor(kGreen) + "' +antialias";
        // ImageMagick's rectangle includes both corners, hence the - 1 on the far ones. For 7 of 9
        // in a bar 10 x 52 with a border of 1, the inside is 8 x 50 and f is 38, so the corners
        // are 0,12 and 7,49. With f = 0 there is no rectangle to describe and the picture stays
        // all background.
        if (f > 0) {
            draw += " -fill '" + gr_testing::MagickColor(kRed) + "' -draw 'rectangle " +
                    (vertical ? "0," + std::to_string(ih - f) + " " + std::to_string(iw - 1) + "," +
                                    std::to_string(ih - 1)
                              : "0,0 " + std::to_string(f - 1) + "," + std::to_string(ih - 1)) +
                    "'";
        }
        gr_testing::Convert(draw + " " + files.File("expected.png"));
        // Cuts the border away and drops alpha, so the comparison covers just the colours of the
        // inside. The offset is the bar's position of 20 plus its border.
        gr_testing::Convert("'" + files.File("screen.png") + "' -alpha off -crop " +
                            std::to_string(iw) + "x" + std::to_string(ih) + "+" +
                            std::to_string(20 + b) + "+" + std::to_string(20 + b) + " +repage " +
                            files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
        // Every case uses the same place on the screen, so the old bar has to go before the next
        // one appears.
        delete bar;
    }
}

// The percentage over the fill edge: left of the edge only fill and alternate-text pixels,
// right of it only background and text pixels, each side with some text.
TEST_F(Bars, TextChangesColourExactlyAtTheFillEdge) {
    TestSupport::Sandbox files;
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        const int32_t w = vertical ? 60 : 200;
        const int32_t h = vertical ? 60 : 30;
        FXProgressBar* bar =
            Make((vertical ? PROGRESSBAR_VERTICAL : 0) | PROGRESSBAR_PERCENTAGE, 10, 10, w, h);
        bar->setBarColor(kRed);
        bar->setBarBGColor(kWhite);
        bar->setTextColor(kGreen);
        bar->setTextAltColor(kYellow);
        // Half way puts the edge through the centred text: x = 100 of 200 for the horizontal bar,
        // y = 30 of 60 for the vertical one.
        bar->setProgress(50);
        const gr_testing::RgbaPicture shot = Shot(files.File("screen.png"));
        const int32_t length = vertical ? h : w;
        const int32_t edge = vertical ? h - bar->filledLength(length) : bar->filledLength(length);
        int32_t alt = 0;
        int32_t num = 0;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const FXColor c = At(shot, 10 + x, 10 + y);
                // A vertical bar fills from the bottom, so its filled side has the larger y.
                const bool filled = vertical ? y >= edge : x < edge;
                if (filled) {
                    // Only two exact colours are accepted on each side, so a blended pixel or one
                    // in the other side's text colour fails at once.
                    ASSERT_TRUE(c == kRed || c == kYellow) << x << "," << y << " " << std::hex << c;
                    alt += c == kYellow;
                } else {
                    ASSERT_TRUE(c == kWhite || c == kGreen)
                        << x << "," << y << " " << std::hex << c;
                    num += c == kGreen;
                }
            }
        }
        // Without these counts a bar that drew no text at all would pass the loop above.
        EXPECT_GT(alt, 0);
        EXPECT_GT(num, 0);
        // Wholly on one side: one colour only.
        for (const uint32_t progress : {0u, 100u}) {
            bar->setProgress(progress);
            const gr_testing::RgbaPicture whole = Shot(files.File("whole.png"));
            std::set<FXColor> seen;
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    seen.insert(At(whole, 10 + x, 10 + y));
                }
            }
            // The set must match exactly: text has to be present, and neither colour of the other
            // side may appear.
            EXPECT_EQ(seen, (progress == 0 ? std::set<FXColor>{kWhite, kGreen}
                                           : std::set<FXColor>{kRed, kYellow}));
        }
        delete bar;
    }
}

// A dial of diameter 60 at (20, 20): a quarter done fills the upper right quarter from the top
// clockwise; the rim is shadow on the upper left half and hilite on the lower right.
TEST_F(Bars, DialPiesAndRim) {
    TestSupport::Sandbox files;
    // The dial takes the side less one as its diameter, so 61 gives 60 and a centre 30 pixels in.
    FXProgressBar* bar = Make(PROGRESSBAR_DIAL, 20, 20, 61, 61);
    bar->setBarColor(kRed);
    bar->setBarBGColor(kGreen);
    bar->setProgress(25);
    gr_testing::RgbaPicture shot = Shot(files.File("dial.png"));
    const int32_t cx = 20 + 30;
    const int32_t cy = 20 + 30;
    // The probes lie 12 pixels from the centre both ways, about 17 along the diagonal, so each is
    // well inside its quarter and clear of the rim and the pie edges.
    EXPECT_EQ(At(shot, cx + 12, cy - 12), kRed);
    EXPECT_EQ(At(shot, cx - 12, cy - 12), kGreen);
    EXPECT_EQ(At(shot, cx + 12, cy + 12), kGreen);
    EXPECT_EQ(At(shot, cx - 12, cy + 12), kGreen);
    EXPECT_EQ(At(shot, 20, 20), bar->getBaseColor());  // outside the circle
    // The leftmost point is at 180 degrees, inside the shadow arc from 45 to 225. The rightmost
    // and lowest points, at 0 and 270, belong to the hilite arc.
    EXPECT_EQ(At(shot, 20, cy), bar->getShadowColor());
    EXPECT_EQ(At(shot, 20 + 60, cy), bar->getHiliteColor());
    EXPECT_EQ(At(shot, cx, 20 + 60), bar->getHiliteColor());
    // Three quarters is 270 degrees clockwise from the top, which leaves just the upper left
    // quarter unfilled.
    bar->setProgress(75);
    shot = Shot(files.File("dial.png"));
    EXPECT_EQ(At(shot, cx + 12, cy - 12), kRed);
    EXPECT_EQ(At(shot, cx + 12, cy + 12), kRed);
    EXPECT_EQ(At(shot, cx - 12, cy + 12), kRed);
    EXPECT_EQ(At(shot, cx - 12, cy - 12), kGreen);
    // The progress falls to 0 too, yet an empty total counts as complete, so the last green
    // quarter turns red.
    bar->setTotal(0);
    shot = Shot(files.File("dial.png"));
    EXPECT_EQ(At(shot, cx - 12, cy - 12), kRed);
    delete bar;
}

// A dial too small for "100%" shows no text; a large one XORs white text into the middle.
TEST_F(Bars, DialTextOnlyWhenItFits) {
    TestSupport::Sandbox files;
    FXFont* font = reinterpret_cast<FXFont*>(screen.app.getNormalFont().value());
    const int32_t full = font->getTextWidth(u"100%", 4);
    // Just below the limit of the fit test. If the full text were 28 wide, this gives 38, and 38 x
    // 11 / 16 = 26 is too narrow.
    const int32_t small = full * 16 / 11 - 2;  // d x 11 / 16 < the width of "100%"
    for (const int32_t d : {small, 150}) {
        SCOPED_TRACE(d);
        // One more than d, because the dial's diameter is its side less one.
        FXProgressBar* bar = Make(PROGRESSBAR_DIAL | PROGRESSBAR_PERCENTAGE, 10, 10, d + 1, d + 1);
        bar->setBarColor(kRed);
        bar->setBarBGColor(kGreen);
        // No progress keeps the whole pie green, so inverted text has a single colour to look for.
        bar->setProgress(0);
        const gr_testing::RgbaPicture shot = Shot(files.File("dial.png"));
        // XOR white over green gives magenta.
        int32_t inverted = 0;
        for (int32_t y = 0; y <= d; ++y) {
            for (int32_t x = 0; x <= d; ++x) {
                inverted += At(shot, 10 + x, 10 + y) == 0xFFFF00FF;
            }
        }
        if (d == small) {
            EXPECT_EQ(inverted, 0);
        } else {
            EXPECT_GT(inverted, 0);
        }
        delete bar;
    }
}

// A theme that counts the times it is asked to paint a progress bar, and paints nothing.
class CountingTheme : public FXTheme {
public:
    bool drawProgressBar(FXDC*, FXWindow*) override {
        ++asked;
        // Claims the painting as done, so draw returns without calling drawDefault.
        return true;
    }
    // Static because the application creates the theme, and the test reads the count without
    // holding the instance.
    static int asked;
};
int CountingTheme::asked = 0;

class ThemedBars : public Bars {
protected:
    // Swaps the maker of the themed look for one that returns the counting theme. The empty
    // argument list replaces the fixture's usual theme option.
    static std::vector<std::string> WithCountingTheme() {
        saved = fxappmakers().themedLook;
        fxappmakers().themedLook = [](FXApp*) -> FXTheme* { return new CountingTheme; };
        return {};
    }
    // The swap runs while the base class's argument is evaluated, before the base builds the
    // application that asks for a theme. A swap in the body would come too late; the body only
    // puts the old maker back.
    ThemedBars() : Bars(WithCountingTheme()) { fxappmakers().themedLook = saved; }
    static FXTheme* (*saved)(FXApp*);
};
FXTheme* (*ThemedBars::saved)(FXApp*) = nullptr;

TEST_F(ThemedBars, WithThePercentageTheThemeIsNeverAsked) {
    // Without the counting theme in place, the zero expected at the end would prove nothing.
    ASSERT_NE(dynamic_cast<CountingTheme*>(screen.app.getTheme()), nullptr);
    TestSupport::Sandbox files;
    FXProgressBar* bar = Make(0, 10, 10, 100, 20);
    CountingTheme::asked = 0;
    (void)Shot(files.File("screen.png"));
    // Shows that a bar without the percentage does ask the theme, which gives the later zero its
    // meaning.
    EXPECT_GT(CountingTheme::asked, 0);
    bar->showNumber();
    bar->setProgress(40);
    // Reset only after the changes above, so that just the repaint requested next is counted.
    CountingTheme::asked = 0;
    // Forces a full repaint, so a count of zero cannot come from the bar not having been painted
    // at all.
    bar->update();
    (void)Shot(files.File("screen.png"));
    EXPECT_EQ(CountingTheme::asked, 0);
    delete bar;
}

}  // namespace CORVALEN_UNIT
}  // namespace
