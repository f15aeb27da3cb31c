// Menu panes and entries on the application over the graphics layer's stand-ins: firing unposts
// the chain before the command, the shared marks live while commands are created, accelerators go
// into the owner's table and leave it only while it is live, the separator rule, the update pass
// before a pane shows, menu buttons' popup rectangles and their post and unpost paths, cascades on
// the manual clock and the menu bar's idle, highlighted and open states.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/font/gr_font.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_menu_button.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/menu/fx_menubar.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

// Fills type, code and state and leaves the other fields at FXEvent's defaults. Mouse tests use it
// too, with the button number as the code, and then set win_x, win_y or root_x, root_y themselves
// where the position matters.
FXEvent Key(uint32_t type, uint32_t code, uint32_t state = 0) {
    FXEvent event;
    event.type = type;
    event.code = code;
    event.state = state;
    return event;
}

// The commands one window got: (id, argument).
std::vector<std::pair<uint32_t, void*>> CommandsOf(const AppOnScreen& screen,
                                                   const FXObject* window) {
    // The log holds the messages of all recording windows of the screen in order of arrival, so it
    // is filtered by window as well as by type. What counts is whatever came since the last
    // log.clear(), which is why the tests clear it just before the step they check.
    std::vector<std::pair<uint32_t, void*>> out;
    for (const Received& r : screen.log) {
        if (r.window == window && r.type == SEL_COMMAND) {
            out.emplace_back(r.id, r.argument);
        }
    }
    return out;
}

// A pane owned by a window of the screen, with the target of its entries.
struct Menu {
    // The screen is held by reference and has to outlive the menu. The tests declare it first, so
    // it is destroyed last. The pane's owner is the window whose accelerator table the entries
    // use.
    explicit Menu(AppOnScreen& screen) : screen(screen) {
        owner = screen.Child(0, 0, 320, 20);
        target = screen.Child(0, 150, 50, 50);
        pane = new FXMenuPane(owner);
    }
    // Deletes just the pane. The owner and target came from screen.Child() and are not deleted
    // here, and the tests leave the entries they construct in the pane to it.
    ~Menu() { delete pane; }
    // Needs a pane that has been created. Posting sends messages of its own, so the log is cleared
    // after Settle() and a test then sees nothing but what its own event caused.
    void Post() {
        pane->popup(nullptr, 20, 20);
        screen.Settle();
        screen.log.clear();
    }
    AppOnScreen& screen;
    RecordingWindow* owner;
    RecordingWindow* target;
    FXMenuPane* pane;
};

TEST(FXMenuCommand, FiringUnpostsThePaneBeforeTheCommandWithTheUserData) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Menu menu(screen);
    auto* command = new FXMenuCommand(menu.pane, u"&Open", nullptr, menu.target, 7);
    int data = 0;
    command->setUserData(&data);
    menu.pane->create();
    // Each way of choosing the entry: Return, the hot key, a release over the active entry.
    const uint32_t ways[] = {SEL_KEY_PRESS, FXSEL(SEL_KEY_PRESS, ID_HOTKEY),
                             SEL_LEFT_BUTTON_RELEASE};
    // Each round posts the pane again, because firing in the round before took it down.
    for (const uint32_t way : ways) {
        SCOPED_TRACE(way);
        menu.Post();
        // A release fires the entry only while it is active. Over an inactive one it closes the
        // pane without a command, as the first row of EntryEdgeCases shows, so the entry is
        // activated before each way is tried.
        command->handle(nullptr, FXSEL(SEL_MENU_ITEM_ACTIVATE, 0), nullptr);
        // Starts at true so that the check below also fails if the hook never sees a command.
        bool shownAtCommand = true;
        // The hook runs while the target receives the message, the one moment at which the order
        // of unposting and command can be seen. After handle() returns the pane is down in either
        // order.
        menu.target->hook = [&](uint32_t type) {
            if (type == SEL_COMMAND) {
                shownAtCommand = menu.pane->shown();
            }
        };
        // The same Return event goes along in all three rounds, even with the button release: the
        // selector picks the handler. Return is needed for the plain key press, where the code
        // decides whether the entry fires.
        FXEvent event = Key(SEL_KEY_PRESS, KEY_Return);
        // The list mixes bare event types with one complete selector. FXSEL puts the type in the
        // upper 16 bits, so a value above 0xFFFF is already complete and is used as it is, while a
        // bare type gets id 0.
        const FXSelector selector = way > 0xFFFF ? way : FXSEL(way, 0);
        EXPECT_EQ(command->handle(nullptr, selector, &event), 1);
        EXPECT_FALSE(menu.pane->shown());
        EXPECT_FALSE(shownAtCommand);
        const auto commands = CommandsOf(screen, menu.target);
        // Post() emptied the log, so the count is for this round alone. It has to be an ASSERT,
        // since the next lines index the first element.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].first, 7u);
        EXPECT_EQ(commands[0].second, &data);
        // The hook captured shownAtCommand by reference, and that variable ends with this round.
        // Left in place, the hook would write to a dead local at the next command.
        menu.target->hook = nullptr;
    }
}

