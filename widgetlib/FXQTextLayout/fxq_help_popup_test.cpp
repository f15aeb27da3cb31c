// The help popup on the stand-in screen: its width for one line and for a long paragraph, its
// place beside the point, and how presses inside and outside close it.
#include "widgetlib/FXQTextLayout/fxq_help_popup.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/scripted_mouse.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/FXQTextLayout/testing/text_view_screen.h"
#include "widgetlib/FXQTextLayout/testing/verb_recorder.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

class HelpPopup : public ::testing::Test {
protected:
    HelpPopup() {
        owner = screen.Child(0, 0, 640, 480);
        popup = new FXQHelpPopup(owner);
        // Fixed-font text, so that every width is a number worked out by hand.
        font = makeMonoFont(&screen.app);
        advance = font->getTextWidth(u"x", 1);
        lineHeight = font->getFontHeight();
        layout = new FixedFontLayoutView(popup->getView(), font.get());
        popup->getView()->setLayout(layout);
    }
    ~HelpPopup() override { delete popup; }

    void Show(const char16_t* markup, int32_t x, int32_t y) {
        ASSERT_TRUE(popup->setText(FXString(markup)));
        popup->create();
        popup->showAt(x, y);
        screen.Settle();
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 640, 480)};
    std::unique_ptr<FXFontDevice> font;
    int32_t advance = 0;
    int32_t lineHeight = 0;
    ToolkitTesting::RecordingWindow* owner = nullptr;
    FXQHelpPopup* popup = nullptr;
    FixedFontLayoutView* layout = nullptr;
};

TEST_F(HelpPopup, OneLineIsExactlyAsWideAsItsText) {
    Show(u"Short help", 200, 300);
    const int32_t border = popup->getBorderWidth();
    EXPECT_EQ(popup->getWidth(), 10 * advance + 8 + 2 * border);
    EXPECT_EQ(popup->getHeight(), lineHeight + 8 + 2 * border);
}

TEST_F(HelpPopup, LongTextWrapsAtThreeHundredPixels) {
    std::u16string words;
    for (int i = 0; i < 40; ++i) {
        words += u"word ";
    }
    Show(words.c_str(), 200, 400);
    const int32_t border = popup->getBorderWidth();
    EXPECT_LE(popup->getWidth(), FXQHelpPopup::kWrapWidth + 2 * border);
    EXPECT_GT(popup->getWidth(), FXQHelpPopup::kWrapWidth - 6 * advance);
    // More than one line.
    EXPECT_GT(popup->getHeight(), 2 * lineHeight + 8 + 2 * border);
}

// The lower-left corner lies 10 pixels left of and above the point.
TEST_F(HelpPopup, LowerLeftCornerBesideThePoint) {
    Show(u"Short help", 200, 300);
    EXPECT_EQ(popup->getX(), 190);
    EXPECT_EQ(popup->getY() + popup->getHeight(), 290);
}

// A click on a link inside: the view takes it (the verb runs) and the release closes the popup.
TEST_F(HelpPopup, ClickInsideClosesOnReleaseAfterTheView) {
    Show(u"<a verb=more_help>More</a> help", 200, 300);
    ASSERT_TRUE(popup->shown());
    recordVerbs(*layout, {"more_help"});
    recordedVerbs().clear();
    const int32_t border = popup->getBorderWidth();
    screen.PointerTo(popup->getX() + border + 4 + advance,
                     popup->getY() + border + 4 + lineHeight / 2);
    ASSERT_TRUE(screen.mouse().SendPs2(Platform::kMouseLeft, 0, 0));
    screen.RunQueued();
    EXPECT_TRUE(popup->shown());
    ASSERT_TRUE(screen.mouse().SendPs2(0, 0, 0));
    screen.RunQueued();
    EXPECT_FALSE(popup->shown());
    EXPECT_EQ(recordedVerbs(), std::vector<std::string>{"more_help"});
}

// A press outside closes the popup at once and goes to the window under the pointer.
TEST_F(HelpPopup, PressOutsideClosesAndGoesToTheWindowBelow) {
    Show(u"Short help", 200, 300);
    ASSERT_TRUE(popup->shown());
    screen.log.clear();
    screen.PointerTo(500, 100);
    ASSERT_TRUE(screen.mouse().SendPs2(Platform::kMouseLeft, 0, 0));
    screen.RunQueued();
    EXPECT_FALSE(popup->shown());
    bool pressed = false;
    for (const auto& received : screen.Of(SEL_LEFT_BUTTON_PRESS)) {
        pressed = pressed || received.window == owner;
    }
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(screen.mouse().SendPs2(0, 0, 0));
    screen.RunQueued();
}

}  // namespace CORVALEN_UNIT
}  // namespace
