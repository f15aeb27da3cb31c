// The colour wheel and bar: the spot of random hues and saturations, and hue and saturation of
// random dial points, against Python's math over the same formula; the dial and the bar images
// against pictures Python renders with colorsys (ImageMagick's compare, within one level); a
// horizontal bar one pixel wide keeping its pixels; presses, drags and releases as the target
// hears them.
#include "toolkit/widgets/fx_color_wheel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/testing/heard_target.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/widgets/fx_color_bar.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// The floats the widgets send with a message.
struct WheelHeard {
    // The message type and id taken from the selector; the id is the one given to the widget's
    // constructor.
    uint32_t type;
    uint32_t id;
    // Copied out of the argument, because the wheel passes a pointer to its own array, which the
    // next event overwrites.
    float hsv[3];
};
// Records the floats the widgets send.
class Target : public ToolkitTesting::HeardTarget<WheelHeard> {
public:
    // Both kinds of message carry three floats, so one cast serves them. Another type could be
    // added here only if its argument has the same form.
    Target()
        : HeardTarget({SEL_CHANGED, SEL_COMMAND}, [](uint32_t type, uint32_t id, void* argument) {
              const auto* f = static_cast<const float*>(argument);
              return WheelHeard{type, id, {f[0], f[1], f[2]}};
          }) {}
};

// Holds one shown shell and the target for the widgets in it. The screen is kept by reference, so
// it has to be declared before the scene and outlive it.
struct Scene {
    explicit Scene(AppOnScreen& screen) : screen(screen) {
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        shell->create();
        shell->show();
    }
    // The destructor body runs before the members are destroyed, so the target still exists while
    // the shell is taken down.
    ~Scene() { delete shell; }
    // Brings a new child of the shell to its final size. The direct layout() call matters: the
    // wheel fits its dial image there, and the tests read image sizes and offsets right after this
    // returns.
    template <class W>
    W* Place(W* widget, int32_t x, int32_t y, int32_t w, int32_t h) {
        widget->create();
        widget->position(x, y, w, h);
        widget->show();
        widget->layout();
        screen.Settle();
        return widget;
    }
    AppOnScreen& screen;
    FXShell* shell;
    Target target;
};

// The image's pixels as a binary PPM (alpha left out).
void WritePpm(const std::string& path, const FXImage* image) {
    // The header gives width, height and the highest level, and a single newline must part it from
    // the binary pixels.
    std::string out = "P6\n" + std::to_string(image->getWidth()) + " " +
                      std::to_string(image->getHeight()) + "\n255\n";
    const uint8_t* p = image->getData();
    for (int32_t i = 0; i < image->getWidth() * image->getHeight(); ++i, p += 4) {
        // Three of each pixel's four bytes are written, while the loop steps over all four.
        out.append(reinterpret_cast<const char*>(p), 3);
    }
    TestSupport::WriteFile(path, out);
}

// Counts the pixels that differ by more than the tolerance: 0.4% of 255 is 1.02, so a difference
// of one level passes and two levels count.
int64_t FuzzyDifference(const std::string& a, const std::string& b) {
    // The count is read from standard error, hence the redirection. A difference also makes the
    // tool exit with a failure status, which "|| true" hides so that the count is returned instead
    // of an error.
    const std::string answer = TestSupport::ShellChecked("compare -metric AE -fuzz 0.4% '" + a +
                                                         "' '" + b + "' null: 2>&1 || true");
    // Parses the leading number and throws when the answer does not begin with one, so a message
    // from the tool ends the test.
    return std::stoll(answer);
}

// Gives red, green and blue as decimal numbers parted by spaces, the form the Python script splits
// into bytes. The longest text, "255 255 255", needs 12 bytes with its terminator.
std::string Hex(FXColor color) {
    char text[16];
    std::snprintf(text, sizeof text, "%u %u %u", fxredval(color), fxgreenval(color),
                  fxblueval(color));
    return text;
}

