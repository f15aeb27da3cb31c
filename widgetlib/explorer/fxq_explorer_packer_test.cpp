// The explorer packer: the rows its tab children (hint 0x2) lead, with the places, default width
// and height they give; the skin background of a packer 13 pixels high and narrower than the skin
// against ImageMagick's composition of the skin's left part on the back colour, the corners of a
// wider one kept; the background rendered once per size and again after a display or resource
// change, never between; and setButtonEnabled.
#include "widgetlib/explorer/fxq_explorer_packer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/layout/fx_button.h"
#include "widgetlib/explorer/testing/explorer_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using ExplorerTesting::Block;
using ExplorerTesting::Screen;

constexpr uint32_t kTab = LAYOUT_SIDE_LEFT;  // the row-leading hint, 0x2

// One child to build for a case. Its name stands in for the pointer when the rows are compared,
// and a child with shown false is still made and then hidden, so the packer has it among its
// children.
struct Kid {
    const char* name;
    uint32_t hints;
    int32_t width;
    int32_t height;
    bool shown;
};
// An expected place measured from inside the paddings; the test adds 3 to x and 5 to y before it
// compares.
struct Place {
    int32_t x, y, w, h;
};

// Each case builds its children in order, then checks the rows, the default size and the places at
// a width of 307. The paddings 3 and 4 leave 300 of that, so a filling child after a 20 wide tab
// is expected to be 280 wide.
TEST(FXQExplorerPacker, TabsLeadRows) {
    const struct {
        const char* name;
        std::vector<Kid> kids;
        // A tab right after another tab starts no new row, while a tab after any other child does,
        // even a hidden one. The very first child leads a row with or without the hint.
        std::set<std::string> rows;
        std::vector<Place> places;  // of the shown children, in order
        // The widest row, adding up its shown children: 20 + 60 + 70 = 150 in the first case, and
        // 20 + 40 = 60 where the 90 wide child is hidden.
        int32_t defaultWidth;
        // Adds up the heights of the row leaders alone: 13 + 13 = 26 in the first case, though its
        // bars are 26 high, and 10 without tabs although the second child is 12 high. The places
        // differ: there a row starts below the tallest child of the row before, so the second tab
        // sits at y 20 under the menu.
        int32_t height;  // for the width, without paddings
    } kCases[] = {
        {"menu row and tool-bar row",
         {{"tab1", kTab, 20, 13, true},
          {"menu", LAYOUT_FILL_X, 100, 20, true},
          {"tab2", kTab, 20, 13, true},
          {"bar1", 0, 60, 26, true},
          {"bar2", 0, 70, 26, true}},
         {"tab1", "tab2"},
         {{0, 0, 20, 13}, {20, 0, 280, 20}, {0, 20, 20, 13}, {20, 20, 60, 26}, {80, 20, 70, 26}},
         150,
         26},
        {"no tabs: one row led by the first child",
         {{"a", 0, 50, 10, true}, {"b", 0, 60, 12, true}},
         {"a"},
         {{0, 0, 50, 10}, {50, 0, 60, 12}},
         110,
         10},
        {"children before the first tab",
         {{"a", 0, 50, 10, true}, {"tab", kTab, 20, 13, true}, {"b", LAYOUT_FILL_X, 60, 12, true}},
         {"a", "tab"},
         {{0, 0, 50, 10}, {0, 10, 20, 13}, {20, 10, 280, 12}},
         80,
         23},
        {"a hidden child makes no row",
         {{"tab1", kTab, 20, 13, true},
          {"hidden", 0, 90, 30, false},
          {"tab2", kTab, 20, 13, true},
          {"c", 0, 40, 15, true}},
         {"tab1", "tab2"},
         {{0, 0, 20, 13}, {0, 13, 20, 13}, {20, 13, 40, 15}},
         60,
         26},
        {"two tabs in a row, one leads",
         {{"tab1", kTab, 20, 13, true}, {"tab2", kTab, 25, 13, true}},
         {"tab1"},
         {{0, 0, 20, 13}, {20, 0, 25, 13}},
         45,
         13},
        // The widest row is the last: it counts for the default width.
        {"last row widest",
         {{"tab1", kTab, 20, 13, true},
          {"a", 0, 50, 13, true},
          {"tab2", kTab, 20, 13, true},
          {"b", 0, 200, 13, true}},
         {"tab1", "tab2"},
         {{0, 0, 20, 13}, {20, 0, 50, 13}, {0, 13, 20, 13}, {20, 13, 200, 13}},
         220,
         26},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Screen s;
        // The four paddings all differ, so a mix-up of two sides changes an expected number.
        auto* packer = new FXQExplorerPacker(s.shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 0,
                                             0, 3, 4, 5, 6);
        std::vector<Block*> blocks;
        for (const Kid& k : c.kids) {
            auto* b = new Block(packer, k.width, k.height, k.hints);
            if (!k.shown) {
                b->hide();
            }
            blocks.push_back(b);
        }
        std::set<std::string> rows;
        // This first call comes after all children are made, since the rebuild pending from the
        // constructor is done here. The set is ordered by address, so the pointers are turned into
        // names before the comparison.
        for (FXWindow* start : packer->getRowStarts()) {
            for (size_t i = 0; i < blocks.size(); ++i) {
                if (blocks[i] == start) {
                    rows.insert(c.kids[i].name);
                }
            }
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(packer->getDefaultWidth(), c.defaultWidth + 3 + 4);
        EXPECT_EQ(packer->getHeightForWidth(307), c.height + 5 + 6);
        packer->create();
        packer->show();
        packer->position(0, 0, 307, 100);
        packer->layout();
        // Counts shown children only, while i also passes the hidden ones: in the hidden case the
        // last child is kids[3] but its place is places[2].
        size_t p = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (!c.kids[i].shown) {
                continue;
            }
            SCOPED_TRACE(c.kids[i].name);
            // Stops the case before a read past the end when it shows more children than it has
            // places.
            ASSERT_LT(p, c.places.size());
            const Place& want = c.places[p++];
            EXPECT_EQ(blocks[i]->getX(), want.x + 3);
            EXPECT_EQ(blocks[i]->getY(), want.y + 5);
            EXPECT_EQ(blocks[i]->getWidth(), want.w);
            EXPECT_EQ(blocks[i]->getHeight(), want.h);
        }
    }
}

