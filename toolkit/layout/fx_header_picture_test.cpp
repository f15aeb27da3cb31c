// Header pictures: items without text against the raised and sunken bands ImageMagick draws
// (AE 0), single and double, across and stacked, with icons; labels shortened with "...",
// sort arrows, and the font-based extent across the axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_header.h"
#include "toolkit/layout/testing/mdi_pictures.h"
#include "toolkit/testing/pure_colours.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::S;
using namespace ToolkitTesting::PureColours;

// The pointer held down at (x, y) of the screen, over the header's item `index`: the item is
// the pressed one, drawn sunken once the screen is painted again (without the pointer).
void HoldDownOnItem(AppOnScreen& screen, FXHeader* header, int32_t x, int32_t y, int32_t index) {
    screen.PointerTo(x, y);
    screen.SendPacket(Platform::kMouseLeft);
    ASSERT_EQ(header->active, index);
    ASSERT_TRUE(header->pressed);
}

// The plain drawing: a theme that leaves the header to paint itself.
bool PlainTheme(AppOnScreen& screen) {
    return MdiTesting::UseTheme(screen, [](FXApp*) -> FXTheme* { return new FXTheme; });
}

// The pixel at (x, y) of the screen's RGB bytes as a colour value (red in the low byte).
FXColor PixelAt(const std::vector<uint8_t>& rgb, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
    return rgb[at] | (rgb[at + 1] << 8) | (rgb[at + 2] << 16);
}

FXColor Opaque(FXColor color) {
    return color & 0xFFFFFF;
}

std::string Band(bool sunken, FXColor hilite, FXColor shadow, int x, int y, int w, int h) {
    using gr_testing::FilledRectangle;
    const std::string topLeft = [&](FXColor c) {
        return FilledRectangle(c, x, y, w, 1) + FilledRectangle(c, x, y, 1, h);
    }(sunken ? shadow : hilite);
    const std::string bottomRight = [&](FXColor c) {
        return FilledRectangle(c, x, y + h - 1, w, 1) + FilledRectangle(c, x + w - 1, y, 1, h);
    }(sunken ? hilite : shadow);
    // The shadow goes first, the hilite takes the two corners they share.
    return sunken ? topLeft + bottomRight : bottomRight + topLeft;
}

// Items without text are their bands only: raised ones, the pressed button item sunken, and the
// room after the last item one raised band of its own; hidden room before the left padding
// is the back colour.
TEST(FXHeader, ItemsWithoutTextAgainstTheDrawnBands) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    struct Case {
        const char* name;
        int32_t pressed;  // item pressed, -1 for none
        int32_t padleft;
        int32_t items;
    };
    const Case cases[] = {
        {"plain", -1, 0, 3},
        {"pressed middle", 1, 0, 3},
        {"padded, first pressed", 0, 6, 3},
        {"no items", -1, 0, 0},
    };
    const int sizes[] = {50, 60, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        ASSERT_TRUE(PlainTheme(screen));
        GrSetCursor(nullptr);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        auto* header = new FXHeader(shell, nullptr, 0, HEADER_BUTTON, 0, 0, 0, 0, c.padleft);
        for (int i = 0; i < c.items; ++i) {
            header->appendItem(FXString(), nullptr, sizes[i]);
        }
        shell->create();
        shell->show();
        header->position(20, 20, 200, 20);
        screen.Settle();
        if (c.pressed >= 0) {
            // The pointer held down in the middle of the item.
            ASSERT_NO_FATAL_FAILURE(HoldDownOnItem(
                screen, header,
                20 + c.padleft + header->getItemOffset(c.pressed) + sizes[c.pressed] / 2, 30,
                c.pressed));
        }
        screen.app.core()->refresh();
        screen.Settle();
        GrSetCursor(nullptr);

        const FXColor hilite = header->getHiliteColor();
        const FXColor shadow = header->getShadowColor();
        std::string picture =
            " -size 200x20 xc:'" + gr_testing::MagickColor(header->getBackColor()) + "'";
        int at = c.padleft;
        for (int i = 0; i < c.items; ++i) {
            picture += Band(i == c.pressed, hilite, shadow, at, 0, sizes[i], 20);
            at += sizes[i];
        }
        picture += Band(false, hilite, shadow, at, 0, 200 - at, 20);
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
        gr_testing::Convert(picture + " +antialias " + files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") +
                            "' -crop 200x20+20+20 +repage -alpha off " + files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
        delete shell;
    }
}

