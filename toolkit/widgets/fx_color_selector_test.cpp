// The colour selector and dialog: random colours shown in every row against Python's colorsys
// (hue times 360) and '%.1f'; an edit in any row giving the colour Python computes; typed and
// slid values held in their rows' ranges; the 658 names against X11's rgb.txt; opaque only; the
// custom wells and the active panel in the registry, read back by configparser and restored;
// the id past the last well; the picker through the scripted mouse against the screen's PNG;
// and the dialog run from a well's double click, accepted and cancelled.
#include "toolkit/widgets/fx_color_selector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/layout/fx_slider.h"
#include "toolkit/paint/fx_color_table.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/testing/heard_target.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/widgets/fx_color_bar.h"
#include "toolkit/widgets/fx_color_dialog.h"
#include "toolkit/widgets/fx_color_well.h"
#include "toolkit/widgets/fx_color_wheel.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/fx_picker.h"
#include "toolkit/widgets/fx_tab_book.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/testing/desktop.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Panel = FXColorSelector::Panel;
using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::U8;

// The framebuffer is as large as the 480 by 360 shells the tests open, so a control's place in the
// root window is also a pixel of the screen's PNG.
FramebufferMode Screen() {
    return FramebufferMode::Standard(32, 480, 360);
}

// Message arguments are void pointers, so a number travels in the pointer's own bits. A negative
// int32_t cast to uintptr_t first wraps around: -5 keeps its low 32 bits, and a handler that reads
// those back gets -5 again.
void* AsArgument(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

// What the selector tells its target.
struct SelectorHeard {
    // Type and id are kept apart, so a test can tell a change under way from a finished one and
    // see that the selector used its target's id. The defaulted comparison lets whole lists of
    // messages be compared at once.
    uint32_t type;
    uint32_t id;
    FXColor color;
    bool operator==(const SelectorHeard&) const = default;
};
// Records the changes and commands of the selector.
class Target : public ToolkitTesting::HeardTarget<SelectorHeard> {
public:
    // Only the two listed message types are asked for. The argument is turned into a colour inside
    // the callback, so the record holds a value and no pointer from the sender.
    Target()
        : HeardTarget({SEL_CHANGED, SEL_COMMAND}, [](uint32_t type, uint32_t id, void* argument) {
              return SelectorHeard{type, id, ToolkitTesting::ColorArgument(argument)};
          }) {}
};

// A shell filled by one selector, with a target that records what the selector says. The target is
// a member, so it exists before the constructor's body passes its address on, and it is destroyed
// after the destructor's body has deleted the shell.
struct Scene {
    explicit Scene(AppOnScreen& screen) : screen(screen) {
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, 480, 360);
        // Id 9 is what the recorded messages must carry; the ids of the controls inside the
        // selector are 62 and up and must not reach the target.
        selector = new FXColorSelector(shell, &target, 9);
        selector->show();
        // create is where the selector takes the custom wells and the active panel from the
        // registry, so whatever a test wants restored must be in the registry before a Scene is
        // made.
        shell->create();
        shell->show();
        selector->position(0, 0, 480, 360);
        LayOut(selector);
        screen.Settle();
    }
    // Lays the tree out from the top down, as the update pass would.
    static void LayOut(FXWindow* window) {
        // The parent goes first because its layout sets the sizes that the layouts of its children
        // start from.
        window->layout();
        for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
            LayOut(child);
        }
    }
    ~Scene() { delete shell; }
    // The update pass for every control that shows the colour.
    void Refresh() {
        // Collects 38 controls: the wheel, the bar, and slider, field and label for four rows in
        // three panels. After setRGBA these still show the old colour until their update message
        // has been handled, so tests call this before they read a control.
        std::vector<FXWindow*> controls = {selector->wheel(), selector->bar()};
        for (int p = 0; p < 3; ++p) {
            for (int c = 0; c < 4; ++c) {
                controls.push_back(selector->slider(Panel(p), c));
                controls.push_back(selector->field(Panel(p), c));
                controls.push_back(selector->label(Panel(p), c));
            }
        }
        for (FXWindow* control : controls) {
            // The update goes out under the control's own id, which means something to the
            // selector only if the selector is the control's target. Others are passed over.
            if (control->getTarget() == selector) {
                (void)selector->handle(control, FXSEL(SEL_UPDATE, control->getSelector()), nullptr);
            }
        }
    }
    // Hands the message straight to the selector, with the control as sender and the control's id,
    // as if the control had sent it. It is handled before the call returns, so a test can read the
    // result on the next line.
    int32_t Send(FXWindow* control, uint32_t type, void* argument = nullptr) {
        return selector->handle(control, FXSEL(type, control->getSelector()), argument);
    }
    // The command goes out with a null argument, so the handler has to read the text from the
    // sending field; the text must be set before the message is sent.
    int32_t Type(Panel panel, int component, const char16_t* text) {
        FXTextField* field = selector->field(panel, component);
        field->setText(text);
        return Send(field, SEL_COMMAND);
    }
    AppOnScreen& screen;
    FXShell* shell;
    FXColorSelector* selector;
    Target target;
};

