// Tool-bar tabs: the size table (both styles, collapsed or not, with and without a sibling); the
// tab collapses and restores its sibling by click, Space and commands, tells its target, and
// follows the sibling when something else shows or hides it; the plain look (fills, frames,
// texture points and the four arrows) against ImageMagick's pictures (AE 0); the skinned look's
// frames and dots by probes against the generated strips.
#include "toolkit/widgets/fx_toolbar_tab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/widgets/testing/sized_box.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

using Box = ToolkitTesting::SizedBox;

class Target : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND) {
            commands.push_back(static_cast<int>(reinterpret_cast<uintptr_t>(argument)));
        }
        return 0;
    }
    std::vector<int> commands;
};

// Answers the check and uncheck commands of update queries.
class Item : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        last = FXSELID(selector);
        return 1;
    }
    uint32_t last = 0;
};

struct TabScene {
    // The plain theme paints through drawDefault; the skinned one through draw.
    explicit TabScene(uint32_t options, bool sibling = true, bool skinned = false)
        : screen(FramebufferMode::Standard(32, 160, 120),
                 skinned ? std::vector<std::string>{} : std::vector<std::string>{"-theme", "2"}) {
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, 160, 120);
        tab = new FXToolbarTab(shell, &target, 7, options);
        if (sibling) {
            bar = new Box(shell, 40, 20);
        }
        shell->create();
        shell->show();
        screen.Settle();
    }
    ~TabScene() { delete shell; }
    void Paint(int32_t x, int32_t y, int32_t w, int32_t h) {
        tab->position(x, y, w, h);
        tab->update();
        screen.Settle();
    }
    int32_t Send(uint32_t type, uint32_t code = 0) {
        FXEvent e;
        e.code = code;
        return tab->handle(tab, FXSEL(type, 0), &e);
    }
    Target target;
    AppOnScreen screen;
    FXShell* shell;
    FXToolbarTab* tab;
    Box* bar = nullptr;
};

TEST(FXToolbarTab, SizesFollowTheStyleAndTheSibling) {
    const struct {
        uint32_t options;
        bool sibling;
        bool collapsed;
        int32_t w, h;
    } kCases[] = {
        // Beside the sibling: 9 wide and as high as it; collapsed 9 high and as wide as its height.
        {0, true, false, 9, 20},
        {0, true, true, 20, 9},
        {0, false, false, 9, 24},
        {0, false, true, 24, 9},
        // Across it: 9 high and as wide as it; collapsed 9 wide and as high as its width.
        {TOOLBARTAB_VERTICAL, true, false, 40, 9},
        {TOOLBARTAB_VERTICAL, true, true, 9, 40},
        {TOOLBARTAB_VERTICAL, false, false, 24, 9},
        {TOOLBARTAB_VERTICAL, false, true, 9, 24},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.options << c.sibling << c.collapsed);
        TabScene scene(c.options, c.sibling);
        if (c.sibling) {
            // The sizes of a hidden sibling still count.
            scene.tab->setCollapsed(c.collapsed);
        } else if (c.collapsed) {
            scene.tab->setCollapsed(true);
        }
        EXPECT_EQ(scene.tab->isCollapsed(), c.collapsed);
        EXPECT_EQ(scene.tab->getDefaultWidth(), c.w);
        EXPECT_EQ(scene.tab->getDefaultHeight(), c.h);
    }
}

