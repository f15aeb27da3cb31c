// Primitives on a screen: pictures, lines and icons painted into images of 16 and 32 bits against
// ImageMagick's pictures (blended by the paint device's own integer rule), icons of disabled
// elements drawn sunken, and embedded controls placed, created, destroyed and clicked.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/window/fx_paint_device.h"
#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/gradient_picture.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr int32_t kW = 40;
constexpr int32_t kH = 24;
constexpr FXColor kBack = 0xFF302010u;  // red in the low byte

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The canvas's pixels as RGB bytes.
std::vector<uint8_t> pixelsOf(FXPaintDevice* dc) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            const FXColor c = dc->readPixel(x, y);
            out.push_back(static_cast<uint8_t>(c & 0xFF));
            out.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
            out.push_back(static_cast<uint8_t>((c >> 16) & 0xFF));
        }
    }
    return out;
}

std::vector<uint8_t> pngPixels(const std::string& path) {
    const gr_testing::RgbaPicture picture = gr_testing::ReadPng(path);
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        out.insert(out.end(), picture.rgba.begin() + i, picture.rgba.begin() + i + 3);
    }
    return out;
}

// The largest difference of one channel, after both are cut to the screen's bits per channel.
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int depth) {
    if (a.size() != b.size()) {
        return 1000;
    }
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int shift = 0;
        if (depth == 16) {
            shift = (i % 3 == 1) ? 2 : 3;
        }
        worst = std::max(worst, std::abs((a[i] >> shift) - (b[i] >> shift)));
    }
    return worst;
}

class ScreenPage : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("convert");
        screen = std::make_unique<AppOnScreen>(FramebufferMode::Standard(GetParam(), 160, 120));
    }

    // Paints into a fresh canvas of the background colour and answers its pixels.
    template <typename Paint>
    std::vector<uint8_t> painted(const Paint& paint) {
        FXImage canvas(&screen->app, nullptr, 0, kW, kH);
        canvas.create();
        FXPaintDevice* dc = FXPaintDevice::beginDrawable(&canvas);
        dc->setForeground(kBack);
        dc->fillRectangle(0, 0, kW, kH);
        paint(*dc);
        std::vector<uint8_t> pixels = pixelsOf(dc);
        FXPaintDevice::endAndDelete(dc);
        return pixels;
    }

    // The same on a window of the screen.
    template <typename Paint>
    std::vector<uint8_t> paintedOnWindow(const Paint& paint) {
        if (window == nullptr) {
            window = screen->Child(0, 0, kW, kH);
        }
        FXPaintDevice* dc = FXPaintDevice::beginWindow(window);
        dc->setForeground(kBack);
        dc->fillRectangle(0, 0, kW, kH);
        paint(*dc);
        std::vector<uint8_t> pixels = pixelsOf(dc);
        FXPaintDevice::endAndDelete(dc);
        return pixels;
    }

    // A picture decoded from a PNG file as pages decode theirs (the icon keeps its own pixels).
    std::unique_ptr<FXPNGIcon> loadIcon(const std::string& path, uint32_t options) {
        std::vector<uint8_t> data = fileBytes(path);
        return std::make_unique<FXPNGIcon>(&screen->app, data.data(),
                                           static_cast<uint32_t>(data.size()), 0xFF000000u, options,
                                           1, 1);
    }

    std::string background() const { return gr_testing::MagickColor(kBack & 0xFFFFFF); }

    std::unique_ptr<AppOnScreen> screen;
    FXWindow* window = nullptr;
    TestSupport::Sandbox box;
};

