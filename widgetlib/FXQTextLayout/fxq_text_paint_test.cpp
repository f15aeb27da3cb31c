// Pages painted into images of 16 and 32 bits and onto a window of the stand-in screen, against
// ImageMagick's pictures of the laid-out rectangles outside the text: nested and inherited block
// backgrounds, fixed blocks and the page image while the content scrolls, gradients, the
// selection as a negated region, shadow, underline and the hovered link by probes, transparent
// painting, and paginated painting on a recording device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_dump.h"
#include "graphics/context/testing/png_read.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_paint_device.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/gradient_picture.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

using Layout = FXQTextLayout;
using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr int32_t kW = 120;
constexpr int32_t kH = 80;
constexpr FXColor kCanvas = 0xFF405060u;  // what lies under the page
constexpr FXColor kPageBack = 0xFFE0D0C0u;
constexpr FXColor kInk = 0xFF000000u;

const Layout::Block* findId(const Layout::Block& block, int32_t id) {
    if (block.id == id && !(block.flags & Layout::kPlaceholder)) {
        return &block;
    }
    for (const Layout::Block& child : block.children) {
        if (const Layout::Block* found = findId(child, id)) {
            return found;
        }
    }
    return nullptr;
}

struct Picture {
    std::vector<uint8_t> rgb;  // kW x kH
    FXColor at(int32_t x, int32_t y) const {
        const size_t i = (static_cast<size_t>(y) * kW + x) * 3;
        return 0xFF000000u | rgb[i] | (rgb[i + 1] << 8) | (rgb[i + 2] << 16);
    }
};

Picture readBack(FXDC& dc) {
    Picture p;
    dc.setOrigin(0, 0);
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            const FXColor c = dc.readPixel(x, y);
            p.rgb.push_back(static_cast<uint8_t>(c & 0xFF));
            p.rgb.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
            p.rgb.push_back(static_cast<uint8_t>((c >> 16) & 0xFF));
        }
    }
    return p;
}

Picture fromPng(const std::string& path) {
    const gr_testing::RgbaPicture picture = gr_testing::ReadPng(path);
    Picture p;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        p.rgb.insert(p.rgb.end(), picture.rgba.begin() + i, picture.rgba.begin() + i + 3);
    }
    return p;
}

// Pixels covered by the text of the page (its visible runs' boxes), in window coordinates.
std::vector<bool> textMask(const Layout& page, int32_t sx, int32_t sy) {
    std::vector<bool> mask(static_cast<size_t>(kW) * kH, false);
    const FXString& text = page.flatText();
    for (const Layout::Line& line : page.lines()) {
        for (int32_t r = line.firstRun; r <= line.lastRun; ++r) {
            const Layout::Run& run = page.runs()[r];
            bool ink = false;
            for (int32_t i = run.start; i < run.end; ++i) {
                ink = ink || (text.at(i) > 0x20 && text.at(i) < 0xF800);
            }
            if (!ink) {
                continue;
            }
            for (int32_t y = line.bottom - line.height - 1; y < line.bottom + 2; ++y) {
                for (int32_t x = run.x - 1; x < run.x + run.advance + 2; ++x) {
                    const int32_t wx = x - sx, wy = y - sy;
                    if (wx >= 0 && wy >= 0 && wx < kW && wy < kH) {
                        mask[static_cast<size_t>(wy) * kW + wx] = true;
                    }
                }
            }
        }
    }
    return mask;
}

// The largest channel difference outside the mask, both pictures cut to the screen's bits.
int maxDifference(const Picture& a, const Picture& b, int depth,
                  const std::vector<bool>* mask = nullptr) {
    if (a.rgb.size() != b.rgb.size()) {
        return 1000;
    }
    int worst = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        if (mask != nullptr && (*mask)[i / 3]) {
            continue;
        }
        int shift = 0;
        if (depth == 16) {
            shift = (i % 3 == 1) ? 2 : 3;
        }
        worst = std::max(worst, std::abs((a.rgb[i] >> shift) - (b.rgb[i] >> shift)));
    }
    return worst;
}

