// Explorer buttons and combo buttons following their panel's view mode: per mode each button's
// icon, caption, paddings and tip as a table, and the drawn icon equal to its picture at the
// icon's rectangle (compare -metric AE 0); a new text through ID_SETSTRINGVALUE applied at the
// next update pass.
#include "widgetlib/explorer/fxq_explorer_button.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "widgetlib/explorer/fxq_explorer_toolbar.h"
#include "widgetlib/explorer/testing/explorer_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using ExplorerTesting::Screen;

// An opaque square picture of `size` with a pattern, as a PNG file and as an icon.
FXIcon* MakeIcon(Screen& s, int size, const std::string& back, const std::string& fore) {
    const std::string path = s.files.File("icon" + std::to_string(size) + back.substr(1) + ".png");
    const std::string box =
        "rectangle 2,3 " + std::to_string(size / 2) + "," + std::to_string(size - 3);
    gr_testing::Convert("-size " + std::to_string(size) + "x" + std::to_string(size) + " 'xc:" +
                        back + "' -fill '" + fore + "' -draw '" + box + "' 'PNG24:" + path + "'");
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    return new FXPNGIcon(&s.screen.app, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0, 1,
                         1);
}

std::string IconFile(Screen& s, const FXIcon* icon, const std::vector<FXIcon*>& icons,
                     const std::vector<std::string>& files) {
    for (size_t i = 0; i < icons.size(); ++i) {
        if (icons[i] == icon) {
            return files[i];
        }
    }
    return {};
}

