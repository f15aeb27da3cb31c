// Group boxes and scroll windows. The line frame's chamfered outline and the title's gap at the
// left, centre and right, and a sunken box's border, painted on the memory framebuffer against
// ImageMagick's lines and bands with the title text masked; the sizes a title adds; the scroll
// window's content width between the content's minimum and default widths, and its page keys.
#include "toolkit/widgets/fx_group_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/testing/paddings.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/widgets/fx_radio_button.h"
#include "toolkit/widgets/fx_scroll_window.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

std::string Line(int x1, int y1, int x2, int y2) {
    return "line " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) +
           "," + std::to_string(y2) + " ";
}

// Every pending repaint done.
void Repaint(AppOnScreen& screen) {
    screen.PaintAll();
}

// The screen as rows of red, green and blue bytes, after every pending repaint.
std::vector<uint8_t> Painted(AppOnScreen& screen) {
    Repaint(screen);
    return screen.display.framebuffer.Rgb();
}

// The screen shot of the plain look against the picture, the masked rectangles left out of
// both.
void ExpectPicture(AppOnScreen& screen, const std::string& picture, const std::string& mask) {
    Repaint(screen);
    TestSupport::Sandbox files;
    const std::string shot = files.File("shot.png");
    ASSERT_TRUE(screen.display.framebuffer.WritePng(shot));
    const std::string expected = files.File("expected.png");
    gr_testing::Convert(picture + mask + " " + expected);
    const std::string shown = files.File("shown.png");
    gr_testing::Convert("'" + shot + "' -alpha off" + mask + " " + shown);
    EXPECT_EQ(gr_testing::DifferentPixels(shown, expected), 0);
}

void PlainLook(AppOnScreen& screen) {
    screen.app.core()->setThemeNumber(2);
    FXScreenMode mode;
    screen.app.core()->getScreenMode(mode);
    ASSERT_TRUE(screen.app.core()->setScreenMode(mode));
    GrSetCursor(nullptr);
}

TEST(FXGroupBoxPicture, ChamferedFrameAndTitleGap) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(FramebufferMode::Standard(32, 240, 180));
    PlainLook(screen);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 240, 180);
    const uint32_t placements[] = {GROUPBOX_TITLE_LEFT, GROUPBOX_TITLE_CENTER,
                                   GROUPBOX_TITLE_RIGHT};
    FXGroupBox* boxes[3];
    for (int i = 0; i < 3; ++i) {
        boxes[i] = new FXGroupBox(shell, FXString(u"Disks"), FRAME_LINE | placements[i]);
    }
    shell->create();
    shell->show();
    std::string picture =
        " -size 240x180 xc:'" + gr_testing::MagickColor(shell->getBackColor()) + "' +antialias";
    std::string mask;
    for (int i = 0; i < 3; ++i) {
        FXGroupBox* box = boxes[i];
        box->show();
        box->position(10, 5 + 58 * i, 200 + 7 * i, 50);
        EXPECT_EQ(box->getBorderWidth(), 2);
        EXPECT_EQ(box->getBorderColor(), box->getShadowColor());
        FXFont* font = box->getFont();
        const int tw = font->getTextWidth(box->getText());
        const int w = box->getWidth();
        const int yo = font->getFontAscent() / 2 + 2;
        const int ox = box->getX();
        const int oy = box->getY();
        const int c = box->getBorderWidth();
        const int x = ox;
        const int y = oy + yo;
        const int x2 = ox + w - 1;
        const int y2 = oy + box->getHeight() - 1;
        picture += gr_testing::FilledRectangle(box->getBackColor(), ox, oy, w, box->getHeight());
        picture += " -stroke '" + gr_testing::MagickColor(box->getBorderColor()) + "' -draw '" +
                   Line(x + c, y, x2 - c, y) + Line(x2 - c, y, x2, y + c) +
                   Line(x2, y + c, x2, y2 - c) + Line(x2, y2 - c, x2 - c, y2) +
                   Line(x + c, y2, x2 - c, y2) + Line(x, y2 - c, x + c, y2) +
                   Line(x, y + c, x, y2 - c) + Line(x, y + c, x + c, y) + "' +stroke";
        const int xx = i == 0 ? 8 : i == 1 ? (w - tw) / 2 - 4 : w - tw - 16;
        picture += gr_testing::FilledRectangle(box->getBackColor(), ox + xx, y, tw + 8, 2);
        mask += gr_testing::FilledRectangle(0xFFFF00FF, ox + xx + 2, oy, tw + 4,
                                            font->getFontHeight() + 4);
    }
    ExpectPicture(screen, picture, mask);
    delete shell;
}

