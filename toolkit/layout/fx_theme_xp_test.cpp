// The skinned theme: the shared skins counted by their users, its metrics and shapes as tables,
// check boxes and radio buttons drawn at the skin's own size against the chosen frame that
// ImageMagick flattens on the back colour, progress bars (the trough alone at 0, chunks by the
// 64-bit rule, the repaint band), a maximised MDI child, the desktop's logo and the built-in
// images' sizes against `identify`; the MDI title with its text, a vertical scroll bar and the
// slider's thumb against flattened frames, the plain sliders and a disabled menu title against
// pictures ImageMagick makes.
#include "toolkit/layout/fx_theme_xp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/fx_drag_corner.h"
#include "toolkit/layout/fx_header.h"
#include "toolkit/layout/fx_mdi_child.h"
#include "toolkit/layout/fx_menu_button.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/layout/fx_slider.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Place;

const std::string kArt = CORVALEN_BUTTON_ART_DIR;

class ThemeXP : public ::testing::Test {
protected:
    ThemeXP() {
        GrSetCursor(nullptr);
        shell = ToolkitTesting::MakeTestShell(screen, 120, 60);
    }
    ~ThemeXP() override { delete shell; }
    // Lays out and maps what was placed.
    void Map() {
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
    }
    FXThemeXP* theme() { return static_cast<FXThemeXP*>(screen.app.getTheme()); }
    gr_testing::RgbaPicture Screen() {
        Map();
        EXPECT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));
        return gr_testing::ReadPng(box.File("screen.png"));
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 160, 80)};
    TestSupport::Sandbox box;
    FXComposite* shell = nullptr;
};

TEST_F(ThemeXP, SkinsAreSharedAndFreedByTheLastTheme) {
    // The application's own theme holds the table.
    EXPECT_EQ(FXThemeXP::users(), 1);
    FXImage* first = FXThemeXP::skin(0);
    ASSERT_NE(first, nullptr);
    {
        FXThemeXP second(&screen.app);
        EXPECT_EQ(FXThemeXP::users(), 2);
        EXPECT_EQ(FXThemeXP::skin(0), first);  // shared, not decoded again
    }
    EXPECT_EQ(FXThemeXP::users(), 1);
    EXPECT_EQ(FXThemeXP::skin(0), first);
    // A screen mode change replaces the theme: the old one frees the table, the new decodes it.
    screen.app.core()->applyScreenMode();
    EXPECT_EQ(FXThemeXP::users(), 1);
    for (int i = 0; i < FXThemeXP::kSkins; ++i) {
        ASSERT_NE(FXThemeXP::skin(i), nullptr) << i;
        EXPECT_NE(FXThemeXP::skin(i)->getData() != nullptr || FXThemeXP::skin(i)->id() != nullptr,
                  false)
            << "skin " << i << " has pixels";
    }
}

TEST_F(ThemeXP, BuiltInImagesHaveTheirContractSizes) {
    CORVALEN_REQUIRE_TOOL("identify");
    const struct {
        int w, h;
    } kSizes[FXThemeXP::kSkins] = {
        {11, 62},  {66, 58},  {66, 58},  {21, 168}, {21, 168}, {21, 168}, {21, 168},
        {16, 128}, {16, 192}, {10, 160}, {17, 272}, {17, 68},  {17, 68},  {15, 88},
        {22, 60},  {8, 32},   {8, 32},   {96, 48},  {10, 12},  {12, 18},  {18, 90},
        {4, 17},   {66, 38},  {13, 104}, {13, 104}, {13, 104}, {32, 17},  {15, 64},
        {22, 20},  {7, 7},    {21, 55},  {21, 55},  {11, 105}, {11, 105},
    };
    for (int i = 0; i < FXThemeXP::kSkins; ++i) {
        SCOPED_TRACE(i);
        const std::string file =
            kArt + "/" +
            (i == 17 ? std::string("quelmar_logo.png") : "skin_" + std::to_string(i) + ".png");
        EXPECT_EQ(TestSupport::ShellChecked("identify -format '%w %h' '" + file + "'"),
                  std::to_string(kSizes[i].w) + " " + std::to_string(kSizes[i].h));
        // What the theme decoded (the logo from the resource archive) has the same size.
        EXPECT_EQ(FXThemeXP::skin(i)->getWidth(), kSizes[i].w);
        EXPECT_EQ(FXThemeXP::skin(i)->FXDrawable::getHeight(), kSizes[i].h);
    }
    // Every stock cursor picture decodes to the size its entry names, 32 x 32 at most.
    for (int i = 0; i <= kStockCursorCount; ++i) {
        const FXStockCursorArt& art = fxStockCursorArt[i];
        if (art.kind != FXStockCursorKind::kPicture) {
            continue;
        }
        SCOPED_TRACE(::testing::Message() << "cursor " << i);
        FXPNGImage picture(&screen.app, art.png.data, art.png.size, 0, 1, 1);
        EXPECT_EQ(picture.getWidth(), art.width);
        EXPECT_EQ(picture.FXDrawable::getHeight(), art.height);
        EXPECT_LE(art.width, 32);
        EXPECT_LE(art.height, 32);
    }
}

