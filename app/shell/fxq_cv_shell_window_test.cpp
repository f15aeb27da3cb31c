// The main window: its menus, context menu, tool bar and task bar taken from resources/dravo.xml
// (checked by xmllint and Python's xml.etree); the start page at 1024 x 768 in 16 bits written as
// a PNG; the start page's link (a scripted mouse click), the menu item and "Start Now" with the
// Disk Clone item selected each running one recording wizard, "Start Now" with nothing selected
// and unknown verbs none; the layer's notifications resumed, the wait cursor ended and the
// wizard deleted also when the wizard raises an error, and the About box's guard cleared on
// every path; the second layout's empty page under the header; the smallest size; closing the
// window ending the main loop.
#include "app/shell/fxq_cv_shell_window.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/fxq_cv_shell_layout.h"
#include "app/shell/fxq_scripts_frame_header.h"
#include "app/shell/fxq_verb_handler.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/app/fxq_about_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/shell/fxq_shell_browser.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::RunOracle;
using WidgetlibTesting::Narrow;

std::string Source() {
    const char* root = std::getenv("CORVALEN_SOURCE_DIR");
    return root != nullptr ? root : ".";
}

// What the recording wizards saw.
struct WizardLog {
    std::vector<std::string> made;  // "<verb> <mode>"
    int executed = 0;
    int deleted = 0;
    FXWindow* owner = nullptr;
    int32_t placement = -1;
    bool createdAtExecute = false;
    // The layer's notifications and the wait cursor while the wizard ran.
    uint64_t notifyAtExecute = 99;
    bool waitCursorAtExecute = true;
    bool throwOnExecute = false;
    int32_t answer = 5;
};

// A wizard that records its run instead of showing itself.
class RecordingWizard : public FXDialogBox {
public:
    RecordingWizard(FXWindow* owner, WizardLog& log)
        : FXDialogBox(owner, FXString(u"Wizard")), log_(log) {
        log_.owner = owner;
    }
    ~RecordingWizard() override { ++log_.deleted; }
    int32_t execute(int32_t placement) override {
        ++log_.executed;
        log_.placement = placement;
        log_.createdAtExecute = isCreated();
        log_.notifyAtExecute = da_get_value(da::DA_NOTIFY);
        log_.waitCursorAtExecute = getApp()->waitCursorShown();
        if (log_.throwOnExecute) {
            throw std::runtime_error("wizard failed");
        }
        return log_.answer;
    }

private:
    WizardLog& log_;
};

// Registers recording wizards for the two task verbs for the scope.
struct ScopedWizards {
    explicit ScopedWizards(WizardLog& log) {
        for (const char* verb : {"clone_bootable", "clone_additional"}) {
            const std::string name = verb;
            FXQCVWizardMakers::add(name, [&log, name](FXWindow* owner, int32_t mode) {
                log.made.push_back(name + " " + std::to_string(mode));
                return new RecordingWizard(owner, log);
            });
        }
    }
    ~ScopedWizards() {
        FXQCVWizardMakers::remove("clone_bootable");
        FXQCVWizardMakers::remove("clone_additional");
    }
};

// The verb processor's command target as the processor answers it: a command's message id runs
// the verb of that id.
class VerbCommands : public FXObject {
public:
    explicit VerbCommands(FXQVerbProcessor* processor) : processor_(processor) {}
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        for (const char* verb : {"start", "clone_bootable", "clone_additional", "about", "exit"}) {
            if (FXSELTYPE(selector) == SEL_COMMAND &&
                processor_->getVerbId(verb) == static_cast<int32_t>(FXSELID(selector))) {
                return processor_->executeVerb(verb);
            }
        }
        return 0;
    }

private:
    FXQVerbProcessor* processor_;
};

class RecordingControl : public Processor::VerbControl {
public:
    void Enable(bool on) override { enabled = on ? 1 : 0; }
    void Check(bool) override {}
    void SetDefault(bool) override {}
    void Show(bool) override {}
    int enabled = -1;
};

// The main window on a 1024 x 768 screen of 16 bits, framed by the root MDI client.
struct MainWindowTest : ::testing::Test {
    MainWindowTest()
        : screen(Platform::FramebufferMode::Standard(16, 1024, 768)), mdi(screen.root, 1024, 768) {
        // As the program does before its main window: the application's fonts are made.
        screen.app.create();
        window = new FXQCVShellWindow(&screen.app);
    }
    ~MainWindowTest() override { delete window; }

