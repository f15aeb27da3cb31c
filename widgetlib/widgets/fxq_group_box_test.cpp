// The group box: the pointer handling and setState as tables (a release without a press does not
// toggle, the current word changes nothing, not even the cursor), the default sizes and the
// composite answer; the animation on a manual clock moved from the sleep hook: every frame has
// the height the formula gives, a blended frame equals ImageMagick's dissolve of the box's
// picture over the parent's colour, the parent hears 48 and then 47, a clock set back does not
// end it, a box with nothing below its header toggles without it; "GroupState" read back by
// Python's configparser; the automatic hiding with the children.
#include "widgetlib/widgets/fxq_group_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "platform/testing/hook_race.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr uint32_t kHover = FXQGroupBox::STATE_HOVER;
constexpr uint32_t kPressed = FXQGroupBox::STATE_PRESSED;
constexpr uint32_t kCollapsed = FXQGroupBox::STATE_COLLAPSED;
constexpr int32_t kHeader = 21;
constexpr FXColor kColumnColour = 0xFF30A050u;

// A child of a chosen default size that paints its colour with stripes.
class Block : public FXWindow {
public:
    Block(FXComposite* parent, int32_t width, int32_t height, FXColor colour)
        : FXWindow(parent, 0), width_(width), height_(height), colour_(colour) {
        setFlags(FLAG_SHOWN);
    }
    int32_t getDefaultWidth() override { return width_; }
    int32_t getDefaultHeight(int32_t = -1) override { return height_; }
    void draw(FXDC* dc, const FXRectangle&) override { paint(dc); }
    void drawDefault(FXDC* dc, const FXRectangle&) override { paint(dc); }

private:
    void paint(FXDC* dc) {
        dc->setForeground(colour_);
        dc->fillRectangle(0, 0, getWidth(), getHeight());
        dc->setForeground(colour_ & 0xFF7F7F7Fu);
        for (int32_t y = 0; y < getHeight(); y += 5) {
            dc->fillRectangle(0, y, getWidth() / 2, 2);
        }
    }
    int32_t width_;
    int32_t height_;
    FXColor colour_;
};

// The box's parent: records the messages it has no handler for, and answers the full-paint
// query as told.
class Column : public FXVerticalFrame {
public:
    explicit Column(FXComposite* parent)
        : FXVerticalFrame(parent, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 240, 220, 0, 0, 0, 0,
                          0, 0) {
        setBackColor(kColumnColour);
    }
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_COLLAPSED || type == SEL_EXPANDED) {
            transitions.push_back(type);
        }
        if (type == SEL_COMMAND && FXSELID(selector) == 25) {
            ++fullPaintQueries;
            return fullPaint;
        }
        return FXVerticalFrame::onDefault(sender, selector, argument);
    }
    std::vector<uint32_t> transitions;
    int32_t fullPaint = 0;
    int fullPaintQueries = 0;
};

struct Scene {
    explicit Scene(uint32_t options = 0, int32_t bodyHeight = 60) {
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, 240, 220);
        column = new Column(shell);
        column->show();
        box = new FXQGroupBox(column, FXString(u"Tasks"), options | LAYOUT_FILL_X, 0, 0, 0, 0, 10,
                              10, 4, 4, 0, 0);
        box->show();
        if (bodyHeight > 0) {
            child = new Block(box, 100, bodyHeight, 0xFF2050C0u);
        }
    }
    ~Scene() {
        FXQGroupBox::setSleepHook(nullptr);
        delete shell;
    }
    void Show() {
        shell->create();
        shell->show();
        shell->position(0, 0, 240, 220);
        shell->layout();
        column->layout();
        screen.Settle();
        GrSetCursor(nullptr);
    }
    gr_testing::RgbaPicture Picture(const std::string& name) {
        GrSetCursor(nullptr);
        EXPECT_TRUE(screen.display.framebuffer.WritePng(files.File(name)));
        return gr_testing::ReadPng(files.File(name));
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 240, 220)};
    TestSupport::Sandbox files;
    FXShell* shell = nullptr;
    Column* column = nullptr;
    FXQGroupBox* box = nullptr;
    Block* child = nullptr;
};

FXEvent At(int32_t y, uint32_t buttons = 0) {
    FXEvent event;
    event.win_x = 50;
    event.win_y = static_cast<int16_t>(y);
    event.state = buttons;
    return event;
}