TEST_F(ThemeXP, MetricsAndShapes) {
    FXColor colour = 0;
    const struct {
        int32_t index;
        bool answers;
        FXColor colour;
    } kColours[] = {{0, true, 0xFFE6F6F8}, {1, true, 0xFF743C00}, {2, true, 0xFFFFFFFF},
                    {3, false, 0},         {5, false, 0},         {8, true, 0xFFB99D7F}};
    for (const auto& c : kColours) {
        colour = 0;
        EXPECT_EQ(theme()->getSystemColor(colour, c.index), c.answers) << c.index;
        EXPECT_EQ(colour, c.colour) << c.index;
    }
    const struct {
        uint32_t options;
        int32_t title;
        int32_t border;
    } kChildren[] = {
        {0, 0, 0},
        {MDI_HAS_BORDER, 2, 5},
        {MDI_HAS_TITLE, 29, 0},
        {MDI_HAS_TITLE | MDI_HAS_BORDER | MDI_STATE_FULL, 29, 5},
        {MDI_HAS_TITLE | MDI_STATE_MINIMIZED, 29, 0},
        // Half of skin 22's 38 rows, or the font's height + 2 when that is more.
        {MDI_HAS_TITLE | MDI_PLAIN_TITLE_FONT, 19, 0},
    };
    for (const auto& c : kChildren) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.options);
        FXMDIChild child(shell, c.options, 0, 0, 40, 30);
        int32_t title = -1;
        int32_t border = -1;
        EXPECT_TRUE(theme()->getMDIChildMetrics(&child, title));
        EXPECT_TRUE(theme()->getMDIChildBorder(&child, border));
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(border, c.border);
    }
    // The shape: rounded top corners, only for a plain titled child.
    FXMDIChild titled(shell, MDI_HAS_TITLE, 0, 0, 40, 30);
    titled.resize(40, 30);
    FXRegion shape;
    ASSERT_TRUE(theme()->getMDIChildShape(&titled, shape));
    const struct {
        int x, y;
        bool in;
    } kProbes[] = {{4, 0, false}, {5, 0, true},   {34, 0, true},  {35, 0, false}, {2, 1, false},
                   {3, 1, true},  {1, 2, false},  {2, 2, true},   {0, 3, false},  {1, 4, true},
                   {0, 5, true},  {39, 29, true}, {39, 4, false}, {38, 4, true}};
    for (const auto& p : kProbes) {
        EXPECT_EQ(shape.contains(p.x, p.y), p.in) << p.x << "," << p.y;
    }
    for (const uint32_t state :
         {MDI_STATE_MAXIMIZED, MDI_STATE_MINIMIZED, MDI_STATE_FULL, MDI_PLAIN_TITLE_FONT}) {
        FXMDIChild other(shell, MDI_HAS_TITLE | state, 0, 0, 40, 30);
        FXRegion none;
        EXPECT_FALSE(theme()->getMDIChildShape(&other, none)) << state;
    }
    // Buttons: the small skin for option 0x2000000 or a plain-font child.
    FXMDIChild plain(shell, MDI_HAS_TITLE | MDI_PLAIN_TITLE_FONT, 0, 0, 40, 30);
    FXWindow normalButton(&titled, 0);
    FXWindow smallButton(&titled, 0x2000000);
    FXWindow plainButton(&plain, 0);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_TRUE(theme()->getMDIButtonWidth(&normalButton, w));
    EXPECT_TRUE(theme()->getMDIButtonHeight(&normalButton, h));
    EXPECT_EQ(w, 21);
    EXPECT_EQ(h, 21);
    EXPECT_TRUE(theme()->getMDIButtonWidth(&smallButton, w));
    EXPECT_EQ(w, 13);
    EXPECT_TRUE(theme()->getMDIButtonHeight(&plainButton, h));
    EXPECT_EQ(h, 13);
    int32_t box = 0;
    EXPECT_TRUE(theme()->getCheckBoxSize(box, 1));
    EXPECT_EQ(box, 16);
    EXPECT_TRUE(theme()->getCheckBoxSize(box, 0));
    EXPECT_EQ(box, 16);
    int32_t size = 23;
    EXPECT_TRUE(theme()->getScrollbarSize(size));
    EXPECT_EQ(size, 23);
    EXPECT_TRUE(theme()->isHotTracking(0));
    EXPECT_FALSE(theme()->drawFrame(nullptr, shell));
}

// Each box state, drawn at the skin's own size, equals the frame ImageMagick cuts from the skin and
// flattens on the button's back colour (within one level).
TEST_F(ThemeXP, CheckBoxesEqualTheFlattenedFrame) {
    CORVALEN_REQUIRE_TOOL("convert");
    const struct {
        int kind;  // 1 check box, 0 radio button
        bool checked;
        bool enabled;
        int frame;
    } kCases[] = {{1, false, true, 0}, {1, true, true, 4},  {1, false, false, 3},
                  {1, true, false, 7}, {0, false, true, 0}, {0, true, true, 4},
                  {0, true, false, 7}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " frame " << c.frame);
        auto* button = Place(new FXCheckButton(shell, FXString()), 10, 10, 16, 16);
        button->setBackColor(0xFF2080C0);
        button->setCheck(c.checked ? CHECK_ON : CHECK_OFF);
        if (!c.enabled) {
            button->disable();
        }
        Map();
        FXPaintDevice* dc = FXPaintDevice::beginWindow(button);
        EXPECT_TRUE(theme()->drawCheckButton(dc, button, c.kind, c.checked));
        FXPaintDevice::endAndDelete(dc);
        const gr_testing::RgbaPicture shown = Screen();
        const std::string skin = kArt + "/skin_" + std::to_string(c.kind != 0 ? 8 : 7) + ".png";
        TestSupport::ShellChecked(
            "convert '" + skin + "' -crop 16x16+0+" + std::to_string(c.frame * 16) +
            " +repage -background '#C08020' -flatten -depth 8 rgb:'" + box.File("box.rgb") + "'");
        const std::string expected = box.ReadFile("box.rgb");
        ASSERT_EQ(expected.size(), 16u * 16 * 3);
        int off = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const size_t s = (static_cast<size_t>(10 + button->iconY() + y) * shown.width + 10 +
                                  button->iconX() + x) *
                                 4;
                for (int k = 0; k < 3; ++k) {
                    off += std::abs(shown.rgba[s + k] -
                                    static_cast<uint8_t>(expected[(y * 16 + x) * 3 + k])) > 1;
                }
            }
        }
        EXPECT_EQ(off, 0);
        delete button;
    }
}