// Edge cases of the entries as a table: what a message does to an enabled or disabled, active or
// inactive command, and whether the target hears of it.
TEST(FXMenuCommand, EntryEdgeCases) {
    // The answer column is what handle() returns, commands whether the target got a SEL_COMMAND,
    // and closes whether the pane went down. The three are independent: a release over an inactive
    // entry answers 1 and closes without a command, the hot key of a disabled entry answers 1 and
    // does neither, and a release over a disabled entry answers 0 and leaves the pane up.
    const struct {
        const char* name;
        bool enabled;
        bool active;
        bool hidden;
        uint32_t type;
        uint32_t id;
        uint32_t code;
        int32_t answer;
        bool commands;
        bool closes;
    } cases[] = {
        {"release over an inactive entry", true, false, false, SEL_LEFT_BUTTON_RELEASE, 0, 0, 1,
         false, true},
        {"release over a disabled entry", false, true, false, SEL_LEFT_BUTTON_RELEASE, 0, 0, 0,
         false, false},
        {"Return on a disabled entry", false, false, false, SEL_KEY_PRESS, 0, KEY_Return, 0, false,
         false},
        {"another key", true, true, false, SEL_KEY_PRESS, 0, 'x', 0, false, false},
        {"hot key on a disabled entry", false, false, false, SEL_KEY_PRESS, ID_HOTKEY, 0, 1, false,
         false},
        {"accelerator, menu closed", true, false, false, SEL_COMMAND, ID_ACCEL, 0, 1, true, false},
        {"accelerator on a hidden entry", true, false, true, SEL_COMMAND, ID_ACCEL, 0, 1, true,
         false},
        {"accelerator on a disabled entry", false, false, false, SEL_COMMAND, ID_ACCEL, 0, 0, false,
         false},
        {"press on an enabled entry", true, false, false, SEL_LEFT_BUTTON_PRESS, 0, 0, 1, false,
         false},
        {"press on a disabled entry", false, false, false, SEL_LEFT_BUTTON_PRESS, 0, 0, 0, false,
         false},
        {"Return release", true, false, false, SEL_KEY_RELEASE, 0, KEY_Return, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        Menu menu(screen);
        auto* command = new FXMenuCommand(menu.pane, u"&Save\tCtrl+S", nullptr, menu.target, 9);
        menu.pane->create();
        // An accelerator has to work with the menu closed, so these rows never post the pane. The
        // closes column says nothing for them, and the check on shown() at the end is skipped.
        const bool accel = c.id == ID_ACCEL;
        if (!accel) {
            menu.Post();
        }
        // The states are set after posting, because the update pass that runs before a pane shows
        // can itself enable, disable or hide entries and could undo what the row asks for.
        if (!c.enabled) {
            command->disable();
        }
        if (c.hidden) {
            command->hide();
        }
        if (c.active) {
            command->setActive(true);
        }
        // Drops whatever disabling, hiding or activating the entry sent, so that the command check
        // sees the effect of the one message below.
        screen.log.clear();
        FXEvent event = Key(c.type, c.code);
        EXPECT_EQ(command->handle(nullptr, FXSEL(c.type, c.id), &event), c.answer);
        EXPECT_EQ(!CommandsOf(screen, menu.target).empty(), c.commands);
        if (!accel) {
            EXPECT_EQ(menu.pane->shown(), !c.closes);
        }
    }
}

TEST(FXMenuCommand, AcceleratorSectionShownRightOfTheCaptionAndBoundInTheOwnersTable) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Menu menu(screen);
    // The test owns the table. It attaches the table before the commands are created, and detaches
    // and deletes it at the end.
    auto* table = new FXAccelTable;
    menu.owner->setAccelTable(table);
    // The section after the tab becomes the accelerator text even when it names no key, as "tip"
    // does here. It is not taken as the tip text either, which stays empty for the entry with
    // Ctrl+S.
    auto* plain = new FXMenuCommand(menu.pane, u"Plain\ttip");
    auto* saving = new FXMenuCommand(menu.pane, u"Save\tCtrl+S", nullptr, menu.target, 3);
    auto* bare = new FXMenuCommand(menu.pane, u"Save");
    menu.pane->create();
    EXPECT_EQ(plain->getAccelText(), FXString(u"tip"));
    EXPECT_TRUE(saving->getTipText().empty());
    EXPECT_EQ(saving->getAccelKey(), fxshortcutkey(u"Ctrl+S"));
    EXPECT_TRUE(table->hasAccel(saving->getAccelKey()));
    // The table points at the command and not at the command's target: the shortcut arrives at the
    // entry as ID_ACCEL, and the entry decides whether to pass it on.
    EXPECT_EQ(table->targetOfAccel(saving->getAccelKey()), saving);
    EXPECT_TRUE(bare->getAccelText().empty());
    EXPECT_EQ(bare->getAccelKey(), 0u);
    // The accelerator text widens the entry by its width and 8, and sits 8 after the caption.
    FXFont* font = saving->getFont();
    // Both entries have the caption "Save", so their widths differ by the accelerator section
    // alone.
    EXPECT_EQ(saving->getDefaultWidth(),
              bare->getDefaultWidth() + font->getTextWidth(u"Ctrl+S") + 8);
    // The text positions are compared with the pane posted, so that the entries have been laid
    // out.
    menu.Post();
    EXPECT_EQ(saving->accelX(), saving->textX() + saving->textWidth() + 8);
    EXPECT_EQ(saving->accelY(), saving->textY());
    EXPECT_EQ(saving->accelWidth(), font->getTextWidth(u"Ctrl+S"));
    // The icon column is at least 22 wide: no icon and a 16-pixel icon get 22, a 30-pixel one 30.
    EXPECT_EQ(bare->getIconWidth(), 22);
    // The icons live on the stack and are declared after the menu, so they are destroyed before
    // the pane is. The entry must let go of them first, which is what setIcon(nullptr) below is
    // for.
    FXIcon small(&screen.app, nullptr, 0, 0, 16, 16);
    FXIcon wide(&screen.app, nullptr, 0, 0, 30, 16);
    bare->setIcon(&small);
    EXPECT_EQ(bare->getIconWidth(), 22);
    bare->setIcon(&wide);
    EXPECT_EQ(bare->getIconWidth(), 30);
    bare->setIcon(nullptr);
    // Destroying the pane while the table is still attached is the case in which the shortcut has
    // to be taken out of it.
    menu.pane->destroy();
    EXPECT_FALSE(table->hasAccel(saving->getAccelKey()));
    // Detached before it is deleted, because the menu's destructor deletes the pane after this
    // point and nothing may still reach the table through the owner.
    menu.owner->setAccelTable(nullptr);
    delete table;
}

// The owner's table may go before the menu: destroying the command then must not write into it
// (under the address sanitizer the old code fails here with a use after free).
TEST(FXMenuCommand, DestroyAfterTheOwnersTableWentLeavesItAlone) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Menu menu(screen);
    auto* table = new FXAccelTable;
    menu.owner->setAccelTable(table);
    auto* command = new FXMenuCommand(menu.pane, u"Quit\tCtrl+Q", nullptr, menu.target, 3);
    menu.pane->create();
    // Makes sure the shortcut really was bound. Otherwise destroy() would have nothing to remove
    // and the test would pass without trying anything.
    ASSERT_TRUE(table->hasAccel(command->getAccelKey()));
    // The order is the case under test: the owner forgets the table, the table is freed, and after
    // that the command is destroyed. The command has to ask the owner again at that point instead
    // of using a table it remembered at creation.
    menu.owner->setAccelTable(nullptr);
    delete table;
    menu.pane->destroy();
    EXPECT_EQ(command->getAccelTable(), nullptr);
}

