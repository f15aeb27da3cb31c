// Frames and separators painted on the in-memory framebuffer, compared with pictures that
// ImageMagick assembles from the border bands: each style and separator option at several sizes.
#include <gtest/gtest.h>

#include "graphics/cursor/gr_cursor.h"

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/testing/mdi_pictures.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

// The colours all differ, so a band painted in the wrong one shows up as different pixels.
constexpr FXColor kBack = 0xFF808080;
constexpr FXColor kBase = 0xFF20A0E0;
constexpr FXColor kHilite = 0xFFF0F0F0;
constexpr FXColor kShadow = 0xFF303060;
constexpr FXColor kBorder = 0xFF0000C0;
constexpr FXColor kTheme = 0xFFFF00FF;

enum Colour { BASE, HILITE, SHADOW, BORDER };

FXColor ColourOf(Colour c) {
    switch (c) {
        case BASE:
            return kBase;
        case HILITE:
            return kHilite;
        case SHADOW:
            return kShadow;
        // BORDER is answered here, which also gives the function a result on every path.
        default:
            return kBorder;
    }
}

// One band of a border: a colour and (x, y, w, h) relative to the frame's size.
struct Band {
    Colour colour;
    int x, y, dw, dh;  // width = dw + w when dw <= 0, else dw; the same for the height
};

// Zero means the whole size and a negative number the size less that much: for a size of 5, the
// lengths 0, -2 and 1 become 5, 3 and 1.
int Len(int d, int size) {
    return d <= 0 ? size + d : d;
}

// The bands of each style, in drawing order (0 and negative lengths are "size minus").
const std::vector<Band>& BandsOf(uint32_t style) {
    // The lists are static because the function hands out references to them; they are built once
    // and shared by later calls.
    static const std::vector<Band> none;
    static const std::vector<Band> sunken = {
        {SHADOW, 0, 0, 0, 1}, {SHADOW, 0, 0, 1, 0}, {HILITE, 0, -1, 0, 1}, {HILITE, -1, 0, 1, 0}};
    // Later bands paint over earlier ones. With the hilite last, here as in the sunken list, it
    // owns the two corners it shares with the shadow, top right and bottom left.
    static const std::vector<Band> raised = {
        {SHADOW, 0, -1, 0, 1}, {SHADOW, -1, 0, 1, 0}, {HILITE, 0, 0, 0, 1}, {HILITE, 0, 0, 1, 0}};
    // The outline of the whole rectangle.
    static const std::vector<Band> line = {
        {BORDER, 0, 0, 0, 1}, {BORDER, 0, -1, 0, 1}, {BORDER, 0, 0, 1, 0}, {BORDER, -1, 0, 1, 0}};
    // The last two bands start at 1 but have the full length, so they run one pixel past the frame
    // and the canvas cuts them. At width 5 the bottom one covers columns 1 to 5, of which 5 is
    // cut, and column 0 keeps its shadow pixel.
    static const std::vector<Band> groove = {{SHADOW, 0, 0, 0, 1},   {SHADOW, 0, 0, 1, 0},
                                             {SHADOW, 1, -2, -2, 1}, {SHADOW, -2, 1, 1, -2},
                                             {HILITE, 1, 1, -2, 1},  {HILITE, 1, 1, 1, -2},
                                             {HILITE, 1, -1, 0, 1},  {HILITE, -1, 1, 1, 0}};
    // Bands of different colours meet here without overlapping: at width 17 the inner border row
    // covers columns 1 to 14, and the base column stands at 15.
    static const std::vector<Band> doubleSunken = {
        {SHADOW, 0, 0, -1, 1}, {SHADOW, 0, 0, 1, -1}, {BORDER, 1, 1, -3, 1}, {BORDER, 1, 1, 1, -3},
        {HILITE, 0, -1, 0, 1}, {HILITE, -1, 0, 1, 0}, {BASE, 1, -2, -2, 1},  {BASE, -2, 1, 1, -2}};
    // The order matters at the ends: the shadow column, size minus one long from row 1, reaches
    // into the bottom row, where the border band painted after it takes that pixel back.
    static const std::vector<Band> doubleRaised = {{HILITE, 0, 0, -1, 1},  {HILITE, 0, 0, 1, -1},
                                                   {BASE, 1, 1, -2, 1},    {BASE, 1, 1, 1, -2},
                                                   {SHADOW, 1, -2, -2, 1}, {SHADOW, -2, 1, 1, -1},
                                                   {BORDER, 0, -1, 0, 1},  {BORDER, -1, 0, 1, 0}};
    // This is not the groove with its colours swapped. The inner shadow bands are three short
    // instead of two, so the hilite keeps the pixel at the top of the inner right column.
    static const std::vector<Band> ridge = {{HILITE, 0, 0, 0, 1},   {HILITE, 0, 0, 1, 0},
                                            {HILITE, 1, -2, -2, 1}, {HILITE, -2, 1, 1, -2},
                                            {SHADOW, 1, 1, -3, 1},  {SHADOW, 1, 1, 1, -3},
                                            {SHADOW, 0, -1, 0, 1},  {SHADOW, -1, 0, 1, 0}};
    switch (style) {
        case FRAME_SUNKEN:
            return sunken;
        case FRAME_RAISED:
            return raised;
        case FRAME_LINE:
            return line;
        case FRAME_GROOVE:
            return groove;
        case FRAME_DOUBLE_SUNKEN:
            return doubleSunken;
        case FRAME_DOUBLE_RAISED:
            return doubleRaised;
        case FRAME_RIDGE:
            return ridge;
        // FRAME_NONE ends here, and a window without a border adds no drawing to its picture.
        default:
            return none;
    }
}

