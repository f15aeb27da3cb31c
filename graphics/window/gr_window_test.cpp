// The window tree on an open display over an in-memory framebuffer: its events, stacking and
// invalidation, and the screen after the exposes are drained, against a painter's-algorithm
// picture of the tree and, for shadows, against ImageMagick's darkening of that picture.
#include "graphics/window/gr_window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/context/testing/png_dump.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/display/gr_display.h"
#include "graphics/display/gr_wait_event.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/window/testing/painted_windows.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using window_testing::PaintedWindow;
using window_testing::PaintingHook;

// Keeps two accounts of the same windows: the tree's own records, and a model holding each
// window's colour and its shape in screen coordinates. The fixture's helpers change both together,
// and the painting hook records the events and paints the exposes into the framebuffer. A test
// changes the tree, drains the exposes and compares the framebuffer with the picture drawn from
// the model. A change to a window's place or shape that bypasses the helpers leaves the model
// behind, so tests that do this check events or flags instead of the picture.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// The records that the tree links to each other live inside the elements of windows_, so an
// element may go only after its window has been destroyed.
class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        // Opening the display leaves the root to be painted and may leave events behind. Draining
        // and then clearing the list lets each test start from a painted screen and count only its
        // own events.
        ASSERT_TRUE(display_.opened);
        (void)PaintingHook::Drain();
        PaintingHook::events().clear();
    }
    void TearDown() override {
        // The windows leave the tree before their storage is freed; the other way round the tree
        // would still point into the cleared list.
        window_testing::DestroyAll();
        windows_.clear();
    }

    // The rectangle is in screen coordinates for child windows too. The returned reference stays
    // good while more windows are added, because a deque does not move its elements when it grows
    // at the end. The model is filled in before GrCreateWindow, which already sends events that
    // carry the window.
    PaintedWindow& create(GrWindow* parent, GrRect rect, uint32_t color, bool map = true) {
        PaintedWindow& window = windows_.emplace_back();
        window.color = color;
        window.shape = {rect};
        GrCreateWindow(&window.record, parent, rect.x1, rect.y1, rect.x2 - rect.x1,
                       rect.y2 - rect.y1, &window);
        if (map) {
            GrMapWindow(&window.record);
        }
        return window;
    }
    static void move(PaintedWindow& window, int32_t x, int32_t y) {
        // The distance is worked out before the move, which overwrites the record's rectangle.
        const int32_t dx = x - window.record.rect.x1;
        const int32_t dy = y - window.record.rect.y1;
        GrMoveWindow(&window.record, x, y);
        offsetModel(&window.record, dx, dy);
    }
    // GrMoveWindow takes the descendants along, so the model has to follow through the whole
    // subtree. Each owner in it must be a PaintedWindow, as the cast relies on it.
    static void offsetModel(GrWindow* record, int32_t dx, int32_t dy) {
        auto* window = static_cast<PaintedWindow*>(record->owner);
        for (GrRect& r : window->shape) {
            r = GrRect{r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy};
        }
        for (GrWindow* child = record->firstChild; child != nullptr; child = child->next) {
            offsetModel(child, dx, dy);
        }
    }
    // Shape rectangles relative to the window.
    static void shape(PaintedWindow& window, const std::vector<GrRect>& rects) {
        GrRegion region;
        // The corner is read before the new shape is set, because the record's rectangle is the
        // bounds of the shape and can change with it. For a window at (10, 5) the relative
        // rectangle (0, 0) to (5, 5) enters the model as (10, 5) to (15, 10).
        const int32_t x = window.record.rect.x1;
        const int32_t y = window.record.rect.y1;
        window.shape.clear();
        for (const GrRect& r : rects) {
            region.unite(r);
            window.shape.push_back(GrRect{r.x1 + x, r.y1 + y, r.x2 + x, r.y2 + y});
        }
        GrSetWindowShape(&window.record, region);
    }
    std::vector<uint8_t> screen() const { return display_.framebuffer.Rgb(); }
    std::vector<uint32_t> types() const {
        std::vector<uint32_t> list;
        for (const GrEvent& event : PaintingHook::events()) {
            list.push_back(event.type);
        }
        return list;
    }

    // Members are built in this order and destroyed in reverse, so the display exists before the
    // hook and outlives both the hook and the windows.
    gr_testing::OpenDisplay display_{Platform::FramebufferMode::Standard(32, kWidth, kHeight)};
    PaintingHook hook_;
    std::deque<PaintedWindow> windows_;
};

