// A pane of a caption, commands (accelerator section, check, radio, active, disabled), a
// separator and a cascade painted on the memory framebuffer at 16 and 32 bits, against the
// picture ImageMagick assembles from the layout's numbers: the pane's line frame, each entry's
// background (the selection colour for the active one), the separator's two lines, and the mark
// and arrow frames of the generated pictures blended at the icon and arrow rectangles by the
// paint device's integer rule (ImageMagick's own -compose over rounds the soft edges differently,
// by a level or two). Every pixel outside the text rectangles agrees (AE 0); those are masked in
// both pictures and the text lies inside them (probes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

std::string Box(int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + w - 1) + "," +
           std::to_string(y + h - 1);
}

std::string Fill(FXColor colour, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return "";
    }
    return " -fill '" + gr_testing::MagickColor(colour) + "' -draw 'rectangle " + Box(x, y, w, h) +
           "'";
}

// One frame of a generated 16 x 48 picture blended at (x, y) by the paint device's rule.
std::string Frame(const std::string& file, int frame, int x, int y, const std::string& quantise) {
    return gr_testing::BlendByDeviceRule("'" + std::string(CORVALEN_ART_DIR) + "/" + file +
                                             "' -crop 16x16+0+" + std::to_string(frame * 16) +
                                             " +repage",
                                         x, y, 16, 16, quantise);
}

TEST(FXMenuPanePicture, EntriesAgainstTheAssembledPicture) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        AppOnScreen screen(FramebufferMode::Standard(depth, 240, 180));
        GrSetCursor(nullptr);
        auto* owner = screen.Child(0, 0, 240, 10);
        auto* pane = new FXMenuPane(owner);
        auto* sub = new FXMenuPane(owner);
        auto* caption = new FXMenuCaption(pane, u"Title");
        auto* open = new FXMenuCommand(pane, u"Open\tCtrl+O");
        auto* wrap = new FXMenuCommand(pane, u"Wrap");
        auto* mode = new FXMenuCommand(pane, u"Mode");
        auto* separator = new FXMenuSeparator(pane);
        auto* more = new FXMenuCascade(pane, u"More", nullptr, sub);
        auto* gone = new FXMenuCommand(pane, u"Gone");
        wrap->check();
        mode->checkRadio();
        gone->check();
        pane->create();
        sub->create();
        pane->popup(nullptr, 20, 10);
        screen.Settle();
        // After the pane's own update pass: the states the picture shows.
        gone->disable();
        mode->setActive(true);
        screen.Settle();
        pane->update();
        screen.Settle();
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));

        const std::string quantise = gr_testing::QuantiseToScreen(static_cast<int>(depth));
        const int px = pane->getX();
        const int py = pane->getY();
        std::string picture = " -size 240x180 xc:black" + Fill(0xFF000000, 0, 0, 240, 10);
        // The owner window is not part of the comparison: masked below with the text.
        picture += Fill(pane->getBorderColor(), px, py, pane->getWidth(), pane->getHeight());
        picture +=
            Fill(pane->getBackColor(), px + 1, py + 1, pane->getWidth() - 2, pane->getHeight() - 2);
        std::string mask;
        std::vector<FXLabel*> texts;
        for (FXWindow* w = pane->getFirst(); w != nullptr; w = w->getNext()) {
            const int x = px + w->getX();
            const int y = py + w->getY();
            if (w == separator) {
                picture += Fill(separator->getBackColor(), x, y, w->getWidth(), w->getHeight());
                picture += Fill(separator->getShadowColor(), x + 1, y, w->getWidth() - 1, 1);
                picture += Fill(separator->getHiliteColor(), x + 1, y + 1, w->getWidth() - 1, 1);
                continue;
            }
            auto* entry = static_cast<FXMenuCaption*>(w);
            const FXColor back =
                entry->isActive() ? entry->getSelBackColor() : entry->getBackColor();
            picture += Fill(back, x, y, w->getWidth(), w->getHeight());
            if (auto* command = dynamic_cast<FXMenuCommand*>(w)) {
                const int frame = !command->isEnabled() ? 2 : (command->isActive() ? 1 : 0);
                if (command->isChecked()) {
                    picture += Frame("menu_check.png", frame, x + command->iconX(),
                                     y + command->iconY(), quantise);
                } else if (command->isRadioChecked()) {
                    picture += Frame("menu_radio.png", frame, x + command->iconX(),
                                     y + command->iconY(), quantise);
                }
                if (!command->getAccelText().empty()) {
                    mask += " -draw 'rectangle " +
                            Box(x + command->accelX(), y + command->accelY(), command->accelWidth(),
                                command->accelHeight()) +
                            "'";
                }
            }
            if (w == more) {
                picture +=
                    Frame("menu_arrow.png", 0, x + more->arrowX(), y + more->arrowY(), quantise);
            }
            mask += " -draw 'rectangle " +
                    Box(x + entry->textX(), y + entry->textY(), entry->textWidth(),
                        entry->textHeight()) +
                    "'";
            texts.push_back(entry);
        }
        mask += " -draw 'rectangle " + Box(0, 0, 240, 10) + "'";
        // Both pictures in the screen's own values (5-6-5 at 16 bits), the text masked.
        gr_testing::Convert(picture + quantise + " -fill magenta" + mask + " " +
                            files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") + "'" + quantise + " -fill magenta" +
                            mask + " " + files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
        // The text lies inside its rectangle: some pixel there differs from the background.
        for (FXLabel* entry : texts) {
            const int x = px + entry->getX() + entry->textX();
            const int y = py + entry->getY() + entry->textY();
            const std::string colours = TestSupport::ShellChecked(
                "convert '" + files.File("screen.png") + "' -crop " +
                std::to_string(entry->textWidth()) + "x" + std::to_string(entry->textHeight()) +
                "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage -format %k info:");
            EXPECT_GE(std::stoi(colours), 2) << x << "," << y;
        }
        (void)caption;
        (void)open;
        delete pane;
        delete sub;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
