// The arrow frame: its two children (the tab, then the content frame, which takes the caller's
// widgets), the tab's command, the content collapsed and restored by the tab; and the tab
// painted on the memory framebuffer over a parent of another colour, showing the frame's colour
// behind its arrow.
#include "widgetlib/widgets/fxq_arrow_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

TEST(FXQArrowFrame, TabFirstThenContentWhichTakesTheWidgets) {
    AppOnScreen screen(FramebufferMode::Standard(32, 200, 60));
    auto* holder = screen.Child(0, 0, 200, 60);
    auto* frame = new FXQArrowFrame(holder);
    ASSERT_EQ(frame->numChildren(), 2);
    auto* tab = dynamic_cast<FXQFrameToolbarTab*>(frame->getFirst());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(frame->getFirst()->getNext(), frame->getContent());
    EXPECT_EQ(frame->getContent()->getParent(), frame);
    EXPECT_STREQ(frame->getClassName(), "FXQArrowFrame");
    EXPECT_STREQ(tab->getClassName(), "FXQFrameToolbarTab");
    EXPECT_EQ(frame->getOptions() & 0xFFFFu, 0x3400u);
    EXPECT_EQ(tab->getOptions() & 0xFFFFu, 0x2002u);
    EXPECT_EQ(frame->getContent()->getOptions() & 0xFFFFu, 0x400u);
    EXPECT_EQ(tab->getTarget(), frame);
    EXPECT_EQ(tab->getSelector(), 62u);
    EXPECT_EQ(frame->getHSpacing(), 4);
    EXPECT_EQ(frame->getVSpacing(), 4);
    EXPECT_EQ(frame->getPadLeft() + frame->getPadRight() + frame->getPadTop(), 0);
    EXPECT_EQ(tab->getBackColor(), frame->getBackColor());
    auto* label = new FXLabel(frame->getContent(), FXString(u"tree"));
    EXPECT_EQ(frame->numChildren(), 2);
    EXPECT_EQ(frame->getContent()->getFirst(), label);
    // The tab's command is answered; the tab hides and shows the content.
    EXPECT_EQ(frame->handle(tab, FXSEL(SEL_COMMAND, 62), nullptr), 1);
    EXPECT_TRUE(frame->getContent()->shown());
    frame->create();
    tab->setCollapsed(true, true);
    EXPECT_FALSE(frame->getContent()->shown());
    tab->setCollapsed(false, true);
    EXPECT_TRUE(frame->getContent()->shown());
    delete frame;
}

TEST(FXQArrowFrame, TabOverAParentOfAnotherColourShowsTheFramesColour) {
    constexpr int kW = 200;
    constexpr int kH = 60;
    constexpr FXColor kParent = 0xFF1060F0u;
    AppOnScreen screen(FramebufferMode::Standard(32, kW, kH));
    GrSetCursor(nullptr);
    TestSupport::Sandbox files;
    auto* holder = screen.Child(0, 0, kW, kH);
    auto* parent = new FXHorizontalFrame(holder, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, kW, kH,
                                         0, 0, 0, 0, 0, 0);
    parent->setBackColor(kParent);
    auto* frame = new FXQArrowFrame(parent);
    new FXLabel(frame->getContent(), FXString(u"content"));
    ASSERT_NE(frame->getBackColor(), kParent);
    parent->show();
    frame->show();
    parent->create();
    parent->position(0, 0, kW, kH);
    parent->layout();
    screen.Settle();
    GrSetCursor(nullptr);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
    const gr_testing::RgbaPicture picture = gr_testing::ReadPng(files.File("screen.png"));
    ASSERT_EQ(picture.width, kW);
    const auto at = [&](int32_t x, int32_t y) {
        const size_t i = (static_cast<size_t>(y) * picture.width + x) * 4;
        return fxrgb(picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]);
    };
    FXWindow* tab = frame->getFirst();
    int16_t tx = 0;
    int16_t ty = 0;
    tab->mapToRoot(tx, ty);
    ASSERT_GE(tab->getWidth(), 9);
    ASSERT_GE(tab->getHeight(), 9);
    // The parent shows around the strip (it has no padding), never inside the tab.
    EXPECT_EQ(at(kW - 1, kH - 1), kParent);
    for (int32_t y = 0; y < tab->getHeight(); ++y) {
        for (int32_t x = 0; x < tab->getWidth(); ++x) {
            ASSERT_NE(at(tx + x, ty + y), kParent) << x << "," << y;
        }
    }
    // Beside the arrow's rows (a base of five at row 4, three at row 5, its tip at row 6,
    // from x 2): the frame's colour.
    const FXColor back = frame->getBackColor() | 0xFF000000u;
    const struct {
        int32_t x, y;
    } kBehind[] = {{2, 5}, {6, 5}, {2, 6}, {3, 6}, {5, 6}, {6, 6}, {3, 7}, {5, 7}};
    for (const auto& p : kBehind) {
        EXPECT_EQ(at(tx + p.x, ty + p.y), back) << p.x << "," << p.y;
    }
    EXPECT_NE(at(tx + 4, ty + 6), back);  // the arrow's tip
    delete parent;
}

}  // namespace CORVALEN_UNIT
}  // namespace