TEST(FXMenuCommand, MarksSharedWhileCommandsAreCreatedAndCountedOnce) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Menu menu(screen);
    auto* first = new FXMenuCommand(menu.pane, u"One");
    auto* second = new FXMenuCommand(menu.pane, u"Two");
    // The count and the marks are static and shared by all commands of the process. Constructing a
    // command does not count, only creating it does, and starting from 0 relies on earlier tests
    // having taken their commands down.
    EXPECT_EQ(FXMenuCommand::createdCount(), 0);
    EXPECT_EQ(FXMenuCommand::checkMark(), nullptr);
    menu.pane->create();
    EXPECT_EQ(FXMenuCommand::createdCount(), 2);
    FXImage* check = FXMenuCommand::checkMark();
    ASSERT_NE(check, nullptr);
    ASSERT_NE(FXMenuCommand::radioMark(), nullptr);
    EXPECT_EQ(check->getWidth(), 16);
    EXPECT_EQ(check->getHeight(), 48);
    // Neither creating the command directly nor creating it again through its pane may count it a
    // second time, or the count would never fall back to 0 and the marks would stay for good.
    first->create();
    menu.pane->create();
    EXPECT_EQ(FXMenuCommand::createdCount(), 2);
    // Destroyed twice on purpose: the first call takes the count from 2 to 1, and the second finds
    // the command no longer created and changes nothing. If it counted again, the marks would go
    // while the other command still uses them.
    first->destroy();
    first->destroy();
    EXPECT_EQ(FXMenuCommand::createdCount(), 1);
    // The same pointer as before: the marks are neither freed nor made anew until the last created
    // command goes.
    EXPECT_EQ(FXMenuCommand::checkMark(), check);
    second->destroy();
    EXPECT_EQ(FXMenuCommand::createdCount(), 0);
    EXPECT_EQ(FXMenuCommand::checkMark(), nullptr);
    EXPECT_EQ(FXMenuCommand::radioMark(), nullptr);
}

TEST(FXMenuCommand, CheckAndRadioStateByMessages) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Menu menu(screen);
    // The pane is never created in this test, so the check and radio states can be set and read
    // before there is anything on the screen.
    auto* command = new FXMenuCommand(menu.pane, u"Wrap");
    int32_t value = 1;
    // ID_SETINTVALUE gets a pointer to the integer and reads the 1 from there. ID_SETVALUE below
    // gets the value in the argument itself, so nullptr there means 0 and clears the check.
    command->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &value);
    EXPECT_TRUE(command->isChecked());
    command->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETVALUE), nullptr);
    EXPECT_FALSE(command->isChecked());
    command->handle(nullptr, FXSEL(SEL_COMMAND, ID_CHECK), nullptr);
    // Preset to a value that a check state never has, so a handler that left the variable alone
    // would be noticed.
    value = 7;
    command->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 1);
    command->handle(nullptr, FXSEL(SEL_COMMAND, ID_RADIO_CHECK), nullptr);
    EXPECT_TRUE(command->isRadioChecked());
    command->handle(nullptr, FXSEL(SEL_COMMAND, ID_RADIO_UNCHECK), nullptr);
    EXPECT_FALSE(command->isRadioChecked());
}

// A target that disables the entry during the update pass that runs before the pane shows.
class Disabler : public FXObject {
    FXDECLARE(Disabler)
public:
    // The sender is the entry being updated. It is disabled by a message sent back to it, so the
    // target needs to know nothing of its class, and the 1 says the update was handled, which is
    // what the unhandled options of other entries look at.
    int32_t onUpdate(FXObject* sender, FXSelector, void*) {
        sender->handle(this, FXSEL(SEL_COMMAND, ID_DISABLE), nullptr);
        return 1;
    }
};
// Binds the handler to id 5 alone. The command in the test below has to be constructed with the
// same id, or its update would go unanswered.
const FXMapEntry DisablerMap[] = {FXMAPFUNC(SEL_UPDATE, 5, Disabler::onUpdate)};
FXIMPLEMENT(Disabler, FXObject, DisablerMap, ARRAYNUMBER(DisablerMap))

TEST(FXMenuPane, UpdatePassRunsBeforeThePaneShows) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    // Declared before the menu, so it is destroyed after it and the command's target pointer stays
    // valid for as long as the command exists.
    Disabler disabler;
    Menu menu(screen);
    auto* command = new FXMenuCommand(menu.pane, u"Cut", nullptr, &disabler, 5);
    // This entry and the next have no target, so nobody answers their update. Their options then
    // decide the outcome: the first is hidden, the second is disabled but stays visible.
    auto* orphan = new FXMenuCommand(menu.pane, u"Gone", nullptr, nullptr, 0, ENTRY_HIDE_UNHANDLED);
    auto* dimmed =
        new FXMenuCommand(menu.pane, u"Dim", nullptr, nullptr, 0, ENTRY_DISABLE_UNHANDLED);
    menu.pane->create();
    EXPECT_TRUE(command->isEnabled());
    // Called directly and without Settle(): the pass has to be finished when popup() returns, not
    // at some later turn of the event loop.
    menu.pane->popup(nullptr, 10, 10);
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(orphan->shown());
    EXPECT_FALSE(dimmed->isEnabled());
    EXPECT_TRUE(dimmed->shown());
}

