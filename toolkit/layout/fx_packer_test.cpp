// Packer and horizontal frame layout: placements and default sizes as tables, the shares of
// random horizontal frames, the focus moves between children.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/stream_bytes.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Saved;

// A child of a given default size: a frame with no border whose paddings make the size.
FXFrame* Sized(FXWindow* parent, uint32_t hints, int32_t w, int32_t h) {
    // The whole width is the left padding and the whole height the top padding. The frame's own
    // size is 0, so a test that uses a fixed size hint calls position first.
    return new FXFrame(parent, hints, 0, 0, 0, 0, w, 0, h, 0);
}

// A child that takes the focus when asked.
class PackerFocusable : public FXWindow {
    FXDECLARE(PackerFocusable)
public:
    PackerFocusable() = default;
    PackerFocusable(FXWindow* parent, int32_t x, int32_t y)
        : FXWindow(parent, LAYOUT_FIX_X | LAYOUT_FIX_Y, x, y, 5, 5) {
        show();
    }
    bool canFocus() const override { return true; }
    // Not an override: the message reaches it through the map below. Returning 1 reports the
    // message as handled.
    int32_t onFocusSelf(FXObject*, FXSelector, void*) {
        setFocus();
        return 1;
    }
};

const FXMapEntry PackerFocusableMap[] = {
    FXMAPFUNC(SEL_FOCUS_SELF, 0, PackerFocusable::onFocusSelf),
};
FXIMPLEMENT(PackerFocusable, FXWindow, PackerFocusableMap, ARRAYNUMBER(PackerFocusableMap))

struct Slot {
    int32_t x, y, w, h;
};

// Compares children with slots in list order, hidden children included.
void ExpectSlots(FXWindow* parent, const std::vector<Slot>& slots) {
    size_t i = 0;
    for (FXWindow* child = parent->getFirst(); child != nullptr; child = child->getNext(), ++i) {
        // Guards the indexing below. A fatal failure leaves only this function, so the calling
        // test goes on.
        ASSERT_LT(i, slots.size());
        EXPECT_EQ(child->getX(), slots[i].x) << "child " << i;
        EXPECT_EQ(child->getY(), slots[i].y) << "child " << i;
        EXPECT_EQ(child->getWidth(), slots[i].w) << "child " << i;
        EXPECT_EQ(child->getHeight(), slots[i].h) << "child " << i;
    }
    // Catches a parent with fewer children than slots, which the loop alone would let pass.
    EXPECT_EQ(i, slots.size());
}

// GoogleTest builds a new fixture for each test, so windows and focus do not carry over from one
// to the next.
class PackerTest : public ::testing::Test {
protected:
    AppOnScreen screen{FramebufferMode::Standard(32, 200, 150)};
};

TEST_F(PackerTest, TopSideChildrenStackWithTheirSpacing) {
    // Border 1 (sunken), paddings 2, 3, 4, 6 (left, right, top, bottom), vspacing 5.
    auto* packer = new FXPacker(screen.root, FRAME_SUNKEN, 0, 0, 60, 100, 2, 3, 4, 6, 7, 5);
    Sized(packer, 0, 10, 20);
    Sized(packer, 0, 12, 30);
    // The 55 is 20 + 5 + 30, both heights with one vspacing; the 2 is the border at top and
    // bottom. Across, only the widest child counts and hspacing stays out.
    EXPECT_EQ(packer->getDefaultHeight(60), 4 + 6 + 2 + 55);
    EXPECT_EQ(packer->getDefaultWidth(), 2 + 3 + 2 + 12);
    packer->layout();
    // The first child starts at border plus padding, 1 + 2 across and 1 + 4 down. The second
    // follows at 5 + 20 + 5 = 30.
    ExpectSlots(packer, {{3, 5, 10, 20}, {3, 30, 12, 30}});
    EXPECT_EQ(packer->flags() & FLAG_DIRTY, 0u);
}