TEST_F(ThemeXP, ProgressBarsByChunks) {
    auto* bar = Place(new FXProgressBar(shell), 0, 0, 100, 20);
    // Value 0: only the trough; the trough's middle is its centre colour everywhere inside.
    bar->recordProgress(0);
    Map();
    FXPaintDevice* dc = FXPaintDevice::beginWindow(bar);
    EXPECT_TRUE(theme()->drawProgressBar(dc, bar));
    FXPaintDevice::endAndDelete(dc);
    const gr_testing::RgbaPicture empty = Screen();
    const auto pixel = [](const gr_testing::RgbaPicture& p, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
        return std::vector<uint8_t>(p.rgba.begin() + static_cast<long>(i),
                                    p.rgba.begin() + static_cast<long>(i) + 3);
    };
    for (int x = 8; x < 92; x += 7) {
        EXPECT_EQ(pixel(empty, x, 10), pixel(empty, 50, 10)) << x;
    }
    // Half way: chunks up to the middle, trough after.
    bar->recordProgress(50);
    dc = FXPaintDevice::beginWindow(bar);
    EXPECT_TRUE(theme()->drawProgressBar(dc, bar));
    FXPaintDevice::endAndDelete(dc);
    const gr_testing::RgbaPicture half = Screen();
    EXPECT_NE(pixel(half, 10, 10), pixel(empty, 10, 10));
    EXPECT_EQ(pixel(half, 80, 10), pixel(empty, 80, 10));
    // Vertical bars are left to their own drawing.
    FXProgressBar vertical(shell, nullptr, 0, PROGRESSBAR_VERTICAL);
    EXPECT_FALSE(theme()->drawProgressBar(nullptr, &vertical));
    // The chunk count in 64 bits: a sector count near 2^32 of the same total fills every place
    // (in 32 bits 9 x 4000000000 wraps and gives 1).
    EXPECT_EQ(FXThemeXP::filledChunks(9, 4000000000u, 4000000000u), 9);
    EXPECT_EQ(FXThemeXP::filledChunks(9, 2000000000u, 4000000000u), 4);
    EXPECT_EQ(FXThemeXP::filledChunks(9, 5, 0), 0);
    EXPECT_EQ(FXThemeXP::filledChunks(0, 5, 10), 0);
    // The update records the value, and marks the bar only when the chunk count changes.
    bar->setTotal(4000000000u);
    bar->recordProgress(0);
    EXPECT_TRUE(theme()->updateProgressBar(bar, 1000, 0));
    EXPECT_EQ(bar->getProgress(), 1000u);
    EXPECT_TRUE(theme()->updateProgressBar(bar, 3999999999u, 1000));
    EXPECT_EQ(bar->getProgress(), 3999999999u);
    delete bar;
}

TEST_F(ThemeXP, AMaximisedChildDrawsNothing) {
    auto* child = Place(new FXMDIChild(shell, MDI_HAS_TITLE | MDI_HAS_BORDER | MDI_STATE_MAXIMIZED),
                        0, 0, 100, 50);
    const gr_testing::RgbaPicture before = Screen();
    FXPaintDevice* dc = FXPaintDevice::beginWindow(child);
    EXPECT_TRUE(theme()->drawMDIChild(dc, child));
    FXPaintDevice::endAndDelete(dc);
    EXPECT_EQ(Screen().rgba, before.rgba);
    // Not maximised, the title bar and border are drawn.
    child->setState(MDI_HAS_TITLE | MDI_HAS_BORDER);
    dc = FXPaintDevice::beginWindow(child);
    EXPECT_TRUE(theme()->drawMDIChild(dc, child));
    FXPaintDevice::endAndDelete(dc);
    EXPECT_NE(Screen().rgba, before.rgba);
    delete child;
}

TEST_F(ThemeXP, DesktopLogoAndFields) {
    CORVALEN_REQUIRE_TOOL("convert");
    shell->setBackColor(0xFF404040);
    Map();
    FXPaintDevice* dc = FXPaintDevice::beginWindow(shell);
    EXPECT_TRUE(theme()->drawRootMDIClient(dc, shell));
    FXPaintDevice::endAndDelete(dc);
    // The logo at the bottom right, 10 pixels in, blended against the back colour.
    TestSupport::ShellChecked("convert -size 120x60 xc:'#404040' '" + kArt +
                              "/quelmar_logo.png' -geometry +14+2 -composite -depth 8 rgb:'" +
                              box.File("desk.rgb") + "'");
    const std::string expected = box.ReadFile("desk.rgb");
    const gr_testing::RgbaPicture shown = Screen();
    int worst = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            for (int k = 0; k < 3; ++k) {
                worst = std::max(
                    worst, std::abs(shown.rgba[(static_cast<size_t>(y) * shown.width + x) * 4 + k] -
                                    static_cast<uint8_t>(expected[(y * 120 + x) * 3 + k])));
            }
        }
    }
    // The graphics layer's blend of partly covered pixels may round two levels off.
    EXPECT_LE(worst, 2);
}

// The colour of a screen pixel.
FXColor At(const gr_testing::RgbaPicture& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
    return fxrgba(p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], 255);
}

// A skin pixel as ImageMagick reads it from the generated file.
FXColor SkinAt(const std::string& file, int x, int y) {
    const std::string rgb = TestSupport::ShellChecked(
        "convert '" + kArt + "/" + file + "' -crop 1x1+" + std::to_string(x) + "+" +
        std::to_string(y) + " -alpha off -depth 8 rgb:-");
    return fxrgba(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                  static_cast<uint8_t>(rgb[2]), 255);
}

bool Near(FXColor a, FXColor b, int levels) {
    for (const auto channel : {fxredval, fxgreenval, fxblueval}) {
        if (std::abs(static_cast<int>(channel(a)) - static_cast<int>(channel(b))) > levels) {
            return false;
        }
    }
    return true;
}