TEST_P(ScreenPage, ImagePrimitiveEqualsItsPngComposited) {
    struct Case {
        const char* name;
        const char* make;   // convert arguments that write the picture
        bool onLevels;      // the blended colours lie on the 16-bit screen's levels
        int overTolerance;  // levels off convert's own -compose over
    } cases[] = {
        // Pages load every picture with the alpha option, so even a fully opaque one is blended:
        // the device's rule gives colour x 255 / 256, one level under convert's copy.
        {"opaque", "-size 12x8 gradient:#ff0000-#0000ff -alpha off PNG24:", false, 1},
        {"alpha", "-size 12x8 gradient:#ff000080-#00ff00ff PNG32:", false, 2},
        // Colours whose blend (opaque: colour - 1; half alpha over the background: colour / 2 +
        // background x 127 / 256) falls on a 5-6-5 level, so the 16-bit screen's error diffusion
        // has nothing to spread.
        {"opaque_on_levels",
         "-size 4x8 xc:'#F94189' xc:'#0911C1' xc:'#81E139' +append -alpha off PNG24:", true, 1},
        {"alpha_on_levels", "-size 4x8 xc:'#F2429280' xc:none xc:'#0911C1' +append PNG32:", true,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = box.path() + "/" + c.name + ".png";
        gr_testing::Convert(std::string(c.make) + png);
        const std::unique_ptr<FXPNGIcon> icon = loadIcon(png, 24u);
        FixedFontLayout layout(&screen->app, 6);
        Image item(&layout, icon.get());
        EXPECT_EQ(item.getWidth(), 12);
        EXPECT_EQ(item.getHeight(), 8);
        item.create();
        const auto got = painted([&](FXDC& dc) { item.paint(dc, 5, 7, Icon::kDrawEnabled); });
        const std::string canvas =
            "-size " + std::to_string(kW) + "x" + std::to_string(kH) + " xc:" + background();
        // Every pixel equals the picture blended by the device's integer rule. The 16-bit
        // screen diffuses each pixel's rounding error into its neighbours, which moves a pixel
        // by at most one of its levels where the colours lie between them.
        const std::string expected = box.path() + "/expected.png";
        gr_testing::Convert(
            canvas +
            gr_testing::BlendByDeviceRule("'" + png + "'", 5, 7, 12, 8,
                                          gr_testing::QuantiseToScreen(GetParam())) +
            " PNG24:" + expected);
        const bool exact = GetParam() == 32 || c.onLevels;
        EXPECT_LE(maxDifference(got, pngPixels(expected), GetParam()), exact ? 0 : 1);
        // And lies within the rounding of convert's own composition.
        const std::string over = box.path() + "/over.png";
        gr_testing::Convert(canvas + " " + png + " -geometry +5+7 -composite PNG24:" + over);
        EXPECT_LE(maxDifference(got, pngPixels(over), GetParam()), c.overTolerance);
    }
}

TEST_P(ScreenPage, LinesEqualConvertDrawings) {
    FixedFontLayout layout(&screen->app, 6);
    const FXColor red = 0xFF0000E0u;   // #E00000
    const FXColor blue = 0xFFC00000u;  // #0000C0
    // Plain: a filled rectangle of the thickness.
    Line plain(&layout, Line::kPlain, 0, 3, 0, nullptr, red, 0);
    plain.place(4, 5, 30, 3);
    auto got = painted([&](FXDC& dc) { plain.paint(dc, 4, 5, 0); });
    std::string expected = box.path() + "/plain.png";
    gr_testing::Convert("-size 40x24 xc:" + background() +
                        " +antialias -fill '#E00000' -draw "
                        "'rectangle 4,5 33,7' PNG24:" +
                        expected);
    EXPECT_EQ(maxDifference(got, pngPixels(expected), GetParam()), 0);
    // Sunken: the upper line in the second colour, the lower one in the first.
    Line sunken(&layout, Line::kSunken, 0, 2, 0, nullptr, red, blue);
    sunken.place(4, 10, 30, 2);
    got = painted([&](FXDC& dc) { sunken.paint(dc, 4, 10, 0); });
    expected = box.path() + "/sunken.png";
    gr_testing::Convert("-size 40x24 xc:" + background() +
                        " +antialias -stroke '#0000C0' "
                        "-draw 'line 4,10 34,10' -stroke '#E00000' -draw 'line 4,11 34,11' "
                        "PNG24:" +
                        expected);
    EXPECT_EQ(maxDifference(got, pngPixels(expected), GetParam()), 0);
}

TEST_P(ScreenPage, GradientLinesFollowTheBandsWithinTwoLevels) {
    FixedFontLayout layout(&screen->app, 6);
    const FXColor red = 0xFF0000E0u;   // #E00000
    const FXColor blue = 0xFFC00000u;  // #0000C0
    struct Case {
        const char* name;
        int32_t kind;
        std::string row;  // convert arguments of the 40 x 4 row
    } cases[] = {
        // From the foreground to the background colour, left to right.
        {"gradient", Line::kGradient, bandedGradient("#E00000", "#0000C0", kW, 4)},
        // The left half from the background to the foreground, the right half back.
        {"cycle", Line::kCycleGradient,
         bandedGradient("#0000C0", "#E00000", kW / 2, 4) +
             bandedGradient("#E00000", "#0000C0", kW / 2, 4) + " +append"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line(&layout, c.kind, 0, 4, 0, nullptr, red, 0);
        line.place(0, 0, kW, 4);
        const auto got = painted([&](FXDC& dc) {
            dc.setBackground(blue);
            line.paint(dc, 0, 0, 0);
        });
        const std::string expected = box.path() + "/" + c.name + ".png";
        gr_testing::Convert(c.row + " -background '" + background() +
                            "' -extent 40x24 PNG24:" + expected);
        // Two levels of 8 bits; on the 16-bit screen one of its own (the fill truncates where
        // convert rounds, which may cross one of the screen's steps).
        EXPECT_LE(maxDifference(got, pngPixels(expected), GetParam()), GetParam() == 16 ? 1 : 2);
    }
}

// A device that notes which icon drawing each call asks for.
class IconProbe : public FXPaintDevice {
public:
    using FXPaintDevice::FXPaintDevice;
    void drawIcon(const FXIcon* icon, int32_t x, int32_t y) override {
        calls.push_back({'P', icon});
        FXPaintDevice::drawIcon(icon, x, y);
    }
    void drawIconShaded(const FXIcon* icon, int32_t x, int32_t y) override {
        calls.push_back({'H', icon});
        FXPaintDevice::drawIconShaded(icon, x, y);
    }
    void drawIconSunken(const FXIcon* icon, int32_t x, int32_t y) override {
        calls.push_back({'S', icon});
        FXPaintDevice::drawIconSunken(icon, x, y);
    }
    std::vector<std::pair<char, const FXIcon*>> calls;
};

TEST_P(ScreenPage, IconOfADisabledElementIsDrawnSunkenWithItsOverlay) {
    const std::string main = box.path() + "/main.png";
    const std::string over = box.path() + "/over.png";
    // Strips of three frames (normal, shaded, sunken), 8 x 8 each.
    gr_testing::Convert("-size 8x24 xc:'#20C040' PNG32:" + main);
    gr_testing::Convert("-size 8x24 xc:'#F0F000' PNG32:" + over);
    const std::unique_ptr<FXPNGIcon> mainIcon = loadIcon(main, 536u);
    const std::unique_ptr<FXPNGIcon> overIcon = loadIcon(over, 536u);
    FixedFontLayout layout(&screen->app, 6);
    Icon item(&layout, mainIcon.get(), overIcon.get());
    EXPECT_EQ(item.getWidth(), 8);
    EXPECT_EQ(item.getHeight(), 8);
    item.create();
    FXQTextLayout::Block disabledElement;
    disabledElement.flags = FXQTextLayout::kDisabled;
    struct Case {
        const char* name;
        bool enabled;
        bool elementDisabled;
        uint32_t drawFlags;
        char drawing;
        bool grayed;
    } cases[] = {
        {"plain", true, false, Icon::kDrawEnabled, 'P', false},
        {"disabled primitive", false, false, Icon::kDrawEnabled, 'S', false},
        {"disabled element", true, true, Icon::kDrawEnabled, 'S', false},
        {"sunken flag", true, false, Icon::kDrawEnabled | Icon::kDrawSunken, 'S', false},
        {"shaded flag wins", false, true, Icon::kDrawEnabled | Icon::kDrawShaded, 'H', false},
        {"drawn disabled", true, false, 0, 'P', true},
    };
    FXImage canvas(&screen->app, nullptr, 0, kW, kH);
    canvas.create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item.setEnabled(c.enabled);
        item.block = c.elementDisabled ? &disabledElement : nullptr;
        IconProbe probe(&canvas, false);
        ASSERT_TRUE(probe.begin(FXRectangle{}));
        item.paint(probe, 3, 3, c.drawFlags);
        probe.end();
        const std::vector<std::pair<char, const FXIcon*>> expected = {{c.drawing, mainIcon.get()},
                                                                      {c.drawing, overIcon.get()}};
        EXPECT_EQ(probe.calls, expected);
        // The grayed option follows the call's enabled flag, on the overlay as well.
        EXPECT_EQ((mainIcon->getOptions() & GraphicObject::kGrayed) != 0, c.grayed);
        EXPECT_EQ((overIcon->getOptions() & GraphicObject::kGrayed) != 0, c.grayed);
    }
    item.block = nullptr;
}

TEST_P(ScreenPage, IconFramesAndOverlayArePaintedIntoAnImage) {
    const std::string main = box.path() + "/main.png";
    const std::string over = box.path() + "/over.png";
    // Strips of three 8 x 8 frames (normal, shaded, sunken): the main picture a colour per
    // frame, the overlay a square of a colour per frame on a see-through ground. Each colour
    // blends to one a level under it, on the 16-bit screen's levels as well.
    gr_testing::Convert("-size 8x8 xc:'#21C141' xc:'#C14121' xc:'#4121C1' -append PNG32:" + main);
    gr_testing::Convert(
        "+antialias \\( -size 8x8 xc:none -fill '#F1F101' -draw 'rectangle 2,2 5,5' "
        "\\) \\( -size 8x8 xc:none -fill '#01F1F1' -draw 'rectangle 1,2 4,6' \\) "
        "\\( -size 8x8 xc:none -fill '#F101F1' -draw 'rectangle 3,1 6,4' \\) "
        "-append PNG32:" +
        over);
    const std::unique_ptr<FXPNGIcon> mainIcon = loadIcon(main, 536u);
    const std::unique_ptr<FXPNGIcon> overIcon = loadIcon(over, 536u);
    FixedFontLayout layout(&screen->app, 6);
    Icon item(&layout, mainIcon.get(), overIcon.get());
    item.create();
    FXQTextLayout::Block disabledElement;
    disabledElement.flags = FXQTextLayout::kDisabled;
    struct Case {
        const char* name;
        uint32_t drawFlags;
        bool elementDisabled;
        int frame;
    } cases[] = {
        {"plain", Icon::kDrawEnabled, false, 0},
        {"shaded", Icon::kDrawEnabled | Icon::kDrawShaded, false, 1},
        {"sunken", Icon::kDrawEnabled | Icon::kDrawSunken, false, 2},
        {"disabled element", Icon::kDrawEnabled, true, 2},
    };
    const std::string quantise = gr_testing::QuantiseToScreen(GetParam());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item.block = c.elementDisabled ? &disabledElement : nullptr;
        const auto got = painted([&](FXDC& dc) { item.paint(dc, 3, 5, c.drawFlags); });
        const std::string crop = " -crop 8x8+0+" + std::to_string(8 * c.frame) + " +repage";
        const std::string expected = box.path() + "/icon.png";
        gr_testing::Convert(
            "-size " + std::to_string(kW) + "x" + std::to_string(kH) + " xc:" + background() +
            gr_testing::BlendByDeviceRule("'" + main + "'" + crop, 3, 5, 8, 8, quantise) +
            gr_testing::BlendByDeviceRule("'" + over + "'" + crop, 3, 5, 8, 8, quantise) +
            " PNG24:" + expected);
        EXPECT_EQ(maxDifference(got, pngPixels(expected), GetParam()), 0);
    }
    item.block = nullptr;
}