TEST(FXToolbarTab, CollapsesRestoresAndFollowsItsSibling) {
    TabScene scene(0);
    FXToolbarTab* tab = scene.tab;
    EXPECT_FALSE(tab->canFocus());
    EXPECT_EQ(tab->getSibling(), scene.bar);
    // A click toggles and tells the target the new state.
    scene.Paint(0, 0, 9, 20);
    EXPECT_EQ(scene.Send(SEL_LEFT_BUTTON_PRESS), 1);
    EXPECT_TRUE(tab->isDown());
    EXPECT_EQ(scene.Send(SEL_LEFT_BUTTON_RELEASE), 1);
    EXPECT_FALSE(tab->isDown());
    EXPECT_TRUE(tab->isCollapsed());
    EXPECT_FALSE(scene.bar->shown());
    EXPECT_EQ(scene.target.commands, std::vector<int>{1});
    // Leaving while pressed takes the press back: the release does not toggle.
    scene.Send(SEL_LEFT_BUTTON_PRESS);
    scene.Send(SEL_LEAVE);
    EXPECT_FALSE(tab->isDown());
    scene.Send(SEL_LEFT_BUTTON_RELEASE);
    EXPECT_TRUE(tab->isCollapsed());
    // Space and keypad Space toggle on the release.
    for (const uint32_t key : {0x20u, 0xFF80u}) {
        SCOPED_TRACE(key);
        const bool before = tab->isCollapsed();
        EXPECT_EQ(scene.Send(SEL_KEY_PRESS, key), 1);
        EXPECT_TRUE(tab->isDown());
        EXPECT_EQ(scene.Send(SEL_KEY_RELEASE, key), 1);
        EXPECT_NE(tab->isCollapsed(), before);
    }
    EXPECT_EQ(scene.target.commands, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(scene.Send(SEL_KEY_PRESS, 'a'), 0);
    // The commands collapse and restore without telling the target.
    tab->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNCOLLAPSE), nullptr);
    EXPECT_FALSE(tab->isCollapsed());
    EXPECT_TRUE(scene.bar->shown());
    Item item;
    tab->handle(&item, FXSEL(SEL_UPDATE, ID_COLLAPSE), nullptr);
    EXPECT_EQ(item.last, ID_UNCHECK);
    tab->handle(&item, FXSEL(SEL_UPDATE, ID_UNCOLLAPSE), nullptr);
    EXPECT_EQ(item.last, ID_CHECK);
    tab->handle(nullptr, FXSEL(SEL_COMMAND, ID_COLLAPSE), nullptr);
    EXPECT_TRUE(tab->isCollapsed());
    tab->handle(&item, FXSEL(SEL_UPDATE, ID_COLLAPSE), nullptr);
    EXPECT_EQ(item.last, ID_CHECK);
    EXPECT_EQ(scene.target.commands.size(), 3u);
    // Something else shows the sibling: the update pass expands the tab; hiding collapses it.
    scene.bar->show();
    tab->handle(tab, FXSEL(SEL_UPDATE, 0), nullptr);
    EXPECT_FALSE(tab->isCollapsed());
    scene.bar->hide();
    tab->handle(tab, FXSEL(SEL_UPDATE, 0), nullptr);
    EXPECT_TRUE(tab->isCollapsed());
    // A disabled tab takes no clicks.
    tab->disable();
    scene.Send(SEL_LEFT_BUTTON_PRESS);
    scene.Send(SEL_LEFT_BUTTON_RELEASE);
    EXPECT_TRUE(tab->isCollapsed());
}

constexpr FXColor kBack = 0xFFC0C0C0;
constexpr FXColor kHilite = 0xFFFFFFFF;
constexpr FXColor kShadow = 0xFF606060;
constexpr FXColor kBorder = 0xFF000000;
constexpr FXColor kActive = 0xFF96E0A0;

