// The MDI child in the plain look: its layout for each state and decoration set, the restored
// size of a child made maximized, the full state of top-window frames, edge and title drags and
// double clicks through the scripted mouse, the rubber band and the zoom leaving the client's
// pixels as they were, and its border and title bar on the memory framebuffer against the
// picture of its line list (the title text masked), with a long title cut by "...".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_mdi_button.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/layout/testing/mdi_pictures.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_paint_device.h"

namespace {
namespace CORVALEN_UNIT {

using MdiTesting::DifferFromPicture;
using MdiTesting::Fill;
using MdiTesting::kPlain;
using MdiTesting::Line;
using MdiTesting::ScreenBytes;
using Platform::FramebufferMode;
using Platform::kMouseLeft;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Rect;
using ToolkitTesting::RectOf;

// The window that a child lays out in its frame.
class Content : public FXWindow {
public:
    explicit Content(FXWindow* parent) : FXWindow(parent, 0) {
        setFlags(FLAG_SHOWN | FLAG_ENABLED);
    }
};

class MdiChild : public ::testing::Test {
protected:
    void SetUp() override {
        client->create();
        client->show();
    }
    FXMDIChild* Child(uint32_t options, int x, int y, int w, int h,
                      const FXString& title = FXString(u"Doc")) {
        auto* child = new FXMDIChild(client, title, nullptr, nullptr, options, x, y, w, h);
        child->create();
        return child;
    }
    // 4 + the tallest of the title font and the two 14-pixel buttons.
    int TitleHeight(FXMDIChild* child) {
        return 4 + std::max(child->getFont()->getFontHeight(), 14);
    }
    void Settle() { screen.PaintAll(); }
    void Pointer(int& x, int& y) {
        uint32_t buttons = 0;
        ASSERT_TRUE(screen.root->getCursorPosition(x, y, buttons));
    }
    // Moves the pointer to the root point in steps small enough to go unaccelerated, all sent
    // before the queue is run.
    void MoveTo(int x, int y, uint32_t buttons) {
        int px = 0;
        int py = 0;
        Pointer(px, py);
        if (px == x && py == y) {
            return;
        }
        while (px != x || py != y) {
            const int dx = std::clamp(x - px, -5, 5);
            const int dy = std::clamp(y - py, -5, 5);
            ASSERT_TRUE(screen.mouse().SendPs2(buttons, dx, dy));
            px += dx;
            py += dy;
        }
        screen.RunQueued();
        Pointer(px, py);
        ASSERT_EQ(px, x);
        ASSERT_EQ(py, y);
    }
    void Buttons(uint32_t buttons) { screen.SendPacket(buttons); }
    // A press at one root point, a drag to another, the release there.
    void Drag(int x0, int y0, int x1, int y1) {
        MoveTo(x0, y0, 0);
        Buttons(kMouseLeft);
        MoveTo(x1, y1, kMouseLeft);
        Buttons(0);
        // Long enough apart that the next press is no double click.
        screen.clock.Advance(1000);
        Settle();
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 400, 300), kPlain};
    FXMDIClient* client = new FXMDIClient(screen.root, 0, 0, 0, 400, 300);
};

TEST_F(MdiChild, LayoutForEveryStateAndDecorationSet) {
    FXMDIChild* child = Child(0, 0, 0, 300, 200);
    auto* content = new Content(child);
    content->create();
    const int th = TitleHeight(child);
    const int by = 5 + (th - 14) / 2;
    const uint32_t all = MDI_DECORATIONS;
    const uint32_t topWindow = MDI_TOPWINDOW_STYLE | MDI_HAS_TITLE | MDI_HAS_CLOSE |
                               MDI_HAS_MINIMIZE | MDI_HAS_MAXIMIZE | MDI_HAS_WINDOW_BUTTON |
                               MDI_HAS_BORDER;
    const int none = -1;
    const struct {
        const char* name;
        uint32_t options;
        int close, maximize, minimize, restore, window;  // x of a shown button, else -1
        int buttonY;
        Rect content;
        bool contentShown;
    } cases[] = {
        {"normal", all, 277, 258, 239, none, 7, by, {5, 5 + th, 290, 200 - th - 10}, true},
        {"normal, close only",
         MDI_HAS_TITLE | MDI_HAS_BORDER | MDI_HAS_CLOSE,
         277,
         none,
         none,
         none,
         none,
         by,
         {5, 5 + th, 290, 200 - th - 10},
         true},
        {"minimized",
         all | MDI_STATE_MINIMIZED,
         277,
         258,
         none,
         239,
         7,
         by,
         {0, 5 + th, 0, 0},
         false},
        {"maximized",
         all | MDI_STATE_MAXIMIZED,
         none,
         none,
         none,
         none,
         none,
         0,
         {0, 0, 300, 200},
         true},
        {"full",
         topWindow | MDI_STATE_FULL,
         282,
         none,
         244,
         263,
         2,
         (th - 14) / 2,
         {0, th, 300, 200 - th},
         true},
        {"no title",
         MDI_HAS_BORDER | MDI_HAS_CLOSE | MDI_RESIZABLE,
         none,
         none,
         none,
         none,
         none,
         0,
         {5, 5, 290, 190},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        child->setState(c.options);
        child->FXWindow::position(0, 0, 300, 200);
        child->layout();
        const std::pair<FXWindow*, int> buttons[] = {{child->closeButton, c.close},
                                                     {child->maximizeButton, c.maximize},
                                                     {child->minimizeButton, c.minimize},
                                                     {child->restoreButton, c.restore},
                                                     {child->windowButton, c.window}};
        for (const auto& [button, x] : buttons) {
            SCOPED_TRACE(button->getMetaClass()->getClassName());
            EXPECT_EQ(button->shown(), x != none);
            if (x != none) {
                EXPECT_EQ(button->getX(), x);
                EXPECT_EQ(button->getWidth(), 16);
                EXPECT_EQ(button->getHeight(), 14);
                EXPECT_EQ(button->getY(), button == child->windowButton && c.window == 2
                                              ? (th - 14) / 2
                                              : (button == child->windowButton ? by : c.buttonY));
            }
        }
        EXPECT_EQ(RectOf(content), c.content);
        EXPECT_EQ(content->shown(), c.contentShown);
    }
    // The default size is the minimized size; the frame adds border and title bar.
    child->setState(all);
    EXPECT_EQ(child->getDefaultWidth(), 16 + 3 * 16 + 10 + 38);
    EXPECT_EQ(child->getDefaultHeight(), th + 5 + 4 + 5);
    EXPECT_EQ(child->frameWidthFor(100), 110);
    EXPECT_EQ(child->frameHeightFor(100), 110 + th);
    child->setState(all | MDI_STATE_MINIMIZED);
    EXPECT_EQ(child->getDefaultHeight(), th + 5 + 4);
}

TEST_F(MdiChild, MadeMaximizedItRestoresToTwoThirdsOfTheClient) {
    const struct {
        int w, h;
        Rect restored;
    } cases[] = {{900, 600, {0, 0, 600, 400}}, {10, 10, {0, 0, 200, 160}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        auto* sized = new FXMDIClient(screen.root, 0, 0, 0, c.w, c.h);
        auto* child =
            new FXMDIChild(sized, FXString(u"big"), nullptr, nullptr, MDI_STATE_MAXIMIZED);
        EXPECT_TRUE(child->isMaximized(true));
        ASSERT_TRUE(child->restore());
        EXPECT_EQ(RectOf(child), c.restored);
        EXPECT_FALSE(child->isMaximized());
        delete sized;
    }
}

TEST_F(MdiChild, TopWindowFramesStayPutWhenFullAndHaveNothingUndecorated) {
    const uint32_t decorated =
        MDI_TOPWINDOW_STYLE | MDI_HAS_TITLE | MDI_HAS_MAXIMIZE | MDI_HAS_CLOSE;
    FXMDIChild* frame = Child(decorated, 30, 40, 200, 150);
    ASSERT_TRUE(frame->maximize());
    EXPECT_EQ(frame->getOptions() & MDI_STATE_MASK, MDI_STATE_FULL);
    EXPECT_EQ(RectOf(frame), (Rect{0, 0, 400, 300}));
    // Full, the frame is not moved (and its restored place stays).
    frame->move(50, 60);
    EXPECT_EQ(RectOf(frame), (Rect{0, 0, 400, 300}));
    int x, y, w, h;
    frame->getNormalRect(x, y, w, h);
    EXPECT_EQ((Rect{x, y, w, h}), (Rect{30, 40, 200, 150}));
    // Any resize ends the full state.
    frame->resize(300, 200);
    EXPECT_EQ(frame->getOptions() & MDI_STATE_MASK, 0u);
    // The same style without decorations: no title bar, no buttons, no border.
    FXMDIChild* bare = Child(MDI_TOPWINDOW_STYLE, 0, 0, 120, 90);
    auto* content = new Content(bare);
    content->create();
    bare->layout();
    EXPECT_EQ(bare->getDecorations(), 0u);
    EXPECT_EQ(bare->getBorder(), 0);
    EXPECT_EQ(RectOf(content), (Rect{0, 0, 120, 90}));
    for (FXWindow* b : {bare->closeButton, bare->maximizeButton, bare->minimizeButton,
                        bare->restoreButton, bare->windowButton}) {
        EXPECT_FALSE(b->shown());
    }
    // Maximized the plain way, move does nothing either.
    FXMDIChild* plain = Child(0, 10, 10, 200, 150);
    ASSERT_TRUE(plain->maximize());
    plain->move(70, 80);
    EXPECT_EQ(RectOf(plain), (Rect{0, 0, 400, 300}));
}

TEST_F(MdiChild, EdgeAndTitleDragsThroughTheMouse) {
    FXMDIChild* child = Child(0, 100, 80, 200, 150);
    child->show();
    Settle();
    const int th = TitleHeight(child);
    const int minH = child->getMinimumHeight();
    const int minW = child->getWidthForHeight(0);
    // The right edge dragged left of the left edge: the minimum width.
    Drag(100 + 195, 80 + 75, 20, 80 + 75);
    EXPECT_EQ(RectOf(child), (Rect{100, 80, minW, 150}));
    // The bottom edge dragged above the top: the minimum height.
    Drag(100 + minW / 2, 80 + 145, 100 + minW / 2, 40);
    EXPECT_EQ(RectOf(child), (Rect{100, 80, minW, minH}));
    child->position(100, 80, 200, 150);
    Settle();
    // The top edge dragged down follows the pointer over the fixed bottom; dragged past the
    // bottom, the band keeps its last height of at least the minimum (steps that would make it
    // lower leave it as it was).
    Drag(200, 82, 200, 112);
    EXPECT_EQ(RectOf(child), (Rect{100, 110, 200, 120}));
    Drag(200, 112, 200, 295);
    EXPECT_GE(child->getHeight(), minH);
    EXPECT_EQ(child->getY() + child->getHeight(), 230);
    EXPECT_EQ(child->getX(), 100);
    child->position(100, 80, 200, 150);
    Settle();
    // A move needs the moved flag: two pixels are no move, twenty are.
    const int titleY = 80 + 5 + th / 2;
    Drag(180, titleY, 182, titleY);
    EXPECT_EQ(RectOf(child), (Rect{100, 80, 200, 150}));
    Drag(180, titleY, 160, titleY + 20);
    EXPECT_EQ(RectOf(child), (Rect{80, 100, 200, 150}));
}

TEST_F(MdiChild, ADoubleClickOnTheTitleMaximizesAndRestores) {
    FXMDIChild* child = Child(0, 100, 80, 200, 150);
    child->show();
    Settle();
    const int titleY = 80 + 5 + TitleHeight(child) / 2;
    const auto doubleClick = [&](int x, int y) {
        MoveTo(x, y, 0);
        Buttons(kMouseLeft);
        Buttons(0);
        screen.clock.Advance(100);
        Buttons(kMouseLeft);
        Buttons(0);
        screen.clock.Advance(1000);
        Settle();
    };
    doubleClick(180, titleY);
    EXPECT_TRUE(child->isMaximized(true));
    EXPECT_EQ(RectOf(child), (Rect{0, 0, 400, 300}));
    doubleClick(180, 5 + TitleHeight(child) / 2);
    EXPECT_FALSE(child->isMaximized());
    EXPECT_EQ(RectOf(child), (Rect{100, 80, 200, 150}));
    // Without the maximize decoration a double click does nothing.
    child->setDecorations(MDI_DECORATIONS & ~MDI_HAS_MAXIMIZE);
    Settle();
    doubleClick(180, titleY);
    EXPECT_FALSE(child->isMaximized());
    EXPECT_EQ(RectOf(child), (Rect{100, 80, 200, 150}));
}

// Tells the test of the restore notice, which comes after the zoom and before the child moves.
struct Watcher : FXObject {
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) == SEL_RESTORE && seen) {
            seen();
        }
        return 0;
    }
    std::function<void()> seen;
};

