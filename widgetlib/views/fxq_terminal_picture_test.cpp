// Terminals with the placeholder drawing (red fill, green outline), overlapping and nested, on
// the memory framebuffer against ImageMagick's picture of the same rectangles, drawn from the
// last child to the first so that earlier children lie on top; and the paint walk counted:
// each child is drawn only for the part of it still pending, and nothing is drawn once the
// region to paint is used up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/tools.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "widgetlib/views/fxq_container.h"
#include "widgetlib/views/testing/views_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using ViewsTesting::CountingWindow;
using ViewsTesting::Screen;

constexpr uint32_t kBack = 0xFF806040;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;

struct Box {
    int x, y, w, h;
};

// One placed terminal of a scene: `in` is the index of its container in the scene (-1: the
// window's root), `container` makes it a container.
struct Placed {
    int in;
    bool container;
    Box box;
};

struct Scene {
    const char* name;
    int scrollX, scrollY;  // the content position, 0 or negative
    std::vector<Placed> items;
};

// The scene's terminals in window coordinates, in painting order (earlier on top), each with
// the rectangle its container leaves visible.
struct Visible {
    Box box;
    Box clip;
    bool container;
};

Box Intersect(const Box& a, const Box& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return Box{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// ImageMagick's picture: the background, then the terminals from the last to the first in
// each container (a container's children above its own background, the container in its
// parent's order), each clipped to its container by drawing only what lies inside it.
std::string Picture(const Scene& scene, int width, int height) {
    std::vector<Box> abs(scene.items.size());
    std::vector<Box> clip(scene.items.size());
    for (size_t i = 0; i < scene.items.size(); ++i) {
        const Placed& p = scene.items[i];
        const Box parent = p.in < 0 ? Box{scene.scrollX, scene.scrollY, 30000, 30000} : abs[p.in];
        const Box parentClip = p.in < 0 ? Box{0, 0, width, height} : clip[p.in];
        abs[i] = Box{parent.x + p.box.x, parent.y + p.box.y, p.box.w, p.box.h};
        clip[i] = Intersect(abs[i], Intersect(parentClip, p.in < 0 ? parentClip : parent));
    }
    // Painting from back to front: a container's children are drawn after its background and
    // before the earlier siblings of the container.
    std::string draw;
    std::function<void(int)> paintChildren = [&](int container) {
        std::vector<int> kids;
        for (size_t i = 0; i < scene.items.size(); ++i) {
            if (scene.items[i].in == container) {
                kids.push_back(static_cast<int>(i));
            }
        }
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            const int i = *it;
            const Box& c = clip[i];
            if (scene.items[i].container) {
                draw += gr_testing::FilledRectangle(kBack, c.x, c.y, c.w, c.h);
                paintChildren(i);
                continue;
            }
            // Green outline, red inside, both cut to the visible part.
            draw += gr_testing::FilledRectangle(kGreen, c.x, c.y, c.w, c.h);
            const Box inner =
                Intersect(Box{abs[i].x + 1, abs[i].y + 1, abs[i].w - 2, abs[i].h - 2}, c);
            draw += gr_testing::FilledRectangle(kRed, inner.x, inner.y, inner.w, inner.h);
        }
    };
    paintChildren(-1);
    return "-size " + std::to_string(width) + "x" + std::to_string(height) + " xc:'" +
           gr_testing::MagickColor(kBack) + "' +antialias" + draw;
}

TEST(FXQTerminalPicture, OverlappingAndNestedTerminalsAsDrawnByImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    constexpr int kW = 160;
    constexpr int kH = 100;
    const Scene scenes[] = {
        {"empty window", 0, 0, {}},
        {"overlapping leaves",
         0,
         0,
         {{-1, false, {10, 10, 50, 30}},
          {-1, false, {40, 20, 60, 40}},
          {-1, false, {5, 5, 150, 80}}}},
        {"nested containers",
         0,
         0,
         {{-1, true, {20, 10, 100, 70}},
          {0, false, {5, 5, 30, 20}},
          {0, false, {25, 15, 40, 40}},
          {0, true, {50, 30, 45, 35}},
          {3, false, {2, 2, 20, 20}},
          {3, false, {30, 20, 40, 40}},  // sticks out of its container: cut there
          {-1, false, {0, 0, 40, 50}},   // after the container: under it
          {-1, false, {110, 60, 45, 35}}}},
        {"scrolled content",
         -30,
         -20,
         {{-1, false, {40, 30, 50, 30}},
          {-1, true, {100, 50, 80, 60}},
          {1, false, {10, 10, 30, 30}}}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        Screen screen(kW, kH);
        auto* window = new CountingWindow(screen.shell, VSCROLLER_NEVER | HSCROLLER_NEVER);
        window->setBackColor(kBack);
        window->contentW = 400;
        window->contentH = 400;
        std::vector<FXQTerminal*> made;
        for (const Placed& p : scene.items) {
            FXQTerminal* t = nullptr;
            if (p.container) {
                t = p.in < 0 ? new FXQContainer(window)
                             : new FXQContainer(static_cast<FXQContainer*>(made[p.in]));
            } else {
                t = p.in < 0 ? new FXQTerminal(window)
                             : new FXQTerminal(static_cast<FXQContainer*>(made[p.in]));
            }
            made.push_back(t);
        }
        screen.Show(window);
        for (size_t i = 0; i < made.size(); ++i) {
            const Box& b = scene.items[i].box;
            made[i]->position(b.x, b.y, b.w, b.h);
        }
        window->setPosition(scene.scrollX, scene.scrollY);
        int32_t px = 0, py = 0;
        window->getPosition(px, py);
        ASSERT_EQ(px, scene.scrollX);
        ASSERT_EQ(py, scene.scrollY);
        window->update();
        screen.Settle();
        const std::string shown = screen.Shot("shown.png");
        const std::string expected = screen.Path("expected.png");
        gr_testing::Convert(Picture(scene, kW, kH) + " -alpha off '" + expected + "'");
        gr_testing::Convert("'" + shown + "' -alpha off '" + shown + ".rgb.png'");
        EXPECT_EQ(gr_testing::DifferentPixels(shown + ".rgb.png", expected), 0);
    }
}

// Many terminals in one container (enough for the container to index their places), placed
// row by row, then some moved and the list reordered: the picture still equals
// ImageMagick's after each change.
TEST(FXQTerminalPicture, ManyTerminalsPlacedMovedAndReorderedAsDrawnByImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    constexpr int kW = 160;
    constexpr int kH = 100;
    std::mt19937 random(222);
    auto box = [&] {
        return Box{static_cast<int>(random() % 150), static_cast<int>(random() % 90),
                   4 + static_cast<int>(random() % 30), 4 + static_cast<int>(random() % 25)};
    };
    // Rows going down the list, as a list view places them: the container's index of their
    // places then lets a repaint low in the window skip the first ones.
    Scene scene{"many", 0, 0, {{-1, true, {0, 0, kW, kH}}}};
    for (int i = 0; i < 120; ++i) {
        Box b = box();
        b.y = i * 3 / 4;
        b.h = 3 + static_cast<int>(random() % 5);
        scene.items.push_back({0, false, b});
    }
    Screen screen(kW, kH);
    auto* window = new CountingWindow(screen.shell, VSCROLLER_NEVER | HSCROLLER_NEVER);
    window->setBackColor(kBack);
    auto* group = new FXQContainer(window);
    std::vector<FXQTerminal*> made;
    for (size_t i = 1; i < scene.items.size(); ++i) {
        made.push_back(new FXQTerminal(group));
    }
    screen.Show(window);
    group->position(0, 0, kW, kH);
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        if (change == 1) {
            // The first rows move down into the small rectangle repainted below, the others
            // anywhere.
            for (size_t i = 0; i < made.size(); i += 2) {
                scene.items[i + 1].box = box();
            }
            for (size_t i = 0; i < 8; ++i) {
                scene.items[i + 1].box = Box{30 + static_cast<int>(random() % 25),
                                             18 + static_cast<int>(random() % 15), 10, 8};
            }
        }
        if (change == 2) {
            // The list reversed, and the scene with it.
            auto& list = group->childList();
            std::reverse(list.begin(), list.end());
            std::reverse(made.begin(), made.end());
            std::reverse(scene.items.begin() + 1, scene.items.end());
        }
        for (size_t i = 0; i < made.size(); ++i) {
            const Box& b = scene.items[i + 1].box;
            made[i]->position(b.x, b.y, b.w, b.h);
        }
        window->update();
        screen.Settle();
        const std::string shown = screen.Shot("shown.png");
        const std::string expected = screen.Path("expected.png");
        gr_testing::Convert(Picture(scene, kW, kH) + " -alpha off '" + expected + "'");
        gr_testing::Convert("'" + shown + "' -alpha off '" + shown + ".rgb.png'");
        EXPECT_EQ(gr_testing::DifferentPixels(shown + ".rgb.png", expected), 0);
        // A small rectangle repainted alone paints the same pixels.
        window->update(37, 21, 23, 17);
        screen.Settle();
        screen.Shot("shown.png");
        gr_testing::Convert("'" + shown + "' -alpha off '" + shown + ".rgb.png'");
        EXPECT_EQ(gr_testing::DifferentPixels(shown + ".rgb.png", expected), 0);
    }
}

// Records every draw: the rectangle asked for and the clip in force (own coordinates).
struct DrawRecord {
    const FXQTerminal* who;
    FXQRect r;
    FXRegion clip;
};

class CountingTerminal : public FXQTerminal {
public:
    CountingTerminal(FXQContainer* parent, std::vector<DrawRecord>& log)
        : FXQTerminal(parent), log(log) {}
    CountingTerminal(FXQContainerWindow* window, std::vector<DrawRecord>& log)
        : FXQTerminal(window), log(log) {}
    void draw(FXDC* dc, const FXQRect& r, FXRegion& pending) override {
        DrawRecord record{this, r, FXRegion()};
        dc->getClipRegion(record.clip);
        log.push_back(record);
        FXQTerminal::draw(dc, r, pending);
    }
    std::vector<DrawRecord>& log;
};

class CountingContainer : public FXQContainer {
public:
    CountingContainer(FXQContainerWindow* window, std::vector<DrawRecord>& log)
        : FXQContainer(window), log(log) {}
    void drawBackground(FXDC* dc, const FXQRect& r) override {
        DrawRecord record{this, r, FXRegion()};
        dc->getClipRegion(record.clip);
        log.push_back(record);
        FXQContainer::drawBackground(dc, r);
    }
    std::vector<DrawRecord>& log;
};

TEST(FXQTerminalPaint, EachChildIsDrawnOnlyForItsPendingPartAndTheWalkStopsWhenNothingIsLeft) {
    Screen screen(200, 120);
    auto* window = new CountingWindow(screen.shell, VSCROLLER_NEVER | HSCROLLER_NEVER);
    std::vector<DrawRecord> log;
    auto* group = new CountingContainer(window, log);
    auto* top = new CountingTerminal(group, log);
    auto* under = new CountingTerminal(group, log);
    auto* hidden = new CountingTerminal(group, log);
    auto* far = new CountingTerminal(group, log);
    auto* after = new CountingTerminal(window, log);
    screen.Show(window);
    group->position(10, 10, 150, 80);
    top->position(0, 0, 60, 40);
    under->position(30, 20, 60, 40);
    hidden->position(5, 5, 40, 20);  // wholly under `top`
    far->position(100, 50, 40, 20);
    after->position(0, 0, 200, 120);  // under the group, fills the rest
    screen.Settle();

    struct Case {
        const char* name;
        Box dirty;  // window coordinates
        // Expected draws: who, and the clip in its own coordinates.
        std::vector<std::pair<const FXQTerminal*, Box>> draws;
    };
    const std::vector<Case> cases = {
        {"inside the top child only", {20, 20, 10, 10}, {{top, {10, 10, 10, 10}}}},
        {"over top and the part of under that shows",
         {50, 30, 40, 10},
         {{top, {40, 20, 20, 10}}, {under, {30, 0, 20, 10}}}},
        {"over far and the group's background",
         {100, 55, 60, 10},
         {{far, {0, 0, 40, 5}}, {group, {}}}},
        {"outside the group: the later sibling alone",
         {170, 100, 20, 10},
         {{after, {170, 100, 20, 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        window->update(c.dirty.x, c.dirty.y, c.dirty.w, c.dirty.h);
        screen.Settle();
        const auto& expected = c.draws;
        ASSERT_EQ(log.size(), expected.size());
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].who, expected[i].first) << i;
            if (expected[i].first == group) {
                continue;
            }
            const Box& b = expected[i].second;
            EXPECT_TRUE(log[i].clip == FXRegion(b.x, b.y, b.w, b.h)) << i;
        }
    }
    // The group's background was given exactly the part no child covers.
    log.clear();
    window->update(100, 55, 60, 10);
    screen.Settle();
    ASSERT_FALSE(log.empty());
    const DrawRecord& background = log.back();
    ASSERT_EQ(background.who, group);
    FXRegion expectedBackground = FXRegion(90, 45, 60, 10) - FXRegion(100, 50, 40, 5);
    EXPECT_TRUE(background.clip == expectedBackground);
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [&](const DrawRecord& r) { return r.who == after; }),
        0);
    delete window;
}

}  // namespace CORVALEN_UNIT
}  // namespace