TEST(FXQGroupBoxPointer, StateTable) {
    Scene s;
    enum Kind { kMotion, kPress, kRelease, kLeave };
    const struct {
        const char* name;
        uint32_t before;
        Kind kind;
        int32_t y;
        uint32_t buttons;
        uint32_t after;
    } kCases[] = {
        {"motion onto the header", 0, kMotion, 10, 0, kHover},
        {"motion with the button held", 0, kMotion, 10, LEFTBUTTONMASK, kHover | kPressed},
        {"motion off the header", kHover | kPressed, kMotion, 40, 0, kPressed},
        {"row 0 is not the header", kHover, kMotion, 0, 0, 0},
        {"row 21 is not the header", kHover, kMotion, kHeader, 0, 0},
        {"row 20 is", 0, kMotion, kHeader - 1, 0, kHover},
        {"press on the header", 0, kPress, 5, 0, kHover | kPressed},
        {"press below the header", 0, kPress, 30, 0, 0},
        {"release after a press collapses", kHover | kPressed, kRelease, 5, 0, kHover | kCollapsed},
        {"release after a press expands", kHover | kPressed | kCollapsed, kRelease, 5, 0, kHover},
        {"release without a press", kHover, kRelease, 5, 0, kHover},
        {"release without a press, collapsed", kHover | kCollapsed, kRelease, 5, 0,
         kHover | kCollapsed},
        {"release off the header", kHover | kPressed, kRelease, 40, 0, kHover},
        {"leave", kHover | kPressed | kCollapsed, kLeave, 0, 0, kCollapsed},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        s.box->setState(c.before);
        FXEvent event = At(c.y, c.buttons);
        uint32_t type = SEL_MOTION;
        if (c.kind == kPress) {
            type = SEL_LEFT_BUTTON_PRESS;
        } else if (c.kind == kRelease) {
            type = SEL_LEFT_BUTTON_RELEASE;
        } else if (c.kind == kLeave) {
            type = SEL_LEAVE;
        }
        EXPECT_EQ(s.box->handle(nullptr, FXSEL(type, 0), &event), 0);
        EXPECT_EQ(s.box->getState(), c.after);
        EXPECT_EQ(s.box->getDefaultCursor(),
                  s.screen.app.getDefaultCursor((c.after & kHover) != 0 ? 1 : 0));
    }
}

TEST(FXQGroupBoxState, TheCurrentWordChangesNothingNotEvenTheCursor) {
    Scene s;
    FXCursor* other = s.screen.app.getDefaultCursor(5);
    s.box->setState(kHover);
    EXPECT_EQ(s.box->getDefaultCursor(), s.screen.app.getDefaultCursor(1));
    s.box->setDefaultCursor(other);
    s.box->setState(kHover);
    EXPECT_EQ(s.box->getDefaultCursor(), other);
    s.box->setState(0);
    EXPECT_EQ(s.box->getDefaultCursor(), s.screen.app.getDefaultCursor(0));
    EXPECT_EQ(s.box->getDragCursor(), s.screen.app.getDefaultCursor(0));
}

TEST(FXQGroupBoxState, SizesAndCompositeByState) {
    Scene s;
    s.Show();
    EXPECT_TRUE(s.box->isComposite());
    // Header, top padding, the block, bottom padding.
    EXPECT_EQ(s.box->getDefaultHeight(), kHeader + 4 + 60 + 4);
    EXPECT_EQ(s.box->getHeight(), kHeader + 4 + 60 + 4);
    EXPECT_GE(s.box->getDefaultWidth(), 200);
    EXPECT_EQ(s.child->getY(), kHeader + 4);
    FXQGroupBox::setSleepHook([&](uint32_t) { s.screen.clock.Advance(50); });
    s.box->setState(kCollapsed);
    EXPECT_FALSE(s.box->isComposite());
    EXPECT_EQ(s.box->getDefaultHeight(), kHeader);
    s.screen.Settle();
    EXPECT_EQ(s.box->getHeight(), kHeader);
    EXPECT_NE(s.child->flags() & FLAG_PARENT_HIDDEN, 0u);
    s.box->setState(0);
    EXPECT_TRUE(s.box->isComposite());
    EXPECT_EQ(s.child->flags() & FLAG_PARENT_HIDDEN, 0u);
    EXPECT_EQ(s.box->getHeight(), kHeader + 4 + 60 + 4);
    // The default width never drops below 200, however narrow the children.
    auto* narrow = new FXQGroupBox(s.column, FXString(u"Narrow"));
    new Block(narrow, 10, 10, 0xFF000000u);
    EXPECT_GE(narrow->getDefaultWidth(), 200);
}

