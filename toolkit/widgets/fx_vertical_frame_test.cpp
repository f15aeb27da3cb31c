// Vertical frames: the edge cases, default sizes as a table, random children whose stretch
// group shares the spare height exactly as Python's Fraction arithmetic with a running
// remainder gives, bottom-hint children stacked upwards. Picker buttons through the scripted
// mouse: the first click arms, motion reports and the second click delivers the screen point.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/widgets/fx_picker.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/shell_scene.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// A child with a chosen default size.
class Sized : public FXWindow {
public:
    Sized(FXComposite* parent, uint32_t options, int32_t w, int32_t h, int32_t dw, int32_t dh)
        : FXWindow(parent, options, 0, 0, w, h), dw(dw), dh(dh) {
        setFlags(FLAG_SHOWN);
    }
    int32_t getDefaultWidth() override { return dw; }
    int32_t getDefaultHeight(int32_t) override { return dh; }
    int32_t dw;
    int32_t dh;
};

TEST(FXVerticalFrame, HeightAtWidthsBelowTwoIsZero) {
    ToolkitTesting::ShellScene scene(16);
    FXShell* shell = scene.shell;
    auto* frame = new FXVerticalFrame(shell, 0, 0, 0, 0, 0, 3, 3, 3, 3, 0, 2);
    new Sized(frame, 0, 0, 0, 10, 10);
    EXPECT_EQ(frame->getDefaultHeight(0), 0);
    EXPECT_EQ(frame->getDefaultHeight(1), 0);
    EXPECT_EQ(frame->getHeightForWidth(1), 0);
    EXPECT_EQ(frame->getDefaultHeight(2), 16);
}

