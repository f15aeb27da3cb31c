// A list painted on the memory framebuffer at 16 and 32 bits against the picture ImageMagick
// draws from the rows' numbers: each row's background (the selection colour for the selected
// one), the back colour below the last row. The label rectangles are masked in both pictures;
// the label lies inside each (probes), in the selection text colour on the selected row.
#include <gtest/gtest.h>

#include <string>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/window/fx_shell.h"

namespace {

std::string Box(int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + w - 1) + "," +
           std::to_string(y + h - 1);
}

TEST(FXListPicture, RowsAgainstTheDrawnPicture) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(depth, 320, 200));
        GrSetCursor(nullptr);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        auto* list = new FXList(shell, 0, nullptr, 0,
                                LIST_EXTENDEDSELECT | VSCROLLER_NEVER | HSCROLLER_NEVER);
        const char16_t* labels[] = {u"alpha", u"Beta gamma", u"disabled", u"zulu"};
        for (const char16_t* label : labels) {
            list->appendItem(FXString(label));
        }
        list->selectItem(1);
        list->disableItem(2);
        shell->create();
        shell->show();
        list->position(10, 10, 200, 120);
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
        screen.Settle();
        list->update();
        screen.Settle();
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));

        FXFont* font = list->getFont();
        const int lh = list->getListHeight();
        ASSERT_EQ(lh, font->getFontHeight() + 4);
        std::string picture = " -size 200x120 xc:'" + gr_testing::MagickColor(list->getBackColor()) + "'";
        picture += " -fill '" + gr_testing::MagickColor(list->getSelBackColor()) + "' -draw 'rectangle " +
                   Box(0, lh, 200, lh) + "'";
        std::string mask;
        for (int i = 0; i < 4; ++i) {
            const int tw = font->getTextWidth(FXString(labels[i]));
            const int y = i * lh + (lh - font->getFontHeight()) / 2;
            mask += " -draw 'rectangle " + Box(3, y, tw, font->getFontHeight()) + "'";
        }
        const std::string quantise = gr_testing::QuantiseToScreen(static_cast<int>(depth));
        gr_testing::Convert(picture + quantise + " -fill magenta" + mask + " " +
                            files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") + "' -crop 200x120+10+10 +repage" +
                            quantise + " -fill magenta" + mask + " " + files.File("shown.png"));
        std::string differ;
        TestSupport::Shell("compare -metric AE '" + files.File("shown.png") + "' '" +
                               files.File("expected.png") + "' null: 2>&1",
                           &differ);
        EXPECT_EQ(differ, "0");
        // The labels lie inside their rectangles; the selected one in the selection text colour.
        for (int i = 0; i < 4; ++i) {
            const int tw = font->getTextWidth(FXString(labels[i]));
            const int y = 10 + i * lh + (lh - font->getFontHeight()) / 2;
            const std::string crop = "convert '" + files.File("screen.png") + "' -crop " +
                                     std::to_string(tw) + "x" +
                                     std::to_string(font->getFontHeight()) + "+13+" +
                                     std::to_string(y) + " +repage";
            EXPECT_GE(std::stoi(TestSupport::ShellChecked(crop + " -format %k info:")), 2) << i;
            if (i == 1 && depth == 32) {
                const std::string count = TestSupport::ShellChecked(
                    crop + " -fill black +opaque '" +
                    gr_testing::MagickColor(list->getSelTextColor()) +
                    "' -fill white -opaque '" + gr_testing::MagickColor(list->getSelTextColor()) +
                    "' -format '%[fx:mean*w*h]' info:");
                EXPECT_GT(std::stod(count), 0.0) << "the selected label in the selection text colour";
            }
        }
        delete shell;
    }
}

}  // namespace