// The double bands of the two-pixel frame styles, each rectangle list drawn in its order.
std::string DoubleBand(bool sunken, const FXHeader* header, int x, int y, int w, int h) {
    using gr_testing::FilledRectangle;
    const FXColor hilite = header->getHiliteColor();
    const FXColor shadow = header->getShadowColor();
    const FXColor border = header->getBorderColor();
    const FXColor base = header->getBaseColor();
    if (sunken) {
        return FilledRectangle(shadow, x, y, w - 1, 1) + FilledRectangle(shadow, x, y, 1, h - 1) +
               FilledRectangle(border, x + 1, y + 1, w - 3, 1) +
               FilledRectangle(border, x + 1, y + 1, 1, h - 3) +
               FilledRectangle(hilite, x, y + h - 1, w, 1) +
               FilledRectangle(hilite, x + w - 1, y, 1, h) +
               FilledRectangle(base, x + 1, y + h - 2, w - 2, 1) +
               FilledRectangle(base, x + w - 2, y + 1, 1, h - 2);
    }
    return FilledRectangle(hilite, x, y, w - 1, 1) + FilledRectangle(hilite, x, y, 1, h - 1) +
           FilledRectangle(base, x + 1, y + 1, w - 2, 1) +
           FilledRectangle(base, x + 1, y + 1, 1, h - 2) +
           FilledRectangle(shadow, x + 1, y + h - 2, w - 2, 1) +
           FilledRectangle(shadow, x + w - 2, y + 1, 1, h - 1) +
           FilledRectangle(border, x, y + h - 1, w, 1) +
           FilledRectangle(border, x + w - 1, y, 1, h);
}

// The test icon: left half red, right half blue, the top row green, so that a wrong channel
// order, a mirror or a flip shows; opaque, which the device still blends by its integer rule.
constexpr int kIconW = 16;
constexpr int kIconH = 12;

// The same icon as ImageMagick draws it.
void WriteIconPicture(const std::string& path) {
    gr_testing::Convert("-size " + std::to_string(kIconW) + "x" + std::to_string(kIconH) + " xc:'" +
                        gr_testing::MagickColor(kBlue) + "'" +
                        gr_testing::FilledRectangle(kRed, 0, 0, kIconW / 2, kIconH) +
                        gr_testing::FilledRectangle(kGreen, 0, 0, kIconW, 1) + " PNG24:" + path);
}

