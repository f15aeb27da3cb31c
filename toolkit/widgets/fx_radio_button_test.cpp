// Radio buttons on their own and in a group box: presses that always check, leave-then-release,
// the keys that press and those that do not, the unknown value, the uncheck from the parent and
// the order in which a group's targets hear of a change; the indicator checked or not, enabled
// or not, painted on the memory framebuffer against ImageMagick's picture of its rectangles.
#include "toolkit/widgets/fx_radio_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_theme_xp.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/widgets/fx_group_box.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::KeyEvent;
using ToolkitTesting::Place;

// Records every message with the sender; answers commands when `answers` is set.
class Recorder : public FXObject {
public:
    struct Message {
        const FXObject* sender;
        uint32_t type;
        uintptr_t value;
    };
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        log->push_back({sender, FXSELTYPE(selector), reinterpret_cast<uintptr_t>(argument)});
        return answers ? 1 : 0;
    }
    std::vector<Message>* log = nullptr;
    bool answers = true;
};

// A plain child that records what reaches it, to see the group's uncheck go to every child.
class Listener : public FXFrame {
public:
    Listener(FXComposite* parent, std::vector<uint32_t>* seen) : FXFrame(parent, 0), seen_(seen) {}
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        seen_->push_back(FXSELTYPE(selector));
        return FXFrame::onDefault(sender, selector, argument);
    }

private:
    std::vector<uint32_t>* seen_;
};

// A parent that records the notices of its radio buttons.
class NoticedParent : public FXComposite {
public:
    NoticedParent(FXWindow* parent, std::vector<Recorder::Message>* log)
        : FXComposite(parent, 0, 0, 0, 100, 40), log_(log) {}
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_RADIO_CHECKED) {
            log_->push_back({sender, SEL_RADIO_CHECKED, reinterpret_cast<uintptr_t>(argument)});
            return 1;
        }
        return FXComposite::onDefault(sender, selector, argument);
    }

private:
    std::vector<Recorder::Message>* log_;
};

class Radios : public ::testing::Test {
protected:
    Radios() {
        shell = ToolkitTesting::MakeTestShell(screen, 200, 60);
        target.log = &log;
    }
    ~Radios() override { delete shell; }
    std::vector<Recorder::Message> Commands() const {
        std::vector<Recorder::Message> out;
        for (const Recorder::Message& m : log) {
            if (m.type == SEL_COMMAND) {
                out.push_back(m);
            }
        }
        return out;
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 200, 60)};
    FXComposite* shell = nullptr;
    std::vector<Recorder::Message> log;
    Recorder target;
};

// A click checks; the parent hears of it before the target; a click on a checked button sends
// nothing and leaves it checked.
TEST_F(Radios, PressAlwaysChecksAndTellsTheParentFirst) {
    auto* parent = Place(new NoticedParent(shell, &log), 0, 0, 100, 40);
    auto* radio = Place(new FXRadioButton(parent, FXString(u"One"), &target, 9), 0, 0, 60, 20);
    target.answers = false;
    FXEvent event;
    radio->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    EXPECT_EQ(radio->getCheck(), 1);
    EXPECT_TRUE(radio->grabbed());
    radio->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    EXPECT_FALSE(radio->grabbed());
    // The target was offered the raw press and release first; then the notices.
    std::vector<uint32_t> types;
    for (const auto& m : log) {
        if (m.type == SEL_COMMAND || m.type == SEL_RADIO_CHECKED) {
            types.push_back(m.type);
        }
    }
    ASSERT_EQ(types, (std::vector<uint32_t>{SEL_RADIO_CHECKED, SEL_COMMAND}));
    EXPECT_EQ(Commands().back().value, 1u);
    log.clear();
    target.answers = false;
    radio->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    radio->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    EXPECT_EQ(radio->getCheck(), 1);
    for (const auto& m : log) {
        EXPECT_NE(m.type, SEL_COMMAND);
        EXPECT_NE(m.type, SEL_RADIO_CHECKED);
    }
}

