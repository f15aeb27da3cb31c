// The MDI title-bar buttons: their catalog texts, their sizes with and without a theme that sizes
// MDI buttons, and their plain pictures on the memory framebuffer against ImageMagick's lines and
// rectangles at the drawing's own coordinates (the close cross normal, pressed and disabled,
// maximize, minimize, restore, and the window button's small window, posted or not).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_mdi_button.h"
#include "toolkit/layout/testing/mdi_pictures.h"

namespace {
namespace CORVALEN_UNIT {

using MdiTesting::DifferFromPicture;
using MdiTesting::Fill;
using MdiTesting::kPlain;
using MdiTesting::Line;
using MdiTesting::Outline;
using MdiTesting::Point;
using ToolkitTesting::AppOnScreen;

// The plain look.
// The raised or sunken one-pixel frame of a push button of w x h: the shadow bands first, the
// highlight bands over them at the corners.
std::string Bands(const FXFrame* b, int w, int h, bool sunken) {
    const std::string topLeft = [&](FXColor c) {
        return Fill(c, 0, 0, w, 1) + Fill(c, 0, 0, 1, h);
    }(sunken ? b->getShadowColor() : b->getHiliteColor());
    const std::string bottomRight = [&](FXColor c) {
        return Fill(c, 0, h - 1, w, 1) + Fill(c, w - 1, 0, 1, h);
    }(sunken ? b->getHiliteColor() : b->getShadowColor());
    return sunken ? topLeft + bottomRight : bottomRight + topLeft;
}

TEST(FXMDIButtons, TextsAndPlainSizes) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32), kPlain);
    const struct {
        FXButton* button;
        const char16_t* tip;
        const char16_t* help;
    } cases[] = {
        {new FXMDIDeleteButton(screen.root), u"Close", u"Close Window"},
        {new FXMDIMaximizeButton(screen.root), u"Maximize", u"Maximize Window"},
        {new FXMDIMinimizeButton(screen.root), u"Minimize", u"Minimize Window"},
        {new FXMDIRestoreButton(screen.root), u"Restore", u"Restore Window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->getMetaClass()->getClassName());
        EXPECT_EQ(c.button->getTipText(), FXString(c.tip));
        EXPECT_EQ(c.button->getHelpText(), FXString(c.help));
        EXPECT_TRUE(c.button->getText().empty());
        EXPECT_EQ(c.button->getDefaultWidth(), 16);
        EXPECT_EQ(c.button->getDefaultHeight(), 14);
        EXPECT_STREQ(c.button->getMetaClass()->getBaseClass()->getClassName(), "FXButton");
        delete c.button;
    }
    auto* window = new FXMDIWindowButton(screen.root);
    EXPECT_EQ(window->getTipText(), FXString(u"Menu"));
    EXPECT_EQ(window->getDefaultWidth(), 16);
    EXPECT_EQ(window->getDefaultHeight(), 14);
    delete window;
}

// A theme that sizes MDI buttons: only the close button takes its size.
struct Sizing : FXTheme {
    bool getMDIButtonWidth(FXWindow*, int32_t& width) override {
        width = 21;
        return true;
    }
    bool getMDIButtonHeight(FXWindow*, int32_t& height) override {
        height = 19;
        return true;
    }
};

TEST(FXMDIButtons, AThemesButtonSizeReachesOnlyTheCloseButton) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    ASSERT_TRUE(MdiTesting::UseTheme(screen, [](FXApp*) -> FXTheme* { return new Sizing; }));
    FXMDIDeleteButton close(screen.root);
    EXPECT_EQ(close.getDefaultWidth(), 21);
    EXPECT_EQ(close.getDefaultHeight(), 19);
    FXMDIMaximizeButton maximize(screen.root);
    FXMDIMinimizeButton minimize(screen.root);
    FXMDIRestoreButton restore(screen.root);
    for (FXButton* b : std::initializer_list<FXButton*>{&maximize, &minimize, &restore}) {
        EXPECT_EQ(b->getDefaultWidth(), 16);
        EXPECT_EQ(b->getDefaultHeight(), 14);
    }
}

