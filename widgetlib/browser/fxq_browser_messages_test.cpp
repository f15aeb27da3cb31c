// Selection, enabling, removal and the current item, as tables of steps and the messages they
// send, in order; the deferred refresh; the browser's own message map; no set mutex held
// while a target or view is called.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "processor/interface/ref_object.h"
#include "toolkit/app/fx_window.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/testing/browser_log.h"
#include "widgetlib/browser/testing/sandbox_browser.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::MakeObject;
using Processor::ObjectRef;
using WidgetlibTesting::BrowserLog;
using WidgetlibTesting::PathOf;
using WidgetlibTesting::QuelmarOnScreen;
using WidgetlibTesting::SandboxBrowser;
using WidgetlibTesting::SandboxItem;
using Lines = std::vector<std::string>;

// A browser over names that need not exist (the tests here never enumerate), with a target
// and a view that log into one list.
struct Scene {
    Scene() : browser(MakeObject<SandboxBrowser>(&screen.app, "/r")) {
        // Runs the refresh while neither target nor view is attached, so it does not reach the
        // log.
        screen.Settle();  // the root's refresh
        target.strip = "/r";
        view.strip = "/r";
        browser->setTarget(&target, BrowserLog::kTargetId);
        view.watch(*browser);
    }
    // The browser is declared before the view and so is released after it; the view must be taken
    // off while both still exist.
    ~Scene() { view.unwatch(*browser); }
    static SandboxItem Item(const char* name) { return SandboxItem(std::string("/r") + name); }
    std::string Selected() {
        FXQBrowser::ItemList items;
        (void)browser->copySet(FXQBrowser::SET_SELECTED, items);
        std::string text;
        for (FXQBrowserItem* item : items) {
            // copySet fills the list with clones that the caller has to delete. The path loses its
            // first three characters, so /r/A adds "A ".
            text += PathOf(item).substr(3) + " ";
            delete item;
        }
        return text;
    }

    // The order of the members matters: the browser is made from screen.app, and the target and
    // view keep the address of log.
    QuelmarOnScreen screen;
    ObjectRef<SandboxBrowser> browser;
    Lines log;
    BrowserLog target{"target", &log};
    BrowserLog view{"view", &log};
};

struct Case {
    const char* name;
    std::function<void(Scene&)> setup;  // runs before the log starts
    std::function<void(Scene&)> act;
    Lines messages;
    const char* selected;  // the selected set afterwards, in insertion order
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for every case, so no selection, options or posted refresh leaks from one
        // row to the next.
        Scene scene;
        // A row passes nullptr when it needs no setup, which leaves the function empty; calling it
        // would throw.
        if (c.setup) {
            c.setup(scene);
        }
        // Clears the lines but not the posted refreshes. The deferred view CHANGED line appears
        // only in rows whose act settles, and a setup settles first when its own flags must stay
        // out of that line.
        scene.log.clear();
        c.act(scene);
        EXPECT_EQ(scene.log, c.messages);
        EXPECT_EQ(scene.Selected(), c.selected);
    }
}

// The item lives for this call alone, so the browser has to keep a copy of its own. selectItem
// answers true even when nothing changes, as for an item that is already selected and current.
void Select(Scene& s, const char* name, uint32_t modifiers = 0, uint32_t reason = 0) {
    const SandboxItem item = Scene::Item(name);
    EXPECT_TRUE(s.browser->selectItem(&item, reason, modifiers, true));
}