class PaintPage : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("convert");
        screen = std::make_unique<AppOnScreen>(FramebufferMode::Standard(GetParam(), 200, 160));
        // The page draws with the application's fonts, which a widget would have created.
        for (uint32_t i = 0; i < 3; ++i) {
            if (auto* font = reinterpret_cast<FXFont*>(screen->app.getFont(i).value())) {
                font->create();
            }
        }
    }

    std::unique_ptr<Layout> page(const std::string& markup, int32_t width = kW) {
        auto layout = std::make_unique<Layout>(nullptr, 0, &screen->app);
        layout->setBackColor(FXResourceRef(kPageBack));
        layout->setTextColor(FXResourceRef(kInk));
        layout->setText(utf16(markup));
        layout->create();
        layout->layout(width, kH);
        layout->setViewRect(0, 0, kW, kH);
        return layout;
    }

    // Paints the window of the page scrolled by (sx, sy) the way a view does: the origin moved
    // back by the scroll, the dirty rectangle in layout coordinates.
    Picture paint(Layout& layout, int32_t sx = 0, int32_t sy = 0, bool transparent = false,
                  bool onWindow = false) {
        layout.setScrollOffset(sx, sy);
        FXImage canvas(&screen->app, nullptr, 0, kW, kH);
        FXPaintDevice* dc = nullptr;
        if (onWindow) {
            if (window == nullptr) {
                window = screen->Child(0, 0, kW, kH);
            }
            dc = FXPaintDevice::beginWindow(window);
        } else {
            canvas.create();
            dc = FXPaintDevice::beginDrawable(&canvas);
        }
        dc->setForeground(kCanvas);
        dc->fillRectangle(0, 0, kW, kH);
        dc->setOrigin(-sx, -sy);
        layout.paint(*dc, Layout::PageRect{sx, sy, kW, kH}, transparent, 0);
        Picture got = readBack(*dc);
        FXPaintDevice::endAndDelete(dc);
        return got;
    }

    std::string file(const std::string& name) const { return box.path() + "/" + name; }

    std::string canvas(FXColor color) const {
        return "-size " + std::to_string(kW) + "x" + std::to_string(kH) + " xc:'" +
               gr_testing::MagickColor(color) + "' +antialias";
    }

    Picture convert(const std::string& arguments, const std::string& name) {
        gr_testing::Convert(arguments + " PNG24:" + file(name));
        return fromPng(file(name));
    }

    void save(const Picture& p, const std::string& name) const {
        gr_testing::WriteRgbPng(file(name), kW, kH, p.rgb);
    }

    std::unique_ptr<AppOnScreen> screen;
    FXWindow* window = nullptr;
    TestSupport::Sandbox box;
};

struct Fill {
    int32_t id;
    FXColor color;
};