// A byte that truncating `exact` x 255 gives; one below is accepted too where the exact
// value lies within a hair of the next whole number (float and double part there).
bool Truncates(uint32_t byte, double exact) {
    // Examples: 127.5 accepts 127 alone. 63.9999 and 64.0001 both have 64 as their nearest whole
    // number within the margin, so 64 and 63 pass for either. A tiny negative such as -1e-9 rounds
    // to 0 and passes with byte 0.
    const double nearest = std::round(exact);
    if (std::fabs(exact - nearest) < 1e-3) {
        return byte == static_cast<uint32_t>(nearest) || byte + 1 == static_cast<uint32_t>(nearest);
    }
    return byte == static_cast<uint32_t>(exact);
}

// Python's text for a number with one decimal, and its neighbour when the number lies on a
// rounding boundary.
bool SameText(const std::string& ours, const std::string& python, const std::string& other) {
    // The text "-" stands for no second reading and must not match by itself, hence the test
    // before the comparison. Slider values go through here too, as their decimal text.
    return ours == python || (other != "-" && ours == other);
}

TEST(FXColorSelector, RandomColoursShowInEveryRowAsColorsysGives) {
    AppOnScreen screen(Screen());
    Scene scene(screen);
    // A fixed seed gives mt19937 the same sequence on every run, so a failing colour comes back
    // when the test is run again.
    std::mt19937 random(1061);
    // Black comes after another colour: the selector starts as opaque black, for which setRGBA
    // changes nothing (the hue stays at its start, 360).
    std::vector<FXColor> colors = {0xFFFFFFFFu, 0xFF000000u, 0x80808080u, 0xFF0000FFu};
    // With the four chosen colours (white, black, a translucent grey and pure red) this makes 64.
    // White, black and grey have no saturation, the case where hue has to fall back to 0.
    for (int i = 0; i < 60; ++i) {
        colors.push_back(static_cast<FXColor>(random()));
    }
    // The input of all colours is gathered first, so that Python is started once and not once a
    // colour.
    std::ostringstream input;
    std::vector<std::vector<std::string>> ours;
    for (const FXColor color : colors) {
        scene.selector->setRGBA(color);
        scene.Refresh();
        // A row holds 24 strings, a slider value and a text for each of 12 values: the RGB panel
        // with alpha, then HSV with alpha, then CMY with alpha. The script's rows list has to keep
        // this same order, since the two are matched by position.
        std::vector<std::string> row;
        for (int p = 0; p < 3; ++p) {
            for (int c = 0; c < 4; ++c) {
                // Slider and text use different scales for saturation and value: half saturation
                // is 500 on the slider, which counts thousandths, and 50.0 in the field, which
                // counts per cent. Hue is in degrees in both.
                row.push_back(std::to_string(scene.selector->slider(Panel(p), c)->getValue()));
                row.push_back(U8(scene.selector->field(Panel(p), c)->getText()));
            }
        }
        ours.push_back(row);
        input << fxredval(color) << ' ' << fxgreenval(color) << ' ' << fxblueval(color) << ' '
              << fxalphaval(color) << '\n';
    }
    // Each value as slider value and text, with the other reading a boundary allows ("-" none).
    const std::string answer = ToolkitTesting::RunPython(
        "import colorsys, math, sys\n"
        "def slider(x):\n"
        "    n = round(x)\n"
        "    other = (n if int(x) != n else n - 1) if abs(x - n) < 1e-3 else None\n"
        "    return '%d %s' % (int(x), '-' if other is None else str(other))\n"
        "def text(x):\n"
        "    t = '%.1f' % x; lo = '%.1f' % (x - 1e-3); hi = '%.1f' % (x + 1e-3)\n"
        "    return '%s %s' % (t, lo if lo != t else hi if hi != t else '-')\n"
        "for line in sys.stdin:\n"
        "    r, g, b, a = [int(v) / 255 for v in line.split()]\n"
        "    h, s, v = colorsys.rgb_to_hsv(r, g, b)\n"
        "    rows = [(r * 255, r * 255), (g * 255, g * 255), (b * 255, b * 255), (a * 255, a * "
        "255),\n"
        "            (h * 360, h * 360), (s * 1000, s * 100), (v * 1000, v * 100), (a * 255, a * "
        "255),\n"
        "            (255 - r * 255,) * 2, (255 - g * 255,) * 2, (255 - b * 255,) * 2, (a * 255, a "
        "* 255)]\n"
        "    print(' '.join(slider(x) + ' ' + text(y) for x, y in rows))\n",
        input.str());
    // Python prints four words a value. For exactly 64 the slider part is "64 63", as a float a
    // hair below 64 truncates to 63. For 12.25 the text part is "12.2 12.3", as the number lies
    // between the two.
    std::istringstream lines(answer);
    for (size_t i = 0; i < colors.size(); ++i) {
        std::string line;
        std::getline(lines, line);
        std::istringstream fields(line);
        // The step is 2 because a slider value and its text are stored side by side; k / 2 in the
        // messages is the number of the value, 0 to 11.
        for (size_t k = 0; k < ours[i].size(); k += 2) {
            std::string value, otherValue, text, otherText;
            fields >> value >> otherValue >> text >> otherText;
            EXPECT_TRUE(SameText(ours[i][k], value, otherValue))
                << std::hex << colors[i] << std::dec << " value " << k / 2 << ": " << ours[i][k]
                << " against " << value;
            EXPECT_TRUE(SameText(ours[i][k + 1], text, otherText))
                << std::hex << colors[i] << std::dec << " text " << k / 2 << ": " << ours[i][k + 1]
                << " against " << text;
        }
    }
}

