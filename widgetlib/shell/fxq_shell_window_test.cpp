// The shell window's frame: layouts registered and chosen by name or position (the window's own
// layout told to stop before it goes); the parts' places and the default sizes as tables (a
// centred frame in the free area); "LAYOUTMODE" and the layout-prefixed part keys read back by
// Python's configparser, a saved name chosen again and an unknown one keeping the first layout;
// a switch of layout and back that rebuilds the parts and paints the same 800 x 600 screen
// (ImageMagick's AE 0), the old menu bar, preview group and task-bar groups forgotten, the
// built-in toggles reaching the new bars; ID_RUN_VERB running the bound handler once and
// answering its result, "exit" doing what the close button does, "about" and preview links; a
// pending placement pulled onto the screen before the first show.
#include "widgetlib/shell/fxq_shell_window.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/context/testing/magick.h"
#include "processor/reflection/verb_processor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/shell/fxq_shell_category_view.h"
#include "widgetlib/shell/fxq_shell_layout.h"
#include "widgetlib/shell/testing/test_shell_window.h"

namespace {
namespace CORVALEN_UNIT {

using ShellTesting::TestShellWindow;
using WidgetlibTesting::Narrow;

// The option bits that ask the layout for its four frames. A window made without them builds no
// parts at all, as NoPartBitsBuildNothing shows.
constexpr uint32_t kAllParts = FXQShellWindow::SHELL_TOP_PACKER | FXQShellWindow::SHELL_LEFT_FRAME |
                               FXQShellWindow::SHELL_MAIN_FRAME |
                               FXQShellWindow::SHELL_BOTTOM_FRAME;

// The stock layout that logs when it becomes current, stops being current and goes, and counts
// the task bars it made.
class RecordingLayout : public FXQShellLayoutBase {
public:
    RecordingLayout(FXQShellWindow* shell, std::string name, std::vector<std::string>& log)
        : FXQShellLayoutBase(shell, DECOR_MASK), name(std::move(name)), log(log) {}
    // Writes to the log, so the log must outlive the layout. The window deletes its layouts, hence
    // the tests declare the log before the Desktop that owns the window.
    ~RecordingLayout() override { log.push_back("delete " + name); }
    void activate() override { log.push_back("activate " + name); }
    void deactivate() override { log.push_back("deactivate " + name); }
    // Counts and then builds the stock bar, which lets a test tell a rebuilt task bar from one
    // that was kept.
    FXWindow* createExplorerBar(FXComposite* leftFrame) override {
        ++explorerBars;
        return FXQShellLayoutBase::createExplorerBar(leftFrame);
    }

