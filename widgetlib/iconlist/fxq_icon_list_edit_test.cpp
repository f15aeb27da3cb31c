// The icon list's in-place rename: the editor as it opens (text, cursor, colours, wrapping,
// font, focus, place), the keys and clicks that close it keeping or dropping the text, the
// commit that the target may refuse, and items that go while the list points at them (the
// edited item, the hot item, the current item) — run under the address sanitizer, a pointer
// left on a deleted item fails the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/widgets/fx_text.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list_edit_filed.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;
using ViewsTesting::IdOf;
using WidgetlibTesting::Narrow;

constexpr uint32_t kTab = 0xFF09;
constexpr uint32_t kReturn = 0xFF0D;
constexpr uint32_t kEscape = 0xFF1B;
constexpr uint32_t kKpEnter = 0x7F8D;
constexpr uint32_t kDown = 0xFF54;

// Records what the list tells its target; answers `answer` to SEL_CHANGED.
class Target : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_CHANGED) {
            auto* item = dynamic_cast<FXQIconItem*>(static_cast<FXQBrowserViewItem*>(argument));
            changed.push_back(item != nullptr ? Narrow(item->getText(0)) : std::string("?"));
            return answer;
        }
        return 0;
    }
    std::vector<std::string> changed;
    int32_t answer = 1;
};

struct Renaming {
    explicit Renaming(int32_t style = FXQIconList::VIEW_DETAILS)
        : f(32, 320, 200, ICONLIST_DEFAULT_COLUMNS) {
        folder = f.browser->add(0, true);
        for (int i = 0; i < 3; ++i) {
            ids.push_back(f.browser->add(folder, false));
        }
        f.browser->titles[ids[1]] = FXString(u"Data");
        f.Show(folder, style);
        f.list->setFocus();
        (void)f.shell->handle(f.shell, FXSEL(SEL_FOCUS_IN, 0), nullptr);
        f.Settle();
        f.list->setTarget(&target);
    }
    ~Renaming() { f.list->setTarget(nullptr); }

    FXQIconItem* Item(int id) {
        return dynamic_cast<FXQIconItem*>(f.list->findObject(f.Item(id).get()));
    }
    std::string Text(int id) { return Item(id) != nullptr ? Narrow(Item(id)->getText(0)) : "-"; }
    FXQIconListEditFiled* Editor() { return f.list->getEditor(); }
    void Open(int id) {
        f.list->beginEdit(f.Item(id).get(), FXQIconList::COLUMN_KEY_NAME);
        f.Settle();
    }
    int32_t Key(uint32_t code, const char16_t* text = u"") {
        FXEvent event;
        event.type = SEL_KEY_PRESS;
        event.code = code;
        event.text = FXString(text);
        const int32_t answer = f.list->handle(f.list, FXSEL(SEL_KEY_PRESS, 0), &event);
        f.Settle();
        return answer;
    }
    void Type(const std::string& text) { Editor()->setText(FXString(text.c_str(), nullptr)); }
    // Closed: the state, the edited item and the editor's window.
    void ExpectClosed() {
        EXPECT_FALSE(f.list->isEditing());
        EXPECT_EQ(f.list->getEditItem(), nullptr);
        EXPECT_FALSE(Editor()->shown());
    }

    ListFixture f;
    Target target;
    int folder = 0;
    std::vector<int> ids;
};