// One frame as the sleep hook saw it: the clock, the box's height, the screen when asked.
struct Frame {
    uint64_t now;
    int32_t height;
};

void RunAnimation(Scene& s, uint32_t target, std::vector<Frame>& frames, uint64_t step,
                  const std::function<void(const Frame&)>& look = nullptr) {
    FXQGroupBox::setSleepHook([&](uint32_t) {
        const Frame frame{s.screen.clock.NowMilliseconds(), s.box->getHeight()};
        frames.push_back(frame);
        if (look) {
            look(frame);
        }
        s.screen.clock.Advance(step);
    });
    s.box->setState(target);
    FXQGroupBox::setSleepHook(nullptr);
}

TEST(FXQGroupBoxAnimation, EveryFrameHasTheHeightOfTheFormula) {
    for (const bool expanding : {false, true}) {
        SCOPED_TRACE(expanding ? "expanding" : "collapsing");
        Scene s;
        s.Show();
        const int32_t full = s.box->getHeight();
        const int32_t travel = full - kHeader;
        ASSERT_EQ(travel, 68);
        if (expanding) {
            FXQGroupBox::setSleepHook([&](uint32_t) { s.screen.clock.Advance(600); });
            s.box->setState(kCollapsed);
            s.screen.Settle();
            ASSERT_EQ(s.box->getHeight(), kHeader);
            s.column->transitions.clear();
        }
        const uint64_t start = s.screen.clock.NowMilliseconds();
        std::vector<Frame> frames;
        RunAnimation(s, expanding ? 0 : kCollapsed, frames, 3);
        // The first look comes before the first frame; then every 3 ms, until past 500 ms.
        ASSERT_GT(frames.size(), 100u);
        EXPECT_EQ(frames[0].now, start);
        int32_t changes = 0;
        for (size_t i = 1; i < frames.size(); ++i) {
            const uint64_t m = static_cast<uint64_t>(travel) * (frames[i].now - start) / 500;
            ASSERT_LE(m, static_cast<uint64_t>(travel));
            const int32_t o =
                expanding ? static_cast<int32_t>(m) : travel - static_cast<int32_t>(m);
            // Before the first step the expanding box already has its full height (it is laid
            // out at it); from then on every frame is as high as the formula says.
            const int32_t want = expanding && m == 0 ? full : kHeader + o;
            EXPECT_EQ(frames[i].height, want) << "at " << frames[i].now - start << " ms";
            changes += frames[i].height != frames[i - 1].height ? 1 : 0;
        }
        EXPECT_GT(changes, 60);
        EXPECT_FALSE(s.box->isAnimating());
        EXPECT_EQ(s.column->transitions, (std::vector<uint32_t>{SEL_COLLAPSED, SEL_EXPANDED}));
        s.screen.Settle();
        EXPECT_EQ(s.box->getHeight(), expanding ? full : kHeader);
    }
}