// Default sizes: widest child (fixed, uniform, the minimum-width hint counting 0, fixed x adding
// its x) plus paddings; heights summed with the spacing, fixed-y children by y + height.
TEST(FXVerticalFrame, DefaultSizes) {
    const struct {
        const char* name;
        uint32_t frameOptions;
        std::vector<std::vector<int32_t>> children;  // options, w, h, default w, default h
        int32_t width;
        int32_t height;
    } cases[] = {
        {"two children", 0, {{0, 0, 0, 30, 10}, {0, 0, 0, 50, 20}}, 50 + 4, 10 + 20 + 3 + 6},
        {"fixed width and height",
         0,
         {{LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 70, 5, 30, 10}, {0, 0, 0, 50, 20}},
         70 + 4,
         5 + 20 + 3 + 6},
        {"minimum width counts 0", 0, {{LAYOUT_IGNORE_WIDTH, 0, 0, 90, 10}}, 4, 10 + 6},
        {"fixed x and y",
         0,
         {{LAYOUT_FIX_X | LAYOUT_FIX_Y, 0, 0, 30, 10}, {0, 0, 0, 20, 8}},
         30 + 4,
         10 + 6},
        {"uniform width and height",
         PACK_UNIFORM_WIDTH | PACK_UNIFORM_HEIGHT,
         {{0, 0, 0, 30, 10}, {0, 0, 0, 50, 20}},
         50 + 4,
         20 + 20 + 3 + 6},
        {"no children", 0, {}, 4, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolkitTesting::ShellScene scene(16);
        FXShell* shell = scene.shell;
        auto* frame = new FXVerticalFrame(shell, c.frameOptions, 0, 0, 0, 0, 1, 3, 2, 4, 7, 3);
        std::vector<Sized*> kids;
        for (const auto& k : c.children) {
            kids.push_back(new Sized(frame, static_cast<uint32_t>(k[0]), k[1], k[2], k[3], k[4]));
        }
        if (c.name == std::string("fixed x and y")) {
            kids[0]->position(0, 12, 0, 0);
        }
        EXPECT_EQ(frame->getDefaultWidth(), c.width);
        const int32_t height =
            c.name == std::string("fixed x and y") ? std::max(12 + 10, 8) + 6 : c.height;
        EXPECT_EQ(frame->getDefaultHeight(200), height);
    }
}

// Random children over a frame: the heights of every child and the stretch group's total as
// Python computes them with Fraction; the stacking from the top and, for bottom-hint children,
// from the bottom up.
TEST(FXVerticalFrame, StretchGroupSharesExactlyTheRest) {
    CORVALEN_REQUIRE_TOOL("python3");
    std::mt19937 random(205);
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE(run);
        ToolkitTesting::ShellScene scene(16);
        FXShell* shell = scene.shell;
        const int32_t pt = static_cast<int32_t>(random() % 5);
        const int32_t pb = static_cast<int32_t>(random() % 5);
        const int32_t vs = static_cast<int32_t>(random() % 6);
        const bool uniform = random() % 5 == 0;
        auto* frame = new FXVerticalFrame(shell, uniform ? PACK_UNIFORM_HEIGHT : 0, 0, 0, 0, 0, 2,
                                          2, pt, pb, 0, vs);
        const int n = 1 + static_cast<int>(random() % 6);
        std::vector<Sized*> kids;
        std::ostringstream spec;
        for (int i = 0; i < n; ++i) {
            uint32_t options = 0;
            int32_t fixed = 0;
            const int kind = static_cast<int>(random() % 4);
            if (kind == 0) {
                options |= LAYOUT_FILL_Y;
            } else if (kind == 1) {
                options |= LAYOUT_CENTER_Y;
            } else if (kind == 2) {
                options |= LAYOUT_FIX_HEIGHT;
                fixed = 1 + static_cast<int32_t>(random() % 90);
            }
            // Bottom and centre together mean a fixed y; centred children stay on the top side.
            if (kind != 1 && random() % 3 == 0) {
                options |= LAYOUT_BOTTOM;
            }
            const int32_t dh = random() % 4 == 0 ? 0 : static_cast<int32_t>(random() % 60);
            kids.push_back(new Sized(frame, options, 10, fixed, 10, dh));
            spec << kind << "," << fixed << "," << dh << ";";
        }
        const int32_t height = 40 + static_cast<int32_t>(random() % 160);
        frame->position(0, 0, 100, height);
        frame->layout();
        // Python: the heights the children get, then the stretch group's total.
        const std::string script =
            "import sys\nfrom fractions import Fraction\nfrom math import floor\n"
            "kids=[tuple(map(int,k.split(','))) for k in sys.argv[1].split(';') if k]\n"
            "H=int(sys.argv[2]); vs=int(sys.argv[3]); uni=int(sys.argv[4])\n"
            "V=max(f if k==2 else d for k,f,d in kids)\n"
            "h=[f if k==2 else (V if uni else min(H,d)) for k,f,d in kids]\n"
            "st=[k in (0,1) for k,_,_ in kids]\n"
            "R=H-sum(x for x,s in zip(h,st) if not s)-(len(kids)-1)*vs\n"
            "R=max(R,0); S=sum(x for x,s in zip(h,st) if s); n=sum(st)\n"
            "out=[]; acc=Fraction(0); given=0\n"
            "for (k,f,d),x,s in zip(kids,h,st):\n"
            "  if not s: out.append(x); continue\n"
            "  acc+=Fraction(x*R,S) if S>=1 else Fraction(R,n)\n"
            "  share=floor(acc)-given; given+=share\n"
            "  out.append(share if k==0 else x)\n"
            "print(' '.join(map(str,out)), given if n else 0)\n";
        const std::string expected =
            TestSupport::ShellChecked("python3 -c \"" + script + "\" '" + spec.str() + "' " +
                                      std::to_string(height - pt - pb) + " " + std::to_string(vs) +
                                      " " + std::to_string(uniform ? 1 : 0));
        std::string ours;
        for (Sized* kid : kids) {
            ours += std::to_string(kid->getHeight()) + " ";
        }
        // The stacking: top children from the top cursor down, bottom ones from the bottom
        // cursor up, each by its height and the spacing (checked up to the first centred child
        // of each side, whose margins come from its share). Without centred children the fill
        // children together get the whole rest.
        int32_t top = pt;
        int32_t bottom = height - pb;
        bool topKnown = true;
        bool bottomKnown = true;
        bool anyCentred = false;
        int32_t fills = 0;
        for (Sized* kid : kids) {
            const uint32_t hints = kid->getLayoutHints();
            const bool centred = (hints & LAYOUT_CENTER_Y) != 0;
            anyCentred = anyCentred || centred;
            if ((hints & LAYOUT_FILL_Y) != 0 && !centred) {
                fills += kid->getHeight();
            }
            bool& known = (hints & LAYOUT_BOTTOM) != 0 ? bottomKnown : topKnown;
            if (!known || centred) {
                known = false;
                continue;
            }
            if ((hints & LAYOUT_BOTTOM) != 0) {
                EXPECT_EQ(kid->getY() + kid->getHeight(), bottom) << "stacked upwards";
                bottom -= kid->getHeight() + vs;
            } else {
                EXPECT_EQ(kid->getY(), top);
                top += kid->getHeight() + vs;
            }
        }
        const std::string total = expected.substr(expected.rfind(' ') + 1);
        if (!anyCentred) {
            EXPECT_EQ(std::to_string(fills) + "\n", total) << "the group gets exactly the rest";
        }
        EXPECT_EQ(ours.substr(0, ours.size() - 1) + " ",
                  expected.substr(0, expected.rfind(' ') + 1))
            << spec.str() << " H " << height - pt - pb << " vs " << vs << " uniform " << uniform;
    }
}