// The rows are worked out again only when asked (SEL_COMMAND 62).
TEST(FXQExplorerPacker, RowsRebuiltOnRequest) {
    Screen s;
    auto* packer = new FXQExplorerPacker(s.shell);
    auto* a = new Block(packer, 30, 10);
    auto* b = new Block(packer, 30, 10);
    // The first call uses up the rebuild pending from the constructor, so the new hint below finds
    // the rows already settled.
    EXPECT_EQ(packer->getRowStarts(), std::set<FXWindow*>{a});
    b->setLayoutHints(kTab);
    EXPECT_EQ(packer->getRowStarts(), std::set<FXWindow*>{a});
    // The handler answers 0, yet the next call has b as a leader through its new hint, and a still
    // leads as the first child.
    EXPECT_EQ(packer->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORERPACKER_ROWS), nullptr), 0);
    EXPECT_EQ(packer->getRowStarts(), (std::set<FXWindow*>{a, b}));
}

// The skin as the painter composes it on the back colour: laid over the colour by the paint
// device's blend rule, then copied once more through that rule (an opaque pixel comes out
// colour x 255 / 256).
std::string ComposedSkin(Screen& s, FXColor back, int32_t width, const std::string& name) {
    const std::string skin = std::string(CORVALEN_ART_DIR) + "/explorer_packer.png";
    const std::string flat = s.files.File(name + "_flat.png");
    const std::string out = s.files.File(name + ".png");
    const std::string size = std::to_string(width) + "x13";
    // The first pass cuts the left part out of the skin and blends it over the back colour. The
    // height of 13 is the skin's own, so nothing is scaled.
    gr_testing::Convert("-size " + size + " 'xc:" + gr_testing::MagickColor(back) + "' " +
                        gr_testing::BlendByDeviceRule(
                            "'" + skin + "' -crop " + size + "+0+0 +repage", 0, 0, width, 13, "") +
                        " -alpha off 'PNG24:" + flat + "'");
    // The second pass stands for the copy from the background image to the screen. It darkens even
    // opaque pixels slightly: a channel of 255 comes out as 255 x 255 / 256, about 254.
    gr_testing::Convert("-size " + size + " xc:black " +
                        gr_testing::BlendByDeviceRule("'" + flat + "'", 0, 0, width, 13, "") +
                        " -alpha off 'PNG24:" + out + "'");
    return out;
}