// The MDI buttons at the skin's own size: the state's frame, inactive children's frames 4 on,
// the small skins for option 0x2000000, the small restore picture of its own.
TEST_F(ThemeXP, MdiButtonsAtTheirSkinSize) {
    CORVALEN_REQUIRE_TOOL("convert");
    auto* child = Place(new FXMDIChild(shell, MDI_HAS_TITLE), 0, 0, 100, 50);
    const struct {
        uint32_t options;
        int size;
        int kind;
        bool active;
        std::string file;
        int frame;
    } kCases[] = {{0, 21, 0, true, "skin_3.png", 0},
                  {0, 21, 1, false, "skin_4.png", 4},
                  {0, 21, 3, true, "skin_6.png", 0},
                  {0x2000000, 13, 2, false, "skin_25.png", 0},
                  {0x2000000, 13, 3, true, "small_restore.png", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        child->setState(MDI_HAS_TITLE);
        if (c.active) {
            child->setFlags(FLAG_ACTIVE);
        } else {
            child->clearFlags(FLAG_ACTIVE);
        }
        auto* button = Place(new FXWindow(child, c.options), 10, 10, c.size, c.size);
        Map();
        FXPaintDevice* dc = FXPaintDevice::beginWindow(button);
        EXPECT_TRUE(theme()->drawMDIButton(dc, button, c.kind));
        FXPaintDevice::endAndDelete(dc);
        const gr_testing::RgbaPicture shown = Screen();
        for (const auto& [x, y] :
             {std::pair{c.size / 2, c.size / 2}, std::pair{1, 1}, std::pair{c.size - 2, 3}}) {
            EXPECT_TRUE(Near(At(shown, 10 + x, 10 + y), SkinAt(c.file, x, c.frame * c.size + y), 1))
                << x << "," << y;
        }
        delete button;
    }
    EXPECT_FALSE(theme()->drawMDIButton(nullptr, child, 4));
    delete child;
}

// Scroll bars by probes: the thumb's middle, the tracks before and after it, the arrow
// buttons' middles, each in its part's state; without room for a thumb the whole bar is track.
TEST_F(ThemeXP, ScrollbarsByProbes) {
    // A scroll bar is composed off screen, its alpha skins flattened first: two blends of
    // opaque pixels, each of which the graphics layer may round up to two levels off.
    constexpr int kComposedLevels = 4;
    CORVALEN_REQUIRE_TOOL("convert");
    auto* bar = Place(new FXWindow(shell, 0x20000), 0, 0, 100, 17);
    bar->enable();
    Map();
    FXPaintDevice* dc = FXPaintDevice::beginWindow(bar);
    // The thumb pressed (0x10): state 2; the rest normal (0).
    EXPECT_TRUE(theme()->drawScrollbar(dc, bar, 0x10, 30, 40));
    FXPaintDevice::endAndDelete(dc);
    gr_testing::RgbaPicture shown = Screen();
    // Middles of stretched skins are the source's middle pixel (the nine-part rule).
    // Away from the grip, the thumb's middle (the nine-part rule: the source's middle pixel).
    EXPECT_TRUE(Near(At(shown, 44, 8), SkinAt("skin_14.png", 11, 2 * 15 + 7), kComposedLevels))
        << std::hex << At(shown, 44, 8) << " " << SkinAt("skin_14.png", 11, 2 * 15 + 7);
    EXPECT_TRUE(Near(At(shown, 28, 8), SkinAt("skin_12.png", 8, 8),
                     kComposedLevels))  // track before, state 0
        << std::hex << At(shown, 28, 8) << " " << SkinAt("skin_12.png", 8, 8) << " "
        << SkinAt("skin_12.png", 8, 17 + 8);
    EXPECT_TRUE(Near(At(shown, 80, 8), SkinAt("skin_12.png", 8, 8),
                     kComposedLevels));  // track after, state 0
    // A thumb filling the bar: no thumb, the track in the after part's state everywhere.
    dc = FXPaintDevice::beginWindow(bar);
    EXPECT_TRUE(theme()->drawScrollbar(dc, bar, 0x4, 70, 17));
    FXPaintDevice::endAndDelete(dc);
    shown = Screen();
    EXPECT_TRUE(Near(At(shown, 55, 8), SkinAt("skin_12.png", 8, 2 * 17 + 8), kComposedLevels));
    delete bar;
}

TEST_F(ThemeXP, MenuButtonsAndTitles) {
    CORVALEN_REQUIRE_TOOL("convert");
    auto* button = Place(new FXMenuButton(shell, FXString()), 0, 0, 15, 16);
    Map();
    for (const bool posted : {false, true}) {
        button->setPosted(posted);
        FXPaintDevice* dc = FXPaintDevice::beginWindow(button);
        EXPECT_TRUE(theme()->drawMenuButton(dc, button));
        FXPaintDevice::endAndDelete(dc);
        // The face's frame: 2 while the pane is posted, 0 otherwise (16 rows each).
        EXPECT_TRUE(
            Near(At(Screen(), 1, 1), SkinAt("skin_27.png", 1, (posted ? 2 : 0) * 16 + 1), 2))
            << std::hex << At(Screen(), 1, 1) << " "
            << SkinAt("skin_27.png", 1, (posted ? 2 : 0) * 16 + 1);
    }
    // A menu title as the theme reads it: a caption whose active flag marks the open title.
    auto* title = Place(new FXLabel(shell, FXString(u"&File")), 20, 0, 40, 18);
    Map();
    title->setFlags(FLAG_ACTIVE);
    FXPaintDevice* dc = FXPaintDevice::beginWindow(title);
    EXPECT_TRUE(theme()->drawMenuTitle(dc, title));
    FXPaintDevice::endAndDelete(dc);
    gr_testing::RgbaPicture shown = Screen();
    EXPECT_EQ(At(shown, 20, 0), 0xFFC56A31u);
    EXPECT_EQ(At(shown, 20 + 39, 17), 0xFFC56A31u);
    EXPECT_EQ(At(shown, 20 + 2, 2), 0xFFEED2C1u);
    title->clearFlags(FLAG_ACTIVE);
    title->setBackColor(0xFF102030);
    dc = FXPaintDevice::beginWindow(title);
    EXPECT_TRUE(theme()->drawMenuTitle(dc, title));
    FXPaintDevice::endAndDelete(dc);
    shown = Screen();
    EXPECT_EQ(At(shown, 20, 0), 0xFF102030u);
    delete title;
    delete button;
}

// The MDI child's layout by state: the buttons from the right (21 wide, 3 apart), the window
// button at the left, the content inside border and title bar.
TEST_F(ThemeXP, MdiChildLayoutByState) {
    const uint32_t kDecorated = MDI_HAS_TITLE | MDI_HAS_BORDER | MDI_HAS_CLOSE | MDI_HAS_MAXIMIZE |
                                MDI_HAS_MINIMIZE | MDI_HAS_WINDOW_BUTTON;
    auto* child = Place(new FXMDIChild(shell, kDecorated), 0, 0, 200, 100);
    // In the order a child makes them: the content window is the one after the close button.
    child->windowButton = new FXWindow(child, 0);
    child->minimizeButton = new FXWindow(child, 0);
    child->restoreButton = new FXWindow(child, 0);
    child->maximizeButton = new FXWindow(child, 0);
    child->closeButton = new FXWindow(child, 0);
    new FXWindow(child, 0);
    const struct {
        uint32_t state;
        int close, maximize, minimize, restore;  // x, or -1 when the button keeps its place
        FXRectangle content;
        bool contentShown;
        bool windowButton;
    } kCases[] = {
        {0, 174, 150, 126, -1, {5, 29, 190, 66}, true, true},
        {MDI_STATE_FULL, 174, -1, 126, 150, {0, 29, 200, 71}, true, true},
        {MDI_STATE_MINIMIZED, 174, 150, -1, 126, {0, 0, 0, 0}, false, true},
        {MDI_STATE_MAXIMIZED, -1, -1, -1, -1, {0, 0, 200, 100}, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.state);
        child->setState(kDecorated | c.state);
        for (FXWindow* b : {child->closeButton, child->maximizeButton, child->minimizeButton,
                            child->restoreButton}) {
            b->position(-7, -7, 1, 1);
        }
        ASSERT_TRUE(theme()->layoutMDIChild(child));
        const std::pair<FXWindow*, int> kButtons[] = {{child->closeButton, c.close},
                                                      {child->maximizeButton, c.maximize},
                                                      {child->minimizeButton, c.minimize},
                                                      {child->restoreButton, c.restore}};
        for (const auto& [button, x] : kButtons) {
            EXPECT_EQ(button->getX(), x == -1 ? -7 : x);
            if (x != -1) {
                EXPECT_EQ(button->getY(), (29 - 21) / 2);
                EXPECT_EQ(button->getWidth(), 21);
            }
        }
        const FXWindow* content = child->getContentWindow();
        EXPECT_EQ(content->getX(), c.content.x);
        EXPECT_EQ(content->getY(), c.content.y);
        EXPECT_EQ(content->getWidth(), c.content.w);
        EXPECT_EQ(content->getHeight(), c.content.h);
        EXPECT_EQ(content->shown(), c.contentShown);
        EXPECT_EQ(child->windowButton->shown(), c.windowButton);
        if (c.windowButton) {
            EXPECT_EQ(child->windowButton->getX(), 5 + 5);
        }
    }
    // A window button without an icon is left to its own drawing.
    auto* bare = new FXMenuButton(child, FXString());  // the child deletes it
    EXPECT_FALSE(theme()->drawMDIWindowButton(nullptr, bare));
    delete child;
}

// The skinned horizontal slider by probes: the thumb's middle in its state, the groove's middle,
// the back colour around them, one tick bar per tick value in the bottom band.
TEST_F(ThemeXP, SkinnedSliderByProbes) {
    CORVALEN_REQUIRE_TOOL("convert");
    auto* slider = Place(new FXSlider(shell, nullptr, 0, SLIDER_TICKS_BOTTOM), 0, 0, 100, 30);
    slider->setBackColor(0xFF203040);
    slider->delta = 25;
    Map();
    // After the layout, which places the head at the value's place.
    slider->headpos = 40;
    FXPaintDevice* dc = FXPaintDevice::beginWindow(slider);
    EXPECT_TRUE(theme()->drawSlider(dc, FXRectangle{0, 0, 100, 30}, slider));
    FXPaintDevice::endAndDelete(dc);
    const gr_testing::RgbaPicture shown = Screen();
    // Thumb (skin 33, frame 0 of 21 rows) over (40, 0, 11, 26): its middle pixel (5, 10).
    EXPECT_TRUE(Near(At(shown, 45, 13), SkinAt("skin_33.png", 5, 10), 2))
        << std::hex << At(shown, 45, 13) << " " << SkinAt("skin_33.png", 5, 10);
    // Groove (skin 29) over (0, 11, 100, 5): its middle (3, 3) away from the thumb.
    EXPECT_TRUE(Near(At(shown, 20, 13), SkinAt("skin_29.png", 3, 3), 2))
        << std::hex << At(shown, 20, 13) << " " << SkinAt("skin_29.png", 3, 3);
    EXPECT_EQ(At(shown, 20, 4), 0xFF203040u);
    // Ticks at 0, 25, 50, 75, 100: x = 2 + value * 85 / 100 + 5, in rows 26 to 29.
    for (const int value : {0, 25, 50, 75, 100}) {
        const int x = 2 + value * 85 / 100 + 5;
        EXPECT_EQ(At(shown, x, 27), 0xFF000000u) << value;
        EXPECT_EQ(At(shown, x + 1, 27), 0xFF203040u) << value;
    }
    delete slider;
}

// Headers: each item in its frame of skin 20 (disabled 4, the pressed button item 2, else 0),
// its own content drawn over it, skin 21 after the last item; vertical headers are left alone.
TEST_F(ThemeXP, HeaderItemsInTheirFrames) {
    CORVALEN_REQUIRE_TOOL("convert");
    struct Marked : FXHeaderItem {
        void draw(const FXHeader*, FXDC* dc, int32_t, int32_t, int32_t, int32_t) override {
            dc->setForeground(0xFF0000FF);
            dc->fillRectangle(2, 2, 2, 2);
            ++draws;
        }
        int draws = 0;
    };
    auto* header = Place(new FXHeader(shell, HEADER_BUTTON), 0, 0, 100, 18);
    Marked a;
    Marked b;
    a.x = 0;
    a.width = 40;
    b.x = 40;
    b.width = 30;
    header->items = {&a, &b};
    header->active = 1;
    header->pressed = true;
    Map();
    FXPaintDevice* dc = FXPaintDevice::beginWindow(header);
    EXPECT_TRUE(theme()->drawHeader(dc, header));
    FXPaintDevice::endAndDelete(dc);
    const gr_testing::RgbaPicture shown = Screen();
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(b.draws, 1);
    EXPECT_EQ(At(shown, 2, 2), 0xFF0000FFu);
    EXPECT_EQ(At(shown, 42, 2), 0xFF0000FFu);
    // Middles: item a frame 0, item b (pressed) frame 2, then skin 21.
    EXPECT_TRUE(Near(At(shown, 20, 9), SkinAt("skin_20.png", 9, 9), 4));
    EXPECT_TRUE(Near(At(shown, 55, 9), SkinAt("skin_20.png", 9, 2 * 18 + 9), 4));
    EXPECT_TRUE(Near(At(shown, 85, 8), SkinAt("skin_21.png", 2, 8), 2));
    FXHeader vertical(shell, HEADER_VERTICAL);
    EXPECT_FALSE(theme()->drawHeader(nullptr, &vertical));
    header->items.clear();
    delete header;
}

// Text fields and spinner fields: the outline colour and the interior by enabled state; the drag
// corner's glyph (the left half of skin 26) over the back colour, the rest filled.
TEST_F(ThemeXP, FieldsAndTheDragCorner) {
    auto* field = Place(new FXFrame(shell, 0), 0, 0, 30, 12);
    field->setBackColor(0xFF112233);
    field->setBaseColor(0xFF445566);
    field->setShadowColor(0xFF778899);
    Map();
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        if (enabled) {
            field->enable();
        } else {
            field->disable();
        }
        FXPaintDevice* dc = FXPaintDevice::beginWindow(field);
        EXPECT_TRUE(theme()->drawSpinner(dc, field));
        FXPaintDevice::endAndDelete(dc);
        const gr_testing::RgbaPicture shown = Screen();
        EXPECT_EQ(At(shown, 0, 0), enabled ? 0xFFB99D7Fu : 0xFF778899u);
        EXPECT_EQ(At(shown, 29, 11), enabled ? 0xFFB99D7Fu : 0xFF778899u);
        EXPECT_EQ(At(shown, 5, 5), enabled ? 0xFF112233u : 0xFF445566u);
    }
    FXPaintDevice* dc = FXPaintDevice::beginWindow(field);
    EXPECT_TRUE(theme()->drawTextField(dc, FXRectangle{2, 2, 10, 6}));
    FXPaintDevice::endAndDelete(dc);
    gr_testing::RgbaPicture shown = Screen();
    EXPECT_EQ(At(shown, 2, 2), 0xFFB99D7Fu);
    EXPECT_EQ(At(shown, 11, 7), 0xFFB99D7Fu);
    EXPECT_NE(At(shown, 12, 8), 0xFFB99D7Fu);
    delete field;

    auto* corner = Place(new FXDragCorner(shell), 40, 0, 20, 21);
    corner->setBackColor(0xFF00FF00);
    Map();
    dc = FXPaintDevice::beginWindow(corner);
    EXPECT_TRUE(theme()->drawDragCorner(dc, corner));
    FXPaintDevice::endAndDelete(dc);
    shown = Screen();
    // Outside the 16 x 17 glyph at (2, 2) the back colour; inside, the glyph's dots.
    EXPECT_EQ(At(shown, 40 + 19, 20), 0xFF00FF00u);
    EXPECT_EQ(At(shown, 40 + 0, 0), 0xFF00FF00u);
    int dots = 0;
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 16; ++x) {
            dots += At(shown, 42 + x, 2 + y) != 0xFF00FF00u;
        }
    }
    EXPECT_GT(dots, 0);
    delete corner;
}

