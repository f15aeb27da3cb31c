// Status bars and status lines: a button's help text while the pointer is over it and the normal
// text from the first update pass after it leaves, a target that keeps the text, missing pointer
// and focus windows skipped; the drag corner hidden on a maximized main window and back on
// restore; the skinned background rebuilt at the new size when the bar is resized, by probes of
// the nine-part rule; and documents answering their title and file name with "*" while modified.
#include "toolkit/widgets/fx_statusbar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_drag_corner.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/widgets/fx_document.h"
#include "toolkit/window/fx_main_window.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// The screen with an MDI client filling it, as the root window has.
struct Desktop {
    explicit Desktop(std::vector<std::string> arguments = {})
        : screen(ToolkitTesting::SceneScreen(32), std::move(arguments)) {
        GrSetCursor(nullptr);
        client = root.emplace(screen.root, 320, 200).client();
    }
    // The top window goes before the root client.
    ~Desktop() { delete window; }
    AppOnScreen screen;
    std::optional<MdiTesting::ScopedRootMdiClient> root;
    FXMDIClient* client = nullptr;
    FXMainWindow* window = nullptr;
};

// Answers the status line's own update with a text of its own when `keeps` is set.
class LineTarget : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) != SEL_UPDATE || !keeps) {
            return 0;
        }
        ++asked;
        FXString text(u"From the target");
        sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &text);
        return 1;
    }
    bool keeps = false;
    int asked = 0;
};

TEST(FXStatusline, HelpWhileOverAButtonThenTheNormalText) {
    LineTarget target;  // outlives the windows, which tell it of their end
    Desktop desktop({"-theme", "2"});
    desktop.window = new FXMainWindow(&desktop.screen.app, u"Main", nullptr, nullptr, DECOR_MASK,
                                      20, 30, 200, 120);
    // A button without help takes the first focus.
    (void)new FXButton(
        desktop.window, u"OK", nullptr, nullptr, 0,
        FRAME_RAISED | LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 100, 10,
        40, 20);
    auto* button = new FXButton(
        desktop.window, u"Press\tA tip\tWhat pressing does", nullptr, nullptr, 0,
        FRAME_RAISED | LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 10, 10,
        60, 20);
    auto* bar = new FXStatusbar(desktop.window,
                                LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X | STATUSBAR_WITH_DRAGCORNER);
    FXStatusline* line = bar->getStatusLine();
    line->setNormalText(u"Ready.");
    desktop.window->create();
    desktop.window->showPlacement(PLACEMENT_DEFAULT);
    desktop.screen.Settle();
    const auto update = [&] {
        return line->handle(&desktop.screen.app, FXSEL(SEL_UPDATE, 0), nullptr);
    };
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(line->getText(), FXString(u"Ready.")) << line->getText().length();
    int16_t x = 30;
    int16_t y = 10;
    button->mapToRoot(x, y);
    desktop.screen.PointerTo(x, y);
    ASSERT_EQ(desktop.screen.app.core()->getCursorWindow(), button);
    update();
    EXPECT_EQ(line->getText(), FXString(u"What pressing does"));
    // Off the button: the normal text from the first pass.
    desktop.screen.PointerTo(x + 100, y + 40);
    update();
    EXPECT_EQ(line->getText(), FXString(u"Ready."));
    // A target that answers keeps its own text.
    line->setTarget(&target);
    target.keeps = true;
    update();
    EXPECT_EQ(line->getText(), FXString(u"From the target"));
    EXPECT_GE(target.asked, 1);
    target.keeps = false;
    update();
    EXPECT_EQ(line->getText(), FXString(u"Ready."));
    // Neither a window under the pointer nor a focus window: both steps are skipped.
    desktop.screen.app.core()->setCursorWindow(nullptr);
    desktop.screen.app.core()->setFocusWindow(nullptr);
    line->setText(u"Old");
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(line->getText(), FXString(u"Ready."));
    // The focused window's help counts when the pointer's window offers none.
    desktop.screen.app.core()->setFocusWindow(desktop.window);
    desktop.window->setFocus();
    button->setFocus();
    update();
    EXPECT_EQ(line->getText(), FXString(u"What pressing does"));
}