// A target that takes the raw press keeps the button from checking itself.
TEST_F(Radios, TargetThatTakesThePress) {
    auto* radio = Place(new FXRadioButton(shell, FXString(u"One"), &target, 9), 0, 0, 60, 20);
    FXEvent event;
    EXPECT_EQ(radio->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event), 1);
    EXPECT_EQ(radio->getCheck(), 0);
    EXPECT_TRUE(Commands().empty());
}

// Pressed, left and released outside: the old value is back and nothing is sent; entering
// again before the release shows it checked.
TEST_F(Radios, LeaveThenReleaseRestoresAndSendsNothing) {
    auto* radio = Place(new FXRadioButton(shell, FXString(u"One"), &target, 9), 0, 0, 60, 20);
    target.answers = false;
    FXEvent event;
    radio->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    radio->handle(nullptr, FXSEL(SEL_LEAVE, 0), &event);
    EXPECT_EQ(radio->getCheck(), 0);
    radio->handle(nullptr, FXSEL(SEL_ENTER, 0), &event);
    EXPECT_EQ(radio->getCheck(), 1);
    radio->handle(nullptr, FXSEL(SEL_LEAVE, 0), &event);
    radio->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    EXPECT_EQ(radio->getCheck(), 0);
    EXPECT_TRUE(Commands().empty());
    // A press whose grab is taken away goes back too.
    radio->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    radio->handle(nullptr, FXSEL(SEL_UNGRABBED, 0), &event);
    EXPECT_EQ(radio->getCheck(), 0);
    EXPECT_EQ(radio->flags() & FLAG_PRESSED, 0u);
    EXPECT_TRUE(Commands().empty());
}

// Which key presses check the button: the three keys without Control or Alt.
TEST_F(Radios, KeysThatCheck) {
    struct Case {
        uint32_t code;
        uint32_t state;
        bool checks;
    };
    const Case cases[] = {
        {0x20, 0, true},      {0x7F80, 0, true}, {0xFF0D, 0, true},  {0x20, 0x4, false},
        {0xFF0D, 0x8, false}, {0x61, 0, false},  {0xFF8D, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto* radio = Place(new FXRadioButton(shell, FXString(u"One"), &target, 9), 0, 0, 60, 20);
        target.answers = false;
        log.clear();
        FXEvent key = KeyEvent(c.code, c.state);
        const int32_t pressed = radio->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &key);
        const int32_t released = radio->handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &key);
        EXPECT_EQ(pressed != 0, c.checks);
        EXPECT_EQ(released != 0, c.checks);
        EXPECT_EQ(radio->getCheck(), c.checks ? 1 : 0);
        EXPECT_EQ(Commands().size(), c.checks ? 1u : 0u);
        delete radio;
    }
}

// The command messages set the value without telling anyone; unknown reads back as 2.
TEST_F(Radios, CommandsSetTheValueSilently) {
    auto* radio = Place(new FXRadioButton(shell, FXString(u"One"), &target, 9), 0, 0, 60, 20);
    radio->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNKNOWN), nullptr);
    int32_t value = -1;
    radio->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 2);
    int32_t set = 0x101;
    radio->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &set);
    EXPECT_EQ(radio->getCheck(), 1) << "the low 8 bits";
    radio->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNCHECK), nullptr);
    EXPECT_EQ(radio->getCheck(), 0);
    radio->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETVALUE), reinterpret_cast<void*>(1));
    EXPECT_EQ(radio->getCheck(), 1);
    EXPECT_TRUE(Commands().empty());
    radio->setRadioStyle(RADIOBUTTON_AUTOGRAY | 0x7);
    EXPECT_EQ(radio->getRadioStyle(), RADIOBUTTON_AUTOGRAY);
}

// The parent's uncheck: refused by an unchecked button with nothing sent; a checked one
// unchecks and commands its target with 0, answering what the target answered.
TEST_F(Radios, UncheckFromTheParent) {
    auto* radio = Place(new FXRadioButton(shell, FXString(u"One"), &target, 9), 0, 0, 60, 20);
    EXPECT_EQ(radio->handle(nullptr, FXSEL(SEL_RADIO_UNCHECK, 0), nullptr), 0);
    EXPECT_TRUE(Commands().empty());
    radio->setCheck(1);
    EXPECT_EQ(radio->handle(nullptr, FXSEL(SEL_RADIO_UNCHECK, 0), nullptr), 1);
    EXPECT_EQ(radio->getCheck(), 0);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].value, 0u);
    radio->setCheck(1);
    target.answers = false;
    EXPECT_EQ(radio->handle(nullptr, FXSEL(SEL_RADIO_UNCHECK, 0), nullptr), 0);
    EXPECT_EQ(radio->getCheck(), 0);
}

