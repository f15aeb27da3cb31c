// The text editor driven as a user drives it: the scripted kernel mouse clicks, drags, double
// clicks, scrolls with the right button, pastes with the middle button and drags the selection
// to another text or within itself; keys come through the recorded console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/widgets/fx_text.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::kMouseLeft;
using Platform::kMouseRight;
using ToolkitTesting::AppOnScreen;

// Medium-raw key codes of the console.
using namespace ToolkitTesting::ConsoleKeys;

constexpr int32_t kMarginLeft = 3;
constexpr int32_t kMarginTop = 2;

std::u16string U16(const FXString& s) {
    return std::u16string(s.data(), s.data() + s.length());
}

FXString Str(const std::u16string& s) {
    return FXString(s.data(), static_cast<int32_t>(s.size()));
}

// Two texts side by side in a shell at the screen's corner: `a` at (10, 10), `b` at (160, 10).
struct Scene {
    explicit Scene(AppOnScreen& screen, uint32_t optionsB = 0) : screen(screen) {
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        a = new FXText(shell, nullptr, 0, VSCROLLER_NEVER | HSCROLLER_NEVER);
        b = new FXText(shell, nullptr, 0, optionsB | VSCROLLER_NEVER | HSCROLLER_NEVER);
        shell->create();
        shell->show();
        a->position(10, 10, 140, 120);
        b->position(160, 10, 140, 120);
        a->layout();
        b->layout();
        // The shell has the focus as the window manager of a screen gives it.
        screen.app.core()->setFocusWindow(shell);
        shell->handle(&screen.app, FXSEL(SEL_FOCUS_IN, 0), nullptr);
        a->setFocus();
        screen.Settle();
        font = a->getFont();
        fh = font->getFontHeight();
    }
    ~Scene() { delete shell; }

    // The screen point of a position in a text: the middle of its row, one pixel right of the
    // units before it on the row (so the left half of the unit at it).
    void At(FXText* text, int32_t row, const std::u16string& before, int32_t& x, int32_t& y) const {
        int32_t px = 0;
        int32_t py = 0;
        text->getPosition(px, py);
        x = text->getX() + kMarginLeft + px +
            font->getTextWidth(before.data(), static_cast<uint32_t>(before.size())) + 1;
        y = text->getY() + kMarginTop + py + row * fh + fh / 2;
    }
    void MoveTo(int32_t x, int32_t y, uint32_t buttons = 0) { screen.PointerTo(x, y, buttons); }
    void MoveTo(FXText* text, int32_t row, const std::u16string& before, uint32_t buttons = 0) {
        int32_t x = 0;
        int32_t y = 0;
        At(text, row, before, x, y);
        MoveTo(x, y, buttons);
    }
    void Buttons(uint32_t buttons) { screen.SendPacket(buttons); }
    void Click(FXText* text, int32_t row, const std::u16string& before,
               uint32_t button = kMouseLeft) {
        MoveTo(text, row, before);
        Buttons(button);
        Buttons(0);
    }
    // The kernel's PS/2 mouse has no middle button: its press and release go to the text under
    // the pointer as the dispatcher would send them, with the application's event record;
    // the motion between them comes through the scripted mouse to the grabbing text.
    void Middle(FXText* text, bool press) {
        FXEvent& ev = screen.app.core()->event();
        int32_t px = 0;
        int32_t py = 0;
        GrMousePosition(px, py);
        int32_t wx = 0;
        int32_t wy = 0;
        text->translateCoordinatesFrom(wx, wy, nullptr, px, py);
        ev.type = press ? SEL_MIDDLE_BUTTON_PRESS : SEL_MIDDLE_BUTTON_RELEASE;
        ev.code = 2;  // the middle button
        ev.root_x = static_cast<int16_t>(px);
        ev.root_y = static_cast<int16_t>(py);
        ev.win_x = static_cast<int16_t>(wx);
        ev.win_y = static_cast<int16_t>(wy);
        if (press) {
            ev.click_x = wx;
            ev.click_y = wy;
            ev.click_count = 1;
            ev.moved = false;
        }
        text->handle(&screen.app, FXSEL(ev.type, 0), &ev);
        screen.Settle();
    }
    void Keys(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(screen.display.console.Type(bytes));
        screen.RunQueued();
        screen.Settle();
    }
    // No click counts as a second one of the last.
    void Pause() {
        screen.clock.Advance(2000);
        screen.Settle();
    }

    AppOnScreen& screen;
    FXShell* shell = nullptr;
    FXText* a = nullptr;
    FXText* b = nullptr;
    FXFont* font = nullptr;
    int32_t fh = 0;
};

#define REQUIRE_CONSOLE(screen)                               \
    if (!(screen).display.console.ready()) {                  \
        GTEST_SKIP() << "no pseudo-terminal for the console"; \
    }

