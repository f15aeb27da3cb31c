// Switchers: the command ids 62 to 162 and their update checks as a table, the next page on a
// repeated id, setCurrent's edge cases, the default size of hidden pages, the stacked layout,
// and the refresh that reaches only the shown page.
#include "toolkit/widgets/fx_switcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// Records the messages of one type it gets (type, id, argument).
class Recorder : public FXObject {
public:
    explicit Recorder(uint32_t only = SEL_COMMAND) : only(only) {}
    struct Heard {
        uint32_t type;
        uint32_t id;
        intptr_t argument;
        bool operator==(const Heard&) const = default;
    };
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) != only) {
            return 0;
        }
        heard.push_back(
            {FXSELTYPE(selector), FXSELID(selector), reinterpret_cast<intptr_t>(argument)});
        return 1;
    }
    uint32_t only;
    std::vector<Heard> heard;
};

class Page : public FXWindow {
public:
    Page(FXComposite* parent, int32_t dw, int32_t dh) : FXWindow(parent, 0), dw_(dw), dh_(dh) {}
    int32_t getDefaultWidth() override { return dw_; }
    int32_t getDefaultHeight(int32_t = -1) override { return dh_; }

private:
    int32_t dw_;
    int32_t dh_;
};

struct Pages {
    explicit Pages(AppOnScreen& screen, int count = 3) {
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        switcher = new FXSwitcher(shell, FRAME_RAISED, 0, 0, 0, 0, 3, 4, 5, 6);
        switcher->setTarget(&target);
        switcher->setSelector(9);
        for (int i = 0; i < count; ++i) {
            pages.push_back(new Page(switcher, 10 + 20 * i, 40 - 10 * i));
        }
        shell->create();
        shell->show();
        switcher->position(10, 10, 200, 100);
        screen.Settle();
    }
    ~Pages() { delete shell; }
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (FXWindow* page : pages) {
            out.push_back(page->shown());
        }
        return out;
    }
    int Send(uint32_t type, uint32_t id, void* argument = nullptr) {
        return switcher->handle(&sender, FXSEL(type, id), argument);
    }
    FXShell* shell;
    FXSwitcher* switcher;
    std::vector<FXWindow*> pages;
    Recorder target;
    Recorder sender;
};

TEST(FXSwitcher, OpenCommandsPickThePageOrTheNext) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Pages p(screen);
    EXPECT_EQ(p.Shown(), (std::vector<bool>{true, false, false}));
    // Id 63 on page 0 shows page 1 and tells the target; 63 again goes on to page 2 silently.
    EXPECT_EQ(p.Send(SEL_COMMAND, 63), 1);
    EXPECT_EQ(p.switcher->getCurrent(), 1);
    EXPECT_EQ(p.target.heard, (std::vector<Recorder::Heard>{{SEL_COMMAND, 9, 1}}));
    screen.Settle();
    EXPECT_EQ(p.Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(p.Send(SEL_COMMAND, 63), 1);
    EXPECT_EQ(p.switcher->getCurrent(), 2);
    EXPECT_EQ(p.target.heard.size(), 1u);
    screen.Settle();
    EXPECT_EQ(p.Shown(), (std::vector<bool>{false, false, true}));
    // The last id reaches child 100; there is none, so every page hides.
    EXPECT_EQ(p.Send(SEL_COMMAND, 162), 1);
    EXPECT_EQ(p.switcher->getCurrent(), 100);
    screen.Settle();
    EXPECT_EQ(p.Shown(), (std::vector<bool>{false, false, false}));
    // Outside the range the switcher does not answer.
    EXPECT_EQ(p.Send(SEL_COMMAND, 163), 0);
    EXPECT_EQ(p.Send(SEL_COMMAND, 61), 0);
}