// An edit in any row: the colour Python computes from the colour before and the new value.
TEST(FXColorSelector, EditsInEveryRowGiveThePythonColour) {
    AppOnScreen screen(Screen());
    Scene scene(screen);
    std::mt19937 random(1062);
    // One edit and its outcome, kept until all edits are done and Python can work them out in one
    // run.
    struct Edit {
        FXColor before;
        std::string row;  // rgb, hsv, cmy, alpha, wheel, bar
        int component;
        // The new value in the unit the script expects: 0 to 255 for rgb, cmy and alpha, degrees
        // for hue, and a fraction from 0 to 1 for saturation and value. The second number is used
        // by the wheel alone, for its saturation.
        double value;
        double value2;
        FXColor after;
    };
    std::vector<Edit> edits;
    const char* const rows[] = {"rgb", "hsv", "cmy", "alpha", "wheel", "bar"};
    // Taking i modulo 6 gives each of the six rows 40 edits. The typed flag turns over every six
    // edits, so the rgb, hsv, cmy and alpha rows get 20 typed and 20 slid ones; the wheel and the
    // bar have no such choice.
    for (int i = 0; i < 240; ++i) {
        // The braces zero the numbers, so rows without a second value send 0 to the script, which
        // reads two numbers from every line.
        Edit e{};
        e.before = static_cast<FXColor>(random());
        e.row = rows[i % 6];
        e.component = static_cast<int>(random() % 3);
        const bool typed = (i / 6) % 2 == 1;
        scene.selector->setRGBA(e.before);
        FXColorSelector* s = scene.selector;
        // These rows share the scale 0 to 255. The alpha edit uses the RGB panel's alpha row, at
        // index 3.
        if (e.row == "rgb" || e.row == "cmy" || e.row == "alpha") {
            const Panel panel = e.row == "cmy" ? Panel::kCmy : Panel::kRgb;
            const int c = e.row == "alpha" ? 3 : e.component;
            const int32_t v = static_cast<int32_t>(random() % 256);
            e.value = v;
            if (typed) {
                (void)scene.Type(panel, c, FXString(std::to_string(v).c_str(), "").text());
            } else {
                // Here sliding is sent as a change and in the hsv branch as a command, so both
                // kinds of message are seen to alter the colour.
                FXSlider* slider = s->slider(panel, c);
                slider->setValue(v);
                (void)scene.Send(slider, SEL_CHANGED, AsArgument(static_cast<uintptr_t>(v)));
            }
        } else if (e.row == "hsv") {
            const int c = e.component;
            // The top of the range depends on the control: 360 for hue either way, 100 for typed
            // per cent, 1000 for the slider's thousandths. The remainder is taken by high + 1 so
            // that the top itself can come up.
            const int32_t high = c == 0 ? 360 : typed ? 100 : 1000;
            const int32_t v = static_cast<int32_t>(random() % (high + 1));
            // Typed 37 and slid 370 both become 0.37, the fraction that Python's hsv takes.
            e.value = c == 0 ? v : typed ? v / 100.0 : v / 1000.0;
            // In the slid case the slider itself is not moved: the new value is in the message's
            // argument alone.
            if (typed) {
                (void)scene.Type(Panel::kHsv, c, FXString(std::to_string(v).c_str(), "").text());
            } else {
                (void)scene.Send(s->slider(Panel::kHsv, c), SEL_COMMAND,
                                 AsArgument(static_cast<uintptr_t>(v)));
            }
        } else if (e.row == "wheel") {
            // The wheel is given its new hue and saturation first, and its own floats are then
            // passed as the argument. The value component is left out of the script's change, so
            // it must come through from the colour before.
            FXColorWheel* wheel = s->wheel();
            const float hue = std::uniform_real_distribution<float>(0.0f, 360.0f)(random);
            const float sat = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            wheel->setHue(hue);
            wheel->setSat(sat);
            e.value = hue;
            e.value2 = sat;
            (void)scene.Send(wheel, SEL_COMMAND, const_cast<float*>(wheel->hsv()));
        } else {
            // The update comes first so that the bar holds the current hue and saturation; the
            // click is then meant to change the value and nothing else.
            FXColorBar* bar = s->bar();
            (void)scene.selector->handle(bar, FXSEL(SEL_UPDATE, ID_COLORSEL_BAR), nullptr);
            // The bar works out its value from the place of the press and tells the selector
            // itself. The test does not repeat that geometry: it asks the bar which value it took
            // and checks the colour that follows from it.
            FXEvent event;
            event.win_x = 5;
            event.win_y = static_cast<int16_t>(random() % 100);
            (void)bar->handle(bar, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
            (void)bar->handle(bar, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
            e.value = bar->getVal();
        }
        // The colour has to be read now, since the next round sets another one.
        e.after = s->getRGBA();
        edits.push_back(e);
    }
    std::ostringstream input;
    for (const Edit& e : edits) {
        // Nine significant digits are enough to carry a float to Python and back unchanged, which
        // the wheel's and the bar's values need.
        char value[80];
        std::snprintf(value, sizeof value, "%.9g %.9g", e.value, e.value2);
        input << fxredval(e.before) << ' ' << fxgreenval(e.before) << ' ' << fxblueval(e.before)
              << ' ' << fxalphaval(e.before) << ' ' << e.row << ' ' << e.component << ' ' << value
              << '\n';
    }
    // The script redoes the edit from the colour before. A cyan of 55 gives a red of 1 - 55/255,
    // which is 200 as a byte. Hue is taken modulo 360, so 360 and 0 are the same red. The channels
    // are printed as unrounded numbers times 255, because Truncates needs the fraction to see how
    // near a whole number lies.
    const std::string answer = ToolkitTesting::RunPython(
        "import colorsys, sys\n"
        "for line in sys.stdin:\n"
        "    f = line.split(); rgba = [int(v) / 255 for v in f[:4]]; row = f[4]\n"
        "    c = int(f[5]); x = float(f[6]); y = float(f[7])\n"
        "    h, s, v = colorsys.rgb_to_hsv(*rgba[:3])\n"
        "    if row == 'rgb': rgba[c] = x / 255\n"
        "    elif row == 'cmy': rgba[c] = 1 - x / 255\n"
        "    elif row == 'alpha': rgba[3] = x / 255\n"
        "    else:\n"
        "        hsv = [h * 360, s, v]\n"
        "        if row == 'hsv': hsv[c] = x\n"
        "        elif row == 'wheel': hsv[0] = x; hsv[1] = y\n"
        "        if row == 'bar': hsv[2] = x\n"
        "        rgba[:3] = colorsys.hsv_to_rgb((hsv[0] % 360) / 360, hsv[1], hsv[2])\n"
        "    print(' '.join(repr(k * 255) for k in rgba))\n",
        input.str());
    std::istringstream lines(answer);
    for (const Edit& e : edits) {
        double exact[4];
        lines >> exact[0] >> exact[1] >> exact[2] >> exact[3];
        // Red, green, blue, alpha is the order in which the script prints the channels.
        const uint32_t bytes[4] = {fxredval(e.after), fxgreenval(e.after), fxblueval(e.after),
                                   fxalphaval(e.after)};
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(Truncates(bytes[k], exact[k]))
                << e.row << ' ' << e.component << ' ' << e.value << " from " << std::hex << e.before
                << " gives " << e.after << std::dec << ", channel " << k << " " << exact[k];
        }
    }
}

// Values out of a row's range, typed or slid, are held at its ends, NaN as 0, before they
// become bytes.
TEST(FXColorSelector, TypedAndSlidValuesAreHeldInTheirRanges) {
    AppOnScreen screen(Screen());
    Scene scene(screen);
    // One value forced on one row of the start colour, and the colour that must result.
    struct Case {
        Panel panel;
        int component;
        const char16_t* text;  // null: the slider with `slid`
        int32_t slid;
        FXColor want;
    };
    const FXColor start = 0x80406080u;  // alpha 0x80, blue 0x40, green 0x60, red 0x80
    // The start colour has hue 30, saturation 0.5 and value 128/255. Slid 5000 is held at value 1:
    // red 255, green 191.25, blue 127.5, truncated to FF, BF, 7F. Typed 150 is held at saturation
    // 1: blue goes to 0 and green to half of red, a hair under 64 in floats, so 3F. Cyan 999 is
    // held at 255, which leaves no red.
    const Case cases[] = {
        {Panel::kRgb, 0, u"300", 0, 0x804060FFu},
        {Panel::kRgb, 1, u"1e9", 0, 0x8040FF80u},
        {Panel::kRgb, 2, u"nan", 0, 0x80006080u},
        {Panel::kRgb, 0, u"-7", 0, 0x80406000u},
        {Panel::kRgb, 0, nullptr, 300, 0x804060FFu},
        {Panel::kRgb, 0, nullptr, -5, 0x80406000u},
        {Panel::kCmy, 0, u"999", 0, 0x80406000u},
        {Panel::kCmy, 1, u"-inf", 0, 0x8040FF80u},
        {Panel::kRgb, 3, u"1000", 0, 0xFF406080u},
        {Panel::kRgb, 3, u"nan", 0, 0x00406080u},
        {Panel::kRgb, 3, nullptr, 256, 0xFF406080u},
        // A hue of 400 is 360, the same as 0: value 0x80 at saturation 0.5, red.
        {Panel::kHsv, 0, u"400", 0, 0x80404080u},
        {Panel::kHsv, 1, u"150", 0, 0x80003F80u},
        {Panel::kHsv, 2, u"nan", 0, 0x80000000u},
        {Panel::kHsv, 2, nullptr, 5000, 0x807FBFFFu},
    };
    for (const Case& c : cases) {
        // Every case starts again from the same colour, so a wanted value does not depend on the
        // cases before it.
        scene.selector->setRGBA(start);
        if (c.text != nullptr) {
            EXPECT_EQ(scene.Type(c.panel, c.component, c.text), 1);
        } else {
            // The argument carries the number as it stands, out of range, so it is the selector's
            // handler that is tested and not the slider's own limits.
            FXSlider* slider = scene.selector->slider(c.panel, c.component);
            slider->setValue(c.slid);
            (void)scene.Send(slider, SEL_COMMAND, AsArgument(static_cast<uintptr_t>(c.slid)));
        }
        EXPECT_EQ(scene.selector->getRGBA(), c.want)
            << c.panel << ' ' << c.component << ' ' << c.slid << std::hex << " got "
            << scene.selector->getRGBA();
        // The floats are checked as well as the bytes, since a byte can look right while the float
        // behind it is out of range. A NaN fails these comparisons too, as it compares false with
        // everything.
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(scene.selector->rgba()[k], 0.0f);
            EXPECT_LE(scene.selector->rgba()[k], 1.0f);
        }
        // The end 360 is included: it is the hue the selector starts with, and what a typed 400 is
        // held at.
        EXPECT_GE(scene.selector->hsva()[0], 0.0f);
        EXPECT_LE(scene.selector->hsva()[0], 360.0f);
    }
}

