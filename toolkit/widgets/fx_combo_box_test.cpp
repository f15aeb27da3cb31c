// Combo boxes on the application over the graphics layer's stand-ins: the insert policies and
// the edge cases as tables, and the drop-down opened through the button and with Control+Down,
// a click in it committing the label and closing it, a static box opening on a field click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/layout/fx_menu_button.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/widgets/fx_combo_box.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_popup.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;
using ToolkitTesting::U8;

struct ComboScene {
    ComboScene(AppOnScreen& screen, uint32_t options, std::vector<const char16_t*> items)
        : screen(screen) {
        target = screen.Child(0, 190, 10, 10);
        target->answer = 0;
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        combo = new FXComboBox(shell, 10, 5, target, 4, options);
        for (const char16_t* item : items) {
            combo->appendItem(FXString(item));
        }
        shell->create();
        shell->show();
        combo->position(20, 20, 150, 24);
        screen.Settle();
        screen.log.clear();
    }
    ~ComboScene() { delete shell; }
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < combo->getNumItems(); ++i) {
            out.push_back(U8(combo->getItemText(i)));
        }
        return out;
    }
    // What the target heard: "changed:text" and "command:text".
    std::vector<std::string> Heard() const {
        std::vector<std::string> out;
        for (const Received& r : screen.log) {
            if (r.window == target && (r.type == SEL_CHANGED || r.type == SEL_COMMAND)) {
                out.push_back(std::string(r.type == SEL_CHANGED ? "changed:" : "command:") +
                              U8(FXString(static_cast<const char16_t*>(r.argument))));
            }
        }
        return out;
    }
    void Commit(const char16_t* text) {
        combo->textField()->setText(FXString(text));
        combo->handle(combo->textField(), FXSEL(SEL_COMMAND, ID_COMBO_TEXT),
                      const_cast<char16_t*>(text));
    }
    AppOnScreen& screen;
    RecordingWindow* target;
    FXShell* shell;
    FXComboBox* combo;
};

TEST(FXComboBox, InsertPolicies) {
    const struct {
        uint32_t policy;
        int32_t current;
        std::vector<std::string> items;
    } cases[] = {
        {COMBOBOX_NO_REPLACE, 1, {"a", "b", "c"}},
        {COMBOBOX_REPLACE, 1, {"a", "x", "c"}},
        {COMBOBOX_INSERT_BEFORE, 1, {"a", "x", "b", "c"}},
        {COMBOBOX_INSERT_AFTER, 1, {"a", "b", "x", "c"}},
        {COMBOBOX_INSERT_FIRST, 1, {"x", "a", "b", "c"}},
        {COMBOBOX_INSERT_LAST, 1, {"a", "b", "c", "x"}},
        // No current item: replace, before and after store nothing.
        {COMBOBOX_REPLACE, -1, {"a", "b", "c"}},
        {COMBOBOX_INSERT_AFTER, -1, {"a", "b", "c"}},
        {COMBOBOX_INSERT_LAST, -1, {"a", "b", "c", "x"}},
        // A static box never stores typed text.
        {COMBOBOX_STATIC | COMBOBOX_INSERT_LAST, 1, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        SCOPED_TRACE(c.current);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        ComboScene s(screen, c.policy, {u"a", u"b", u"c"});
        s.combo->setCurrentItem(c.current);
        s.screen.log.clear();
        s.Commit(u"x");
        EXPECT_EQ(s.Items(), c.items);
        // The command reaches the target in every case, right after a changed.
        EXPECT_EQ(s.Heard(), (std::vector<std::string>{"changed:x", "command:x"}));
    }
}

TEST(FXComboBox, EdgeCases) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    {
        // An empty list: Down and Up do nothing.
        ComboScene s(screen, 0, {});
        FXEvent key;
        s.combo->handle(nullptr, FXSEL(SEL_FOCUS_DOWN, 0), &key);
        s.combo->handle(nullptr, FXSEL(SEL_FOCUS_UP, 0), &key);
        EXPECT_TRUE(s.Heard().empty());
        EXPECT_EQ(s.combo->getCurrentItem(), -1);
    }
    {
        // Down to the last item, and Down there sends the same text again.
        ComboScene s(screen, 0, {u"a", u"b"});
        FXEvent key;
        for (int i = 0; i < 3; ++i) {
            s.combo->handle(nullptr, FXSEL(SEL_FOCUS_DOWN, 0), &key);
        }
        EXPECT_EQ(s.Heard(), (std::vector<std::string>{"changed:a", "command:a", "changed:b",
                                                       "command:b", "changed:b", "command:b"}));
        s.screen.log.clear();
        s.combo->handle(nullptr, FXSEL(SEL_FOCUS_UP, 0), &key);
        EXPECT_EQ(s.Heard(), (std::vector<std::string>{"changed:a", "command:a"}));
    }
    for (const bool isStatic : {false, true}) {
        SCOPED_TRACE(isStatic);
        // setCurrentItem(-1) empties a static box, an editable one keeps its text.
        ComboScene s(screen, isStatic ? COMBOBOX_STATIC : 0, {u"a", u"b"});
        s.combo->setCurrentItem(1);
        EXPECT_EQ(U8(s.combo->getText()), "b");
        s.combo->setCurrentItem(-1);
        EXPECT_EQ(U8(s.combo->getText()), isStatic ? "" : "b");
    }
    {
        // Removing the current item shows the one that becomes current: the next, or the one
        // before when the last went.
        ComboScene s(screen, 0, {u"a", u"b", u"c"});
        s.combo->setCurrentItem(1);
        s.combo->removeItem(1);
        EXPECT_EQ(U8(s.combo->getText()), "c");
        s.combo->removeItem(1);
        EXPECT_EQ(U8(s.combo->getText()), "a");
    }
}