TEST_F(PackerTest, PlacementsByHint) {
    // Both lists go by child order: entry 0 belongs to the 10 x 20 child, entry 1 to the 30 x 10
    // one.
    struct Case {
        const char* what;
        std::vector<uint32_t> hints;
        std::vector<Slot> slots;
    };
    // A 100 x 80 packer without border, paddings 0, spacings h 4, v 3; children 10 x 20 and
    // 30 x 10 (and 6 x 6).
    const Case cases[] = {
        {"left then right",
         {LAYOUT_SIDE_LEFT, LAYOUT_SIDE_RIGHT},
         {{0, 0, 10, 20}, {70, 0, 30, 10}}},
        {"left, fill y and bottom",
         {LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y, LAYOUT_SIDE_LEFT | LAYOUT_BOTTOM},
         {{0, 0, 10, 80}, {14, 70, 30, 10}}},
        {"centred in a left stack uses no space",
         {LAYOUT_SIDE_LEFT | LAYOUT_CENTER_X, LAYOUT_SIDE_LEFT},
         {{45, 0, 10, 20}, {0, 0, 30, 10}}},
        {"bottom side, right and centred",
         {LAYOUT_SIDE_BOTTOM | LAYOUT_RIGHT, LAYOUT_SIDE_BOTTOM | LAYOUT_CENTER_X},
         {{90, 60, 10, 20}, {35, 47, 30, 10}}},
        {"top, fill x then centred y alone",
         {LAYOUT_FILL_X, LAYOUT_CENTER_Y},
         {{0, 0, 100, 20}, {0, 46, 30, 10}}},
        {"fixed position and size",
         {LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0},
         {{7, 9, 11, 13}, {0, 0, 30, 10}}},
    };
    // In the bottom case the first child sits at y 80 - 20 = 60; spacing 3 leaves 57, so the
    // second gets 57 - 10 = 47 and, centred, x (100 - 30) / 2 = 35. In the centred y case the
    // first child and its spacing use 23, and the second is centred in the 57 left: 23 + (57 - 10)
    // / 2 = 46.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FXPacker packer(screen.root, 0, 0, 0, 100, 80, 0, 0, 0, 0, 4, 3);
        FXFrame* a = Sized(&packer, c.hints[0], 10, 20);
        Sized(&packer, c.hints[1], 30, 10);
        // Only the fixed case keeps this place and size. In the others layout must replace all
        // four values.
        a->position(7, 9, 11, 13);
        packer.layout();
        ExpectSlots(&packer, c.slots);
    }
}

TEST_F(PackerTest, SideSpacingCountsEveryChildWithANextSiblingHiddenOrNot) {
    FXPacker packer(screen.root, 0, 0, 0, 100, 80, 1, 2, 0, 0, 5, 0);
    Sized(&packer, LAYOUT_SIDE_LEFT, 10, 5);
    Sized(&packer, LAYOUT_SIDE_LEFT, 20, 5);
    FXFrame* last = Sized(&packer, LAYOUT_SIDE_LEFT, 40, 5);
    EXPECT_EQ(packer.getDefaultWidth(), 3 + 10 + 5 + 20 + 5 + 40);
    // The second child still has a next sibling, so its spacing of 5 stays although nothing shown
    // follows it. FXHorizontalFrame differs: it counts spacings between shown children only.
    last->hide();
    EXPECT_EQ(packer.getDefaultWidth(), 3 + 10 + 5 + 20 + 5);
}

// The uniform width is 25, from the last child: the fixed child keeps its 4, and its default of 30
// does not raise the others. The filling child gets 25 too, not the 100 available.
TEST_F(PackerTest, UniformWidthOverridesFillButNotAFixedWidth) {
    FXPacker packer(screen.root, PACK_UNIFORM_WIDTH, 0, 0, 100, 80, 0, 0, 0, 0, 0, 0);
    Sized(&packer, LAYOUT_FILL_X, 10, 5);
    FXFrame* fixed = Sized(&packer, LAYOUT_FIX_WIDTH, 30, 5);
    fixed->position(0, 0, 4, 5);
    Sized(&packer, 0, 25, 5);
    packer.layout();
    ExpectSlots(&packer, {{0, 0, 25, 5}, {0, 5, 4, 5}, {0, 10, 25, 5}});
}

