// The shell browser over a test window: answers from the category records, or from the content
// browser for categories bound to its items, and current-item and set changes passed on.
#include "widgetlib/shell/fxq_shell_browser.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"
#include "widgetlib/shell/testing/test_shell_window.h"

namespace {
namespace CORVALEN_UNIT {

using ShellTesting::TestShellWindow;
using WidgetlibTesting::Narrow;

// Two records serve all the tests: clone/3 has a title, help and desc, while add/4 has only a
// title, so a stored text can be told from a default. No content browser is in use at the start; a
// test that needs one calls useContentBrowser itself.
struct ShellBrowserTest : ::testing::Test {
    ShellBrowserTest() : screen(Platform::FramebufferMode::Standard(32, 320, 240)) {
        window = new TestShellWindow(&screen.app);
        window->addRecord("clone", 3,
                          {{"title", "Clone a disk"}, {"help", "Copies"}, {"desc", "All of it"}});
        window->addRecord("add", 4, {{"title", "Add a disk"}});
        browser = window->getShellBrowser();
    }
    // The body runs before the members are destroyed, so the window goes while the app in screen
    // that it was built on still exists.
    ~ShellBrowserTest() override { delete window; }

    WidgetlibTesting::QuelmarOnScreen screen;
    TestShellWindow* window;
    // Taken from the window and not deleted here; the destructor deletes the window alone.
    FXQShellBrowser* browser;
};

TEST_F(ShellBrowserTest, WithoutContentBrowserRecordsAnswer) {
    const FXQShellBrowserItem clone("clone", 3);
    EXPECT_EQ(Narrow(browser->getItemTitle(&clone)), "Clone a disk");
    EXPECT_EQ(Narrow(browser->getItemHelp(&clone)), "Copies");
    EXPECT_EQ(Narrow(browser->getItemDescription(&clone)), "All of it");
    // The tip is the help text.
    EXPECT_EQ(Narrow(browser->getItemTip(&clone)), "Copies");
    // 1 is the kind of a category without a bound item; once clone/3 is bound,
    // BoundCategoryAsksTheContentBrowser gets 7 for it.
    EXPECT_EQ(browser->getItemKind(&clone), 1);
    // A record without the attributes: the window's defaults.
    const FXQShellBrowserItem add("add", 4);
    EXPECT_EQ(Narrow(browser->getItemHelp(&add)), "");
}

TEST_F(ShellBrowserTest, UnknownRecordGivesDefaults) {
    // Same name, another number: no record.
    const FXQShellBrowserItem missing("clone", 9);
    // Only the title has a visible fallback. The other texts come back empty and the icon null, so
    // a caller has to accept a null icon.
    EXPECT_EQ(Narrow(browser->getItemTitle(&missing)), "Untitled");
    EXPECT_EQ(Narrow(browser->getItemHelp(&missing)), "");
    EXPECT_EQ(Narrow(browser->getItemDescription(&missing)), "");
    EXPECT_EQ(browser->getItemIcon(&missing, FXQBrowser::ICON_SMALL), nullptr);
    EXPECT_EQ(browser->getItemKind(&missing), 1);
}

// The log of the window shows which attribute each call looked up. The names run a step ahead of
// the sizes: ICON_MEDIUM reads icon_large and ICON_LARGE reads icon_extra. ICON_NONE and the
// out-of-range -1 both end at the small attributes.
TEST_F(ShellBrowserTest, IconSizesMapToRecordAttributes) {
    const FXQShellBrowserItem clone("clone", 3);
    const struct {
        int32_t size;
        const char* attribute;
        const char* overlay;
    } cases[] = {
        {FXQBrowser::ICON_SMALL, "icon_small", "overlay_small"},
        {FXQBrowser::ICON_MEDIUM, "icon_large", "overlay_large"},
        {FXQBrowser::ICON_LARGE, "icon_extra", "overlay_extra"},
        {FXQBrowser::ICON_NONE, "icon_small", "overlay_small"},
        {-1, "icon_small", "overlay_small"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that entries 0 to 2 are this case's icon, open icon and
        // overlay calls in that order.
        window->log.clear();
        (void)browser->getItemIcon(&clone, c.size);
        (void)browser->getItemOpenIcon(&clone, c.size);
        (void)browser->getOverlayIcon(&clone, 0, c.size);
        // A wrong count has to end the test here, because the indexing below would read past the
        // end of the log.
        ASSERT_EQ(window->log.size(), 3u) << c.size;
        EXPECT_EQ(window->log[0], std::string("icon ") + c.attribute) << c.size;
        EXPECT_EQ(window->log[1], std::string("open ") + c.attribute) << c.size;
        EXPECT_EQ(window->log[2], std::string("overlay ") + c.overlay) << c.size;
    }
}

// Binding replaces every answer of the record: the title goes from "Clone a disk" to "Disk " and
// the item's id, and the tip, which repeats the help for an unbound record, becomes a text of its
// own.
TEST_F(ShellBrowserTest, BoundCategoryAsksTheContentBrowser) {
    window->useContentBrowser();
    const int disk = window->content->add(0, false);
    window->bind("clone", 3, disk);
    const FXQShellBrowserItem clone("clone", 3);
    const std::string id = std::to_string(disk);
    EXPECT_EQ(Narrow(browser->getItemTitle(&clone)), "Disk " + id);
    EXPECT_EQ(Narrow(browser->getItemHelp(&clone)), "help " + id);
    EXPECT_EQ(Narrow(browser->getItemDescription(&clone)), "desc " + id);
    EXPECT_EQ(Narrow(browser->getItemTip(&clone)), "tip " + id);
    EXPECT_EQ(browser->getItemKind(&clone), 7);
    // Cleared so that the check after the three icon calls covers them alone: for a bound item no
    // icon attribute of the record may be looked up.
    window->log.clear();
    (void)browser->getItemIcon(&clone, FXQBrowser::ICON_MEDIUM);
    (void)browser->getItemOpenIcon(&clone, FXQBrowser::ICON_LARGE);
    (void)browser->getOverlayIcon(&clone, 2, FXQBrowser::ICON_SMALL);
    EXPECT_TRUE(window->log.empty());
    // The sizes arrive as plain numbers, not as attribute names: ICON_MEDIUM is logged as 1 and
    // ICON_LARGE as 2. The overlay entry holds the overlay index 2 and then the size 0.
    const std::vector<std::string> expected = {"icon " + id + " 1", "open " + id + " 2",
                                               "overlay " + id + " 2 0"};
    EXPECT_EQ(window->content->log, expected);

    // With a content browser, a record that has no bound item still answers itself.
    const FXQShellBrowserItem add("add", 4);
    EXPECT_EQ(Narrow(browser->getItemTitle(&add)), "Add a disk");
    // Record or content browser is chosen per item: add answers 1 here although clone answers 7
    // through the same browser.
    EXPECT_EQ(browser->getItemKind(&add), 1);
}

TEST_F(ShellBrowserTest, CurrentBoundCategoryBecomesTheContentCurrentItem) {
    window->useContentBrowser();
    const int disk = window->content->add(0, false);
    window->bind("clone", 3, disk);
    const FXQShellBrowserItem add("add", 4);
    (void)browser->setCurrentItem(&add, true);
    // The unbound category has to be tried first: null shows that nothing was passed on, which
    // could not be seen once clone had set a current item.
    EXPECT_EQ(window->content->getCurrentItem(), nullptr);

    const FXQShellBrowserItem clone("clone", 3);
    (void)browser->setCurrentItem(&clone, true);
    // Guards the dereference on the next line. The items are compared with isEqual, as the current
    // item need not be the very object passed in.
    ASSERT_NE(browser->getCurrentItem(), nullptr);
    EXPECT_TRUE(browser->getCurrentItem()->isEqual(&clone));
    EXPECT_EQ(ViewsTesting::IdOf(window->content->getCurrentItem()), disk);
}

TEST_F(ShellBrowserTest, SelectingBoundCategorySelectsTheBoundItem) {
    window->useContentBrowser();
    const int disk = window->content->add(0, false);
    window->bind("clone", 3, disk);
    // A separate item with the id of disk, owned by the test, used as the key when looking into
    // the content browser's set.
    const std::unique_ptr<ViewsTesting::ScriptItem> diskItem(window->content->make(disk));
    const FXQShellBrowserItem clone("clone", 3);
    // The content browser changes first: the shell browser's set does not hold it yet.
    int calls = 0;
    window->content->onSetChange = [&] {
        ++calls;
        EXPECT_FALSE(browser->getSet(FXQBrowser::SET_SELECTED).contains(&clone));
    };
    browser->setItemInSet(FXQBrowser::SET_SELECTED, &clone, true, true);
    // The hook captures locals by reference and expects clone to be unselected. It must not
    // outlive this step, because the window lives on past the test body and later changes would
    // call it again.
    window->content->onSetChange = nullptr;
    // One selection makes one change in the content browser. A count of zero would mean that the
    // check inside the hook never ran.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(browser->getSet(FXQBrowser::SET_SELECTED).contains(&clone));
    EXPECT_TRUE(window->content->getSet(FXQBrowser::SET_SELECTED).contains(diskItem.get()));
    // A click selects through the browser's selectItem, which makes the item current: the
    // bound item becomes the content browser's current item.
    (void)browser->selectItem(&clone, 0, 0, true);
    EXPECT_EQ(ViewsTesting::IdOf(window->content->getCurrentItem()), disk);
    // Removal has to reach both sets just as the selection did.
    browser->setItemInSet(FXQBrowser::SET_SELECTED, &clone, false, true);
    EXPECT_FALSE(browser->getSet(FXQBrowser::SET_SELECTED).contains(&clone));
    EXPECT_FALSE(window->content->getSet(FXQBrowser::SET_SELECTED).contains(diskItem.get()));

    // An unbound category touches only the shell browser's set.
    const FXQShellBrowserItem add("add", 4);
    browser->setItemInSet(FXQBrowser::SET_SELECTED, &add, true, true);
    EXPECT_TRUE(browser->getSet(FXQBrowser::SET_SELECTED).contains(&add));
    // Empty is the right expectation only because the step above took the bound item out again.
    EXPECT_TRUE(window->content->getSet(FXQBrowser::SET_SELECTED).isEmpty());
}

TEST_F(ShellBrowserTest, TouchedUpdatesReachTheContentBrowser) {
    browser->scheduleUpdate(FXQBrowser::REFRESH_TOUCHED);  // no content browser: no harm
    window->useContentBrowser();
    browser->scheduleUpdate(FXQBrowser::REFRESH_CURRENT);
    // REFRESH_CURRENT alone is not forwarded, so the content browser logs nothing.
    EXPECT_TRUE(window->content->log.empty());
    browser->scheduleUpdate(FXQBrowser::REFRESH_TOUCHED | FXQBrowser::REFRESH_CURRENT);
    // Two flags go in, but the content browser logs the single bit 1024: the touched flag is split
    // off and passed on by itself.
    EXPECT_EQ(window->content->log, std::vector<std::string>{"update 1024"});
    // The current flag stays pending in the shell browser, whatever was forwarded.
    EXPECT_NE(browser->getPendingFlags() & FXQBrowser::REFRESH_CURRENT, 0u);
}

// Keeps the text of SEL_COMMAND ID_SETSTRINGVALUE.
class TextSink : public FXObject {
    FXDECLARE(TextSink)
public:
    // The argument must point to an FXString, since it is cast without a test. Returning 1 marks
    // the message as handled.
    int32_t onSetString(FXObject*, FXSelector, void* argument) {
        text = Narrow(*static_cast<const FXString*>(argument));
        return 1;
    }
    std::string text;
};
// Without this entry the browser's answer would not reach onSetString and the sink's text would
// stay empty.
const FXMapEntry TextSinkMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, TextSink::onSetString),
};
FXIMPLEMENT(TextSink, FXObject, TextSinkMap, ARRAYNUMBER(TextSinkMap))

TEST_F(ShellBrowserTest, HelpUpdateAnswersTheCurrentCategorysHelp) {
    // The sink plays the widget that asks for an update: the browser sends the text back to the
    // sender, and the return value tells whether it had one to send.
    TextSink sink;
    const FXSelector help = FXSEL(SEL_UPDATE, FXQBrowser::ID_ITEM_HELP);
    // With no current item there is no help to give, so the update counts as unhandled.
    EXPECT_EQ(browser->handle(&sink, help, nullptr), 0);
    const FXQShellBrowserItem clone("clone", 3);
    (void)browser->setCurrentItem(&clone, false);
    EXPECT_EQ(browser->handle(&sink, help, nullptr), 1);
    EXPECT_EQ(sink.text, "Copies");
    // Bound: the content browser's help of the bound item.
    window->useContentBrowser();
    // clone stays current while its binding changes, so the next update has to ask afresh instead
    // of repeating "Copies". The first item added has the id 1, hence "help 1".
    window->bind("clone", 3, window->content->add(0, false));
    EXPECT_EQ(browser->handle(&sink, help, nullptr), 1);
    EXPECT_EQ(sink.text, "help 1");
}

TEST(ShellBrowserItemTest, SameNameAndNumberOnly) {
    const FXQShellBrowserItem a("clone", 3);
    // Each unequal case differs from clone/3 in one respect, the number, the letter case or the
    // length, so a comparison that ignored case or stopped at a common prefix would fail.
    const struct {
        const char* name;
        int32_t number;
        bool equal;
    } cases[] = {{"clone", 3, true}, {"clone", 4, false}, {"Clone", 3, false}, {"clon", 3, false}};
    for (const auto& c : cases) {
        const FXQShellBrowserItem b(c.name, c.number);
        EXPECT_EQ(a.isEqual(&b), c.equal) << c.name << " " << c.number;
        // The operands are swapped to check that the relation is symmetric. The result is a yes or
        // no and gives no order, so it cannot serve for sorting.
        EXPECT_EQ(b.compare(&a), c.equal ? 1 : 0) << c.name << " " << c.number;
    }
    // The copy belongs to the caller. It has to keep its own class, as a copy reduced to the base
    // class would lose the name and number.
    const std::unique_ptr<FXQBrowserItem> copy(a.clone());
    EXPECT_TRUE(copy->isEqual(&a));
    EXPECT_STREQ(copy->getMetaClass()->getClassName(), "FXQShellBrowserItem");
    // Another kind of item never equals a category item.
    const ViewsTesting::ScriptItem other({0, 3}, false, 0);
    EXPECT_EQ(a.compare(&other), 0);
}

TEST(ShellBrowserFactoryTest, ManufacturedBrowserHasNoWindow) {
    FXObject* made = FXQShellBrowser::metaClass.makeInstance();
    auto* browser = dynamic_cast<FXQShellBrowser*>(made);
    ASSERT_NE(browser, nullptr);
    // A counted object: the reference releases it.
    const Processor::ObjectRef<FXQShellBrowser> hold(browser);
    // A browser without a window still has to answer: the kind falls back to 1 and there is no
    // bound item, with no step through the null window.
    EXPECT_EQ(browser->getShellWindow(), nullptr);
    const FXQShellBrowserItem clone("clone", 3);
    EXPECT_EQ(browser->getItemKind(&clone), 1);
    EXPECT_EQ(browser->boundItem(&clone), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