    void Settle() {
        for (int round = 0; round < 4; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
    }
    // Created and shown maximised, as the main loop shows it.
    void Show() {
        window->create();
        window->showPlacement(PLACEMENT_MAXIMIZED);
        Settle();
    }
    FXQCVShellLayoutCategory* Layout() {
        return dynamic_cast<FXQCVShellLayoutCategory*>(window->getLayout());
    }
    void Select(const std::string& name) {
        const FXQShellBrowserItem item(name, 0);
        (void)window->getShellBrowser()->setCurrentItem(&item, false);
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    MdiTesting::ScopedRootMdiClient mdi;
    FXQCVShellWindow* window = nullptr;
    WizardLog wizards;
    ScopedWizards registered{wizards};
};

// ---- The resource document

TEST(MainWindowResources, XmllintAcceptsTheDocument) {
    CORVALEN_REQUIRE_TOOL("xmllint");
    EXPECT_EQ(RunOracle({"xmllint", "--noout", Source() + "/resources/dravo.xml"}, ""), "");
}

// The menus the window builds from, as xml.etree reads them: each menu with its title and its
// entries (verb|title|small icon, "-" a separator, "=name" a standard entry).
TEST(MainWindowResources, MenusAsPythonReadsThem) {
    CORVALEN_REQUIRE_TOOL("python3");
    const std::string script = R"(
import sys, xml.etree.ElementTree as ET
ns = {'vad': 'urn:quelmar:page'}
root = ET.parse(sys.argv[1]).getroot()
def entries(menu):
    out = []
    for child in menu:
        tag = child.tag.split('}')[-1]
        if tag == 'separator':
            out.append('-')
        elif child.get('standard'):
            out.append('=' + child.get('standard'))
        elif tag == 'item':
            icon = child.find("vad:icon[@type='small']", ns)
            out.append('|'.join([child.get('verb', ''), child.get('title', '').replace('\t', '~'),
                                 icon.get('href') if icon is not None else '', child.get('flags', '')]))
        elif tag == 'menu':
            out.append('[' + child.get('title', '').replace('\t', '~') + ']')
            out.extend('  ' + e for e in entries(child))
    return out
for name in ('main_menu', 'menu_default'):
    menu = root.find("vad:menu[@name='%s']" % name, ns)
    print(name)
    for e in entries(menu):
        print(' ' + e)
)";
    const std::string expected =
        "main_menu\n"
        " [Operation&s]\n"
        "   clone_bootable|Disk Clone|icon_operation_clone_hdd_16.png|\n"
        "   clone_additional|Add New Disk|icon_operation_hdd_add_16.png|\n"
        "   -\n"
        "   exit|E&xit~~Exit Quelmar Corvalen||\n"
        " [&View]\n"
        "   =toolbar\n"
        "   toggle_taskbar|&Common Tasks Bar~~Show/hide the common tasks bar||\n"
        "   toggle_statusbar|&Status Bar~~Show/hide the status bar||\n"
        "   =iconview\n"
        " [&Tools]\n"
        " [&Help~~Display help on Quelmar Corvalen]\n"
        "   about|&About...~~ About Quelmar Corvalen\u00ae||\n"
        "menu_default\n"
        " start|Start Now~~Start the selected item.|icon_commit_16.png|default\n";
    EXPECT_EQ(RunOracle({"python3", "-c", script, Source() + "/resources/dravo.xml"}, ""),
              expected);
}

// The captions of the menu titles below a window, in the window tree's order.
void CollectMenuTitles(FXWindow* window, std::vector<FXString>& titles) {
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (auto* title = dynamic_cast<FXMenuTitle*>(child)) {
            titles.push_back(title->getText());
        }
        CollectMenuTitles(child, titles);
    }
}

TEST_F(MainWindowTest, MenusToolbarAndTaskbarComeFromTheDocument) {
    Show();
    // The menu bar holds the document's four menus in its order.
    std::vector<FXString> titles;
    CollectMenuTitles(window, titles);
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], FXString(u"Operations"));  // the "&" marks the hot key
    EXPECT_EQ(titles[1], FXString(u"View"));
    // The tool bar "Too&ls" and the task-bar group "Tools" of "main_taskbar".
    EXPECT_NE(window->findTaskbarGroup("tools"), nullptr);
    EXPECT_EQ(window->currentLayoutName(), "main");
}