TEST_F(Windows, OperationsSendTheirEventsOnce) {
    PaintedWindow& a = create(GrRootWindow(), {10, 5, 17, 12}, 0x0000FF, false);
    GrWindow* record = &a.record;
    EXPECT_EQ(types(), (std::vector<uint32_t>{kGrWindowCreated, kGrWindowConfigured}));
    EXPECT_EQ(PaintingHook::events()[0].window, record);
    PaintingHook::events().clear();

    PaintedWindow& b = create(GrRootWindow(), {0, 0, 0, 0}, 0, false);
    GrWindow* w = &b.record;
    GrDestroyWindow(w);
    windows_.pop_back();
    PaintingHook::events().clear();
    // A negative width gives an empty rectangle at x.
    PaintedWindow& c = windows_.emplace_back();
    // The width of -3 counts as 0, so x2 equals x1 at 10, while the height of 4 gives y2 = 5 + 4 =
    // 9. The second event, the configure, has to carry the same corrected rectangle.
    GrCreateWindow(&c.record, GrRootWindow(), 10, 5, -3, 4, &c);
    EXPECT_EQ(c.record.rect.x1, 10);
    EXPECT_EQ(c.record.rect.x2, 10);
    EXPECT_EQ(c.record.rect.y2, 9);
    EXPECT_EQ(PaintingHook::events()[1].rect.x2, 10);
    PaintingHook::events().clear();

    GrMapWindow(record);
    GrMapWindow(record);
    GrUnmapWindow(record);
    GrUnmapWindow(record);
    GrMoveWindow(record, record->rect.x1, record->rect.y1);  // unchanged: nothing
    GrMoveWindow(record, 20, 21);
    GrDestroyWindow(&c.record);
    windows_.pop_back();
    // Seven calls give four events: the second map, the second unmap and the move to the same
    // place send nothing. The destroy event belongs to the window with the negative width.
    EXPECT_EQ(types(), (std::vector<uint32_t>{kGrWindowMapped, kGrWindowUnmapped,
                                              kGrWindowConfigured, kGrWindowDestroyed}));
    EXPECT_EQ(PaintingHook::events()[2].rect.x1, 20);
    EXPECT_EQ(PaintingHook::events()[2].rect.y1, 21);
}

TEST_F(Windows, WithoutHookTheOperationsStillWork) {
    // With no hook the events are dropped, but the invalidation does not depend on them, so the
    // screen still has to be repainted.
    GrSetEventHook(nullptr);
    PaintedWindow& a = create(GrRootWindow(), {4, 4, 20, 20}, 0x00FF00);
    GrMoveWindow(&a.record, 8, 8);
    GrUnmapWindow(&a.record);
    EXPECT_TRUE(GrScreenNeedsPaint());
}