TEST(FXQBrowserMessages, SelectionCases) {
    // The options go in before the selection, since setOptions empties the selected set. The value
    // is captured by copy because the returned function runs after this call has ended.
    const auto optionsAndA = [](uint32_t options) {
        return [options](Scene& s) {
            s.browser->setOptions(options);
            Select(s, "/A");
        };
    };
    // When the current item changes, the first target line reports that; after it, an item that
    // leaves or enters the set sends a target line and then a view line. Replacing A by B
    // therefore gives 1 + 2 + 2 = 5 lines.
    RunCases({
        {"default options: B replaces A, A's deselection first",
         optionsAndA(2),
         [](Scene& s) { Select(s, "/B"); },
         {"target CHANGED /B", "target CHANGED /A", "view DESELECTED /A", "target CHANGED /B",
          "view SELECTED /B"},
         "B "},
        {"extended and selecting: Control keeps A, B joins",
         optionsAndA(8 | 2),
         [](Scene& s) { Select(s, "/B", FXQBrowser::MODIFIER_CONTROL); },
         {"target CHANGED /B", "target CHANGED /B", "view SELECTED /B"},
         "A B "},
        {"extended and selecting: Shift keeps A",
         optionsAndA(8 | 2),
         [](Scene& s) { Select(s, "/B", FXQBrowser::MODIFIER_SHIFT); },
         {"target CHANGED /B", "target CHANGED /B", "view SELECTED /B"},
         "A B "},
        {"extended and selecting, no modifier: A goes",
         optionsAndA(8 | 2),
         [](Scene& s) { Select(s, "/B"); },
         {"target CHANGED /B", "target CHANGED /A", "view DESELECTED /A", "target CHANGED /B",
          "view SELECTED /B"},
         "B "},
        {"single without adding: A goes, B is only current",
         optionsAndA(1 | 2),
         [](Scene& s) {
             // The log is already running here, yet a single line for B is expected: setOptions
             // must drop A without telling the target or the view.
             s.browser->setOptions(1);
             Select(s, "/B");
         },
         {"target CHANGED /B"},
         ""},
        {"toggle: reason 0 removes the current item's selection",
         optionsAndA(4),
         [](Scene& s) { Select(s, "/A"); },
         {"target CHANGED /A", "view DESELECTED /A"},
         ""},
        {"toggle: reason 32 adds",
         [](Scene& s) { s.browser->setOptions(4); },
         [](Scene& s) { Select(s, "/A", 0, 32); },
         {"target CHANGED /A", "target CHANGED /A", "view SELECTED /A"},
         "A "},
        {"toggle: another reason changes only the current item",
         optionsAndA(4),
         [](Scene& s) { Select(s, "/B", 0, 1); },
         {"target CHANGED /B"},
         "A "},
        {"selecting the selected current item again sends nothing",
         optionsAndA(2),
         [](Scene& s) { Select(s, "/A"); },
         {},
         "A "},
        {"a disabled item is neither selected nor activated",
         optionsAndA(2),
         [](Scene& s) {
             // Activation is tried a second time in mode 1, because there it would toggle the
             // check mark instead of selecting, and a disabled item must be refused on that path
             // too.
             const SandboxItem b = Scene::Item("/B");
             s.browser->setItemEnabled(&b, false, false);
             EXPECT_FALSE(s.browser->selectItem(&b, 0, 0, true));
             EXPECT_FALSE(s.browser->activateItem(&b, 0, 0, true));
             s.browser->setMode(1);
             EXPECT_FALSE(s.browser->activateItem(&b, 0, 0, true));
         },
         {},
         "A "},
        {"selecting without notify tells nobody",
         optionsAndA(2),
         [](Scene& s) {
             const SandboxItem b = Scene::Item("/B");
             EXPECT_TRUE(s.browser->selectItem(&b, 0, 0, false));
         },
         {},
         "B "},
        {"an equal item added twice: one element, no message",
         optionsAndA(2),
         [](Scene& s) {
             // A different object with the same path, so the set must find the duplicate by
             // comparing nodes, not addresses.
             const SandboxItem a = Scene::Item("/A");
             EXPECT_FALSE(s.browser->getSet(FXQBrowser::SET_SELECTED).add(&a, true));
         },
         {},
         "A "},
        {"check mode: activation toggles the check mark",
         nullptr,
         [](Scene& s) {
             s.browser->setMode(1);
             const SandboxItem a = Scene::Item("/A");
             EXPECT_TRUE(s.browser->activateItem(&a, 0, 0, true));
             // The view's SELECTED and DESELECTED lines in this row report entry to and exit from
             // the checked set. The selected set stays empty throughout.
             EXPECT_EQ(s.browser->getItemCheck(&a), 1);
             EXPECT_TRUE(s.browser->activateItem(&a, 0, 0, true));
             EXPECT_EQ(s.browser->getItemCheck(&a), 0);
         },
         {"target CHANGED /A", "view SELECTED /A", "target CHANGED /A", "view DESELECTED /A"},
         ""},
        {"new options clear the selection silently and select the current item again",
         optionsAndA(2),
         [](Scene& s) { s.browser->setOptions(8 | 2); },
         {"target CHANGED /A", "view SELECTED /A"},
         "A "},
    });
}