TEST(FXStatusline, TextMessagesAndSizes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32), {"-theme", "2"});
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    auto* bar = new FXStatusbar(shell);
    FXStatusline* line = bar->getStatusLine();
    // The plain look: a line frame in the shadow colour.
    EXPECT_EQ(line->getFrameStyle(), FRAME_LINE);
    EXPECT_EQ(line->getBorderColor(), screen.app.getShadowColor());
    EXPECT_EQ(line->getDefaultWidth(), 4 + 4 + 2 + 8);
    EXPECT_EQ(line->getDefaultHeight(), line->getFont()->getFontHeight() + 2 + 2 + 2);
    FXString text(u"Copying...");
    EXPECT_EQ(line->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &text), 1);
    FXString read;
    EXPECT_EQ(line->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETSTRINGVALUE), &read), 1);
    EXPECT_EQ(read, text);
    ToolkitTesting::ScopedFatalCatcher catcher;
    EXPECT_EQ(ToolkitTesting::FatalMessage(
                  [&] { line->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), nullptr); }),
              "FXStatusline::onCmdSetStringValue: NULL pointer.\n");
    EXPECT_EQ(ToolkitTesting::FatalMessage(
                  [&] { line->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETSTRINGVALUE), nullptr); }),
              "FXStatusline::onCmdGetStringValue: NULL pointer.\n");
    EXPECT_EQ(bar->getDragCorner()->getParent(), bar);
    EXPECT_EQ(bar->getFirst(), bar->getDragCorner());
    delete shell;
}

TEST(FXStatusbar, CornerHidesOnAMaximizedMainWindow) {
    Desktop desktop({"-theme", "2"});
    desktop.window = new FXMainWindow(&desktop.screen.app, u"Main", nullptr, nullptr, DECOR_MASK,
                                      20, 30, 200, 120);
    auto* bar = new FXStatusbar(desktop.window,
                                LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X | STATUSBAR_WITH_DRAGCORNER);
    desktop.window->create();
    desktop.window->showPlacement(PLACEMENT_DEFAULT);
    desktop.screen.Settle();
    FXDragCorner* corner = bar->getDragCorner();
    bar->layout();
    EXPECT_TRUE(corner->shown());
    desktop.window->maximize();
    desktop.screen.Settle();
    bar->layout();
    EXPECT_FALSE(corner->shown());
    desktop.window->restore();
    desktop.screen.Settle();
    bar->layout();
    EXPECT_TRUE(corner->shown());
    // Without the option the corner stays hidden.
    bar->setCornerStyle(false);
    bar->layout();
    EXPECT_FALSE(corner->shown());
    bar->setCornerStyle(true);
    bar->layout();
    EXPECT_TRUE(corner->shown());
    // A bar in a shell that is no top window has no corner.
    auto* shell = new FXShell(&desktop.screen.app, 0, 0, 0, 100, 40);
    auto* plain = new FXStatusbar(shell, STATUSBAR_WITH_DRAGCORNER);
    plain->layout();
    EXPECT_FALSE(plain->getDragCorner()->shown());
    delete shell;
}

// The picture's rows: a white line, a gradient, a shadow line; its outer columns 24 darker.
struct Rgb {
    int r, g, b;
};
Rgb PictureRow(int y) {
    if (y == 0) {
        return {255, 255, 255};
    }
    if (y == 14) {
        return {172, 168, 153};
    }
    const int shade = 250 - (y - 1) * 14 / 13;
    return {shade, shade - 3, shade - 16};
}
Rgb Edge(Rgb c) {
    return {c.r - 24, c.g - 24, c.b - 24};
}
// What the screen shows of an opaque picture pixel: the skin painter lays the picture over the
// background first and then copies it blended, and the paint device's blend gives an opaque
// pixel as colour x 255 / 256 each time.
Rgb OnScreen(Rgb c) {
    const auto once = [](int v) { return v * 255 / 256; };
    return {once(once(c.r)), once(once(c.g)), once(once(c.b))};
}