TEST_P(ScreenPage, SunkenIconOfOneFrameIsItsDarkShapeEtched) {
    // A light picture with a dark 4 x 4 square: drawn sunken, only the square shows, in the
    // shadow colour, over its copy one pixel right and down in the highlight colour.
    const std::string png = box.path() + "/etched.png";
    gr_testing::Convert(
        "+antialias -size 8x8 xc:'#F0F0F0' -fill '#102030' "
        "-draw 'rectangle 2,2 5,5' PNG32:" +
        png);
    const std::unique_ptr<FXPNGIcon> picture = loadIcon(png, 24u);
    FixedFontLayout layout(&screen->app, 6);
    Icon item(&layout, picture.get(), nullptr);
    item.create();
    FXQTextLayout::Block disabledElement;
    disabledElement.flags = FXQTextLayout::kDisabled;
    const std::string expected = box.path() + "/etched_expected.png";
    gr_testing::Convert("-size " + std::to_string(kW) + "x" + std::to_string(kH) +
                        " xc:" + background() + " +antialias -fill '" +
                        gr_testing::MagickColor(screen->app.getHiliteColor()) +
                        "' -draw 'rectangle 7,8 10,11' -fill '" +
                        gr_testing::MagickColor(screen->app.getShadowColor()) +
                        "' -draw 'rectangle 6,7 9,10' PNG24:" + expected);
    for (const bool elementDisabled : {false, true}) {
        SCOPED_TRACE(elementDisabled ? "disabled element" : "disabled primitive");
        item.setEnabled(elementDisabled);
        item.block = elementDisabled ? &disabledElement : nullptr;
        const auto got = painted([&](FXDC& dc) { item.paint(dc, 4, 5, Icon::kDrawEnabled); });
        EXPECT_EQ(maxDifference(got, pngPixels(expected), GetParam()), 0);
    }
    item.block = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenPage, ::testing::Values(16, 32));