TEST_F(PackerTest, HorizontalFrameSharesTheWidth) {
    struct Case {
        const char* what;
        uint32_t options;
        int32_t width, pad, spacing;
        std::vector<uint32_t> hints;
        std::vector<int32_t> defaults;
        std::vector<Slot> slots;  // x and width only are compared for y and h 0..
    };
    // The fills show the rounding, which works out when each division's remainder is carried to
    // the next child. Widths 10, 20 and 30 share 100 in sixtieths: 1000 / 60 is 16 with 40 left
    // over, 2040 / 60 is 34, and 3000 / 60 is 50. Children of width 0 share equally, with the odd
    // pixel going to the last.
    const Case cases[] = {
        {"three fills of width 0",
         0,
         100,
         0,
         0,
         {LAYOUT_FILL_X, LAYOUT_FILL_X, LAYOUT_FILL_X},
         {0, 0, 0},
         {{0, 0, 33, 0}, {33, 0, 33, 0}, {66, 0, 34, 0}}},
        {"fills in proportion",
         0,
         100,
         0,
         0,
         {LAYOUT_FILL_X, LAYOUT_FILL_X, LAYOUT_FILL_X},
         {10, 20, 30},
         {{0, 0, 16, 0}, {16, 0, 34, 0}, {50, 0, 50, 0}}},
        {"a fixed-size child and a fill with spacing",
         0,
         100,
         2,
         4,
         {0, LAYOUT_FILL_X, LAYOUT_RIGHT},
         {20, 10, 15},
         {{2, 0, 20, 0}, {26, 0, 53, 0}, {83, 0, 15, 0}}},
        {"centred in its share",
         0,
         100,
         0,
         0,
         {0, LAYOUT_CENTER_X},
         {40, 20},
         {{0, 0, 40, 0}, {60, 0, 20, 0}}},
        {"uniform width against fill",
         PACK_UNIFORM_WIDTH,
         100,
         0,
         0,
         {LAYOUT_FILL_X, 0, 0},
         {10, 30, 5},
         {{0, 0, 40, 0}, {40, 0, 30, 0}, {70, 0, 30, 0}}},
    };
    // With pad 2 and spacing 4, the fill gets 100 - 4 - 8 - 20 - 15 = 53, and the last child ends
    // at 98, the inner edge. The centred child has a share of 60 starting at 40, so it sits at 40
    // + (60 - 20) / 2 = 60. Under uniform width the two plain children take 30 each, and the fill
    // takes the remaining 40 rather than 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FXHorizontalFrame frame(screen.root, c.options, 0, 0, c.width, 10, c.pad, c.pad, 0, 0,
                                c.spacing, 0);
        for (size_t i = 0; i < c.hints.size(); ++i) {
            Sized(&frame, c.hints[i], c.defaults[i], 0);
        }
        frame.layout();
        size_t i = 0;
        for (FXWindow* child = frame.getFirst(); child != nullptr; child = child->getNext(), ++i) {
            EXPECT_EQ(child->getX(), c.slots[i].x) << "child " << i;
            EXPECT_EQ(child->getWidth(), c.slots[i].w) << "child " << i;
        }
    }
}