// In a group box: a click on B while A is checked leaves only B checked; A's target hears 0
// before B's hears 1, and the uncheck reaches the plain child too.
TEST_F(Radios, GroupBoxKeepsOneChecked) {
    auto* box = Place(new FXGroupBox(shell, FXString(u"Choice"), FRAME_LINE), 0, 0, 200, 60);
    std::vector<uint32_t> seen;
    Recorder first;
    Recorder second;
    first.log = &log;
    second.log = &log;
    auto* a = new FXRadioButton(box, FXString(u"A"), &first, 1);
    auto* b = new FXRadioButton(box, FXString(u"B"), &second, 2);
    auto* other = new Listener(box, &seen);
    box->create();
    box->layout();
    a->setCheck(1);
    first.answers = false;
    second.answers = false;
    FXEvent event;
    b->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    seen.clear();
    b->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    EXPECT_EQ(a->getCheck(), 0);
    EXPECT_EQ(b->getCheck(), 1);
    const std::vector<Recorder::Message> commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].sender, a);
    EXPECT_EQ(commands[0].value, 0u);
    EXPECT_EQ(commands[1].sender, b);
    EXPECT_EQ(commands[1].value, 1u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), SEL_RADIO_UNCHECK), 1);
    (void)other;
}

// A theme that draws check buttons is asked with kind 0 and keeps the default drawing out; a
// theme without a box size leaves the indicator 13 by 13 in the layout.
std::vector<int32_t> gKinds;
bool gLastChecked = false;

class DrawingTheme : public FXTheme {
public:
    bool drawCheckButton(FXDC*, FXWindow*, int32_t kind, bool checked) override {
        gKinds.push_back(kind);
        gLastChecked = checked;
        return true;
    }
};

class CountingRadio : public FXRadioButton {
public:
    using FXRadioButton::FXRadioButton;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override {
        ++defaults;
        FXRadioButton::drawDefault(dc, rectangle);
    }
    int defaults = 0;
};

TEST(FXRadioButtonTheme, ThemeDrawingAndIndicatorSize) {
    AppOnScreen screen(FramebufferMode::Standard(32, 120, 40));
    const auto savedLook = fxappmakers().themedLook;  // the linked theme's maker
    fxappmakers().themedLook = [](FXApp*) -> FXTheme* { return new DrawingTheme; };
    FXScreenMode mode;
    screen.app.core()->getScreenMode(mode);
    const bool changed = screen.app.core()->setScreenMode(mode);
    fxappmakers().themedLook = savedLook;
    ASSERT_TRUE(changed);
    gKinds.clear();
    auto* radio = new CountingRadio(screen.root, FXString(u""));
    radio->create();
    radio->position(0, 0, 30, 20);
    radio->show();
    EXPECT_EQ(radio->getIconWidth(), 13);
    EXPECT_EQ(radio->getIconHeight(), 13);
    EXPECT_EQ(radio->getDefaultWidth(),
              13 + 2 * radio->getBorderWidth() + radio->getPadLeft() + radio->getPadRight());
    radio->setCheck(2);
    screen.PaintAll();
    ASSERT_FALSE(gKinds.empty());
    EXPECT_EQ(gKinds.back(), 0);
    EXPECT_TRUE(gLastChecked);
    EXPECT_EQ(radio->defaults, 0);
    delete radio;
}

// The indicator's rectangles, relative to its corner, in drawing order.
struct Rects {
    int n;
    int r[6][4];
};
const Rects kInterior = {5, {{4, 2, 4, 1}, {3, 3, 6, 1}, {2, 4, 8, 4}, {3, 8, 6, 1}, {4, 9, 4, 1}}};
const Rects kOuterUpperLeft = {
    6, {{4, 0, 4, 1}, {2, 1, 2, 1}, {8, 1, 2, 1}, {1, 2, 1, 2}, {0, 4, 1, 4}, {1, 8, 1, 2}}};
