// Hot keys: accelerator texts, mnemonics over the program keyboard's built "EN" layout, and the
// table's dispatch of presses and releases.
#include "toolkit/app/fx_accel_table.h"

#include <gtest/gtest.h>

#include "graphics/keyboard/gr_keyboard.h"
#include "toolkit/app/testing/app_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// Covers how the modifier and key parts of an accelerator text combine. Names match in either
// case, "+" and "-" both separate, and a letter comes out small unless Shift is among the
// modifiers. With Control as 4, "CTRL+S" gives 0x00040073. Function keys count up from F1 at
// 0xffbe, so F10 is 0xffbe + 9 = 0xffc7. An unknown key name after valid modifiers keeps those
// modifiers with a zero low half, while a text that ends after its prefix gives plain 0.
TEST(FXHotKeys, ShortcutTexts) {
    const struct {
        const char16_t* text;
        FXHotKey key;
    } kCases[] = {
        {u"ctl-s", fxmakehotkey(KEY_CONTROL_MASK, 's')},
        {u"Ctrl+s", fxmakehotkey(KEY_CONTROL_MASK, 's')},
        {u"CTRL+S", fxmakehotkey(KEY_CONTROL_MASK, 's')},
        {u"shift+ctl+S", fxmakehotkey(KEY_SHIFT_MASK | KEY_CONTROL_MASK, 'S')},
        {u"Shift+a", fxmakehotkey(KEY_SHIFT_MASK, 'A')},
        {u"F10", fxmakehotkey(0, 0xffc7)},
        {u"f1", fxmakehotkey(0, 0xffbe)},
        {u"alt+F4", fxmakehotkey(KEY_ALT_MASK, 0xffc1)},
        {u"Alt-Ctrl-Del", fxmakehotkey(KEY_ALT_MASK | KEY_CONTROL_MASK, 0)},
        {u"  + Alt - x\tmore", fxmakehotkey(KEY_ALT_MASK, 'x')},
        {u"Bksp", fxmakehotkey(0, KEY_BackSpace)},
        {u"ctrl+bk", fxmakehotkey(KEY_CONTROL_MASK, KEY_BackSpace)},
        {u"Ctrl+", 0},
        {u"", 0},
        {u"\tCtrl+S", 0},
        {u"ctrlx", 0},  // a prefix needs its separator: "ctrlx" is no key
        {u"F", fxmakehotkey(0, 'f')},
        {u"F1x", 0},
    };
    // The loop variable must be a reference: the case number is its address minus the start of the
    // array, which a copy would not give.
    for (const auto& c : kCases) {
        EXPECT_EQ(fxshortcutkey(FXString(c.text)), c.key) << "case " << (&c - kCases);
    }
}

// A doubled "&" is a literal character and is skipped as a pair: in "A && &B" the pair takes
// positions 2 and 3, so the mark is at 5. A tab ends the search, and a mark at the very end still
// has a position.
TEST(FXHotKeys, MnemonicPositions) {
    const struct {
        const char16_t* text;
        int32_t position;
    } kCases[] = {
        {u"Sa&ve", 2},   {u"&Open", 0},        {u"", -1},    {u"No mark", -1}, {u"A && B", -1},
        {u"A && &B", 5}, {u"Tab\t&Later", -1}, {u"end&", 3},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(fxmnemonicpos(FXString(c.text)), c.position) << "case " << (&c - kCases);
    }
}

TEST(FXHotKeys, MnemonicKeysThroughTheKeyboardLayout) {
    // Must outlive the lookups below: the layout that turns characters into key symbols is there
    // only while the screen is.
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    ASSERT_NE(GrProgramKeyboard(), nullptr);
    const uint32_t s = GrProgramKeyboard()->keysymForChar('s');
    ASSERT_NE(s, 0u);
    const struct {
        const char16_t* text;
        FXHotKey key;
    } kCases[] = {
        {u"&Save", fxmakehotkey(KEY_ALT_MASK, s)},
        {u"Save &As", fxmakehotkey(KEY_ALT_MASK, GrProgramKeyboard()->keysymForChar('a'))},
        {u"Fi&le &Save", fxmakehotkey(KEY_ALT_MASK, GrProgramKeyboard()->keysymForChar('l'))},
        {u"&3 files", fxmakehotkey(KEY_ALT_MASK, GrProgramKeyboard()->keysymForChar('3'))},
        {u"Tom && Jerry", 0},
        {u"&-dash", 0},
        {u"Tab\t&S", 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(fxmnemonickey(FXString(c.text)), c.key) << "case " << (&c - kCases);
    }
}

// Needs a process state with no screen open, so a keyboard left behind by another test stops it at
// the assertion.
TEST(FXHotKeys, NoKeyboardNoMnemonicKey) {
    ASSERT_EQ(GrProgramKeyboard(), nullptr);
    EXPECT_EQ(fxmnemonickey(FXString(u"&Save")), 0u);
}

// Counts the messages it gets and answers `answer`.
class Counter : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        last = selector;
        ++count;
        return answer;
    }
    FXSelector last = 0;
    int count = 0;
    // Stays 0 in these tests, so a result of 1 from the table cannot have come from the target.
    int32_t answer = 0;
};

TEST(FXAccelTable, PressesAndReleasesReachTheTarget) {
    FXAccelTable table;
    Counter target;
    // The ids 5, 6 and 7 differ so that the target's last selector tells which entry and which
    // direction fired.
    const FXHotKey ctrlS = fxmakehotkey(KEY_CONTROL_MASK, 's');
    table.addAccel(ctrlS, &target, FXSEL(SEL_COMMAND, 5), FXSEL(SEL_COMMAND, 6));
    table.addAccel(fxmakehotkey(0, 'q'), &target, 0, FXSEL(SEL_COMMAND, 7));
    EXPECT_TRUE(table.hasAccel(ctrlS));
    EXPECT_EQ(table.targetOfAccel(ctrlS), &target);
    EXPECT_EQ(table.targetOfAccel(fxmakehotkey(0, 's')), nullptr);

    FXEvent event;
    event.code = 's';
    // Caps Lock (and other state bits) take no part.
    event.state = KEY_CONTROL_MASK | 0x2;
    EXPECT_EQ(table.handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &event), 1);
    EXPECT_EQ(target.last, FXSEL(SEL_COMMAND, 5));
    EXPECT_EQ(table.handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &event), 1);
    EXPECT_EQ(target.last, FXSEL(SEL_COMMAND, 6));
    // Control+Shift+S is another key.
    event.state = KEY_CONTROL_MASK | KEY_SHIFT_MASK;
    EXPECT_EQ(table.handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &event), 0);
    // A zero press selector: not handled, the caller passes the key on.
    event.code = 'q';
    event.state = 0;
    EXPECT_EQ(table.handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &event), 0);
    EXPECT_EQ(table.handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &event), 1);
    // Control+S pressed, Control+S released and q released; the two presses that returned 0 added
    // nothing.
    EXPECT_EQ(target.count, 3);
    // Replaced, then removed.
    table.addAccel(ctrlS, nullptr, FXSEL(SEL_COMMAND, 5));
    event.code = 's';
    event.state = KEY_CONTROL_MASK;
    // The entry exists again under the same key but has no target, so nothing is sent although its
    // press selector is set.
    EXPECT_EQ(table.handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &event), 0);
    table.removeAccel(ctrlS);
    EXPECT_FALSE(table.hasAccel(ctrlS));
}

}  // namespace CORVALEN_UNIT
}  // namespace