TEST_F(PackerTest, HorizontalFrameDefaultSizes) {
    FXHorizontalFrame frame(screen.root, FRAME_RAISED, 0, 0, 100, 40, 1, 2, 3, 4, 5, 0);
    // Height is 0 despite paddings and border, while the width below still counts them: 1 + 2 and
    // a border of 1 on each side.
    EXPECT_EQ(frame.getDefaultHeight(100), 0);
    EXPECT_EQ(frame.getDefaultWidth(), 3 + 2);
    Sized(&frame, 0, 10, 0);
    // A shown child of height 0 changes nothing, as the zero rule looks at the tallest height and
    // not at the number of children.
    EXPECT_EQ(frame.getDefaultHeight(100), 0);
    Sized(&frame, 0, 20, 12);
    // Larger than the others both ways, so it would show up in either size if hidden children were
    // counted.
    FXFrame* hidden = Sized(&frame, 0, 50, 30);
    hidden->hide();
    EXPECT_EQ(frame.getDefaultWidth(), 3 + 2 + 10 + 5 + 20);
    EXPECT_EQ(frame.getDefaultHeight(100), 7 + 2 + 12);
    // A packer's default height without children is its paddings and border.
    FXPacker packer(screen.root, FRAME_RAISED, 0, 0, 100, 40, 1, 2, 3, 4, 5, 0);
    EXPECT_EQ(packer.getDefaultHeight(100), 7 + 2);
}

// Without the fixed width hint the current width of 3 gives way to the default 17; with it, the 9
// stays. Neither child uses room in the row, so the filling child gets all 100 from x 0 and
// overlaps them.
TEST_F(PackerTest, AFixedXChildOfAHorizontalFrameGetsItsFixedElseDefaultWidth) {
    FXHorizontalFrame frame(screen.root, 0, 0, 0, 100, 20);
    FXFrame* plain = Sized(&frame, LAYOUT_FIX_X, 17, 5);
    plain->position(30, 0, 3, 5);
    FXFrame* fixed = Sized(&frame, LAYOUT_FIX_X | LAYOUT_FIX_WIDTH, 17, 5);
    fixed->position(60, 0, 9, 5);
    Sized(&frame, LAYOUT_FILL_X, 0, 5);
    frame.layout();
    ExpectSlots(&frame, {{30, 0, 17, 5}, {60, 0, 9, 5}, {0, 0, 100, 5}});
}

// In random frames the filling and centred children's slots add up to the space that the
// others leave: a last child of width 0 then starts exactly at the right inner edge.
TEST_F(PackerTest, RandomFramesShareExactlyTheSpaceLeft) {
    // The fixed seed repeats the engine's sequence on every run, so a failing round can be
    // reproduced.
    std::mt19937 random(150);
    // A child with hints 0 keeps its default width. A frame holding only such children shares
    // nothing, and its end need not meet the right edge.
    const uint32_t kinds[] = {0, LAYOUT_FILL_X, LAYOUT_CENTER_X, LAYOUT_FILL_X | LAYOUT_CENTER_X};
    int shared = 0;
    for (int round = 0; round < 300; ++round) {
        const int32_t width = std::uniform_int_distribution<int32_t>(100, 400)(random);
        const int32_t pad = std::uniform_int_distribution<int32_t>(0, 4)(random);
        const int32_t spacing = std::uniform_int_distribution<int32_t>(0, 3)(random);
        FXHorizontalFrame frame(screen.root, FRAME_SUNKEN, 0, 0, width, 10, pad, pad, 0, 0, spacing,
                                0);
        const int n = std::uniform_int_distribution<int>(1, 6)(random);
        bool anyShare = false;
        for (int i = 0; i < n; ++i) {
            const uint32_t hints = kinds[random() % std::size(kinds)];
            Sized(&frame, hints, std::uniform_int_distribution<int32_t>(0, 15)(random), 1);
            anyShare = anyShare || hints != 0;
        }
        // A marker of width 0: its x shows where the space used by the children before it ends.
        FXFrame* end = Sized(&frame, 0, 0, 1);
        frame.layout();
        if (anyShare) {
            ++shared;
            // The inner right edge, with 1 for the sunken border: width 100 and pad 4 give 95. A
            // single pixel lost in rounding would move the marker off it.
            EXPECT_EQ(end->getX(), width - 1 - pad) << round;
        }
        // Every child lies inside its slot, the slots one after another.
        int32_t edge = 1 + pad;
        // Spacing is left out of edge, so this checks order and absence of overlap, not the exact
        // gaps.
        for (FXWindow* child = frame.getFirst(); child != end; child = child->getNext()) {
            EXPECT_GE(child->getX(), edge) << round;
            edge = child->getX() + child->getWidth();
        }
    }
    // Keeps the test from passing without substance: the edge check above runs only in rounds that
    // have a sharing child.
    EXPECT_GT(shared, 200);
}