// A skin frame as ImageMagick cuts it and flattens it on a colour ("#RRGGBB"), then composes
// the given extra operations (a glyph, say) over it: w x h red, green and blue bytes.
std::string FlattenedFrame(TestSupport::Sandbox& box, const std::string& file, int w, int h,
                           int frameY, const std::string& background,
                           const std::string& over = "") {
    const std::string out = box.File("frame.rgb");
    TestSupport::ShellChecked("convert '" + kArt + "/" + file + "' -crop " + std::to_string(w) +
                              "x" + std::to_string(h) + "+0+" + std::to_string(frameY) +
                              " +repage -background '" + background + "' -flatten " + over +
                              " -depth 8 rgb:'" + out + "'");
    std::string rgb = box.ReadFile("frame.rgb");
    EXPECT_EQ(rgb.size(), static_cast<size_t>(w) * h * 3) << file;
    rgb.resize(static_cast<size_t>(w) * h * 3);
    return rgb;
}

// A screen colour as ImageMagick names it.
std::string Hex(FXColor c) {
    char name[8];
    std::snprintf(name, sizeof name, "#%02X%02X%02X", fxredval(c), fxgreenval(c), fxblueval(c));
    return name;
}

// The channels of the screen's w x h rectangle at (x, y) that lie more than `levels` off the
// picture's.
int OffFromPicture(const gr_testing::RgbaPicture& shown, int x0, int y0, int w, int h,
                   const std::string& rgb, int levels) {
    int off = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t s = (static_cast<size_t>(y0 + y) * shown.width + x0 + x) * 4;
            for (int k = 0; k < 3; ++k) {
                off +=
                    std::abs(shown.rgba[s + k] -
                             static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * w + x) * 3 + k])) >
                    levels;
            }
        }
    }
    return off;
}