// A coordinate given from the far side when negative.
int At(int v, int size) {
    // Zero stays zero here, unlike in Len: as a position it is the near edge, as a length the
    // whole size.
    return v < 0 ? size + v : v;
}

std::string Rect(FXColor colour, int x, int y, int w, int h) {
    // An empty area has to yield no drawing at all, because its far corner would come out before
    // the near one. A 4 x 4 frame with a border of 2 has such an inside, 0 x 0 at (2, 2).
    if (w <= 0 || h <= 0) {
        return "";
    }
    // ImageMagick takes both corners as part of the rectangle, hence the minus one: x = 1 and w =
    // 5 give columns 1 to 5. The leading space lets the pieces be joined directly.
    return " -fill '" + gr_testing::MagickColor(colour) + "' -draw 'rectangle " +
           std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + w - 1) + "," +
           std::to_string(y + h - 1) + "'";
}

// The picture of one window: a canvas of its size (so that bands past it are cut), placed at
// (x, y) on the screen picture.
std::string Placed(int x, int y, int w, int h, const std::string& draws) {
    // The parentheses keep the canvas and its drawing to themselves until the finished tile is
    // laid on the picture; the backslashes protect them from a shell.
    return " \\( -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:black" + draws +
           " \\) -geometry +" + std::to_string(x) + "+" + std::to_string(y) + " -composite";
}

std::string FrameBands(uint32_t style, int w, int h) {
    std::string draws;
    for (const Band& b : BandsOf(style)) {
        // For a 5 x 9 frame, the band {HILITE, -1, 0, 1, 0} becomes x = 4, y = 0, one wide and
        // nine high: the right edge.
        draws += Rect(ColourOf(b.colour), At(b.x, w), At(b.y, h), Len(b.dw, w), Len(b.dh, h));
    }
    return draws;
}

// From here on the plain name Colour means this function, which hides the enumeration of the same
// name; the type can then be named only as "enum Colour".
void Colour(FXFrame* frame) {
    frame->setBackColor(kBack);
    frame->setBaseColor(kBase);
    frame->setHiliteColor(kHilite);
    frame->setShadowColor(kShadow);
    frame->setBorderColor(kBorder);
}

// Calls drawDefault directly with the whole window as its rectangle, so the result does not depend
// on which area happens to be marked for repainting. The casts are needed because braces do not
// allow a narrowing conversion.
void Paint(FXWindow* window) {
    FXPaintDevice* dc = FXPaintDevice::beginWindow(window);
    window->drawDefault(dc, FXRectangle{0, 0, static_cast<int16_t>(window->getWidth()),
                                        static_cast<int16_t>(window->getHeight())});
    // This call ends the painting and deletes the device, so dc must not be used after it.
    FXPaintDevice::endAndDelete(dc);
}

// One pass may leave work for another, so passes repeat until one reports that nothing is left.
// Tests that look at FLAG_DIRTY rely on this to start from a settled state.
void RunUpdatePass(FXApp& app) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
}