// A sunken box without title: two pixels of border for the children, the one-pixel sunken bands
// over the whole window, its outline colour the shadow colour.
TEST(FXGroupBoxPicture, SunkenWithoutTitle) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(FramebufferMode::Standard(32, 120, 60));
    PlainLook(screen);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 120, 60);
    auto* box = new FXGroupBox(shell, FXString(u""), FRAME_SUNKEN);
    auto* child = new FXFrame(box, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    shell->create();
    shell->show();
    box->show();
    box->position(10, 10, 80, 40);
    box->layout();
    EXPECT_EQ(box->getBorderWidth(), 2);
    EXPECT_EQ(box->getBorderColor(), box->getShadowColor());
    EXPECT_EQ(child->getX(), 2);
    EXPECT_EQ(child->getY(), 2);
    EXPECT_EQ(child->getWidth(), 76);
    EXPECT_EQ(child->getHeight(), 36);
    child->hide();
    std::string picture =
        " -size 120x60 xc:'" + gr_testing::MagickColor(shell->getBackColor()) + "'";
    const FXColor shadow = box->getShadowColor();
    const FXColor hilite = box->getHiliteColor();
    picture += gr_testing::FilledRectangle(box->getBackColor(), 10, 10, 80, 40);
    picture += gr_testing::FilledRectangle(shadow, 10, 10, 80, 1) +
               gr_testing::FilledRectangle(shadow, 10, 10, 1, 40) +
               gr_testing::FilledRectangle(hilite, 10, 49, 80, 1) +
               gr_testing::FilledRectangle(hilite, 89, 10, 1, 40);
    ExpectPicture(screen, picture, "");
    delete shell;
}

// A disabled title is engraved: the hilite colour one pixel down and right, the shadow colour
// over it exactly where the enabled title's text colour was; the rest of the title band keeps
// the back colour, as the title is drawn without a background.
TEST(FXGroupBoxPicture, DisabledTitleIsEngraved) {
    constexpr int kWidth = 160;
    AppOnScreen screen(FramebufferMode::Standard(32, kWidth, 80));
    PlainLook(screen);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, kWidth, 80);
    auto* box = new FXGroupBox(shell, FXString(u"Target disk"), FRAME_LINE);
    shell->create();
    shell->show();
    box->show();
    box->position(10, 5, 140, 60);
    const FXColor back = box->getBackColor();
    const FXColor text = box->getTextColor();
    const FXColor hilite = box->getHiliteColor();
    const FXColor shadow = box->getShadowColor();
    const std::vector<FXColor> distinct = {back, text, hilite, shadow};
    for (size_t i = 0; i < distinct.size(); ++i) {
        for (size_t j = i + 1; j < distinct.size(); ++j) {
            ASSERT_NE(distinct[i] & 0xFFFFFF, distinct[j] & 0xFFFFFF) << i << " " << j;
        }
    }
    FXFont* font = box->getFont();
    const int tw = font->getTextWidth(box->getText());
    // The band the title's gap opens in the frame, from the top of the box to below the text.
    const int x0 = box->getX() + 8;
    const int y0 = box->getY();
    const int w = tw + 8;
    const int h = font->getFontHeight() + 6;
    auto inBand = [&](const std::vector<uint8_t>& rgb, FXColor color) {
        std::vector<bool> hits(w * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgb[((y0 + y) * kWidth + x0 + x) * 3];
                hits[y * w + x] = p[0] == (color & 0xFF) && p[1] == (color >> 8 & 0xFF) &&
                                  p[2] == (color >> 16 & 0xFF);
            }
        }
        return hits;
    };
    const std::vector<uint8_t> enabled = Painted(screen);
    const std::vector<bool> glyphs = inBand(enabled, text);
    const std::vector<bool> enabledBack = inBand(enabled, back);
    int inked = 0;
    for (int i = 0; i < w * h; ++i) {
        ASSERT_TRUE(glyphs[i] || enabledBack[i]) << "only text and back colour at " << i;
        inked += glyphs[i] ? 1 : 0;
    }
    ASSERT_GT(inked, 20) << "the title is drawn";
    // The text stays inside the band with room for the one-pixel offset.
    for (int y = 0; y < h; ++y) {
        EXPECT_FALSE(glyphs[y * w + w - 1]);
    }
    for (int x = 0; x < w; ++x) {
        EXPECT_FALSE(glyphs[(h - 1) * w + x]);
    }

    box->disable();
    ASSERT_FALSE(box->isEnabled());
    const std::vector<uint8_t> disabled = Painted(screen);
    const std::vector<bool> shadows = inBand(disabled, shadow);
    const std::vector<bool> hilites = inBand(disabled, hilite);
    const std::vector<bool> backs = inBand(disabled, back);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            const bool lit = !glyphs[i] && x > 0 && y > 0 && glyphs[(y - 1) * w + x - 1];
            const bool ok =
                shadows[i] == glyphs[i] && hilites[i] == lit && backs[i] == (!glyphs[i] && !lit);
            wrong += ok ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the band unlike the engraved title";

    box->enable();
    EXPECT_EQ(Painted(screen), enabled) << "enabled again it looks as before";
    delete shell;
}

