// The shell window's commands and records: the entries it builds for command items, its menu
// panes and their registration with the shell browser, the standard entries, the category
// records, what a double click or a rename in the category view does, and a rename started
// through the window (the category view's editor on the current item, closed by Return or
// Escape).
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/explorer/fxq_explorer_bar.h"
#include "widgetlib/explorer/fxq_explorer_button.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list_edit_filed.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/fxq_shell_category_view.h"
#include "widgetlib/shell/testing/test_shell_window.h"

namespace {
namespace CORVALEN_UNIT {

using ShellTesting::TestShellWindow;
using WidgetlibTesting::Narrow;

// Builds an item whose title repeats its verb and whose number, icons, help and description stay
// at their defaults. Tests that need a number or an icon set it on the returned copy.
FXQCommandItem Item(const std::string& verb, uint32_t flags = 0) {
    FXQCommandItem item;
    item.verb = verb;
    item.title = FXString(verb.c_str(), "");
    item.flags = flags;
    return item;
}

// Gives each test a fresh window on its own small screen. The destructor body runs before the
// members are destroyed, so the window goes while the application inside screen is still alive;
// holding the window by value above screen would turn that order round.
struct CommandsTest : ::testing::Test {
    // The screen is initialised before the body runs, so screen.app is ready when the window takes
    // its address.
    CommandsTest() : screen(Platform::FramebufferMode::Standard(32, 320, 240)) {
        window = new TestShellWindow(&screen.app);
    }
    ~CommandsTest() override { delete window; }