TEST(FXQGroupBoxAnimation, ABlendedFrameIsTheDissolveOfThePictureOverTheParent) {
    CORVALEN_REQUIRE_TOOL("composite");
    CORVALEN_REQUIRE_TOOL("convert");
    Scene s;
    s.Show();
    const int32_t full = s.box->getHeight();
    const int32_t width = s.box->getWidth();
    const int32_t travel = full - kHeader;
    int16_t bx = 0;
    int16_t by = 0;
    s.box->mapToRoot(bx, by);
    // The expanded box as the screen shows it: the picture the animation slides.
    const gr_testing::RgbaPicture expanded = s.Picture("expanded.png");
    FXQGroupBox::setSleepHook([&](uint32_t) { s.screen.clock.Advance(600); });
    s.box->setState(kCollapsed);
    s.screen.Settle();
    s.column->transitions.clear();
    // Expand again; look at the frames of a third, a half and four fifths of the way.
    const uint64_t start = s.screen.clock.NowMilliseconds();
    std::vector<Frame> frames;
    std::vector<std::pair<int32_t, std::string>> shots;
    RunAnimation(s, 0, frames, 10, [&](const Frame& frame) {
        const uint64_t elapsed = frame.now - start;
        if (elapsed == 170 || elapsed == 250 || elapsed == 400) {
            const std::string name = "frame" + std::to_string(elapsed) + ".png";
            GrSetCursor(nullptr);
            EXPECT_TRUE(s.screen.display.framebuffer.WritePng(s.files.File(name)));
            shots.emplace_back(frame.height - kHeader, name);
        }
    });
    ASSERT_EQ(shots.size(), 3u);
    ASSERT_TRUE(s.screen.display.framebuffer.WritePng(s.files.File("unused.png")));
    // The box's picture as a file.
    {
        const std::string crop = "'" + s.files.File("expanded.png") + "' -crop " +
                                 std::to_string(width) + "x" + std::to_string(full) + "+" +
                                 std::to_string(bx) + "+" + std::to_string(by) +
                                 " +repage -alpha off " + s.files.File("box.png");
        gr_testing::Convert(crop);
    }
    for (const auto& [o, name] : shots) {
        SCOPED_TRACE(name);
        ASSERT_GT(o, 0);
        const auto alpha = static_cast<uint32_t>(o * (255.0 / travel)) & 0xFF;
        // The bottom o rows of the picture, dissolved over the parent's colour.
        const std::string rows = s.files.File("rows.png");
        gr_testing::Convert("'" + s.files.File("box.png") + "' -crop " + std::to_string(width) +
                            "x" + std::to_string(o) + "+0+" + std::to_string(full - o) +
                            " +repage " + rows);
        const std::string canvas = s.files.File("canvas.png");
        gr_testing::Convert("-size " + std::to_string(width) + "x" + std::to_string(o) + " xc:'" +
                            gr_testing::MagickColor(kColumnColour) + "' " + canvas);
        const std::string expected = s.files.File("expected.png");
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.6f", alpha * 100.0 / 255.0);
        TestSupport::ShellChecked("composite -dissolve " + std::string(percent) + " '" + rows +
                                  "' '" + canvas + "' -alpha off '" + expected + "'");
        const gr_testing::RgbaPicture want = gr_testing::ReadPng(expected);
        const gr_testing::RgbaPicture got = gr_testing::ReadPng(s.files.File(name));
        const gr_testing::RgbaPicture source = gr_testing::ReadPng(s.files.File("box.png"));
        ASSERT_EQ(want.width, width);
        ASSERT_EQ(want.height, o);
        const uint32_t parent[3] = {fxredval(kColumnColour), fxgreenval(kColumnColour),
                                    fxblueval(kColumnColour)};
        int32_t worst = 0;
        int64_t offRule = 0;
        for (int32_t y = 0; y < o; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t shown =
                    (static_cast<size_t>(by + kHeader + y) * got.width + bx + x) * 4;
                const size_t from = (static_cast<size_t>(full - o + y) * source.width + x) * 4;
                for (int32_t c = 0; c < 3; ++c) {
                    const int32_t a = want.rgba[(static_cast<size_t>(y) * want.width + x) * 4 + c];
                    const int32_t b = got.rgba[shown + c];
                    worst = std::max(worst, std::abs(a - b));
                    // The paint device's integer rule: colour x a / 256 + parent x (255 - a) / 256.
                    const uint32_t rule = std::min<uint32_t>(
                        source.rgba[from + c] * alpha / 256 + parent[c] * (255 - alpha) / 256, 255);
                    offRule += static_cast<uint32_t>(b) != rule ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(offRule, 0);
        // composite -dissolve rounds the exact products; the device divides both terms by 256
        // and truncates, which puts it up to 2 below.
        EXPECT_LE(worst, 2);
    }
    EXPECT_EQ(s.column->transitions, (std::vector<uint32_t>{SEL_COLLAPSED, SEL_EXPANDED}));
}

TEST(FXQGroupBoxAnimation, AClockSetBackDoesNotEndIt) {
    Scene s;
    s.Show();
    const int32_t full = s.box->getHeight();
    std::vector<Frame> frames;
    bool setBack = false;
    FXQGroupBox::setSleepHook([&](uint32_t) {
        frames.push_back(Frame{s.screen.clock.NowMilliseconds(), s.box->getHeight()});
        if (!setBack) {
            setBack = true;
            s.screen.clock.Set(s.screen.clock.NowMilliseconds() - 5000);
            return;
        }
        s.screen.clock.Advance(20);
    });
    s.box->setState(kCollapsed);
    FXQGroupBox::setSleepHook(nullptr);
    // Slid out after all: frames between the full height and the header.
    int32_t between = 0;
    for (const Frame& frame : frames) {
        between += frame.height > kHeader && frame.height < full ? 1 : 0;
    }
    EXPECT_GT(between, 10);
    EXPECT_EQ(s.column->transitions, (std::vector<uint32_t>{SEL_COLLAPSED, SEL_EXPANDED}));
    s.screen.Settle();
    EXPECT_EQ(s.box->getHeight(), kHeader);
}

TEST(FXQGroupBoxAnimation, NothingBelowTheHeaderTogglesWithoutIt) {
    Scene s(0, 0);
    s.Show();
    int hooks = 0;
    FXQGroupBox::setSleepHook([&](uint32_t) {
        ++hooks;
        s.screen.clock.Advance(50);
    });
    s.box->setState(kCollapsed);
    EXPECT_EQ(s.box->getState(), kCollapsed);
    s.box->setState(0);
    EXPECT_EQ(s.box->getState(), 0u);
    EXPECT_EQ(hooks, 0);
    EXPECT_TRUE(s.column->transitions.empty());
}

TEST(FXQGroupBoxAnimation, AHiddenChildCountsAsNothing) {
    Scene hidden;
    hidden.child->hide();
    hidden.Show();
    int hooks = 0;
    FXQGroupBox::setSleepHook([&](uint32_t) {
        ++hooks;
        hidden.screen.clock.Advance(50);
    });
    hidden.box->setState(kCollapsed);
    EXPECT_EQ(hooks, 0);
    EXPECT_TRUE(hidden.column->transitions.empty());
    hidden.screen.Settle();
    EXPECT_EQ(hidden.box->getHeight(), kHeader);
}

TEST(FXQGroupBoxAnimation, ThePaintingAsksTheParentExceptWhileAnimating) {
    Scene s;
    s.column->fullPaint = 1;
    s.Show();
    const int before = s.column->fullPaintQueries;
    s.box->paintRegion(FXRectangle{0, 0, 5, 5}, nullptr);
    EXPECT_EQ(s.column->fullPaintQueries, before + 1);
    // While the box slides it paints nothing and asks nothing.
    int during = -1;
    FXQGroupBox::setSleepHook([&](uint32_t) {
        const int queries = s.column->fullPaintQueries;
        s.box->paintRegion(FXRectangle{0, 0, 5, 5}, nullptr);
        during = std::max(during, s.column->fullPaintQueries - queries);
        s.screen.clock.Advance(100);
    });
    s.box->setState(kCollapsed);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(s.box->getState(), kCollapsed);
}

// The skinned header at its right end, where the strip's right corner is copied as it is: the
// button frame of the state over the strip, as ImageMagick lays the generator's pictures over
// each other.
TEST(FXQGroupBoxSkin, ButtonFrameByStateOverTheStrip) {
    CORVALEN_REQUIRE_TOOL("convert");
    const std::string art = CORVALEN_ART_DIR;
    const struct {
        uint32_t state;
        const char* button;
        int frame;
    } kCases[] = {{0, "group_box_collapse.png", 0},
                  {kHover, "group_box_collapse.png", 1},
                  {kHover | kPressed, "group_box_collapse.png", 2},
                  {kPressed, "group_box_collapse.png", 0},
                  {kCollapsed, "group_box_expand.png", 0},
                  {kCollapsed | kHover, "group_box_expand.png", 1}};
    Scene s;
    s.Show();
    const int32_t w = s.box->getWidth();
    int16_t bx = 0;
    int16_t by = 0;
    s.box->mapToRoot(bx, by);
    // The button's place, and a strip of 40 columns at the right end that holds it.
    const int32_t left = w - 40;
    const int32_t buttonX = w - 10 - 19 - left;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        // Straight to the word, without the animation (the box is not laid out by it here).
        FXQGroupBox::setSleepHook([&](uint32_t) { s.screen.clock.Advance(600); });
        s.box->setState(c.state);
        s.box->update();
        s.screen.Settle();
        const gr_testing::RgbaPicture got = s.Picture("header.png");
        const std::string expected = s.files.File("expected.png");
        gr_testing::Convert("'" + art + "/group_box_header.png' -crop 40x21+71+0 +repage \\( '" +
                            art + "/" + c.button + "' -crop 19x19+0+" +
                            std::to_string(19 * c.frame) + " +repage \\) -geometry +" +
                            std::to_string(buttonX) + "+1 -composite -alpha off " + expected);
        const gr_testing::RgbaPicture want = gr_testing::ReadPng(expected);
        ASSERT_EQ(want.width, 40);
        int32_t worst = 0;
        for (int32_t y = 0; y < kHeader; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                for (int32_t k = 0; k < 3; ++k) {
                    const int32_t a = want.rgba[(static_cast<size_t>(y) * 40 + x) * 4 + k];
                    const int32_t b =
                        got.rgba[(static_cast<size_t>(by + y) * got.width + bx + left + x) * 4 + k];
                    worst = std::max(worst, std::abs(a - b));
                }
            }
        }
        // The device blends by 256ths and truncates, ImageMagick rounds; the strip passes two
        // blends (laid over the parent's colour, then drawn) and the button a third, each of
        // which may take an opaque channel one lower. The three frames differ by 17 or more in
        // a channel, the two buttons by their chevrons.
        EXPECT_LE(worst, 4);
    }
}