// Rows and columns of items without text in the single and the double look, a pressed button
// item sunken, and items with an icon where it fits (the content starts 2 pixels inside the
// border, centred across; an icon wider than the item's room is left out). A column gives its
// items the whole width and starts at 0 whatever its left padding.
TEST(FXHeaderPicture, BandsAcrossAndStackedWithIcons) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    struct Case {
        const char* name;
        uint32_t options;
        int32_t padleft, padtop, padbottom;
        std::vector<int> sizes;
        int32_t pressed;  // -1 for none
        bool icons;
        int w, h;
    };
    const Case cases[] = {
        {"double row",
         HEADER_BUTTON | FRAME_DOUBLE_RAISED,
         0,
         0,
         0,
         {50, 60, 40},
         -1,
         false,
         200,
         20},
        {"double row, middle pressed",
         HEADER_BUTTON | FRAME_DOUBLE_RAISED,
         4,
         0,
         0,
         {50, 60, 40},
         1,
         false,
         200,
         20},
        {"column", HEADER_VERTICAL | HEADER_BUTTON, 6, 0, 0, {30, 40, 25}, -1, false, 40, 150},
        {"column, first pressed",
         HEADER_VERTICAL | HEADER_BUTTON,
         0,
         0,
         0,
         {30, 40, 25},
         0,
         false,
         40,
         150},
        {"double column, last pressed",
         HEADER_VERTICAL | HEADER_BUTTON | FRAME_DOUBLE_SUNKEN,
         0,
         0,
         0,
         {30, 40, 25},
         2,
         false,
         40,
         150},
        {"icons in a row, one too narrow", FRAME_RAISED, 0, 1, 2, {40, 19, 30}, -1, true, 200, 20},
        {"icons in a double column",
         HEADER_VERTICAL | FRAME_DOUBLE_RAISED,
         0,
         2,
         1,
         {22, 30, 19},
         -1,
         true,
         40,
         150},
    };
    TestSupport::Sandbox icons;
    const std::string iconPicture = icons.File("icon.png");
    WriteIconPicture(iconPicture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        ASSERT_TRUE(PlainTheme(screen));
        GrSetCursor(nullptr);
        std::vector<uint32_t> pixels = HalvesIconPixels(kIconW, kIconH);
        FXIcon icon(&screen.app, reinterpret_cast<uint8_t*>(pixels.data()), 0, IMAGE_ALPHA, kIconW,
                    kIconH);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        auto* header = new FXHeader(shell, nullptr, 0, c.options, 0, 0, 0, 0, c.padleft, 0,
                                    c.padtop, c.padbottom);
        // Four colours apart from the back colour, so that every band of the double look shows.
        header->setBaseColor(0xFF6080A0);
        header->setBorderColor(0xFF201008);
        for (const int size : c.sizes) {
            header->appendItem(FXString(), c.icons ? &icon : nullptr, size);
        }
        shell->create();
        shell->show();
        header->position(20, 20, c.w, c.h);
        screen.Settle();
        const bool vertical = (c.options & HEADER_VERTICAL) != 0;
        const int start = vertical ? 0 : c.padleft;
        if (c.pressed >= 0) {
            const int middle = start + header->getItemOffset(c.pressed) + c.sizes[c.pressed] / 2;
            ASSERT_NO_FATAL_FAILURE(HoldDownOnItem(screen, header,
                                                   vertical ? 20 + c.w / 2 : 20 + middle,
                                                   vertical ? 20 + middle : 30, c.pressed));
        }
        screen.app.core()->refresh();
        screen.Settle();
        GrSetCursor(nullptr);

        const bool thick = (c.options & 0x4000) != 0;
        const int b = header->getBorderWidth();
        ASSERT_EQ(b, thick ? 2 : (c.options & FRAME_RAISED) != 0 ? 1 : 0);
        const FXColor back = header->getBackColor();
        const auto band = [&](bool sunken, int x, int y, int w, int h) {
            return thick ? DoubleBand(sunken, header, x, y, w, h)
                         : Band(sunken, header->getHiliteColor(), header->getShadowColor(), x, y, w,
                                h);
        };
        std::string picture = " -size " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                              " xc:'" + gr_testing::MagickColor(back) + "'";
        int at = start;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const int size = c.sizes[i];
            const int x = vertical ? 0 : at;
            const int y = vertical ? at : 0;
            const int w = vertical ? c.w : size;
            const int h = vertical ? size : c.h;
            if (c.icons && kIconW <= w - 2 * b - 4) {
                const int bandHeight = h - c.padtop - c.padbottom - 2 * b;
                picture += gr_testing::BlendByDeviceRule(
                    "'" + iconPicture + "'", x + b + 2,
                    y + b + c.padtop + (bandHeight - kIconH) / 2, kIconW, kIconH, "");
            }
            picture += band(static_cast<int32_t>(i) == c.pressed, x, y, w, h);
            at += size;
        }
        const int extent = vertical ? c.h : c.w;
        if (at < extent) {
            picture += vertical ? band(false, 0, at, c.w, extent - at)
                                : band(false, at, 0, extent - at, c.h);
        }
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
        gr_testing::Convert(picture + " +antialias " + files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") + "' -crop " + std::to_string(c.w) +
                            "x" + std::to_string(c.h) + "+20+20 +repage -alpha off " +
                            files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
        delete shell;
    }
}