// The list holds the table's 658 names; choosing one gives the colour rgb.txt lists for it
// ("None" transparent), opaque when the selector is opaque only.
TEST(FXColorSelector, NamesGiveTheColoursOfRgbTxt) {
    AppOnScreen screen(Screen());
    Scene scene(screen);
    FXList* list = scene.selector->nameList();
    // The size is asserted because all that follows walks the list by index and matches it with
    // Python's answers line by line.
    ASSERT_EQ(list->getNumItems(), 658);
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque);
        scene.selector->setOpaqueOnly(opaque);
        std::ostringstream names;
        std::vector<FXColor> ours;
        for (int32_t i = 0; i < list->getNumItems(); ++i) {
            // Each choice starts from a colour that is neither opaque nor fully transparent, so a
            // handler that did nothing would be noticed. The record is cleared after it, so that
            // what is counted below comes from the choice alone.
            scene.selector->setRGBA(0x12345678u);
            scene.target.heard.clear();
            EXPECT_EQ(scene.Send(list, SEL_COMMAND, AsArgument(static_cast<uintptr_t>(i))), 1);
            ours.push_back(scene.selector->getRGBA());
            // Exactly one command is expected for a choice: no change message goes before it, and
            // nothing is sent twice.
            ASSERT_EQ(scene.target.heard.size(), 1u);
            EXPECT_EQ(scene.target.heard[0],
                      (Target::Heard{SEL_COMMAND, 9, scene.selector->getRGBA()}));
            names << U8(list->getItemText(i)) << '\n';
        }
        // Names are compared in lower case and without spaces, because rgb.txt lists many colours
        // in more than one spelling: "Light Blue" and "LightBlue" both become "lightblue". A name
        // that the file lacks raises KeyError in the script.
        const std::string answer = ToolkitTesting::RunPython(
            "import sys\n"
            "known = {}\n"
            "for line in open('/usr/share/X11/rgb.txt'):\n"
            "    f = line.split()\n"
            "    if len(f) < 4 or line.startswith('!'): continue\n"
            "    known[' '.join(f[3:]).lower().replace(' ', '')] = f[:3]\n"
            "for name in sys.stdin:\n"
            "    name = name.strip()\n"
            "    if name == 'None': print('none'); continue\n"
            "    print(' '.join(known[name.lower().replace(' ', '')]))\n",
            names.str());
        std::istringstream lines(answer);
        for (size_t i = 0; i < ours.size(); ++i) {
            std::string line;
            std::getline(lines, line);
            // Zero, all four channels empty, is the answer for "None". In the opaque round the
            // alpha bits are added to it as to any other, so "None" then gives opaque black,
            // 0xFF000000.
            FXColor want = 0;
            if (line != "none") {
                unsigned r = 0, g = 0, b = 0;
                ASSERT_EQ(std::sscanf(line.c_str(), "%u %u %u", &r, &g, &b), 3) << line;
                want = fxrgb(r, g, b);
            }
            if (opaque) {
                want |= 0xFF000000u;
            }
            EXPECT_EQ(ours[i], want) << U8(list->getItemText(static_cast<int32_t>(i)));
        }
    }
}