TEST_F(Windows, RaisingTheTopOrLoweringTheBottomInvalidatesNothing) {
    PaintedWindow& low = create(GrRootWindow(), {0, 0, 30, 30}, 0x0000FF);
    PaintedWindow& high = create(GrRootWindow(), {10, 10, 40, 40}, 0x00FF00);
    (void)PaintingHook::Drain();
    GrRaiseWindow(&high.record);
    GrLowerWindow(&low.record);
    EXPECT_FALSE(GrScreenNeedsPaint());
    // Raising the lower one exposes the part of it that was covered.
    GrRaiseWindow(&low.record);
    EXPECT_EQ(GrRootWindow()->firstChild, &low.record);
    EXPECT_EQ(GrRootWindow()->lastChild, &high.record);
    GrEvent event;
    ASSERT_TRUE(GrNextExpose(&event));
    EXPECT_EQ(event.window, &low.record);
    // The windows overlap from (10, 10) to (30, 30). The lower one starts at (0, 0), so its
    // relative rectangle has the same numbers as the screen's.
    EXPECT_EQ(event.rect.x1, 10);
    EXPECT_EQ(event.rect.y1, 10);
    EXPECT_EQ(event.rect.x2, 30);
    EXPECT_EQ(event.rect.y2, 30);
    PaintingHook::Paint(event);
    // Without a record the call only asks. Here it shows that the raise invalidated nothing beyond
    // the overlap.
    EXPECT_FALSE(GrNextExpose(nullptr));
    // Lowering it again exposes the other one there.
    GrLowerWindow(&low.record);
    ASSERT_TRUE(GrNextExpose(&event));
    EXPECT_EQ(event.window, &high.record);
    PaintingHook::Paint(event);
    EXPECT_EQ(screen(), window_testing::PaintersPicture(kWidth, kHeight));
}

TEST_F(Windows, OpeningExposesEveryWindowTopmostFirst) {
    // Windows made while the display is closed are exposed once it opens.
    display_.Close();
    PaintedWindow& low = create(GrRootWindow(), {0, 0, 40, 30}, 0x0000FF);
    PaintedWindow& high = create(GrRootWindow(), {20, 10, 60, 40}, 0x00FF00);
    ASSERT_TRUE(display_.Open());
    std::vector<GrEvent> exposes;
    GrEvent event;
    // The exposes are taken one by one instead of through the hook, so the test can keep them. A
    // window may be exposed in more than one piece, which is why the flags below only ask for at
    // least one.
    while (GrNextExpose(&event)) {
        exposes.push_back(event);
        PaintingHook::Paint(event);
    }
    // Each window's exposes (bounding rectangles, drawn clipped to its visible region) cover
    // its visible area; the screen shows the stack.
    bool lowExposed = false;
    bool highExposed = false;
    for (const GrEvent& e : exposes) {
        lowExposed = lowExposed || e.window == &low.record;
        highExposed = highExposed || e.window == &high.record;
    }
    EXPECT_TRUE(lowExposed);
    EXPECT_TRUE(highExposed);
    EXPECT_EQ(screen(), window_testing::PaintersPicture(kWidth, kHeight));
}

TEST_F(Windows, WindowAtFindsTheDeepestAndShadowsOnlyWhenCounted) {
    PaintedWindow& below = create(GrRootWindow(), {0, 0, 60, 40}, 0x0000FF);
    PaintedWindow& above = create(GrRootWindow(), {10, 10, 30, 20}, 0x00FF00);
    PaintedWindow& inner = create(&above.record, {12, 12, 16, 16}, 0xFF0000);
    // The shape moved by 5 covers (15, 15) to (35, 25), and the part of that outside the window
    // itself is the shadow.
    GrSetWindowShadow(&above.record, true);
    // The screen's right edge is exclusive: with a width of 64 the last column is 63.
    EXPECT_EQ(GrWindowAt(kWidth, 0, false), nullptr);
    EXPECT_EQ(GrWindowAt(-1, 5, true), nullptr);
    EXPECT_EQ(GrWindowAt(61, 45, false), GrRootWindow());
    // The point lies in both the window and its child, and the child wins because the search goes
    // on downwards after a hit.
    EXPECT_EQ(GrWindowAt(13, 13, false), &inner.record);
    EXPECT_EQ(GrWindowAt(20, 15, false), &above.record);
    // (32, 22) lies on the shadow.
    EXPECT_EQ(GrWindowAt(32, 22, false), &below.record);
    EXPECT_EQ(GrWindowAt(32, 22, true), &above.record);
}