const Rects kInnerUpperLeft = {
    6, {{4, 1, 4, 1}, {2, 2, 2, 1}, {8, 2, 2, 1}, {2, 3, 1, 1}, {1, 4, 1, 4}, {2, 8, 1, 2}}};
const Rects kOuterLowerRight = {
    6, {{10, 2, 1, 2}, {11, 4, 1, 4}, {10, 8, 1, 2}, {8, 10, 2, 1}, {2, 10, 2, 1}, {4, 11, 4, 1}}};
const Rects kInnerLowerRight = {
    6, {{9, 3, 1, 1}, {10, 4, 1, 4}, {9, 8, 1, 1}, {8, 9, 2, 1}, {3, 9, 1, 1}, {4, 10, 4, 1}}};
const Rects kDot = {3, {{5, 4, 2, 1}, {4, 5, 4, 2}, {5, 7, 2, 1}}};

std::string Rectangles(FXColor color, const Rects& group, int x, int y) {
    std::string out = " -fill '" + gr_testing::MagickColor(color) + "' -draw '";
    for (int i = 0; i < group.n; ++i) {
        const int* r = group.r[i];
        out += "rectangle " + std::to_string(x + r[0]) + "," + std::to_string(y + r[1]) + " " +
               std::to_string(x + r[0] + r[2] - 1) + "," + std::to_string(y + r[1] + r[3] - 1) +
               " ";
    }
    return out + "'";
}

TEST(FXRadioButtonPicture, IndicatorAgainstTheDrawnRectangles) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(FramebufferMode::Standard(32, 120, 40));
    screen.app.core()->setThemeNumber(2);
    FXScreenMode mode;
    screen.app.core()->getScreenMode(mode);
    ASSERT_TRUE(screen.app.core()->setScreenMode(mode));
    GrSetCursor(nullptr);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 120, 40);
    FXRadioButton* radios[4];
    for (int i = 0; i < 4; ++i) {
        radios[i] = new FXRadioButton(shell, FXString(u""));
    }
    shell->create();
    shell->show();
    for (int i = 0; i < 4; ++i) {
        radios[i]->position(5 + 25 * i, 10, 20, 20);
        radios[i]->setRadioColor(0xFF40C0E0);
        radios[i]->setCheck(i % 2 == 0 ? 1 : 0);
        if (i >= 2) {
            radios[i]->disable();
        }
    }
    screen.PaintAll();
    TestSupport::Sandbox files;
    const std::string shot = files.File("shot.png");
    ASSERT_TRUE(screen.display.framebuffer.WritePng(shot));
    std::string picture =
        " -size 120x40 xc:'" + gr_testing::MagickColor(shell->getBackColor()) + "' +antialias";
    for (FXRadioButton* r : radios) {
        const bool enabled = r->isEnabled();
        const int x = r->getX() + r->iconX();
        const int y = r->getY() + r->iconY();
        picture += gr_testing::FilledRectangle(r->getBackColor(), r->getX(), r->getY(),
                                               r->getWidth(), r->getHeight());
        picture += Rectangles(enabled ? r->getRadioColor() : r->getBaseColor(), kInterior, x, y);
        picture += Rectangles(r->getShadowColor(), kOuterUpperLeft, x, y);
        picture += Rectangles(r->getBorderColor(), kInnerUpperLeft, x, y);
        picture += Rectangles(r->getHiliteColor(), kOuterLowerRight, x, y);
        picture += Rectangles(r->getBaseColor(), kInnerLowerRight, x, y);
        if (r->getCheck() != 0) {
            picture += Rectangles(enabled ? r->getTextColor() : r->getShadowColor(), kDot, x, y);
        }
    }
    const std::string expected = files.File("expected.png");
    gr_testing::Convert(picture + " " + expected);
    const std::string shown = files.File("shown.png");
    gr_testing::Convert("'" + shot + "' -alpha off " + shown);
    EXPECT_EQ(gr_testing::DifferentPixels(shown, expected), 0);
    delete shell;
}