// The pane opens through the button and with Control+Down; a click in the list commits the
// label, tells the target and closes the pane; a static box opens on a field click and closes
// on the next click, which the button holding the grab takes.
TEST(FXComboBox, DropDownOpensCommitsAndCloses) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ComboScene s(screen, 0, {u"red", u"green", u"blue"});
    s.combo->menuButton()->handle(nullptr, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    EXPECT_TRUE(s.combo->isPaneShown());
    // The list tracks the pointer and a click reports the row: the label is committed.
    s.combo->listBox()->handle(nullptr, FXSEL(SEL_CLICKED, 0), reinterpret_cast<void*>(2));
    EXPECT_FALSE(s.combo->isPaneShown());
    EXPECT_EQ(U8(s.combo->getText()), "blue");
    EXPECT_EQ(s.Heard(), (std::vector<std::string>{"changed:blue", "command:blue"}));
    FXEvent control;
    control.state = 0x4;
    s.combo->handle(nullptr, FXSEL(SEL_FOCUS_DOWN, 0), &control);
    EXPECT_TRUE(s.combo->isPaneShown());
    s.combo->menuButton()->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    EXPECT_FALSE(s.combo->isPaneShown());

    ComboScene fixed(screen, COMBOBOX_STATIC, {u"one", u"two"});
    fixed.combo->setText(FXString(u"two"));
    FXEvent press;
    press.type = SEL_LEFT_BUTTON_PRESS;
    press.code = 1;
    press.click_count = 1;
    fixed.combo->textField()->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    EXPECT_TRUE(fixed.combo->isPaneShown());
    EXPECT_EQ(fixed.combo->listBox()->getCurrentItem(), 1) << "the field's text found in the list";
    // While open, the button holds the grab: the next click on the field reaches it outside
    // the button, which closes the pane.
    EXPECT_TRUE(fixed.combo->menuButton()->grabbed());
    FXEvent outside = press;
    outside.win_x = -60;
    outside.win_y = 5;
    fixed.combo->menuButton()->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &outside);
    EXPECT_FALSE(fixed.combo->isPaneShown());
}

// Through the scripted mouse and the recorded console: a click on the arrow opens the pane, the
// list's current row follows the pointer, a click on a row commits its label and closes the
// pane; text typed then and Return reach the target.
TEST(FXComboBoxInput, ArrowClickTrackAndChoose) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    ComboScene s(screen, 0, {u"red", u"green", u"blue"});
    screen.app.core()->setFocusWindow(s.shell);
    const auto pointTo = [&](int32_t x, int32_t y) { screen.PointerTo(x, y); };
    const auto click = [&] {
        screen.SendPacket(Platform::kMouseLeft);
        screen.SendPacket(0);
        screen.Settle();
    };
    FXMenuButton* arrow = s.combo->menuButton();
    pointTo(20 + arrow->getX() + arrow->getWidth() / 2,
            20 + arrow->getY() + arrow->getHeight() / 2);
    click();
    ASSERT_TRUE(s.combo->isPaneShown());
    FXList* list = s.combo->listBox();
    FXPopup* pane = s.combo->dropDown();
    const int32_t lh = list->getListHeight();
    pointTo(pane->getX() + list->getX() + 20, pane->getY() + list->getY() + lh + lh / 2);
    EXPECT_EQ(list->getCurrentItem(), 1) << "the current row follows the pointer";
    s.screen.log.clear();
    click();
    EXPECT_FALSE(s.combo->isPaneShown());
    EXPECT_EQ(U8(s.combo->getText()), "green");
    EXPECT_EQ(s.Heard(), (std::vector<std::string>{"changed:green", "command:green"}));
    // "x" (medium-raw 45), then Return (28): the typed text reaches the target. (The chosen
    // label is not selected again after the pane closed: the list in the pane took the focus,
    // so the combo box no longer has it when the button reports the close.)
    s.screen.log.clear();
    for (const uint8_t key : {uint8_t{45}, uint8_t{28}}) {
        for (const uint8_t byte : {key, static_cast<uint8_t>(key | 0x80)}) {
            ASSERT_TRUE(screen.display.console.Type({byte}));
            screen.RunQueued();
            screen.Settle();
        }
    }
    EXPECT_EQ(U8(s.combo->getText()), "greenx");
    EXPECT_EQ(s.Heard(),
              (std::vector<std::string>{"changed:greenx", "changed:greenx", "command:greenx"}));
}