// Widths run from 3 to 202, odd and even, so the halving of the width is tested both ways. The
// first case has saturation 0, where the hue must not matter and the spot is the centre.
TEST(FXColorWheel, SpotsOfRandomHuesAndSaturationsMatchPython) {
    std::mt19937 random(106);
    std::ostringstream cases;
    std::vector<std::pair<int32_t, int32_t>> ours;
    for (int i = 0; i < 400; ++i) {
        const int32_t width = 3 + static_cast<int32_t>(random() % 200);
        const float hue = std::uniform_real_distribution<float>(0.0f, 360.0f)(random);
        const float saturation =
            i == 0 ? 0.0f : std::uniform_real_distribution<float>(0, 1)(random);
        int32_t x = 0;
        int32_t y = 0;
        FXColorWheel::spotOf(width, hue, saturation, x, y);
        ours.emplace_back(x, y);
        char line[80];
        // Nine significant digits carry a float over exactly, so Python starts from the same
        // number and the pixels can be compared for equality.
        std::snprintf(line, sizeof line, "%d %.9g %.9g\n", width, hue, saturation);
        cases << line;
    }
    // The script mirrors the C++ steps: // for the integer halving, doubles throughout, and int()
    // for the truncating cast.
    const std::string answer = ToolkitTesting::RunPython(
        "import math, sys\n"
        "for line in sys.stdin:\n"
        "    w, h, s = line.split(); w = int(w); h = float(h); s = float(s)\n"
        "    r = float(w // 2)\n"
        "    a = (h - 180.0) * (math.pi / 180.0)\n"
        "    print(int(math.cos(a) * r * s + r + 0.5), int(math.sin(a) * r * s + r + 0.5))\n",
        cases.str());
    std::istringstream lines(answer);
    for (const auto& [x, y] : ours) {
        // Spots are not negative, so -1 shows up as a failure if Python printed fewer lines than
        // there were cases.
        int32_t px = -1;
        int32_t py = -1;
        lines >> px >> py;
        EXPECT_EQ(x, px);
        EXPECT_EQ(y, py);
    }
}

// Coordinates run from -2 to width + 1, so points beyond the image are tested as well as points on
// and off the disc.
TEST(FXColorWheel, HueAndSaturationOfRandomPointsMatchPython) {
    std::mt19937 random(6);
    std::ostringstream cases;
    struct Ours {
        bool inside;
        float hue;
        float saturation;
    };
    std::vector<Ours> ours;
    for (int i = 0; i < 400; ++i) {
        const int32_t width = 3 + static_cast<int32_t>(random() % 120);
        // The first point is the centre of the dial.
        const int32_t x = i == 0 ? width / 2 : static_cast<int32_t>(random() % (width + 4)) - 2;
        const int32_t y = i == 0 ? width / 2 : static_cast<int32_t>(random() % (width + 4)) - 2;
        Ours o{};
        o.inside = FXColorWheel::hueSatAt(width, x, y, o.hue, o.saturation);
        ours.push_back(o);
        cases << width << ' ' << x << ' ' << y << '\n';
    }
    // The centre is also checked without Python, since atan2 has no useful direction to give
    // there.
    EXPECT_FALSE(ours[0].inside);
    EXPECT_EQ(ours[0].hue, 0.0f);
    EXPECT_EQ(ours[0].saturation, 0.0f);
    // repr() prints doubles in full. Narrowing them to float below repeats the last step of
    // hueSatAt(), which is why exact equality can be asked for.
    const std::string answer = ToolkitTesting::RunPython(
        "import math, sys\n"
        "for line in sys.stdin:\n"
        "    w, x, y = map(int, line.split())\n"
        "    r = float(w // 2); dx = x - r; dy = y - r; d = math.sqrt(dx * dx + dy * dy)\n"
        "    if d == 0: print(0, 0.0, 0.0); continue\n"
        "    h = math.atan2(dy, dx) / (math.pi / 180.0) + 180.0\n"
        "    print(1 if d < r else 0, repr(h), repr(d / r if d < r else 1.0))\n",
        cases.str());
    std::istringstream lines(answer);
    for (const Ours& o : ours) {
        int inside = -1;
        double hue = -1;
        double saturation = -1;
        lines >> inside >> hue >> saturation;
        EXPECT_EQ(o.inside, inside == 1);
        EXPECT_EQ(o.hue, static_cast<float>(hue));
        EXPECT_EQ(o.saturation, static_cast<float>(saturation));
    }
}