TEST(FXQExplorerButton, FollowsTheViewMode) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    Screen s;
    std::unique_ptr<FXIcon> small(MakeIcon(s, 16, "#C03020", "#20A040"));
    std::unique_ptr<FXIcon> medium(MakeIcon(s, 24, "#2040C0", "#E0E020"));
    std::unique_ptr<FXIcon> large(MakeIcon(s, 32, "#108080", "#F0A0F0"));
    const std::vector<FXIcon*> icons = {small.get(), medium.get(), large.get()};
    // The pictures as the paint device draws an icon (its pixels carry alpha): each opaque
    // colour comes out as colour x 255 / 256.
    std::vector<std::string> files;
    for (const char* name : {"icon16C03020", "icon242040C0", "icon32108080"}) {
        const std::string picture = s.files.File(std::string(name) + ".png");
        const std::string drawn = s.files.File(std::string(name) + "_drawn.png");
        const std::string size = std::string(name).substr(4, 2);
        gr_testing::Convert("-size " + size + "x" + size + " xc:black " +
                            gr_testing::BlendByDeviceRule("'" + picture + "'", 0, 0,
                                                          std::stoi(size), std::stoi(size), "") +
                            " 'PNG24:" + drawn + "'");
        files.push_back(drawn);
    }
    auto* panel = new FXQExplorerToolbarPanel(s.shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    auto* bar = new FXQExplorerToolbar(panel, nullptr, EXPLORERTOOLBAR_OWN_WIDTHS);
    bar->show();
    // Captions below the icons, as the shell window's tool bars have them.
    auto* copy = new FXQExplorerButton(bar, u"Copy\tCopy the disk\tCopies the disk", small.get(),
                                       medium.get(), large.get(), nullptr, 0, ICON_ABOVE_TEXT);
    // One icon for every size; the caption always shown.
    auto* eject = new FXQExplorerButton(bar, u"Eject", medium.get(), nullptr, 0, 0, 0, 0, 0, 0,
                                        EXPLORERBUTTON_ALWAYS_TEXT);
    // Paddings kept.
    auto* save = new FXQExplorerButton(bar, u"Save\tSave the layout", small.get(), nullptr, 0,
                                       ICON_ABOVE_TEXT, 6, 6, 6, 6, EXPLORERBUTTON_KEEP_PADDING);
    auto* back =
        new FXQExplorerComboButton(bar, u"Back\tGo back", small.get(), medium.get(), large.get());
    // As made: the medium icon, no caption, the tip from the text or the caption.
    EXPECT_EQ(copy->getIcon(), medium.get());
    EXPECT_TRUE(copy->getText().empty());
    EXPECT_EQ(copy->getTipText(), FXString(u"Copy the disk"));
    EXPECT_EQ(copy->getFullText(), FXString(u"Copy\tCopy the disk\tCopies the disk"));
    EXPECT_EQ(eject->getTipText(), FXString(u"Eject"));
    EXPECT_EQ(back->getTipText(), FXString(u"Back"));
    EXPECT_TRUE(back->getText().empty());
    EXPECT_EQ(back->getPadTop(), 6 + 1);
    EXPECT_NE(copy->getTextStyle() & TEXT_PATH_ELLIPSIS, 0u);
    EXPECT_EQ(copy->getMaxTextWidth(), 100);
    EXPECT_EQ(eject->getTextStyle() & TEXT_PATH_ELLIPSIS, 0u);
    EXPECT_EQ(eject->getMaxTextWidth(), 0x7FFFFFFF);
    EXPECT_EQ(eject->getJustify(), JUSTIFY_LEFT);
    EXPECT_EQ(eject->getIconPosition(), ICON_BEFORE_TEXT);
    EXPECT_EQ(back->getMaxTextWidth(), 100);
    EXPECT_NE(copy->flags() & FLAG_SELF_UPDATE, 0u);
    panel->create();
    panel->show();
    panel->position(0, 0, 320, 60);

    const struct {
        uint32_t command;
        uint32_t mode;
        int size;  // 0 small, 1 medium, 2 large
    } kModes[] = {{63, 1, 0}, {64, 2, 1}, {65, 3, 2}, {66, 19, 2}, {63, 17, 0}, {64, 18, 1}};
    int step = 0;
    for (const auto& m : kModes) {
        SCOPED_TRACE(m.mode);
        panel->handle(nullptr, FXSEL(SEL_COMMAND, m.command), nullptr);
        ASSERT_EQ(panel->getViewMode(), m.mode);
        const bool labels = (m.mode & VIEWMODE_TEXT_LABELS) != 0;
        FXIcon* icon = icons[static_cast<size_t>(m.size)];
        const int32_t quarter = icon->getWidth() / 4;
        const struct {
            FXLabel* button;
            FXIcon* icon;
            const char16_t* caption;
            int32_t padding;
            const char16_t* tip;
        } kButtons[] = {
            {copy, icon, labels ? u"Copy" : u"", labels ? 2 : quarter, u"Copy the disk"},
            {eject, medium.get(), u"Eject", 2, u"Eject"},
            {save, small.get(), labels ? u"Save" : u"", 6, u"Save the layout"},
            {back, icon, labels ? u"Back" : u"", (labels ? 2 : quarter) + 1, u"Go back"},
        };
        panel->layout();
        bar->layout();
        panel->update();
        s.Paint();
        const std::string screen = s.Dump("mode" + std::to_string(step++) + ".png");
        for (const auto& b : kButtons) {
            SCOPED_TRACE(b.button->getClassName());
            EXPECT_EQ(b.button->getIcon(), b.icon);
            EXPECT_EQ(b.button->getText(), FXString(b.caption));
            EXPECT_EQ(b.button->getPadTop(), b.padding);
            EXPECT_EQ(b.button->getPadBottom(), b.padding);
            EXPECT_EQ(b.button->getPadLeft(), b.padding);
            EXPECT_EQ(b.button->getTipText(), FXString(b.tip));
            // The icon as drawn is its picture.
            int16_t x = static_cast<int16_t>(b.button->iconX());
            int16_t y = static_cast<int16_t>(b.button->iconY());
            b.button->mapToRoot(x, y);
            const int32_t w = b.icon->getWidth();
            const std::string crop = s.files.File("crop.png");
            gr_testing::Convert("'" + screen + "' -crop " + std::to_string(w) + "x" +
                                std::to_string(w) + "+" + std::to_string(x) + "+" +
                                std::to_string(y) + " +repage 'PNG24:" + crop + "'");
            EXPECT_EQ(gr_testing::DifferentPixels(crop, IconFile(s, b.icon, icons, files)), 0)
                << x << "," << y;
        }
    }

    // A new text: the tip emptied at once, the caption and tip from it at the next update pass.
    FXString text(u"Paste\tPaste the copy");
    EXPECT_EQ(copy->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &text), 1);
    EXPECT_EQ(copy->getFullText(), text);
    EXPECT_TRUE(copy->getTipText().empty());
    EXPECT_NE(copy->getPendingRefresh() & UPDATE_VIEWMODE, 0u);
    s.screen.app.core()->refresh();
    s.Paint();
    EXPECT_EQ(copy->getText(), FXString(u"Paste"));
    EXPECT_EQ(copy->getTipText(), FXString(u"Paste the copy"));
    // A text without a tip section gives the caption as the tip.
    FXString plain(u"Print");
    copy->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &plain);
    s.screen.app.core()->refresh();
    s.Paint();
    EXPECT_EQ(copy->getTipText(), FXString(u"Print"));
    delete panel;
}

}  // namespace CORVALEN_UNIT
}  // namespace