// Paints every window, then compares the screen with the picture ImageMagick assembled.
void ExpectScreen(AppOnScreen& screen, const std::vector<FXWindow*>& windows,
                  const std::string& picture) {
    // The mouse pointer (the application shows the arrow once its display is open) is no part
    // of the pictures compared here.
    GrSetCursor(nullptr);
    // Pending work is finished first, so that the direct painting below comes after it and is what
    // the screenshot holds.
    RunUpdatePass(screen.app);
    for (FXWindow* window : windows) {
        Paint(window);
    }
    TestSupport::Sandbox box;
    ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));
    const int w = static_cast<int>(screen.root->getWidth());
    const int h = static_cast<int>(screen.root->getHeight());
    // The expected canvas starts black at the size of the root window, so pixels between the
    // windows are compared too and have to be black.
    gr_testing::Convert("-size " + std::to_string(w) + "x" + std::to_string(h) + " xc:black" +
                        picture + " " + box.File("expected.png"));
    // No tolerance is given: a single differing pixel fails the test.
    EXPECT_EQ(gr_testing::DifferentPixels(box.File("screen.png"), box.File("expected.png")), 0);
}

// The order is part of a contract: the border widths in BorderAndDefaultSizeFollowTheStyle are
// matched to these entries by index.
const uint32_t kStyles[] = {FRAME_NONE,   FRAME_SUNKEN,        FRAME_RAISED,        FRAME_LINE,
                            FRAME_GROOVE, FRAME_DOUBLE_SUNKEN, FRAME_DOUBLE_RAISED, FRAME_RIDGE};
// The small sizes are the edge cases. With a border of 2, 4 x 4 leaves no inside and 5 x 9 leaves
// one of 1 x 5.
const int kSizes[][2] = {{4, 4}, {5, 9}, {17, 6}, {23, 15}};

TEST(FXFrame, EveryStyleAtSeveralSizesEqualsItsBands) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(FramebufferMode::Standard(32, 128, 160));
    std::vector<FXWindow*> frames;
    std::string picture;
    int y = 1;
    for (uint32_t style : kStyles) {
        int x = 1;
        for (const auto& size : kSizes) {
            auto* frame = new FXFrame(screen.root, style, x, y, size[0], size[1]);
            Colour(frame);
            frame->create();
            frames.push_back(frame);
            // The width is taken from the frame itself, so this picture checks the fill against
            // the reported border; the widths as such are checked in the next test.
            const int border = frame->getBorderWidth();
            picture +=
                Placed(x, y, size[0], size[1],
                       Rect(kBack, border, border, size[0] - 2 * border, size[1] - 2 * border) +
                           FrameBands(style, size[0], size[1]));
            x += size[0] + 3;
        }
        // The tallest frame is 15 high, so a step of 18 keeps the rows of styles apart.
        y += 18;
    }
    ExpectScreen(screen, frames, picture);
}

TEST(FXFrame, BorderAndDefaultSizeFollowTheStyle) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    const int32_t borders[] = {0, 1, 1, 1, 2, 2, 2, 2};
    for (size_t i = 0; i < std::size(kStyles); ++i) {
        // Four different paddings make a mix-up visible: the width must use 1 + 2 and the height 3
        // + 4. The additional 0x400 must not turn up in the frame style.
        FXFrame frame(screen.root, kStyles[i] | 0x400, 0, 0, 10, 10, 1, 2, 3, 4);
        EXPECT_EQ(frame.getBorderWidth(), borders[i]) << i;
        EXPECT_EQ(frame.getFrameStyle(), kStyles[i]);
        EXPECT_EQ(frame.getDefaultWidth(), 3 + 2 * borders[i]);
        // The 99 is a width the frame has to ignore, as its height does not depend on it.
        EXPECT_EQ(frame.getDefaultHeight(99), 7 + 2 * borders[i]);
        EXPECT_TRUE(frame.shown());
    }
}

