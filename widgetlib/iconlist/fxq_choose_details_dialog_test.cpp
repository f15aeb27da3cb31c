// The column chooser on the application's stand-in screen, played by the scripted mouse and the
// recorded console while it runs modally: which columns it lists and how; OK puts the header's
// columns in the list's order and shows or hides them as the rows are checked (the header's
// target hears types 42 and 44 with the index), columns that are not listed keep their places;
// Move Up on the first row and Move Down on the last change nothing; Cancel and Escape leave the
// header as it was. The icon list's command opens it over the list's own header.
#include "widgetlib/iconlist/fxq_choose_details_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_simple_list.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

// Medium-raw key codes of the console.
constexpr uint8_t kEscape = 1;
constexpr uint8_t kU = 22;
constexpr uint8_t kD = 32;
constexpr uint8_t kDown = 108;
constexpr uint8_t kRelease = 0x80;

// Runs its step at its chore: the script of a modal run.
class Player : public FXObject {
    FXDECLARE(Player)
public:
    int32_t onChore(FXObject*, FXSelector, void*) {
        if (step) {
            const std::function<void()> run = std::move(step);
            step = nullptr;
            run();
        }
        return 1;
    }
    std::function<void()> step;
};
const FXMapEntry PlayerMap[] = {FXMAPFUNC(SEL_CHORE, 0, Player::onChore)};
FXIMPLEMENT(Player, FXObject, PlayerMap, ARRAYNUMBER(PlayerMap))

// What the header tells its target: "+index" for a column shown, "-index" for one hidden.
class HeaderLog : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
        if (FXSELTYPE(selector) == SEL_INSERTED) {
            told.push_back("+" + std::to_string(index));
        } else if (FXSELTYPE(selector) == SEL_DELETED) {
            told.push_back("-" + std::to_string(index));
        }
        return 1;
    }
    std::vector<std::string> told;
};

struct Column {
    const char* title;
    uint32_t flags;
};

// The columns of most cases: a fixed visible name, two plain ones, a hidden one, a fixed hidden
// one, another plain one and one never offered.
const std::vector<Column> kColumns = {
    {"Name", COLUMN_FIXED_VISIBILITY},
    {"Size", 0},
    {"Type", COLUMN_HIDDEN},
    {"Serial", COLUMN_HIDDEN | COLUMN_FIXED_VISIBILITY},
    {"Date", 0},
    {"Internal", COLUMN_NOT_LISTED},
};

struct Chooser : ::testing::Test {
    Chooser()
        : screen(Platform::FramebufferMode::Standard(16, 800, 600)), mdi(screen.root, 800, 600) {
        owner = screen.Shell();
        header = new FXQHeader(owner, &log, 1, 0);
    }
    ~Chooser() override { delete header; }