TEST_F(PackerTest, FocusMovesToTheNearestChildInTheDirection) {
    FXPacker packer(screen.root, 0, 0, 0, 120, 80);
    // Created out of their x order: the search goes by place, not by list.
    auto* far = new PackerFocusable(&packer, 90, 40);
    auto* first = new PackerFocusable(&packer, 10, 20);
    auto* middle = new PackerFocusable(&packer, 50, 0);
    FXEvent event;
    // Goes through handle, so the message maps are tested along with the handlers.
    auto send = [&](uint32_t type) { return packer.handle(nullptr, FXSEL(type, 0), &event); };
    first->setFocus();
    EXPECT_EQ(send(SEL_FOCUS_RIGHT), 1);
    EXPECT_EQ(packer.getFocusChild(), middle);
    // With the middle child disabled, a move right from x 10 must pass over it to the one at 90.
    middle->disable();
    first->setFocus();
    EXPECT_EQ(send(SEL_FOCUS_RIGHT), 1);
    EXPECT_EQ(packer.getFocusChild(), far);
    // Nothing lies to the right of x 90, so the message is reported as unhandled. The next move,
    // left, still starts from that child.
    EXPECT_EQ(send(SEL_FOCUS_RIGHT), 0);
    EXPECT_EQ(send(SEL_FOCUS_LEFT), 1);
    EXPECT_EQ(packer.getFocusChild(), first);
    // Down goes by y: from the child at 20 to the one at 40.
    EXPECT_EQ(send(SEL_FOCUS_DOWN), 1);
    EXPECT_EQ(packer.getFocusChild(), far);
    EXPECT_EQ(send(SEL_FOCUS_UP), 1);
    EXPECT_EQ(packer.getFocusChild(), first);

    // In a horizontal frame Tab and Shift+Tab move right and left.
    FXHorizontalFrame row(screen.root, 0, 0, 0, 120, 20);
    // The right one is created first, so following the child list would give the opposite order.
    auto* right = new PackerFocusable(&row, 60, 0);
    auto* left = new PackerFocusable(&row, 5, 0);
    left->setFocus();
    EXPECT_EQ(row.handle(nullptr, FXSEL(SEL_FOCUS_NEXT, 0), &event), 1);
    EXPECT_EQ(row.getFocusChild(), right);
    EXPECT_EQ(row.handle(nullptr, FXSEL(SEL_FOCUS_PREVIOUS, 0), &event), 1);
    EXPECT_EQ(row.getFocusChild(), left);
}

// The same moves by the arrow keys typed on the recorded console (medium-raw codes), the grey
// ones and the keypad's without Num Lock, into a packer with the shell flag.
TEST_F(PackerTest, ArrowKeysFromTheConsoleMoveTheFocus) {
    using namespace ToolkitTesting::ConsoleKeys;
    auto* packer = new FXPacker(screen.root, 0, 0, 0, 120, 80);
    packer->setFlags(FLAG_SHELL);
    packer->show();
    auto* far = new PackerFocusable(packer, 90, 40);
    auto* first = new PackerFocusable(packer, 10, 20);
    auto* middle = new PackerFocusable(packer, 50, 0);
    packer->create();
    first->setFocus();
    screen.Settle();
    // Typed keys go to the focus window, so the packer has to be it before the first key.
    screen.app.core()->setFocusWindow(packer);
    // One running sequence: each move starts where the last one ended, so the rows cannot be
    // reordered. By x the order is first, middle, far; by y it is middle, first, far. That is why
    // down from middle reaches first, while right from first reaches middle.
    const struct {
        uint8_t key;
        FXWindow* focus;
    } kMoves[] = {
        {kRight, middle},       {kRight, far},        {kLeft, middle},
        {kKeypadLeft, first},   {kDown, far},         {kUp, first},
        {kKeypadRight, middle}, {kKeypadDown, first}, {kKeypadUp, middle},
    };
    for (const auto& move : kMoves) {
        // The same code with the top bit set is the key's release, so each key is pressed and let
        // go before the next.
        ASSERT_TRUE(screen.display.console.Type({move.key, static_cast<uint8_t>(move.key | 0x80)}));
        // The typed bytes take effect only when the queued events run, so the focus is checked
        // after this.
        screen.RunQueued();
        EXPECT_EQ(packer->getFocusChild(), move.focus) << "key " << int{move.key};
    }
    delete packer;
}