// The separator rule: never at the top, never right under another separator, back when an entry
// before it shows again.
TEST(FXMenuSeparator, ShownOnlyAfterAShownEntry) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Menu menu(screen);
    // The order of construction is the order in the pane: separator, One, separator, separator,
    // Two, Three, separator. On the first post the top one has nothing before it and hides, the
    // next follows One and shows, its twin follows a separator and hides, and the last follows
    // Three and shows.
    auto* top = new FXMenuSeparator(menu.pane);
    auto* entry = new FXMenuCommand(menu.pane, u"One");
    auto* after = new FXMenuSeparator(menu.pane);
    auto* twice = new FXMenuSeparator(menu.pane);
    auto* last = new FXMenuCommand(menu.pane, u"Two");
    auto* hiddenBefore = new FXMenuCommand(menu.pane, u"Three");
    auto* behindHidden = new FXMenuSeparator(menu.pane);
    (void)last;
    menu.pane->create();
    menu.Post();
    EXPECT_FALSE(top->shown());
    EXPECT_TRUE(after->shown());
    EXPECT_FALSE(twice->shown());
    EXPECT_TRUE(behindHidden->shown());
    // The pane is taken down, the entries are changed and the pane is posted again, so that the
    // rule is worked out for the new set. With One, Two and Three hidden no separator has a shown
    // entry before it. Once One is back, the separator right after it returns.
    menu.pane->popdown();
    hiddenBefore->hide();
    last->hide();
    entry->hide();
    menu.Post();
    EXPECT_FALSE(after->shown());
    EXPECT_FALSE(behindHidden->shown());
    menu.pane->popdown();
    entry->show();
    menu.Post();
    EXPECT_TRUE(after->shown());
    EXPECT_EQ(after->getDefaultWidth(), 38);
    EXPECT_EQ(after->getDefaultHeight(), 2);
}

// A button of 40 x 20 at root (100, 60) over a pane of 100 x 50.
struct ButtonOverPane {
    // The y argument moves the holder, and the button with it, towards the top or bottom of the
    // screen for the cases at its edges.
    ButtonOverPane(AppOnScreen& screen, uint32_t options, int32_t y = 60) : screen(screen) {
        holder = screen.Child(100, y, 40, 20);
        pane = new FXMenuPane(holder);
        new FXMenuCommand(pane, u"Entry");
        button = new FXMenuButton(holder, u"Menu", nullptr, pane, options);
        // The target hears of everything and takes nothing.
        RecordingWindow* target = screen.Child(0, 180, 10, 10);
        target->answer = 0;
        button->setTarget(target);
        button->create();
        pane->create();
        // Relative to the holder, so the button lies at root (100, y).
        button->position(0, 0, 40, 20);
        // Set after create() and away from the pane's own default size, so the expected rectangles
        // can be written with round numbers: 100 for the width and, where the current height is
        // used, 50.
        pane->resize(100, 50);
        screen.Settle();
    }
    // The button refers to the pane, so it goes first.
    ~ButtonOverPane() {
        delete button;
        delete pane;
    }
    AppOnScreen& screen;
    RecordingWindow* holder;
    FXMenuPane* pane;
    FXMenuButton* button;
};

TEST(FXMenuButton, PopupRectangles) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    // The default height comes from the font and the entry, so it is measured on a throwaway
    // button and pane instead of being written down. The lambda's end destroys both before the
    // cases build their own.
    const int32_t dh = [&] {
        ButtonOverPane b(screen, 0);
        return b.pane->getDefaultHeight();
    }();
    // Downwards the pane starts at 60 + 20 = 80 and takes its default height; the other directions
    // use its current 50. Centred it starts at 100 + (40 - 100) / 2 = 70, with far edges meeting
    // at 100 + 40 - 100 = 40. Offsets point away from the button: up gives 60 - 50 - 2 = 8, left
    // 100 - 100 - 3 = -3. Only the downward case at the bottom flips, and its offset of 2 then
    // counts upwards; up at the top runs off the screen to 10 - 50 = -40.
    const struct {
        const char* name;
        uint32_t options;
        int32_t buttonY;
        int32_t offsetX;
        int32_t offsetY;
        int32_t x, y, w, h;
    } cases[] = {
        {"down", PULLDOWN_DOWN, 60, 0, 0, 100, 80, 100, dh},
        {"down, centred: 30 left", PULLDOWN_DOWN | PULLDOWN_ATTACH_CENTER, 60, 0, 0, 70, 80, 100,
         dh},
        {"down, far edges meet", PULLDOWN_DOWN | PULLDOWN_ATTACH_FAR, 60, 0, 0, 40, 80, 100, dh},
        {"down, as wide as the button", PULLDOWN_DOWN | PULLDOWN_ATTACH_BOTH, 60, 0, 0, 100, 80, 40,
         dh},
        {"down with offsets", PULLDOWN_DOWN, 60, 5, 3, 105, 83, 100, dh},
        {"down at the bottom flips above", PULLDOWN_DOWN, 190, 0, 2, 100, 190 - 2 - dh, 100, dh},
        {"up", PULLDOWN_UP, 60, 4, 2, 104, 8, 100, 50},
        {"up at the top stays", PULLDOWN_UP, 10, 0, 0, 100, -40, 100, 50},
        {"left", PULLDOWN_LEFT, 60, 3, 1, -3, 61, 100, 50},
        {"left, centred", PULLDOWN_LEFT | PULLDOWN_ATTACH_CENTER, 60, 0, 0, 0, 45, 100, 50},
        {"right", PULLDOWN_RIGHT, 60, 2, 0, 142, 60, 100, 50},
        {"right, far", PULLDOWN_RIGHT | PULLDOWN_ATTACH_FAR, 60, 0, 0, 140, 30, 100, 50},
        {"right, as high as the button", PULLDOWN_RIGHT | PULLDOWN_ATTACH_BOTH, 60, 0, 0, 140, 60,
         100, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOverPane b(screen, c.options, c.buttonY);
        b.button->setOffsetX(c.offsetX);
        b.button->setOffsetY(c.offsetY);
        int32_t x = 0;
        int32_t y = 0;
        int32_t w = 0;
        int32_t h = 0;
        // Works out the rectangle without posting anything, so a case leaves no pane on the screen
        // for the next one.
        b.button->popupRectangle(x, y, w, h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(FXMenuButton, DefaultSizes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    // The paddings passed below, 1 and 3 across, 2 and 4 down, add 4 to the width and 6 to the
    // height. The arrow takes 11 by 5 when it points up or down and 5 by 11 when it points
    // sideways, and ICON_BEFORE_TEXT adds a gap of 4. Without arrows just the padding is left, and
    // the themed button is 15 by 15 whatever the padding. The caption adds nothing in any row.
    const struct {
        uint32_t options;
        int32_t w;
        int32_t h;
    } cases[] = {
        {PULLDOWN_DOWN, 11 + 4, 5 + 6}, {PULLDOWN_UP, 11 + 4, 5 + 6},
        {PULLDOWN_LEFT, 5 + 4, 11 + 6}, {PULLDOWN_RIGHT | ICON_BEFORE_TEXT, 5 + 4 + 4, 11 + 6},
        {PULLDOWN_NOARROWS, 4, 6},      {PULLDOWN_THEMED, 15, 15},
    };
    RecordingWindow* holder = screen.Child(0, 0, 100, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // On the stack and never created: the default sizes do not need a button that is on the
        // screen. It has no pane either.
        FXMenuButton button(holder, u"Text", nullptr, nullptr, c.options, 0, 0, 0, 0, 1, 3, 2, 4);
        EXPECT_EQ(button.getDefaultWidth(), c.w);
        EXPECT_EQ(button.getDefaultHeight(), c.h);
    }
}

TEST(FXMenuButton, ReturnTwiceSpaceReleaseAndHotKey) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ButtonOverPane b(screen, 0);
    FXEvent ret = Key(SEL_KEY_PRESS, KEY_Return);
    EXPECT_EQ(b.button->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &ret), 1);
    EXPECT_TRUE(b.button->isPosted());
    EXPECT_TRUE(b.pane->shown());
    EXPECT_TRUE(b.button->grabbedKeyboard());
    // The target hears of the posting exactly once, as ID_POST with a null argument.
    EXPECT_EQ(CommandsOf(screen, b.button->getTarget()),
              (std::vector<std::pair<uint32_t, void*>>{{ID_POST, nullptr}}));
    // Keys go to the posted pane first; Return there has no active entry to fire.
    EXPECT_EQ(b.button->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &ret), 1);
    EXPECT_FALSE(b.button->isPosted());
    EXPECT_FALSE(b.pane->shown());
    EXPECT_FALSE(b.button->grabbedKeyboard());
    // The release of the space bar is answered with 1 on a button that is not posted, yet it must
    // not post it.
    FXEvent space = Key(SEL_KEY_RELEASE, KEY_space);
    EXPECT_EQ(b.button->handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &space), 1);
    EXPECT_FALSE(b.button->isPosted());
    // The hot key toggles: the first press posts, the second unposts, as Return did above.
    b.button->handle(nullptr, FXSEL(SEL_KEY_PRESS, ID_HOTKEY), &ret);
    EXPECT_TRUE(b.button->isPosted());
    b.button->handle(nullptr, FXSEL(SEL_KEY_PRESS, ID_HOTKEY), &ret);
    EXPECT_FALSE(b.button->isPosted());
}