TEST(FXStatusbar, ResizingRebuildsTheSkinnedBackground) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    ASSERT_EQ(fxpaintentry(), FXPaintEntry::kDraw);
    GrSetCursor(nullptr);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    // Paddings of 8 keep the children off the probed parts.
    auto* bar = new FXStatusbar(shell, 0, 0, 0, 0, 0, 8, 8, 8, 8);
    EXPECT_NE(bar->flags() & FLAG_WINDOWLESS_CHILDREN, 0u);
    shell->create();
    shell->show();
    bar->show();
    TestSupport::Sandbox files;
    for (const auto& [w, h] : {std::pair{200, 30}, std::pair{260, 40}, std::pair{90, 20}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        bar->position(10, 20, w, h);
        bar->layout();
        bar->update();
        screen.app.core()->refresh();
        screen.Settle();
        ASSERT_NE(bar->backImage(), nullptr);
        EXPECT_EQ(bar->backImage()->getWidth(), w);
        EXPECT_EQ(bar->backImage()->getHeight(), h);
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("bar.png")));
        const gr_testing::RgbaPicture p = gr_testing::ReadPng(files.File("bar.png"));
        const auto at = [&](int x, int y) {
            const uint8_t* px =
                p.rgba.data() + (static_cast<size_t>(20 + y) * p.width + 10 + x) * 4;
            return Rgb{px[0], px[1], px[2]};
        };
        const auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
        const auto near = [](Rgb a, Rgb b, Rgb c) {
            const auto in = [](int v, int x, int y) {
                return v >= std::min(x, y) && v <= std::max(x, y);
            };
            return in(a.r, b.r, c.r) && in(a.g, b.g, c.g) && in(a.b, b.b, c.b);
        };
        // Corners kept: the picture's own corner pixels at the bar's four corners.
        EXPECT_TRUE(same(at(0, 0), OnScreen(Edge(PictureRow(0)))));
        EXPECT_TRUE(same(at(w - 1, 0), OnScreen(Edge(PictureRow(0)))));
        EXPECT_TRUE(same(at(0, h - 1), OnScreen(Edge(PictureRow(14)))));
        EXPECT_TRUE(same(at(w - 1, h - 1), OnScreen(Edge(PictureRow(14)))));
        EXPECT_TRUE(same(at(1, 1), OnScreen(PictureRow(1))));
        EXPECT_TRUE(same(at(w - 2, h - 2), OnScreen(PictureRow(13))));
        // Top and bottom edges stretched along the bar: the picture's middle of those rows.
        EXPECT_TRUE(same(at(w / 2, 0), OnScreen(PictureRow(0))));
        EXPECT_TRUE(same(at(w / 2, h - 1), OnScreen(PictureRow(14))));
        EXPECT_TRUE(same(at(w / 2, 3), OnScreen(PictureRow(3))));
        // The side edges and the middle stretched down the bar: between the picture's rows 7
        // and 8 (the two middle rows the stretch averages).
        if (h > 15) {
            EXPECT_TRUE(
                near(at(0, h / 2), OnScreen(Edge(PictureRow(7))), OnScreen(Edge(PictureRow(8)))));
            EXPECT_TRUE(near(at(w - 1, h / 2), OnScreen(Edge(PictureRow(7))),
                             OnScreen(Edge(PictureRow(8)))));
            EXPECT_TRUE(near(at(w / 2, h / 2), OnScreen(PictureRow(7)), OnScreen(PictureRow(8))));
        }
    }
    // Another display mode makes the cache go.
    bar->handle(nullptr, FXSEL(SEL_DISPLAY_CHANGED, 0), nullptr);
    EXPECT_EQ(bar->backImage(), nullptr);
    delete shell;
}

// Collects what the document sends.
class Shown : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (selector == FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE)) {
            texts.push_back(*static_cast<FXString*>(argument));
        }
        return 1;
    }
    std::vector<FXString> texts;
};

TEST(FXDocument, TitleAndFileNameWithAStarWhileModified) {
    FXDocument document;
    EXPECT_TRUE(document.getTitle().empty());
    EXPECT_TRUE(document.getFilename().empty());
    EXPECT_FALSE(document.isModified());
    document.setTitle(u"Disk 1");
    const struct {
        bool modified;
        const char16_t* filename;
        const char16_t* title;
        const char16_t* file;
    } kCases[] = {
        {false, u"/tmp/a.layout", u"Disk 1", u"/tmp/a.layout"},
        {true, u"/tmp/a.layout", u"Disk 1*", u"/tmp/a.layout*"},
        {true, u"", u"Disk 1*", u"*"},
        {false, u"", u"Disk 1", u""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.modified);
        document.setModified(c.modified);
        document.setFilename(c.filename);
        Shown shown;
        EXPECT_EQ(document.handle(&shown, FXSEL(SEL_UPDATE, ID_DOCUMENT_TITLE), nullptr), 1);
        EXPECT_EQ(document.handle(&shown, FXSEL(SEL_UPDATE, ID_DOCUMENT_FILENAME), nullptr), 1);
        ASSERT_EQ(shown.texts.size(), 2u);
        EXPECT_EQ(shown.texts[0], FXString(c.title));
        EXPECT_EQ(shown.texts[1], FXString(c.file));
        // The document's own texts stay as they are.
        EXPECT_EQ(document.getTitle(), FXString(u"Disk 1"));
    }
}

// A label bound to the document shows the title through the update pass.
TEST(FXDocument, LabelBoundToTheDocumentShowsTheTitle) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32), {"-theme", "2"});
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    auto* label = new FXLabel(shell, u"-");
    FXDocument document;
    document.setTitle(u"Plan");
    document.setModified(true);
    label->setTarget(&document);
    label->setSelector(ID_DOCUMENT_TITLE);
    label->handle(&screen.app, FXSEL(SEL_UPDATE, 0), nullptr);
    EXPECT_EQ(label->getText(), FXString(u"Plan*"));
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