TEST(FXQBrowserMessages, MessageMapCases) {
    // Hands the item over as the message argument, with no sender. The rows expect 0 for
    // SEL_SELECTED and SEL_DESELECTED with id 0, and 1 for the messages sent to a named id.
    auto send = [](Scene& s, uint32_t type, uint32_t id, const char* name) {
        SandboxItem item = Scene::Item(name);
        return s.browser->handle(nullptr, FXSEL(type, id), &item);
    };
    RunCases({
        {"SEL_SELECTED makes the item current silently and selects it with notification",
         nullptr,
         [&](Scene& s) {
             EXPECT_EQ(send(s, SEL_SELECTED, 0, "/A"), 0);
             ASSERT_NE(s.browser->getCurrentItem(), nullptr);
             EXPECT_EQ(PathOf(s.browser->getCurrentItem()), "/r/A");
         },
         {"target CHANGED /A", "view SELECTED /A"},
         "A "},
        {"SEL_DESELECTED for another item clears the current item",
         [](Scene& s) { Select(s, "/A"); },
         [&](Scene& s) {
             // The message's item is compared with the current one: B is not A, so the current
             // item is dropped, while the selected set keeps A and nobody is told.
             EXPECT_EQ(send(s, SEL_DESELECTED, 0, "/B"), 0);
             EXPECT_EQ(s.browser->getCurrentItem(), nullptr);
         },
         {},
         "A "},
        {"SEL_DESELECTED for the current item leaves it",
         [](Scene& s) { Select(s, "/A"); },
         [&](Scene& s) {
             EXPECT_EQ(send(s, SEL_DESELECTED, 0, "/A"), 0);
             EXPECT_NE(s.browser->getCurrentItem(), nullptr);
         },
         {},
         "A "},
        {"ID_SELECT adds silently and tells the views",
         nullptr,
         [&](Scene& s) { EXPECT_EQ(send(s, SEL_COMMAND, FXQBrowser::ID_SELECT, "/A"), 1); },
         {"view SELECTED /A"},
         "A "},
        {"ID_SELECT of a disabled item does nothing",
         [](Scene& s) {
             const SandboxItem a = Scene::Item("/A");
             s.browser->setItemEnabled(&a, false, false);
         },
         [&](Scene& s) { EXPECT_EQ(send(s, SEL_COMMAND, FXQBrowser::ID_SELECT, "/A"), 1); },
         {},
         ""},
        {"ID_DESELECT removes silently and tells the views",
         [](Scene& s) { Select(s, "/A"); },
         [&](Scene& s) { EXPECT_EQ(send(s, SEL_DESELECTED, FXQBrowser::ID_DESELECT, "/A"), 1); },
         {"view DESELECTED /A"},
         ""},
        {"a sub-browser's deletion goes on to the views",
         nullptr,
         [&](Scene& s) {
             EXPECT_EQ(send(s, SEL_DELETED, FXQDocument::ID_REFRESH, "/A"), 1);
             EXPECT_EQ(send(s, SEL_INSERTED, FXQDocument::ID_REFRESH, "/B"), 1);
         },
         {"view DELETED /A", "view INSERTED /B"},
         ""},
    });
}