    void Fill(const std::vector<Column>& columns) {
        for (size_t i = 0; i < columns.size(); ++i) {
            FXQIconListColumn column;
            column.key = static_cast<int32_t>(i + 1);
            column.title = FXString(columns[i].title, nullptr);
            column.flags = columns[i].flags;
            header->appendColumn(column, false);
        }
    }
    // The header's columns in order, "+" shown, "-" hidden.
    std::vector<std::string> Columns() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < header->getNumItems(); ++i) {
            const FXQIconListColumn* column = header->getItemColumn(i);
            out.push_back(((column->flags & COLUMN_HIDDEN) != 0 ? "-" : "+") +
                          Narrow(column->title));
        }
        return out;
    }
    // The dialog's rows: "[x]" checked, "[ ]" not, "(x)"/"( )" with a disabled box.
    static std::vector<std::string> Rows(FXQSimpleList* list) {
        std::vector<std::string> out;
        const Processor::ObjectRef<FXQBrowser> browser = list->getBrowser();
        for (auto it = list->begin(); !it.atEnd(); ++it) {
            const FXQBrowserItem* item = (*it)->getItem();
            const bool checked = browser->getItemCheck(item) != 0;
            const bool enabled = browser->isItemEnabled(item);
            std::string box = enabled ? (checked ? "[x]" : "[ ]") : (checked ? "(x)" : "( )");
            out.push_back(box + Narrow(static_cast<FXQIconItem*>(*it)->getText(0)));
        }
        return out;
    }

    // ---- playing the user while the dialog runs ----
    void Passes() { IconListTesting::RunPasses(screen); }
    void RunInput() {
        ToolkitTesting::RunQueuedInput([this] { screen.Settle(); });
        Passes();
    }
    void PointerTo(FXWindow* window, int32_t x, int32_t y) {
        int32_t rx = 0;
        int32_t ry = 0;
        screen.root->translateCoordinatesFrom(rx, ry, window, x, y);
        ToolkitTesting::StepPointerTo(
            *screen.display.mouse, [this] { RunInput(); }, rx, ry, 0);
    }
    void Click() {
        ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
        RunInput();
        ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
        RunInput();
    }
    void ClickWindow(FXWindow* window) {
        PointerTo(window, window->getWidth() / 2, window->getHeight() / 2);
        Click();
    }
    // Row (by its title) on its check box or on its title.
    void ClickRow(FXQSimpleList* list, const std::string& title, bool onCheck) {
        for (auto it = list->begin(); !it.atEnd(); ++it) {
            if (Narrow(static_cast<FXQIconItem*>(*it)->getText(0)) != title) {
                continue;
            }
            FXQRect r{0, 0, (*it)->getWidth(), (*it)->getHeight()};
            (*it)->rectToView(r);
            const int32_t key =
                onCheck ? FXQIconList::COLUMN_KEY_CHECK : FXQIconList::COLUMN_KEY_NAME;
            const int32_t x = list->getColumnOffset(key) + list->getColumnWidth(key) / 2;
            PointerTo(list, x, r.y + r.h / 2);
            Click();
            return;
        }
        ADD_FAILURE() << "no row " << title;
    }
    void Keys(const std::vector<uint8_t>& keys) {
        ASSERT_TRUE(screen.display.console.Type(keys));
        RunInput();
    }
    // Runs the dialog; the script plays once it is up.
    uint32_t Run(FXQChooseDetailsDialog* dialog, const std::function<void()>& script) {
        player.step = [this, script, dialog] {
            Passes();
            script();
            // A script that went wrong must not leave the run waiting for ever.
            if (dialog->window()->shown()) {
                ADD_FAILURE() << "the script left the dialog open";
                (void)dialog->window()->handle(nullptr, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
            }
        };
        (void)FXAppCore::instance()->addChore(&player, 0);
        return dialog->execute(PLACEMENT_OWNER);
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    MdiTesting::ScopedRootMdiClient mdi;
    FXWindow* owner = nullptr;
    HeaderLog log;
    FXQHeader* header = nullptr;
    Player player;
};

std::string Catalog(uint32_t number) {
    return Narrow(FXString(catalog_message(number)));
}

// Listed are the columns that may be offered and shown: not 0x1000, not hidden and fixed. A
// fixed visible column is checked in a disabled box; a hidden one unchecked.
TEST_F(Chooser, ListsTheOfferedColumnsInTheHeadersOrder) {
    const struct {
        const char* name;
        std::vector<Column> columns;
        std::vector<std::string> rows;
    } cases[] = {
        {"the mix", kColumns, {"(x)Name", "[x]Size", "[ ]Type", "[x]Date"}},
        {"nothing offered",
         {{"A", COLUMN_NOT_LISTED}, {"B", COLUMN_HIDDEN | COLUMN_FIXED_VISIBILITY}},
         {}},
        {"not offered wins over shown", {{"A", COLUMN_NOT_LISTED | COLUMN_FIXED_VISIBILITY}}, {}},
        {"hidden and free", {{"A", COLUMN_HIDDEN}, {"B", 0}}, {"[ ]A", "[x]B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (header->getNumItems() > 0) {
            header->removeItem(0);
        }
        Fill(c.columns);
        FXQChooseDetailsBox dialog(owner, header);
        EXPECT_EQ(Rows(dialog.getList()), c.rows);
        // The first row is current and selected.
        const Processor::ObjectRef<FXQBrowser> browser = dialog.getList()->getBrowser();
        if (!c.rows.empty()) {
            ASSERT_NE(browser->getCurrentItem(), nullptr);
            EXPECT_TRUE(
                browser->getCurrentItem()->isEqual((*dialog.getList()->begin())->getItem()));
            // Selected unless its box is disabled: a disabled row is never selected.
            EXPECT_EQ(browser->isItemSelected(browser->getCurrentItem()), c.rows[0][0] == '[');
        } else {
            EXPECT_EQ(browser->getCurrentItem(), nullptr);
        }
    }
}

// Title, buttons, the list's two columns, the smallest size, the help texts and topic, the
// class's name in the registry.
TEST_F(Chooser, BuildsItsWindowAsDescribed) {
    Fill(kColumns);
    FXQChooseDetailsBox dialog(owner, header);
    EXPECT_EQ(Narrow(dialog.getTitle()), Catalog(245));
    EXPECT_EQ(Narrow(dialog.getMoveUpButton()->getText()), "Move Up");
    EXPECT_EQ(Narrow(dialog.getMoveDownButton()->getText()), "Move Down");
    EXPECT_EQ(Narrow(dialog.getAcceptButton()->getText()), "OK");
    EXPECT_EQ(Narrow(dialog.getCancelButton()->getText()), "Cancel");
    // The stand-in application has no help: no Help button.
    EXPECT_FALSE(screen.app.hasHelp());
    EXPECT_EQ(dialog.getHelpButton(), nullptr);
    FXQHeader* columns = dialog.getList()->getHeader();
    ASSERT_EQ(columns->getNumItems(), 2);
    EXPECT_EQ(columns->getItemColumn(0)->key, 2147483647);
    EXPECT_EQ(columns->getItemColumn(0)->flags, 0x1b20u);
    EXPECT_EQ(Narrow(columns->getItemColumn(0)->title), "");
    EXPECT_EQ(columns->getItemColumn(1)->key, 0);
    EXPECT_EQ(columns->getItemColumn(1)->flags, 0x1920u);
    EXPECT_EQ(Narrow(columns->getItemColumn(1)->title), "Columns");
    EXPECT_EQ(dialog.getWidthForHeight(10), 300);
    EXPECT_EQ(dialog.getMinimumHeight(), 350);
    EXPECT_EQ(dialog.getShellHelpTopic(), 1000);
    EXPECT_EQ(Narrow(dialog.getHelpText(dialog.getList())), Catalog(1728));
    for (FXWindow* w : std::vector<FXWindow*>{dialog.getMoveUpButton(), dialog.getMoveDownButton(),
                                              dialog.getAcceptButton(), dialog.getCancelButton()}) {
        EXPECT_EQ(Narrow(dialog.getHelpText(w)), Catalog(1729));
    }
    const FXMetaClass* meta = FXMetaClass::getMetaClassFromName("FXQChooseDetailsDialog");
    ASSERT_NE(meta, nullptr);
    FXObject* made = meta->makeInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isMemberOf(&FXQChooseDetailsBox::metaClass));
    delete made;
}

// With the application's help: the title bar's help option and a Help button running the
// shell's own help command, with its help text.
TEST_F(Chooser, WithHelpItHasAHelpButton) {
    Fill(kColumns);
    {
        FXQChooseDetailsBox plain(owner, header);
        EXPECT_EQ(plain.getOptions() & 0x2720000u, 0x720000u);
    }
    screen.app.setHelp(FXString(u"help.xml"), [](FXHelpRequest*) { return true; });
    ASSERT_TRUE(screen.app.hasHelp());
    FXQChooseDetailsBox dialog(owner, header);
    EXPECT_EQ(dialog.getOptions() & 0x2720000u, 0x2720000u);
    ASSERT_NE(dialog.getHelpButton(), nullptr);
    EXPECT_EQ(Narrow(dialog.getHelpButton()->getText()), "Help");
    EXPECT_EQ(dialog.getHelpButton()->getSelector(), static_cast<uint32_t>(ID_SHELL_HELP));
    EXPECT_EQ(dialog.getHelpButton()->getTarget(), &dialog);
    EXPECT_EQ(Narrow(dialog.getHelpButton()->getHelpText()), Catalog(1715));
    screen.app.setHelp(FXString(), nullptr);
}

// The runs: the user's moves, then OK or Cancel; the header afterwards and what its target heard.
TEST_F(Chooser, OkAppliesTheRowsAndCancelLeavesTheHeader) {
    struct Case {
        const char* name;
        std::function<void(Chooser&, FXQChooseDetailsBox&)> script;
        uint32_t result;
        std::vector<std::string> rowsAtEnd;
        std::vector<std::string> columns;
        std::vector<std::string> told;
    };
    const std::vector<std::string> unchanged = {"+Name",   "+Size", "-Type",
                                                "-Serial", "+Date", "+Internal"};
    const Case cases[] = {
        {"OK at once",
         [](Chooser& t, FXQChooseDetailsBox& d) { t.ClickWindow(d.getAcceptButton()); },
         1,
         {"(x)Name", "[x]Size", "[ ]Type", "[x]Date"},
         unchanged,
         {}},
        {"checks changed: Type shown, Size hidden, the fixed Name stays",
         [](Chooser& t, FXQChooseDetailsBox& d) {
             t.ClickRow(d.getList(), "Type", true);
             t.ClickRow(d.getList(), "Size", true);
             t.ClickRow(d.getList(), "Name", true);
             t.ClickWindow(d.getAcceptButton());
         },
         1,
         {"(x)Name", "[ ]Size", "[x]Type", "[x]Date"},
         {"+Name", "-Size", "+Type", "-Serial", "+Date", "+Internal"},
         {"-1", "+2"}},
        // Date goes up twice; the fixed hidden Serial and the unlisted Internal keep their
        // places.
        {"Date moved up twice",
         [](Chooser& t, FXQChooseDetailsBox& d) {
             t.ClickRow(d.getList(), "Date", false);
             t.ClickWindow(d.getMoveUpButton());
             t.ClickWindow(d.getMoveUpButton());
             t.ClickWindow(d.getAcceptButton());
         },
         1,
         {"(x)Name", "[x]Date", "[x]Size", "[ ]Type"},
         {"+Name", "+Date", "+Size", "-Serial", "-Type", "+Internal"},
         {}},
        {"Type moved down and shown",
         [](Chooser& t, FXQChooseDetailsBox& d) {
             t.ClickRow(d.getList(), "Type", true);
             t.ClickRow(d.getList(), "Type", false);
             t.ClickWindow(d.getMoveDownButton());
             t.ClickWindow(d.getAcceptButton());
         },
         1,
         {"(x)Name", "[x]Size", "[x]Date", "[x]Type"},
         {"+Name", "+Size", "+Date", "-Serial", "+Type", "+Internal"},
         {"+4"}},
        {"Move Up on the first row",
         [](Chooser& t, FXQChooseDetailsBox& d) {
             t.ClickWindow(d.getMoveUpButton());
             t.ClickWindow(d.getAcceptButton());
         },
         1,
         {"(x)Name", "[x]Size", "[ ]Type", "[x]Date"},
         unchanged,
         {}},
        {"Move Down on the last row",
         [](Chooser& t, FXQChooseDetailsBox& d) {
             t.ClickRow(d.getList(), "Date", false);
             t.ClickWindow(d.getMoveDownButton());
             t.ClickWindow(d.getAcceptButton());
         },
         1,
         {"(x)Name", "[x]Size", "[ ]Type", "[x]Date"},
         unchanged,
         {}},
        {"by the keys: Down to Date, Up by its mnemonic twice, Down by its own",
         [](Chooser& t, FXQChooseDetailsBox& d) {
             t.ClickRow(d.getList(), "Name", false);
             t.Keys({kDown, kDown | kRelease});
             t.Keys({kDown, kDown | kRelease});
             t.Keys({kDown, kDown | kRelease});
             t.Keys({kU, kU | kRelease});
             t.Keys({kU, kU | kRelease});
             t.Keys({kD, kD | kRelease});
             t.ClickWindow(d.getAcceptButton());
         },
         1,
         {"(x)Name", "[x]Size", "[x]Date", "[ ]Type"},
         {"+Name", "+Size", "+Date", "-Serial", "-Type", "+Internal"},
         {}},
        {"Cancel after moving and unchecking",
         [](Chooser& t, FXQChooseDetailsBox& d) {
             t.ClickRow(d.getList(), "Date", false);
             t.ClickWindow(d.getMoveUpButton());
             t.ClickRow(d.getList(), "Size", true);
             t.ClickWindow(d.getCancelButton());
         },
         0,
         {"(x)Name", "[ ]Size", "[x]Date", "[ ]Type"},
         unchanged,
         {}},
        {"Escape after moving",
         [](Chooser& t, FXQChooseDetailsBox& d) {
             t.ClickRow(d.getList(), "Size", false);
             t.ClickWindow(d.getMoveDownButton());
             t.Keys({kEscape, kEscape | kRelease});
         },
         0,
         {"(x)Name", "[ ]Type", "[x]Size", "[x]Date"},
         unchanged,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (header->getNumItems() > 0) {
            header->removeItem(0);
        }
        Fill(kColumns);
        log.told.clear();
        FXQChooseDetailsBox dialog(owner, header);
        std::vector<std::string> rows;
        const uint32_t result = Run(&dialog, [&] {
            c.script(*this, dialog);
            rows = Rows(dialog.getList());
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(rows, c.rowsAtEnd);
        EXPECT_EQ(Columns(), c.columns);
        EXPECT_EQ(log.told, c.told);
        EXPECT_FALSE(dialog.shown());
    }
}

// A moved row keeps the selection, the current row, its check and its enabled state: the fixed
// Name moved down is still checked in a disabled box, and the next Move Down moves it again.
TEST_F(Chooser, AMovedRowTakesItsStateAlong) {
    Fill(kColumns);
    FXQChooseDetailsBox dialog(owner, header);
    std::vector<std::vector<std::string>> seen;
    bool current = false;
    const uint32_t result = Run(&dialog, [&] {
        ClickWindow(dialog.getMoveDownButton());
        seen.push_back(Rows(dialog.getList()));
        ClickWindow(dialog.getMoveDownButton());
        seen.push_back(Rows(dialog.getList()));
        const FXQIconItem* focused = dialog.getList()->getFocusIconItem();
        current = focused != nullptr && Narrow(focused->getText(0)) == "Name";
        ClickWindow(dialog.getAcceptButton());
    });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                        {"[x]Size", "(x)Name", "[ ]Type", "[x]Date"},
                        {"[x]Size", "[ ]Type", "(x)Name", "[x]Date"}}));
    EXPECT_TRUE(current);
    EXPECT_EQ(Columns(), (std::vector<std::string>{"+Size", "-Type", "+Name", "-Serial", "+Date",
                                                   "+Internal"}));
}

FXQChooseDetailsBox* ShownChooser(FXWindow* window) {
    if (auto* dialog = dynamic_cast<FXQChooseDetailsBox*>(window);
        dialog != nullptr && dialog->shown()) {
        return dialog;
    }
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (FXQChooseDetailsBox* found = ShownChooser(child)) {
            return found;
        }
    }
    return nullptr;
}