// Fixed children taller than the frame leave the stretching ones 0, never a negative height.
TEST(FXVerticalFrame, NoNegativeHeightsWhenFixedChildrenOverflow) {
    ToolkitTesting::ShellScene scene(16);
    FXShell* shell = scene.shell;
    auto* frame = new FXVerticalFrame(shell, 0);
    new Sized(frame, LAYOUT_FIX_HEIGHT, 10, 80, 10, 10);
    auto* fill = new Sized(frame, LAYOUT_FILL_Y, 10, 0, 10, 10);
    auto* centred = new Sized(frame, LAYOUT_CENTER_Y, 10, 0, 10, 10);
    frame->position(0, 0, 50, 50);
    frame->layout();
    EXPECT_EQ(fill->getHeight(), 0);
    EXPECT_EQ(centred->getHeight(), 10) << "a centred child keeps its height";
    // Zero-height stretchers share the rest equally.
    auto* second = new FXVerticalFrame(shell, 0);
    auto* a = new Sized(second, LAYOUT_FILL_Y, 10, 0, 10, 0);
    auto* b = new Sized(second, LAYOUT_FILL_Y, 10, 0, 10, 0);
    auto* c = new Sized(second, LAYOUT_FILL_Y, 10, 0, 10, 0);
    second->position(0, 0, 50, 31);
    second->layout();
    EXPECT_EQ(a->getHeight() + b->getHeight() + c->getHeight(), 31);
    EXPECT_EQ(a->getHeight(), 10);
    EXPECT_EQ(b->getHeight(), 10);
    EXPECT_EQ(c->getHeight(), 11);
    EXPECT_EQ(c->getY(), 20);
}

// A child asking to be centred and to fill takes the whole spare height (a list in a page that
// centres its contents still grows to show its rows); with a fixed height it is centred.
TEST(FXVerticalFrame, FillingWinsOverCentring) {
    ToolkitTesting::ShellScene scene(16);
    FXShell* shell = scene.shell;
    auto* frame = new FXVerticalFrame(shell, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* top = new Sized(frame, LAYOUT_FIX_HEIGHT, 10, 20, 10, 10);
    auto* both = new Sized(frame, LAYOUT_CENTER_Y | LAYOUT_FILL_Y, 10, 0, 10, 10);
    frame->position(0, 0, 50, 100);
    frame->layout();
    EXPECT_EQ(top->getHeight(), 20);
    EXPECT_EQ(both->getY(), 20);
    EXPECT_EQ(both->getHeight(), 80);
    auto* second = new FXVerticalFrame(shell, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* fixed =
        new Sized(second, LAYOUT_CENTER_Y | LAYOUT_FILL_Y | LAYOUT_FIX_HEIGHT, 10, 20, 10, 10);
    second->position(0, 0, 50, 100);
    second->layout();
    EXPECT_EQ(fixed->getHeight(), 20);
    EXPECT_EQ(fixed->getY(), 40);
}

// A target that keeps the points it is told.
class PointTarget : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_CHANGED || type == SEL_COMMAND) {
            const auto* point = static_cast<const FXPoint*>(argument);
            got.push_back({type, point->x, point->y});
        }
        return 1;
    }
    struct Told {
        uint32_t type;
        int32_t x;
        int32_t y;
    };
    std::vector<Told> got;
};

TEST(FXPicker, FirstClickArmsMotionReportsSecondClickDelivers) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    PointTarget target;
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    auto* picker = new FXPicker(shell, u"Pick", nullptr, &target, 9);
    shell->create();
    shell->show();
    picker->position(20, 30, 60, 20);
    screen.Settle();
    EXPECT_EQ(picker->getDefaultCursor(), screen.app.getDefaultCursor(16));
    screen.PointerTo(40, 40);
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
    EXPECT_TRUE(target.got.empty()) << "the first click only arms";
    EXPECT_EQ(picker->getState(), STATE_DOWN);
    screen.PointerTo(150, 120);
    ASSERT_FALSE(target.got.empty());
    EXPECT_EQ(target.got.back().type, SEL_CHANGED);
    EXPECT_EQ(target.got.back().x, 150);
    EXPECT_EQ(target.got.back().y, 120);
    target.got.clear();
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0].type, SEL_COMMAND);
    EXPECT_EQ(target.got[0].x, 150);
    EXPECT_EQ(target.got[0].y, 120);
    EXPECT_EQ(picker->getState(), STATE_UP);
    target.got.clear();
    screen.PointerTo(100, 100);
    EXPECT_TRUE(target.got.empty()) << "disarmed: motion reports nothing";
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