TEST(FXMDIButtons, PushButtonPicturesAgainstTheirLines) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32), kPlain);
    // The cross: two diagonals three pixels wide from (x, y).
    const auto cross = [](FXColor c, int x, int y) {
        return Line(c, x, y, x + 8, y + 8) + Line(c, x + 1, y, x + 8, y + 7) +
               Line(c, x, y + 1, x + 7, y + 8) + Line(c, x + 8, y, x, y + 8) +
               Line(c, x + 8, y + 1, x + 1, y + 8) + Line(c, x + 7, y, x, y + 7);
    };
    const struct {
        const char* name;
        std::function<FXMDIPushButton*()> make;
        uint8_t state;
        bool enabled;
        std::function<std::string(FXMDIPushButton*)> picture;
    } cases[] = {
        {"close", [&] { return new FXMDIDeleteButton(screen.root); }, STATE_UP, true,
         [&](FXMDIPushButton* b) { return cross(b->getTextColor(), 4, 3); }},
        {"close pressed", [&] { return new FXMDIDeleteButton(screen.root); }, STATE_DOWN, true,
         [&](FXMDIPushButton* b) { return cross(b->getTextColor(), 5, 4); }},
        {"close disabled", [&] { return new FXMDIDeleteButton(screen.root); }, STATE_UP, false,
         [&](FXMDIPushButton* b) { return cross(b->getShadowColor(), 4, 3); }},
        {"maximize", [&] { return new FXMDIMaximizeButton(screen.root); }, STATE_UP, true,
         [&](FXMDIPushButton* b) {
             return Fill(b->getTextColor(), 4, 3, 8, 2) + Outline(b->getTextColor(), 4, 3, 8, 8);
         }},
        {"minimize", [&] { return new FXMDIMinimizeButton(screen.root); }, STATE_UP, true,
         [&](FXMDIPushButton* b) { return Fill(b->getTextColor(), 4, 9, 8, 2); }},
        {"restore", [&] { return new FXMDIRestoreButton(screen.root); }, STATE_UP, true,
         [&](FXMDIPushButton* b) {
             const FXColor ink = b->getTextColor();
             return Fill(ink, 7, 3, 6, 2) + Outline(ink, 7, 3, 6, 5) +
                    Fill(b->getBackColor(), 4, 6, 6, 5) + Fill(ink, 4, 6, 6, 2) +
                    Outline(ink, 4, 6, 6, 5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FXMDIPushButton* button = c.make();
        button->setFrameStyle(FRAME_RAISED);
        button->create();
        button->position(10, 10, 16, 14);
        button->show();
        button->setState(c.state);
        if (!c.enabled) {
            button->disable();
        }
        const std::string picture = Fill(button->getBackColor(), 0, 0, 16, 14) +
                                    Bands(button, 16, 14, c.state != STATE_UP) + c.picture(button);
        EXPECT_EQ(DifferFromPicture(screen, button, picture), 0);
        delete button;
    }
}

TEST(FXMDIButtons, WindowButtonSmallWindowAndItsPostedShift) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32), kPlain);
    for (const bool posted : {false, true}) {
        SCOPED_TRACE(posted ? "posted" : "not posted");
        auto* button = new FXMDIWindowButton(screen.root);
        button->create();
        button->position(8, 8, button->getDefaultWidth(), button->getDefaultHeight());
        button->show();
        button->setPosted(posted);
        const int x = posted ? 1 : 0;
        const int y = posted ? 1 : 0;
        const FXColor shadow = button->getShadowColor();
        const FXColor base = button->getBaseColor();
        const FXColor ink = button->getTextColor();
        const FXColor hilite = button->getHiliteColor();
        const std::string picture =
            Fill(button->getBackColor(), 0, 0, 16, 14) + Line(shadow, x, y, x + 15, y) +
            Line(shadow, x, y, x, y + 13) + Line(shadow, x, y + 12, x + 14, y + 12) +
            Line(shadow, x + 1, y + 4, x + 14, y + 4) + Line(shadow, x + 14, y, x + 14, y + 12) +
            Line(base, x + 1, y + 1, x + 13, y + 1) + Line(base, x + 1, y + 1, x + 1, y + 11) +
            Line(ink, x, y + 13, x + 16, y + 13) + Line(ink, x + 15, y, x + 15, y + 13) +
            Line(ink, x + 2, y + 2, x + 14, y + 2) + Line(ink, x + 2, y + 3, x + 14, y + 3) +
            Fill(hilite, x + 2, y + 5, 12, 7) + Point(hilite, x + 12, y + 3) +
            Point(hilite, x + 10, y + 3) + Point(hilite, x + 8, y + 3);
        EXPECT_EQ(DifferFromPicture(screen, button, picture), 0);
        delete button;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