TEST(FXFrame, StyleChangeRecalculatesOnlyWhenTheBorderChanges) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    auto* frame = new FXFrame(screen.root, FRAME_SUNKEN | 0x400, 0, 0, 10, 10);
    frame->create();
    RunUpdatePass(screen.app);
    // Without a clean start, the check after the first style change would say nothing about that
    // change.
    ASSERT_EQ(frame->flags() & FLAG_DIRTY, 0u);
    frame->setFrameStyle(FRAME_RAISED);
    EXPECT_EQ(frame->getBorderWidth(), 1);
    EXPECT_EQ(frame->flags() & FLAG_DIRTY, 0u);
    EXPECT_EQ(frame->getOptions(), FRAME_RAISED | 0x400u);
    // 0x8000 lies outside FRAME_MASK and has to be dropped, while the 0x400 set at construction
    // has to survive.
    frame->setFrameStyle(FRAME_GROOVE | 0x8000);
    EXPECT_EQ(frame->getBorderWidth(), 2);
    EXPECT_NE(frame->flags() & FLAG_DIRTY, 0u);
    EXPECT_EQ(frame->getOptions(), FRAME_GROOVE | 0x400u);
    RunUpdatePass(screen.app);
    // The present colour again: nothing stored, nothing marked.
    const FXColor hilite = frame->getHiliteColor();
    // The padding is 0 already, so storing 0 again must not ask for a new layout.
    frame->setPadLeft(0);
    EXPECT_EQ(frame->flags() & FLAG_DIRTY, 0u);
    frame->setHiliteColor(hilite);
    frame->setPadLeft(5);
    EXPECT_NE(frame->flags() & FLAG_DIRTY, 0u);
    // Padding 5 on the left, none on the right and the groove's border twice: 5 + 0 + 2 * 2 = 9.
    EXPECT_EQ(frame->getDefaultWidth(), 9);
}

// A theme that draws every frame it is asked for in one colour.
struct Painting : FXTheme {
    // Returning true tells the frame that the job is taken, which keeps its own groove bands from
    // being drawn over this fill.
    bool drawFrame(FXDC* dc, FXWindow* frame) override {
        dc->setForeground(kTheme);
        dc->fillRectangle(0, 0, frame->getWidth(), frame->getHeight());
        return true;
    }
};

TEST(FXFrame, AGrooveWithATakingThemeShowsOnlyTheThemesDrawing) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(FramebufferMode::Standard(32, 128, 48));
    ASSERT_TRUE(MdiTesting::UseTheme(screen, [](FXApp*) -> FXTheme* { return new Painting; }));
    std::vector<FXWindow*> frames;
    std::string picture;
    int x = 1;
    for (uint32_t style : kStyles) {
        auto* frame = new FXFrame(screen.root, style, x, 2, 12, 10);
        Colour(frame);
        frame->create();
        frames.push_back(frame);
        const int border = frame->getBorderWidth();
        const std::string inside = Rect(kBack, border, border, 12 - 2 * border, 10 - 2 * border);
        // The theme is in place for every style here, yet only the groove is expected in its
        // colour. That fill covers the inside as well, because the frame paints its background
        // before its border.
        picture += Placed(x, 2, 12, 10,
                          inside + (style == FRAME_GROOVE ? Rect(kTheme, 0, 0, 12, 10)
                                                          : FrameBands(style, 12, 10)));
        // Frames 12 wide at steps of 15 leave gaps of 3, and the eighth ends before column 128.
        x += 15;
    }
    ExpectScreen(screen, frames, picture);
}

// A packer draws the same bands, and its groove never asks the theme.
TEST(FXFrame, PackerFramesAreTheSameBandsWithoutTheTheme) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(FramebufferMode::Standard(32, 128, 48));
    ASSERT_TRUE(MdiTesting::UseTheme(screen, [](FXApp*) -> FXTheme* { return new Painting; }));
    std::vector<FXWindow*> packers;
    std::string picture;
    int x = 1;
    for (uint32_t style : kStyles) {
        auto* packer = new FXPacker(screen.root, style, x, 3, 14, 11);
        packer->setBackColor(kBack);
        // These setters take a resource holder instead of a plain colour, and a packer is not an
        // FXFrame, so the Colour helper cannot be used.
        packer->setBaseColor(FXResourceRef(kBase));
        packer->setHiliteColor(FXResourceRef(kHilite));
        packer->setShadowColor(FXResourceRef(kShadow));
        packer->setBorderColor(FXResourceRef(kBorder));
        packer->create();
        // The packer is shown explicitly; FXFrame sets its shown flag in its constructor.
        packer->show();
        packers.push_back(packer);
        // The background is given for the whole window, and the bands drawn after it cover its
        // edge. No style is expected in the theme's colour, not even the groove.
        picture += Placed(x, 3, 14, 11, Rect(kBack, 0, 0, 14, 11) + FrameBands(style, 14, 11));
        x += 16;
    }
    ExpectScreen(screen, packers, picture);
}