// The title bar at the skin's own width and height equals its frame flattened; with a title,
// the text sits over it in the title colour with its shadow one pixel down and right, inside the
// room left of the buttons.
TEST_F(ThemeXP, MdiTitleTextOverTheFlattenedFrame) {
    CORVALEN_REQUIRE_TOOL("convert");
    constexpr FXColor kTitle = 0xFF00FF00;
    constexpr FXColor kShadow = 0xFFB42814;
    // Composed off screen, then blended: up to two levels a copy (as for scroll bars).
    constexpr int kComposedLevels = 4;

    auto* child = Place(new FXMDIChild(shell, MDI_HAS_TITLE), 0, 0, 66, 40);
    child->setFlags(FLAG_ACTIVE);
    auto* font = reinterpret_cast<FXFont*>(screen.app.getNormalFont().value());
    font->create();
    child->setFont(font);
    child->setTitleColor(kTitle);
    int32_t t = 0;
    ASSERT_TRUE(theme()->getMDIChildMetrics(child, t));
    ASSERT_EQ(t, 29);
    // The title is composed off screen, where the skin is flattened on that device's background,
    // white (the skins' alpha is 0 or 255).
    const std::string frame = FlattenedFrame(box, "skin_1.png", 66, 29, 0, "#FFFFFF");
    for (const char16_t* title : {u"", u"Wgj"}) {
        SCOPED_TRACE(*title == 0 ? "no title" : "a title");
        child->setTitle(FXString(title));
        Map();
        FXPaintDevice* dc = FXPaintDevice::beginWindow(child);
        EXPECT_TRUE(theme()->drawMDIChild(dc, child));
        FXPaintDevice::endAndDelete(dc);
        const gr_testing::RgbaPicture shown = Screen();
        // The picture: the flattened frame, the shadow, then the text where the title colour shows.
        std::string expected = frame;
        int text = 0;
        int outside = 0;
        const auto put = [&](int x, int y, FXColor c) {
            const size_t i = (static_cast<size_t>(y) * 66 + x) * 3;
            expected[i] = static_cast<char>(fxredval(c));
            expected[i + 1] = static_cast<char>(fxgreenval(c));
            expected[i + 2] = static_cast<char>(fxblueval(c));
        };
        std::vector<std::pair<int, int>> glyph;
        for (int y = 0; y < 29; ++y) {
            for (int x = 0; x < 66; ++x) {
                if (At(shown, x, y) == kTitle) {
                    glyph.emplace_back(x, y);
                    outside += x < 10 || x >= 66 - 5;
                }
            }
        }
        for (const auto& [x, y] : glyph) {
            if (x + 1 < 66 && y + 1 < 29) {
                put(x + 1, y + 1, kShadow);
            }
        }
        for (const auto& [x, y] : glyph) {
            put(x, y, kTitle);
            ++text;
        }
        EXPECT_EQ(text == 0, *title == 0) << text;
        EXPECT_EQ(outside, 0);
        // The rounded corners cut off by the child's shape show what lies below it.
        FXRegion shape;
        ASSERT_TRUE(theme()->getMDIChildShape(child, shape));
        for (int y = 0; y < 29; ++y) {
            for (int x = 0; x < 66; ++x) {
                if (!shape.contains(x, y)) {
                    put(x, y, At(shown, x, y));
                }
            }
        }
        EXPECT_EQ(OffFromPicture(shown, 0, 0, 66, 29, expected, kComposedLevels), 0);
    }
    delete child;
}

