// The explorer bar: its sizes without children, the placement of fill and fixed children with
// the margins and the vertical scroll bar taking its width, the scroll bars held still while a
// child animates (id 25 answering 1 only then), and the screen after moving the contents equal
// to a full repaint at the new position. The bar commands: their colours, cursor and font, and
// the update they ask of their target.
#include "widgetlib/explorer/fxq_explorer_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "widgetlib/explorer/testing/explorer_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using ExplorerTesting::Block;
using ExplorerTesting::Screen;

TEST(FXQExplorerBar, MadeWithItsSpacingsAndEmptySizes) {
    Screen s;
    auto* bar = new FXQExplorerBar(s.shell);
    EXPECT_STREQ(bar->getClassName(), "FXQExplorerBar");
    EXPECT_EQ(bar->marginTop, 10);
    EXPECT_EQ(bar->marginBottom, 10);
    EXPECT_EQ(bar->marginLeft, 10);
    EXPECT_EQ(bar->marginRight, 10);
    EXPECT_EQ(bar->spacing, 10);
    EXPECT_EQ(bar->getBackColor(), 0xFFDF8D6Fu);
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_TRUE(bar->shown());
    // Only the scroll bars and the corner: nothing to size.
    EXPECT_EQ(bar->getDefaultWidth(), 0);
    EXPECT_EQ(bar->getHeightForWidth(200), 0);
    EXPECT_EQ(bar->getContentHeight(), 10 + 10 - 10);
    EXPECT_EQ(bar->getContentWidth(), 0);
    // A hidden child counts for nothing either.
    auto* hidden = new Block(bar, 80, 40);
    hidden->hide();
    EXPECT_EQ(bar->getDefaultWidth(), 0);
    EXPECT_EQ(bar->getHeightForWidth(200), 0);
    // The manufacture function makes an empty one.
    FXObject* made = FXQExplorerBar::metaClass.makeInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isMemberOf(&FXQExplorerBar::metaClass));
    delete made;
}

struct Child {
    int32_t width;
    int32_t height;
    bool fill;
};
struct Placed {
    int32_t x, y, w, h;
};