// Clicks put the cursor by unit halves, a drag selects characters, a double click a word, a
// Shift click extends; the right button drags the view.
TEST(TextInput, MouseSelectsAndScrolls) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    REQUIRE_CONSOLE(screen);
    Scene s(screen);
    std::u16string lines = u"hello world\nsecond line\n";
    for (int i = 0; i < 40; ++i) {
        lines += u"row " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\n";
    }
    s.a->setText(Str(lines));
    screen.Settle();

    s.Click(s.a, 0, u"hel");
    EXPECT_EQ(s.a->getCursorPos(), 3);
    s.Click(s.a, 1, u"second");
    EXPECT_EQ(s.a->getCursorPos(), 12 + 6);
    s.Pause();

    // Press after "hel", drag to after "hello wor".
    s.MoveTo(s.a, 0, u"hel");
    s.Buttons(kMouseLeft);
    // Within the drag delta of the press point the selection stays empty.
    int32_t px = 0;
    int32_t py = 0;
    GrMousePosition(px, py);
    s.MoveTo(px + screen.app.getDragDelta() - 1, py + 2, kMouseLeft);
    EXPECT_EQ(s.a->getSelStartPos(), s.a->getSelEndPos());
    EXPECT_EQ(s.a->getCursorPos(), 3);
    s.MoveTo(s.a, 0, u"hello wor", kMouseLeft);
    s.Buttons(0);
    EXPECT_EQ(s.a->getSelStartPos(), 3);
    EXPECT_EQ(s.a->getSelEndPos(), 9);
    EXPECT_EQ(s.a->getCursorPos(), 9);
    EXPECT_TRUE(s.a->hasSelection());
    s.Pause();

    // Shift+click extends from the anchor.
    s.Keys({kShiftL});
    s.Click(s.a, 1, u"sec");
    s.Keys({kShiftL | kRelease});
    EXPECT_EQ(s.a->getSelStartPos(), 3);
    EXPECT_EQ(s.a->getSelEndPos(), 15);
    s.Pause();

    // A double click selects the word under the pointer.
    s.Click(s.a, 0, u"hello wo");
    s.Click(s.a, 0, u"hello wo");
    EXPECT_EQ(s.a->getSelStartPos(), 6);
    EXPECT_EQ(s.a->getSelEndPos(), 11);
    s.Pause();

    // Right button: the content follows the pointer, 3 rows up.
    s.MoveTo(s.a, 6, u"");
    s.Buttons(kMouseRight);
    EXPECT_EQ(s.a->getMode(), 4);
    s.MoveTo(s.a, 3, u"", kMouseRight);
    s.Buttons(0);
    EXPECT_EQ(s.a->getMode(), 0);
    int32_t x = 0;
    int32_t y = 0;
    s.a->getPosition(x, y);
    EXPECT_EQ(y, -3 * s.fh);
    EXPECT_EQ(s.a->getTopRow(), 3);
}

// A middle click outside the selection pastes the primary selection there.
TEST(TextInput, MiddleClickPastesThePrimarySelection) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    REQUIRE_CONSOLE(screen);
    Scene s(screen);
    s.a->setText(FXString(u"one two"));
    s.b->setText(FXString(u"three"));
    s.b->setSelection(0, 3);  // "thr", owned by b
    ASSERT_TRUE(s.b->hasSelection());
    s.MoveTo(s.a, 0, u"one ");
    s.Middle(s.a, true);
    EXPECT_EQ(s.a->getMode(), 6);
    s.Middle(s.a, false);
    EXPECT_EQ(U16(s.a->getText()), u"one thrtwo");
    EXPECT_EQ(U16(s.b->getText()), u"three");
}