// A vertical scroll bar whose arrows and tracks have the skins' own size: each equals its frame
// flattened, the arrows with their glyph over it (the thumb pressed, the rest normal).
TEST_F(ThemeXP, VerticalScrollbarAgainstFlattenedFrames) {
    CORVALEN_REQUIRE_TOOL("convert");
    constexpr int kComposedLevels = 4;
    // 17 wide: arrows 17 x 17, the track before the thumb 17 high at p = 33, the thumb 10 high,
    // the track after it 17 high (its last row under the bottom arrow).
    shell->position(0, 0, 160, 80);
    auto* bar = Place(new FXWindow(shell, 0), 0, 0, 17, 76);
    bar->enable();
    Map();
    // Composed off screen, where the skins are flattened on that device's background, white.
    const std::string under = "#FFFFFF";
    FXPaintDevice* dc = FXPaintDevice::beginWindow(bar);
    EXPECT_TRUE(theme()->drawScrollbar(dc, bar, 0x10, 10, 33));
    FXPaintDevice::endAndDelete(dc);
    const gr_testing::RgbaPicture shown = Screen();
    const std::string glyphs = kArt + "/skin_9.png";
    const std::string size = TestSupport::ShellChecked("identify -format '%w %h' '" + glyphs + "'");
    const int gw = std::stoi(size);
    const int gh = std::stoi(size.substr(size.find(' ') + 1)) / 16;
    const int shown17 = std::min(17, gh);
    const auto glyph = [&](int sourceY) {
        return "\\( '" + glyphs + "' -crop " + std::to_string(gw) + "x" + std::to_string(shown17) +
               "+0+" + std::to_string(sourceY) + " +repage \\) -geometry +" +
               std::to_string((17 - gw) / 2) + "+" + std::to_string((17 - shown17) / 2) +
               " -composite";
    };
    const struct {
        const char* what;
        int y;
        std::string file;
        std::string over;
    } kParts[] = {{"top arrow", 0, "skin_10.png", glyph(0)},
                  {"track before", 17, "skin_11.png", ""},
                  {"track after", 43, "skin_11.png", ""},
                  {"bottom arrow", 59, "skin_10.png", glyph(gh * 5 - shown17)}};
    for (const auto& part : kParts) {
        SCOPED_TRACE(part.what);
        const std::string frame = FlattenedFrame(box, part.file, 17, 17, 0, under, part.over);
        // A track's last row lies under the thumb or the bottom arrow.
        const int rows = part.file == "skin_11.png" ? 16 : 17;
        EXPECT_EQ(OffFromPicture(shown, 0, part.y, 17, rows, frame, kComposedLevels), 0);
    }
    delete bar;
}

// The skinned slider's thumb at the skin's own size, by state: its frame flattened on the
// slider's back colour.
TEST_F(ThemeXP, SliderThumbEqualsTheFlattenedFrame) {
    CORVALEN_REQUIRE_TOOL("convert");
    const struct {
        bool enabled;
        int frame;
    } kCases[] = {{true, 0}, {false, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.frame);
        auto* slider = Place(new FXSlider(shell, nullptr, 0, 0), 0, 0, 100, 21);
        slider->setBackColor(0xFF203040);
        if (!c.enabled) {
            slider->disable();
        }
        Map();
        slider->headpos = 40;
        FXPaintDevice* dc = FXPaintDevice::beginWindow(slider);
        EXPECT_TRUE(theme()->drawSlider(dc, FXRectangle{0, 0, 100, 21}, slider));
        FXPaintDevice::endAndDelete(dc);
        const gr_testing::RgbaPicture shown = Screen();
        const std::string frame =
            FlattenedFrame(box, "skin_33.png", 11, 21, c.frame * 21, Hex(0xFF203040));
        EXPECT_EQ(OffFromPicture(shown, 40, 0, 11, 21, frame, 4), 0);
        delete slider;
    }
}