TEST(FXQBrowserMessages, EnablingAndRemovalCases) {
    // Shared by the rows through reference captures, so it must stay alive until RunCases returns.
    const SandboxItem a = Scene::Item("/A");
    RunCases({
        {"disabling a selected item deselects it first, then disables it silently",
         [](Scene& s) {
             Select(s, "/A");
             // Drains the refresh raised by the selection, so that the 0x10 expected below comes
             // from disabling alone.
             s.screen.Settle();
         },
         [&](Scene& s) {
             // Leaving the selected set sends the first two lines; entering the disabled set sends
             // none. The next row has nothing to deselect, and there the entry itself is
             // announced, as view SELECTED.
             s.browser->setItemEnabled(&a, false, true);
             EXPECT_FALSE(s.browser->isItemEnabled(&a));
             s.screen.Settle();
         },
         {"target CHANGED /A", "view DESELECTED /A", "view CHANGED 0x10"},
         ""},
        {"disabling an unselected item tells of its entering the set",
         nullptr,
         [&](Scene& s) {
             s.browser->setItemEnabled(&a, false, true);
             s.screen.Settle();
         },
         {"target CHANGED /A", "view SELECTED /A", "view CHANGED 0x10"},
         ""},
        {"disabling a disabled item does nothing",
         [&](Scene& s) {
             s.browser->setItemEnabled(&a, false, false);
             s.screen.Settle();
         },
         [&](Scene& s) {
             s.browser->setItemEnabled(&a, false, true);
             s.screen.Settle();
         },
         {},
         ""},
        {"enabling tells of its leaving the set",
         [&](Scene& s) { s.browser->setItemEnabled(&a, false, false); },
         [&](Scene& s) {
             s.browser->setItemEnabled(&a, true, true);
             EXPECT_TRUE(s.browser->isItemEnabled(&a));
             s.screen.Settle();
         },
         {"target CHANGED /A", "view DESELECTED /A", "view CHANGED 0x10"},
         ""},
        {"removing the selected current item: deletion, current item, then each set",
         [](Scene& s) {
             Select(s, "/A");
             s.screen.Settle();
         },
         [&](Scene& s) {
             // removeItem hands its result to the caller, who has to delete it. The 0x60 below is
             // 0x20, the flag that the merge test gets for REFRESH_CURRENT, joined with 0x40 in a
             // single refresh.
             delete s.browser->removeItem(&a, true);
             EXPECT_EQ(s.browser->getCurrentItem(), nullptr);
             s.screen.Settle();
         },
         {"view DELETED /A", "target CHANGED null", "target CHANGED /A", "view DESELECTED /A",
          "view CHANGED 0x60"},
         ""},
        {"removing the current folder clears it and tells the target",
         [&](Scene& s) {
             s.browser->setCurrentFolder(&a, false);
             const SandboxItem b = Scene::Item("/B");
             (void)s.browser->setCurrentItem(&b, false);
             // The check mark puts A into a set, which is what yields the last two lines of this
             // row. The null line comes from the current folder, as B stays the current item.
             s.browser->setItemChecked(&a, true, false);
             s.screen.Settle();
         },
         [&](Scene& s) {
             delete s.browser->removeItem(&a, true);
             EXPECT_EQ(s.browser->getCurrentFolder(), nullptr);
             EXPECT_NE(s.browser->getCurrentItem(), nullptr);
             EXPECT_TRUE(s.browser->isSetEmpty(FXQBrowser::SET_CHECKED));
         },
         {"view DELETED /A", "target CHANGED null", "target CHANGED /A", "view DESELECTED /A"},
         ""},
        {"removing without notify tells nobody",
         [](Scene& s) { Select(s, "/A"); },
         [&](Scene& s) {
             delete s.browser->removeItem(&a, false);
             EXPECT_EQ(s.browser->getCurrentItem(), nullptr);
         },
         {},
         ""},
    });
}