// Fonts are not objects a stream can make: a box's font is dropped before it is saved.
struct FontDropper : FXGroupBox {
    static void drop(FXGroupBox* box) { box->*(&FontDropper::font_) = nullptr; }
};

// The stream form: the title, placement, frame, border, paddings and text colour come back, and
// the font not saved is the application's, so the title still adds its height. Without its font
// the copy saves the same bytes again.
TEST(FXGroupBoxStream, SaveLoadSaveGivesEqualBytes) {
    AppOnScreen screen(FramebufferMode::Standard(32, 200, 100));
    auto* top = new FXComposite(&screen.app, nullptr);
    auto* box = new FXGroupBox(top, FXString(u"Source"), FRAME_LINE | GROUPBOX_TITLE_CENTER, 0, 0,
                               0, 0, 3, 4, 5, 6, 7, 8);
    box->setTextColor(0xFF0A0B0C);
    const int32_t height = box->getDefaultHeight();
    FontDropper::drop(box);
    const std::string first = ToolkitTesting::Saved(box, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->isMemberOf(&FXGroupBox::metaClass));
    auto* copy = static_cast<FXGroupBox*>(loaded);
    EXPECT_EQ(copy->getText(), FXString(u"Source"));
    EXPECT_EQ(copy->getGroupBoxStyle(), GROUPBOX_TITLE_CENTER);
    EXPECT_EQ(copy->getOptions(), box->getOptions());
    EXPECT_EQ(copy->getTextColor(), 0xFF0A0B0Cu);
    EXPECT_EQ(copy->getBorderWidth(), 2);
    EXPECT_EQ(copy->getBorderColor(), box->getBorderColor());
    ToolkitTesting::ExpectPaddingsAndSpacings(copy, 3, 4, 5, 6, 7, 8);
    ASSERT_EQ(copy->getFont(), reinterpret_cast<FXFont*>(screen.app.getNormalFont().value()));
    EXPECT_EQ(copy->getDefaultHeight(), height) << "the title adds its height";
    FontDropper::drop(copy);
    EXPECT_EQ(ToolkitTesting::Saved(copy, &screen.app), first);
    delete copy->getParent();
    delete top;
}

// A child of fixed default size: with a title the box is the font's height and 4 taller and the
// child starts below the title; without one nothing is added. The title's width and 16 is the
// least width.
class Sized : public FXFrame {
public:
    Sized(FXComposite* parent, int32_t w, int32_t minimum, int32_t h)
        : FXFrame(parent, 0), w_(w), minimum_(minimum), h_(h) {}
    int32_t getDefaultWidth() override { return w_; }
    int32_t getWidthForHeight(int32_t) override { return minimum_; }
    int32_t getDefaultHeight(int32_t = -1) override { return h_; }
    int32_t getHeightForWidth(int32_t) override { return h_; }

private:
    int32_t w_, minimum_, h_;
};

TEST(FXGroupBox, SizesWithAndWithoutTitle) {
    AppOnScreen screen(FramebufferMode::Standard(32, 200, 100));
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled);
        auto* box = new FXGroupBox(screen.root, FXString(titled ? u"Partitions" : u""));
        auto* child = new Sized(box, 30, 10, 20);
        box->create();
        const int fh = box->getFont()->getFontHeight();
        const int tw = box->getFont()->getTextWidth(FXString(u"Partitions"));
        EXPECT_EQ(box->getDefaultHeight(), titled ? 20 + fh + 4 : 20);
        EXPECT_EQ(box->getHeightForWidth(100), titled ? 20 + fh + 4 : 20);
        EXPECT_EQ(box->getDefaultWidth(), titled ? std::max(30, tw + 16) : 30);
        box->position(0, 0, 150, 60);
        box->layout();
        EXPECT_EQ(child->getY(), titled ? fh + 4 : 0);
        EXPECT_EQ(box->getPadTop(), 0) << "the raised padding is put back";
        delete box;
    }
}

// Asked its width for a height, the box takes a radio button's default width but other
// children's width for the height.
TEST(FXGroupBox, WidthForHeightKeepsRadioButtonsNatural) {
    AppOnScreen screen(FramebufferMode::Standard(32, 200, 100));
    auto* box = new FXGroupBox(screen.root, FXString(u""));
    auto* radio = new FXRadioButton(box, FXString(u"A rather long choice"));
    box->create();
    const int natural = radio->getDefaultWidth();
    EXPECT_EQ(box->getWidthForHeight(50), natural);
    radio->hide();
    new Sized(box, 300, 12, 20);
    box->create();
    EXPECT_EQ(box->getWidthForHeight(50), 16) << "at least the empty title's 16";
    delete box;
}