// ---- The start page

TEST_F(MainWindowTest, StartPageFillsTheScreenWithTheTasks) {
    TestSupport::Sandbox files;
    Show();
    // Maximised: the screen less the frame's borders and title.
    EXPECT_GT(window->getWidth(), 1000);
    EXPECT_GT(window->getHeight(), 700);
    FXQCVShellLayoutCategory* layout = Layout();
    ASSERT_NE(layout, nullptr);
    FXQTextView* view = layout->getTextView();
    ASSERT_NE(view, nullptr);
    // The page takes the width the task bar (its group boxes at least 200 wide) leaves.
    FXWindow* group = window->findTaskbarGroup("tools");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->getParent(), nullptr);
    EXPECT_GE(group->getWidth(), 200);
    EXPECT_GE(view->getWidth() + group->getParent()->getWidth(), window->getWidth() - 40);
    EXPECT_GT(view->getWidth(), 600);
    EXPECT_GT(view->getHeight(), 500);
    // Three links: the two tasks and Help.
    EXPECT_GE(view->getLayout()->links().size(), 3u);
    EXPECT_NE(view->getLayout()->findBlock(FXString(u"task_clone")), nullptr);
    EXPECT_NE(view->getLayout()->findBlock(FXString(u"task_add")), nullptr);
    // No list part.
    EXPECT_EQ(window->getCategoryView(), nullptr);
    GrSetCursor(nullptr);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("start_page.png")));
    if (const char* keep = std::getenv("CORVALEN_KEEP_START_PAGE")) {
        ASSERT_TRUE(screen.display.framebuffer.WritePng(keep));
    }
}

TEST_F(MainWindowTest, HeaderShowsTheLocalComputerOnBothLayouts) {
    Show();
    for (const char* name : {"main", "category_backup_tools"}) {
        SCOPED_TRACE(name);
        window->selectLayout(name);
        Settle();
        EXPECT_EQ(window->currentLayoutName(), name);
        FXLabel* label = nullptr;
        std::function<void(FXWindow*)> find = [&](FXWindow* parent) {
            for (FXWindow* child = parent->getFirst(); child != nullptr; child = child->getNext()) {
                if (auto* l = dynamic_cast<FXLabel*>(child); l != nullptr && label == nullptr) {
                    if (Narrow(l->getText()) == "Local Computer") {
                        label = l;
                    }
                }
                find(child);
            }
        };
        find(window);
        ASSERT_NE(label, nullptr);
        EXPECT_NE(label->getIcon(), nullptr);
        EXPECT_TRUE(label->shown());
        EXPECT_EQ(window->getCategoryView(), nullptr);
    }
    // The second layout's page "local_tools" is not in the document: an empty page.
    FXQCVShellLayoutCategory* page = Layout();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->getTextView(), nullptr);
    EXPECT_TRUE(page->getTextView()->getLayout()->links().size() <= 1u);
    EXPECT_EQ(page->getTextView()->getLayout()->findBlock(FXString(u"task_clone")), nullptr);
    // Back on the start page, the page is there again; the old view is forgotten, so a refresh
    // of the layout that is no longer current finds none.
    window->selectLayout("main");
    Settle();
    EXPECT_NE(Layout()->getTextView()->getLayout()->findBlock(FXString(u"task_clone")), nullptr);
    page->refresh();
}

// ---- The tasks

TEST_F(MainWindowTest, StartPageLinkClickRunsOneCloneWizard) {
    Show();
    FXQTextView* view = Layout()->getTextView();
    FXQTextLayoutView* layout = view->getLayout();
    FXQTextLayout::PageRect rect;
    bool found = false;
    for (int32_t record = 1; record < static_cast<int32_t>(layout->links().size()) && !found;
         ++record) {
        found = layout->getLinkRect(record, rect);
    }
    ASSERT_TRUE(found);
    int32_t x = rect.x + rect.w / 2;
    int32_t y = rect.y + rect.h / 2;
    view->contentToView(x, y);
    int32_t sx = 0;
    int32_t sy = 0;
    screen.root->translateCoordinatesFrom(sx, sy, view, x, y);
    const auto run = [this] {
        ToolkitTesting::RunQueuedInput([this] { screen.Settle(); });
        Settle();
    };
    ToolkitTesting::StepPointerTo(*screen.display.mouse, run, sx, sy, 0);
    ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
    run();
    ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
    run();
    EXPECT_EQ(wizards.made, std::vector<std::string>{"clone_bootable 1"});
    EXPECT_EQ(wizards.executed, 1);
    EXPECT_EQ(wizards.deleted, 1);
    EXPECT_EQ(wizards.owner, window);
    EXPECT_EQ(wizards.placement, PLACEMENT_SCREEN);
    EXPECT_TRUE(wizards.createdAtExecute);
    // Notifications held back while the wizard ran, on again afterwards; no wait cursor while
    // it ran.
    EXPECT_EQ(wizards.notifyAtExecute, 0u);
    EXPECT_EQ(da_get_value(da::DA_NOTIFY), 1u);
    EXPECT_FALSE(wizards.waitCursorAtExecute);
    EXPECT_FALSE(screen.app.waitCursorShown());
}