TEST(FXColorSelector, OpaqueOnlyHidesTheAlphaRowsAndMakesColoursOpaque) {
    AppOnScreen screen(Screen());
    Scene scene(screen);
    // An alpha of 0x40 is 64 of 255, so the sliders must stand at 64 and the fields read "64.0" in
    // all three panels.
    scene.selector->setRGBA(0x40102030u);
    scene.Refresh();
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(scene.selector->slider(Panel(p), 3)->shown());
        EXPECT_EQ(scene.selector->slider(Panel(p), 3)->getValue(), 0x40);
        EXPECT_EQ(U8(scene.selector->field(Panel(p), 3)->getText()), "64.0");
    }
    // The setting acts at once on the colour already held, not just on later ones: alpha goes to 1
    // in both sets of floats, which have to agree because either can be the source of the next
    // colour.
    scene.selector->setOpaqueOnly(true);
    EXPECT_TRUE(scene.selector->isOpaqueOnly());
    EXPECT_EQ(scene.selector->getRGBA(), 0xFF102030u);
    EXPECT_EQ(scene.selector->rgba()[3], 1.0f);
    EXPECT_EQ(scene.selector->hsva()[3], 1.0f);
    // The alpha rows are hidden and shown by their update handlers, so the setting is not visible
    // until the update pass has run.
    scene.Refresh();
    for (int p = 0; p < 3; ++p) {
        EXPECT_FALSE(scene.selector->slider(Panel(p), 3)->shown());
        EXPECT_FALSE(static_cast<FXWindow*>(scene.selector->field(Panel(p), 3))->shown());
        EXPECT_FALSE(scene.selector->label(Panel(p), 3)->shown());
        EXPECT_TRUE(scene.selector->slider(Panel(p), 0)->shown());
    }
    // A translucent custom well gives its colour opaque.
    FXColorWell* well = scene.selector->customWell(5);
    // The well keeps its translucent colour; it is the selector that makes the colour opaque when
    // it takes it over.
    well->setRGBA(0x20AABBCCu);
    EXPECT_EQ(scene.Send(well, SEL_COMMAND), 1);
    EXPECT_EQ(scene.selector->getRGBA(), 0xFFAABBCCu);
    // The current well dragged to a translucent colour keeps the floats opaque.
    (void)scene.Send(scene.selector->currentWell(), SEL_CHANGED, AsArgument(0x10203040u));
    EXPECT_EQ(scene.selector->rgba()[3], 1.0f);
    // Lifting the setting brings the rows back, again by way of the update pass.
    scene.selector->setOpaqueOnly(false);
    scene.Refresh();
    EXPECT_TRUE(scene.selector->slider(Panel::kHsv, 3)->shown());
    EXPECT_TRUE(scene.selector->label(Panel::kCmy, 3)->shown());
}