// The content's width in a scroll window: its default width when it fits beside the vertical
// bar, the room there while that is above its minimum, else the minimum (and a horizontal bar).
TEST(FXScrollWindow, ContentWidthRule) {
    AppOnScreen screen(FramebufferMode::Standard(32, 400, 200));
    struct Case {
        int32_t window;
        int32_t natural;
        int32_t minimum;
        int32_t expected;  // with -1: the window minus the bar
        bool hbar;
    };
    const Case cases[] = {
        {300, 100, 50, 100, false},
        {100, 200, 50, -1, false},
        {100, 200, 150, 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        auto* scroll = new FXScrollWindow(screen.root, 0);
        auto* content = new Sized(scroll, c.natural, c.minimum, 60);
        scroll->create();
        scroll->position(0, 0, c.window, 150);
        scroll->layout();
        const int bar = scroll->verticalScrollBar()->getDefaultWidth();
        const int32_t width = c.expected < 0 ? c.window - bar : c.expected;
        EXPECT_EQ(scroll->contentWindow(), content);
        EXPECT_EQ(scroll->getContentWidth(), width);
        EXPECT_EQ(content->getWidth(),
                  c.expected < 0 || !c.hbar ? std::max(width, scroll->viewportWidth()) : width);
        EXPECT_EQ(scroll->horizontalScrollBar()->shown(), c.hbar);
        delete scroll;
    }
    auto* empty = new FXScrollWindow(screen.root, 0);
    empty->create();
    EXPECT_EQ(empty->getContentWidth(), 1);
    EXPECT_EQ(empty->getContentHeight(), 1);
    EXPECT_EQ(empty->getDefaultWidth(), 1);
    delete empty;
}

// Page Down and Up (and their keypad forms) move by a viewport page; at the end Page Down keeps
// the position; the releases are consumed, other keys are not.
TEST(FXScrollWindow, PageKeys) {
    AppOnScreen screen(FramebufferMode::Standard(32, 400, 200));
    auto* scroll = new FXScrollWindow(screen.root, 0);
    auto* content = new Sized(scroll, 100, 100, 250);
    scroll->create();
    scroll->position(0, 0, 200, 100);
    scroll->layout();
    const int page = scroll->verticalScrollBar()->getPage();
    ASSERT_EQ(page, 100);
    const auto press = [&](uint32_t code) {
        FXEvent event;
        event.code = code;
        return scroll->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &event);
    };
    const auto release = [&](uint32_t code) {
        FXEvent event;
        event.code = code;
        return scroll->handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &event);
    };
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_EQ(press(0xFF56), 1);
    scroll->getPosition(x, y);
    EXPECT_EQ(y, -100);
    EXPECT_EQ(content->getY(), -100);
    EXPECT_EQ(press(0x7F9B), 1);
    scroll->getPosition(x, y);
    EXPECT_EQ(y, -150) << "clamped at the end of the content";
    EXPECT_EQ(press(0xFF56), 1);
    scroll->getPosition(x, y);
    EXPECT_EQ(y, -150);
    EXPECT_EQ(press(0xFF55), 1);
    scroll->getPosition(x, y);
    EXPECT_EQ(y, -50);
    EXPECT_EQ(press(0x7F9A), 1);
    scroll->getPosition(x, y);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(content->getY(), 0);
    for (const uint32_t code : {0xFF55u, 0xFF56u, 0x7F9Au, 0x7F9Bu}) {
        EXPECT_EQ(release(code), 1);
    }
    EXPECT_EQ(press(0x61), 0);
    EXPECT_EQ(release(0x61), 0);
    delete scroll;
}

// The focus given to a scroll window goes to its content window when that can take it.
TEST(FXScrollWindow, FocusGoesToTheContent) {
    AppOnScreen screen(FramebufferMode::Standard(32, 400, 200));
    auto* scroll = new FXScrollWindow(screen.root, 0);
    auto* content = new FXRadioButton(scroll, FXString(u"Take me"));
    scroll->create();
    scroll->show();
    scroll->position(0, 0, 200, 100);
    scroll->layout();
    FXEvent event;
    EXPECT_EQ(scroll->handle(nullptr, FXSEL(SEL_FOCUS_SELF, 0), &event), 1);
    EXPECT_EQ(scroll->getFocus(), content);
    delete scroll;
}

}  // namespace CORVALEN_UNIT
}  // namespace