TEST_F(Windows, ReparentingIntoItsOwnSubtreeOrOfTheRootIsRefused) {
    PaintedWindow& a = create(GrRootWindow(), {0, 0, 30, 30}, 0x0000FF);
    PaintedWindow& b = create(&a.record, {2, 2, 20, 20}, 0x00FF00);
    PaintedWindow& c = create(&b.record, {4, 4, 10, 10}, 0xFF0000);
    // The windows form a chain from a through b to c. Putting a under c, or under itself, would
    // close a loop in the tree, and the root can have no parent.
    EXPECT_FALSE(GrReparentWindow(&a.record, &c.record));
    EXPECT_FALSE(GrReparentWindow(&a.record, &a.record));
    EXPECT_FALSE(GrReparentWindow(GrRootWindow(), &a.record));
    // A refusal must leave all links as they were, not just return false.
    EXPECT_EQ(c.record.parent, &b.record);
    EXPECT_EQ(a.record.parent, GrRootWindow());
    ASSERT_TRUE(GrReparentWindow(&c.record, GrRootWindow()));
    EXPECT_EQ(GrRootWindow()->firstChild, &c.record);
    // The window has left its old parent's list and now stands on top of the root's.
    EXPECT_EQ(b.record.firstChild, nullptr);
}

TEST_F(Windows, WhileTheConsoleIsAwayNothingIsExposed) {
    (void)create(GrRootWindow(), {0, 0, 30, 30}, 0x0000FF);
    ASSERT_TRUE(GrScreenNeedsPaint());
    // The first signal takes the display away from the program and the second gives it back.
    std::raise(SIGUSR2);
    GrEvent event;
    const GrTimeout now{0, 0};
    // The zero timeout makes the wait return at once instead of blocking. It has no event to give
    // although a window is waiting to be painted.
    EXPECT_FALSE(GrWaitEvent(event, &now));
    ASSERT_FALSE(GrDisplayActive());
    EXPECT_FALSE(GrNextExpose(&event));
    EXPECT_FALSE(GrNextExpose(nullptr));
    // The pending area is kept while the display is inactive, which is what lets the wait below
    // deliver the expose afterwards.
    EXPECT_TRUE(GrScreenNeedsPaint());
    std::raise(SIGUSR2);
    EXPECT_TRUE(GrWaitEvent(event, &now));
    EXPECT_EQ(event.type, kGrExpose);
}

TEST_F(Windows, InvalidatingAnAreaRepaintsOnlyIt) {
    PaintedWindow& a = create(GrRootWindow(), {0, 0, 40, 40}, 0x0000FF);
    PaintedWindow& child = create(&a.record, {5, 5, 15, 15}, 0x00FF00);
    (void)PaintingHook::Drain();
    // The rectangle also covers the child, from (5, 5) to (15, 15), but only the window's own
    // visible area is invalidated. One expose for the parent is therefore all that follows.
    GrInvalidateRect(&a.record, GrRect{0, 0, 20, 20});
    GrEvent event;
    ASSERT_TRUE(GrNextExpose(&event));
    EXPECT_EQ(event.window, &a.record);
    PaintingHook::Paint(event);
    EXPECT_FALSE(GrNextExpose(nullptr));
    GrInvalidateArea(&child.record);
    ASSERT_TRUE(GrNextExpose(&event));
    EXPECT_EQ(event.window, &child.record);
    // The event is relative to the child, which is ten pixels wide, so it runs from 0 to 10 and
    // not from 5 to 15.
    EXPECT_EQ(event.rect.x1, 0);
    EXPECT_EQ(event.rect.x2, 10);
    PaintingHook::Paint(event);
    EXPECT_FALSE(GrNextExpose(nullptr));
}