// The largest channel difference between the screen's rectangle at (x, y) and the picture.
int MaxDifference(const gr_testing::RgbaPicture& screen, int32_t x, int32_t y,
                  const gr_testing::RgbaPicture& picture, int32_t& count) {
    // There is no bounds check, so the caller must keep the picture's rectangle inside the screen
    // picture.
    int worst = 0;
    count = 0;
    for (int32_t py = 0; py < picture.height; ++py) {
        for (int32_t px = 0; px < picture.width; ++px) {
            const uint8_t* a =
                screen.rgba.data() + (static_cast<size_t>(y + py) * screen.width + x + px) * 4;
            const uint8_t* b =
                picture.rgba.data() + (static_cast<size_t>(py) * picture.width + px) * 4;
            int d = 0;
            // Only red, green and blue are compared; the fourth byte, alpha, is left out.
            for (int i = 0; i < 3; ++i) {
                d = std::max(d, std::abs(a[i] - b[i]));
            }
            // A difference of 1 is allowed for rounding, so count holds just the pixels that are
            // further off.
            count += d > 1 ? 1 : 0;
            worst = std::max(worst, d);
        }
    }
    return worst;
}

// The widths all stay below the skin's 320, with 319 as the nearest case, so the skin must be cut
// off at the right and not squeezed.
TEST(FXQExplorerPacker, NarrowPackerShowsTheSkinsLeftPart) {
    CORVALEN_REQUIRE_TOOL("convert");
    for (int32_t w : {120, 200, 319}) {
        SCOPED_TRACE(w);
        Screen s;
        ASSERT_EQ(fxpaintentry(), FXPaintEntry::kDraw);
        auto* packer = new FXQExplorerPacker(
            s.shell, LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 20, w,
            13);
        // Set before the paint because the skin is blended over this colour; the expected picture
        // reads it back from the packer.
        packer->setBackColor(0xFF405060);
        packer->create();
        packer->show();
        packer->update();
        s.Paint();
        ASSERT_NE(packer->getBackground(), nullptr);
        const gr_testing::RgbaPicture screen = s.Picture("screen.png");
        const gr_testing::RgbaPicture expected =
            gr_testing::ReadPng(ComposedSkin(s, packer->getBackColor(), w, "expected"));
        ASSERT_EQ(expected.width, w);
        int32_t off = 0;
        EXPECT_LE(MaxDifference(screen, 0, 20, expected, off), 1);
        // Filled in by the call above, so it must be read after it. On a failure it tells how many
        // pixels are wrong, beside how wrong the worst one is.
        EXPECT_EQ(off, 0);
    }
}

// Compares a packer as wide as the skin, one column wider and 70 columns wider with the
// unstretched skin. Only columns near the ends are checked, since the middle takes up the extra
// width.
TEST(FXQExplorerPacker, WiderPackerKeepsTheCorners) {
    CORVALEN_REQUIRE_TOOL("convert");
    Screen s(400);
    // One reference serves all widths, so its colour must equal the one given to each packer
    // below.
    const gr_testing::RgbaPicture skin =
        gr_testing::ReadPng(ComposedSkin(s, 0xFF405060, 320, "skin"));
    for (int32_t w : {320, 321, 390}) {
        SCOPED_TRACE(w);
        auto* packer = new FXQExplorerPacker(
            s.shell, LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 30, w,
            13);
        packer->setBackColor(0xFF405060);
        packer->create();
        packer->show();
        packer->update();
        s.Paint();
        const gr_testing::RgbaPicture screen = s.Picture("wide.png");
        // Compares screen column x of the packer with skin column sx; the 30 is the packer's top
        // on the screen.
        const auto near = [&](int32_t x, int32_t y, int32_t sx) {
            const uint8_t* a =
                screen.rgba.data() + (static_cast<size_t>(30 + y) * screen.width + x) * 4;
            const uint8_t* b = skin.rgba.data() + (static_cast<size_t>(y) * skin.width + sx) * 4;
            for (int i = 0; i < 3; ++i) {
                if (std::abs(a[i] - b[i]) > 1) {
                    return false;
                }
            }
            return true;
        };
        // The corners and the pixels near the ends are the skin's own.
        const int32_t last = w - 1;
        // The first two rows, a middle one and the last of the 13. Columns on the right are
        // matched from the end: at a width of 390, last - 40 is 349 and must equal skin column
        // 279.
        for (int32_t y : {0, 1, 6, 12}) {
            SCOPED_TRACE(y);
            EXPECT_TRUE(near(0, y, 0));
            EXPECT_TRUE(near(1, y, 1));
            EXPECT_TRUE(near(40, y, 40));
            EXPECT_TRUE(near(last, y, 319));
            EXPECT_TRUE(near(last - 1, y, 318));
            EXPECT_TRUE(near(last - 40, y, 279));
        }
        ASSERT_NE(packer->getBackground(), nullptr);
        EXPECT_EQ(packer->getBackground()->getWidth(), w);
        // The next width puts its packer at the same place on the same screen, so this one has to
        // go first.
        delete packer;
    }
}

