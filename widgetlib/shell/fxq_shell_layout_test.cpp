// The default page layout: each factory's widget (class, parent, option word, paddings, target
// and message) as a table; the menu bar with its tab first in the packer, its link button with
// the archive's link icon and none without it; the tool-bar panel's tab only in an explorer
// packer; an explorer tool bar only in an explorer panel; the status bar's drag corner with the
// resizable decoration; the category view's target, message, first style and the archive's
// background picture (its size as ImageMagick reads the member).
#include "widgetlib/shell/fxq_shell_layout.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/catalog/load_resource.h"
#include "common/zip/resource_archive.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/layout/fx_button.h"

#include "toolkit/layout/fx_packer.h"
#include "toolkit/menu/fx_menubar.h"
#include "toolkit/widgets/fx_statusbar.h"
#include "toolkit/widgets/fx_toolbar.h"
#include "toolkit/widgets/fx_toolbar_tab.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/explorer/fxq_explorer_packer.h"
#include "widgetlib/explorer/fxq_explorer_toolbar.h"
#include "widgetlib/shell/fxq_shell_category_view.h"
#include "widgetlib/shell/testing/test_shell_window.h"

namespace {
namespace CORVALEN_UNIT {

using ShellTesting::TestShellWindow;

// Fixture that calls the stock layout's factories directly: the layout is not registered with the
// window, so what the factories make does not land in the window's part fields. The holder (a
// plain frame) and the packer (an explorer packer) are the two kinds of parent the factories tell
// apart. Both are children of the window and go with it, so they are never deleted here.
struct LayoutTest : ::testing::Test {
    LayoutTest() : screen(Platform::FramebufferMode::Standard(32, 320, 240)) {
        window = new TestShellWindow(&screen.app);
        layout = std::make_unique<FXQShellLayoutBase>(window, DECOR_MASK);
        holder = new FXHorizontalFrame(window, 0);
        packer = new FXQExplorerPacker(window, 0);
    }
    ~LayoutTest() override {
        // The layout holds a bare pointer to the window and goes first. The screen, with the
        // application the window was made for, is a member and therefore outlives this body.
        layout.reset();
        delete window;
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    TestShellWindow* window;
    std::unique_ptr<FXQShellLayoutBase> layout;
    FXHorizontalFrame* holder;
    FXQExplorerPacker* packer;
};

TEST_F(LayoutTest, FactoriesMakeTheStockWidgets) {
    struct Case {
        const char* what;
        std::function<FXWindow*()> make;
        const char* className;
        FXWindow* parent;
        uint32_t hints;  // the layout hints of the option word
        // A left padding of -1 switches off the comparison of all six metrics for that row. The
        // other -1 values only fill the columns, since the loop looks at padLeft alone.
        int32_t padLeft, padRight, padTop, padBottom;
        int32_t hSpacing, vSpacing;
    };
    // Made before the table because one row needs an explorer panel as its parent; the same
    // factory given the plain holder must answer a plain tool bar.
    auto* panel = new FXQExplorerToolbarPanel(holder, 0);
    // The makers are stored, not run, while the table is built. Where a row gives a whole option
    // word, it is cut down with LAYOUT_MASK, because getLayoutHints() is what it is compared with.
    const Case cases[] = {
        {"top packer", [&] { return layout->createTopPacker(holder); }, "FXQExplorerPacker", holder,
         LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0},
        {"bottom frame", [&] { return layout->createBottomFrame(holder); }, "FXHorizontalFrame",
         holder, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4},
        {"left frame", [&] { return layout->createLeftFrame(holder); }, "FXVerticalFrame", holder,
         LAYOUT_FILL_Y, 0, 0, 0, 0, 4, 4},
        {"main frame", [&] { return layout->createMainFrame(holder); }, "FXVerticalFrame", holder,
         LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 4, 4},
        {"tool-bar panel", [&] { return layout->createToolbarPanel(holder); },
         "FXQExplorerToolbarPanel", holder, 0x8C00 & LAYOUT_MASK, -1, -1, -1, -1, -1, -1},
        {"tool bar in a panel", [&] { return layout->createToolbar(panel, nullptr); },
         "FXQExplorerToolbar", panel, 0xC800 & LAYOUT_MASK, -1, -1, -1, -1, -1, -1},
        {"tool bar elsewhere", [&] { return layout->createToolbar(holder, nullptr); }, "FXToolbar",
         holder, LAYOUT_FILL_X, 2, 3, 3, 2, 4, 4},
        {"task bar", [&] { return layout->createExplorerBar(holder); }, "FXQExplorerBar", holder,
         LAYOUT_FILL_Y, -1, -1, -1, -1, -1, -1},
        {"status bar", [&] { return layout->createStatusBar(holder); }, "FXStatusbar", holder,
         0x410, 0, 0, 0, 0, 4, 0},
        {"category view", [&] { return layout->createCategoryView(holder); },
         "FXQShellCategoryView", holder, LAYOUT_FILL_X | LAYOUT_FILL_Y, -1, -1, -1, -1, -1, -1},
        {"preview panel", [&] { return layout->createPreviewPanel(holder, nullptr); },
         "FXQPreviewPanel", holder, 0x10400 & LAYOUT_MASK, -1, -1, -1, -1, -1, -1},
    };
    // The widgets pile up in the shared holder from row to row, so the checks look only at the
    // widget itself and its parent, not at child counts or order.
    for (const Case& c : cases) {
        FXWindow* made = c.make();
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_STREQ(made->getClassName(), c.className) << c.what;
        EXPECT_EQ(made->getParent(), c.parent) << c.what;
        EXPECT_EQ(made->getLayoutHints(), c.hints) << c.what;
        EXPECT_TRUE(made->shown()) << c.what;
        // A factory must leave its widget uncreated: the shell window creates its children
        // together, once the whole set stands.
        EXPECT_FALSE(made->isCreated()) << c.what;
        // The cast leaves out widgets that are no packers and so have no paddings or spacings to
        // read.
        if (auto* frame = dynamic_cast<FXPacker*>(made); frame != nullptr && c.padLeft >= 0) {
            EXPECT_EQ(frame->getPadLeft(), c.padLeft) << c.what;
            EXPECT_EQ(frame->getPadRight(), c.padRight) << c.what;
            EXPECT_EQ(frame->getPadTop(), c.padTop) << c.what;
            EXPECT_EQ(frame->getPadBottom(), c.padBottom) << c.what;
            EXPECT_EQ(frame->getHSpacing(), c.hSpacing) << c.what;
            EXPECT_EQ(frame->getVSpacing(), c.vSpacing) << c.what;
        }
    }
    EXPECT_EQ(layout->clientContainer(window), window);
    EXPECT_EQ(layout->categoryViewOptions(), 0x10000C00u);
}

// The resource opener with the link icon left out of the archive.
si_file* WithoutLinkIcon(const char* name) {
    // Only this one name is refused; other names still go to the real opener, so the rest of the
    // menu bar is built as usual.
    return std::string(name) == "quelmar_link_16.png" ? nullptr : open_resource_file(name);
}

// Puts the resource opener back when the test ends.
struct ScopedOpener {
    // The old opener is saved in the initializer list, before the body overwrites the global. As
    // the destructor restores it, a test that leaves early through a failed ASSERT does not pass
    // the changed opener on to the next test.
    explicit ScopedOpener(resource_opener opener) : saved(resource_file_opener) {
        resource_file_opener = opener;
    }
    ~ScopedOpener() { resource_file_opener = saved; }
    resource_opener saved;
};

TEST_F(LayoutTest, MenubarStandsFirstInThePackerWithoutALinkButton) {
    // Must be in place before createMenubar() runs, since the factory decides about the link
    // button while it builds.
    const ScopedOpener opener(&WithoutLinkIcon);
    (void)new FXHorizontalFrame(packer, 0);
    // The packer already holds a frame at this point. Finding the tab at getFirst() therefore
    // proves that it was moved in front, which a tab merely appended to an empty packer would not
    // show.
    FXWindow* menubar = layout->createMenubar(packer);
    ASSERT_NE(menubar, nullptr);
    EXPECT_STREQ(menubar->getClassName(), "FXMenubar");
    // Masking with the expected bits and comparing with them asks that both are set and leaves the
    // remaining options open. The checks of this form below work the same way.
    EXPECT_EQ(menubar->getOptions() & 0x2400, 0x2400u);
    auto* tab = dynamic_cast<FXToolbarTab*>(packer->getFirst());
    ASSERT_NE(tab, nullptr);
    // The tab sends its message to the packer it stands in, not to the shell window.
    EXPECT_EQ(tab->getTarget(), packer);
    EXPECT_EQ(tab->getSelector(), ID_EXPLORERPACKER_ROWS);
    EXPECT_EQ(tab->getOptions() & 0x2002, 0x2002u);
    // The menu bar's container is the last child, with the menu bar alone: the archive has no
    // "quelmar_link_16.png" here.
    FXWindow* container = packer->getLast();
    EXPECT_EQ(menubar->getParent(), container);
    EXPECT_EQ(container->getLayoutHints(), LAYOUT_FILL_X);
    EXPECT_EQ(container->numChildren(), 1);
    auto* bar = static_cast<FXMenubar*>(menubar);
    EXPECT_EQ(bar->getPadLeft(), 3);
    EXPECT_EQ(bar->getPadRight(), 3);
    EXPECT_EQ(bar->getPadTop(), 2);
    EXPECT_EQ(bar->getPadBottom(), 2);
}

// The archive holds the link icon: a second frame after the menu bar holds the link button.
TEST_F(LayoutTest, MenubarHasItsLinkButtonWithTheArchivesIcon) {
    // No opener is swapped here, so the icon comes from the real archive.
    FXWindow* menubar = layout->createMenubar(packer);
    ASSERT_NE(menubar, nullptr);
    FXWindow* container = menubar->getParent();
    ASSERT_EQ(container->numChildren(), 2);
    auto* right = dynamic_cast<FXHorizontalFrame*>(container->getLast());
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->getOptions() & 0x2800, 0x2800u);
    EXPECT_EQ(
        right->getPadLeft() + right->getPadRight() + right->getPadTop() + right->getPadBottom(), 0);
    EXPECT_EQ(right->getHSpacing(), 4);
    EXPECT_EQ(right->getVSpacing(), 4);
    ASSERT_EQ(right->numChildren(), 1);
    auto* button = dynamic_cast<FXButton*>(right->getFirst());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getText().empty());
    // Asking again with the same name and options yields the shared icon, so comparing pointers
    // shows that the button uses the shared one and not a copy of its own.
    FXIcon* icon = screen.app.getSharedIcon("quelmar_link_16.png", 0x210, 0xFF000000, true);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(button->getIcon(), icon);
    // Three 16 x 16 frames stacked: normal, shaded, sunken.
    EXPECT_EQ(icon->getOptions() & IMAGE_THREE_FRAMES, IMAGE_THREE_FRAMES);
    // The height is that of a single frame: three stacked frames of 16 rows fill 48 rows of the
    // picture, yet getHeight() must answer 16.
    EXPECT_EQ(icon->getWidth(), 16);
    EXPECT_EQ(icon->getHeight(), 16);
    EXPECT_EQ(button->getTarget(), window);
    EXPECT_EQ(button->getSelector(), FXQShellWindow::ID_LINK);
    EXPECT_EQ(button->getOptions() & 0x10000800, 0x10000800u);
    EXPECT_EQ(button->getPadLeft(), 2);
    EXPECT_EQ(button->getPadRight(), 2);
    EXPECT_EQ(button->getPadTop(), 2);
    EXPECT_EQ(button->getPadBottom(), 2);
    EXPECT_EQ(button->getBackColor(), 0xFFFFFFFFu);
    // The window answers the link button by doing nothing.
    EXPECT_EQ(window->handle(button, FXSEL(SEL_COMMAND, FXQShellWindow::ID_LINK), nullptr), 1);
}

// The category view shows the archive's "background.png", of the size ImageMagick reads.
TEST_F(LayoutTest, CategoryViewHasTheArchivesBackground) {
    CORVALEN_REQUIRE_TOOL("identify");
    auto* view = dynamic_cast<FXQShellCategoryView*>(layout->createCategoryView(holder));
    ASSERT_NE(view, nullptr);
    // The pointer comparison below holds only if the factory took the background from the
    // application's shared images under the same name.
    FXImage* image = screen.app.getSharedImage("background.png", 0x18, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(view->getBackgroundImage(), image);
    size_t size = 0;
    // The member's raw bytes are read a second time and written to a file, because the outside
    // tool needs a file to read. Its answer is then independent of the toolkit's own image
    // decoder.
    std::unique_ptr<uint8_t[]> png = load_resource("background.png", &size);
    ASSERT_TRUE(png);
    const TestSupport::Sandbox box;
    const std::string file = box.File("background.png");
    TestSupport::WriteFile(file, std::string_view(reinterpret_cast<char*>(png.get()), size));
    // One string compares three things at once: a picture of 640 by 480 would have to give "640
    // 480 srgba", so a member that lost its alpha channel fails as well.
    EXPECT_EQ(
        TestSupport::ShellChecked("identify -format '%w %h %[channels]' '" + file + "'"),
        std::to_string(image->getWidth()) + " " + std::to_string(image->getHeight()) + " srgba");
}

// Both parents start empty, so the child count tells the cases apart: 2 is the tab and the panel,
// 1 is the panel alone. In both the panel must come last.
TEST_F(LayoutTest, ToolbarPanelTabOnlyInAnExplorerPacker) {
    struct Case {
        const char* what;
        FXComposite* parent;
        int children;
    };
    for (const Case& c : {Case{"explorer packer", packer, 2}, Case{"plain frame", holder, 1}}) {
        FXWindow* panel = layout->createToolbarPanel(c.parent);
        EXPECT_EQ(c.parent->numChildren(), c.children) << c.what;
        EXPECT_EQ(c.parent->getLast(), panel) << c.what;
        // The count expected also selects the row in which a tab must exist and point at its
        // packer.
        if (c.children == 2) {
            auto* tab = dynamic_cast<FXToolbarTab*>(c.parent->getFirst());
            ASSERT_NE(tab, nullptr);
            EXPECT_EQ(tab->getTarget(), c.parent);
            EXPECT_EQ(tab->getSelector(), ID_EXPLORERPACKER_ROWS);
        }
    }
}

// The two expected words differ only in 0x20000 (0x20410 against 0x410), which is the drag corner;
// clearing 0x400000 in the decorations must remove exactly that bit.
TEST_F(LayoutTest, StatusBarHasTheDragCornerWhenTheWindowCanBeResized) {
    struct Case {
        uint32_t decorations;
        uint32_t options;
    };
    for (const Case& c : {Case{DECOR_MASK, 0x20410}, Case{DECOR_MASK & ~0x400000u, 0x410}}) {
        // The decorations have to be set before the factory call, because it looks at them while
        // making the bar. A bar made earlier is not looked at again.
        window->setDecorations(c.decorations);
        FXWindow* bar = layout->createStatusBar(holder);
        EXPECT_EQ(bar->getOptions() & 0xFFFFF, c.options) << std::hex << c.decorations;
    }
}

// Checks the wiring that the window's message map relies on: the category view must send
// ID_CATEGORY_VIEW and the preview panel ID_PREVIEW_VERB, both to the shell window, or their
// handlers would not be reached.
TEST_F(LayoutTest, CategoryViewAndPreviewPanelAnswerTheWindow) {
    auto* view = dynamic_cast<FXQShellCategoryView*>(layout->createCategoryView(holder));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getShellWindow(), window);
    EXPECT_EQ(view->getTarget(), window);
    EXPECT_EQ(view->getSelector(), FXQShellWindow::ID_CATEGORY_VIEW);
    // The tile style, the first one allowed, is the current one.
    EXPECT_EQ(view->getViewStyle(), FXQIconList::VIEW_TILES);
    // The factory has to cope with a null browser, as here.
    FXWindow* panel = layout->createPreviewPanel(holder, nullptr);
    EXPECT_EQ(panel->getTarget(), window);
    EXPECT_EQ(panel->getSelector(), FXQShellWindow::ID_PREVIEW_VERB);
    EXPECT_EQ(panel->getWidth(), 300);
    EXPECT_EQ(panel->getHeight(), 400);
}

}  // namespace CORVALEN_UNIT
}  // namespace