TEST(FXColorWheel, DialImageMatchesColorsysPicture) {
    CORVALEN_REQUIRE_TOOL("compare");
    // With side 60 the radius is 30 and the centre lies right of the middle; with 61 it is 30
    // again, and the centre is the middle pixel.
    for (const int32_t side : {60, 61, 97}) {
        SCOPED_TRACE(side);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        Scene scene(screen);
        // The default padding of 1 on each side takes two pixels, so side + 2 leaves a dial of
        // exactly the wanted side.
        auto* wheel = scene.Place(new FXColorWheel(scene.shell, &scene.target, 5), 10, 10, side + 2,
                                  side + 2);
        // A value below 1 proves that the setter renders the dial again, as Python draws its
        // picture at 0.75.
        wheel->setVal(0.75f);
        const FXImage* dial = wheel->getDial();
        ASSERT_EQ(dial->getWidth(), side);
        ASSERT_EQ(wheel->getDialX(), 1);
        TestSupport::Sandbox box;
        WritePpm(box.File("ours.ppm"), dial);
        (void)ToolkitTesting::RunOracle(
            {"python3", "-c",
             "import colorsys, math, sys\n"
             "w = int(sys.argv[1]); v = 0.75; back = bytes(map(int, sys.argv[3].split()))\n"
             "r = float(w // 2); out = bytearray()\n"
             "for y in range(w):\n"
             "    for x in range(w):\n"
             "        dx = x - r; dy = y - r; d = math.sqrt(dx * dx + dy * dy)\n"
             "        if d == 0 or d >= r: out += back; continue\n"
             "        h = math.atan2(dy, dx) / (math.pi / 180.0) + 180.0\n"
             "        c = colorsys.hsv_to_rgb((h % 360.0) / 360.0, d / r, v)\n"
             "        out += bytes(int(k * 255) for k in c)\n"
             "open(sys.argv[2], 'wb').write(b'P6\\n%d %d\\n255\\n' % (w, w) + out)\n",
             std::to_string(side), box.File("python.ppm"), Hex(wheel->getBackColor())},
            "");
        // No pixel may be off by more than one level, which leaves room for rounding in the
        // conversion to bytes but not for a shifted disc.
        EXPECT_EQ(FuzzyDifference(box.File("ours.ppm"), box.File("python.ppm")), 0);
    }
}

TEST(FXColorWheel, PressAtTheCentreAndDragTellTheTarget) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Scene scene(screen);
    auto* wheel = scene.Place(new FXColorWheel(scene.shell, &scene.target, 5), 10, 10, 62, 62);
    // Hue and saturation start away from zero, so the press at the centre is seen to reset both.
    wheel->setHue(90.0f);
    wheel->setSat(0.5f);
    FXEvent event;
    // The dial is 60 wide at (1, 1): its centre is at (31, 31).
    event.win_x = 31;
    event.win_y = 31;
    // The event is handed straight to the widget, so its coordinates are the widget's own and no
    // real pointer is involved.
    EXPECT_EQ(wheel->handle(&scene.target, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event), 1);
    EXPECT_EQ(wheel->getHue(), 0.0f);
    EXPECT_EQ(wheel->getSat(), 0.0f);
    EXPECT_EQ(wheel->getSpotX(), 30);
    EXPECT_EQ(wheel->getSpotY(), 30);
    // A drag far outside keeps the spot on the rim: saturation 1, hue of the direction.
    event.win_x = 31 + 200;
    // Less the dial offset and the radius, dx is 231 - 1 - 30 = 200 and dy is 0. The distance is
    // beyond 30, so the saturation is 1 and the spot lands at 30 + 30 = 60.
    EXPECT_EQ(wheel->handle(&scene.target, FXSEL(SEL_MOTION, 0), &event), 1);
    EXPECT_EQ(wheel->getSat(), 1.0f);
    EXPECT_EQ(wheel->getHue(), 180.0f);
    EXPECT_EQ(wheel->getSpotX(), 60);
    EXPECT_EQ(wheel->getSpotY(), 30);
    EXPECT_EQ(wheel->handle(&scene.target, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event), 1);
    // One change for the press, one for the drag, and one command for the release.
    ASSERT_EQ(scene.target.heard.size(), 3u);
    EXPECT_EQ(scene.target.heard[0].type, SEL_CHANGED);
    EXPECT_EQ(scene.target.heard[0].hsv[1], 0.0f);
    EXPECT_EQ(scene.target.heard[1].type, SEL_CHANGED);
    EXPECT_EQ(scene.target.heard[2].type, SEL_COMMAND);
    EXPECT_EQ(scene.target.heard[2].id, 5u);
    EXPECT_EQ(scene.target.heard[2].hsv[0], 180.0f);
    EXPECT_EQ(scene.target.heard[2].hsv[2], 1.0f);
    // Setters clamp; the same value again changes nothing.
    wheel->setHue(400.0f);
    EXPECT_EQ(wheel->getHue(), 360.0f);
    wheel->setSat(-1.0f);
    EXPECT_EQ(wheel->getSat(), 0.0f);
    wheel->setVal(2.0f);
    EXPECT_EQ(wheel->getVal(), 1.0f);
}