// Written as alpha, blue, green, red, so index 2, 0xFF0000FF, is red. The index follows the
// registry's letters: 0 is wella, 23 is wellx. Some neighbours are equal, such as 4 and 5 or 22
// and 23, so a colour does not tell which well it came from.
const FXColor kDefaultWells[24] = {0xFFFFFFFFu, 0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u,
                                   0xFFFF0000u, 0xFF00FFFFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF000080u,
                                   0xFF008000u, 0xFF800000u, 0xFF008080u, 0xFF800080u, 0xFF808000u,
                                   0xFF808000u, 0xFFFF00FFu, 0xFF000080u, 0xFF008000u, 0xFF800000u,
                                   0xFF008080u, 0xFF800080u, 0xFF808000u, 0xFF808000u};

// A fresh registry gives the 24 defaults and the first panel; a changed well and the panel
// chosen are written under "SETTINGS", read back by configparser, and restored by the next
// selector's create.
TEST(FXColorSelector, WellsAndPanelLiveInTheRegistry) {
    // One application serves both scenes. Its registry outlives the first selector, and that is
    // where the second one finds the wells and the panel; the file is written for configparser to
    // read.
    AppOnScreen screen(Screen());
    TestSupport::Sandbox box;
    {
        Scene scene(screen);
        for (int i = 0; i < 24; ++i) {
            EXPECT_EQ(scene.selector->customWell(i)->getRGBA(), kDefaultWells[i]) << i;
        }
        EXPECT_EQ(scene.selector->tabBook()->getCurrent(), 0);
        FXColorWell* well = scene.selector->customWell(3);
        // Setting the well's colour is not enough to store it: the change message that follows is
        // what makes the selector write the entry.
        well->setRGBA(0x80112233u);
        EXPECT_EQ(scene.Send(well, SEL_CHANGED, AsArgument(0x80112233u)), 1);
        FXColorWell* last = scene.selector->customWell(23);
        last->setRGBA(0xFF336699u);
        EXPECT_EQ(scene.Send(last, SEL_CHANGED, AsArgument(0xFF336699u)), 1);
        // The second argument asks the tab book to notify its target, so that the selector hears
        // of the new panel and records it.
        scene.selector->tabBook()->setCurrent(3, true);
        ASSERT_TRUE(screen.app.reg()->writeFile(FXString(box.File("registry").c_str(), "")));
    }
    // Colours are stored as red, green, blue and then alpha: 0x80112233 becomes "#33221180". Alpha
    // is left out when it is 0xFF, so 0xFF336699 is "#996633". Index 3 is welld. The missing wella
    // shows that a well nobody changed is not written.
    EXPECT_EQ(ToolkitTesting::ReadWithConfigparser(
                  box, box.File("registry"),
                  "s = c['SETTINGS']\n"
                  "print(s['welld'], s['wellx'], s['activecolorpane'], 'wella' in s)\n",
                  false),
              "#33221180 #996633 3 False\n");
    Scene again(screen);
    EXPECT_EQ(again.selector->customWell(3)->getRGBA(), 0x80112233u);
    EXPECT_EQ(again.selector->customWell(23)->getRGBA(), 0xFF336699u);
    // A well without an entry falls back to its default, even when its neighbour was restored.
    EXPECT_EQ(again.selector->customWell(2)->getRGBA(), kDefaultWells[2]);
    EXPECT_EQ(again.selector->tabBook()->getCurrent(), 3);
}