TEST(FXQIconListEdit, TheEditorOpensOverTheCellWithItsTextAndTheStylesColours) {
    for (const int32_t style : {FXQIconList::VIEW_DETAILS, FXQIconList::VIEW_ICONS}) {
        SCOPED_TRACE(style);
        Renaming r(style);
        r.Open(r.ids[1]);
        ASSERT_TRUE(r.f.list->isEditing());
        EXPECT_EQ(IdOf(r.f.list->getEditItem()), r.ids[1]);
        EXPECT_EQ(r.f.list->getEditColumn(), FXQIconList::COLUMN_KEY_NAME);
        FXQIconListEditFiled* editor = r.Editor();
        EXPECT_EQ(Narrow(editor->getText()), "Data");
        EXPECT_EQ(editor->getCursorPos(), 4);
        EXPECT_EQ(editor->getBackColor(), r.f.list->getStyleColor(FXQIconList::COLOR_BACK));
        EXPECT_EQ(editor->getTextColor(), r.f.list->getStyleColor(FXQIconList::COLOR_TEXT));
        EXPECT_EQ(editor->getSelBackColor(),
                  r.f.list->getStyleColor(FXQIconList::COLOR_EDIT_SEL_BACK));
        EXPECT_EQ(editor->getSelTextColor(),
                  r.f.list->getStyleColor(FXQIconList::COLOR_EDIT_SEL_TEXT));
        EXPECT_EQ((editor->getTextStyle() & TEXT_WORDWRAP) != 0, style == FXQIconList::VIEW_ICONS);
        EXPECT_EQ(editor->getFont(), r.f.list->getFont());
        EXPECT_TRUE(editor->hasFocus());
        // The layout shows it over the item's label.
        ASSERT_TRUE(editor->shown());
        FXQRect cell{0, 0, r.Item(r.ids[1])->getWidth(), r.Item(r.ids[1])->getHeight()};
        r.Item(r.ids[1])->rectToView(cell);
        EXPECT_LT(editor->getY(), cell.y + cell.h);
        EXPECT_GT(editor->getY() + editor->getHeight(), cell.y);
        // A second rename while one is open changes nothing.
        r.f.list->beginEdit(r.f.Item(r.ids[2]).get(), FXQIconList::COLUMN_KEY_NAME);
        EXPECT_EQ(IdOf(r.f.list->getEditItem()), r.ids[1]);
        // Other keys type into the editor.
        EXPECT_EQ(r.Key('s', u"s"), 1);
        EXPECT_EQ(Narrow(editor->getText()), "Datas");
        EXPECT_TRUE(r.f.list->isEditing());
    }
}

TEST(FXQIconListEdit, NothingOpensForAnItemTheListDoesNotShow) {
    Renaming r;
    const std::unique_ptr<ViewsTesting::ScriptItem> elsewhere(r.f.browser->make(r.folder));
    r.f.list->beginEdit(elsewhere.get(), FXQIconList::COLUMN_KEY_NAME);
    r.f.list->beginEdit(nullptr, FXQIconList::COLUMN_KEY_NAME);
    EXPECT_FALSE(r.f.list->isEditing());
    EXPECT_FALSE(r.Editor()->shown());
    // Closing what is not open does nothing either.
    r.f.list->endEdit(true);
    EXPECT_TRUE(r.target.changed.empty());
}