struct SeparatorCase {
    bool vertical;
    uint32_t options;
    int w, h;
    int padleft, padright, padtop, padbottom;
};

// Across the separator's length: (x1, x2) of a horizontal one; along its thickness: row yy.
const SeparatorCase kSeparators[] = {
    {false, SEPARATOR_GROOVE, 20, 2, 0, 0, 0, 0},
    {false, SEPARATOR_LINE, 20, 1, 0, 0, 0, 0},
    {false, SEPARATOR_LINE, 20, 2, 0, 0, 0, 0},
    {false, SEPARATOR_LINE, 20, 3, 0, 0, 0, 0},
    {false, SEPARATOR_LINE, 20, 4, 0, 0, 0, 0},
    {false, SEPARATOR_GROOVE, 25, 9, 1, 1, 0, 0},
    {false, SEPARATOR_RIDGE, 25, 9, 3, 2, 1, 4},
    {false, SEPARATOR_GROOVE | SEPARATOR_RIDGE | SEPARATOR_LINE, 25, 6, 2, 5, 0, 0},
    {false, SEPARATOR_LINE | FRAME_SUNKEN, 30, 8, 2, 3, 1, 1},
    {false, SEPARATOR_RIDGE | FRAME_RIDGE, 30, 10, 1, 4, 2, 0},
    {false, FRAME_RAISED, 12, 5, 0, 0, 0, 0},
    {true, SEPARATOR_GROOVE, 2, 20, 0, 0, 0, 0},
    {true, SEPARATOR_LINE, 3, 20, 0, 0, 0, 0},
    {true, SEPARATOR_RIDGE, 9, 25, 0, 0, 3, 2},
    {true, SEPARATOR_GROOVE | FRAME_DOUBLE_SUNKEN, 11, 30, 1, 2, 2, 5},
    {true, SEPARATOR_LINE | FRAME_LINE, 7, 26, 0, 1, 1, 1},
};

// The expected lines: a groove is shadow then hilite, a ridge hilite then shadow, a line one
// line in the shadow colour (the separator's border colour).
std::string SeparatorLines(const SeparatorCase& c, int border) {
    const bool two = (c.options & (SEPARATOR_GROOVE | SEPARATOR_RIDGE)) != 0;
    const int t = two ? 2 : 1;
    // Along the length (from, to inclusive) and the line's place across it.
    const int length = c.vertical ? c.h : c.w;
    // Swapping the axes here lets one set of formulas serve both directions: "across" is the
    // thickness and "length" the way the line runs.
    const int across = c.vertical ? c.w : c.h;
    const int padFrom = c.vertical ? c.padtop : c.padleft;
    const int padTo = c.vertical ? c.padbottom : c.padright;
    const int padA = c.vertical ? c.padleft : c.padtop;
    const int padB = c.vertical ? c.padright : c.padbottom;
    const int from = padFrom + border;
    const int to = length - padTo - border - 1;
    // For the 25 x 9 ridge with paddings 3, 2, 1 and 4 the line runs from 3 to 25 - 2 - 0 - 1 =
    // 22, at 1 + (9 - 4 - 1 - 0 - 2) / 2 = 2. The division drops a half, as it does in
    // drawDefault.
    const int at = border + padA + (across - padB - padA - 2 * border - t) / 2;
    std::vector<FXColor> colours;
    // The order of the tests settles combined options: with all three set, the groove is expected.
    // With none set the list stays empty and no line is drawn.
    if ((c.options & SEPARATOR_GROOVE) != 0) {
        colours = {kShadow, kHilite};
    } else if ((c.options & SEPARATOR_RIDGE) != 0) {
        colours = {kHilite, kShadow};
    } else if ((c.options & SEPARATOR_LINE) != 0) {
        colours = {kShadow};
    }
    std::string draws;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int place = at + static_cast<int>(i);
        // Both ends belong to the line, hence the plus one: from 3 to 22 is 20 pixels.
        draws += c.vertical ? Rect(colours[i], place, from, 1, to - from + 1)
                            : Rect(colours[i], from, place, to - from + 1, 1);
    }
    return draws;
}