// Python renders the bar: rows from value 1 at the top (vertical), or columns from value 0 at
// the left (horizontal).
void ExpectBarMatchesPython(FXColorBar* bar, bool vertical) {
    // The bar must be at least two pixels long in its direction, because the script divides by the
    // length less one. A height of 98 runs from value 1 in row 0 to value 0 in row 97.
    const FXImage* image = bar->getBar();
    TestSupport::Sandbox box;
    WritePpm(box.File("ours.ppm"), image);
    char hsv[64];
    // Enough digits for Python to get the same floats back.
    std::snprintf(hsv, sizeof hsv, "%.9g %.9g", bar->getHue(), bar->getSat());
    (void)ToolkitTesting::RunOracle(
        {"python3", "-c",
         "import colorsys, sys\n"
         "w, h = int(sys.argv[1]), int(sys.argv[2]); vertical = sys.argv[3] == '1'\n"
         "hue, sat = map(float, sys.argv[4].split()); out = bytearray()\n"
         "for y in range(h):\n"
         "    for x in range(w):\n"
         "        v = 1.0 - y / (h - 1) if vertical else x / (w - 1)\n"
         "        c = colorsys.hsv_to_rgb((hue % 360.0) / 360.0, sat, v)\n"
         "        out += bytes(int(k * 255) for k in c)\n"
         "open(sys.argv[5], 'wb').write(b'P6\\n%d %d\\n255\\n' % (w, h) + out)\n",
         std::to_string(image->getWidth()), std::to_string(image->getHeight()),
         vertical ? "1" : "0", hsv, box.File("python.ppm")},
        "");
    EXPECT_EQ(FuzzyDifference(box.File("ours.ppm"), box.File("python.ppm")), 0);
}

TEST(FXColorBar, BarImagesMatchColorsysPictures) {
    CORVALEN_REQUIRE_TOOL("compare");
    std::mt19937 random(1060);
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        Scene scene(screen);
        auto* bar = scene.Place(
            new FXColorBar(scene.shell, &scene.target, 6, vertical ? COLORBAR_VERTICAL : 0), 10, 10,
            vertical ? 30 : 150, vertical ? 104 : 24);
        // The bar image is six pixels smaller than the widget both ways: 30 x 104 leaves 24 x 98,
        // and 150 x 24 leaves 144 x 18.
        EXPECT_EQ(bar->getBar()->getWidth(), vertical ? 24 : 144);
        EXPECT_EQ(bar->getBar()->getHeight(), vertical ? 98 : 18);
        for (int i = 0; i < 3; ++i) {
            // Hue and saturation change on the same bar, so each round also checks that the
            // setters render the image again.
            bar->setHue(std::uniform_real_distribution<float>(0.0f, 360.0f)(random));
            bar->setSat(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
            ExpectBarMatchesPython(bar, vertical);
        }
    }
}

// With one column the step from value 0 to 1 would divide by a width less one of zero, so the bar
// must leave such an image alone.
TEST(FXColorBar, HorizontalBarOneWideKeepsItsPixels) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Scene scene(screen);
    // The inner width less the four pixels of the sunken bands leaves one column.
    auto* bar = scene.Place(new FXColorBar(scene.shell, &scene.target, 6), 10, 10, 7, 40);
    FXImage* image = bar->getBar();
    ASSERT_EQ(image->getWidth(), 1);
    uint8_t* p = image->getData();
    for (int32_t i = 0; i < image->getHeight() * 4; ++i) {
        // A pattern that a rendered bar would not show, so a rewrite by the setters is noticed.
        p[i] = static_cast<uint8_t>(i * 7);
    }
    // The comparison reads through p again after the setters, so it relies on the pixel buffer
    // staying in place.
    const std::vector<uint8_t> before(p, p + image->getHeight() * 4);
    bar->setHue(120.0f);
    bar->setSat(0.5f);
    EXPECT_EQ(std::vector<uint8_t>(p, p + image->getHeight() * 4), before);
}