// One horizontal header per caption, stacked on the screen, so that two captions can be
// compared as pictures.
struct CaptionScene {
    explicit CaptionScene(AppOnScreen& screen) : screen(screen) {
        EXPECT_TRUE(PlainTheme(screen));
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        shell->create();
        shell->show();
    }
    ~CaptionScene() { delete shell; }
    FXHeader* Add(const FXString& label, int32_t size, uint8_t arrow = 2) {
        auto* header = new FXHeader(shell, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1);
        header->appendItem(label, nullptr, size);
        header->setArrowDir(0, arrow);
        header->create();
        header->position(10, 10 + 22 * static_cast<int>(headers.size()), 150, 20);
        header->show();
        headers.push_back(header);
        return header;
    }
    void Show() {
        screen.app.core()->refresh();
        screen.Settle();
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
        rgb = screen.display.framebuffer.Rgb();
    }
    // The picture of the first `w` pixels of header i.
    std::string Crop(size_t i, int w) {
        const std::string name = files.File("crop" + std::to_string(i) + ".png");
        gr_testing::Convert("'" + files.File("screen.png") + "' -crop " + std::to_string(w) +
                            "x20+10+" + std::to_string(10 + 22 * i) + " +repage -alpha off " +
                            name);
        return name;
    }
    AppOnScreen& screen;
    FXShell* shell;
    std::vector<FXHeader*> headers;
    TestSupport::Sandbox files;
    std::vector<uint8_t> rgb;
};

// A caption too long for its item shows the longest prefix that leaves room for "...", then
// the dots, exactly as the shortened caption would be drawn whole; narrower still only the
// first character, and nothing when even that does not fit.
TEST(FXHeader, LongCaptionsEndInDots) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    CaptionScene scene(screen);
    const FXString label = S("Partitions and volumes");
    const FXFont* font = scene.Add(label, 120)->getFont();
    const int32_t dots = font->getTextWidth(S("..."));
    const auto width = [&](const char* text) { return font->getTextWidth(S(text)); };
    ASSERT_GT(width("Partitions and volumes"), 120 - 4);
    // The item's room for text is its size less 4 (no border here); the cut is picked by
    // widths alone, whatever the glyphs look like.
    const std::string full = "Partitions and volumes";
    std::string prefix = full;
    while (!prefix.empty() && width(prefix.c_str()) + dots > 120 - 4) {
        prefix.pop_back();
    }
    ASSERT_FALSE(prefix.empty());
    scene.Add(S((prefix + "...").c_str()), 120);
    // Too narrow for "P..." but wide enough for "P"; then too narrow for "P".
    const int32_t one = width("P");
    const int32_t narrow = one + 4;
    scene.Add(label, narrow);
    scene.Add(S("P"), narrow);
    scene.Add(label, one + 4 - 1);
    scene.Add(FXString(), one + 4 - 1);
    scene.Show();
    EXPECT_EQ(gr_testing::DifferentPixels(scene.Crop(0, 150), scene.Crop(1, 150)), 0);
    EXPECT_EQ(gr_testing::DifferentPixels(scene.Crop(2, 150), scene.Crop(3, 150)), 0);
    EXPECT_EQ(gr_testing::DifferentPixels(scene.Crop(4, 150), scene.Crop(5, 150)), 0);
    // The text is really there: the caption's pixels hold the text colour, and none of them lie
    // past the item's room.
    const FXColor text = Opaque(scene.headers[0]->getTextColor());
    int inked = 0;
    int rightmost = -1;
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 160; ++x) {
            if (PixelAt(scene.rgb, x, y) == text) {
                ++inked;
                rightmost = std::max(rightmost, x - 10);
            }
        }
    }
    EXPECT_GT(inked, 10);
    EXPECT_LT(rightmost, 120 - 2);
    EXPECT_GE(rightmost, 2 + width(prefix.c_str()));  // the dots' ink
}

