// Tool-bar docking commands: the side change over every combination of the exchanged hints, the
// fixed sizes and LAYOUT_IGNORE_WIDTH and every pair of sides against a Python model of the
// exchange table; the listed cases; each command answered 1 with one call of dock or undock
// through the virtual table; the side query; and the update queries of the docking ids.
#include "toolkit/widgets/fx_toolbar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

FramebufferMode Screen() {
    return FramebufferMode::Standard(16, 160, 120);
}

// Records the calls of the two docking operations, then does what the tool bar does.
class RecordingToolbar : public FXToolbar {
public:
    using FXToolbar::FXToolbar;
    void dock(uint32_t side, FXWindow* sibling) override {
        calls.push_back("dock " + std::to_string(side) + " " +
                        std::to_string(reinterpret_cast<intptr_t>(sibling)));
        FXToolbar::dock(side, sibling);
    }
    void undock() override {
        calls.push_back("undock");
        FXToolbar::undock();
    }
    std::vector<std::string> calls;
};

class Recorder : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        ids.push_back(FXSELID(selector));
        return 1;
    }
    std::vector<uint32_t> ids;
};

struct Bars {
    explicit Bars(AppOnScreen& screen) {
        site = new FXShell(&screen.app, 0, 0, 0, 160, 120);
        wet = new FXShell(&screen.app, 0, 0, 0, 60, 30);
        site->create();
        wet->create();
    }
    ~Bars() {
        delete site;
        delete wet;
    }
    FXShell* site;
    FXShell* wet;
};

// Hints that the exchange reads, and some that it does not.
constexpr uint32_t kHintBits[] = {LAYOUT_RIGHT,     LAYOUT_CENTER_X,   LAYOUT_FILL_X,
                                  LAYOUT_BOTTOM,    LAYOUT_CENTER_Y,   LAYOUT_FILL_Y,
                                  LAYOUT_FIX_WIDTH, LAYOUT_FIX_HEIGHT, LAYOUT_IGNORE_WIDTH};

TEST(FXToolbar, SideChangeMatchesTheModelForEveryCombination) {
    AppOnScreen screen(Screen());
    Bars bars(screen);
    // A frame style stands for the options outside the layout hints, which must survive.
    auto* bar = new FXToolbar(bars.site, 0x1000);
    std::ostringstream cases;
    std::ostringstream got;
    for (uint32_t subset = 0; subset < (1u << 9); ++subset) {
        uint32_t hints = 0;
        for (int bit = 0; bit < 9; ++bit) {
            if ((subset & (1u << bit)) != 0) {
                hints |= kHintBits[bit];
            }
        }
        for (uint32_t from = 0; from < 4; ++from) {
            for (uint32_t to = 0; to < 4; ++to) {
                bar->setLayoutHints(hints | from);
                cases << bar->getOptions() << ' ' << to << '\n';
                bar->setDockingSide(to);
                got << bar->getOptions() << '\n';
            }
        }
    }
    const char* model = R"(
import sys
H = [(0x4, 0x10), (0x8, 0x20), (0x400, 0x800)]
for line in sys.stdin:
    old, side = map(int, line.split())
    if old & 3 == side:
        print(old)
        continue
    new = 0
    if side & 2:
        if old & 2:
            new = old & 0x830
        else:
            for h, v in H:
                if old & h:
                    new |= v
    else:
        if old & 2:
            for h, v in H:
                if old & v:
                    new |= h
        else:
            new = old & 0x40C
    new |= (old & 0x300) | side
    print((new & 0xFBF) | (old & ~0xFBF))
)";
    const std::vector<std::string> want =
        ToolkitTesting::OracleLines({"python3", "-c", model}, cases.str());
    std::istringstream have(got.str());
    std::istringstream input(cases.str());
    std::string line;
    std::string in;
    size_t n = 0;
    int bad = 0;
    while (std::getline(have, line) && std::getline(input, in)) {
        ASSERT_LT(n, want.size());
        if (line != want[n] && ++bad <= 5) {
            ADD_FAILURE() << "options and side " << in << ": got " << line << ", model " << want[n];
        }
        ++n;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(n, 512u * 16u);
    EXPECT_EQ(want.size(), n);
}

