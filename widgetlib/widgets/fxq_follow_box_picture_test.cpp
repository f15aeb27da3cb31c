// The follow box as painted on the memory framebuffer against ImageMagick's picture of it: the
// margins, the grips (with their groove) and the box as raised bands over the base colour, the
// free parts the gray stipple tile in the shadow and back colours, tiled from value 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_stipples.h"
#include "widgetlib/widgets/fxq_follow_box.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

class Placed : public FXQFollowBox {
public:
    Placed(FXWindow* parent, uint32_t options) : FXQFollowBox(parent, nullptr, 0, options) {}
    void put(uint64_t lower, uint64_t upper) {
        lower_ = lower;
        upper_ = upper;
        layout();
    }
};

struct Colours {
    uint32_t base, hilite, shadow;
};

// A raised part: the base colour, shadow along the bottom and right, hilite along the top and
// left over it.
std::string Raised(const Colours& c, int x, int y, int w, int h) {
    return gr_testing::FilledRectangle(c.base, x, y, w, h) +
           gr_testing::FilledRectangle(c.shadow, x, y + h - 1, w, 1) +
           gr_testing::FilledRectangle(c.shadow, x + w - 1, y, 1, h) +
           gr_testing::FilledRectangle(c.hilite, x, y, w, 1) +
           gr_testing::FilledRectangle(c.hilite, x, y, 1, h);
}

// A grip: a raised part with a shadow and a hilite line down its middle, rows 3 to h - 5.
std::string Grip(const Colours& c, int x, int y, int w, int h) {
    const int middle = x + w / 2;
    return Raised(c, x, y, w, h) +
           gr_testing::FilledRectangle(c.shadow, middle - 1, y + 3, 1, h - 7) +
           gr_testing::FilledRectangle(c.hilite, middle, y + 3, 1, h - 7);
}

TEST(FXQFollowBoxPicture, MarginsGripsBoxAndFreePartsAsDrawnByImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    constexpr int kW = 242;
    constexpr int kH = 40;
    AppOnScreen screen(FramebufferMode::Standard(32, 256, 48));
    GrSetCursor(nullptr);
    TestSupport::Sandbox files;
    struct Scene {
        const char* name;
        uint32_t options;
        uint64_t lower, upper;
    };
    const Scene scenes[] = {
        {"grips, box inside", FOLLOWBOX_LOWER_GRIP | FOLLOWBOX_UPPER_GRIP | FOLLOWBOX_MOVABLE,
         10000, 15000},
        {"no grips, box inside", 0, 4000, 9000},
        {"grips, box over the whole range", FOLLOWBOX_LOWER_GRIP | FOLLOWBOX_UPPER_GRIP, 0, 20000},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        auto* holder = screen.Child(0, 0, kW, kH);
        auto* box = new Placed(holder, scene.options);
        box->setBackColor(0xFF40C0E0);
        box->create();
        box->position(0, 0, kW, kH);
        box->put(scene.lower, scene.upper);
        screen.Settle();
        // The pointer rests over the box: its cursor is not part of the picture.
        GrSetCursor(nullptr);
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));

        const Colours c{box->getBaseColor(), box->getHiliteColor(), box->getShadowColor()};
        ASSERT_NE(c.base, box->getBackColor());
        const int grip = box->getLeftGrip();
        const int rightGrip = box->getRightGrip();
        const int x = box->getBoxX();
        const int w = box->getBoxWidth();
        uint8_t bits[8];
        fxstipplebits(kFXStippleGray, bits);
        const std::string tile = files.File("gray.png");
        gr_testing::MakeStippleTile(tile, bits, c.shadow, box->getBackColor(), false,
                                    box->getAreaX(), 0);
        std::string draw =
            Raised(c, 0, 0, 10, kH) + Raised(c, kW - 10, 0, 10, kH) + Raised(c, x, 0, w, kH);
        if (grip != 0) {
            draw += Grip(c, x - grip, 0, grip, kH);
        }
        if (rightGrip != 0) {
            draw += Grip(c, x + w, 0, rightGrip, kH);
        }
        gr_testing::Convert("-size " + std::to_string(kW) + "x" + std::to_string(kH) + " tile:'" +
                            tile + "' +antialias" + draw + " -alpha off " +
                            files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") + "' -crop " + std::to_string(kW) + "x" +
                            std::to_string(kH) + "+0+0 +repage -alpha off " +
                            files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
        delete box;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