TEST(FXQGroupBoxSettings, GroupStateReadBackByConfigparser) {
    Scene s;
    s.shell->setSettingsKey(u"top");
    s.box->setSettingsKey(u"tasks");
    s.box->setState(kCollapsed);  // not created: no animation
    s.box->saveSettings();
    auto* plain = new FXQGroupBox(s.column, FXString(u"Plain"));
    plain->setSettingsKey(u"plain");
    plain->saveSettings();
    const std::string file = s.files.File("registry");
    ASSERT_TRUE(s.screen.app.reg()->writeFile(FXString(file.c_str(), "")));
    s.files.WriteFile("read.py",
                      "import configparser, sys\n"
                      "c = configparser.ConfigParser()\n"
                      "c.optionxform = str\n"
                      "c.read(sys.argv[1])\n"
                      "for s in ('top.tasks', 'top.plain'):\n"
                      "    print(s, c[s].get('GroupState'))\n");
    EXPECT_EQ(TestSupport::ShellChecked("/usr/bin/python3 '" + s.files.File("read.py") + "' '" +
                                        file + "'"),
              "top.tasks 8\ntop.plain 0\n");
    // Read back; absent from its section, the state stays.
    auto* again = new FXQGroupBox(s.column, FXString(u"Again"));
    again->setSettingsKey(u"tasks");
    EXPECT_TRUE(again->loadSettings());
    EXPECT_EQ(again->getState(), kCollapsed);
    auto* other = new FXQGroupBox(s.column, FXString(u"Other"));
    other->setSettingsKey(u"other");
    other->setState(kHover);
    EXPECT_TRUE(other->loadSettings());
    EXPECT_EQ(other->getState(), kHover);
    // Without a key there is no section.
    auto* unnamed = new FXQGroupBox(s.column, FXString(u"Unnamed"));
    EXPECT_FALSE(unnamed->loadSettings());
}