TEST_F(MdiChild, RubberBandAndZoomLeaveTheClientsPixels) {
    FXMDIChild* child = Child(0, 100, 80, 200, 150);
    child->show();
    Settle();
    // Focused and active first, so that the press changes no colour of its own.
    MoveTo(200, 200, 0);
    Buttons(kMouseLeft);
    Buttons(0);
    Settle();
    const std::vector<uint8_t> before = ScreenBytes(screen);
    // A press on the right edge draws the band at once.
    MoveTo(100 + 197, 200, 0);
    Buttons(kMouseLeft);
    EXPECT_NE(child->dragAction() & 0x10, 0);
    EXPECT_NE(ScreenBytes(screen), before);
    // Moved and back, the band is redrawn; released, it is gone and nothing else changed.
    MoveTo(100 + 230, 200, kMouseLeft);
    MoveTo(100 + 197, 200, kMouseLeft);
    Buttons(0);
    EXPECT_EQ(child->dragAction(), 0);
    EXPECT_EQ(RectOf(child), (Rect{100, 80, 200, 150}));
    Settle();
    EXPECT_EQ(ScreenBytes(screen), before);
    // The zoom from the maximized rectangle to the restored one: each of its 21 rectangles
    // drawn twice, so the screen is as it was when the restore notice comes.
    ASSERT_TRUE(child->maximize());
    Settle();
    const std::vector<uint8_t> maximized = ScreenBytes(screen);
    Watcher watcher;
    bool compared = false;
    watcher.seen = [&] {
        EXPECT_EQ(ScreenBytes(screen), maximized);
        compared = true;
    };
    child->setTarget(&watcher);
    ASSERT_NE(screen.app.getAnimSpeed(), 0u);
    EXPECT_EQ(child->handle(nullptr, FXSEL(SEL_COMMAND, ID_MDI_RESTORE), nullptr), 1);
    EXPECT_TRUE(compared);
    EXPECT_EQ(RectOf(child), (Rect{100, 80, 200, 150}));
    child->setTarget(nullptr);
}