// The update query of id 62 + k checks the sender when page k is shown, else unchecks it.
TEST(FXSwitcher, UpdateChecksTheShownPageOnly) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Pages p(screen);
    const struct {
        int32_t current;
        uint32_t id;
        uint32_t answer;
    } cases[] = {
        {0, 62, ID_CHECK}, {0, 63, ID_UNCHECK},  {1, 63, ID_CHECK},    {1, 62, ID_UNCHECK},
        {2, 64, ID_CHECK}, {2, 162, ID_UNCHECK}, {100, 162, ID_CHECK}, {100, 62, ID_UNCHECK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        p.switcher->setCurrent(c.current);
        p.sender.heard.clear();
        EXPECT_EQ(p.Send(SEL_UPDATE, c.id), 1);
        EXPECT_EQ(p.sender.heard, (std::vector<Recorder::Heard>{{SEL_COMMAND, c.answer, 0}}));
    }
}

TEST(FXSwitcher, SetCurrentAndTheValueCommands) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Pages p(screen);
    p.switcher->setCurrent(-1, true);
    EXPECT_EQ(p.switcher->getCurrent(), 0);
    p.switcher->setCurrent(0, true);
    EXPECT_TRUE(p.target.heard.empty());
    p.switcher->setCurrent(2, true);
    EXPECT_EQ(p.target.heard, (std::vector<Recorder::Heard>{{SEL_COMMAND, 9, 2}}));
    p.target.heard.clear();
    // The value commands never notify.
    EXPECT_EQ(p.Send(SEL_COMMAND, ID_SETVALUE, reinterpret_cast<void*>(1)), 1);
    EXPECT_EQ(p.switcher->getCurrent(), 1);
    int32_t value = 0;
    EXPECT_EQ(p.Send(SEL_COMMAND, ID_SETINTVALUE, &value), 1);
    EXPECT_EQ(p.switcher->getCurrent(), 0);
    value = 7;
    EXPECT_EQ(p.Send(SEL_COMMAND, ID_GETINTVALUE, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(p.target.heard.empty());
    // Beyond the last child every page hides.
    p.switcher->setCurrent(5);
    screen.Settle();
    EXPECT_EQ(p.Shown(), (std::vector<bool>{false, false, false}));
}

// All pages on the inner rectangle; the default size is the largest page's, hidden or not.
TEST(FXSwitcher, StacksPagesAndSizesByTheLargest) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Pages p(screen);
    const int32_t border = p.switcher->getBorderWidth();
    ASSERT_EQ(border, 1);
    for (FXWindow* page : p.pages) {
        EXPECT_EQ(page->getX(), border + 3);
        EXPECT_EQ(page->getY(), border + 5);
        EXPECT_EQ(page->getWidth(), 200 - 3 - 4 - 2 * border);
        EXPECT_EQ(page->getHeight(), 100 - 5 - 6 - 2 * border);
    }
    EXPECT_FALSE(p.pages[2]->shown());
    EXPECT_EQ(p.switcher->getDefaultWidth(), 3 + 4 + 2 + 50);
    EXPECT_EQ(p.switcher->getDefaultHeight(), 5 + 6 + 2 + 40);
}

// A refresh passes to the shown page alone: a hidden page's control is not asked its state.
TEST(FXSwitcher, RefreshReachesOnlyTheShownPage) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Pages p(screen);
    std::vector<Recorder> targets(3, Recorder(SEL_UPDATE));
    for (size_t i = 0; i < p.pages.size(); ++i) {
        p.pages[i]->setTarget(&targets[i]);
        p.pages[i]->setSelector(static_cast<uint32_t>(i + 1));
        p.pages[i]->enableSelfUpdate();
    }
    p.switcher->setCurrent(1);
    screen.Settle();
    for (Recorder& target : targets) {
        target.heard.clear();
    }
    p.switcher->sendUpdate(1);
    EXPECT_TRUE(targets[0].heard.empty());
    EXPECT_EQ(targets[1].heard, (std::vector<Recorder::Heard>{{SEL_UPDATE, 2, 0}}));
    EXPECT_TRUE(targets[2].heard.empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
