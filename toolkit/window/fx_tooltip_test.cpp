// Tooltips on the manual clock: shown the tip pause after a window offers a tip and hidden the
// tip time later (or a time that grows with the text), a new text offered while shown taken at
// once and moved to the pointer, the same text changing nothing, an empty text never shown, no
// tip where the pointer's window offers none; the placement near every screen edge and for a
// tip wider than the screen; the sizes and the plain look's text and outline.
#include "toolkit/window/fx_tooltip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/cursor/gr_cursor.h"
#include "graphics/event/gr_mouse.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

// A window that offers `tip` to the tip query, or nothing when `offers` is false.
class TipWindow : public FXWindow {
    FXDECLARE(TipWindow)
public:
    TipWindow() = default;
    TipWindow(FXWindow* parent, const FXString& text) : FXWindow(parent, 0), tip(text) {
        setFlags(FLAG_SHOWN | FLAG_ENABLED);
    }
    int32_t onQueryTip(FXObject* sender, FXSelector, void*) {
        if (!offers) {
            return 0;
        }
        sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &tip);
        return 1;
    }
    FXString tip;
    bool offers = true;
};

const FXMapEntry TipWindowMap[] = {
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, TipWindow::onQueryTip),
};
FXIMPLEMENT(TipWindow, FXWindow, TipWindowMap, ARRAYNUMBER(TipWindowMap))

constexpr int32_t kScreenW = 320;
constexpr int32_t kScreenH = 200;

class Tips : public ::testing::Test {
protected:
    Tips() : screen(FramebufferMode::Standard(32, kScreenW, kScreenH)) {
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, kScreenW, kScreenH);
        left = new TipWindow(shell, u"Left tip");
        right = new TipWindow(shell, u"Right tip");
        shell->create();
        left->position(0, 0, kScreenW / 2, kScreenH);
        right->position(kScreenW / 2, 0, kScreenW / 2, kScreenH);
        shell->show();
        screen.Settle();
    }
    ~Tips() override {
        delete tip;
        delete shell;
    }
    FXTooltip* MakeTip(uint32_t options = 0) {
        tip = new FXTooltip(&screen.app, options);
        tip->create();
        return tip;
    }
    // One visit of the GUI update pass.
    void Update() { tip->handle(&screen.app, FXSEL(SEL_UPDATE, 0), nullptr); }
    FXFont* Font() { return reinterpret_cast<FXFont*>(screen.app.getNormalFont().value()); }
    // Where a tip of this one-line text goes for the pointer at (x, y).
    void Expected(const FXString& text, int32_t x, int32_t y, int32_t& ex, int32_t& ey, int32_t& ew,
                  int32_t& eh) {
        ew = std::min(Font()->getTextWidth(text) + 10, kScreenW);
        eh = Font()->getFontHeight() + 6;
        ex = std::clamp(x - (Font()->getTextWidth(text) + 10) / 3 + 16, 0, kScreenW - ew);
        ey = std::clamp(y + 20, 0, kScreenH - eh);
    }

    AppOnScreen screen;
    FXShell* shell = nullptr;
    TipWindow* left = nullptr;
    TipWindow* right = nullptr;
    FXTooltip* tip = nullptr;
};

TEST_F(Tips, ShownAfterThePauseAndHiddenAfterTheTipTime) {
    ASSERT_EQ(screen.app.getTipPause(), 800u);
    ASSERT_EQ(screen.app.getTipTime(), 3000u);
    MakeTip();
    EXPECT_FALSE(tip->shown());
    screen.PointerTo(40, 50);
    ASSERT_EQ(screen.app.core()->getCursorWindow(), left);
    Update();
    EXPECT_EQ(tip->getText(), FXString(u"Left tip"));
    EXPECT_TRUE(tip->popped());
    screen.AdvanceClock(799);
    EXPECT_FALSE(tip->shown());
    // Further passes with the same tip start no new pause.
    Update();
    screen.AdvanceClock(1);
    EXPECT_TRUE(tip->shown());
    Update();
    screen.AdvanceClock(2999);
    EXPECT_TRUE(tip->shown());
    screen.AdvanceClock(1);
    EXPECT_FALSE(tip->shown());
    // Still over the same window: it does not come back.
    Update();
    screen.AdvanceClock(5000);
    EXPECT_FALSE(tip->shown());
}

TEST_F(Tips, DisplayTimeByTextLength) {
    const struct {
        uint32_t options;
        int32_t length;
        uint64_t shownFor;
    } kCases[] = {
        {TOOLTIP_VARIABLE, 64, 3750},
        {TOOLTIP_VARIABLE, 1, 750 + 46},
        {TOOLTIP_VARIABLE, 200, 750 + 9375},
        {0, 64, 3000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.options << " " << c.length);
        MakeTip(c.options);
        left->tip = FXString(c.length, u'x', c.length);
        screen.PointerTo(right->getX() + 5, 50);
        Update();
        screen.PointerTo(30, 50);
        Update();
        screen.AdvanceClock(800);
        ASSERT_TRUE(tip->shown());
        screen.AdvanceClock(c.shownFor - 1);
        EXPECT_TRUE(tip->shown());
        screen.AdvanceClock(1);
        EXPECT_FALSE(tip->shown());
        delete tip;
        tip = nullptr;
    }
}

TEST_F(Tips, PermanentTipStays) {
    MakeTip(TOOLTIP_PERMANENT);
    screen.PointerTo(30, 50);
    Update();
    screen.AdvanceClock(800);
    EXPECT_TRUE(tip->shown());
    EXPECT_FALSE(tip->timerPending());
    screen.AdvanceClock(100000);
    EXPECT_TRUE(tip->shown());
}

