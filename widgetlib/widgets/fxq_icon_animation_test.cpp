// The icon animation on the manual clock: strips cut into square or counted frames, each frame
// as painted equal to ImageMagick's crop of the strip, the timer armed only while the animation
// runs, is shown and has two frames or more; and the gradient frame's colours by probes.
#include "widgetlib/widgets/fxq_icon_animation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "widgetlib/widgets/fxq_gradient_frame.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

// Binary mode keeps the image bytes unchanged. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A strip of `width` x 16 with a different picture every 8 pixels (stripes and a dot each), so
// that any wrong offset shows.
std::string MakeStrip(TestSupport::Sandbox& files, int width, const std::string& name) {
    // Twelve colours cover the widest strip used here, 96 pixels or 12 cells of 8, without a
    // repeat.
    static const char* const kColours[] = {"#E02020", "#20C040", "#2040E0", "#E0C020",
                                           "#C020C0", "#20C0C0", "#806040", "#404040",
                                           "#F08080", "#80F080", "#8080F0", "#F0F080"};
    // Antialiasing is off so that edges hold pure colours and pictures can be compared pixel for
    // pixel.
    std::string arguments = "-size " + std::to_string(width) + "x16 xc:white +antialias";
    for (int x = 0; x < width; x += 8) {
        const char* colour = kColours[(x / 8) % 12];
        // The cell at x = 40 has index 5: its rectangle runs from 40,0 to 45,14 and its dot lies
        // at 46,5. Top, bottom and dot vary with the index, so cells differ in shape as well as
        // colour.
        arguments += " -fill '" + std::string(colour) + "' -draw 'rectangle " + std::to_string(x) +
                     "," + std::to_string((x / 8) % 5) + " " + std::to_string(x + 5) + "," +
                     std::to_string(9 + (x / 8) % 6) + "'";
        arguments += " -fill black -draw 'point " + std::to_string(x + 6) + "," +
                     std::to_string((x / 8) % 16) + "'";
    }
    const std::string path = files.File(name);
    gr_testing::Convert(arguments + " -alpha off 'PNG24:" + path + "'");
    return path;
}

// The destructor body deletes the animation while screen and bytes still exist. That order
// matters: the animation's own destructor goes through the application to remove its timer, and
// the image it owns was built from data held in bytes.
struct Fixture {
    Fixture() : screen(FramebufferMode::Standard(32, 96, 32)) {
        GrSetCursor(nullptr);
        holder = screen.Child(0, 0, 96, 32);
        animation = new FXQIconAnimation(holder, ICONANIMATION_OWNS_IMAGE);
        animation->create();
        // As the progress dialog shows its animation.
        animation->show();
    }
    ~Fixture() { delete animation; }
    FXImage* load(const std::string& path) {
        // The image is given a pointer into this string, so the string is stored in the fixture
        // instead of dying with the call. Each fixture here loads one image, so no later push_back
        // moves it.
        bytes.push_back(ReadAll(path));
        const std::string& data = bytes.back();
        return new FXPNGImage(&screen.app, reinterpret_cast<const uint8_t*>(data.data()),
                              static_cast<uint32_t>(data.size()), 0, 1, 1);
    }
    // Call this after setImage: the default size is that of one frame, and 0 by 0 while there is
    // no image.
    void place() {
        animation->position(0, 0, animation->getDefaultWidth(), animation->getDefaultHeight());
        screen.Settle();
    }
    // The next frame's time passes.
    void tick(uint64_t milliseconds) {
        screen.clock.Advance(milliseconds);
        screen.Settle();
    }
    AppOnScreen screen;
    FXWindow* holder = nullptr;
    FXQIconAnimation* animation = nullptr;
    std::vector<std::string> bytes;
};

TEST(FXQIconAnimation, EachFrameEqualsTheCropOfTheStrip) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    TestSupport::Sandbox files;
    struct Case {
        int stripWidth;
        int32_t frames;
        int32_t wantCount;
        int32_t wantWidth;
    };
    // With 0 the count comes from the height, 96 / 16 = 6 frames of 16 pixels; with 3 it is taken
    // as given, 96 / 3 = 32 pixels each.
    const Case cases[] = {{96, 0, 6, 16}, {96, 3, 3, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stripWidth << " wide, frames " << c.frames);
        Fixture f;
        const std::string strip = MakeStrip(files, c.stripWidth, "strip.png");
        f.animation->setImage(f.load(strip), c.frames);
        EXPECT_EQ(f.animation->getFrameCount(), c.wantCount);
        EXPECT_EQ(f.animation->getFrameWidth(), c.wantWidth);
        EXPECT_EQ(f.animation->getFrameHeight(), 16);
        EXPECT_EQ(f.animation->getDefaultWidth(), c.wantWidth);
        EXPECT_EQ(f.animation->getDefaultHeight(), 16);
        EXPECT_TRUE(f.animation->isRunning());
        EXPECT_TRUE(f.animation->timerPending());
        f.place();
        // Every frame in turn, then the first again.
        for (int32_t step = 0; step <= c.wantCount; ++step) {
            // The loop takes one step more than there are frames, so step 6 of the six-frame strip
            // expects frame 0 and checks the wrap.
            const int32_t frame = step % c.wantCount;
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            ASSERT_EQ(f.animation->getFrame(), frame);
            ASSERT_TRUE(f.screen.display.framebuffer.WritePng(files.File("screen.png")));
            const std::string size = std::to_string(c.wantWidth) + "x16";
            // Frame 2 of the six-frame case is cropped as 16x16+32+0. +repage drops the crop's
            // offset, leaving both pictures with the same plain canvas.
            gr_testing::Convert("'" + strip + "' -crop " + size + "+" +
                                std::to_string(frame * c.wantWidth) + "+0 +repage -alpha off " +
                                files.File("expected.png"));
            gr_testing::Convert("'" + files.File("screen.png") + "' -crop " + size +
                                "+0+0 +repage -alpha off " + files.File("shown.png"));
            EXPECT_EQ(
                gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                0);
            // Not before the interval is over.
            f.tick(199);
            // 199 ms and then 1 ms make up the default interval of 200, so each pass ends just as
            // the next timer is armed and the passes do not drift.
            EXPECT_EQ(f.animation->getFrame(), frame);
            f.tick(1);
        }
    }
}