// The plain look: the fill, the frame, the texture and the arrow, each drawn by ImageMagick.
TEST(FXToolbarTab, PlainLookEqualsItsPicture) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    const struct {
        const char* name;
        uint32_t options;
        bool collapsed;
        bool pressed;
        bool hot;
        int32_t w, h;
    } kCases[] = {
        {"across, arrow left", TOOLBARTAB_VERTICAL, false, false, false, 40, 9},
        {"across, arrow right", TOOLBARTAB_VERTICAL | LAYOUT_RIGHT, false, false, false, 40, 9},
        {"down, arrow top", TOOLBARTAB_VERTICAL, true, false, false, 9, 30},
        {"down, arrow bottom", TOOLBARTAB_VERTICAL | LAYOUT_BOTTOM, true, false, false, 9, 30},
        {"raised", TOOLBARTAB_VERTICAL | FRAME_RAISED, false, false, false, 40, 9},
        {"raised under the pointer", TOOLBARTAB_VERTICAL | FRAME_RAISED, false, false, true, 40, 9},
        {"pressed sinks", TOOLBARTAB_VERTICAL | FRAME_RAISED, false, true, false, 40, 9},
        {"thick", TOOLBARTAB_VERTICAL | FRAME_DOUBLE_RAISED, true, false, false, 9, 30},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TabScene scene(c.options, false);
        FXToolbarTab* tab = scene.tab;
        tab->setBackColor(kBack);
        tab->setHiliteColor(kHilite);
        tab->setShadowColor(kShadow);
        tab->setBorderColor(kBorder);
        tab->setBaseColor(kBack);
        tab->setActiveColor(kActive);
        tab->setCollapsed(c.collapsed);
        if (c.pressed) {
            scene.Send(SEL_LEFT_BUTTON_PRESS);
        }
        scene.screen.app.core()->setCursorWindow(c.hot ? static_cast<FXWindow*>(tab) : scene.shell);
        scene.Paint(10, 20, c.w, c.h);
        TestSupport::Sandbox files;
        ASSERT_TRUE(scene.screen.display.framebuffer.WritePng(files.File("screen.png")));
        const int32_t w = c.w;
        const int32_t h = c.h;
        std::string draw = "-size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" +
                           gr_testing::MagickColor(kBack) + "'";
        const auto rect = [&](FXColor colour, int32_t x, int32_t y, int32_t rw, int32_t rh) {
            draw += " " + gr_testing::FilledRectangle(colour, x, y, rw, rh);
        };
        const uint32_t style = c.options & FRAME_MASK;
        const bool framed = (style & (FRAME_SUNKEN | FRAME_RAISED)) != 0;
        const int32_t b = framed ? ((style & FRAME_GROOVE) != 0 ? 2 : 1) : 0;
        rect(c.pressed ? kHilite : c.hot ? kActive : kBack, b, b, w - 2 * b, h - 2 * b);
        if (framed && c.pressed) {
            rect(kShadow, 0, 0, w, 1);
            rect(kShadow, 0, 0, 1, h);
            rect(kHilite, 0, h - 1, w, 1);
            rect(kHilite, w - 1, 0, 1, h);
        } else if (framed && b == 1) {
            rect(kShadow, 0, h - 1, w, 1);
            rect(kShadow, w - 1, 0, 1, h);
            rect(kHilite, 0, 0, w, 1);
            rect(kHilite, 0, 0, 1, h);
        }
        const bool down = c.collapsed;  // the plain style lies along its height when collapsed
        const bool farEnd = (c.options & (down ? LAYOUT_BOTTOM : LAYOUT_RIGHT)) != 0;
        const int32_t start = farEnd ? 3 : 10;
        const int32_t length = down ? h : w;
        for (int32_t k = 0; k < length - 15; k += down ? 3 : 4) {
            const int32_t p = start + k;
            if (down) {
                rect(kHilite, 2, p + 1, 1, 1);
                rect(kHilite, 5, p, 1, 1);
                rect(kShadow, 6, p + 1, 1, 1);
                rect(kShadow, 3, p + 2, 1, 1);
            } else {
                rect(kHilite, p, 2, 1, 1);
                rect(kHilite, p + 1, 5, 1, 1);
                rect(kShadow, p + 1, 3, 1, 1);
                rect(kShadow, p + 2, 6, 1, 1);
            }
        }
        // The arrow: the top one is the line (2,4)-(6,4) and the points (3..5, 5) and (4, 6).
        if (down) {
            const int32_t base = farEnd ? h - 5 : 4;
            const int32_t dir = farEnd ? -1 : 1;
            rect(kBorder, 2, base, 5, 1);
            rect(kBorder, 3, base + dir, 3, 1);
            rect(kBorder, 4, base + 2 * dir, 1, 1);
        } else {
            const int32_t base = farEnd ? w - 5 : 4;
            const int32_t dir = farEnd ? -1 : 1;
            rect(kBorder, base, 2, 1, 5);
            rect(kBorder, base + dir, 3, 1, 3);
            rect(kBorder, base + 2 * dir, 4, 1, 1);
        }
        if (b == 2) {
            // The thick frame is the toolkit's own two-band drawing; compare inside it only.
            draw += " -crop " + std::to_string(w - 4) + "x" + std::to_string(h - 4) + "+2+2";
        }
        gr_testing::Convert(draw + " +repage " + files.File("expected.png"));
        const int32_t cx = 10 + (b == 2 ? 2 : 0);
        const int32_t cy = 20 + (b == 2 ? 2 : 0);
        const int32_t cw = b == 2 ? w - 4 : w;
        const int32_t ch = b == 2 ? h - 4 : h;
        gr_testing::Convert("'" + files.File("screen.png") + "' -alpha off -crop " +
                            std::to_string(cw) + "x" + std::to_string(ch) + "+" +
                            std::to_string(cx) + "+" + std::to_string(cy) + " +repage " +
                            files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
    }
}