TEST_F(MdiChild, BorderAndTitleBarAgainstTheLineList) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    FXMDIChild* child = Child(0, 20, 30, 220, 120, FXString(u"Report"));
    child->show();
    Settle();
    const int W = 220;
    const int H = 120;
    const int th = TitleHeight(child);
    FXFont* font = child->getFont();
    std::string picture = Fill(child->getBaseColor(), 0, 0, W, H) +
                          Line(child->getBaseColor(), 0, 0, W - 2, 0) +
                          Line(child->getBaseColor(), 0, 0, 0, H - 2) +
                          Line(child->getHiliteColor(), 1, 1, W - 3, 1) +
                          Line(child->getHiliteColor(), 1, 1, 1, H - 3) +
                          Line(child->getShadowColor(), 1, H - 2, W - 2, H - 2) +
                          Line(child->getShadowColor(), W - 2, H - 2, W - 2, 1) +
                          Line(child->getBorderColor(), 0, H - 1, W - 1, H - 1) +
                          Line(child->getBorderColor(), W - 1, 0, W - 1, H - 1) +
                          Fill(child->getShadowColor(), 5, 5, W - 10, th);
    // The text and the buttons (windows of their own) are masked.
    const int textX = 5 + 6 + 16;
    const int textW = font->getTextWidth(FXString(u"Report"));
    std::string mask = Fill(0xFFFF00FF, textX, 5, textW, th);
    for (FXWindow* b :
         {child->windowButton, child->minimizeButton, child->maximizeButton, child->closeButton}) {
        mask += Fill(0xFFFF00FF, b->getX(), b->getY(), b->getWidth(), b->getHeight());
    }
    EXPECT_EQ(DifferFromPicture(screen, child, picture, mask), 0);
    // The text lies in its box: the title colour shows there.
    FXPaintDevice* dc = FXPaintDevice::beginWindow(child);
    bool inked = false;
    for (int y = 5; y < 5 + th && !inked; ++y) {
        for (int x = textX; x < textX + textW && !inked; ++x) {
            inked = (dc->readPixel(x, y) & 0xFFFFFF) == (child->getTitleColor() & 0xFFFFFF);
        }
    }
    FXPaintDevice::endAndDelete(dc);
    EXPECT_TRUE(inked);
}