TEST(FXMenuButton, PressPostsPressAgainUnpostsAndDragReleaseUnposts) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ButtonOverPane b(screen, 0);
    FXEvent press = Key(SEL_LEFT_BUTTON_PRESS, 1);
    press.win_x = 5;
    press.win_y = 5;
    b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    EXPECT_TRUE(b.button->isPosted());
    // The press clears the update flag, which keeps the update pass off the button while the mouse
    // button is down. The release sets it again.
    EXPECT_EQ(b.button->flags() & FLAG_UPDATE, 0u);
    FXEvent release = Key(SEL_LEFT_BUTTON_RELEASE, 1);
    // A release without movement leaves the pane posted, so a plain click opens the menu and
    // leaves it open for choosing.
    b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &release);
    EXPECT_TRUE(b.button->isPosted());
    EXPECT_NE(b.button->flags() & FLAG_UPDATE, 0u);
    b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    EXPECT_FALSE(b.button->isPosted());
    b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    EXPECT_TRUE(b.button->isPosted());
    // The moved flag marks the end of a drag. Here the release itself unposts, unlike the plain
    // click above.
    release.moved = true;
    b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &release);
    EXPECT_FALSE(b.button->isPosted());
    // A press outside the button unposts it.
    b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    FXEvent outside = press;
    // The button is 40 wide, so 60 lies to the right of it; win_y stays at 5, within its height.
    outside.win_x = 60;
    b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &outside);
    EXPECT_FALSE(b.button->isPosted());
    // A lost grab unposts.
    b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    b.button->handle(nullptr, FXSEL(SEL_UNGRABBED, 0), &press);
    EXPECT_FALSE(b.button->isPosted());
}

// While posted, the button holds the mouse grab with the pointer away from button and pane and
// lets it go over the pane, so the pane gets the pointer's events.
TEST(FXMenuButton, MouseGrabFollowsThePointerBetweenPaneAndElsewhere) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ButtonOverPane b(screen, 0);
    FXEvent ret = Key(SEL_KEY_PRESS, KEY_Return);
    b.button->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &ret);
    ASSERT_TRUE(b.pane->shown());
    FXEvent motion;
    motion.type = SEL_MOTION;
    // The first and last points lie off the button, which covers (100, 60) to (140, 80), and off
    // the pane below it. The middle one is taken from the pane's real position. Going out, in and
    // out again shows that the grab is taken back and not just given up once.
    const struct {
        int16_t x;
        int16_t y;
        bool grabbed;
    } path[] = {
        {300, 190, true},
        {static_cast<int16_t>(b.pane->getX() + 5), static_cast<int16_t>(b.pane->getY() + 3), false},
        {10, 10, true}};
    for (const auto& at : path) {
        motion.root_x = at.x;
        motion.root_y = at.y;
        EXPECT_EQ(b.button->handle(nullptr, FXSEL(SEL_MOTION, 0), &motion), 1);
        EXPECT_EQ(b.button->grabbed(), at.grabbed) << at.x << "," << at.y;
    }
    // Unposting ends the grab even though the pointer was last away from the pane. After that
    // motion is no longer the button's business and is answered with 0.
    b.button->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNPOST), nullptr);
    EXPECT_FALSE(b.button->grabbed());
    EXPECT_EQ(b.button->handle(nullptr, FXSEL(SEL_MOTION, 0), &motion), 0);
}