// In the skinned look a windowed radio button paints its whole area: the caption's cells get
// the back colour under the glyphs, not what the screen showed there before (here the shell's
// black). Outside the indicator only the back and the text colour remain.
TEST(FXRadioButtonTheme, SkinnedCaptionOverItsOwnBackColour) {
    AppOnScreen screen(FramebufferMode::Standard(32, 160, 40));
    ASSERT_NE(dynamic_cast<FXThemeXP*>(screen.app.getTheme()), nullptr);
    GrSetCursor(nullptr);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 160, 40);
    shell->setBackColor(0xFF000000);
    auto* radio = new FXRadioButton(shell, FXString(u"Used sectors"));
    radio->setBackColor(0xFFC0E0F0);
    shell->create();
    shell->show();
    radio->position(10, 10, 140, 20);
    screen.app.core()->refresh();
    screen.Settle();
    const std::vector<uint8_t> rgb = screen.display.framebuffer.Rgb();
    const auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 160 + x) * 3;
        return static_cast<FXColor>(rgb[i] | rgb[i + 1] << 8 | rgb[i + 2] << 16);
    };
    const int32_t box = radio->getIconWidth();
    int inked = 0;
    int stray = 0;
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 150; ++x) {
            const int rx = x - 10;
            const int ry = y - 10;
            if (radio->iconX() <= rx && rx < radio->iconX() + box && radio->iconY() <= ry &&
                ry < radio->iconY() + box) {
                continue;
            }
            const FXColor c = at(x, y);
            const bool text = c == (radio->getTextColor() & 0xFFFFFF);
            inked += text ? 1 : 0;
            stray += !text && c != (radio->getBackColor() & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 20) << "the caption is drawn";
    EXPECT_EQ(stray, 0) << "pixels neither back nor text colour";
    delete shell;
}

// Fonts are not objects a stream can make: a button's font is dropped before it is saved.
struct FontDropper : FXRadioButton {
    static void drop(FXRadioButton* button) { button->*(&FontDropper::font_) = nullptr; }
};

// The stream form: the caption, hot key, options, colours, help and tip come back; the state is
// not saved, so the copy is unchecked; the font not saved is the application's, so the copy can
// be measured. Without its font the copy saves the same bytes again.
TEST(FXRadioButtonStream, SaveLoadSaveGivesEqualBytes) {
    AppOnScreen screen(FramebufferMode::Standard(32, 200, 100));
    auto* top = new FXComposite(&screen.app, nullptr);
    auto* button = new FXRadioButton(top, FXString(u"&Whole disk\tCopy every sector\tHelp line"),
                                     nullptr, 0, JUSTIFY_RIGHT | ICON_AFTER_TEXT);
    button->setRadioColor(0xFF123456);
    button->setTextColor(FXResourceRef(FXColor{0xFF654321}));
    button->setCheck(1);
    FontDropper::drop(button);
    const std::string first = ToolkitTesting::Saved(button, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->isMemberOf(&FXRadioButton::metaClass));
    auto* copy = static_cast<FXRadioButton*>(loaded);
    EXPECT_EQ(copy->getText(), button->getText());
    EXPECT_EQ(copy->getText(), FXString(u"Whole disk"));
    EXPECT_EQ(copy->getTipText(), FXString(u"Copy every sector"));
    EXPECT_EQ(copy->getHelpText(), FXString(u"Help line"));
    EXPECT_EQ(copy->getHotKey(), button->getHotKey());
    EXPECT_EQ(copy->getHotOffset(), 0);
    EXPECT_EQ(copy->getOptions(), button->getOptions());
    EXPECT_EQ(copy->getRadioColor(), 0xFF123456u);
    EXPECT_EQ(copy->getTextColor(), 0xFF654321u);
    EXPECT_EQ(copy->getCheck(), 0) << "the state is not part of the stream form";
    EXPECT_EQ(copy->getFont(), reinterpret_cast<FXFont*>(screen.app.getNormalFont().value()));
    EXPECT_GT(copy->getDefaultWidth(), 0) << "measured with a font";
    EXPECT_GT(copy->getDefaultHeight(), 0);
    FontDropper::drop(copy);
    EXPECT_EQ(ToolkitTesting::Saved(copy, &screen.app), first);
    delete copy->getParent();
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