// One colour over a w x h rectangle, as ImageMagick makes it.
std::string Plain(TestSupport::Sandbox& box, int w, int h, const std::string& colour) {
    TestSupport::ShellChecked("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                              " xc:'" + colour + "' -depth 8 rgb:'" + box.File("plain.rgb") + "'");
    return box.ReadFile("plain.rgb");
}

// The sliders the skins leave alone: a vertical slot in the slot colour between two bands of the
// back colour, and the inside-bar troughs checkered in the slot and base colours (ImageMagick's
// 50 % pattern, in either phase).
TEST_F(ThemeXP, PlainSlidersAgainstPictures) {
    CORVALEN_REQUIRE_TOOL("convert");
    {
        auto* slider = Place(new FXSlider(shell, nullptr, 0, SLIDER_VERTICAL), 0, 0, 30, 56);
        slider->setBackColor(0xFF203040);
        slider->setSlotColor(0xFF40C080);
        // Without its head (a disabled slider draws none), the slot shows whole.
        slider->disable();
        Map();
        FXPaintDevice* dc = FXPaintDevice::beginWindow(slider);
        EXPECT_TRUE(theme()->drawSlider(dc, FXRectangle{0, 0, 30, 56}, slider));
        FXPaintDevice::endAndDelete(dc);
        const gr_testing::RgbaPicture shown = Screen();
        // The slot (5 wide) at x = (30 - 5) / 2, its inside 2 pixels in from its sunken edges.
        EXPECT_EQ(OffFromPicture(shown, 0, 0, 12, 56, Plain(box, 12, 56, Hex(0xFF203040)), 0), 0);
        EXPECT_EQ(OffFromPicture(shown, 17, 0, 13, 56, Plain(box, 13, 56, Hex(0xFF203040)), 0), 0);
        EXPECT_EQ(OffFromPicture(shown, 14, 2, 1, 52, Plain(box, 1, 52, Hex(0xFF40C080)), 0), 0);
        delete slider;
    }
    const struct {
        uint32_t options;
        int16_t w;
        int16_t h;
    } kInside[] = {{SLIDER_INSIDE_BAR, 100, 20}, {SLIDER_INSIDE_BAR | SLIDER_VERTICAL, 20, 56}};
    for (const auto& c : kInside) {
        SCOPED_TRACE(c.options);
        auto* slider = Place(new FXSlider(shell, nullptr, 0, c.options), 0, 0, c.w, c.h);
        slider->setBaseColor(0xFF102030);
        slider->setSlotColor(0xFFE0A040);
        // A disabled slider draws no head and leaves the whole trough visible.
        slider->disable();
        Map();
        FXPaintDevice* dc = FXPaintDevice::beginWindow(slider);
        EXPECT_TRUE(theme()->drawSlider(dc, FXRectangle{0, 0, c.w, c.h}, slider));
        FXPaintDevice::endAndDelete(dc);
        const gr_testing::RgbaPicture shown = Screen();
        const int w = c.w - 4;
        const int h = c.h - 4;
        int best = w * h * 3;
        for (const std::string phase : {"", "-negate"}) {
            TestSupport::ShellChecked("convert -size " + std::to_string(w) + "x" +
                                      std::to_string(h) + " pattern:gray50 " + phase + " -fill '" +
                                      Hex(0xFFE0A040) + "' -opaque black -fill '" +
                                      Hex(0xFF102030) +
                                      "' -opaque white"
                                      " -depth 8 rgb:'" +
                                      box.File("trough.rgb") + "'");
            best = std::min(best, OffFromPicture(shown, 2, 2, w, h, box.ReadFile("trough.rgb"), 0));
        }
        EXPECT_EQ(best, 0);
        delete slider;
    }
}

// A disabled menu title: the back colour, the text in the hilite colour one pixel down and
// right, and over it the text in the light colour, where the enabled title shows its text.
TEST_F(ThemeXP, DisabledMenuTitleAgainstThePicture) {
    CORVALEN_REQUIRE_TOOL("convert");
    constexpr FXColor kText = 0xFF00FF00;
    auto* title = Place(new FXLabel(shell, FXString(u"File")), 20, 0, 40, 18);
    title->setBackColor(0xFF102030);
    title->setHiliteColor(0xFF8090A0);
    title->setTextColor(FXResourceRef(FXResourceRef::Value{kText}));
    Map();
    FXPaintDevice* dc = FXPaintDevice::beginWindow(title);
    EXPECT_TRUE(theme()->drawMenuTitle(dc, title));
    FXPaintDevice::endAndDelete(dc);
    const gr_testing::RgbaPicture enabled = Screen();
    title->disable();
    dc = FXPaintDevice::beginWindow(title);
    EXPECT_TRUE(theme()->drawMenuTitle(dc, title));
    FXPaintDevice::endAndDelete(dc);
    const gr_testing::RgbaPicture shown = Screen();
    std::string expected = Plain(box, 40, 18, Hex(0xFF102030));
    const auto put = [&](int x, int y, FXColor c) {
        const size_t i = (static_cast<size_t>(y) * 40 + x) * 3;
        expected[i] = static_cast<char>(fxredval(c));
        expected[i + 1] = static_cast<char>(fxgreenval(c));
        expected[i + 2] = static_cast<char>(fxblueval(c));
    };
    int text = 0;
    for (const FXColor colour : {0xFF8090A0u, 0xFFEED2C1u}) {
        const int shift = colour == 0xFF8090A0u ? 1 : 0;
        for (int y = 0; y < 18; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (At(enabled, 20 + x, y) == kText && x + shift < 40 && y + shift < 18) {
                    put(x + shift, y + shift, colour);
                    text += shift;
                }
            }
        }
    }
    EXPECT_GT(text, 10);
    EXPECT_EQ(OffFromPicture(shown, 20, 0, 40, 18, expected, 0), 0);
    delete title;
}
}  // namespace CORVALEN_UNIT
}  // namespace