// A press on a disabled or hidden button does nothing, and no release follows to set the update
// flag again: the flag must stay so the update pass can enable the button later.
TEST(FXMenuButton, PressOnADisabledOrHiddenButtonKeepsTheUpdateFlag) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        ButtonOverPane b(screen, 0);
        if (hidden) {
            b.button->hide();
        } else {
            b.button->disable();
        }
        // The flag has to be set beforehand, or finding it set after the press would prove
        // nothing.
        ASSERT_NE(b.button->flags() & FLAG_UPDATE, 0u);
        FXEvent press = Key(SEL_LEFT_BUTTON_PRESS, 1);
        press.win_x = 5;
        press.win_y = 5;
        // The press is answered with 1 although it does nothing, while the release that follows is
        // answered with 0.
        EXPECT_EQ(b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press), 1);
        EXPECT_FALSE(b.button->isPosted());
        EXPECT_NE(b.button->flags() & FLAG_UPDATE, 0u);
        FXEvent release = Key(SEL_LEFT_BUTTON_RELEASE, 1);
        EXPECT_EQ(b.button->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &release), 0);
    }
}

// Three entries, the middle a cascade with its own pane of one command.
struct CascadeMenu {
    explicit CascadeMenu(AppOnScreen& screen) : menu(screen) {
        // The inner pane belongs to the same owner window as the outer one and not to the cascade,
        // which is merely given a pointer to it.
        sub = new FXMenuPane(menu.owner);
        subEntry = new FXMenuCommand(sub, u"Inner");
        first = new FXMenuCommand(menu.pane, u"First");
        cascade = new FXMenuCascade(menu.pane, u"More", nullptr, sub);
        sibling = new FXMenuCommand(menu.pane, u"Last");
        menu.pane->create();
        menu.Post();
    }
    // The outer pane is not deleted here, as the menu member's own destructor does that after this
    // body has run.
    ~CascadeMenu() { delete sub; }
    // Builds an enter event two pixels inside the window, with the point given both ways:
    // mapToRoot() turns x and y into root coordinates in place, and win_x and win_y stay relative
    // to the window. Tests that need a leave event change the type afterwards.
    FXEvent At(FXWindow* window) const {
        FXEvent event;
        event.type = SEL_ENTER;
        int16_t x = 2;
        int16_t y = 2;
        window->mapToRoot(x, y);
        event.root_x = x;
        event.root_y = y;
        event.win_x = 2;
        event.win_y = 2;
        return event;
    }
    Menu menu;
    FXMenuPane* sub;
    FXMenuCommand* subEntry;
    FXMenuCommand* first;
    FXMenuCascade* cascade;
    FXMenuCommand* sibling;
};

TEST(FXMenuCascade, OpensAfterTheMenuPauseOnlyWhileStillActive) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    CascadeMenu m(screen);
    FXEvent enter = m.At(m.cascade);
    m.cascade->handle(nullptr, FXSEL(SEL_ENTER, 0), &enter);
    EXPECT_TRUE(m.cascade->isActive());
    EXPECT_TRUE(m.cascade->timerPending());
    // The menu pause is 400 on the manual clock: nothing may open at 399, and one more step has to
    // open the pane. Settle() after each advance lets a timer that has become due be delivered
    // before the check.
    screen.clock.Advance(399);
    screen.Settle();
    EXPECT_FALSE(m.sub->shown());
    screen.clock.Advance(1);
    screen.Settle();
    EXPECT_TRUE(m.sub->shown());
    EXPECT_FALSE(m.cascade->timerPending());
    // The pane opens at the cascade's top right corner, one pixel up.
    int16_t x = static_cast<int16_t>(m.cascade->getWidth());
    int16_t y = -1;
    m.cascade->mapToRoot(x, y);
    EXPECT_EQ(m.sub->getX(), x);
    EXPECT_EQ(m.sub->getY(), y);
    // Leaving into its own pane keeps it; the sibling's enter closes it.
    FXEvent into = m.At(m.subEntry);
    into.type = SEL_LEAVE;
    int32_t cx = 0;
    int32_t cy = 0;
    // A leave event carries coordinates relative to the window being left, so the point inside the
    // inner entry is converted to the cascade's. It lies beyond the cascade's right edge, and the
    // cascade has to find out that its own pane is there before it decides to stay active.
    m.cascade->translateCoordinatesFrom(cx, cy, m.subEntry, 2, 2);
    into.win_x = static_cast<int16_t>(cx);
    into.win_y = static_cast<int16_t>(cy);
    m.cascade->handle(nullptr, FXSEL(SEL_LEAVE, 0), &into);
    EXPECT_TRUE(m.cascade->isActive());
    EXPECT_TRUE(m.sub->shown());
    FXEvent sibling = m.At(m.sibling);
    // No leave is sent to the cascade here. The sibling's enter alone has to deactivate it, take
    // its pane down and make the sibling active.
    m.sibling->handle(nullptr, FXSEL(SEL_ENTER, 0), &sibling);
    EXPECT_FALSE(m.cascade->isActive());
    EXPECT_FALSE(m.sub->shown());
    EXPECT_TRUE(m.sibling->isActive());
}

TEST(FXMenuCascade, LeftBeforeTheMenuPauseOpensNothing) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    CascadeMenu m(screen);
    FXEvent enter = m.At(m.cascade);
    m.cascade->handle(nullptr, FXSEL(SEL_ENTER, 0), &enter);
    // Half of the pause, so the timer is still pending when the pointer leaves.
    screen.clock.Advance(200);
    screen.Settle();
    FXEvent leave = enter;
    leave.type = SEL_LEAVE;
    // Thirty pixels left of the cascade, so the point is neither on it nor on a pane to its right.
    leave.win_x = -30;
    m.cascade->handle(nullptr, FXSEL(SEL_LEAVE, 0), &leave);
    EXPECT_FALSE(m.cascade->timerPending());
    EXPECT_FALSE(m.cascade->isActive());
    // Far beyond the 400 of the pause, so a timer that had survived the leave would have opened
    // the pane by now.
    screen.clock.Advance(1000);
    screen.Settle();
    EXPECT_FALSE(m.sub->shown());
}

TEST(FXMenuCascade, ReturnAndRightOpenWithTheFirstEntryActiveAndLeftCloses) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    CascadeMenu m(screen);
    // Each round ends with the pane closed, so Right is tried from the same state as Return. The
    // clock is never advanced: keys open the pane at once, without the menu pause.
    for (const uint32_t code : {KEY_Return, KEY_Right}) {
        SCOPED_TRACE(code);
        FXEvent key = Key(SEL_KEY_PRESS, code);
        EXPECT_EQ(m.cascade->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &key), 1);
        EXPECT_TRUE(m.sub->shown());
        EXPECT_TRUE(m.subEntry->isActive());
        FXEvent left = Key(SEL_KEY_PRESS, KEY_Left);
        // The inner entry is made inactive first, so Left is sent to the cascade with no active
        // entry left in the inner pane.
        m.subEntry->handle(nullptr, FXSEL(SEL_MENU_ITEM_DEACTIVATE, 0), nullptr);
        EXPECT_EQ(m.cascade->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &left), 1);
        EXPECT_FALSE(m.sub->shown());
    }
}