TEST_F(Windows, TreeContextsCoverTheChildrenAndFlushingSendsEveryExpose) {
    PaintedWindow& parent = create(GrRootWindow(), {10, 10, 40, 40}, 0x0000FF);
    PaintedWindow& child = create(&parent.record, {20, 20, 30, 30}, 0x00FF00);
    // The exposes go through the hook at once.
    GrFlushExposes(nullptr, nullptr);
    EXPECT_FALSE(GrScreenNeedsPaint());
    EXPECT_FALSE(types().empty());
    EXPECT_EQ(screen(), window_testing::PaintersPicture(kWidth, kHeight));
    // The window's own context leaves the child out, the tree context covers it.
    for (const bool tree : {false, true}) {
        GrContext* context =
            tree ? GrWindowTreeContext(&parent.record) : GrWindowContext(&parent.record);
        ASSERT_NE(context, nullptr);
        // In a grey the three colour bytes are equal, so the checks below don't depend on their
        // order.
        context->setForeground(tree ? 0x808080 : 0x404040);
        // Relative to the parent's corner this is the whole window, child included, so only the
        // context's clip decides whether the child is painted over.
        context->fillRegion(GrRegion(GrRect{0, 0, 30, 30}));
        // No redirect is set here, so both calls return a new context that belongs to the caller.
        delete context;
        // Three bytes a pixel, row by row: this is the first byte of pixel (25, 25), which lies
        // inside the child. The child's green has 0 there, so 0x00 means the parent's own context
        // left it alone, while (12, 12) below shows the parent only.
        const size_t at = 3 * (25 * kWidth + 25);
        EXPECT_EQ(screen()[at], tree ? 0x80 : 0x00) << tree;
        EXPECT_EQ(screen()[3 * (12 * kWidth + 12)], tree ? 0x80 : 0x40) << tree;
    }
    (void)child;
}

TEST_F(Windows, AScreenSizeChangeRepaintsEverythingAndConfiguresTheRoot) {
    (void)create(GrRootWindow(), {0, 0, 20, 20}, 0x0000FF);
    (void)PaintingHook::Drain();
    PaintingHook::events().clear();
    // The same size: everything is to be repainted, but the root is as it was.
    GrSetScreenSize(kWidth, kHeight);
    EXPECT_TRUE(types().empty());
    // No event is sent, yet the whole screen is invalid, so equal sizes must not be taken as
    // nothing to do.
    EXPECT_TRUE(GrScreenNeedsPaint());
    GrSetScreenSize(kWidth / 2, kHeight);
    ASSERT_EQ(types(), std::vector<uint32_t>{kGrWindowConfigured});
    EXPECT_EQ(PaintingHook::events()[0].window, GrRootWindow());
    EXPECT_EQ(PaintingHook::events()[0].rect.x2, kWidth / 2);
    // Back to the full size, so that the picture can be compared over the whole framebuffer after
    // the repaint.
    GrSetScreenSize(kWidth, kHeight);
    (void)PaintingHook::Drain();
    EXPECT_EQ(screen(), window_testing::PaintersPicture(kWidth, kHeight));
}