    int NumChildren(FXWindow* parent) {
        int count = 0;
        for (FXWindow* child = parent->getFirst(); child; child = child->getNext()) {
            ++count;
        }
        return count;
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    TestShellWindow* window;
};

TEST_F(CommandsTest, MenuCommandsAndSeparators) {
    FXMenuPane* pane = window->newMenuPane(window);
    // No separator in a pane without entries.
    EXPECT_EQ(window->makeMenuCommand(pane, Item("")), nullptr);
    EXPECT_EQ(pane->getFirst(), nullptr);
    // The flags add up in the top option bits: a plain entry has 0x04000000, COMMAND_DEFAULT adds
    // 0x10000000 and COMMAND_AUTOHIDE adds 0x20000000, which makes 0x34000000 for both.
    // COMMAND_NO_BROWSER leaves the options alone and only takes self-updating away.
    const struct {
        uint32_t flags;
        uint32_t options;
        bool selfUpdate;
    } cases[] = {
        {0, 0x04000000, true},
        {COMMAND_DEFAULT | COMMAND_AUTOHIDE, 0x34000000, true},
        {COMMAND_DEFAULT, 0x14000000, true},
        {COMMAND_NO_BROWSER, 0x04000000, false},
    };
    // All four commands go into the same pane and stay there. The separator check further down
    // relies on that, since it needs a pane that already has entries.
    for (const auto& c : cases) {
        FXQCommandItem item = Item("clone_bootable", c.flags);
        item.help = FXString(u"Copies the disk");
        auto* command = dynamic_cast<FXMenuCommand*>(window->makeMenuCommand(pane, item));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->getParent(), pane);
        // The mask keeps only the top six bits, so other option bits may change without breaking
        // the table.
        EXPECT_EQ(command->getOptions() & 0xFC000000u, c.options) << c.flags;
        EXPECT_EQ((command->flags() & FLAG_SELF_UPDATE) != 0, c.selfUpdate) << c.flags;
        EXPECT_EQ(command->isDefault(), (c.flags & COMMAND_DEFAULT) != 0);
        EXPECT_EQ(command->getTarget(), &window->commands);
        // Commands share one target, so the selector has to carry the verb's id for the target to
        // tell them apart.
        EXPECT_EQ(static_cast<int32_t>(command->getSelector()), window->verbId("clone_bootable"));
        EXPECT_EQ(Narrow(command->getHelpText()), "Copies the disk");
    }
    // A verb with a fixed target updates through it, not by itself.
    auto* bound = dynamic_cast<FXMenuCommand*>(window->makeMenuCommand(pane, Item("exit")));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->flags() & FLAG_SELF_UPDATE, 0u);
    // With entries there, a separator; through a cascade into its pane.
    EXPECT_NE(dynamic_cast<FXMenuSeparator*>(window->makeMenuCommand(pane, Item(""))), nullptr);
    FXWindow* cascade = window->makeMenuCascade(pane, Item("more"));
    ASSERT_NE(dynamic_cast<FXMenuCascade*>(cascade), nullptr);
    // Comparing with the whole mask demands both bits, 0x04000000 and 0x02000000; a test for
    // non-zero would pass with just one of them.
    EXPECT_EQ(cascade->getOptions() & 0x6000000u, 0x6000000u);
    FXMenuPane* sub = FXQShellWindow::menuParentPane(cascade);
    ASSERT_NE(sub, nullptr);
    // The outer pane has entries by now but the cascade's own pane has none, so the null shows
    // that the rule is applied to the pane behind the cascade and not to the one the cascade sits
    // in.
    EXPECT_EQ(window->makeMenuCommand(cascade, Item("")), nullptr);
    EXPECT_EQ(window->makeMenuCommand(cascade, Item("inner"))->getParent(), sub);
    // Nothing for a parent that is no menu.
    EXPECT_EQ(window->makeMenuCommand(window, Item("clone_bootable")), nullptr);
}

TEST_F(CommandsTest, ToolbarButtonsAndTaskbarCommands) {
    auto* bar = new FXHorizontalFrame(window, 0);
    // The bar is still empty here, yet it gets its separator: unlike a menu pane, a toolbar
    // accepts one as its first child.
    auto* separator = dynamic_cast<FXVerticalSeparator*>(window->makeToolbarButton(bar, Item("")));
    ASSERT_NE(separator, nullptr);
    // Both bits of 0x20800 must be set, hence the comparison with the mask itself.
    EXPECT_EQ(separator->getOptions() & 0x20800u, 0x20800u);
    EXPECT_EQ(separator->getPadLeft(), 2);
    EXPECT_EQ(separator->getPadBottom(), 1);
    // Each flag changes one thing. Autohide turns 0x02202000 into 0x03202000, while the text and
    // no-browser flags leave the options as they are and show up in the button's text style
    // instead.
    const struct {
        uint32_t flags;
        uint32_t options;
        uint32_t style;
    } cases[] = {
        {0, 0x02202000, 0},
        {COMMAND_AUTOHIDE, 0x03202000, 0},
        {COMMAND_TEXT_ALWAYS, 0x02202000, EXPLORERBUTTON_ALWAYS_TEXT},
        {COMMAND_NO_BROWSER, 0x02202000, EXPLORERBUTTON_NO_UPDATE},
    };
    for (const auto& c : cases) {
        FXQCommandItem item = Item("clone_bootable", c.flags);
        item.description = FXString(u"tip");
        auto* button = dynamic_cast<FXQExplorerButton*>(window->makeToolbarButton(bar, item));
        ASSERT_NE(button, nullptr);
        // The button keeps the layout and frame bits of its options; autohide adds 0x01000000.
        EXPECT_EQ(button->getOptions() & 0x03002000u, c.options & 0x03002000u) << c.flags;
        // Only the two style bits under test are compared, so a plain button must have neither and
        // each flag must set its own without the other.
        EXPECT_EQ(button->getTextStyle() & (EXPLORERBUTTON_ALWAYS_TEXT | EXPLORERBUTTON_NO_UPDATE),
                  c.style)
            << c.flags;
        EXPECT_EQ(button->getPadLeft(), 6);
        EXPECT_EQ(button->getPadBottom(), 6);
        EXPECT_EQ(Narrow(button->getTipText()), "tip");
    }
    auto* group = new FXHorizontalFrame(window, 0);
    // A taskbar group never gets a separator from such an item, and the check on getFirst makes
    // sure that no stray child is left behind by the refusal.
    EXPECT_EQ(window->makeTaskbarCommand(group, Item("")), nullptr);
    EXPECT_EQ(group->getFirst(), nullptr);
    auto* command =
        dynamic_cast<FXQExplorerBarCommand*>(window->makeTaskbarCommand(group, Item("start")));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(static_cast<int32_t>(command->getSelector()), window->verbId("start"));
    EXPECT_EQ(window->makeToolbarButton(nullptr, Item("start")), nullptr);
}

// Every pane the window makes is a view of the shell browser and listed; a pane that goes is
// unregistered and unlisted first, with the panes of its cascades.
TEST_F(CommandsTest, PanesLeaveTheBrowserBeforeTheyGo) {
    FXQShellBrowser* browser = window->getShellBrowser();
    // Registration with the browser and the window's own list are kept apart, so each gets its own
    // lookup; a pane dropped from just one of them would leave a stale pointer in the other.
    const auto registered = [&](FXMenuPane* pane) { return browser->getViews().count(pane) != 0; };
    const auto listed = [&](FXMenuPane* pane) {
        const auto& panes = window->getMenuPanes();
        return std::find(panes.begin(), panes.end(), pane) != panes.end();
    };
    FXMenuPane* first = window->resetDefaultPopup();
    EXPECT_TRUE(registered(first));
    EXPECT_TRUE(listed(first));
    EXPECT_NE(first->flags() & FLAG_SELF_UPDATE, 0u);
    FXWindow* cascade = window->makeMenuCascade(first, Item("more"));
    FXMenuPane* sub = FXQShellWindow::menuParentPane(cascade);
    EXPECT_TRUE(registered(sub));
    // Making the new default popup destroys the old one together with the pane of its cascade.
    // From here on first and sub must not be used, so the checks count views and compare whole
    // lists: two panes went and one came, which leaves one.
    FXMenuPane* second = window->resetDefaultPopup();
    EXPECT_EQ(window->getDefaultPopup(), second);
    EXPECT_EQ(browser->getViews().size(), 1u);
    EXPECT_EQ(window->getMenuPanes(), std::vector<FXMenuPane*>{second});

    FXMenuPane* clone = window->newPopupForVerb("clone");
    EXPECT_EQ(window->popupFor("clone"), clone);
    // A second popup for the same verb replaces the first, so clone is a dead pointer after this
    // line and only again may be compared.
    FXMenuPane* again = window->newPopupForVerb("clone");
    EXPECT_EQ(window->popupFor("clone"), again);
    // A verb without a popup of its own falls back to the default popup.
    EXPECT_EQ(window->popupFor("other"), second);
    // The two views left are the default popup and the newer popup for the verb. A third would
    // mean that the replaced pane was still registered.
    EXPECT_EQ(browser->getViews().size(), 2u);
    EXPECT_EQ(window->getMenuPanes(), (std::vector<FXMenuPane*>{second, again}));
    // Notifying the views reaches only live panes.
    browser->notifyViews(SEL_CHANGED, nullptr);
}

TEST_F(CommandsTest, StandardEntries) {
    FXMenuPane* pane = window->resetDefaultPopup();
    // The rows run in order on one pane, so viewPane is the state built up so far and not the
    // effect of one row: the pane becomes the view menu's pane at "iconview", which adds no entry,
    // and is still that at "vad:toolbar". Of these texts only the last one makes a cascade.
    const struct {
        const char* text;
        bool cascade;
        bool viewPane;
    } cases[] = {
        {"toolbar", false, false}, {"zml:toolbar", false, false}, {"", false, false},
        {"iconview", false, true}, {"vad:toolbar", true, true},
    };
    for (const auto& c : cases) {
        FXWindow* made = window->addStandardItemByName(pane, c.text);
        EXPECT_EQ(made != nullptr, c.cascade) << c.text;
        EXPECT_EQ(window->getViewMenuPane() == pane, c.viewPane) << c.text;
    }
    // The rows that answered null must not have left a child either, so the cascade is both the
    // first and the last one in the pane.
    auto* cascade = dynamic_cast<FXMenuCascade*>(pane->getFirst());
    ASSERT_NE(cascade, nullptr);
    EXPECT_EQ(cascade->getNext(), nullptr);
    EXPECT_EQ(cascade->getMenu(), window->getToolbarsPane());
    EXPECT_EQ(Narrow(cascade->getText()), "Toolbars");
    // Number 2 makes no entry, while number 0, used below, makes the toolbars cascade.
    EXPECT_EQ(window->addStandardItem(pane, 2), nullptr);
    // A second cascade opens the same pane; neither owns it, the window does.
    FXMenuPane* other = window->newMenuPane(window);
    auto* second = dynamic_cast<FXMenuCascade*>(window->addStandardItem(other, 0));
    ASSERT_NE(second, nullptr);
    FXMenuPane* toolbars = window->getToolbarsPane();
    EXPECT_EQ(second->getMenu(), toolbars);
    EXPECT_EQ(second->getOptions() & ENTRY_OWNS_PANE, 0u);
    EXPECT_EQ(cascade->getOptions() & ENTRY_OWNS_PANE, 0u);
    // Dropping the default popup with the first cascade leaves the pane the second one opens.
    (void)window->resetDefaultPopup();
    // The first cascade died with the default popup, so only second may be used now. Had the first
    // owned the pane, second would be pointing at freed memory.
    EXPECT_EQ(window->getToolbarsPane(), toolbars);
    EXPECT_EQ(second->getMenu(), toolbars);
    // The view menu's pane was the popup that has just gone, so the window has to forget it as
    // well.
    EXPECT_EQ(window->getViewMenuPane(), nullptr);
    (void)new FXMenuCommand(toolbars, FXString("entry", nullptr));
    // The second cascade goes with this pane, still without taking the toolbars pane along; the
    // window deletes that one later, when the fixture ends, and by then it holds an entry.
    delete other;
}

TEST_F(CommandsTest, RecordsAreReplacedByNameAndNumber) {
    // Creating a record fills in its attributes; addCategoryRecord is what puts it into the
    // window's list. The number is stored as text, which is why "3" is compared below.
    FXQCategoryRecord* first = window->createCategoryRecord("clone", 3);
    EXPECT_EQ(Narrow(FXQShellWindow::getCategoryAttribute(first, "verb", FXString())), "clone");
    EXPECT_EQ(Narrow(FXQShellWindow::getCategoryAttribute(first, "id", FXString())), "3");
    // Null is not a failure here: without a group there is no view item to answer, but the record
    // is kept. Adding the same pointer again must neither list it twice nor drop it as its own
    // predecessor, since it is still used below.
    EXPECT_EQ(window->addCategoryRecord(nullptr, first), nullptr);
    EXPECT_EQ(window->addCategoryRecord(nullptr, first), nullptr);
    EXPECT_EQ(window->getCategoryRecords().size(), 1u);
    // The first record became the shell browser's current and selected item.
    EXPECT_EQ(window->currentCategoryRecord(), first);
    // The name and number equal those of the first record, so adding this one takes its place.
    // first is not touched after that.
    FXQCategoryRecord* second = window->createCategoryRecord("clone", 3);
    FXQShellWindow::setCategoryAttribute(second, "title", "Clone again");
    (void)window->addCategoryRecord(nullptr, second);
    EXPECT_EQ(window->getCategoryRecords().size(), 1u);
    EXPECT_EQ(window->findCategoryRecord("clone", 3), second);
    EXPECT_EQ(Narrow(window->getCategoryTitle("clone", 3)), "Clone again");
    // Both name and number have to match. Number 4 has no record, so the getters fall back to
    // "Untitled", an empty help text and null icons.
    EXPECT_EQ(Narrow(window->getCategoryTitle("clone", 4)), "Untitled");
    EXPECT_EQ(Narrow(window->getCategoryHelp("clone", 4)), "");
    EXPECT_EQ(window->getCategoryIcon("clone", 4, 0), nullptr);
    EXPECT_EQ(window->getCategoryOverlayIcon("clone", 4, 0), nullptr);
    EXPECT_EQ(window->getMaxCategory(), 3u);
    // A record without a name is refused before its number counts, so the maximum stays at 3
    // instead of rising to 9.
    EXPECT_EQ(window->addNamedCategoryRecord(nullptr, window->createCategoryRecord("", 9)),
              nullptr);
    EXPECT_EQ(window->getMaxCategory(), 3u);
    // A title alone is enough to find a record, and so is a verb alone in the next check; a verb
    // that no record has still finds nothing.
    EXPECT_EQ(window->findCategoryRecordBy("", "title", FXString(u"Clone again")), second);
    EXPECT_EQ(window->findCategoryRecordBy("clone", "", FXString()), second);
    EXPECT_EQ(window->findCategoryRecordBy("add", "", FXString()), nullptr);
    EXPECT_EQ(window->findCategoryRecordBy("", "nosuch", FXString()), second);
    window->removeCategory(second);
    EXPECT_TRUE(window->getCategoryRecords().empty());
    EXPECT_EQ(window->getCachedIcon(FXString()), nullptr);
    EXPECT_EQ(window->getCachedIcon(FXString(u"nosuch_16.png")), nullptr);
}

TEST_F(CommandsTest, ViewModesToStyles) {
    // The index is the mode and the value its style, so mode 2 gives 3. Modes 5 and 6 both give 0.
    const uint32_t styles[] = {6, 5, 3, 1, 2, 0, 0};
    for (uint32_t mode = 0; mode < 7; ++mode) {
        EXPECT_EQ(FXQShellWindow::viewModeStyle(mode), styles[mode]) << mode;
    }
}

// Adds a group with two numbered entries. The base constructor has already run, so the window
// exists when this one fills it.
struct CategoryCommandsTest : CommandsTest {
    CategoryCommandsTest() {
        FXQShellCategoryGroup* group = window->addCategoryGroup("tasks", FXString(u"Tasks"), 0);
        FXQCommandItem clone = Item("clone");
        clone.number = 3;
        clone.iconNames[0] = "clone_16.png";
        cloneItem = window->addCategoryFromItem(group, clone);
        FXQCommandItem home = Item("home");
        home.number = 4;
        homeItem = window->addCategoryFromItem(group, home);
    }
    // The tests look records up through these pointers; the fixture never deletes them.
    FXQBrowserViewItem* cloneItem;
    FXQBrowserViewItem* homeItem;
};

TEST_F(CategoryCommandsTest, ItemsBecomeRecordsOfTheirGroup) {
    ASSERT_NE(cloneItem, nullptr);
    // The view item leads back to its record, and the record carries what the command item was
    // given: the group's name and the first icon name, stored as the small icon.
    FXQCategoryRecord* clone = window->categoryRecordOf(cloneItem);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Narrow(FXQShellWindow::getCategoryAttribute(clone, "group", FXString())), "tasks");
    EXPECT_EQ(Narrow(FXQShellWindow::getCategoryAttribute(clone, "icon_small", FXString())),
              "clone_16.png");
    EXPECT_EQ(window->addCategoryFromItem(nullptr, Item("")), nullptr);
    std::set<FXQCategoryRecord*> records;
    // Walking the group must reach the records of both items the fixture added. A set is used, so
    // a record found twice would count once.
    EXPECT_TRUE(window->collectCategoryRecords(cloneItem->getGroup(), records));
    EXPECT_EQ(records.size(), 2u);
    // Adding the record again answers its item.
    EXPECT_EQ(window->addCategoryRecord(cloneItem->getGroup(), clone), cloneItem);
}