TEST(FXQIconAnimation, OneFrameIsDrawnButArmsNoTimer) {
    CORVALEN_REQUIRE_TOOL("convert");
    TestSupport::Sandbox files;
    // The two values take different branches of setImage: 0 computes 16 / 16 = 1, and 1 is used as
    // given.
    for (const int32_t frames : {0, 1}) {
        Fixture f;
        const std::string strip = MakeStrip(files, 16, "one.png");
        f.animation->setImage(f.load(strip), frames);
        EXPECT_EQ(f.animation->getFrameCount(), 1);
        // start sets the running state whatever the frame count; it is armTimer that refuses a
        // strip of fewer than two frames.
        EXPECT_TRUE(f.animation->isRunning());
        EXPECT_FALSE(f.animation->timerPending());
        f.place();
        f.tick(1000);
        EXPECT_EQ(f.animation->getFrame(), 0);
        // 50 differs from the current 200, so setInterval gets past its early return and really
        // asks armTimer.
        f.animation->setInterval(50);
        EXPECT_FALSE(f.animation->timerPending());
        ASSERT_TRUE(f.screen.display.framebuffer.WritePng(files.File("screen.png")));
        gr_testing::Convert("'" + files.File("screen.png") +
                            "' -crop 16x16+0+0 +repage -alpha off " + files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), strip), 0);
    }
}

TEST(FXQIconAnimation, AStripNarrowerThanHighIsOneFrame) {
    CORVALEN_REQUIRE_TOOL("convert");
    TestSupport::Sandbox files;
    Fixture f;
    gr_testing::Convert("-size 8x16 xc:red 'PNG24:" + files.File("narrow.png") + "'");
    f.animation->setImage(f.load(files.File("narrow.png")), 0);
    // 8 / 16 is 0 in whole numbers and is raised to 1, which makes the frame the full 8 pixels
    // wide.
    EXPECT_EQ(f.animation->getFrameCount(), 1);
    EXPECT_EQ(f.animation->getFrameWidth(), 8);
    f.animation->stop();
    // start works out the width again from the count kept since setImage, so a count of 0 would
    // show up here as a division by zero.
    f.animation->start();
    EXPECT_EQ(f.animation->getFrameWidth(), 8);
    EXPECT_FALSE(f.animation->timerPending());
}

TEST(FXQIconAnimation, TheIntervalFollowsTheStateRules) {
    CORVALEN_REQUIRE_TOOL("convert");
    TestSupport::Sandbox files;
    Fixture f;
    const std::string strip = MakeStrip(files, 96, "strip.png");
    f.animation->setImage(f.load(strip), 0);
    f.place();
    // 0 while running keeps 200 ms.
    f.animation->setInterval(0);
    // 0 is turned into 200, which equals the current interval, so the call returns early and the
    // pending timer keeps its time: the frame changes 200 ms after it was armed.
    EXPECT_EQ(f.animation->getInterval(), 200);
    f.tick(200);
    EXPECT_EQ(f.animation->getFrame(), 1);
    // A new value: the next frame comes after the new interval.
    f.tick(100);
    // The old timer has 100 ms left. Had it survived, the frame would change within the 499 ms
    // that follow.
    f.animation->setInterval(500);
    EXPECT_EQ(f.animation->getInterval(), 500);
    f.tick(499);
    EXPECT_EQ(f.animation->getFrame(), 1);
    f.tick(1);
    EXPECT_EQ(f.animation->getFrame(), 2);
    // A stopped animation gets no timer from a new interval.
    f.animation->stop();
    EXPECT_FALSE(f.animation->timerPending());
    f.animation->setInterval(300);
    EXPECT_FALSE(f.animation->timerPending());
    f.tick(1000);
    // stop leaves frame_ where it was; it is start that goes back to frame 0.
    EXPECT_EQ(f.animation->getFrame(), 2);
    // Nor a hidden one.
    f.animation->start();
    EXPECT_TRUE(f.animation->timerPending());
    f.animation->hide();
    EXPECT_FALSE(f.animation->timerPending());
    EXPECT_FALSE(f.animation->isRunning());
    f.animation->setInterval(400);
    EXPECT_FALSE(f.animation->timerPending());
}