// The arrow is held once while any cascade is created: creating twice, or detaching and creating
// again, neither frees the arrow in use nor obtains a second one.
TEST(FXMenuCascade, ArrowCountedOnTheCreatedChangeOnly) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Menu menu(screen);
    auto* one = new FXMenuCascade(menu.pane, u"One");
    auto* two = new FXMenuCascade(menu.pane, u"Two");
    EXPECT_EQ(FXMenuCascade::createdCount(), 0);
    menu.pane->create();
    FXImage* arrow = FXMenuCascade::arrowImage();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(FXMenuCascade::createdCount(), 2);
    one->create();
    EXPECT_EQ(FXMenuCascade::createdCount(), 2);
    // Detaching forgets the font's device without freeing it (as a forked child would); the
    // test frees it, since the font is created again below.
    std::unique_ptr<GrFont> forgotten(one->getFont()->font());
    one->detach();
    // The count runs 2, then 1 after the detach, 0 after the other cascade is destroyed, 1 when
    // this one is created again and 0 at the end. Detaching has to count like destroying, or the
    // later create() would not be seen as a change.
    EXPECT_EQ(FXMenuCascade::createdCount(), 1);
    // The other cascade is still created, so the arrow has to be the very same image.
    EXPECT_EQ(FXMenuCascade::arrowImage(), arrow);
    two->destroy();
    EXPECT_EQ(FXMenuCascade::createdCount(), 0);
    one->create();
    EXPECT_EQ(FXMenuCascade::createdCount(), 1);
    ASSERT_NE(FXMenuCascade::arrowImage(), nullptr);
    one->destroy();
    EXPECT_EQ(FXMenuCascade::createdCount(), 0);
    EXPECT_EQ(FXMenuCascade::arrowImage(), nullptr);
}

// A bar of three titles (the middle one disabled) over panes of two commands each.
struct Bar {
    // The titles live in the bar inside the frame, while the panes belong to the window. The frame
    // has to be created, shown and laid out before events are sent, and Settle() delivers what
    // that caused.
    explicit Bar(AppOnScreen& screen) : screen(screen) {
        window = screen.Child(0, 0, 320, 200);
        window->setAccelTable(new FXAccelTable);
        frame = new FXPacker(window, 0);
        frame->position(0, 0, 320, 200);
        bar = new FXMenubar(frame);
        for (int i = 0; i < 3; ++i) {
            panes[i] = new FXMenuPane(window);
            entries[i] = new FXMenuCommand(panes[i], u"Entry");
            new FXMenuCommand(panes[i], u"Other");
            titles[i] = new FXMenuTitle(bar, i == 0 ? u"&File" : (i == 1 ? u"&Edit" : u"&View"),
                                        nullptr, panes[i], LAYOUT_SIDE_LEFT);
            titles[i]->position(10 + 50 * i, 0, 40, 18);
        }
        bar->position(0, 0, 320, 20);
        frame->create();
        frame->show();
        bar->show();
        frame->layout();
        screen.Settle();
        EXPECT_TRUE(bar->isEnabled());
    }
    ~Bar() {
        // Deletes the frame with the bar and titles first, as the titles point to the panes. The
        // panes are children of the window, so they have to be deleted one by one.
        delete frame;
        for (FXMenuPane* pane : panes) {
            delete pane;
        }
        delete window->getAccelTable();
        window->setAccelTable(nullptr);
    }
    // Sends the key straight to one window with id 0 and settles before returning, so that the
    // state checked next includes the messages that followed from it. The result is the handler's
    // own answer.
    int32_t KeyTo(FXWindow* to, uint32_t type, uint32_t code, uint32_t state = 0) {
        FXEvent event = Key(type, code, state);
        const int32_t r = to->handle(nullptr, FXSEL(type, 0), &event);
        screen.Settle();
        return r;
    }
    // A title is active in both states, and its pane tells them apart: down means highlighted,
    // shown means open. An idle title is neither.
    bool Highlighted(int i) const { return titles[i]->isActive() && !panes[i]->shown(); }
    bool Open(int i) const { return titles[i]->isActive() && panes[i]->shown(); }
    AppOnScreen& screen;
    RecordingWindow* window;
    FXPacker* frame;
    FXMenubar* bar;
    FXMenuPane* panes[3];
    FXMenuCommand* entries[3];
    FXMenuTitle* titles[3];
};