TEST_F(MainWindowTest, MenuItemRunsOneCloneWizard) {
    VerbCommands commands(window->getVerbProcessor());
    window->getVerbProcessor()->setCommandTarget(&commands);
    Show();
    // The item as the menu creator makes it from the document's "clone_bootable" element.
    const std::unique_ptr<XmlNode> document = FXQXMLShellWindow::loadResourceDocument(nullptr);
    ASSERT_NE(document, nullptr);
    const XmlNode* menu = document->findChildWith("vad:menu", "name", u"main_menu");
    ASSERT_NE(menu, nullptr);
    const XmlNode* operations = menu->findChildWith("vad:menu", "name", u"operations");
    ASSERT_NE(operations, nullptr);
    const XmlNode* element = operations->findChildWith("vad:item", "verb", u"clone_bootable");
    ASSERT_NE(element, nullptr);
    FXQCommandItem item;
    ASSERT_TRUE(FXQXMLShellWindow::readCommandItem(*element, item));
    auto* pane = new FXMenuPane(window);
    auto* command = dynamic_cast<FXMenuCommand*>(window->makeMenuCommand(pane, item));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(Narrow(command->getText()), "Disk Clone");
    ASSERT_EQ(command->getTarget(), &commands);
    EXPECT_EQ(
        command->getTarget()->handle(command, FXSEL(SEL_COMMAND, command->getSelector()), nullptr),
        wizards.answer);
    EXPECT_EQ(wizards.made, std::vector<std::string>{"clone_bootable 1"});
    EXPECT_EQ(wizards.executed, 1);
    EXPECT_EQ(wizards.deleted, 1);
    delete pane;
}

// What each verb runs: "start" the selected item's task, or nothing without a selection; the
// two task verbs their wizards; verbs without a wizard nothing.
TEST_F(MainWindowTest, VerbsAndTheWizardsTheyRun) {
    struct Case {
        const char* verb;
        const char* selected;  // null: nothing selected
        std::vector<std::string> made;
        int32_t answer;
    };
    const Case cases[] = {
        {"start", "clone_bootable", {"clone_bootable 1"}, 5},
        {"start", "clone_additional", {"clone_additional 1"}, 5},
        {"start", nullptr, {}, 0},
        {"start", "user_manual", {}, 0},
        {"clone_bootable", nullptr, {"clone_bootable 1"}, 5},
        {"clone_additional", "clone_bootable", {"clone_additional 1"}, 5},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " with " + (c.selected ? c.selected : "nothing"));
        wizards = WizardLog();
        if (c.selected != nullptr) {
            Select(c.selected);
        } else {
            (void)window->getShellBrowser()->setCurrentItem(nullptr, false);
        }
        EXPECT_EQ(window->executeVerb(c.verb), c.answer);
        EXPECT_EQ(wizards.made, c.made);
        EXPECT_EQ(wizards.deleted, static_cast<int>(c.made.size()));
        EXPECT_EQ(da_get_value(da::DA_NOTIFY), 1u);
        EXPECT_FALSE(screen.app.waitCursorShown());
    }
}

TEST_F(MainWindowTest, AVerbWithoutAWizardMakerDoesNothing) {
    FXQCVWizardMakers::remove("clone_additional");
    Show();
    EXPECT_EQ(window->executeVerb("clone_additional"), 0);
    EXPECT_TRUE(wizards.made.empty());
    EXPECT_FALSE(screen.app.waitCursorShown());
    // A handler without an action verb falls back to "user_task", which has no wizard.
    FXQCVWizardVerbhandler fallback(window, "");
    EXPECT_EQ(fallback.Execute("ignored"), 0);
    EXPECT_TRUE(wizards.made.empty());
}