// The skinned look: the state's frame of the strip stretched over the tab, and the dots every
// five pixels along it, centred across.
TEST(FXToolbarTab, SkinnedLookStretchesTheFrameAndRepeatsTheDot) {
    const gr_testing::RgbaPicture strip =
        gr_testing::ReadPng(std::string(CORVALEN_ART_DIR) + "/toolbar_tab_expanded.png");
    ASSERT_EQ(strip.width, 9);
    ASSERT_EQ(strip.height, 92);
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        TabScene scene(0, false, true);
        if (disabled) {
            scene.tab->disable();
        }
        scene.screen.app.core()->setCursorWindow(scene.shell);
        const int32_t h = 40;
        scene.Paint(10, 20, 9, h);
        TestSupport::Sandbox files;
        ASSERT_TRUE(scene.screen.display.framebuffer.WritePng(files.File("screen.png")));
        const gr_testing::RgbaPicture shown = gr_testing::ReadPng(files.File("screen.png"));
        const auto at = [](const gr_testing::RgbaPicture& p, int32_t x, int32_t y) {
            const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
            return (p.rgba[i] << 16) | (p.rgba[i + 1] << 8) | p.rgba[i + 2];
        };
        // The strip has alpha: the device blends its opaque pixels as colour x 255 / 256.
        const auto ground = [&](int32_t x, int32_t y) {
            const int32_t c = at(strip, x, y);
            return (((c >> 16) & 0xFF) * 255 / 256) << 16 | (((c >> 8) & 0xFF) * 255 / 256) << 8 |
                   ((c & 0xFF) * 255 / 256);
        };
        const int32_t frame = disabled ? 3 : 0;
        // Away from the dots every pixel is the frame's, row y taken from row y * 23 / 40.
        for (const int32_t y : {0, 1, 5, 11, 36, 39}) {
            for (const int32_t x : {0, 1, 4, 8}) {
                EXPECT_EQ(at(shown, 10 + x, 20 + y), ground(x, frame * 23 + y * 23 / h))
                    << x << "," << y;
            }
        }
        // (40 - 7) / 5 = 6 dots from (33 mod 5) / 2 + 2 + 5 = 8: their centres are dark, the
        // rows between them the frame's.
        // A dot covers three rows (its edges half covered); the two rows after it are ground.
        int32_t dots = 0;
        for (int32_t y = 0; y < h; ++y) {
            const int32_t centre = at(shown, 10 + 4, 20 + y);
            const int32_t under = ground(4, frame * 23 + y * 23 / h);
            const bool inDot = y >= 8 && y < 8 + 6 * 5 && (y - 8) % 5 < 3;
            EXPECT_EQ(centre != under, inDot) << y;
            if (inDot && (y - 8) % 5 == 1) {
                EXPECT_LT(centre & 0xFF, under & 0xFF);
                // Centred across: the columns beside the dot are ground.
                EXPECT_EQ(at(shown, 10 + 2, 20 + y), ground(2, frame * 23 + y * 23 / h));
                EXPECT_EQ(at(shown, 10 + 6, 20 + y), ground(6, frame * 23 + y * 23 / h));
                ++dots;
            }
        }
        EXPECT_EQ(dots, 6);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