TEST(FXQTextLayoutControls, CheckBoxStandsInItsLineAndClicksItsTarget) {
    AppOnScreen screen(FramebufferMode::Standard(32, 320, 200));
    ToolkitTesting::RecordingWindow* target = screen.Child(0, 0, 10, 10);
    target->answer = 0;
    FixedFontLayout page(&screen.app, 6, 12, 9, screen.root);
    page.setCommandTarget(target);
    page.setCommandId(77);
    page.create();
    page.setText(FXString(u"aaaa <control standard=checkbox title=Go verb=run/> bbbb"));
    ASSERT_EQ(page.primitives().size(), 1u);
    auto* control = dynamic_cast<Control*>(page.primitives().begin()->second);
    ASSERT_NE(control, nullptr);
    // Added to a created layout, it is created at once.
    ASSERT_NE(control->window, nullptr);
    EXPECT_TRUE(control->window->isCreated());
    EXPECT_TRUE(control->window->isWindowless());
    EXPECT_TRUE(control->isVisible());
    const int32_t w = control->window->getDefaultWidth();
    const int32_t h = control->window->getDefaultHeight();
    EXPECT_EQ(control->getMinWidth(false), w);
    EXPECT_GT(w, 0);

    const auto where = [&](int32_t width) {
        page.layout(width, 0);
        for (const auto& line : page.lines()) {
            for (int32_t r = line.firstRun; r <= line.lastRun; ++r) {
                if (page.runs()[r].flags & FXQTextLayout::Run::kObject) {
                    return std::make_pair(page.runs()[r].x, line.bottom - line.height);
                }
            }
        }
        return std::make_pair(-1, -1);
    };
    auto [x, top] = where(300);
    EXPECT_EQ(x, 30);  // after "aaaa "
    EXPECT_EQ(top, 0);
    EXPECT_EQ(control->getX(), x);
    EXPECT_EQ(control->getY(), top);
    EXPECT_EQ(control->getWidth(), w);
    EXPECT_EQ(control->getHeight(), h);
    // At a width where it no longer fits after "aaaa ", it moves with its run.
    auto [x2, top2] = where(30 + w - 1);
    EXPECT_EQ(x2, 0);
    EXPECT_EQ(top2, 12);
    EXPECT_EQ(control->getX(), 0);
    EXPECT_EQ(control->getY(), 12);

    // A click sends the layout's command target its identifier.
    screen.log.clear();
    FXEvent event{};
    event.win_x = 2;
    event.win_y = 2;
    control->window->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    control->window->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    bool commanded = false;
    for (const auto& received : screen.Of(SEL_COMMAND)) {
        commanded = commanded || (received.window == target && received.id == 77);
    }
    EXPECT_TRUE(commanded);

    // A new page destroys every embedded window of the old one (ASan sees any leak).
    page.setText(FXString(u"plain"));
    EXPECT_TRUE(page.primitives().empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