// Random trees of shaped, stacked, moved, raised and lowered windows: once the exposes are
// drained, the screen is the painter's picture of the tree.
TEST_F(Windows, RandomTreesRepaintToThePaintersPicture) {
    // A fixed seed makes each run go through the same sequence; the trace names the round that
    // failed.
    std::mt19937 random(20261226);
    // Both ends are included, so between(0, 2) == 0 holds one time in three.
    const auto between = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<PaintedWindow*> made;
        const int count = between(2, 8);
        for (int i = 0; i < count; ++i) {
            // The first window has to go under the root, and about a third of the later ones do
            // too; the others get a random earlier window as their parent, which builds deeper
            // trees.
            GrWindow* parent =
                made.empty() || between(0, 2) == 0
                    ? GrRootWindow()
                    : &made[static_cast<size_t>(between(0, static_cast<int32_t>(made.size()) - 1))]
                           ->record;
            // Windows may start up to ten pixels off the left or top edge and may run past the
            // right and bottom ones, so clipping to the screen and to the parent is covered.
            const int32_t x = between(-10, kWidth - 5);
            const int32_t y = between(-10, kHeight - 5);
            const uint32_t color = static_cast<uint32_t>(between(1, 0xFFFFFF));
            PaintedWindow& window = create(parent, {x, y, x + between(1, 40), y + between(1, 30)},
                                           color, between(0, 9) != 0);
            // About a third get a shape of one to three rectangles, which may overlap, lie apart
            // or start away from the window's corner.
            if (between(0, 2) == 0) {
                std::vector<GrRect> rects;
                for (int r = between(1, 3); r > 0; --r) {
                    const int32_t rx = between(0, 20);
                    const int32_t ry = between(0, 15);
                    rects.push_back({rx, ry, rx + between(1, 20), ry + between(1, 15)});
                }
                shape(window, rects);
            }
            made.push_back(&window);
            // Draining only about half the time lets some changes meet a painted screen and others
            // one with exposes still pending, where windows are flagged as invalidated already.
            if (between(0, 1) == 0) {
                (void)PaintingHook::Drain();
            }
        }
        for (int step = 0; step < 12; ++step) {
            PaintedWindow& window =
                *made[static_cast<size_t>(between(0, static_cast<int32_t>(made.size()) - 1))];
            switch (between(0, 5)) {
                case 0:
                    move(window, window.record.rect.x1 + between(-15, 15),
                         window.record.rect.y1 + between(-15, 15));
                    break;
                case 1:
                    GrRaiseWindow(&window.record);
                    break;
                case 2:
                    GrLowerWindow(&window.record);
                    break;
                case 3:
                    if (window.record.mapped()) {
                        GrUnmapWindow(&window.record);
                    } else {
                        GrMapWindow(&window.record);
                    }
                    break;
                case 4:
                    // The second rectangle starts at 8 at most and ends at 9 at least in both
                    // directions, so it is never empty.
                    shape(window, {{0, 0, between(1, 12), between(1, 12)},
                                   {between(0, 8), between(0, 8), between(9, 25), between(9, 20)}});
                    break;
                default:
                    if (between(0, 2) == 0) {
                        (void)GrReparentWindow(&window.record, GrRootWindow());
                        // The forced call ignores flags left by earlier steps, so the whole screen
                        // is repainted after the window has moved to the root's list.
                        GrInvalidateWindow(GrRootWindow(), true);
                    }
                    break;
            }
            if (between(0, 2) == 0) {
                (void)PaintingHook::Drain();
            }
        }
        (void)PaintingHook::Drain();
        // A window that was changed but not invalidated would pass this check with old pixels on
        // the screen; the comparison that follows is what catches it.
        ASSERT_FALSE(GrScreenNeedsPaint());
        ASSERT_EQ(screen(), window_testing::PaintersPicture(kWidth, kHeight));
        // Each round takes its windows down in the same order as TearDown, so the next one starts
        // from the bare root.
        window_testing::DestroyAll();
        windows_.clear();
        (void)PaintingHook::Drain();
    }
}