TEST(FXQIconListEdit, HowTheEditorClosesDecidesTheName) {
    struct Case {
        const char* name;
        std::string typed;
        // How it closes: a key, a click in the list, or the focus coming to the list.
        enum { KEY, CLICK, FOCUS } how;
        uint32_t key;
        int32_t answer;  // the list's answer to the closing message
        std::string shown;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"escape drops the text", "Backup", Case::KEY, kEscape, 1, "Data", {}},
        {"return keeps it", "Backup", Case::KEY, kReturn, 1, "Backup", {"Backup"}},
        {"keypad enter keeps it", "Backup", Case::KEY, kKpEnter, 1, "Backup", {"Backup"}},
        // Tab keeps the text, then is the list's to handle, which takes no Tab.
        {"tab keeps it", "Backup", Case::KEY, kTab, 0, "Backup", {"Backup"}},
        {"a click keeps it", "Backup", Case::CLICK, 0, 1, "Backup", {"Backup"}},
        {"the focus coming back keeps it", "Backup", Case::FOCUS, 0, 1, "Backup", {"Backup"}},
        {"return with the same text tells nobody", "Data", Case::KEY, kReturn, 1, "Data", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renaming r;
        r.Open(r.ids[1]);
        r.Type(c.typed);
        int32_t answer = 0;
        switch (c.how) {
            case Case::KEY:
                answer = r.Key(c.key);
                break;
            case Case::CLICK: {
                FXEvent press;
                press.type = SEL_LEFT_BUTTON_PRESS;
                press.win_x = 5;
                press.win_y = 5;
                answer = r.f.list->handle(r.f.list, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
                r.f.Settle();
                break;
            }
            case Case::FOCUS:
                answer = r.f.list->handle(r.f.list, FXSEL(SEL_FOCUS_SELF, 0), nullptr);
                r.f.Settle();
                break;
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(r.Text(r.ids[1]), c.shown);
        EXPECT_EQ(r.target.changed, c.told);
        r.ExpectClosed();
        // The other items keep their names.
        EXPECT_EQ(r.Text(r.ids[0]), "Item " + std::to_string(r.ids[0]));
    }
}

TEST(FXQIconListEdit, ARenameTheTargetRefusesShowsTheOldNameAgain) {
    Renaming r;
    r.target.answer = 0;
    r.Open(r.ids[1]);
    r.Type("Backup");
    // The commit itself answers 0.
    EXPECT_EQ(r.f.list->handle(r.f.list, FXSEL(SEL_COMMAND, FXQIconList::ID_COMMIT_EDIT),
                               static_cast<FXQBrowserViewItem*>(r.Item(r.ids[1]))),
              0);
    EXPECT_EQ(r.target.changed, (std::vector<std::string>{"Backup"}));
    EXPECT_EQ(r.Text(r.ids[1]), "Data");
    // Return: told once more, refused once more.
    EXPECT_EQ(r.Key(kReturn), 1);
    EXPECT_EQ(r.target.changed, (std::vector<std::string>{"Backup", "Backup"}));
    EXPECT_EQ(r.Text(r.ids[1]), "Data");
    r.ExpectClosed();
    // Without a target nobody can take it either.
    r.f.list->setTarget(nullptr);
    r.Open(r.ids[1]);
    r.Type("Backup");
    EXPECT_EQ(r.Key(kReturn), 1);
    EXPECT_EQ(r.Text(r.ids[1]), "Data");
    r.ExpectClosed();
}

TEST(FXQIconListEdit, KeysAfterTheEditorClosedMoveTheListAgain) {
    Renaming r;
    r.f.list->selectItem(r.f.Item(r.ids[1]).get(), 0, 0);
    r.f.Settle();
    r.Open(r.ids[1]);
    EXPECT_EQ(r.Key(kEscape), 1);
    // Sorted by name: "Data", then the others.
    EXPECT_EQ(r.Key(kDown), 1);
    EXPECT_EQ(IdOf(r.f.list->getFocusedItem()), r.ids[0]);
}

// The edited item goes: by the browser's notification, or by a refresh that no longer lists
// it. The editor closes without a commit, and a refresh that still lists it keeps it open.
TEST(FXQIconListEdit, TheEditedItemGoingClosesTheEditorWithoutACommit) {
    for (const bool notified : {true, false}) {
        SCOPED_TRACE(notified ? "deleted" : "gone at a refresh");
        Renaming r;
        r.Open(r.ids[1]);
        r.Type("Backup");
        // The node goes from the model; the notification carries an item made before.
        const std::unique_ptr<FXQBrowserItem> gone(r.f.browser->make(r.ids[1]));
        r.f.browser->erase(r.ids[1]);
        if (notified) {
            (void)r.f.list->handle(r.f.browser.Get(), FXSEL(SEL_DELETED, FXQDocument::ID_REFRESH),
                                   gone.get());
        } else {
            r.f.browser->scheduleUpdate(FXQBrowser::REFRESH_ROOT);
        }
        r.f.Settle();
        r.ExpectClosed();
        EXPECT_TRUE(r.target.changed.empty());
        EXPECT_EQ(r.f.list->findObject(gone.get()), nullptr);
        // Return now is the list's own again (nothing current to open).
        EXPECT_EQ(r.Key(kReturn), 0);
        EXPECT_TRUE(r.target.changed.empty());
    }
    Renaming r;
    r.Open(r.ids[1]);
    r.f.browser->scheduleUpdate(FXQBrowser::REFRESH_ROOT);
    r.f.Settle();
    EXPECT_TRUE(r.f.list->isEditing());
    ASSERT_NE(r.Item(r.ids[1]), nullptr);
    EXPECT_TRUE(r.Editor()->shown());
    // Another item deleted leaves the editor alone.
    const std::unique_ptr<FXQBrowserItem> other(r.f.browser->make(r.ids[2]));
    r.f.browser->erase(r.ids[2]);
    (void)r.f.list->handle(r.f.browser.Get(), FXSEL(SEL_DELETED, FXQDocument::ID_REFRESH),
                           other.get());
    EXPECT_TRUE(r.f.list->isEditing());
}

// The hot item and the current item never outlive their view items: a rebuild deletes the
// groups, which unlink their items before deleting them; a deleted group takes its items.
// A pointer left behind would be read here, which the address sanitizer reports.
TEST(FXQIconListEdit, NoPointerOutlivesTheViewItemsARebuildDeletes) {
    Renaming r;
    r.f.list->selectItem(r.f.Item(r.ids[1]).get(), 0, 0);
    r.f.Settle();
    r.f.list->setHotItem(r.Item(r.ids[1]));
    r.f.browser->erase(r.ids[1]);
    r.f.browser->scheduleUpdate(FXQBrowser::REFRESH_ROOT);
    r.f.Settle();
    FXQBrowserViewItem* hot = r.f.list->getHotItem();
    if (hot != nullptr) {
        ADD_FAILURE() << "the hot item outlived its view item";
        hot->update();
    }
    if (FXQTerminal* focus = r.f.list->getFocusObject()) {
        // A current item after the rebuild is one of the new ones.
        EXPECT_NE(focus, nullptr);
        EXPECT_NE(IdOf(static_cast<FXQBrowserViewItem*>(focus)->getItem()), r.ids[1]);
        focus->update();
    }
    // A hot item on one that stays: the rebuild forgets it too, for its view item goes.
    r.f.list->setHotItem(r.Item(r.ids[0]));
    r.f.browser->scheduleUpdate(FXQBrowser::REFRESH_ROOT);
    r.f.Settle();
    EXPECT_EQ(r.f.list->getHotItem(), nullptr);
}

// A group that stands for a browser item goes with it, and its items with the group.
TEST(FXQIconListEdit, AGroupDeletedTakesTheHotItemWithIt) {
    ListFixture f(32, 320, 200, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    const int a = f.browser->add(folder, false, 1);
    const int b = f.browser->add(folder, false, 2);
    const int key1 = f.browser->add(0, false);
    const int key2 = f.browser->add(0, false);
    f.list->groupKeys = {{1, key1}, {2, key2}};
    f.list->grouped = true;
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    ASSERT_EQ(f.list->numGroups(), 2u);
    f.list->selectItem(f.Item(b).get(), 0, 0);
    f.Settle();
    FXQTerminal* item = f.list->findObject(f.Item(b).get());
    ASSERT_NE(item, nullptr);
    FXQTerminal* group = item->getParent();
    ASSERT_EQ(IdOf(static_cast<FXQBrowserViewGroup*>(group)->getKey()), key2);
    ASSERT_EQ(f.list->getFocusObject(), item);
    f.list->setHotItem(static_cast<FXQBrowserViewItem*>(item));
    const std::unique_ptr<FXQBrowserItem> gone(f.browser->make(key2));
    f.browser->erase(key2);
    (void)f.list->handle(f.browser.Get(), FXSEL(SEL_DELETED, FXQDocument::ID_REFRESH), gone.get());
    f.Settle();
    ASSERT_EQ(f.list->numGroups(), 1u);
    if (FXQBrowserViewItem* hot = f.list->getHotItem()) {
        ADD_FAILURE() << "the hot item outlived its group";
        hot->update();
    }
    if (FXQTerminal* focus = f.list->getFocusObject()) {
        EXPECT_EQ(IdOf(f.list->itemOf(focus)), a);
        focus->update();
    }
}

TEST(FXQIconListEdit, TheEditorsMessagesRepaintAndReplaceIt) {
    Renaming r;
    r.Open(r.ids[1]);
    EXPECT_EQ(r.f.list->handle(r.Editor(), FXSEL(SEL_CONFIGURE, FXQIconList::ID_EDITOR), nullptr),
              1);
    // A longer text widens the editor at the next layout.
    const int32_t before = r.Editor()->getWidth();
    r.Editor()->setText(FXString(u"A much longer name for the data disk"));
    EXPECT_EQ(r.f.list->handle(r.Editor(), FXSEL(SEL_CHANGED, FXQIconList::ID_EDITOR), nullptr), 1);
    r.f.Settle();
    EXPECT_GE(r.Editor()->getWidth(), before);
    EXPECT_TRUE(r.f.list->isEditing());
}

}  // namespace CORVALEN_UNIT
}  // namespace