TEST_F(CategoryCommandsTest, DoubleClickRunsThePopupsDefaultCommand) {
    FXMenuPane* pane = window->newPopupForVerb("clone");
    (void)window->makeMenuCommand(pane, Item("clone_props"));
    // The default entry comes second on purpose of the check: if the double click simply took the
    // first entry, clone_props would run instead.
    FXWindow* open = window->makeMenuCommand(pane, Item("clone_open", COMMAND_DEFAULT));
    // The command target answers 7, a value that differs from the 1 of the cases where nothing
    // runs, so the result shows whether the command's own answer came back.
    window->commands.answer = 7;
    // These are fresh items with the same verb and number as the entries, not the entries
    // themselves, so the popup has to be found by what the item says and not by its address.
    const FXQShellBrowserItem clone("clone", 3);
    const FXQShellBrowserItem home("home", 4);
    const auto doubleClick = [&](const FXQBrowserItem* item) {
        return window->handle(window->getCategoryView(),
                              FXSEL(SEL_DOUBLE_CLICKED, FXQShellWindow::ID_CATEGORY_VIEW),
                              const_cast<FXQBrowserItem*>(item));
    };
    EXPECT_EQ(doubleClick(&clone), 7);
    ASSERT_EQ(window->commands.seen.size(), 1u);
    EXPECT_EQ(window->commands.seen[0].first, "33 " + std::to_string(window->verbId("clone_open")));
    // The sender is the menu command itself, just as if the user had chosen it from the popup.
    EXPECT_EQ(window->commands.seen[0].second, open);
    // No default command, no item, or a disabled default command: nothing runs, 1.
    window->commands.seen.clear();
    EXPECT_EQ(doubleClick(&home), 1);
    EXPECT_EQ(doubleClick(nullptr), 1);
    // The entry is still the popup's default; being disabled is enough to stop it.
    open->disable();
    EXPECT_EQ(doubleClick(&clone), 1);
    EXPECT_TRUE(window->commands.seen.empty());
}