// The title bar's text, read back from the screen against the same text drawn by the test.
TEST_F(MdiChild, ALongTitleEndsInDotsAndANarrowBarShowsOneCharacter) {
    FXMDIChild* child = Child(0, 10, 10, 200, 80);
    child->show();
    Settle();
    FXFont* font = child->getFont();
    const int th = TitleHeight(child);
    const int textX = 5 + 6 + 16;
    const auto shownText = [&](int w) {
        // The pixels of the text row, as far as the room for text reaches.
        std::vector<FXColor> pixels;
        FXPaintDevice* dc = FXPaintDevice::beginWindow(child);
        for (int y = 5; y < 5 + th; ++y) {
            for (int x = textX; x < textX + w; ++x) {
                pixels.push_back(dc->readPixel(x, y));
            }
        }
        FXPaintDevice::endAndDelete(dc);
        return pixels;
    };
    const auto drawn = [&](const FXString& text, int w) {
        // The same text in the same font, colours and place, on the child itself.
        FXPaintDevice* dc = FXPaintDevice::beginWindow(child);
        dc->setForeground(child->getShadowColor());
        dc->fillRectangle(textX, 5, w, th);
        dc->setTextFont(font);
        dc->setForeground(child->getTitleColor());
        dc->setBackground(child->getShadowColor());
        dc->drawImageText(textX, 5 + font->getFontAscent() + (th - font->getFontHeight()) / 2,
                          text);
        FXPaintDevice::endAndDelete(dc);
        return shownText(w);
    };
    const FXString longTitle(u"A very long title that cannot fit the bar");
    child->setTitle(longTitle);
    Settle();
    const int room = 200 - 25 - 18 - 16;
    const int dots = font->getTextWidth(FXString(u"..."));
    int count = longTitle.length();
    while (count > 0 && font->getTextWidth(longTitle.text(), count) > room - dots) {
        --count;
    }
    ASSERT_GT(count, 1);
    const std::vector<FXColor> shown = shownText(room);
    FXString cut(longTitle.text(), count);
    cut += FXString(u"...");
    EXPECT_EQ(shown, drawn(cut, room));
    // A bar too narrow for one character and the dots: the first character alone.
    child->setTitle(FXString(u"Wide"));
    // Narrower than the child's own minimum, as only a direct placement makes it.
    child->FXWindow::position(10, 10, 62, 80);
    Settle();
    const int narrow = child->getWidth() - 25 - 18 - 16;
    ASSERT_LT(narrow, font->getTextWidth(FXString(u"W...")));
    const int w = font->getTextWidth(FXString(u"W"));
    EXPECT_EQ(shownText(w + 4), drawn(FXString(u"W"), w + 4));
}

}  // namespace CORVALEN_UNIT
}  // namespace
