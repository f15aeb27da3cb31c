// The category view over a test window: categories and items added and removed by the window's
// operations, refreshes that keep them, the window's menus, and deleted items or groups that
// never stay current or hot.
#include "widgetlib/shell/fxq_shell_category_view.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/testing/test_shell_window.h"

namespace {
namespace CORVALEN_UNIT {

using ShellTesting::TestShellWindow;
using WidgetlibTesting::Narrow;

// Lets the tests put the current view item and the hot item where a click or a hover would.
class TestCategoryView : public FXQShellCategoryView {
public:
    TestCategoryView(FXComposite* parent, FXQShellWindow* window)
        : FXQShellCategoryView(parent, window, 0) {}
    void makeCurrent(FXQTerminal* object) { moveFocusTo(object); }
    void makeHot(FXQBrowserViewItem* item) {
        hotItem = item;
        setDefaultCursor(getApp()->getDefaultCursor(1));
    }
};

std::string TitleOf(FXQBrowserViewItem* item) {
    auto* icon = dynamic_cast<FXQIconItem*>(item);
    return icon != nullptr ? Narrow(icon->getText(FXQIconList::COLUMN_KEY_NAME)) : "";
}

struct CategoryViewTest : ::testing::Test {
    CategoryViewTest() : screen(Platform::FramebufferMode::Standard(32, 320, 240)) {
        window = new TestShellWindow(&screen.app);
        clone = window->addRecord("clone", 3, {{"title", "Clone a disk"}});
        add = window->addRecord("add", 4, {{"title", "Add a disk"}});
        cloneOther = window->addRecord("clone", 5, {{"title", "Clone again"}});
        help = window->addRecord("help", 6, {{"title", "Help"}});
        // The main window needs a frame of its own on the screen: the view lies in a shell.
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 240);
        view = new TestCategoryView(shell, window);
    }
    ~CategoryViewTest() override {
        delete shell;
        delete window;
    }