// Ids 62 to 85 are the wells; 86 names none and is not taken.
TEST(FXColorSelector, IdPastTheLastWellIsNotTaken) {
    AppOnScreen screen(Screen());
    Scene scene(screen);
    // A colour that is no well's default, so that any well taken by mistake would show.
    scene.selector->setRGBA(0xFF010203u);
    FXColorWell* last = scene.selector->customWell(23);
    EXPECT_EQ(last->getSelector(), 85u);
    // An answer of 0 means the message was not handled. Id 86 lies in the gap between the last
    // well, 85, and the first slider, 87; were it taken as a well it would be index 24, one past
    // the array's end.
    EXPECT_EQ(scene.selector->handle(last, FXSEL(SEL_COMMAND, 86), nullptr), 0);
    EXPECT_EQ(scene.selector->handle(last, FXSEL(SEL_CHANGED, 86), nullptr), 0);
    EXPECT_EQ(scene.selector->getRGBA(), 0xFF010203u);
    // The last valid id is tried as well, so a range cut one too short would fail here.
    EXPECT_EQ(scene.selector->handle(last, FXSEL(SEL_COMMAND, 85), nullptr), 1);
    EXPECT_EQ(scene.selector->getRGBA(), kDefaultWells[23]);
}

// The picker through the scripted mouse: the first click arms it, the second gives the colour of
// the pixel under the pointer as the screen's PNG holds it.
TEST(FXColorSelector, PickerTakesTheColourUnderThePointer) {
    CORVALEN_REQUIRE_TOOL("convert");
    AppOnScreen screen(Screen());
    Scene scene(screen);
    screen.Settle();
    FXPicker* picker = scene.selector->picker();
    // The middle of the picker in the root window's coordinates, which are the ones the pointer is
    // moved by.
    int32_t px = 0;
    int32_t py = 0;
    screen.root->translateCoordinatesFrom(px, py, picker, picker->getWidth() / 2,
                                          picker->getHeight() / 2);
    FXColorWell* well = scene.selector->customWell(10);
    int32_t wx = 0;
    int32_t wy = 0;
    screen.root->translateCoordinatesFrom(wx, wy, well, well->getWidth() / 2,
                                          well->getHeight() / 2);
    // Differs from the colour of well 10, so the pick has to change something to be seen.
    scene.selector->setRGBA(0xFF123456u);
    screen.Settle();
    TestSupport::Sandbox box;
    // The picture is taken before the pointer moves onto the well, so the pixel read from it later
    // is the well's own colour.
    ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));
    screen.PointerTo(px, py);
    // A click is two packets: the left button down, then no button.
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
    // The button stays down after the release. That is the armed state, in which the next click
    // anywhere on the screen is the pick.
    EXPECT_EQ(picker->getState(), STATE_DOWN);
    EXPECT_EQ(scene.selector->getRGBA(), 0xFF123456u);  // armed only
    screen.PointerTo(wx, wy);
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
    EXPECT_EQ(picker->getState(), STATE_UP);
    // The screenshot is cropped to the pixel under the pointer and printed as text. At depth 8 the
    // channels are 0 to 255, and tail drops the header line.
    const std::string pixel = TestSupport::ShellChecked(
        "convert '" + box.File("screen.png") + "' -crop 1x1+" + std::to_string(wx) + "+" +
        std::to_string(wy) + " -depth 8 txt: | tail -1");
    unsigned r = 0, g = 0, b = 0;
    // The channels are read from the first parenthesis on. Three numbers are enough, whether or
    // not an alpha follows them.
    const size_t open = pixel.find('(');
    ASSERT_NE(open, std::string::npos) << pixel;
    ASSERT_EQ(std::sscanf(pixel.c_str() + open, "(%u,%u,%u", &r, &g, &b), 3) << pixel;
    // Compared twice: with the pixel in the PNG, and with the colour well 10 is known to have, so
    // a picture and a pick that went wrong together would still be found.
    EXPECT_EQ(scene.selector->getRGBA(), fxrgb(r, g, b));
    EXPECT_EQ(scene.selector->getRGBA(), kDefaultWells[10]);
    ASSERT_FALSE(scene.target.heard.empty());
    EXPECT_EQ(scene.target.heard.back().type, SEL_COMMAND);
}