// The leaf is a grandchild, so both calls must pass down through the inner packer.
TEST_F(PackerTest, EnablingAPackerEnablesItsChildren) {
    FXPacker packer(screen.root, 0, 0, 0, 120, 80);
    FXPacker* inner = new FXPacker(&packer, 0);
    FXFrame* leaf = Sized(inner, 0, 1, 1);
    packer.disable();
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_EQ(leaf->flags() & FLAG_ENABLED, 0u);
    packer.enable();
    EXPECT_NE(leaf->flags() & FLAG_ENABLED, 0u);
}

// A packer holding a frame and a separator loads back with every field and saves the same
// bytes again.
TEST_F(PackerTest, SaveLoadSaveGivesEqualBytes) {
    // A plain window of its own as the top, so that the stream names only manufacturable classes.
    auto* top = new FXWindow(&screen.app, nullptr, nullptr, 0);
    // Paddings and spacings are all different, so two fields swapped between save and load would
    // show in the checks below.
    auto* packer =
        new FXPacker(top, FRAME_GROOVE | PACK_UNIFORM_WIDTH, 1, 2, 50, 40, 3, 4, 5, 6, 7, 8);
    packer->setBorderColor(FXResourceRef(FXColor{0xFF010203}));
    auto* frame = new FXFrame(packer, FRAME_RIDGE | LAYOUT_FILL_X, 0, 0, 0, 0, 9, 10, 11, 12);
    frame->setHiliteColor(0xFF0A0B0C);
    new FXHorizontalSeparator(packer, SEPARATOR_GROOVE, 0, 0, 0, 0, 1, 1, 2, 2);
    const std::string first = Saved(packer, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXPacker*>(loaded);
    // Equal bytes alone would not reveal a field that neither save nor load handles, so the single
    // values are checked as well.
    EXPECT_EQ(Saved(copy, &screen.app), first);
    EXPECT_EQ(copy->getMetaClass(), &FXPacker::metaClass);
    EXPECT_EQ(copy->getBorderWidth(), 2);
    EXPECT_EQ(copy->getPadLeft(), 3);
    EXPECT_EQ(copy->getPadBottom(), 6);
    EXPECT_EQ(copy->getHSpacing(), 7);
    EXPECT_EQ(copy->getVSpacing(), 8);
    EXPECT_EQ(copy->getBorderColor(), 0xFF010203u);
    ASSERT_EQ(copy->numChildren(), 2);
    auto* copiedFrame = static_cast<FXFrame*>(copy->getFirst());
    EXPECT_EQ(copiedFrame->getMetaClass(), &FXFrame::metaClass);
    EXPECT_EQ(copiedFrame->getHiliteColor(), 0xFF0A0B0Cu);
    EXPECT_EQ(copiedFrame->getPadTop(), 11);
    EXPECT_EQ(copiedFrame->getBorderWidth(), 2);
    EXPECT_EQ(copy->getLast()->getMetaClass(), &FXHorizontalSeparator::metaClass);
    // The paddings of 2 above and below, and 2 for the groove itself.
    EXPECT_EQ(copy->getLast()->getDefaultHeight(), 2 + 2 + 2);
    // The links took the root along: the copy hangs under a copy of it.
    FXWindow* copiedRoot = copy->getParent();
    ASSERT_NE(copiedRoot, nullptr);
    EXPECT_NE(copiedRoot, top);
    // The copied tree is separate from the original, so each top window is deleted, taking its
    // children with it.
    delete copiedRoot;
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