TEST(FXQExplorerBar, PlacesFillAndFixedChildrenWithinTheMargins) {
    const struct {
        const char* name;
        int32_t top, bottom, left, right, spacing;
        std::vector<Child> children;
        bool scrollBar;
        std::vector<Placed> placed;  // widths of filling children without the bar's width
    } kCases[] = {
        {"default margins",
         10,
         10,
         10,
         10,
         10,
         {{50, 60, true}, {80, 40, false}},
         false,
         {{10, 10, 180, 60}, {10, 80, 80, 40}}},
        {"own margins",
         3,
         4,
         5,
         6,
         7,
         {{50, 20, true}, {30, 25, true}, {90, 10, false}},
         false,
         {{5, 3, 189, 20}, {5, 30, 189, 25}, {5, 62, 90, 10}}},
        {"taller than the bar",
         10,
         10,
         10,
         10,
         10,
         {{50, 150, true}, {70, 150, false}},
         true,
         {{10, 10, 180, 150}, {10, 170, 70, 150}}},
        {"no margins",
         0,
         0,
         0,
         0,
         0,
         {{40, 120, true}, {40, 120, true}},
         false,
         {{0, 0, 200, 120}, {0, 120, 200, 120}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Screen s;
        auto* bar = new FXQExplorerBar(s.shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
        bar->marginTop = c.top;
        bar->marginBottom = c.bottom;
        bar->marginLeft = c.left;
        bar->marginRight = c.right;
        bar->spacing = c.spacing;
        std::vector<Block*> blocks;
        int32_t widest = 0;
        int32_t sum = 0;
        for (const Child& child : c.children) {
            blocks.push_back(
                new Block(bar, child.width, child.height, child.fill ? LAYOUT_FILL_X : 0));
            widest = std::max(widest, child.width);
            sum += child.height + c.spacing;
        }
        bar->create();
        bar->position(0, 0, 200, 240);
        bar->layout();
        EXPECT_EQ(bar->verticalScrollBar()->shown(), c.scrollBar);
        EXPECT_FALSE(bar->horizontalScrollBar()->shown());
        const int32_t barWidth = c.scrollBar ? bar->verticalScrollBar()->getDefaultWidth() : 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE(i);
            const Placed& p = c.placed[i];
            EXPECT_EQ(blocks[i]->getX(), p.x);
            EXPECT_EQ(blocks[i]->getY(), p.y);
            EXPECT_EQ(blocks[i]->getWidth(), c.children[i].fill ? p.w - barWidth : p.w);
            EXPECT_EQ(blocks[i]->getHeight(), p.h);
        }
        EXPECT_EQ(bar->getDefaultWidth(), widest + c.left + c.right);
        EXPECT_EQ(bar->getHeightForWidth(200), sum + c.top + c.bottom - c.spacing);
        EXPECT_EQ(bar->getContentHeight(), sum + c.top + c.bottom - c.spacing);
        // The scroll bar steps by a line of the normal font.
        auto* font = reinterpret_cast<FXFont*>(s.screen.app.getNormalFont().value());
        EXPECT_EQ(bar->verticalScrollBar()->getLine(), font->getFontHeight());
    }
}

// A child that grows while the bar is told an animation runs gets no scroll bar until the
// animation has ended; the bar answers id 25 with 1 only in between.
TEST(FXQExplorerBar, AnimationHoldsTheScrollBarsUntilItEnds) {
    Screen s;
    auto* bar = new FXQExplorerBar(s.shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    auto* group = new Block(bar, 100, 60, LAYOUT_FILL_X);
    auto* other = new Block(bar, 100, 50, LAYOUT_FILL_X, 0xFF20A040);
    bar->create();
    bar->position(0, 0, 200, 240);
    s.Paint();
    const auto animating = [&] {
        return bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETINTVALUE), nullptr);
    };
    EXPECT_EQ(animating(), 0);
    EXPECT_FALSE(bar->verticalScrollBar()->shown());
    EXPECT_EQ(bar->handle(group, FXSEL(SEL_COLLAPSED, 0), nullptr), 0);
    EXPECT_EQ(animating(), 1);
    for (int32_t h : {120, 200, 300, 400}) {
        SCOPED_TRACE(h);
        group->defaultHeight = h;
        group->recalc();
        s.Paint();
        EXPECT_EQ(group->getHeight(), h);
        EXPECT_EQ(other->getY(), 10 + h + 10);
        EXPECT_FALSE(bar->verticalScrollBar()->shown());
        EXPECT_EQ(group->getWidth(), 180);
        EXPECT_EQ(animating(), 1);
    }
    EXPECT_EQ(bar->handle(group, FXSEL(SEL_EXPANDED, 0), nullptr), 0);
    EXPECT_EQ(animating(), 0);
    s.Paint();
    EXPECT_TRUE(bar->verticalScrollBar()->shown());
    EXPECT_EQ(group->getWidth(), 180 - bar->verticalScrollBar()->getDefaultWidth());
    // Without an animation a growing child brings the bar at once; shrinking takes it away.
    group->defaultHeight = 60;
    group->recalc();
    s.Paint();
    EXPECT_FALSE(bar->verticalScrollBar()->shown());
    group->defaultHeight = 400;
    group->recalc();
    s.Paint();
    EXPECT_TRUE(bar->verticalScrollBar()->shown());
}

// Moving the contents leaves on the screen what a full repaint at the new position shows.
TEST(FXQExplorerBar, MovedContentsEqualAFullRepaint) {
    CORVALEN_REQUIRE_TOOL("compare");
    Screen s;
    auto* bar = new FXQExplorerBar(s.shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    auto* first = new Block(bar, 100, 150, LAYOUT_FILL_X, 0xFF3080C0);
    new Block(bar, 120, 90, 0, 0xFF20A040);
    new Block(bar, 100, 200, LAYOUT_FILL_X, 0xFFC04020);
    bar->create();
    bar->position(0, 0, 220, 240);
    s.Paint();
    ASSERT_TRUE(bar->verticalScrollBar()->shown());
    int step = 0;
    std::string previous;
    for (int32_t y : {-7, -40, -41, -200, -13, 0, -250}) {
        SCOPED_TRACE(y);
        bar->setPosition(0, y);
        int32_t px = 0;
        int32_t py = 0;
        bar->getPosition(px, py);
        EXPECT_EQ(py, std::max(y, -(bar->getContentHeight() - bar->viewportHeight())));
        s.Paint();
        const std::string moved = s.Dump("moved" + std::to_string(step) + ".png");
        bar->update();
        s.Paint();
        const std::string full = s.Dump("full" + std::to_string(step) + ".png");
        EXPECT_EQ(gr_testing::DifferentPixels(moved, full), 0);
        EXPECT_EQ(first->getY(), py + bar->marginTop);
        EXPECT_EQ(first->getX(), bar->marginLeft);
        // The picture did change from the last position.
        if (!previous.empty()) {
            EXPECT_GT(gr_testing::DifferentPixels(moved, previous), 0);
        }
        previous = moved;
        ++step;
    }
}

class UpdateTarget : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_UPDATE) {
            ids.push_back(FXSELID(selector));
            data.push_back(argument);
        }
        return 1;
    }
    std::vector<uint32_t> ids;
    std::vector<void*> data;
};

TEST(FXQExplorerBarCommand, LinkLookAndTheUpdateItAsks) {
    Screen s;
    UpdateTarget target;
    auto* bar = new FXQExplorerBar(s.shell);
    auto* command = new FXQExplorerBarCommand(bar, u"Copy the disk", nullptr, &target, 77);
    command->setUserData(&target);
    EXPECT_STREQ(command->getClassName(), "FXQExplorerBarCommand");
    EXPECT_EQ(command->getTextColor(), 0xFFC65D21u);
    EXPECT_EQ(command->getSelTextColor(), 0xFFFF8E42u);
    EXPECT_EQ(command->getPadRight(), 2);
    EXPECT_NE(command->flags() & FLAG_SELF_UPDATE, 0u);
    EXPECT_EQ(command->getDefaultCursor(), s.screen.app.getDefaultCursor(1));
    EXPECT_TRUE(command->getAccelText().empty());
    EXPECT_EQ(command->getFont(), reinterpret_cast<FXFont*>(s.screen.app.getNormalFont().value()));
    EXPECT_TRUE(command->canFocus());
    // The target is asked with the command's id and no data, whatever the mask.
    command->sendUpdate(0);
    command->sendUpdate(0x10000000);
    ASSERT_EQ(target.ids.size(), 2u);
    EXPECT_EQ(target.ids[0], 77u);
    EXPECT_EQ(target.data[0], nullptr);
    // Not while its parent is hidden.
    command->setFlags(FLAG_PARENT_HIDDEN);
    command->sendUpdate(0);
    EXPECT_EQ(target.ids.size(), 2u);
    command->clearFlags(FLAG_PARENT_HIDDEN);
    command->setTarget(nullptr);
    command->sendUpdate(0);
    EXPECT_EQ(target.ids.size(), 2u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