TEST(FXColorDialog, PassesTheSelectorsMessagesToItsTarget) {
    AppOnScreen screen(Screen());
    Target target;
    auto* dialog = new FXColorDialog(screen.root, FXColorDialog::defaultTitle());
    dialog->setTarget(&target);
    dialog->setSelector(44);
    dialog->setRGBA(0x80FF8040u);
    EXPECT_EQ(dialog->getRGBA(), 0x80FF8040u);
    FXColorSelector* selector = dialog->selector();
    // The selector reports to the dialog, and the dialog passes the message on to its own target
    // under its own id, 44, with type and colour unchanged.
    EXPECT_EQ(selector->getTarget(), dialog);
    EXPECT_EQ(selector->acceptButton()->getSelector(), ID_ACCEPT);
    EXPECT_EQ(selector->cancelButton()->getSelector(), ID_CANCEL);
    (void)selector->handle(selector->slider(Panel::kRgb, 0), FXSEL(SEL_CHANGED, 87),
                           AsArgument(16));
    (void)selector->handle(selector->slider(Panel::kRgb, 0), FXSEL(SEL_COMMAND, 87),
                           AsArgument(32));
    // Red is the lowest byte: 16 and 32 replace 0x40 with 0x10 and 0x20, and the other three bytes
    // stay.
    EXPECT_EQ(target.heard, (std::vector<Target::Heard>{{SEL_CHANGED, 44, 0x80FF8010u},
                                                        {SEL_COMMAND, 44, 0x80FF8020u}}));
    dialog->setOpaqueOnly(true);
    EXPECT_TRUE(dialog->isOpaqueOnly());
    EXPECT_EQ(dialog->getRGBA(), 0xFFFF8020u);
    delete dialog;
}

// Drives the colour dialog a well runs: a slider moved, then Accept or Cancel pressed.
class SelectorDialogDriver : public FXObject {
    FXDECLARE(SelectorDialogDriver)
public:
    // Runs from a timeout while the dialog holds the application in its modal loop, the one moment
    // at which the test can reach it.
    int32_t onStep(FXObject*, FXSelector, void*) {
        // The cast gives null when no window is modal or when the modal one is not a colour
        // dialog; the step then touches nothing.
        auto* dialog = dynamic_cast<FXColorDialog*>(app->core()->getModalWindow());
        if (dialog == nullptr) {
            return 1;
        }
        FXColorSelector* selector = dialog->selector();
        // Id 88 is the green slider. It is moved to 0x77 as a change and left at 0x99 as a
        // command, so the two messages can be told apart at the well's target.
        FXSlider* green = selector->slider(Panel::kRgb, 1);
        (void)selector->handle(green, FXSEL(SEL_CHANGED, 88), AsArgument(0x77));
        (void)selector->handle(green, FXSEL(SEL_COMMAND, 88), AsArgument(0x99));
        // The button's command goes straight to the button's target, as a press would send it, and
        // ends the modal loop.
        FXButton* button = accept ? selector->acceptButton() : selector->cancelButton();
        (void)button->getTarget()->handle(button, FXSEL(SEL_COMMAND, button->getSelector()),
                                          nullptr);
        return 1;
    }
    FXApp* app = nullptr;
    bool accept = true;
};
// The 1 is the id that addTimeout is given with the driver below; they must be the same for the
// timeout to reach onStep.
const FXMapEntry SelectorDialogDriverMap[] = {
    FXMAPFUNC(SEL_TIMEOUT, 1, SelectorDialogDriver::onStep)};
FXIMPLEMENT(SelectorDialogDriver, FXObject, SelectorDialogDriverMap,
            ARRAYNUMBER(SelectorDialogDriverMap))

TEST(FXColorDialog, WellDoubleClickRunsTheDialogAcceptedOrCancelled) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        AppOnScreen screen(Screen());
        ToolkitTesting::Desktop desktop(screen, 480, 360);
        GrSetCursor(nullptr);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 480, 360);
        shell->create();
        shell->show();
        Target target;
        auto* well = new FXColorWell(shell, 0xFF102030u, &target, 6);
        well->create();
        well->position(10, 10, 30, 26);
        well->show();
        screen.Settle();
        // The driver has to be set up and its timeout added before the double click, since the
        // call that handles the click does not return until the dialog has been closed.
        SelectorDialogDriver driver;
        driver.app = &screen.app;
        driver.accept = accept;
        (void)screen.app.addTimeout(0, &driver, 1);
        FXEvent event;
        // A count of 2 makes this press a double click, which opens the dialog.
        event.click_count = 2;
        (void)well->handle(&target, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
        (void)well->handle(&target, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
        // No modal window is left once the click's messages have been handled, so the dialog ran
        // and ended inside those two calls.
        EXPECT_EQ(screen.app.core()->getModalWindow(), nullptr);
        using H = Target::Heard;
        // The well passes on the dialog's messages under its own id, 6, while the dialog is still
        // open. Green is the third byte: 0x20 becomes 0x77 and then 0x99.
        std::vector<H> want = {{SEL_CHANGED, 6, 0xFF107730u}, {SEL_COMMAND, 6, 0xFF109930u}};
        // Since the target has already heard the new colours, cancelling sends the colour from
        // before the dialog as both a change and a command, which brings the target back to where
        // it began.
        if (!accept) {
            want.push_back({SEL_CHANGED, 6, 0xFF102030u});
            want.push_back({SEL_COMMAND, 6, 0xFF102030u});
        }
        std::vector<H> heard;
        for (const H& h : target.heard) {
            heard.push_back(h);
        }
        EXPECT_EQ(heard, want);
        EXPECT_EQ(well->getRGBA(), accept ? 0xFF109930u : 0xFF102030u);
        // The target is a local declared after the shell pointer, so the shell goes first, while
        // the target that the well points to still exists.
        delete shell;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