TEST(FXQBrowserMessages, CurrentItemFolderAndRootCases) {
    const SandboxItem a = Scene::Item("/A");
    const SandboxItem b = Scene::Item("/B");
    RunCases({
        {"touching the current item re-confirms it",
         [&](Scene& s) { (void)s.browser->setCurrentItem(&a, false); },
         [&](Scene& s) {
             // Touching the item that is already current raises 0x400 and not 0x20, so a view can
             // tell a confirmation from a change. The last change records it as kind 3.
             s.browser->touchCurrentItem(&a, true);
             s.screen.Settle();
             EXPECT_EQ(s.browser->getLastChange().kind, 3);
         },
         {"target CHANGED /A", "view CHANGED 0x400"},
         ""},
        {"touching another item makes it current",
         [&](Scene& s) { (void)s.browser->setCurrentItem(&a, false); },
         [&](Scene& s) {
             s.browser->touchCurrentItem(&b, true);
             s.screen.Settle();
         },
         {"target CHANGED /B", "view CHANGED 0x20"},
         ""},
        {"a folder equal to the current one changes nothing",
         [&](Scene& s) { s.browser->setCurrentFolder(&a, false); },
         [&](Scene& s) {
             const SandboxItem again = Scene::Item("/A");
             s.browser->setCurrentFolder(&again, true);
         },
         {},
         ""},
        {"a new folder tells the target and records the current item",
         [&](Scene& s) { (void)s.browser->setCurrentItem(&b, false); },
         [&](Scene& s) {
             s.browser->setCurrentFolder(&a, true);
             // The recorded change names the current item B with kind 4, not the new folder A that
             // the target was told about.
             EXPECT_EQ(PathOf(s.browser->getLastChange().item.get()), "/r/B");
             EXPECT_EQ(s.browser->getLastChange().kind, 4);
             s.screen.Settle();
         },
         {"target CHANGED /A", "view CHANGED 0x20"},
         ""},
        {"a new root takes the place of a folder that was the old root; an unrelated current "
         "item goes",
         [&](Scene& s) { (void)s.browser->setCurrentItem(&a, false); },
         [&](Scene& s) {
             // /r/A does not lie below /other, so the current item falls to null, and the folder,
             // which was the old root, follows the new one. The refresh 0x31 is 0x11, which the
             // merge test also sees for a new root, plus 0x20 for the current item.
             const SandboxItem other("/other");
             (void)s.browser->setRoot(&other);
             EXPECT_EQ(PathOf(s.browser->getCurrentFolder()), "/other");
             EXPECT_EQ(s.browser->getCurrentItem(), nullptr);
             s.screen.Settle();
         },
         {"target CHANGED /other", "target CHANGED null", "view CHANGED 0x31"},
         ""},
        {"a new root above the current item keeps it",
         [&](Scene& s) {
             (void)s.browser->setCurrentItem(&a, false);
             s.browser->setCurrentFolder(&b, false);
         },
         [&](Scene& s) {
             // The path / contains both /r/A and /r/B, so neither is changed and no target line is
             // sent. The row does not settle, so a posted refresh would not show in the log.
             const SandboxItem above("/");
             (void)s.browser->setRoot(&above);
             EXPECT_EQ(PathOf(s.browser->getCurrentItem()), "/r/A");
             EXPECT_EQ(PathOf(s.browser->getCurrentFolder()), "/r/B");
         },
         {},
         ""},
    });
}

TEST(FXQBrowserMessages, SelectedItemAnswersByOptions) {
    struct Row {
        uint32_t options;
        bool current;
        bool currentSelected;
        bool others;
        const char* answer;
    } rows[] = {
        {2, true, false, true, "/r/C"},  // option 0x1 off: the current item
        {2, false, false, true, ""},     // ... also when there is none
        {1 | 2, true, true, true, "/r/C"},
        {1 | 2, true, false, true, "/r/A"},  // the first selected
        {1 | 2, true, false, false, ""},     // none selected, adding: null
        {1, true, false, false, "/r/C"},     // none selected, not adding: the current item
    };
    for (const Row& row : rows) {
        Scene s;
        // Set first, because setOptions empties the selected set. The set is then filled directly,
        // so the options under test have no say in what gets selected.
        s.browser->setOptions(row.options);
        const SandboxItem a = Scene::Item("/A");
        const SandboxItem c = Scene::Item("/C");
        // A goes in before C, so in the row with both selected the answer /r/C shows that a
        // selected current item wins over the first element.
        if (row.others) {
            (void)s.browser->getSet(FXQBrowser::SET_SELECTED).add(&a, false);
        }
        if (row.current) {
            (void)s.browser->setCurrentItem(&c, false);
        }
        if (row.currentSelected) {
            (void)s.browser->getSet(FXQBrowser::SET_SELECTED).add(&c, false);
        }
        // PathOf gives an empty text for a null item, which is how the rows without an answer are
        // written.
        EXPECT_EQ(PathOf(s.browser->getSelectedItem()), row.answer) << row.options;
    }
}

// The paths a set iterator yields, in order, after a fresh start.
std::string Iterated(FXQBrowser::iterator* it) {
    std::string text;
    for (int pass = 0; pass < 2; ++pass) {  // a second start walks the same elements again
        // Cleared for each pass, so the result is that of the second one; a start that failed to
        // rewind would leave it empty.
        text.clear();
        const bool started = it->start();
        // Holds for an empty set too, where both must be false.
        EXPECT_EQ(started, it->isValid());
        for (; it->isValid(); it->next()) {
            text += PathOf(it->current()).substr(3) + " ";
        }
    }
    delete it;
    return text;
}