TEST_F(MainWindowTest, ControlsOfTheTaskVerbsAreAlwaysEnabled) {
    Show();
    for (const char* action : {"start_now", "clone_bootable", "clone_additional"}) {
        FXQCVWizardVerbhandler handler(window, action);
        RecordingControl control;
        handler.Update(control);
        EXPECT_EQ(control.enabled, 1) << action;
    }
    // Without an action verb the base decides: a selected item without a content item enables.
    FXQCVWizardVerbhandler plain(window, "");
    RecordingControl none;
    plain.Update(none);
    EXPECT_EQ(none.enabled, 0);
    Select("clone_bootable");
    RecordingControl some;
    plain.Update(some);
    EXPECT_EQ(some.enabled, 1);
}

// An error of the wizard goes on to the caller of the verb, after the notifications are on
// again, the wait cursor is ended and the wizard is deleted.
TEST_F(MainWindowTest, AWizardsErrorStillResumesEndsTheCursorAndDeletesTheWizard) {
    Show();
    wizards.throwOnExecute = true;
    EXPECT_THROW((void)window->executeVerb("clone_bootable"), std::runtime_error);
    EXPECT_EQ(wizards.executed, 1);
    EXPECT_EQ(wizards.deleted, 1);
    EXPECT_EQ(da_get_value(da::DA_NOTIFY), 1u);
    EXPECT_FALSE(screen.app.waitCursorShown());
    // A maker that fails before any wizard exists: the same.
    FXQCVWizardMakers::add("clone_additional", [](FXWindow*, int32_t) -> FXDialogBox* {
        throw std::runtime_error("no wizard");
    });
    EXPECT_THROW((void)window->executeVerb("clone_additional"), std::runtime_error);
    EXPECT_EQ(da_get_value(da::DA_NOTIFY), 1u);
    EXPECT_FALSE(screen.app.waitCursorShown());
    // The next verb runs normally.
    wizards.throwOnExecute = false;
    EXPECT_EQ(window->executeVerb("clone_bootable"), wizards.answer);
    EXPECT_EQ(wizards.deleted, 2);
}

// ---- About

struct ScopedAboutBox {
    explicit ScopedAboutBox(FXQAboutBoxFunction box) : saved(setAboutBox(std::move(box))) {}
    ~ScopedAboutBox() { (void)setAboutBox(saved); }
    FXQAboutBoxFunction saved;
};

TEST_F(MainWindowTest, AboutShowsOneBoxWithTheProductAndVersion) {
    std::vector<FXQAboutBoxRequest> shown;
    const ScopedAboutBox box([&](const FXQAboutBoxRequest& request) {
        shown.push_back(request);
        // Asked again while the box is open (the menu): no second box.
        window->showAbout();
        return 1;
    });
    Show();
    EXPECT_EQ(window->executeVerb("about"), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, window);
    EXPECT_EQ(Narrow(shown[0].product), "Quelmar Corvalen\xae");
    EXPECT_EQ(shown[0].flags, 0x1083u);
    EXPECT_EQ(shown[0].major, 7);
    EXPECT_EQ(shown[0].minor, 0);
    EXPECT_EQ(shown[0].build, 645);
    EXPECT_GT(shown[0].minWidth, 0);
    EXPECT_EQ(shown[0].minWidth % 35, 0);
    // Once closed, it shows again.
    window->showAbout();
    EXPECT_EQ(shown.size(), 2u);
}

// Runs its function at its chore.
class ChoreStep : public FXObject {
    FXDECLARE(ChoreStep)
public:
    int32_t onChore(FXObject*, FXSelector, void*) {
        if (step && step()) {
            FXAppCore::instance()->addChore(this, 0);
        }
        return 1;
    }
    std::function<bool()> step;
};
const FXMapEntry ChoreStepMap[] = {FXMAPFUNC(SEL_CHORE, 0, ChoreStep::onChore)};
FXIMPLEMENT(ChoreStep, FXObject, ChoreStepMap, ARRAYNUMBER(ChoreStepMap))

FXDialogBox* ShownDialog(FXWindow* window, FXWindow* besides = nullptr) {
    if (auto* dialog = dynamic_cast<FXDialogBox*>(window);
        dialog != nullptr && dialog->shown() && dialog != besides) {
        return dialog;
    }
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (FXDialogBox* found = ShownDialog(child, besides)) {
            return found;
        }
    }
    return nullptr;
}