// The selection "world" of a dragged from inside it with the middle button and dropped: on b
// it is copied, with Shift moved; within a it moves, with Ctrl it is copied; a read-only b
// refuses it; onto the selection itself nothing happens.
TEST(TextInput, DragAndDropTheSelection) {
    const struct {
        const char* name;
        uint8_t modifier;
        bool toB;
        int32_t row;
        std::u16string before;  // units on the drop row left of the drop point
        uint32_t optionsB;
        std::u16string a, b;
    } cases[] = {
        {"to b: copied", 0, true, 0, u"ab", 0, u"hello world\nsecond\n", u"abworldc"},
        {"to b with Shift: moved", kShiftL, true, 0, u"ab", 0, u"hello \nsecond\n", u"abworldc"},
        {"within a: moved", 0, false, 1, u"sec", 0, u"hello \nsecworldond\n", u"abc"},
        {"within a with Ctrl: copied", kCtrlL, false, 1, u"sec", 0, u"hello world\nsecworldond\n",
         u"abc"},
        {"to a read-only b: refused", 0, true, 0, u"ab", TEXT_READONLY, u"hello world\nsecond\n",
         u"abc"},
        {"onto the selection: refused", 0, false, 0, u"hello wo", 0, u"hello world\nsecond\n",
         u"abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        REQUIRE_CONSOLE(screen);
        Scene s(screen, c.optionsB);
        s.a->setText(FXString(u"hello world\nsecond\n"));
        s.b->setText(FXString(u"abc"));
        s.a->setSelection(6, 5);
        screen.Settle();
        s.MoveTo(s.a, 0, u"hello w");
        s.Middle(s.a, true);
        EXPECT_EQ(s.a->getMode(), 7);
        // Past the drag delta the drag begins; then the pointer goes to the drop point.
        s.MoveTo(s.a, 0, u"hello wor");
        EXPECT_EQ(s.a->getMode(), 5);
        if (c.modifier != 0) {
            s.Keys({c.modifier});
        }
        s.MoveTo(c.toB ? s.b : s.a, c.row, c.before);
        EXPECT_EQ(s.a->getMode(), 5);
        EXPECT_TRUE(s.a->isDragging());
        s.Middle(s.a, false);
        if (c.modifier != 0) {
            s.Keys({static_cast<uint8_t>(c.modifier | kRelease)});
        }
        EXPECT_FALSE(s.a->isDragging());
        EXPECT_EQ(s.a->getMode(), 0);
        EXPECT_EQ(U16(s.a->getText()), c.a);
        EXPECT_EQ(U16(s.b->getText()), c.b);
    }
}

// Keys through the console as a table: typed text and the cursor and selection after.
TEST(TextInput, KeysThroughTheConsole) {
    const struct {
        const char* name;
        uint32_t options;
        std::u16string text;
        int32_t cursor;
        std::vector<uint8_t> keys;
        std::u16string after;
        int32_t cursorAfter, selStart, selEnd;
    } cases[] = {
        {"Shift+Right twice selects two units",
         0,
         u"abcdef",
         3,
         {kShiftL, kRight, kRight | kRelease, kRight, kRight | kRelease, kShiftL | kRelease},
         u"abcdef",
         5,
         3,
         5},
        {"Right afterwards clears the selection",
         0,
         u"abcdef",
         3,
         {kShiftL, kRight, kRight | kRelease, kShiftL | kRelease, kRight, kRight | kRelease},
         u"abcdef",
         5,
         5,
         5},
        {"typing over a selection replaces it",
         0,
         u"abcdef",
         1,
         {kShiftL, kRight, kRight | kRelease, kRight, kRight | kRelease, kShiftL | kRelease, kX,
          kX | kRelease},
         u"axdef",
         2,
         2,
         2},
        {"Ctrl+Tab inserts a tab without tabs",
         TEXT_NO_TABS,
         u"ab",
         1,
         {kCtrlL, kTab, kTab | kRelease, kCtrlL | kRelease},
         u"a\tb",
         2,
         2,
         2},
        {"Tab without tabs inserts spaces to the stop",
         TEXT_NO_TABS,
         u"ab",
         1,
         {kTab, kTab | kRelease},
         u"a       b",
         8,
         8,
         8},
        {"Return with autoindent copies the indentation",
         TEXT_AUTOINDENT,
         u"    ab",
         5,
         {kReturn, kReturn | kRelease},
         u"    a\n    b",
         10,
         10,
         10},
        {"BackSpace removes the unit before",
         0,
         u"abc",
         2,
         {kBackSpace, kBackSpace | kRelease},
         u"ac",
         1,
         1,
         1},
        {"Ctrl+a selects all, Ctrl+x cuts, Ctrl+v pastes it back twice",
         0,
         u"abc",
         1,
         {kCtrlL, kA, kA | kRelease, kX, kX | kRelease, kV, kV | kRelease, kV, kV | kRelease,
          kCtrlL | kRelease},
         u"abcabc",
         6,
         6,
         6},
        {"Down keeps the column through a short row",
         0,
         u"abcdef\nab\nabcdef",
         5,
         {kDown, kDown | kRelease, kDown, kDown | kRelease},
         u"abcdef\nab\nabcdef",
         15,
         15,
         15},
        {"End then Left",
         0,
         u"abc\ndef",
         0,
         {kEnd, kEnd | kRelease, kLeft, kLeft | kRelease},
         u"abc\ndef",
         2,
         2,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        REQUIRE_CONSOLE(screen);
        Scene s(screen);
        ASSERT_TRUE(s.a->hasFocus());
        s.a->setTextStyle(c.options);
        s.a->setText(Str(c.text));
        s.a->setCursorPos(c.cursor);
        s.a->setAnchorPos(c.cursor);
        screen.Settle();
        s.Keys(c.keys);
        EXPECT_EQ(U16(s.a->getText()), c.after);
        EXPECT_EQ(s.a->getCursorPos(), c.cursorAfter);
        if (c.selStart != c.selEnd) {
            EXPECT_EQ(s.a->getSelStartPos(), c.selStart);
            EXPECT_EQ(s.a->getSelEndPos(), c.selEnd);
        } else {
            EXPECT_EQ(s.a->getSelStartPos(), s.a->getSelEndPos());
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

// The macros end with the file, which shares a compilation unit with other test files.
#undef REQUIRE_CONSOLE