void Click(AppOnScreen& screen) {
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
    screen.clock.Advance(1000);  // no double clicks
    screen.Settle();
}

// Keys on the recorded console (medium-raw codes), each byte run through the loop.
using namespace ToolkitTesting::ConsoleKeys;

// From the keyboard, the field focused: Control+Down and Alt+Down open the pane, plain Down
// and Up step through the items and tell the target, and Up at the first item stays there.
TEST(FXComboBoxInput, ControlDownOpensThePaneAndArrowsStep) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    ComboScene s(screen, 0, {u"red", u"green", u"blue"});
    screen.app.core()->setFocusWindow(s.shell);
    s.shell->handle(s.shell, FXSEL(SEL_FOCUS_IN, 0), nullptr);
    s.combo->setFocus();
    screen.Settle();
    ASSERT_TRUE(s.combo->textField()->hasFocus());
    for (const uint8_t modifier : {kCtrlL, kAltL}) {
        SCOPED_TRACE(int{modifier});
        screen.Type({modifier, kDown, kDown | kRelease, static_cast<uint8_t>(modifier | kRelease)});
        EXPECT_TRUE(s.combo->isPaneShown());
        EXPECT_TRUE(s.Heard().empty()) << "opening chooses nothing";
        s.combo->menuButton()->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
        screen.Settle();
        ASSERT_FALSE(s.combo->isPaneShown());
        ASSERT_TRUE(s.combo->textField()->hasFocus());
    }
    s.screen.log.clear();
    screen.Type({kDown, kDown | kRelease, kDown, kDown | kRelease, kUp, kUp | kRelease, kUp,
                 kUp | kRelease, kUp, kUp | kRelease});
    EXPECT_FALSE(s.combo->isPaneShown());
    EXPECT_EQ(s.Heard(),
              (std::vector<std::string>{
                  "changed:red", "command:red", "changed:green", "command:green", "changed:red",
                  "command:red", "changed:red", "command:red", "changed:red", "command:red"}))
        << "Up at the first item stays and says so again";
    EXPECT_EQ(U8(s.combo->getText()), "red");
}

// A static box through the scripted mouse: a click in the field opens the pane with the field's
// text as the list's current row, a second click in the field closes it and changes nothing;
// a click on a row takes it.
TEST(FXComboBoxInput, StaticBoxOpensAndClosesOnFieldClicks) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    ComboScene s(screen, COMBOBOX_STATIC, {u"one", u"two", u"three"});
    s.combo->setCurrentItem(1);
    screen.Settle();
    s.screen.log.clear();
    FXTextField* field = s.combo->textField();
    const int32_t fx = 20 + field->getX() + field->getWidth() / 2;
    const int32_t fy = 20 + field->getY() + field->getHeight() / 2;
    screen.PointerTo(fx, fy);
    Click(screen);
    ASSERT_TRUE(s.combo->isPaneShown());
    EXPECT_EQ(s.combo->listBox()->getCurrentItem(), 1) << "the field's text found in the list";
    Click(screen);
    EXPECT_FALSE(s.combo->isPaneShown()) << "the second click closes it";
    EXPECT_EQ(U8(s.combo->getText()), "two");
    EXPECT_TRUE(s.Heard().empty());
    // Open again and take the last row.
    Click(screen);
    ASSERT_TRUE(s.combo->isPaneShown());
    FXList* list = s.combo->listBox();
    FXPopup* pane = s.combo->dropDown();
    const int32_t lh = list->getListHeight();
    screen.PointerTo(pane->getX() + list->getX() + 20,
                     pane->getY() + list->getY() + 2 * lh + lh / 2);
    Click(screen);
    EXPECT_FALSE(s.combo->isPaneShown());
    EXPECT_EQ(U8(s.combo->getText()), "three");
    EXPECT_EQ(s.Heard(), (std::vector<std::string>{"changed:three", "command:three"}));
}

// Saved, a combo box writes its parts after the packer in the order field, button, list,
// pane; the pane holds the list.
TEST(FXComboBoxStream, SavesItsPartsInOrder) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* top = new FXComposite(&screen.app, nullptr);
    auto* combo = new FXComboBox(top, 5, 4, nullptr, 0, 0);
    combo->appendItem(FXString(u"item"));
    const std::string bytes = ToolkitTesting::Saved(combo, &screen.app);
    size_t at = bytes.find(ToolkitTesting::ClassHeader("FXComboBox"));
    ASSERT_EQ(at, 0u);
    for (const char* part : {"FXTextField", "FXMenuButton", "FXPopup", "FXList", "FXListItem"}) {
        SCOPED_TRACE(part);
        const size_t next = bytes.find(ToolkitTesting::ClassHeader(part));
        ASSERT_NE(next, std::string::npos);
        EXPECT_GT(next, at);
        at = next;
    }
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