TEST(FXQIconAnimation, HideStopsAndShowArmsOnlyAfterAStart) {
    CORVALEN_REQUIRE_TOOL("convert");
    TestSupport::Sandbox files;
    Fixture f;
    f.animation->setImage(f.load(MakeStrip(files, 96, "strip.png")), 0);
    f.place();
    f.animation->hide();
    EXPECT_FALSE(f.animation->timerPending());
    f.animation->show();
    // hide cleared the running state, so armTimer, called from show, has nothing to resume.
    EXPECT_FALSE(f.animation->timerPending());
    f.tick(1000);
    EXPECT_EQ(f.animation->getFrame(), 0);
    // Started while hidden, it runs when shown.
    f.animation->hide();
    f.animation->start();
    EXPECT_FALSE(f.animation->timerPending());
    f.animation->show();
    EXPECT_TRUE(f.animation->timerPending());
    // The parent hidden and shown again.
    f.animation->handle(&f.screen.app, FXSEL(SEL_COMMAND, 61), nullptr);
    EXPECT_FALSE(f.animation->timerPending());
    // The new interval is stored although no timer may be armed now; the 250 ms tick below shows
    // that it is used once the parent is back.
    f.animation->setInterval(250);
    EXPECT_FALSE(f.animation->timerPending());
    // The animation looks only at whether the argument is null, so 1 merely stands for a non-null
    // pointer.
    f.animation->handle(&f.screen.app, FXSEL(SEL_COMMAND, 61), reinterpret_cast<void*>(1));
    EXPECT_TRUE(f.animation->timerPending());
    f.tick(250);
    EXPECT_EQ(f.animation->getFrame(), 1);
    // Without an image it stops.
    f.animation->setImage(nullptr, 0);
    EXPECT_FALSE(f.animation->isRunning());
    EXPECT_FALSE(f.animation->timerPending());
}

TEST(FXQGradientFrame, RunsFromItsColourAtTheLeftToItsBackColour) {
    TestSupport::Sandbox files;
    AppOnScreen screen(FramebufferMode::Standard(32, 128, 32));
    GrSetCursor(nullptr);
    auto* holder = screen.Child(0, 0, 128, 32);
    auto* frame = new FXQGradientFrame(holder, GRADIENTFRAME_WINDOWLESS_CHILDREN);
    EXPECT_EQ(frame->getGradientColor(), 0xFFFF7878u);
    EXPECT_NE(frame->flags() & FLAG_WINDOWLESS_CHILDREN, 0u);
    // Red sits in the lowest byte of a colour and blue in the third, so 0xFF0000FF reads back from
    // the picture as 255, 0, 0.
    frame->setBackColor(0xFF0000FFu);      // red
    frame->setGradientColor(0xFFFF0000u);  // blue
    frame->create();
    frame->show();
    frame->position(0, 0, 100, 20);
    screen.Settle();
    GrSetCursor(nullptr);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
    const gr_testing::RgbaPicture picture = gr_testing::ReadPng(files.File("screen.png"));
    ASSERT_EQ(picture.width, 128);
    const auto at = [&](int x, int y) {
        // Pixels lie row by row at four bytes each: 99,10 in a picture 128 wide starts at (10 *
        // 128 + 99) * 4 = 5516. The fourth byte is left out of the comparison.
        const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The toolkit's gradient steps in hundredths over 100 pixels: each end within one step.
    const auto near = [](const std::vector<int>& seen, const std::vector<int>& want) {
        // One hundredth of the full range is 2.55, so a tolerance of 3 allows a single step.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(seen[i], want[i], 3) << "channel " << i;
        }
    };
    near(at(0, 0), {0, 0, 255});
    near(at(0, 19), {0, 0, 255});
    near(at(99, 10), {255, 0, 0});
    // Red grows and blue falls from left to right; every column is one colour.
    for (int x = 1; x < 100; ++x) {
        // Neighbouring columns may be equal, since a step need not change a channel at every
        // pixel, but a channel may not turn back.
        EXPECT_GE(at(x, 5)[0], at(x - 1, 5)[0]) << x;
        EXPECT_LE(at(x, 5)[2], at(x - 1, 5)[2]) << x;
        EXPECT_EQ(at(x, 0), at(x, 19)) << x;
    }
    // Halfway along, each of the two channels should be near 255 / 2 = 127.5.
    const std::vector<int> middle = at(50, 10);
    EXPECT_NEAR(middle[0], 128, 4);
    EXPECT_NEAR(middle[2], 128, 4);
    // Deleted here, while the screen and its application still exist.
    delete frame;
}

}  // namespace CORVALEN_UNIT
}  // namespace