TEST(FXQBrowserMessages, SetIteratorsWalkTheSetsInInsertionOrder) {
    Scene s;
    s.browser->setOptions(FXQBrowser::OPTION_EXTENDED | FXQBrowser::OPTION_SELECT);
    // Not in alphabetical order, so that insertion order can be told from sorted order.
    for (const char* name : {"/C", "/A", "/B"}) {
        Select(s, name, FXQBrowser::MODIFIER_CONTROL);
        const SandboxItem item = Scene::Item(name);
        s.browser->setItemChecked(&item, true, false);
    }
    EXPECT_EQ(Iterated(s.browser->createSetIterator(FXQBrowser::SET_SELECTED)), "C A B ");
    // Without hierarchical checks the checked set is walked as it is.
    EXPECT_EQ(Iterated(s.browser->createSetIterator(FXQBrowser::SET_CHECKED)), "C A B ");
    EXPECT_EQ(Iterated(s.browser->createSetIterator(FXQBrowser::SET_DISABLED)), "");
    // SET_COUNT lies one past the last set index and gives no iterator, so there is nothing to
    // delete.
    EXPECT_EQ(s.browser->createSetIterator(FXQBrowser::SET_COUNT), nullptr);
    s.screen.Settle();
}

TEST(FXQBrowserMessages, UpdatesMergeIntoOneChangeAndFlagsRaisedDuringOneAreKept) {
    Scene s;
    s.browser->scheduleUpdate(FXQBrowser::REFRESH_SETS);
    s.browser->scheduleUpdate(FXQBrowser::REFRESH_CHECKS);
    // The second call adds its flag to the chore already posted, so one refresh carries both flags
    // as 0xc0.
    EXPECT_EQ(s.screen.app.postedChoreCount(), 1U);
    s.screen.Settle();
    EXPECT_EQ(s.log, (Lines{"view CHANGED 0xc0"}));
    // A view that asks for another refresh while it handles one gets it in the next chore.
    s.log.clear();
    bool asked = false;
    s.view.hook = [&](const std::string&) {
        // Asks a single time; a request on every refresh would keep posting chores and leave
        // Settle no end to reach.
        if (!asked) {
            asked = true;
            s.browser->scheduleUpdate(FXQBrowser::REFRESH_TOUCHED);
        }
    };
    s.browser->scheduleUpdate(FXQBrowser::REFRESH_CURRENT);
    s.screen.Settle();
    // The second line is 0x400 and not 0x420: the flag already being delivered is not sent again,
    // and the one raised meanwhile is not lost.
    EXPECT_EQ(s.log, (Lines{"view CHANGED 0x20", "view CHANGED 0x400"}));
    EXPECT_EQ(s.browser->getPendingFlags(), 0U);
    // Refreshing now tells the views at once; notifyAll reaches every browser.
    s.log.clear();
    // There is no Settle before the check, so the view must hear of 0x800 inside this call.
    s.browser->refreshNow();
    EXPECT_EQ(s.log, (Lines{"view CHANGED 0x800"}));
    s.log.clear();
    // Not settled after its creation, so the 0x11 of its new root is still pending when notifyAll
    // adds 0x4000; its log then shows the two merged as 0x4011.
    auto other = MakeObject<SandboxBrowser>(&s.screen.app, "/q");
    Lines otherLog;
    BrowserLog otherView("other", &otherLog);
    otherView.watch(*other);
    EXPECT_TRUE(FXQBrowser::isRegistered(other.Get()));
    FXQBrowser::notifyAll(0x4000);
    s.screen.Settle();
    EXPECT_EQ(s.log, (Lines{"view CHANGED 0x4000"}));
    EXPECT_EQ(otherLog, (Lines{"other CHANGED 0x4011"}));  // with its root's refresh
    // A browser that goes takes its queued chore with it and leaves the registry.
    other->scheduleUpdate(1);
    // Keeps the bare address for the registry lookup after the browser is gone; the lookup may
    // compare it but must not follow it.
    FXQBrowser* gone = other.Get();
    otherView.unwatch(*other);
    other.Reset();
    EXPECT_FALSE(FXQBrowser::isRegistered(gone));
    EXPECT_EQ(s.screen.app.postedChoreCount(), 0U);
}