    void Show() {
        view->addViewStyle(FXQIconList::VIEW_CATEGORY);
        shell->create();
        shell->show();
        shell->position(0, 0, 320, 240);
        view->position(0, 0, 320, 240);
        Settle();
    }
    void Settle() {
        for (int round = 0; round < 4; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
    }
    // Two categories: "tasks" with clone, add and the other clone; "more" with help.
    void Fill() {
        tasks = view->getCategory("tasks");
        more = view->getCategory("more");
        (void)view->addItem(tasks, clone);
        (void)view->addItem(tasks, add);
        (void)view->addItem(tasks, cloneOther);
        (void)view->addItem(more, help);
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    TestShellWindow* window;
    FXShell* shell;
    FXQCategoryRecord* clone;
    FXQCategoryRecord* add;
    FXQCategoryRecord* cloneOther;
    FXQCategoryRecord* help;
    TestCategoryView* view;
    FXQShellCategoryGroup* tasks = nullptr;
    FXQShellCategoryGroup* more = nullptr;
};

TEST_F(CategoryViewTest, GetCategoryFindsOrAppends) {
    FXQShellCategoryGroup* first = view->getCategory("tasks");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getId(), "tasks");
    EXPECT_EQ(first->getGroupId(), 0);
    EXPECT_EQ(view->getCategory("tasks"), first);
    EXPECT_EQ(view->numGroups(), 1u);
    FXQShellCategoryGroup* second = view->getCategory("places");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getGroupId(), 1);
    EXPECT_EQ(view->groupAt(1), second);
    EXPECT_EQ(view->findCategory("places"), second);
    EXPECT_EQ(view->findCategory("nothing"), nullptr);
    EXPECT_EQ(view->numGroups(), 2u);
}

TEST_F(CategoryViewTest, ItemsComeFromTheRecordsAndAreFoundByNameAndNumber) {
    Show();
    Fill();
    FXQBrowserViewItem* first = view->findItem(clone);
    FXQBrowserViewItem* other = view->findItem(cloneOther);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(first, other);
    EXPECT_EQ(TitleOf(first), "Clone a disk");
    EXPECT_EQ(TitleOf(other), "Clone again");
    EXPECT_EQ(first->getParent(), tasks);
    EXPECT_EQ(TitleOf(view->findItem(help)), "Help");
    FXQCategoryRecord stray;
    stray.name = "clone";
    stray.number = 99;
    EXPECT_EQ(view->findItem(&stray), nullptr);
    Settle();
}

TEST_F(CategoryViewTest, RootRefreshUpdatesTextsAndKeepsEveryCategory) {
    Show();
    Fill();
    FXQBrowserViewItem* first = view->findItem(clone);
    clone->attributes["title"] = FXString("Copy a disk", nullptr);
    // Through the browser's update chore, as the window schedules it.
    window->getShellBrowser()->scheduleUpdate(FXQBrowser::REFRESH_ROOT);
    Settle();
    ASSERT_EQ(view->numGroups(), 2u);
    EXPECT_EQ(view->groupAt(0), tasks);
    EXPECT_EQ(view->groupAt(1), more);
    EXPECT_EQ(tasks->numChildren(), 3u);
    EXPECT_EQ(view->findItem(clone), first);
    EXPECT_EQ(TitleOf(first), "Copy a disk");
}

TEST_F(CategoryViewTest, BoundItemsShowTheContentBrowsersTexts) {
    window->useContentBrowser();
    const int disk = window->content->add(0, false);
    window->bind("add", 4, disk);
    Show();
    Fill();
    EXPECT_EQ(TitleOf(view->findItem(add)), "Disk " + std::to_string(disk));
    EXPECT_EQ(TitleOf(view->findItem(clone)), "Clone a disk");
    // A new binding shows after a root refresh.
    const int other = window->content->add(0, false);
    window->bind("clone", 3, other);
    view->sendUpdate(FXQBrowser::REFRESH_ROOT);
    EXPECT_EQ(TitleOf(view->findItem(clone)), "Disk " + std::to_string(other));
    EXPECT_EQ(tasks->numChildren(), 3u);
}

// Each removal with the current view item and the hot item on what goes: neither may stay.
TEST_F(CategoryViewTest, NothingDeletedStaysCurrentOrHot) {
    enum Operation { REMOVE_ITEM, CLEAR_CATEGORY, REMOVE_EMPTY };
    const struct {
        const char* name;
        Operation operation;
        bool currentIsGroup;
    } cases[] = {
        {"removeItem", REMOVE_ITEM, false},
        {"clearCategory", CLEAR_CATEGORY, false},
        {"removeEmptyCategories", REMOVE_EMPTY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->clearItems();
        Fill();
        Show();
        FXQBrowserViewItem* doomed = view->findItem(c.operation == REMOVE_EMPTY ? help : add);
        ASSERT_NE(doomed, nullptr);
        view->makeHot(doomed);
        view->makeCurrent(c.currentIsGroup ? static_cast<FXQTerminal*>(more) : doomed);
        switch (c.operation) {
            case REMOVE_ITEM:
                view->removeItem(tasks, add);
                EXPECT_EQ(tasks->numChildren(), 2u);
                break;
            case CLEAR_CATEGORY:
                view->clearCategory(tasks);
                EXPECT_EQ(tasks->numChildren(), 0u);
                EXPECT_EQ(view->numGroups(), 2u);
                break;
            case REMOVE_EMPTY:
                view->clearCategory(more);
                view->makeCurrent(more);
                view->removeEmptyCategories();
                EXPECT_EQ(view->numGroups(), 1u);
                EXPECT_EQ(view->findCategory("more"), nullptr);
                break;
        }
        EXPECT_EQ(view->getFocusObject(), nullptr);
        EXPECT_EQ(view->getHotItem(), nullptr);
        EXPECT_EQ(view->getDefaultCursor(), screen.app.getDefaultCursor(0));
        // The next passes paint and lay out without the deleted objects.
        Settle();
    }
}

TEST_F(CategoryViewTest, RemovingAnotherItemKeepsTheCurrentAndHotOnes) {
    Show();
    Fill();
    FXQBrowserViewItem* kept = view->findItem(clone);
    view->makeCurrent(kept);
    view->makeHot(kept);
    view->removeItem(tasks, add);
    view->removeItem(more, add);  // not in that group: nothing goes
    EXPECT_EQ(view->getFocusObject(), kept);
    EXPECT_EQ(view->getHotItem(), kept);
    EXPECT_EQ(tasks->numChildren(), 2u);
    EXPECT_EQ(more->numChildren(), 1u);
    // An empty category that is not current goes alone.
    view->clearCategory(more);
    view->removeEmptyCategories();
    EXPECT_EQ(view->numGroups(), 1u);
    EXPECT_EQ(view->getFocusObject(), kept);
    EXPECT_EQ(view->getHotItem(), kept);
    Settle();
}

TEST_F(CategoryViewTest, ItemMenuIsTheWindowsPaneForTheVerb) {
    FXMenuPane* clonePane = window->registerPopup("clone");
    Show();
    Fill();
    const FXQShellBrowserItem cloneItem("clone", 3);
    const FXQShellBrowserItem helpItem("help", 6);
    EXPECT_EQ(view->createContextMenu(&cloneItem), clonePane);
    // The same verb with another number: the same pane.
    const FXQShellBrowserItem cloneAgain("clone", 5);
    EXPECT_EQ(view->createContextMenu(&cloneAgain), clonePane);
    EXPECT_EQ(view->createContextMenu(&helpItem), window->getDefaultPopup());
    // The background menu is the view's own: making it again must leave the window's panes.
    FXMenuPane* background = view->createContextMenu(nullptr);
    EXPECT_NE(background, clonePane);
    EXPECT_NE(background, window->getDefaultPopup());
    (void)view->createContextMenu(nullptr);
    EXPECT_EQ(window->popupFor("clone"), clonePane);
    // Deleting the view first leaves the panes to the window's destructor (ASan checks both).
    delete view;
}

TEST_F(CategoryViewTest, RightClickOnAnItemPopsUpTheWindowsPane) {
    FXMenuPane* clonePane = window->registerPopup("clone", shell);
    Show();
    Fill();
    Settle();
    FXQBrowserViewItem* item = view->findItem(clone);
    FXQRect place{0, 0, item->getWidth(), item->getHeight()};
    item->rectToView(place);
    FXEvent event{};
    event.type = SEL_RIGHT_BUTTON_RELEASE;
    event.win_x = place.x + place.w / 2;
    event.win_y = place.y + place.h / 2;
    event.root_x = event.win_x;
    event.root_y = event.win_y;
    ASSERT_NE(view->itemAt(event.win_x, event.win_y), nullptr);
    EXPECT_EQ(view->handle(view, FXSEL(SEL_RIGHT_BUTTON_RELEASE, 0), &event), 1);
    EXPECT_TRUE(clonePane->shown());
    clonePane->popdown();
    // Again: the same pane, still the window's.
    EXPECT_EQ(view->handle(view, FXSEL(SEL_RIGHT_BUTTON_RELEASE, 0), &event), 1);
    EXPECT_TRUE(clonePane->shown());
    clonePane->popdown();
    Settle();
}

TEST(CategoryViewFactoryTest, ClassesCanBeManufactured) {
    std::unique_ptr<FXObject> group(FXQShellCategoryGroup::metaClass.makeInstance());
    EXPECT_STREQ(group->getMetaClass()->getClassName(), "FXQShellCategoryGroup");
    EXPECT_EQ(static_cast<FXQShellCategoryGroup*>(group.get())->getId(), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