// The program's own About box: the banner dialog; the verb while it is open shows none.
TEST_F(MainWindowTest, TheAboutVerbWhileTheBoxIsOpenShowsNone) {
    Show();
    ChoreStep step;
    int looks = 0;
    std::string title;
    bool second = false;
    int32_t width = 0;
    // Would close a second box, which would run its own loop inside the first one's.
    ChoreStep watchdog;
    step.step = [&] {
        FXDialogBox* dialog = ShownDialog(screen.root);
        if (dialog == nullptr) {
            return ++looks < 1000;
        }
        title = Narrow(dialog->getTitle());
        width = dialog->getWidth();
        watchdog.step = [&, dialog] {
            if (FXDialogBox* other = ShownDialog(screen.root, dialog)) {
                second = true;
                (void)other->handle(other, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
            }
            return false;
        };
        FXAppCore::instance()->addChore(&watchdog, 0);
        window->showAbout();
        (void)window->executeVerb("about");
        (void)dialog->handle(dialog, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
        return false;
    };
    FXAppCore::instance()->addChore(&step, 0);
    EXPECT_EQ(window->executeVerb("about"), 1);
    step.step = nullptr;
    EXPECT_EQ(title, "About Quelmar Corvalen\xae");
    EXPECT_FALSE(second);
    watchdog.step = nullptr;
    EXPECT_GE(width, 500);
}

TEST_F(MainWindowTest, AnAboutBoxErrorStillClearsTheGuard) {
    int shown = 0;
    bool fail = true;
    const ScopedAboutBox box([&](const FXQAboutBoxRequest&) -> int32_t {
        ++shown;
        if (fail) {
            throw std::runtime_error("about failed");
        }
        return 1;
    });
    Show();
    EXPECT_THROW(window->showAbout(), std::runtime_error);
    fail = false;
    window->showAbout();
    EXPECT_EQ(shown, 2);
}

// ---- Size and loop

TEST_F(MainWindowTest, NeverSmallerThan320By200) {
    Show();
    const struct {
        int32_t w, h, wantW, wantH;
    } sizes[] = {{100, 50, 320, 200},
                 {0, 0, 320, 200},
                 {319, 400, 320, 400},
                 {500, 199, 500, 200},
                 {640, 480, 640, 480}};
    for (const auto& s : sizes) {
        window->resize(s.w, s.h);
        EXPECT_EQ(window->getWidth(), s.wantW) << s.w << " x " << s.h;
        EXPECT_EQ(window->getHeight(), s.wantH) << s.w << " x " << s.h;
    }
}

// Closes the window from inside the loop.
class Closer : public FXObject {
    FXDECLARE(Closer)
public:
    Closer() = default;
    explicit Closer(FXWindow* window) : window_(window) {}
    int32_t onClose(FXObject*, FXSelector, void*) {
        (void)window_->handle(this, FXSEL(SEL_CLOSE, 0), nullptr);
        return 1;
    }

private:
    FXWindow* window_ = nullptr;
};
const FXMapEntry CloserMap[] = {
    FXMAPFUNC(SEL_CHORE, 1, Closer::onClose),
};
FXIMPLEMENT(Closer, FXObject, CloserMap, ARRAYNUMBER(CloserMap))

TEST_F(MainWindowTest, ClosingTheWindowEndsTheMainLoop) {
    (void)da_set_value(da::DA_NOTIFY, 0);
    Closer closer(window);
    screen.app.postChore(&closer, 1, nullptr, nullptr, false);
    window->runMainLoop();
    // The loop ran with the window maximised and the layer's notifications on.
    EXPECT_GT(window->getWidth(), 1000);
    EXPECT_EQ(da_get_value(da::DA_NOTIFY), 1u);
}

// ---- The header frame of the class registry

TEST(ScriptsFrameHeader, ManufacturedByNameAndRightPressWithoutPanel) {
    const FXMetaClass* meta = FXMetaClass::getMetaClassFromName("FXQScriptsFrameHeader");
    ASSERT_NE(meta, nullptr);
    std::unique_ptr<FXObject> made(meta->makeInstance());
    auto* header = dynamic_cast<FXQScriptsFrameHeader*>(made.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getPanel(), nullptr);
    EXPECT_EQ(header->handle(nullptr, FXSEL(SEL_RIGHT_BUTTON_PRESS, 0), nullptr), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