TEST(FXToolbar, ListedSideChanges) {
    AppOnScreen screen(Screen());
    Bars bars(screen);
    const struct {
        const char* name;
        uint32_t hints;
        uint32_t side;
        uint32_t want;
    } cases[] = {
        {"top fill-x to left", LAYOUT_SIDE_TOP | LAYOUT_FILL_X, 2,
         LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y},
        {"left fill-y to top", LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y, 0,
         LAYOUT_SIDE_TOP | LAYOUT_FILL_X},
        {"fix-x to right", LAYOUT_FIX_X, 3, LAYOUT_SIDE_RIGHT | LAYOUT_FIX_Y},
        {"right alone", LAYOUT_RIGHT, 3, LAYOUT_SIDE_RIGHT | LAYOUT_BOTTOM},
        {"centre-x alone", LAYOUT_CENTER_X, 2, LAYOUT_SIDE_LEFT | LAYOUT_CENTER_Y},
        {"top to bottom keeps the horizontal hints",
         LAYOUT_RIGHT | LAYOUT_CENTER_X | LAYOUT_FILL_X | LAYOUT_BOTTOM | LAYOUT_CENTER_Y |
             LAYOUT_FILL_Y,
         1, LAYOUT_SIDE_BOTTOM | LAYOUT_RIGHT | LAYOUT_CENTER_X | LAYOUT_FILL_X},
        {"left to right keeps the vertical hints",
         LAYOUT_SIDE_LEFT | LAYOUT_RIGHT | LAYOUT_FILL_X | LAYOUT_BOTTOM | LAYOUT_FILL_Y, 3,
         LAYOUT_SIDE_RIGHT | LAYOUT_BOTTOM | LAYOUT_FILL_Y},
        {"fixed sizes survive", LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT | LAYOUT_IGNORE_WIDTH, 2,
         LAYOUT_SIDE_LEFT | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT},
        {"the same side changes nothing", LAYOUT_SIDE_BOTTOM | LAYOUT_IGNORE_WIDTH | LAYOUT_FILL_Y,
         1, LAYOUT_SIDE_BOTTOM | LAYOUT_IGNORE_WIDTH | LAYOUT_FILL_Y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = new FXToolbar(bars.site, c.hints);
        bar->setDockingSide(c.side);
        EXPECT_EQ(bar->getLayoutHints(), c.want);
        delete bar;
    }
}

// Each command is answered 1 and makes exactly one call through the virtual table: dock with
// its side and the marker -1, or undock.
TEST(FXToolbar, CommandsCallDockAndUndockOnce) {
    AppOnScreen screen(Screen());
    Bars bars(screen);
    auto* bar = new RecordingToolbar(bars.site, bars.wet, LAYOUT_FILL_X);
    // Undocking moves the bar into the created wet dock, so it is created too.
    bar->create();
    const struct {
        uint32_t id;
        const char* call;
        uint32_t hints;
    } cases[] = {
        {ID_DOCK_LEFT, "dock 2 -1", LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y},
        {ID_DOCK_TOP, "dock 0 -1", LAYOUT_SIDE_TOP | LAYOUT_FILL_X},
        {ID_DOCK_TOP, "dock 0 -1", LAYOUT_SIDE_TOP | LAYOUT_FILL_X},  // the same side again
        {ID_DOCK_BOTTOM, "dock 1 -1", LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X},
        {ID_DOCK_RIGHT, "dock 3 -1", LAYOUT_SIDE_RIGHT | LAYOUT_FILL_Y},
        {ID_UNDOCK, "undock", LAYOUT_SIDE_RIGHT | LAYOUT_FILL_Y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        bar->calls.clear();
        EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, c.id), reinterpret_cast<void*>(5)), 1);
        EXPECT_EQ(bar->calls, std::vector<std::string>{c.call});
        EXPECT_EQ(bar->getLayoutHints(), c.hints);
    }
    // Without a wet dock window undocking changes nothing and is still answered.
    auto* fixed = new FXToolbar(bars.site, LAYOUT_SIDE_BOTTOM);
    EXPECT_EQ(fixed->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNDOCK), nullptr), 1);
    EXPECT_TRUE(fixed->isDocked());
    EXPECT_EQ(fixed->getLayoutHints(), LAYOUT_SIDE_BOTTOM);
}

TEST(FXToolbar, SideQueryAndUpdates) {
    AppOnScreen screen(Screen());
    Bars bars(screen);
    const struct {
        uint32_t side;
        bool floating;
        bool notTop;
    } cases[] = {
        {0, false, false}, {1, false, true}, {2, false, true},
        {3, false, true},  {0, true, false}, {1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side * 2 + c.floating);
        // A floating bar sits in its wet dock window.
        auto* bar = new FXToolbar(c.floating ? bars.wet : bars.site, bars.wet, c.side);
        EXPECT_EQ(bar->isDocked(), !c.floating);
        EXPECT_EQ(bar->isSideNotTop(), c.notTop);
        delete bar;
    }
    // The update queries of the dock ids check the side the bar is docked on.
    auto* bar = new FXToolbar(bars.site, bars.wet, LAYOUT_SIDE_LEFT);
    Recorder sender;
    for (uint32_t id = ID_DOCK_TOP; id <= ID_DOCK_RIGHT; ++id) {
        EXPECT_EQ(bar->handle(&sender, FXSEL(SEL_UPDATE, id), nullptr), 1);
    }
    EXPECT_EQ(bar->handle(&sender, FXSEL(SEL_UPDATE, ID_UNDOCK), nullptr), 1);
    EXPECT_EQ(sender.ids, (std::vector<uint32_t>{ID_UNCHECK, ID_UNCHECK, ID_CHECK, ID_UNCHECK,
                                                 ID_UNCHECK, ID_ENABLE}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