// Keeps the text of SEL_COMMAND ID_SETSTRINGVALUE.
class TextSink : public FXObject {
    FXDECLARE(TextSink)
public:
    int32_t onSetString(FXObject*, FXSelector, void* argument) {
        static_cast<const FXString*>(argument)->unicodeString().toUTF8String(text);
        return 1;
    }
    std::string text;
};
const FXMapEntry TextSinkMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, TextSink::onSetString),
};
FXIMPLEMENT(TextSink, FXObject, TextSinkMap, ARRAYNUMBER(TextSinkMap))

TEST(FXQBrowserMessages, HelpAndTipUpdatesAnswerForTheCurrentItem) {
    Scene s;
    TextSink sink;
    // The sink is the sender, and the browser answers an update by sending the text back to it.
    // Without a current item it answers 0 and sends nothing.
    EXPECT_EQ(s.browser->handle(&sink, FXSEL(SEL_UPDATE, FXQBrowser::ID_ITEM_HELP), nullptr), 0);
    EXPECT_EQ(s.browser->handle(&sink, FXSEL(SEL_UPDATE, FXQBrowser::ID_ITEM_TIP), nullptr), 0);
    EXPECT_EQ(sink.text, "");
    const SandboxItem a = Scene::Item("/A");
    (void)s.browser->setCurrentItem(&a, false);
    EXPECT_EQ(s.browser->handle(&sink, FXSEL(SEL_UPDATE, FXQBrowser::ID_ITEM_HELP), nullptr), 1);
    EXPECT_EQ(sink.text, "help /r/A");
    // Emptied so that the next check cannot pass on the text left by the help update.
    sink.text.clear();
    // The tip is the help unless the browser has tips of its own.
    EXPECT_EQ(s.browser->handle(&sink, FXSEL(SEL_UPDATE, FXQBrowser::ID_ITEM_TIP), nullptr), 1);
    EXPECT_EQ(sink.text, "help /r/A");
}

// Whether another thread can take the set's mutex now (it cannot while this thread holds it).
bool SetIsFree(const FXQBrowser::ItemSet& set) {
    bool free = false;
    // Tried from a second thread, because a thread that already owns a mutex learns nothing
    // reliable from its own try. That thread also gives the mutex back, and the join makes its
    // plain bool readable here.
    std::thread probe([&] {
        free = set.tryLock();
        if (free) {
            set.unlock();
        }
    });
    probe.join();
    return free;
}

TEST(FXQBrowserMessages, NoSetMutexIsHeldWhileTargetsAndViewsAreCalled) {
    Scene s;
    int calls = 0;
    int held = 0;
    auto probe = [&](const std::string&) {
        ++calls;
        // Every set is probed, not just the one that changed, so a lock held on another set shows
        // as well.
        for (int32_t index = 0; index < FXQBrowser::SET_COUNT; ++index) {
            held += SetIsFree(s.browser->getSet(index)) ? 0 : 1;
        }
    };
    s.target.hook = probe;
    s.view.hook = probe;
    const SandboxItem a = Scene::Item("/A");
    const SandboxItem b = Scene::Item("/B");
    FXQBrowser::ItemSet& set = s.browser->getSet(FXQBrowser::SET_CHECKED);
    (void)set.add(&a, true);
    (void)set.add(&b, true);
    (void)set.remove(&a, true);
    (void)set.add(&a, true);
    set.removeAllExcept(&a, true);
    FXQBrowser::ItemList list;
    list.push_back(b.clone());
    set.replace(list, true);
    // replace leaves the list with the caller, so the clone put into it is still the test's to
    // delete.
    delete list.front();
    set.clear(true);
    // Each item that enters or leaves calls the target once and the view once. The four single
    // adds and removes give 8, removeAllExcept drops /B for 2, replace drops /A and adds /B for 4,
    // and clear drops /B for 2, which makes 16.
    EXPECT_EQ(calls, 16);
    EXPECT_EQ(held, 0);
    EXPECT_TRUE(set.isEmpty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