TEST(FXColorBar, PointerSetsTheValue) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Scene scene(screen);
    auto* bar = scene.Place(new FXColorBar(scene.shell, &scene.target, 6, COLORBAR_VERTICAL), 10,
                            10, 30, 106);
    // Image at (3, 3), 24 x 100: extent 96, p = 103 - y.
    ASSERT_EQ(bar->getBarY(), 3);
    ASSERT_EQ(bar->getBar()->getHeight(), 100);
    FXEvent event;
    event.win_x = 10;
    // The value is (p - 2) / 96, held within 0..1. For y = 53, p is 50 and the value 48/96; y =
    // 101 gives p = 2 and exactly 0, and y = 5 gives p = 98 and exactly 1. The fractions are exact
    // in binary, so equality is a fair check.
    const struct {
        int16_t y;
        float value;
    } cases[] = {{103 - 50, 48.0f / 96}, {0, 1.0f},        {103, 0.0f},
                 {103 - 2, 0.0f},        {103 - 98, 1.0f}, {103 - 26, 24.0f / 96}};
    bool first = true;
    for (const auto& c : cases) {
        event.win_y = c.y;
        (void)bar->handle(&scene.target, FXSEL(first ? SEL_LEFT_BUTTON_PRESS : SEL_MOTION, 0),
                          &event);
        first = false;
        EXPECT_EQ(bar->getVal(), c.value) << c.y;
    }
    (void)bar->handle(&scene.target, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    ASSERT_FALSE(scene.target.heard.empty());
    EXPECT_EQ(scene.target.heard.back().type, SEL_COMMAND);
    EXPECT_EQ(scene.target.heard.back().hsv[2], 24.0f / 96);
    // A repeated value is not reported again.
    const size_t changes = scene.target.heard.size();
    // Six pointer events give five changes, since the fourth repeats the 0 of the third; the
    // release adds the command.
    EXPECT_EQ(changes, 6u);
}

// Wheel and bar load back with their floats, texts and images and save the same bytes again.
TEST(FXColorWheel, WheelAndBarSaveLoadSaveGiveEqualBytes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    // The wheel is added first and the bar last, which is how they are found again in the loaded
    // copy.
    auto* top = new FXWindow(&screen.app, nullptr, nullptr, 0);
    auto* wheel = new FXColorWheel(top, nullptr, 5, 0, 0, 0, 70, 70);
    // This and the other floats of the wheel are exact in binary, so the loaded ones can be
    // compared for equality.
    wheel->setHue(123.5f);
    wheel->setSat(0.25f);
    wheel->setVal(0.5f);
    wheel->setTipText(u"tip");
    auto* bar = new FXColorBar(top, nullptr, 6, COLORBAR_VERTICAL);
    bar->setHue(33.0f);
    bar->setHelpText(u"help");
    const std::string first = ToolkitTesting::Saved(top, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXWindow*>(loaded);
    // Equal bytes cover the fields that the checks below do not name.
    EXPECT_EQ(ToolkitTesting::Saved(copy, &screen.app), first);
    auto* copiedWheel = dynamic_cast<FXColorWheel*>(copy->getFirst());
    ASSERT_NE(copiedWheel, nullptr);
    EXPECT_EQ(copiedWheel->getHue(), 123.5f);
    EXPECT_EQ(copiedWheel->getSat(), 0.25f);
    EXPECT_EQ(copiedWheel->getVal(), 0.5f);
    EXPECT_EQ(copiedWheel->getTipText(), FXString(u"tip"));
    ASSERT_NE(copiedWheel->getDial(), nullptr);
    // The dial still has its first size although the wheel is 70 wide, because layout() has not
    // been called.
    EXPECT_EQ(copiedWheel->getDial()->getWidth(), 60);
    auto* copiedBar = dynamic_cast<FXColorBar*>(copy->getLast());
    ASSERT_NE(copiedBar, nullptr);
    EXPECT_EQ(copiedBar->getHue(), 33.0f);
    EXPECT_EQ(copiedBar->getBarStyle(), COLORBAR_VERTICAL);
    EXPECT_EQ(copiedBar->getHelpText(), FXString(u"help"));
    delete copy;
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