TEST_F(CategoryCommandsTest, ARenamedEntryRenamesItsContentItem) {
    window->useContentBrowser();
    const int disk = window->content->add(0, false);
    // Ties the entry with this verb and number to the content item just added. The other entry
    // stays unbound, which the last case needs.
    window->bind("clone", 3, disk);
    const auto changed = [&](FXQBrowserViewItem* item) {
        return window->handle(window->getCategoryView(),
                              FXSEL(SEL_CHANGED, FXQShellWindow::ID_CATEGORY_VIEW), item);
    };
    const std::string title = Narrow(dynamic_cast<FXQIconItem*>(cloneItem)->getText(0));
    // The handler answers 1 when the rename stands. What reaches the content browser is the bound
    // index, a space and the entry's current text.
    EXPECT_EQ(changed(cloneItem), 1);
    EXPECT_EQ(window->renames, std::vector<std::string>{std::to_string(disk) + " " + title});
    window->acceptRenames = false;
    // A refusal answers 0, yet it is recorded, because the content browser was asked. The unbound
    // entry answers 1 without asking, so the count ends at two and not three.
    EXPECT_EQ(changed(cloneItem), 0);
    EXPECT_EQ(changed(homeItem), 1);
    EXPECT_EQ(window->renames.size(), 2u);
}