TEST(FXQExplorerPacker, BackgroundRenderedOncePerSizeAndAfterChanges) {
    Screen s;
    auto* packer =
        new FXQExplorerPacker(s.shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 200, 13);
    new Block(packer, 40, 10);
    packer->create();
    packer->show();
    // Creating and showing render nothing; the background waits for the first paint.
    EXPECT_EQ(packer->backgroundRenders(), 0);
    packer->update();
    s.Paint();
    EXPECT_EQ(packer->backgroundRenders(), 1);
    ASSERT_NE(packer->getBackground(), nullptr);
    EXPECT_EQ(packer->getBackground()->getWidth(), 200);
    EXPECT_EQ(packer->getBackground()->getHeight(), 13);
    // Repaints of any part at the same size copy from the same background.
    for (int i = 0; i < 3; ++i) {
        packer->update();
        s.Paint();
        packer->update(50, 2, 30, 5);
        s.Paint();
    }
    // New rows at an unchanged size must leave the background alone.
    packer->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORERPACKER_ROWS), nullptr);
    packer->recalc();
    s.Paint();
    // Eight paints so far, one at first, six in the loop and one after the recalculation, share a
    // single rendering.
    EXPECT_EQ(packer->backgroundRenders(), 1);
    // A new size drops it at the layout; the next paint renders it at the new size.
    packer->setWidth(250);
    packer->layout();
    EXPECT_EQ(packer->getBackground(), nullptr);
    s.Paint();
    EXPECT_EQ(packer->backgroundRenders(), 2);
    EXPECT_EQ(packer->getBackground()->getWidth(), 250);
    packer->update();
    s.Paint();
    EXPECT_EQ(packer->backgroundRenders(), 2);
    // A display change (81) and a resource change (82) each drop it.
    EXPECT_EQ(packer->handle(nullptr, FXSEL(SEL_DISPLAY_CHANGED, 0), nullptr), 1);
    EXPECT_EQ(packer->getBackground(), nullptr);
    // A display change must also leave the packer's children windowless, which the flag and the
    // child itself both show.
    EXPECT_NE(packer->flags() & FLAG_WINDOWLESS_CHILDREN, 0u);
    EXPECT_TRUE(packer->getFirst()->isWindowless());
    packer->update();
    s.Paint();
    EXPECT_EQ(packer->backgroundRenders(), 3);
    packer->handle(nullptr, FXSEL(SEL_RESOURCES_CHANGED, 0), nullptr);
    EXPECT_EQ(packer->getBackground(), nullptr);
    packer->update();
    s.Paint();
    EXPECT_EQ(packer->backgroundRenders(), 4);
    // With no change since the last paint, the count must stay at 4.
    packer->update();
    s.Paint();
    EXPECT_EQ(packer->backgroundRenders(), 4);
}

TEST(FXQExplorerPacker, SetButtonEnabled) {
    Screen s;
    auto* button = new FXButton(s.shell, u"Next");
    // A null button must be ignored for either value; getting past these two calls is the check.
    setButtonEnabled(nullptr, true);
    setButtonEnabled(nullptr, false);
    setButtonEnabled(button, false);
    EXPECT_FALSE(button->isEnabled());
    setButtonEnabled(button, true);
    EXPECT_TRUE(button->isEnabled());
}

}  // namespace CORVALEN_UNIT
}  // namespace