TEST_P(PaintPage, BlockBackgroundsEqualTheirRectanglesDrawnByConvert) {
    struct Case {
        const char* name;
        const char* markup;
        std::vector<Fill> fills;  // in painting order, parents first
    } cases[] = {
        {"nested",
         "<table bgcolor=#00a000 width=100%><tr><td bgcolor=#c00000>x</td><td>y</td></tr>"
         "</table>",
         {{1, kPageBack}, {2, 0xFF00A000u}, {3, 0xFF00A000u}, {4, 0xFF0000C0u}, {5, 0xFF00A000u}}},
        {"table_in_cell",
         "<p>top</p><table bgcolor=#0000b0 width=100%><tr><td>a"
         "<table bgcolor=#f0f000><tr><td>b</td><td bgcolor=#ffffff>c</td></tr></table>"
         "</td></tr></table>",
         {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Layout> layout = page(c.markup);
        if (c.fills.empty()) {
            // Ids of the second case: 2 paragraph, 3 table, 4 row, 5 cell, 6 table, 7 row,
            // 8 and 9 cells.
            c.fills = {{1, kPageBack},   {3, 0xFFB00000u}, {4, 0xFFB00000u}, {5, 0xFFB00000u},
                       {6, 0xFF00F0F0u}, {7, 0xFF00F0F0u}, {8, 0xFF00F0F0u}, {9, 0xFFFFFFFFu}};
        }
        std::string draw = canvas(kPageBack);
        for (const Fill& f : c.fills) {
            const Layout::Block* b = findId(layout->root(), f.id);
            ASSERT_NE(b, nullptr) << f.id;
            draw += gr_testing::FilledRectangle(f.color, b->x, b->y, b->w, b->h);
        }
        const Picture expected = convert(draw, std::string(c.name) + ".png");
        const Picture got = paint(*layout);
        const std::vector<bool> mask = textMask(*layout, 0, 0);
        EXPECT_EQ(maxDifference(got, expected, GetParam(), &mask), 0);
        // The same through an off-screen image on a window of the screen.
        EXPECT_EQ(maxDifference(paint(*layout, 0, 0, false, true), got, GetParam()), 0);
    }
}

TEST_P(PaintPage, PageImageAndFixedBlockStayInPlaceWhileTheContentScrolls) {
    const std::string png = file("mark.png");
    gr_testing::Convert("-size 16x10 gradient:'#ff0000'-'#0000ff' -alpha off PNG24:" + png);
    std::vector<uint8_t> data;
    {
        FILE* in = fopen(png.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        int ch = 0;
        while ((ch = fgetc(in)) != EOF) {
            data.push_back(static_cast<uint8_t>(ch));
        }
        fclose(in);
    }
    FXPNGIcon icon(&screen->app, data.data(), static_cast<uint32_t>(data.size()), 0xFF000000u, 0, 1,
                   1);
    // The fixed table first, and after two paragraphs that scroll under it.
    for (int before : {0, 2}) {
        SCOPED_TRACE(before);
        std::string markup;
        for (int i = 0; i < before; ++i) {
            markup += "<p>line</p>";
        }
        markup += "<table constant_y=1 bgcolor=#00c000 width=100%><tr><td>fixed</td></tr></table>";
        for (int i = 0; i < 12; ++i) {
            markup += "<p>line</p>";
        }
        std::unique_ptr<Layout> layout = page(markup);
        layout->setBackgroundImage(&icon);
        layout->setViewRect(0, 0, kW, kH);
        const Layout::Block& table = *std::next(layout->root().children.begin(), before);
        ASSERT_GT(layout->getContentHeight(), kH + 40) << dumpRects(*layout) << dumpLines(*layout);
        for (int32_t scroll : {0, 7, 40}) {
            SCOPED_TRACE(scroll);
            const Picture got = paint(*layout, 0, scroll);
            const std::string draw =
                canvas(kPageBack) +
                gr_testing::FilledRectangle(0xFF00C000u, table.x, table.y, table.w, table.h) +
                gr_testing::BlendByDeviceRule("'" + png + "'", kW - 16, kH - 10, 16, 10,
                                              gr_testing::QuantiseToScreen(GetParam()));
            const Picture expected = convert(draw, "scrolled.png");
            // Text that scrolled under the fixed table is hidden by it; outside the table the
            // text boxes are left out of the comparison.
            std::vector<bool> mask = textMask(*layout, 0, scroll);
            for (int32_t y = table.y; y < table.y + table.h; ++y) {
                for (int32_t x = 0; x < kW; ++x) {
                    mask[static_cast<size_t>(y) * kW + x] = false;
                }
            }
            for (int32_t y = table.y; y < table.y + table.h; ++y) {
                for (int32_t x = 0; x < 40; ++x) {
                    mask[static_cast<size_t>(y) * kW + x] = true;  // the fixed table's own text
                }
            }
            // The 16-bit screen spreads the picture's rounding into its neighbours by one level.
            EXPECT_LE(maxDifference(got, expected, GetParam(), &mask), GetParam() == 16 ? 1 : 0);
        }
        FXPoint origin;
        ASSERT_TRUE(layout->getBackgroundOrigin(origin));
        EXPECT_EQ(origin.x, kW - 16);
        EXPECT_EQ(origin.y, kH - 10);
    }
}

TEST_P(PaintPage, GradientsLieWithinTwoLevelsOfConvertsAndRunOnUnderNestedBlocks) {
    struct Case {
        const char* name;
        const char* attributes;
        const char* rotate;
    } cases[] = {{"horizontal", " gradient=horizontal", " -rotate -90"},
                 {"vertical", " gradient=vertical", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string open = std::string("<table bgcolor=#ff0000 bgcolor-gradient-2=#0000ff") +
                                 c.attributes + " width=100% cellspacing=0>";
        std::unique_ptr<Layout> plain =
            page(open + "<tr><td>g<br/>g<br/>g<br/>g<br/></td></tr></table>");
        std::unique_ptr<Layout> nested =
            page(open +
                 "<tr><td>g<br/><table width=50% cellspacing=0><tr><td>g<br/>g</td>"
                 "</tr></table>g<br/></td></tr></table>");
        const Layout::Block& t = plain->root().children.front();
        ASSERT_GT(t.w, 0);
        ASSERT_GT(t.h, 0);
        const bool vertical = std::string(c.name) == "vertical";
        // The fill's bands, drawn by convert: within two levels of its plain gradient.
        const std::string draw =
            canvas(kPageBack) + bandedGradient("#ff0000", "#0000ff", t.w, t.h, vertical) +
            " -geometry +" + std::to_string(t.x) + "+" + std::to_string(t.y) + " -composite";
        const std::string size = vertical ? std::to_string(t.w) + "x" + std::to_string(t.h)
                                          : std::to_string(t.h) + "x" + std::to_string(t.w);
        const Picture smooth =
            convert(canvas(kPageBack) + " \\( -size " + size + " gradient:'#ff0000'-'#0000ff'" +
                        c.rotate + " \\) -geometry +" + std::to_string(t.x) + "+" +
                        std::to_string(t.y) + " -composite",
                    "smooth.png");
        const Picture expected = convert(draw, std::string(c.name) + ".png");
        const Picture got = paint(*plain);
        std::vector<bool> mask = textMask(*plain, 0, 0);
        // Two levels of 8 bits (the fill truncates where convert rounds); on the 16-bit screen
        // one of its own.
        EXPECT_LE(maxDifference(got, expected, GetParam(), &mask), GetParam() == 16 ? 1 : 2);
        EXPECT_LE(maxDifference(got, smooth, GetParam(), &mask), 255 / std::min(t.h, t.w) + 2);
        // Under the nested table the gradient goes on as if it were not there (the 16-bit
        // screen spreads each fill's rounding by itself: one of its levels).
        const std::vector<bool> nestedMask = textMask(*nested, 0, 0);
        for (size_t i = 0; i < mask.size(); ++i) {
            mask[i] = mask[i] || nestedMask[i];
        }
        EXPECT_LE(maxDifference(paint(*nested), got, GetParam(), &mask), GetParam() == 16 ? 1 : 0);
    }
}

TEST_P(PaintPage, SelectionIsTheUnselectedPictureNegatedFromTheCharacterEdges) {
    std::unique_ptr<Layout> layout = page("<p>alpha beta gamma</p><p>second line here</p>");
    const Picture before = paint(*layout);
    save(before, "before.png");
    struct Case {
        int32_t from, to;
    } cases[] = {{2, 4}, {3, 13}, {8, 25}};
    FXFont* font = layout->defaultFont();
    const FXString& text = layout->flatText();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        layout->setSelection(c.from, c.to);
        const Picture got = paint(*layout);
        std::string draw = "before.png";
        draw = "'" + file("before.png") + "'";
        // One region per line the selection touches, from the exact character edges.
        for (const Layout::Line& line : layout->lines()) {
            int32_t left = -1, right = -1;
            for (int32_t r = line.firstRun; r <= line.lastRun; ++r) {
                const Layout::Run& run = layout->runs()[r];
                const int32_t a = std::max(run.start, c.from), b = std::min(run.end, c.to);
                if (a >= b || (run.flags & Layout::Run::kObject)) {
                    continue;
                }
                int32_t x = 0, y = 0;
                ASSERT_TRUE(layout->getPositionOfIndex(run.start, x, y, 0));
                const int32_t l = x + font->getTextWidth(text.text() + run.start, a - run.start);
                const int32_t rr =
                    b >= run.end ? x + run.inkWidth
                                 : x + font->getTextWidth(text.text() + run.start, b - run.start);
                left = left < 0 ? l : left;
                right = std::max(right, rr);
            }
            if (left >= 0 && right > left) {
                draw += " -region " + std::to_string(right - left) + "x" +
                        std::to_string(line.height) + "+" + std::to_string(left) + "+" +
                        std::to_string(line.bottom - line.height) + " -negate +region";
            }
        }
        const Picture expected = convert(draw, "selected.png");
        EXPECT_EQ(maxDifference(got, expected, GetParam()), 0);
    }
}

// The number of pixels of a colour in a rectangle.
int count(const Picture& p, FXColor color, int32_t x, int32_t y, int32_t w, int32_t h, int depth) {
    int n = 0;
    Picture one;
    for (int32_t j = y; j < y + h && j < kH; ++j) {
        for (int32_t i = x; i < x + w && i < kW; ++i) {
            const FXColor c = p.at(i, j);
            bool same = true;
            for (int shift = 0; shift < 24; shift += 8) {
                const int cut = depth == 16 ? (shift == 8 ? 2 : 3) : 0;
                same = same && (((c >> shift) & 0xFF) >> cut) == (((color >> shift) & 0xFF) >> cut);
            }
            n += same ? 1 : 0;
        }
    }
    return n;
}

TEST_P(PaintPage, ShadowUnderlineAndHoverByProbes) {
    std::unique_ptr<Layout> layout = page(
        "<p><u>under</u> <shadow>shade</shadow></p>"
        "<table width=100%><tr><td><a verb='go' font-color-hover=#00c0ff><p>link</p></a>"
        "</td></tr></table>");
    const Picture got = paint(*layout);
    const Layout::Line& first = layout->lines().front();
    const int32_t baseline = first.bottom - first.height + first.baseline;
    const Layout::Run& under = layout->runs()[first.firstRun];
    // The underline: one pixel below the baseline over the text's width.
    EXPECT_EQ(count(got, kInk, under.x, baseline + 1, under.inkWidth, 1, GetParam()),
              under.inkWidth);
    // The shadow: two thirds of the page's back colour, right and below the glyphs.
    FXColor shadow = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        shadow |= ((((kPageBack >> shift) & 0xFF) / 3) * 2) << shift;
    }
    const Layout::Run* shade = nullptr;
    for (const Layout::Run& run : layout->runs()) {
        if (utf8(FXString(layout->flatText().text() + run.start, run.end - run.start)) == "shade") {
            shade = &run;
        }
    }
    ASSERT_NE(shade, nullptr);
    EXPECT_GT(count(got, shadow, shade->x, first.bottom - first.height, shade->advance + 1,
                    first.height + 1, GetParam()),
              0);
    EXPECT_EQ(count(got, shadow, 0, 0, shade->x, kH, GetParam()), 0);
    // The link in its hover colour while the pointer is over it, and not after.
    const Layout::Block* cell = findId(layout->root(), 6);
    ASSERT_NE(cell, nullptr);
    const FXColor hover = 0xFFFFC000u;
    EXPECT_EQ(count(got, hover, 0, 0, kW, kH, GetParam()), 0);
    ASSERT_TRUE(layout->hover(cell->x + 4, cell->y + 4));
    EXPECT_GT(count(paint(*layout), hover, cell->x, cell->y, cell->w, cell->h, GetParam()), 0);
    layout->hover(-1, 0);
    EXPECT_EQ(count(paint(*layout), hover, 0, 0, kW, kH, GetParam()), 0);
}

TEST_P(PaintPage, TransparentPagePaintsOnlyWhatItCovers) {
    std::unique_ptr<Layout> layout = page("<p>ab</p>", kW);
    layout->layout(kW, 0);
    const Layout::Block& root = layout->root();
    ASSERT_LT(root.h, kH);
    const std::vector<bool> mask = textMask(*layout, 0, 0);
    // Transparent: the canvas everywhere but under the glyphs.
    EXPECT_EQ(maxDifference(paint(*layout, 0, 0, true), convert(canvas(kCanvas), "t.png"),
                            GetParam(), &mask),
              0);
    // Opaque: the page's back colour over the whole dirty rectangle.
    EXPECT_EQ(maxDifference(paint(*layout, 0, 0, false), convert(canvas(kPageBack), "o.png"),
                            GetParam(), &mask),
              0);
}

// The start page's footer in small: a tiled stripe and a gradient band along the bottom of the
// page, where the page image sits in the view's corner. The bands run on over the page image to
// the page's right edge; the plain page colour above them leaves the page image showing, and a
// cell's own picture in the band lies over the band's gradient.
TEST_P(PaintPage, BandsRunOnOverThePageImage) {
    const std::string mark = file("corner.png");
    gr_testing::Convert("-size 40x30 xc:'#ff00ff' -alpha off PNG24:" + mark);
    const std::string data = TestSupport::ReadFile(mark);
    FXPNGIcon icon(&screen->app, reinterpret_cast<const uint8_t*>(data.data()),
                   static_cast<uint32_t>(data.size()), 0xFF000000u, 0, 1, 1);
    // The stripe's picture is found by name in the working directory, as pages find theirs. Each
    // depth's run has a name of its own: the runs may go side by side in one directory.
    const std::string stripe = "footer_stripe_" + std::to_string(GetParam()) + ".png";
    gr_testing::Convert("-size 8x4 xc:'#2040a0' -alpha off PNG24:" + stripe);
    std::unique_ptr<Layout> layout = page(
        "<table width=100% height=100% cellspacing=0px cellpadding=0px>"
        "<tr height=100%><td>a</td></tr>"
        "<tr><td height=4px><backimage src=" +
        stripe +
        " bgimage-style=tile/></td></tr>"
        "<tr><td><table width=100% bgcolor-gradient-1=#00c000 bgcolor-gradient-2=#0000c0 "
        "gradient=vertical cellspacing=0px><tr><td>x</td><td width=10px>"
        "<backimage src=" +
        stripe +
        " bgimage-style=tile/></td></tr></table></td></tr>"
        "</table>");
    ::unlink(stripe.c_str());
    layout->setBackgroundImage(&icon);
    layout->setViewRect(0, 0, kW, kH);
    const Layout::PageRect corner = layout->pageImageRect();
    ASSERT_EQ(corner.x, kW - 40);
    ASSERT_EQ(corner.y, kH - 30);
    // Rows: the body, the stripe and the band, the last two within the corner's height.
    const Layout::Block& table = layout->root().children.front();
    ASSERT_EQ(table.children.size(), 3u);
    const Layout::Block& stripeRow = *std::next(table.children.begin());
    const Layout::Block& bandRow = table.children.back();
    ASSERT_EQ(stripeRow.h, 4);
    ASSERT_GE(stripeRow.y, corner.y);
    ASSERT_EQ(bandRow.y + bandRow.h, kH);
    // The band row's cell holds the band table: its row's last cell has the picture.
    const Layout::Block& bandTable = bandRow.children.front().children.front();
    ASSERT_FALSE(bandTable.children.empty());
    const Layout::Block& pictureCell = bandTable.children.front().children.back();
    ASSERT_TRUE(pictureCell.backImage);
    ASSERT_EQ(pictureCell.x + pictureCell.w, kW);
    const int32_t bandEnd = pictureCell.x;
    ASSERT_GT(bandEnd, corner.x + 10);
    const Picture got = paint(*layout);
    // Pictures blend one level under their colours; the 16-bit screen keeps 5 or 6 bits.
    const int level = GetParam() == 16 ? 8 : 1;
    const auto near = [&](FXColor a, FXColor b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                         static_cast<int>((b >> shift) & 0xFF)) > level) {
                return false;
            }
        }
        return true;
    };
    // Every row of both bands has, under the page image, the colours it has left of it; the
    // cell with the picture shows the picture.
    const FXColor stripeColor = 0xFFA04020u;
    int32_t differing = 0;
    std::string first;
    for (int32_t y = stripeRow.y; y < kH; ++y) {
        for (int32_t x = corner.x; x < kW; ++x) {
            const bool band = y < stripeRow.y + stripeRow.h || x < bandEnd;
            if (!near(got.at(x, y), band ? got.at(corner.x - 20, y) : stripeColor) &&
                differing++ == 0) {
                first = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first at " << first;
    EXPECT_TRUE(near(got.at(kW - 3, stripeRow.y), stripeColor));
    // Above the bands the page image shows.
    EXPECT_TRUE(near(got.at(kW - 3, corner.y + 1), 0xFFFF00FFu));
}

// A device over an image that records the page calls and the white fills.
class RecordingDevice : public FXPaintDevice {
public:
    explicit RecordingDevice(FXImage* image) : FXPaintDevice(image, false) {}
    void beginPage() override { log += "begin "; }
    void endPage() override { log += "end "; }
    void fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override {
        if (getForeground() == 0xFFFFFFFFu) {
            log += "white " + std::to_string(x) + "," + std::to_string(y) + "," +
                   std::to_string(w) + "," + std::to_string(h) + " ";
        }
        FXPaintDevice::fillRectangle(x, y, w, h);
    }
    std::string log;
};

TEST_P(PaintPage, PageTwoAndAHalfPagesHighGivesThreePages) {
    std::string markup;
    for (int i = 0; i < 10; ++i) {
        markup += "line " + std::to_string(i) + "<br/>";
    }
    std::unique_ptr<Layout> layout = page(markup, 90);
    const std::string before = dumpRects(*layout) + dumpLines(*layout);
    const int32_t pageH = (layout->getContentHeight() * 2 + 4) / 5;  // 2.5 pages
    ASSERT_GT(pageH, 0);
    FXImage target(&screen->app, nullptr, 0, kW, pageH);
    target.create();
    RecordingDevice device(&target);
    ASSERT_TRUE(device.begin(FXRectangle{}));
    layout->paintPages(device);
    device.end();
    const std::string w = std::to_string(kW) + "," + std::to_string(pageH);
    EXPECT_EQ(device.log, "white 0,0," + w + " end begin white 0," + std::to_string(pageH) + "," +
                              w + " end begin white 0," + std::to_string(2 * pageH) + "," + w +
                              " ");
    EXPECT_EQ(dumpRects(*layout) + dumpLines(*layout), before);
    EXPECT_EQ(layout->getContentWidth() <= 90, true);
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintPage, ::testing::Values(16, 32));

}  // namespace CORVALEN_UNIT
}  // namespace