TEST(FXQGroupBoxAutohide, FollowsTheChildren) {
    Scene s(GROUPBOX_AUTOHIDE);
    auto* second = new Block(s.box, 50, 10, 0xFF808080u);
    s.Show();
    const auto update = [&] { (void)s.box->handle(nullptr, FXSEL(SEL_UPDATE, 0), nullptr); };
    update();
    EXPECT_TRUE(s.box->shown());
    s.child->hide();
    update();
    EXPECT_TRUE(s.box->shown());  // one child still shows
    second->hide();
    update();
    EXPECT_FALSE(s.box->shown());
    second->show();
    update();
    EXPECT_TRUE(s.box->shown());
    // Without the option the box stays as it is.
    auto* plain = new FXQGroupBox(s.column, FXString(u"Plain"));
    plain->show();
    (void)plain->handle(nullptr, FXSEL(SEL_UPDATE, 0), nullptr);
    EXPECT_TRUE(plain->shown());
    // Through the application's update pass as well.
    s.child->hide();
    second->hide();
    s.screen.Settle();
    EXPECT_FALSE(s.box->shown());
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The plain look on an image: the header in the header colour with black chevrons near the
// right, pointing up while expanded and down while collapsed, the body in the back colour.
TEST(FXQGroupBoxPlain, HeaderChevronAndBody) {
    Scene s;
    s.Show();
    const int32_t w = s.box->getWidth();
    const int32_t h = s.box->getHeight();
    s.box->setHeaderColour(0xFFF0E0D0u);
    const auto paint = [&](std::vector<FXColor>& pixels) {
        FXImage image(&s.screen.app, nullptr, 0, w, h);
        image.create();
        FXPaintDevice device(&image, false);
        EXPECT_TRUE(device.begin(FXRectangle{}));
        s.box->drawDefault(&device,
                           FXRectangle{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)});
        pixels.clear();
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                pixels.push_back(device.readPixel(x, y) | 0xFF000000u);
            }
        }
        device.end();
    };
    std::vector<FXColor> expanded;
    paint(expanded);
    const auto at = [&](const std::vector<FXColor>& p, int32_t x, int32_t y) {
        return p[static_cast<size_t>(y) * w + x];
    };
    EXPECT_EQ(at(expanded, w / 2, 3), 0xFFF0E0D0u);
    EXPECT_EQ(at(expanded, w / 2, kHeader + 2), s.box->getBackColor() | 0xFF000000u);
    // The rows of the chevrons, top to bottom, near the right edge.
    const auto inkRows = [&](const std::vector<FXColor>& p) {
        std::string rows;
        for (int32_t y = 0; y < kHeader; ++y) {
            int32_t ink = 0;
            for (int32_t x = w - 10 - 16; x < w - 10; ++x) {
                ink += at(p, x, y) == 0xFF000000u ? 1 : 0;
            }
            rows += std::to_string(ink) + " ";
        }
        return rows;
    };
    const std::string up = inkRows(expanded);
    FXQGroupBox::setSleepHook([&](uint32_t) { s.screen.clock.Advance(600); });
    s.box->setState(kCollapsed);
    s.screen.Settle();
    s.box->resize(w, h);
    std::vector<FXColor> collapsed;
    paint(collapsed);
    const std::string down = inkRows(collapsed);
    EXPECT_NE(up, down);
    EXPECT_NE(up.find_first_not_of("0 "), std::string::npos);
    // The chevrons turn over: the widest row moves from the bottom of each to the top.
    std::vector<std::string> upRows;
    std::vector<std::string> downRows;
    for (size_t i = 0, j = 0; i < up.size(); i = j + 1) {
        j = up.find(' ', i);
        upRows.push_back(up.substr(i, j - i));
    }
    for (size_t i = 0, j = 0; i < down.size(); i = j + 1) {
        j = down.find(' ', i);
        downRows.push_back(down.substr(i, j - i));
    }
    ASSERT_EQ(upRows.size(), downRows.size());
    std::vector<std::string> mirrored;
    int32_t first = -1;
    int32_t last = -1;
    for (size_t i = 0; i < upRows.size(); ++i) {
        if (upRows[i] != "0") {
            last = static_cast<int32_t>(i);
            first = first < 0 ? static_cast<int32_t>(i) : first;
        }
    }
    ASSERT_GE(first, 0);
    for (int32_t i = first; i <= last; ++i) {
        EXPECT_EQ(upRows[i], downRows[first + last - i]) << i;
    }
}

// Tests install their pause while the hook of an earlier test is withdrawn on another thread.
TEST(FXQGroupBoxSleepHook, TwoThreadsInstallAtOnce) {
    Platform::Testing::RaceInstallsWithReads(
        [](int round) {
            FXQGroupBox::setSleepHook(round % 2 == 0 ? FXQGroupBox::SleepHook([](uint32_t) {})
                                                     : nullptr);
        },
        [] { FXQGroupBox::setSleepHook(nullptr); });
    FXQGroupBox::setSleepHook(nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
