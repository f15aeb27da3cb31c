// The window menu: its seven entries with their catalog texts, ids, target and pictures; the
// four built-in pictures as ImageMagick decodes them, drawn within their columns and rows, and
// equal to what the menu's icons decode; a manufactured menu has no pictures to delete; the
// frames of the top windows share one, made for the root window and sent to its MDI client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/window/gr_window.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_mdi_child.h"
#include "toolkit/menu/fx_mdi_menu.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/window/fx_root_window.h"
#include "toolkit/window/fx_top_window.h"
#include "toolkit/window/fx_top_window_core.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

TEST(FXMDIMenu, SevenEntriesInOrderWithTheirTextsIdsAndPictures) {
    AppOnScreen screen(FramebufferMode::Standard(32, 200, 150));
    FXObject target;
    auto* menu = new FXMDIMenu(screen.root, &target);
    const struct {
        const char16_t* caption;
        const char16_t* help;
        uint32_t id;
        FXIcon* icon;
    } entries[] = {
        {u"&Next", u"Next Window", ID_MDI_NEXT, nullptr},
        {u"&Previous", u"Previous Window", ID_MDI_PREV, nullptr},
        {u"&Restore", u"Restore Window", ID_MDI_RESTORE, menu->restoreIcon()},
        {u"&Minimize", u"Minimize Window", ID_MDI_MINIMIZE, menu->minimizeIcon()},
        {u"&Maximize", u"Maximize Window", ID_MDI_MAXIMIZE, menu->maximizeIcon()},
        {nullptr, nullptr, 0, nullptr},
        {u"&Close", u"Close Window", ID_MDI_CLOSE, menu->closeIcon()},
    };
    ASSERT_EQ(menu->numChildren(), 7);
    FXWindow* w = menu->getFirst();
    for (const auto& e : entries) {
        SCOPED_TRACE(w->getMetaClass()->getClassName());
        if (e.caption == nullptr) {
            EXPECT_NE(dynamic_cast<FXMenuSeparator*>(w), nullptr);
        } else {
            auto* command = dynamic_cast<FXMenuCommand*>(w);
            ASSERT_NE(command, nullptr);
            // The caption without its '&', which marks the hot key: the first letter.
            EXPECT_EQ(command->getText(), FXString(e.caption + 1));
            EXPECT_NE(command->getHotKey(), 0u);
            EXPECT_EQ(command->getHelpText(), FXString(e.help));
            EXPECT_TRUE(command->getAccelText().empty());
            EXPECT_EQ(command->getSelector(), e.id);
            EXPECT_EQ(command->getTarget(), &target);
            EXPECT_EQ(command->getIcon(), e.icon);
            if (e.icon != nullptr) {
                EXPECT_EQ(e.icon->getWidth(), 15);
                EXPECT_EQ(e.icon->getHeight(), 14);
            }
        }
        w = w->getNext();
    }
    delete menu;
    // Made for loading: no pictures, and deleting it deletes none.
    auto* loaded = static_cast<FXMDIMenu*>(FXMDIMenu::manufacture());
    EXPECT_EQ(loaded->closeIcon(), nullptr);
    EXPECT_EQ(loaded->restoreIcon(), nullptr);
    delete loaded;
}

TEST(FXMDIMenu, PicturesDecodeWithinTheirSquareAndAsTheIconsHoldThem) {
    CORVALEN_REQUIRE_TOOL("convert");
    AppOnScreen screen(FramebufferMode::Standard(32, 200, 150));
    auto* menu = new FXMDIMenu(screen.root);
    const struct {
        const char* file;
        FXIcon* icon;
        const char* trimmed;  // "WxH+X+Y" of the strokes
    } pictures[] = {
        {"mdi_close.png", menu->closeIcon(), "9x9+3+2"},
        {"mdi_maximize.png", menu->maximizeIcon(), "9x9+3+2"},
        {"mdi_minimize.png", menu->minimizeIcon(), "9x2+3+9"},
        {"mdi_restore.png", menu->restoreIcon(), "9x9+3+2"},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.file);
        const std::string file = std::string(CORVALEN_ART_DIR) + "/" + p.file;
        EXPECT_EQ(TestSupport::ShellChecked("identify -format %wx%h '" + file + "'"), "15x14");
        EXPECT_EQ(TestSupport::ShellChecked("convert '" + file +
                                            "' -alpha extract -trim -format %wx%h%X%Y info:"),
                  p.trimmed);
        // Black strokes on a transparent ground, as ImageMagick reads the pixels.
        std::string rgba;
        ASSERT_EQ(TestSupport::Shell("convert '" + file + "' -depth 8 rgba:-", &rgba), 0);
        ASSERT_EQ(rgba.size(), 15u * 14u * 4u);
        const uint8_t* pixels = p.icon->getData();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(p.icon->getChannels(), 4);
        int strokes = 0;
        for (size_t i = 0; i < 15u * 14u; ++i) {
            const auto alpha = static_cast<uint8_t>(rgba[i * 4 + 3]);
            ASSERT_TRUE(alpha == 0 || alpha == 255) << i;
            if (alpha == 255) {
                ++strokes;
                EXPECT_EQ(rgba.substr(i * 4, 3), std::string(3, '\0')) << i;
            }
            // The icon's own decoding: the same strokes opaque, the ground see-through.
            EXPECT_EQ(pixels[i * 4 + 3] != 0, alpha == 255) << i;
        }
        EXPECT_GT(strokes, 10);
    }
    delete menu;
}

// The frames' window menu: one FXMDIMenu for all frames, a child of the root window whose
// commands go to the root MDI client; the root deletes it with itself.
TEST(FXMDIMenu, TheFramesShareOneMadeForTheRootAndSentToItsClient) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* root = new FXRootWindow(&screen.app, screen.app.getDefaultVisual());
    screen.app.core()->setRootWindow(root);
    root->create();
    ASSERT_NE(root->getMDIClient(), nullptr);
    auto* first = new FXTopWindow(&screen.app, u"First", nullptr, nullptr, DECOR_MASK, 10, 30, 60,
                                  40, 0, 0, 0, 0, 0, 0);
    auto* second = new FXTopWindow(&screen.app, u"Second", nullptr, nullptr, DECOR_MASK, 100, 30,
                                   60, 40, 0, 0, 0, 0, 0, 0);
    first->create();
    second->create();
    ASSERT_NE(first->frame(), nullptr);
    auto* menu = dynamic_cast<FXMDIMenu*>(first->frame()->getWindowMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(second->frame()->getWindowMenu(), menu);
    EXPECT_EQ(screen.app.core()->getWindowMenu(), menu);
    EXPECT_EQ(menu->getParent(), root);
    for (FXWindow* entry = menu->getFirst(); entry != nullptr; entry = entry->getNext()) {
        if (auto* command = dynamic_cast<FXMenuCommand*>(entry)) {
            EXPECT_EQ(command->getTarget(), root->getMDIClient());
        }
    }
    delete second;
    delete first;
    EXPECT_EQ(screen.app.core()->getWindowMenu(), menu);
    root->destroy();
    delete root;
    EXPECT_EQ(screen.app.core()->getWindowMenu(), nullptr);
    screen.app.core()->setRootWindow(screen.root);
    GrRootWindow()->owner = screen.root;
}

}  // namespace CORVALEN_UNIT
}  // namespace