TEST_F(Tips, NewTextWhileShownMovesAtOnceAndTheSameTextChangesNothing) {
    MakeTip();
    screen.PointerTo(30, 50);
    Update();
    screen.AdvanceClock(800);
    ASSERT_TRUE(tip->shown());
    // The same text at another pointer position (clear of the tip itself): nothing moves.
    const int32_t x0 = tip->getX();
    const int32_t y0 = tip->getY();
    screen.PointerTo(60, 45);
    ASSERT_EQ(screen.app.core()->getCursorWindow(), left);
    Update();
    EXPECT_TRUE(tip->shown());
    EXPECT_EQ(tip->getX(), x0);
    EXPECT_EQ(tip->getY(), y0);
    // Another window's text: taken and moved to the pointer without a pause (the update
    // passes of the pointer's own events already see it).
    screen.PointerTo(200, 70);
    ASSERT_EQ(screen.app.core()->getCursorWindow(), right);
    Update();
    EXPECT_TRUE(tip->shown());
    EXPECT_EQ(tip->getText(), FXString(u"Right tip"));
    EXPECT_GT(tip->getX(), x0 + 100);
    // Another text offered where the pointer stands: placed exactly at it.
    right->tip = u"Changed";
    Update();
    EXPECT_TRUE(tip->shown());
    EXPECT_EQ(tip->getText(), FXString(u"Changed"));
    int32_t ex = 0, ey = 0, ew = 0, eh = 0;
    Expected(u"Changed", 200, 70, ex, ey, ew, eh);
    EXPECT_EQ(tip->getX(), ex);
    EXPECT_EQ(tip->getY(), ey);
    EXPECT_EQ(tip->getWidth(), ew);
    EXPECT_EQ(tip->getHeight(), eh);
}

TEST_F(Tips, EmptyTextNeverShowsAndNoOfferHides) {
    MakeTip();
    left->tip = FXString();
    screen.PointerTo(30, 50);
    Update();
    EXPECT_TRUE(tip->getText().empty());
    screen.AdvanceClock(800);
    EXPECT_FALSE(tip->shown());
    screen.AdvanceClock(5000);
    EXPECT_FALSE(tip->shown());
    // A shown tip goes as soon as the window under the pointer offers none.
    left->tip = u"Back";
    Update();
    screen.AdvanceClock(800);
    ASSERT_TRUE(tip->shown());
    left->offers = false;
    Update();
    EXPECT_FALSE(tip->shown());
    EXPECT_FALSE(tip->popped());
    EXPECT_FALSE(tip->timerPending());
    // And a pause under way is called off.
    left->offers = true;
    Update();
    EXPECT_TRUE(tip->timerPending());
    left->offers = false;
    Update();
    EXPECT_FALSE(tip->timerPending());
    screen.AdvanceClock(1000);
    EXPECT_FALSE(tip->shown());
}

TEST_F(Tips, PlacementNearTheScreenEdges) {
    const FXString wide(200, u'W', 200);
    const struct {
        int32_t x, y;
        const char16_t* text;
    } kCases[] = {
        {40, 40, u"Middle"},     {318, 60, u"Right edge tip"}, {100, 198, u"Bottom"},
        {319, 199, u"Corner"},   {0, 0, u"Top left"},          {2, 100, u"A much longer tip text"},
        {160, 100, wide.text()},
    };
    MakeTip();
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        left->tip = c.text;
        right->tip = c.text;
        screen.PointerTo(c.x, c.y);
        Update();
        screen.AdvanceClock(800);
        ASSERT_TRUE(tip->shown());
        int32_t ex = 0, ey = 0, ew = 0, eh = 0;
        Expected(c.text, c.x, c.y, ex, ey, ew, eh);
        EXPECT_EQ(tip->getX(), ex);
        EXPECT_EQ(tip->getY(), ey);
        EXPECT_EQ(tip->getWidth(), ew);
        EXPECT_EQ(tip->getHeight(), eh);
        EXPECT_GE(tip->getX(), 0);
        EXPECT_LE(tip->getX() + tip->getWidth(), kScreenW);
        EXPECT_LE(tip->getY() + tip->getHeight(), kScreenH);
        screen.AdvanceClock(3000);
    }
    // The widest case is cut to the screen's width.
    EXPECT_EQ(tip->getWidth(), kScreenW);
    EXPECT_EQ(tip->getX(), 0);
}

TEST_F(Tips, SizesCountTheLines) {
    MakeTip();
    FXFont* font = Font();
    EXPECT_EQ(tip->getText(), FXString(u"Tooltip"));
    tip->setText(u"one\nthe longest line\nx");
    EXPECT_EQ(tip->getDefaultWidth(), font->getTextWidth(u"the longest line", 16) + 10);
    EXPECT_EQ(tip->getDefaultHeight(), 3 * font->getFontHeight() + 6);
    tip->setText(FXString());
    EXPECT_EQ(tip->getDefaultWidth(), 10);
    EXPECT_EQ(tip->getDefaultHeight(), font->getFontHeight() + 6);
    FXString read;
    tip->setText(u"ab");
    EXPECT_EQ(tip->handle(nullptr, FXSEL(SEL_COMMAND, 27), &read), 1);
    EXPECT_EQ(read, FXString(u"ab"));
    EXPECT_TRUE(tip->doesOverrideRedirect());
    EXPECT_TRUE(tip->doesSaveUnder());
}

}  // namespace CORVALEN_UNIT
}  // namespace