// Sort arrows: a triangle of odd side (font height - 3), outlined, vertically centred, 8 pixels
// after the caption; up has its apex at the top and a hilite base, down its apex at the bottom
// and a shadow top side; the left edge is shadow, the right edge hilite. Without room, none.
TEST(FXHeader, SortArrows) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    CaptionScene scene(screen);
    FXHeader* up = scene.Add(FXString(), 60, 1);
    scene.Add(FXString(), 60, 0);
    FXHeader* after = scene.Add(S("Size"), 80, 1);
    const int32_t s = (up->getFont()->getFontHeight() - 3) | 1;
    ASSERT_GE(s, 5);
    scene.Add(FXString(), s + 4, 1);  // room s: the arrow needs more
    scene.Show();
    const FXColor hilite = Opaque(up->getHiliteColor());
    const FXColor shadow = Opaque(up->getShadowColor());
    const FXColor back = Opaque(up->getBackColor());
    // Band: padding 1 above and below, no border: top = 1 + (18 - s) / 2.
    const auto check = [&](size_t i, int left, bool pointsUp) {
        SCOPED_TRACE(i);
        const int x0 = 10 + left;
        const int y0 = 10 + 22 * static_cast<int>(i);
        const int top = y0 + 1 + (18 - s) / 2;
        const int bottom = top + s - 1;
        const int middle = x0 + s / 2;
        EXPECT_EQ(PixelAt(scene.rgb, middle, pointsUp ? top : bottom), hilite);
        EXPECT_EQ(PixelAt(scene.rgb, middle, pointsUp ? top - 1 : bottom + 1), back);
        const int flat = pointsUp ? bottom : top;
        EXPECT_EQ(PixelAt(scene.rgb, x0 - 1, flat), back);
        EXPECT_EQ(PixelAt(scene.rgb, x0 + s, flat), back);
        for (int x = x0 + 1; x < x0 + s - 1; ++x) {
            EXPECT_EQ(PixelAt(scene.rgb, x, flat), pointsUp ? hilite : shadow) << x;
        }
        // Halfway up the sides: the outline only, the inside left in the back colour.
        const int row = (top + bottom) / 2;
        int first = -1;
        int last = -1;
        for (int x = x0; x < x0 + s; ++x) {
            if (PixelAt(scene.rgb, x, row) != back) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        ASSERT_GE(first, 0);
        EXPECT_EQ(PixelAt(scene.rgb, first, row), shadow);
        EXPECT_EQ(PixelAt(scene.rgb, last, row), hilite);
        EXPECT_EQ(PixelAt(scene.rgb, (first + last) / 2, row), back);
    };
    check(0, 2, true);
    check(1, 2, false);
    check(2, 2 + after->getFont()->getTextWidth(S("Size")) + 8, true);
    for (int y = 10 + 66 + 1; y < 10 + 66 + 19; ++y) {
        for (int x = 11; x < 10 + s + 4 - 1; ++x) {
            EXPECT_EQ(PixelAt(scene.rgb, x, y), back) << x << "," << y;
        }
    }
}

// Across the axis a header is as big as its largest item's natural extent: the font (or the
// icon) plus paddings and borders for horizontal ones, label width + 4 plus borders for
// vertical ones; no items give 0 x 0.
TEST(FXHeader, ExtentAcrossTheAxis) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
    struct Case {
        uint32_t options;
        int32_t padtop, padbottom;
        const char* labels[2];
    };
    const Case cases[] = {
        {0, 0, 0, {"a", "Wide caption"}},
        {FRAME_RAISED, 2, 3, {"a", "Wide caption"}},
        {FRAME_DOUBLE_SUNKEN, 1, 0, {"", "x"}},
        {HEADER_VERTICAL, 4, 4, {"a", "Wide caption"}},
        {HEADER_VERTICAL | FRAME_DOUBLE_RAISED, 0, 0, {"Wide caption", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto* header =
            new FXHeader(shell, nullptr, 0, c.options, 0, 0, 0, 0, 0, 0, c.padtop, c.padbottom);
        const FXFont* font = header->getFont();
        EXPECT_EQ(header->getDefaultWidth(), 0);
        EXPECT_EQ(header->getDefaultHeight(), 0);
        header->appendItem(S(c.labels[0]), nullptr, 30);
        header->appendItem(S(c.labels[1]), nullptr, 25);
        const int32_t b = header->getBorderWidth();
        if ((c.options & HEADER_VERTICAL) != 0) {
            EXPECT_EQ(header->getDefaultWidth(), font->getTextWidth(S("Wide caption")) + 2 * b + 4);
            EXPECT_EQ(header->getDefaultHeight(), 55);
        } else {
            EXPECT_EQ(header->getDefaultWidth(), 55);
            EXPECT_EQ(header->getDefaultHeight(),
                      font->getFontHeight() + c.padtop + c.padbottom + 2 * b);
        }
        delete header;
    }
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