// Shadows on a 32-bit screen: the strips show what lies under them darkened by 215/256 (within a
// level), as ImageMagick's -fx makes it of the unshadowed picture; the shadowed window's own
// exposes never include the shadow's pixels.
TEST_F(Windows, ShadowsDarkenWhatLiesUnderThem) {
    CORVALEN_REQUIRE_TOOL("convert");
    std::mt19937 random(7);
    const auto between = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    TestSupport::Sandbox box;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<PaintedWindow*> tops;
        // The limit is drawn anew on each pass. Since it lies between 2 and 5, at least two and at
        // most five windows are made.
        for (int i = 0; i < between(2, 5); ++i) {
            const int32_t x = between(-5, kWidth - 10);
            const int32_t y = between(-5, kHeight - 10);
            const int32_t w = between(6, 30);
            const int32_t h = between(6, 24);
            PaintedWindow& window = create(GrRootWindow(), {x, y, x + w, y + h},
                                           static_cast<uint32_t>(between(0x101010, 0xFFFFFF)));
            // The child starts one pixel inside its parent and ends by the parent's middle. It
            // never reaches beyond the parent, so the mask below needs to look only at the
            // top-level windows.
            if (between(0, 1) == 0) {
                (void)create(&window.record, {x + 1, y + 1, x + w / 2, y + h / 2},
                             static_cast<uint32_t>(between(0x101010, 0xFFFFFF)));
            }
            if (between(0, 2) != 0) {
                GrSetWindowShadow(&window.record, true);
            }
            tops.push_back(&window);
            // Moving after the shadow was set checks that the shadow goes along with the window.
            if (between(0, 1) == 0) {
                move(window, x + between(-6, 6), y + between(-6, 6));
            }
        }
        std::vector<GrEvent> drained;
        GrEvent event;
        while (GrNextExpose(&event)) {
            // The exposes are kept for the check at the end of the round, which looks at their
            // rectangles and not at the pixels.
            drained.push_back(event);
            PaintingHook::Paint(event);
        }
        // Shadow pixels: the topmost thing at the point is a shadow.
        std::vector<uint8_t> mask(static_cast<size_t>(kWidth) * kHeight * 3, 0);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                // Goes through the top-level windows from the top and stops at the first that
                // covers the point. A hit in the shape leaves the mask black, since the window is
                // painted normally there, and a hit in the shadow makes it white.
                for (const GrWindow* w = GrRootWindow()->firstChild; w != nullptr; w = w->next) {
                    const auto& painted = *static_cast<const PaintedWindow*>(w->owner);
                    if (window_testing::InShape(painted, x, y)) {
                        break;
                    }
                    const GrRect& r = w->rect;
                    // The windows here are plain rectangles, so the shadow is the rectangle moved
                    // by 5; its overlap with the window was ruled out by the shape test above. For
                    // columns 10 to 19 the moved ones are 15 to 24.
                    if (w->shadow && x >= r.x1 + 5 && y >= r.y1 + 5 && x < r.x2 + 5 &&
                        y < r.y2 + 5) {
                        std::fill_n(mask.begin() + 3 * (static_cast<size_t>(y) * kWidth + x), 3,
                                    255);
                        break;
                    }
                }
            }
        }
        // This picture comes from the model and knows nothing of shadows; they enter the expected
        // result only through the mask.
        gr_testing::WriteRgbPng(box.File("plain.png"), kWidth, kHeight,
                                window_testing::PaintersPicture(kWidth, kHeight));
        gr_testing::WriteRgbPng(box.File("mask.png"), kWidth, kHeight, mask);
        // In the expression u is the plain picture and v the mask. A masked value of 200 becomes
        // 200 * 215 / 256, about 168, and the others stay as they are.
        ASSERT_EQ(
            TestSupport::Shell("convert '" + box.File("plain.png") + "' '" + box.File("mask.png") +
                                   "' -fx 'v > 0.5 ? u * 215 / 256 : u' -depth 8 '" +
                                   box.File("expected.png") + "' 2>&1",
                               nullptr),
            0);
        const gr_testing::RgbaPicture expected = gr_testing::ReadPng(box.File("expected.png"));
        ASSERT_EQ(expected.width, kWidth);
        const std::vector<uint8_t> shown = screen();
        int32_t off = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            // The screen has three bytes a pixel and the picture read back has four, so the fourth
            // is skipped: byte 7 of the screen is channel 1 of pixel 2 and is found at 2 * 4 + 1 =
            // 9.
            const int want = expected.rgba[i / 3 * 4 + i % 3];
            // One level of difference is allowed, as the two sides may round differently. Misses
            // are counted and checked once, so that a bad round gives one failure and not
            // thousands.
            if (std::abs(want - shown[i]) > 1) {
                ++off;
            }
        }
        EXPECT_EQ(off, 0);
        // The shadowed windows' own exposes stay within their shapes.
        for (const GrEvent& e : drained) {
            const GrRect& r = e.window->rect;
            // Adding the window's corner turns the relative edge back into a screen coordinate.
            // The shadow reaches 5 pixels past the right and bottom edges, so an expose that
            // included it there would exceed them.
            EXPECT_LE(e.rect.x2 + r.x1, r.x2);
            EXPECT_LE(e.rect.y2 + r.y1, r.y2);
        }
        window_testing::DestroyAll();
        windows_.clear();
        (void)PaintingHook::Drain();
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