// A rename through the window, on a created window whose category view is on the screen: the
// view's editor opens on the shell browser's current item; Return hands the new text to the
// window's rename handler (kept when the content browser takes it, the old text back when it
// refuses); Escape leaves the text.
TEST(ShellWindowRename, TheCurrentItemIsRenamedThroughTheCategoryView) {
    constexpr uint32_t kReturn = 0xFF0D;
    constexpr uint32_t kEscape = 0xFF1B;
    WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(32, 320, 240));
    // Declared after the screen and before the window is made. Locals are destroyed in reverse
    // order, so the window has to be deleted by hand at the end, before this client and the screen
    // go.
    MdiTesting::ScopedRootMdiClient mdi(screen.root, 320, 240);
    auto* window =
        new TestShellWindow(&screen.app, DECOR_MASK | FXQShellWindow::SHELL_MAIN_FRAME, 300, 200);
    FXQShellCategoryGroup* group = window->addCategoryGroup("tasks", FXString(u"Tasks"), 0);
    FXQCommandItem clone = Item("clone");
    clone.number = 3;
    auto* item = dynamic_cast<FXQIconItem*>(window->addCategoryFromItem(group, clone));
    ASSERT_NE(item, nullptr);
    window->useContentBrowser();
    const int disk = window->content->add(0, false);
    window->bind("clone", 3, disk);
    window->create();
    window->show();
    // Repeats update passes until one reports nothing left to do, then lets the screen catch up,
    // three times over. The inner loop has no limit, so an updater that always asks for another
    // pass would hang the test here.
    const auto settle = [&] {
        for (int round = 0; round < 3; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
    };
    settle();
    FXQShellCategoryView* view = window->getCategoryView();
    ASSERT_NE(view, nullptr);
    // The key goes to the view and not to its editor, so this checks that the view itself ends the
    // edit on Return and Escape.
    const auto key = [&](uint32_t code) {
        FXEvent event;
        event.type = SEL_KEY_PRESS;
        event.code = code;
        (void)view->handle(view, FXSEL(SEL_KEY_PRESS, 0), &event);
        settle();
    };
    // Answers true only when an editor opened and the key closed it again. The early return keeps
    // getEditor from being used when nothing is open.
    const auto rename = [&](const char16_t* text, uint32_t code) {
        window->beginRenameCurrent();
        settle();
        if (!view->isEditing()) {
            return false;
        }
        view->getEditor()->setText(FXString(text));
        key(code);
        return !view->isEditing();
    };
    const std::string before = Narrow(item->getText(0));

    // No current item: nothing opens.
    (void)window->getShellBrowser()->setCurrentItem(nullptr, false);
    ASSERT_EQ(window->getShellBrowser()->getCurrentItem(), nullptr);
    window->beginRenameCurrent();
    EXPECT_FALSE(view->isEditing());

    // A separate item with the same verb and number; the view has to match it by value, which is
    // why isEqual is checked below instead of the pointer.
    const FXQShellBrowserItem current("clone", 3);
    (void)window->getShellBrowser()->setCurrentItem(&current, false);
    window->beginRenameCurrent();
    settle();
    ASSERT_TRUE(view->isEditing());
    ASSERT_NE(view->getEditItem(), nullptr);
    EXPECT_TRUE(view->getEditItem()->isEqual(&current));
    EXPECT_EQ(view->getEditColumn(), FXQIconList::COLUMN_KEY_NAME);
    EXPECT_EQ(Narrow(view->getEditor()->getText()), before);
    EXPECT_TRUE(view->getEditor()->shown());
    EXPECT_TRUE(view->getEditor()->hasFocus());
    // This Escape comes before any Return, so the list of renames is still empty when the first
    // accepted one is checked.
    key(kEscape);
    EXPECT_FALSE(view->isEditing());

    // Return: the window's rename handler hands the bound disk and the new text on.
    ASSERT_TRUE(rename(u"My clone", kReturn));
    EXPECT_EQ(Narrow(item->getText(0)), "My clone");
    EXPECT_EQ(window->renames, std::vector<std::string>{std::to_string(disk) + " My clone"});
    // Escape: the text stays and nothing is asked.
    ASSERT_TRUE(rename(u"Dropped", kEscape));
    EXPECT_EQ(Narrow(item->getText(0)), "My clone");
    EXPECT_EQ(window->renames.size(), 1u);
    // The content browser refuses: the old text again.
    window->acceptRenames = false;
    // The editor closes even when the rename is refused, so the helper still answers true; only
    // the text and the record tell the two outcomes apart.
    ASSERT_TRUE(rename(u"Refused", kReturn));
    EXPECT_EQ(Narrow(item->getText(0)), "My clone");
    EXPECT_EQ(window->renames.size(), 2u);
    delete window;
}

TEST(ShellWindowRename, WithoutACategoryViewNothingOpens) {
    WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(32, 320, 240));
    auto* window = new TestShellWindow(&screen.app);
    // A current item is set so that the missing view is the only thing that can stop the rename.
    // The call has to return without using the null view and without making one.
    const FXQShellBrowserItem current("clone", 3);
    (void)window->getShellBrowser()->setCurrentItem(&current, false);
    window->beginRenameCurrent();
    EXPECT_EQ(window->getCategoryView(), nullptr);
    delete window;
}

}  // namespace CORVALEN_UNIT
}  // namespace