    std::string name;
    std::vector<std::string>& log;
    int explorerBars = 0;
};

// The main window on a screen with the root MDI client that frames top windows.
struct Desktop {
    explicit Desktop(int32_t w = 320, int32_t h = 240)
        : screen(Platform::FramebufferMode::Standard(32, w, h)), mdi(screen.root, w, h) {}
    // The window goes first, while the application and the MDI client it runs on still exist;
    // members are destroyed after this body. A test that deletes the window itself must set the
    // pointer to null, which makes this a no-op.
    ~Desktop() { delete window; }
    // Each round asks for a refresh, runs update passes until none reports more to do, and settles
    // the screen. The rounds are repeated because one may leave work for the next; their number is
    // fixed and there is no check that the last one was idle.
    void Settle() {
        for (int round = 0; round < 4; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    MdiTesting::ScopedRootMdiClient mdi;
    TestShellWindow* window = nullptr;
};

// ---- Layouts by name

TEST(ShellWindowLayouts, AddSelectAndDeleteInOrder) {
    std::vector<std::string> log;
    Desktop desktop;
    auto* window = desktop.window = new TestShellWindow(&desktop.screen.app);
    // A window has a current layout before any is registered: it has an empty name and reports
    // index 0.
    FXQShellLayout* own = window->getLayout();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(window->currentLayoutName(), "");
    EXPECT_EQ(window->currentLayoutIndex(), 0);
    auto* main = new RecordingLayout(window, "main", log);
    auto* alt = new RecordingLayout(window, "alt", log);

    struct Step {
        const char* what;
        std::function<void()> action;
        std::vector<std::string> log;
        FXQShellLayout* current;
        std::string name;
        int32_t index;
    };
    // The steps share one window and depend on their order. Positions follow the sorted names, so
    // registering "alt" moves "main" from 0 to 1 although "main" stays current and nothing is
    // logged. Position 2 is then the first one past the end.
    const Step steps[] = {
        // The window's own layout is told to stop, then goes (under ASan a call on the deleted
        // layout would be caught).
        {"first add",
         [&] { EXPECT_EQ(window->addLayout("main", main), 0); },
         {"activate main"},
         main,
         "main",
         0},
        {"second add only registers",
         [&] { EXPECT_EQ(window->addLayout("alt", alt), 1); },
         {},
         main,
         "main",
         1},
        {"the current name", [&] { window->selectLayout("main"); }, {}, main, "main", 1},
        {"an unknown name", [&] { window->selectLayout("nothing"); }, {}, main, "main", 1},
        {"past the end", [&] { window->selectLayout(2); }, {}, main, "main", 1},
        {"by position, name order",
         [&] { window->selectLayout(0); },
         {"deactivate main", "activate alt"},
         alt,
         "alt",
         0},
        {"by name",
         [&] { window->selectLayout("main"); },
         {"deactivate alt", "activate main"},
         main,
         "main",
         1},
    };
    for (const Step& step : steps) {
        // Cleared before the action, so that each comparison sees what this step alone wrote; an
        // empty list therefore proves that no layout was switched.
        log.clear();
        step.action();
        EXPECT_EQ(log, step.log) << step.what;
        EXPECT_EQ(window->getLayout(), step.current) << step.what;
        EXPECT_EQ(window->currentLayoutName(), step.name) << step.what;
        EXPECT_EQ(window->currentLayoutIndex(), step.index) << step.what;
    }
    log.clear();
    delete window;
    // Keeps ~Desktop() from deleting the window a second time. The window is deleted early so that
    // the log can be read afterwards.
    desktop.window = nullptr;
    // The order in which the two layouts go is not tested. The comparison is still exact: a
    // "deactivate" on closing would make it fail.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"delete alt", "delete main"}));
}

TEST(ShellWindowLayouts, NoPartBitsBuildNothing) {
    Desktop desktop;
    auto* window = desktop.window = new TestShellWindow(&desktop.screen.app);
    window->buildParts();
    EXPECT_EQ(window->getFirst(), nullptr);
    EXPECT_EQ(window->getCategoryView(), nullptr);
}

// ---- Places and default sizes

// A part of a given default size.
class Block : public FXFrame {
public:
    Block(FXComposite* parent, uint32_t hints, int32_t w, int32_t h)
        : FXFrame(parent, hints, 0, 0, w, h), dw(w), dh(h) {}
    int32_t getDefaultWidth() override { return dw; }
    int32_t getDefaultHeight(int32_t) override { return dh; }
    int32_t dw;
    int32_t dh;
};

struct PartSize {
    // Defaults to false, so an empty {} in the case table means that the layout makes no such
    // part.
    bool present = false;
    uint32_t hints = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool hidden = false;
};

// Makes the frames as blocks of the given sizes; optionally a client container of its own.
class BlockLayout : public FXQShellLayoutBase {
public:
    BlockLayout(FXQShellWindow* shell, PartSize top, PartSize bottom, PartSize left, PartSize main,
                bool ownClient)
        : FXQShellLayoutBase(shell, DECOR_MASK),
          top(top),
          bottom(bottom),
          left(left),
          main(main),
          ownClient(ownClient) {}
    FXWindow* createTopPacker(FXComposite* parent) override { return make(parent, top); }
    FXWindow* createBottomFrame(FXComposite* parent) override { return make(parent, bottom); }
    FXWindow* createLeftFrame(FXComposite* parent) override { return make(parent, left); }
    FXWindow* createMainFrame(FXComposite* parent) override { return make(parent, main); }
    // No status bar is made, so the expected sizes in the case table come from the blocks alone.
    FXWindow* createStatusBar(FXComposite*) override { return nullptr; }
    FXWindow* clientContainer(FXWindow* window) override {
        // Answering the window itself means that the left and main frames are placed directly in
        // it. With a container of its own the window places the container, and the frames are the
        // container's affair.
        if (!ownClient) {
            return window;
        }
        client = new FXVerticalFrame(static_cast<FXComposite*>(window), 0);
        return client;
    }

    PartSize top, bottom, left, main;
    bool ownClient;
    FXWindow* client = nullptr;

private:
    static FXWindow* make(FXComposite* parent, const PartSize& size) {
        // Null tells the window that the part does not exist; the matching field then stays null,
        // which RectOf() turns into the rectangle the case table calls none.
        if (!size.present) {
            return nullptr;
        }
        auto* block = new Block(parent, size.hints, size.w, size.h);
        if (size.hidden) {
            block->hide();
        }
        return block;
    }
};

struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// Rectangles are compared as text such as "0,30 100x250", so a failed expectation prints readable
// numbers.
std::string Show(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

Rect RectOf(const FXWindow* window) {
    return window != nullptr
               ? Rect{window->getX(), window->getY(), window->getWidth(), window->getHeight()}
               : Rect{-1, -1, -1, -1};
}

TEST(ShellWindowGeometry, PartsAreLaidOutAndSizedAsTheHintsSay) {
    constexpr uint32_t kFillX = LAYOUT_FILL_X;
    constexpr uint32_t kFillY = LAYOUT_FILL_Y;
    const PartSize top{true, kFillX, 300, 30};
    const PartSize bottom{true, kFillX, 200, 20};
    const PartSize left{true, kFillY, 100, 150};
    const PartSize main{true, kFillX | kFillY, 250, 200};
    // Each case is a 400 x 300 window. With the four stock blocks, top takes 30 and bottom 20 of
    // the height, which leaves 250 for left and main; left keeps its 100 of the width and main
    // gets the remaining 300.
    struct Case {
        const char* name;
        PartSize top, bottom, left, main;
        // Paddings shrink the area before anything is placed: 5 and 7 leave 400 - 12 = 388 for the
        // width, and main gets 388 - 100 = 288. Vertically 300 - 3 - 2 - 30 - 20 = 245 remains for
        // the middle.
        int32_t padLeft, padRight, padTop, padBottom;
        bool ownClient;
        Rect top_, bottom_, left_, main_, client_;
        // Default width is the widest of top, bottom and left plus main: max(300, 200, 100 + 250)
        // = 350. Default height is a sum with the taller of the middle two: 30 + 20 + max(150,
        // 200) = 250. A hidden left frame still counts, hence 350 in that case too.
        int32_t defaultWidth, defaultHeight;
    };
    const Rect none{-1, -1, -1, -1};
    // clang-format off
    const Case cases[] = {
        {"filling frames", top, bottom, left, main, 0, 0, 0, 0, false,
         {0, 0, 400, 30}, {0, 280, 400, 20}, {0, 30, 100, 250}, {100, 30, 300, 250}, none,
         350, 250},
        {"a filling-width left frame takes half the free width", top, bottom,
         {true, kFillX | kFillY, 100, 150}, main, 0, 0, 0, 0, false,
         {0, 0, 400, 30}, {0, 280, 400, 20}, {0, 30, 200, 250}, {200, 30, 200, 250}, none,
         350, 250},
        // Centred between the top packer and the bottom frame: 30 + (250 - 50) / 2.
        {"a centred left frame lies in the middle of the free area", top, bottom,
         {true, LAYOUT_CENTER_Y, 100, 50}, main, 0, 0, 0, 0, false,
         {0, 0, 400, 30}, {0, 280, 400, 20}, {0, 130, 100, 50}, {100, 30, 300, 250}, none,
         350, 250},
        // A fixed height counts, not the default one: 30 + (250 - 100) / 2.
        {"a centred main frame of fixed height", top, bottom, left,
         {true, LAYOUT_CENTER_Y | LAYOUT_FIX_HEIGHT, 250, 100}, 0, 0, 0, 0, false,
         {0, 0, 400, 30}, {0, 280, 400, 20}, {0, 30, 100, 250}, {100, 105, 300, 100}, none,
         350, 200},
        {"a centred frame higher than the free area fills it", top, bottom,
         {true, LAYOUT_CENTER_Y, 100, 260}, main, 0, 0, 0, 0, false,
         {0, 0, 400, 30}, {0, 280, 400, 20}, {0, 30, 100, 250}, {100, 30, 300, 250}, none,
         350, 310},
        {"a top packer at the right edge", {true, LAYOUT_RIGHT, 120, 30}, bottom, left, main,
         0, 0, 0, 0, false,
         {280, 0, 120, 30}, {0, 280, 400, 20}, {0, 30, 100, 250}, {100, 30, 300, 250}, none,
         350, 250},
        {"a top packer at the left edge", {true, 0, 120, 30}, bottom, left, main,
         0, 0, 0, 0, false,
         {0, 0, 120, 30}, {0, 280, 400, 20}, {0, 30, 100, 250}, {100, 30, 300, 250}, none,
         350, 250},
        {"paddings", top, bottom, left, main, 5, 7, 3, 2, false,
         {5, 3, 388, 30}, {5, 278, 388, 20}, {5, 33, 100, 245}, {105, 33, 288, 245}, none,
         362, 255},
        {"a hidden left frame leaves the width to the main frame", top, bottom,
         {true, kFillY, 100, 150, true}, main, 0, 0, 0, 0, false,
         {0, 0, 400, 30}, {0, 280, 400, 20}, none, {0, 30, 400, 250}, none,
         350, 250},
        {"no top packer, no bottom frame", {}, {}, left, main, 0, 0, 0, 0, false,
         none, none, {0, 0, 100, 300}, {100, 0, 300, 300}, none,
         350, 200},
        {"only a main frame", {}, {}, {}, main, 0, 0, 0, 0, false,
         none, none, none, {0, 0, 400, 300}, none,
         250, 200},
        // A client container of the layout's own takes all of the rest.
        {"a client container of the layout's own", top, bottom, left, main, 0, 0, 0, 0, true,
         {0, 0, 400, 30}, {0, 280, 400, 20}, none, none, {0, 30, 400, 250},
         350, 250},
    };
    // clang-format on
    for (const Case& c : cases) {
        Desktop desktop;
        auto* window = desktop.window =
            new TestShellWindow(&desktop.screen.app, DECOR_MASK | kAllParts, 400, 300);
        auto* layout = new BlockLayout(window, c.top, c.bottom, c.left, c.main, c.ownClient);
        (void)window->addLayout("blocks", layout);
        window->setPadLeft(c.padLeft);
        window->setPadRight(c.padRight);
        window->setPadTop(c.padTop);
        window->setPadBottom(c.padBottom);
        // The window is neither created nor shown: building and laying out by hand is enough for
        // the geometry, so it may be larger than the 320 x 240 screen.
        window->buildParts();
        window->layout();
        EXPECT_EQ(Show(RectOf(window->topPacker)), Show(c.top_)) << c.name;
        EXPECT_EQ(Show(RectOf(window->bottomFrame)), Show(c.bottom_)) << c.name;
        if (!c.ownClient) {
            // A hidden frame still has a rectangle of its own, so it is reported as none to be
            // compared with the table.
            const bool leftShown = window->leftFrame != nullptr && window->leftFrame->shown();
            EXPECT_EQ(Show(leftShown ? RectOf(window->leftFrame) : none), Show(c.left_)) << c.name;
            EXPECT_EQ(Show(RectOf(window->mainFrame)), Show(c.main_)) << c.name;
        } else {
            EXPECT_EQ(window->clientWindow, layout->client) << c.name;
            EXPECT_EQ(Show(RectOf(layout->client)), Show(c.client_)) << c.name;
        }
        EXPECT_EQ(window->getDefaultWidth(), c.defaultWidth) << c.name;
        EXPECT_EQ(window->getDefaultHeight(400), c.defaultHeight) << c.name;
        // layout() has to clear the flag, and asking for the default sizes must not set it again.
        EXPECT_EQ(window->flags() & FLAG_DIRTY, 0u) << c.name;
    }
}

// ---- Settings

TEST(ShellWindowSettings, LayoutModeAndPartKeysReadBackByConfigparser) {
    TestSupport::Sandbox files;
    std::vector<std::string> log;
    const std::string saved = files.File("saved");
    {
        // The first desktop lives in this block, so its window and application are gone before the
        // saved file is read by another.
        Desktop desktop;
        auto* window = desktop.window =
            new TestShellWindow(&desktop.screen.app, DECOR_MASK | kAllParts, 300, 200);
        (void)window->addLayout("main", new RecordingLayout(window, "main", log));
        (void)window->addLayout("alt", new RecordingLayout(window, "alt", log));
        // The tool bar is what brings toolbarPanel into being; without it the checks below would
        // read through a null pointer. create() calls this hook, and the change to "alt" calls it
        // again for the new parts.
        window->onCreateMenus = [](TestShellWindow& w) { (void)w.addToolbar(u"Tools", "Tools"); };
        window->create();
        EXPECT_EQ(Narrow(window->statusBar->getSettingsKey()), "mainStatusBar");
        window->selectLayout("alt");
        EXPECT_EQ(Narrow(window->statusBar->getSettingsKey()), "altStatusBar");
        EXPECT_EQ(Narrow(window->mainFrame->getSettingsKey()), "altHFRAME");
        EXPECT_EQ(Narrow(window->toolbarPanel->getSettingsKey()), "altToolbarPanel");
        window->saveSettings();
        window->statusBar->saveSettings();
        window->toolbarPanel->saveSettings();
        ASSERT_TRUE(desktop.screen.app.reg()->writeFile(FXString(saved.c_str(), "")));
    }
    // Another parser reads the file, so the test does not rely on the registry's own reader.
    // optionxform = str keeps the case of the keys, which configparser lowers by default, and
    // interpolation=None leaves percent signs in values alone.
    files.WriteFile("read.py",
                    "import configparser, sys\n"
                    "c = configparser.ConfigParser(interpolation=None)\n"
                    "c.optionxform = str\n"
                    "c.read(sys.argv[1])\n"
                    "print(c['MAIN']['LAYOUTMODE'])\n"
                    "for s in ('MAIN.altStatusBar', 'MAIN.altToolbarPanel', "
                    "'MAIN.StatusBar'):\n"
                    "    print(s, s in c)\n");
    // The last line must be False: the section name without a layout prefix may not appear.
    EXPECT_EQ(TestSupport::ShellChecked("/usr/bin/python3 '" + files.File("read.py") + "' '" +
                                        saved + "'"),
              "alt\nMAIN.altStatusBar True\nMAIN.altToolbarPanel True\nMAIN.StatusBar False\n");

    // The saved name is chosen again before the parts are made; an unknown one keeps the first
    // layout registered (not the first in name order).
    files.WriteFile("unknown", "[MAIN]\nLAYOUTMODE=bogus\n");
    struct Case {
        std::string file;
        std::string current;
    };
    for (const Case& c : {Case{saved, "alt"}, Case{files.File("unknown"), "main"}}) {
        Desktop desktop;
        // The registry is filled before the window exists, since create() picks the layout from
        // it.
        ASSERT_TRUE(desktop.screen.app.reg()->readFile(FXString(c.file.c_str(), ""), false));
        auto* window = desktop.window =
            new TestShellWindow(&desktop.screen.app, DECOR_MASK | kAllParts, 300, 200);
        (void)window->addLayout("main", new RecordingLayout(window, "main", log));
        (void)window->addLayout("alt", new RecordingLayout(window, "alt", log));
        window->create();
        EXPECT_EQ(window->currentLayoutName(), c.current) << c.file;
        // The key carries the layout's name, so this shows that the parts themselves were made for
        // the chosen layout and not just that its name was noted.
        EXPECT_EQ(Narrow(window->statusBar->getSettingsKey()), c.current + "StatusBar") << c.file;
    }
}

// ---- A change of layout

// The application's parts: menu bar, tool bar, task bar with a group and the preview panel, the
// category view.
void BuildApplicationParts(TestShellWindow& window) {
    (void)window.makeMenubar();
    (void)window.addToolbar(u"Tools", "Tools");
    (void)window.addTaskbarGroup(u"Tasks", "tasks");
    (void)window.addPreviewPanel(0);
    (void)window.makeCategoryView();
}

TEST(ShellWindowRebuild, SwitchAndBackRebuildsThePartsAndPaintsTheSameScreen) {
    CORVALEN_REQUIRE_TOOL("compare");
    TestSupport::Sandbox files;
    std::vector<std::string> log;
    Desktop desktop(800, 600);
    auto* window = desktop.window =
        new TestShellWindow(&desktop.screen.app, DECOR_MASK | kAllParts, 800, 600);
    auto* main = new RecordingLayout(window, "main", log);
    auto* alt = new RecordingLayout(window, "alt", log);
    (void)window->addLayout("main", main);
    (void)window->addLayout("alt", alt);
    window->onCreateMenus = BuildApplicationParts;
    window->create();
    window->showPlacement(PLACEMENT_DEFAULT);
    desktop.Settle();
    // The reference picture, taken once the screen has settled; a picture taken with paint work
    // still pending could differ by chance.
    ASSERT_TRUE(desktop.screen.display.framebuffer.WritePng(files.File("first.png")));
    // The parts are on the screen.
    ASSERT_TRUE(window->statusBar->shown());
    ASSERT_TRUE(window->getCategoryView()->shown());
    EXPECT_GT(window->getCategoryView()->getWidth(), 0);
    EXPECT_EQ(main->explorerBars, 1);

    window->selectLayout("alt");
    desktop.Settle();
    EXPECT_EQ(alt->explorerBars, 1);
    ASSERT_NE(window->taskBar, nullptr);
    EXPECT_EQ(Narrow(window->taskBar->getSettingsKey()), "altExplorerBar");
    EXPECT_EQ(Narrow(window->findTaskbarGroup("tasks")->getSettingsKey()), "altTASKBAR_tasks");
    // These are "tasks" and the preview panel's group. Groups of the old layout left in the list
    // would make four.
    EXPECT_EQ(window->taskbarGroups.size(), 2u);
    // The built-in toggles reach the bars of the new layout.
    ASSERT_TRUE(window->taskBar->shown());
    (void)window->getVerbProcessor()->executeVerb("toggle_taskbar");
    // The verb has to find the bar through the window at the time it runs: the bar of the first
    // layout no longer exists.
    EXPECT_FALSE(window->taskBar->shown());
    (void)window->getVerbProcessor()->executeVerb("toggle_taskbar");
    EXPECT_TRUE(window->taskBar->shown());
    ASSERT_NE(window->statusBar, nullptr);
    // The test does not assume whether the bar starts shown; it checks one change and the way
    // back.
    const bool statusShown = window->statusBar->shown();
    EXPECT_EQ(window->getVerbProcessor()->executeVerb("toggle_statusbar"), 1);
    EXPECT_NE(window->statusBar->shown(), statusShown);
    (void)window->getVerbProcessor()->executeVerb("toggle_statusbar");
    EXPECT_EQ(window->statusBar->shown(), statusShown);

    window->selectLayout("main");
    desktop.Settle();
    // Going back builds the parts anew, so the count of the first layout rises to 2; the equal
    // pictures below show that the rebuilt parts look like the first ones.
    EXPECT_EQ(main->explorerBars, 2);
    EXPECT_EQ(Narrow(window->taskBar->getSettingsKey()), "mainExplorerBar");
    ASSERT_TRUE(desktop.screen.display.framebuffer.WritePng(files.File("again.png")));
    EXPECT_EQ(gr_testing::DifferentPixels(files.File("first.png"), files.File("again.png")), 0);
}

TEST(ShellWindowRebuild, NoPartOfTheOldLayoutStaysInTheFields) {
    std::vector<std::string> log;
    Desktop desktop;
    auto* window = desktop.window =
        new TestShellWindow(&desktop.screen.app, DECOR_MASK | kAllParts, 300, 200);
    (void)window->addLayout("main", new RecordingLayout(window, "main", log));
    (void)window->addLayout("plain", new RecordingLayout(window, "plain", log));
    window->onCreateMenus = BuildApplicationParts;
    window->create();
    // These three must exist beforehand, otherwise finding them null after the switch would prove
    // nothing.
    ASSERT_NE(window->menubar, nullptr);
    ASSERT_NE(window->previewGroup, nullptr);
    ASSERT_NE(window->findTaskbarGroup("PreviewPanel"), nullptr);
    // The new layout's application builds no menus: nothing may point at the deleted parts.
    window->onCreateMenus = nullptr;
    window->selectLayout("plain");
    EXPECT_EQ(window->menubar, nullptr);
    EXPECT_EQ(window->previewGroup, nullptr);
    EXPECT_EQ(window->taskBar, nullptr);
    EXPECT_EQ(window->toolbarPanel, nullptr);
    EXPECT_EQ(window->getCategoryView(), nullptr);
    EXPECT_TRUE(window->taskbarGroups.empty());
    EXPECT_EQ(window->findTaskbarGroup("tasks"), nullptr);
    // The frames of the option bits are made again; the toggles find no task bar.
    EXPECT_NE(window->statusBar, nullptr);
    EXPECT_NE(window->mainFrame, nullptr);
    // 0 says that the verb did nothing, unlike the 1 that toggle_statusbar answers when its bar
    // exists.
    EXPECT_EQ(window->getVerbProcessor()->executeVerb("toggle_taskbar"), 0);
}

// ---- Commands

class CountingHandler : public Processor::VerbHandler {
public:
    explicit CountingHandler(int& runs) : runs(runs) {}
    int32_t Execute(const std::string&) override {
        ++runs;
        // Differs from the 1 that the window answers in the other checks, so the test can see that
        // the handler's own result came back.
        return 42;
    }
    void Update(Processor::VerbControl&) override {}
    int& runs;
};

// Records what reaches the window's target and objects to closing.
class CloseTarget : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void*) override {
        seen.push_back(std::to_string(FXSELTYPE(selector)) + " " +
                       std::to_string(FXSELID(selector)) + (sender == window ? " window" : ""));
        return 1;
    }
    FXObject* window = nullptr;
    std::vector<std::string> seen;
};

TEST(ShellWindowCommands, VerbsFromPagesAndPreviewsAndTheExitVerb) {
    // Declared before the desktop, so the target outlives the window that points to it.
    CloseTarget target;
    Desktop desktop;
    auto* window = desktop.window = new TestShellWindow(&desktop.screen.app);
    int runs = 0;
    window->bindVerbHandler("clone_bootable", new CountingHandler(runs));
    // The verb travels as a pointer to UTF-16 text in the untyped argument. The const is cast away
    // to fit the parameter; the literal must not be written to.
    const auto run = [&](uint32_t id, const char16_t* verb) {
        return window->handle(nullptr, FXSEL(SEL_COMMAND, id),
                              const_cast<char16_t*>(verb));  // NOLINT
    };
    EXPECT_EQ(run(FXQShellWindow::ID_RUN_VERB, u"clone_bootable"), 42);
    EXPECT_EQ(runs, 1);
    // Without a verb the message counts as handled, and the count below stays at 1: no handler
    // ran.
    EXPECT_EQ(run(FXQShellWindow::ID_RUN_VERB, nullptr), 1);
    EXPECT_EQ(runs, 1);
    // "about" from a page and from a preview link.
    EXPECT_EQ(run(FXQShellWindow::ID_RUN_VERB, u"about"), 1);
    EXPECT_EQ(window->abouts, 1);
    EXPECT_EQ(run(FXQShellWindow::ID_PREVIEW_VERB, u"about"), 1);
    EXPECT_EQ(window->abouts, 2);
    EXPECT_EQ(run(FXQShellWindow::ID_PREVIEW_VERB, nullptr), 1);
    EXPECT_EQ(run(FXQShellWindow::ID_LINK, nullptr), 1);
    // "exit" sends the window what its close button sends; the target is asked.
    target.window = window;
    window->setTarget(&target);
    window->setSelector(5);
    EXPECT_EQ(run(FXQShellWindow::ID_RUN_VERB, u"exit"), 1);
    // Kept and cleared, so that the two ways of closing are recorded apart and can be compared
    // entry by entry.
    const std::vector<std::string> byVerb = target.seen;
    target.seen.clear();
    (void)window->handle(window, FXSEL(SEL_CLOSE, 0), nullptr);
    EXPECT_EQ(byVerb, target.seen);
    // One message and no more: 5 is the selector set above, and "window" says who sent it. The
    // target's 1 refuses the close, so the window is still there for the second way.
    EXPECT_EQ(byVerb, std::vector<std::string>{"26 5 window"});
    // Detached before the window is deleted, so its teardown sends nothing to the target.
    window->setTarget(nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A placement kept for the first show that reaches off the screen is pulled onto it.
TEST(ShellWindowShowing, APendingPlacementOffTheScreenIsPulledOntoIt) {
    struct Case {
        FXTopPlacement pending;
        Rect placed;
    };
    // The screen is 320 x 240. In the first case 250 + 120 = 370 goes 50 past the right edge, so x
    // becomes 200, and 180 + 90 = 270 is 30 too far, so y becomes 150. A negative corner moves to
    // 0. A size of 400 x 300 is cut to the screen's; a placement that fits is left alone.
    const Case cases[] = {
        {{FXTopPlacement::NORMAL, 250, 180, 120, 90}, {200, 150, 120, 90}},
        {{FXTopPlacement::NORMAL, -30, -20, 120, 90}, {0, 0, 120, 90}},
        {{FXTopPlacement::NORMAL, 10, 20, 400, 300}, {0, 0, 320, 240}},
        {{FXTopPlacement::NORMAL, 10, 20, 120, 90}, {10, 20, 120, 90}},
    };
    for (const Case& c : cases) {
        Desktop desktop;
        auto* window = desktop.window =
            new TestShellWindow(&desktop.screen.app, DECOR_MASK, 100, 80);
        window->create();
        window->setPlacement(c.pending, false);
        window->showPlacement(PLACEMENT_SCREEN);
        FXTopPlacement now;
        window->getPlacement(now);
        EXPECT_EQ(Show(Rect{now.x, now.y, now.w, now.h}), Show(c.placed))
            << Show(Rect{c.pending.x, c.pending.y, c.pending.w, c.pending.h});
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