TEST(FXMenubar, AltAndF10BetweenIdleAndHighlightedReturnOpensEscapeBack) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Bar b(screen);
    // An Alt release that ended a chord (no 0x800) does nothing.
    FXEvent chord = Key(SEL_KEY_RELEASE, KEY_Alt_L, 0x8);
    EXPECT_EQ(b.bar->handle(nullptr, FXSEL(SEL_KEY_RELEASE, ID_HOTKEY), &chord), 0);
    EXPECT_EQ(b.bar->getActiveTitle(), nullptr);
    // The bar takes the hot key on release, and for Alt it looks at the state as well as the code:
    // 0x800 marks a release that did not end a chord.
    FXEvent alt = Key(SEL_KEY_RELEASE, KEY_Alt_L, 0x800);
    EXPECT_EQ(b.bar->handle(nullptr, FXSEL(SEL_KEY_RELEASE, ID_HOTKEY), &alt), 1);
    EXPECT_EQ(b.bar->getActiveTitle(), b.titles[0]);
    EXPECT_TRUE(b.Highlighted(0));
    EXPECT_TRUE(b.titles[0]->grabbedKeyboard());
    // Return opens the first menu with its first entry active.
    EXPECT_EQ(b.KeyTo(b.titles[0], SEL_KEY_RELEASE, KEY_Return), 1);
    EXPECT_TRUE(b.Open(0));
    EXPECT_TRUE(b.entries[0]->isActive());
    // Escape closes the pane and keeps the title highlighted.
    b.KeyTo(b.titles[0], SEL_KEY_PRESS, KEY_Escape);
    EXPECT_EQ(b.KeyTo(b.titles[0], SEL_KEY_RELEASE, KEY_Escape), 1);
    EXPECT_TRUE(b.Highlighted(0));
    // Highlighted means holding the keyboard: the next Return reaches the title.
    EXPECT_TRUE(b.titles[0]->grabbedKeyboard());
    // Alt again: back to idle.
    b.bar->handle(nullptr, FXSEL(SEL_KEY_RELEASE, ID_HOTKEY), &alt);
    EXPECT_EQ(b.bar->getActiveTitle(), nullptr);
    EXPECT_FALSE(b.titles[0]->isActive());
    // F10 highlights, and F10 on an open menu closes everything.
    FXEvent f10 = Key(SEL_KEY_RELEASE, KEY_F10);
    b.bar->handle(nullptr, FXSEL(SEL_KEY_RELEASE, ID_HOTKEY), &f10);
    EXPECT_TRUE(b.Highlighted(0));
    b.KeyTo(b.titles[0], SEL_KEY_RELEASE, KEY_Return);
    EXPECT_TRUE(b.Open(0));
    // Sent to the title this time and not to the bar, because the title holds the keyboard while
    // its menu is open.
    b.KeyTo(b.titles[0], SEL_KEY_RELEASE, KEY_F10);
    EXPECT_FALSE(b.titles[0]->isActive());
    EXPECT_FALSE(b.panes[0]->shown());
    EXPECT_EQ(b.bar->getActiveTitle(), nullptr);
}

TEST(FXMenubar, LeftAndRightSkipTheDisabledTitleAndKeepTheState) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Bar b(screen);
    // Leaves titles 0 and 2 as the ones the arrow keys can stop at.
    b.titles[1]->disable();
    FXEvent alt = Key(SEL_KEY_RELEASE, KEY_Alt_L, 0x800);
    b.bar->handle(nullptr, FXSEL(SEL_KEY_RELEASE, ID_HOTKEY), &alt);
    ASSERT_TRUE(b.Highlighted(0));
    // From title 0 the next enabled one is 2. The highlighted state goes along: the old title
    // becomes inactive and no pane opens.
    EXPECT_EQ(b.KeyTo(b.titles[0], SEL_KEY_PRESS, KEY_Right), 1);
    EXPECT_TRUE(b.Highlighted(2));
    EXPECT_FALSE(b.titles[0]->isActive());
    EXPECT_EQ(b.bar->getActiveTitle(), b.titles[2]);
    b.KeyTo(b.titles[2], SEL_KEY_RELEASE, KEY_Return);
    EXPECT_TRUE(b.Open(2));
    // Right with a menu open wraps to the first title and moves the menu there.
    EXPECT_EQ(b.KeyTo(b.titles[2], SEL_KEY_PRESS, KEY_Right), 1);
    EXPECT_TRUE(b.Open(0));
    EXPECT_FALSE(b.panes[2]->shown());
    EXPECT_TRUE(b.entries[0]->isActive());
    // A disabled title still passes Left on.
    EXPECT_EQ(b.KeyTo(b.titles[1], SEL_KEY_PRESS, KEY_Left), 1);
}

TEST(FXMenubar, PointerAlongTheTitlesSwitchesAnOpenMenuAndOnlyHighlightsOtherwise) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Bar b(screen);
    FXEvent enter;
    enter.type = SEL_ENTER;
    // No menu open: entering a title does not make it active without the keyboard.
    b.titles[0]->handle(nullptr, FXSEL(SEL_ENTER, 0), &enter);
    EXPECT_FALSE(b.panes[0]->shown());
    // A click opens the menu; the pointer on the next title moves it there.
    FXEvent press = Key(SEL_LEFT_BUTTON_PRESS, 1);
    b.titles[0]->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    EXPECT_TRUE(b.Open(0));
    EXPECT_EQ(b.bar->getActiveTitle(), b.titles[0]);
    // With a menu open, entering is enough: title 2 takes over without a click and title 0 closes.
    b.titles[2]->handle(nullptr, FXSEL(SEL_ENTER, 0), &enter);
    EXPECT_TRUE(b.Open(2));
    EXPECT_FALSE(b.panes[0]->shown());
    EXPECT_FALSE(b.titles[0]->isActive());
    // A second click on the title closes everything.
    b.titles[2]->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    EXPECT_FALSE(b.panes[2]->shown());
    EXPECT_FALSE(b.titles[2]->isActive());
    EXPECT_EQ(b.bar->getActiveTitle(), nullptr);
}

TEST(FXMenubar, ClickOutsideClosesAndTheClickedWindowIsEnteredThenPressed) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Bar b(screen);
    // Covers (200, 150) to (300, 190), so the click at (250, 170) below lands in it, well away
    // from the titles and the open pane.
    RecordingWindow* other = screen.Child(200, 150, 100, 40);
    FXEvent press = Key(SEL_LEFT_BUTTON_PRESS, 1);
    b.titles[0]->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
    ASSERT_TRUE(b.Open(0));
    screen.log.clear();
    FXEvent outside = Key(SEL_LEFT_BUTTON_PRESS, 1);
    // Window and root coordinates are equal because the bar starts at the root's origin.
    outside.root_x = 250;
    outside.root_y = 170;
    outside.win_x = 250;
    outside.win_y = 170;
    // The click goes to the bar, which has to close the menu and then hand the press on to the
    // window under the pointer.
    b.bar->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &outside);
    EXPECT_FALSE(b.panes[0]->shown());
    EXPECT_FALSE(b.titles[0]->isActive());
    std::vector<uint32_t> types;
    for (const Received& r : screen.log) {
        // Update messages can arrive at any point in between and would upset the order, so they
        // are left out.
        if (r.window == other && r.type != SEL_UPDATE) {
            types.push_back(r.type);
        }
    }
    // More messages may follow, so the size is only bounded from below. The first two have to be
    // the enter and then the press, since a window expects the pointer to be in it before it is
    // pressed.
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], SEL_ENTER);
    EXPECT_EQ(types[1], SEL_LEFT_BUTTON_PRESS);
}

}  // namespace CORVALEN_UNIT
}  // namespace