TEST(FXSeparator, EveryOptionAtSeveralSizesEqualsItsLines) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(FramebufferMode::Standard(32, 160, 64));
    // The line option takes the application's shadow colour as its border colour.
    screen.app.getColor(3);
    std::vector<FXWindow*> windows;
    std::string picture;
    int x = 1;
    int y = 1;
    for (const SeparatorCase& c : kSeparators) {
        FXFrame* sep;
        if (c.vertical) {
            sep = new FXVerticalSeparator(screen.root, c.options, x, y, c.w, c.h, c.padleft,
                                          c.padright, c.padtop, c.padbottom);
        } else {
            sep = new FXHorizontalSeparator(screen.root, c.options, x, y, c.w, c.h, c.padleft,
                                            c.padright, c.padtop, c.padbottom);
        }
        // Read before Colour overwrites it, since this value shows what the constructor chose.
        // Only with the line option does it have to be the application's shadow colour.
        const FXColor border = sep->getBorderColor();
        Colour(sep);
        if ((c.options & SEPARATOR_LINE) != 0) {
            EXPECT_EQ(border, screen.app.getShadowColor());
            sep->setBorderColor(kShadow);
        }
        sep->create();
        windows.push_back(sep);
        const int b = sep->getBorderWidth();
        // The pieces follow the painting order of a separator: the whole background, then the
        // border, then the line.
        picture += Placed(x, y, c.w, c.h,
                          Rect(kBack, 0, 0, c.w, c.h) +
                              FrameBands(c.options & FRAME_MASK, c.w, c.h) + SeparatorLines(c, b));
        x += c.w + 2;
        if (x > 120) {
            x = 1;
            y += 32;
        }
    }
    ExpectScreen(screen, windows, picture);
}

// A windowless separator leaves its parent's pixels around its line.
TEST(FXSeparator, AWindowlessSeparatorDoesNotFillItsBackground) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    auto* box = new FXComposite(screen.root, 0, 2, 3, 40, 30);
    // The flag on the parent is what makes the separator windowless, so it is set before the child
    // is built; the assertion below confirms that it took effect.
    box->setFlags(FLAG_WINDOWLESS_CHILDREN);
    // The parent's colour differs from the separator's own background, otherwise a wrongly filled
    // background could not be seen.
    box->setBackColor(kBase);
    auto* sep = new FXHorizontalSeparator(box, SEPARATOR_RIDGE, 5, 6, 20, 9);
    Colour(sep);
    box->create();
    box->show();
    ASSERT_TRUE(sep->isWindowless());
    RunUpdatePass(screen.app);
    // The separator is painted as part of its parent here, and not through the Paint helper.
    box->paintRegion(FXRectangle{0, 0, 40, 30});
    TestSupport::Sandbox files;
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
    // Row yy = (9 - 2) / 2 = 3 of the separator: hilite, then shadow below it.
    gr_testing::Convert("-size 64x48 xc:black" +
                        Placed(2, 3, 40, 30,
                               Rect(kBase, 0, 0, 40, 30) + Rect(kHilite, 5, 9, 20, 1) +
                                   Rect(kShadow, 5, 10, 20, 1)) +
                        " " + files.File("expected.png"));
    // A filled background would show: of the separator's 20 x 9 = 180 pixels the two lines take
    // 40, and the other 140 have to keep the parent's colour.
    EXPECT_EQ(gr_testing::DifferentPixels(files.File("screen.png"), files.File("expected.png")), 0);
}

TEST(FXSeparator, DefaultSizesCountTheLineThickness) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    FXHorizontalSeparator groove(screen.root, SEPARATOR_GROOVE | FRAME_SUNKEN, 0, 0, 0, 0, 1, 2, 3,
                                 4);
    // The thickness counts only across the line: the width is the paddings and both borders, while
    // the height below adds 2 for the groove.
    EXPECT_EQ(groove.getDefaultWidth(), 1 + 2 + 2);
    EXPECT_EQ(groove.getDefaultHeight(), 2 + 3 + 4 + 2);
    FXVerticalSeparator line(screen.root, SEPARATOR_LINE, 0, 0, 0, 0, 1, 2, 3, 4);
    // For a vertical line the roles change: its one pixel goes into the width, and the height is
    // the paddings alone, as there is no border.
    EXPECT_EQ(line.getDefaultWidth(), 1 + 1 + 2);
    EXPECT_EQ(line.getDefaultHeight(), 3 + 4);
}

}  // namespace CORVALEN_UNIT
}  // namespace