// The icon list's command makes the installed chooser for its shell and its header: a free
// column moved to the front and unchecked there is first and hidden in the list afterwards.
TEST(FXQChooseDetailsDialogInstalled, TheIconListCommandRunsItOverItsHeader) {
    IconListTesting::ListFixture f(16, 640, 480, ICONLIST_DEFAULT_COLUMNS);
    MdiTesting::ScopedRootMdiClient mdi(f.screen.root, 640, 480);
    constexpr int32_t kFree = 5;
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    // After the list's own columns.
    f.list->addColumn(kFree);
    f.Settle();
    const FXQDialogMakers saved = fxqdialogmakers();
    FXQInstallChooseDetailsDialog();
    Player player;
    FXQChooseDetailsBox* shown = nullptr;
    player.step = [&] {
        f.Settle();
        shown = ShownChooser(f.screen.root);
        if (shown == nullptr) {
            ADD_FAILURE() << "no chooser on screen";
            return;
        }
        EXPECT_EQ(shown->getHeader(), f.list->getHeader());
        EXPECT_EQ(shown->getOwner(), f.shell);
        // Name and Details are fixed; the free column is the third row.
        FXQSimpleList* list = shown->getList();
        auto it = list->begin();
        ++it;
        ++it;
        ASSERT_FALSE(it.atEnd());
        list->makeCurrent(*it, true);
        list->setItemChecked(*it, false, true);
        for (int i = 0; i < 2; ++i) {
            f.Settle();
            (void)shown->handle(shown, FXSEL(SEL_COMMAND, FXQChooseDetailsBox::ID_MOVE_UP),
                                nullptr);
        }
        (void)shown->handle(shown, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
    };
    (void)FXAppCore::instance()->addChore(&player, 0);
    EXPECT_GT(f.list->getColumnWidth(kFree), 0);
    EXPECT_EQ(f.list->handle(nullptr, FXSEL(SEL_COMMAND, FXQIconList::ID_CHOOSE_COLUMNS), nullptr),
              1);
    fxqdialogmakers() = saved;
    ASSERT_NE(shown, nullptr);
    f.Settle();
    FXQHeader* header = f.list->getHeader();
    ASSERT_EQ(header->getNumItems(), 3);
    EXPECT_EQ(header->getItemColumn(0)->key, kFree);
    EXPECT_EQ(header->getItemColumn(1)->key, FXQIconList::COLUMN_KEY_NAME);
    EXPECT_EQ(header->getItemColumn(2)->key, FXQIconList::COLUMN_KEY_DETAILS);
    EXPECT_EQ(f.list->getColumnWidth(kFree), 0);
    EXPECT_EQ(f.list->getColumnOffset(FXQIconList::COLUMN_KEY_NAME), 0);
    EXPECT_GT(f.list->getColumnWidth(FXQIconList::COLUMN_KEY_DETAILS), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
