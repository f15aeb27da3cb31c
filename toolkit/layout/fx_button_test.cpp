// Push buttons and check buttons driven through the scripted mouse, the recorded console and
// direct messages: commands with the user data, leave-then-release, the engaged state,
// Ctrl+space, maybe to unchecked, a target that takes the press, the count of created buttons
// that keeps the shared strips, and the strip frame drawn for each state, probed against the
// strip the art generator wrote.
#include "toolkit/layout/fx_button.h"
#include "toolkit/app/testing/console_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/context/testing/png_read.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/testing/strip_decoder.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::KeyEvent;
using ToolkitTesting::Place;

// Records what the buttons tell it; answers the types listed in `takes`.
class Target : public FXObject {
public:
    struct Message {
        uint32_t type;
        uint32_t id;
        void* argument;
    };
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        got.push_back({FXSELTYPE(selector), FXSELID(selector), argument});
        for (const uint32_t type : takes) {
            if (type == FXSELTYPE(selector)) {
                return 1;
            }
        }
        return 0;
    }
    std::vector<Message> commands() const {
        std::vector<Message> out;
        for (const Message& m : got) {
            if (m.type == SEL_COMMAND) {
                out.push_back(m);
            }
        }
        return out;
    }
    std::vector<Message> got;
    std::vector<uint32_t> takes;
};

bool Near(FXColor a, FXColor b) {
    for (const auto channel : {fxredval, fxgreenval, fxblueval}) {
        if (std::abs(static_cast<int>(channel(a)) - static_cast<int>(channel(b))) > 2) {
            return false;
        }
    }
    return true;
}

class Buttons : public ::testing::Test {
protected:
    Buttons() { shell = ToolkitTesting::MakeTestShell(screen, 200, 60); }
    ~Buttons() override { delete shell; }

    ToolkitTesting::ScopedStripDecoder decoder;
    AppOnScreen screen{FramebufferMode::Standard(32, 200, 60)};
    FXComposite* shell = nullptr;
    Target target;
};

// A click through the scripted mouse sends one command carrying the window's user data.
TEST_F(Buttons, ClickSendsOneCommandWithTheUserData) {
    // The pointer starts at the screen's centre, (100, 30).
    auto* button = Place(new FXButton(shell, FXString(u"OK"), nullptr, &target, 7, FRAME_RAISED),
                         80, 20, 40, 20);
    button->setUserData(reinterpret_cast<void*>(0x5151));
    screen.Settle();
    screen.SendPacket(Platform::kMouseLeft);
    EXPECT_EQ(button->getState(), STATE_DOWN);
    EXPECT_NE(button->flags() & FLAG_PRESSED, 0u);
    EXPECT_TRUE(target.commands().empty());
    screen.SendPacket(0);
    ASSERT_EQ(target.commands().size(), 1u);
    EXPECT_EQ(target.commands()[0].id, 7u);
    EXPECT_EQ(target.commands()[0].argument, reinterpret_cast<void*>(0x5151));
    EXPECT_EQ(button->getState(), STATE_UP);
    EXPECT_FALSE(button->grabbed());
}

TEST_F(Buttons, PressCases) {
    auto* button = Place(new FXButton(shell, FXString(u"OK"), nullptr, &target, 3, FRAME_RAISED), 0,
                         0, 40, 20);
    FXEvent event;
    const auto press = [&] {
        return button->handle(&target, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    };
    const auto release = [&] {
        return button->handle(&target, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    };
    // Leave, then release: no command, the leave put the state back.
    EXPECT_EQ(press(), 1);
    button->handle(&target, FXSEL(SEL_LEAVE, 0), &event);
    EXPECT_EQ(button->getState(), STATE_UP);
    button->handle(&target, FXSEL(SEL_ENTER, 0), &event);
    EXPECT_EQ(button->getState(), STATE_DOWN);
    button->handle(&target, FXSEL(SEL_LEAVE, 0), &event);
    EXPECT_EQ(release(), 1);
    EXPECT_TRUE(target.commands().empty());

    // Engaged stays engaged through press and release, and still sends its command.
    button->handle(&target, FXSEL(SEL_COMMAND, ID_CHECK), nullptr);
    EXPECT_EQ(button->getState(), STATE_ENGAGED);
    press();
    EXPECT_EQ(button->getState(), STATE_ENGAGED);
    release();
    EXPECT_EQ(button->getState(), STATE_ENGAGED);
    EXPECT_EQ(target.commands().size(), 1u);
    button->handle(&target, FXSEL(SEL_COMMAND, ID_UNCHECK), nullptr);
    int32_t state = 9;
    button->handle(&target, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &state);
    EXPECT_EQ(state, STATE_UP);

    // A target that takes the press: the grab stays, the state and the pressed flag do not
    // change; the release only ungrabs, answers 0 and sends nothing.
    target.got.clear();
    target.takes = {SEL_LEFT_BUTTON_PRESS};
    EXPECT_EQ(press(), 1);
    EXPECT_TRUE(button->grabbed());
    EXPECT_EQ(button->getState(), STATE_UP);
    EXPECT_EQ(button->flags() & FLAG_PRESSED, 0u);
    EXPECT_EQ(release(), 0);
    EXPECT_FALSE(button->grabbed());
    EXPECT_TRUE(target.commands().empty());
    target.takes.clear();

    // A disabled button takes no press.
    button->disable();
    EXPECT_EQ(press(), 0);
    EXPECT_FALSE(button->grabbed());
}

TEST_F(Buttons, KeysAndHotKeys) {
    auto* button = Place(new FXButton(shell, FXString(u"&Go"), nullptr, &target, 4, FRAME_RAISED),
                         0, 0, 40, 20);
    const struct {
        uint32_t code;
        uint32_t state;
        int answer;
        bool commands;
    } kCases[] = {
        {0x20, 0, 1, true},     // space
        {0xFF0D, 0, 1, true},   // Return
        {0x7F80, 0, 1, true},   // keypad space
        {0x7F8D, 0, 1, true},   // keypad Enter
        {0x20, 0x4, 0, false},  // Ctrl+space
        {0x20, 0x8, 0, false},  // Alt+space
        {0x61, 0, 0, false},    // another key
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        target.got.clear();
        FXEvent event = KeyEvent(c.code, c.state);
        EXPECT_EQ(button->handle(&target, FXSEL(SEL_KEY_PRESS, 0), &event), c.answer);
        EXPECT_EQ((button->flags() & FLAG_PRESSED) != 0, c.commands);
        EXPECT_EQ(button->handle(&target, FXSEL(SEL_KEY_RELEASE, 0), &event), c.answer);
        EXPECT_EQ(target.commands().size(), c.commands ? 1u : 0u);
        EXPECT_EQ(button->getState(), STATE_UP);
    }
    // The hot key sends at once, without pressing the button visually.
    target.got.clear();
    FXEvent event;
    EXPECT_EQ(button->handle(&target, FXSEL(SEL_KEY_PRESS, ID_HOTKEY), &event), 1);
    EXPECT_EQ(target.commands().size(), 1u);
    EXPECT_EQ(button->getState(), STATE_UP);
    EXPECT_EQ(button->handle(&target, FXSEL(SEL_KEY_RELEASE, ID_HOTKEY), &event), 1);
    EXPECT_EQ(target.commands().size(), 1u);
}

// Space on the recorded console presses and releases the focused button; with Ctrl held it
// neither presses the button nor toggles the check button.
TEST_F(Buttons, FromTheConsole) {
    using namespace ToolkitTesting::ConsoleKeys;
    auto* button = Place(new FXButton(shell, FXString(u"OK"), nullptr, &target, 5, FRAME_RAISED), 0,
                         0, 40, 20);
    auto* check = Place(new FXCheckButton(shell, FXString(u"Box"), &target, 6), 50, 0, 60, 20);
    screen.Settle();
    screen.app.core()->setFocusWindow(shell);
    button->setFocus();
    screen.TypeAtOnce({kCtrlL, kSpace, kSpace | 0x80, kCtrlL | 0x80});
    EXPECT_TRUE(target.commands().empty());
    screen.TypeAtOnce({kSpace, kSpace | 0x80});
    ASSERT_EQ(target.commands().size(), 1u);
    EXPECT_EQ(target.commands()[0].id, 5u);
    check->setFocus();
    screen.TypeAtOnce({kCtrlL, kSpace, kSpace | 0x80, kCtrlL | 0x80});
    EXPECT_EQ(check->getCheck(), CHECK_OFF);
    screen.TypeAtOnce({kSpace, kSpace | 0x80});
    EXPECT_EQ(check->getCheck(), CHECK_ON);
    ASSERT_EQ(target.commands().size(), 2u);
    EXPECT_EQ(target.commands()[1].argument, reinterpret_cast<void*>(1));
}

TEST_F(Buttons, CheckButtonCases) {
    auto* check = Place(new FXCheckButton(shell, FXString(u"Box"), &target, 8), 0, 0, 60, 20);
    FXEvent event;
    // Maybe becomes unchecked on a click, and the command carries 0.
    check->handle(&target, FXSEL(SEL_COMMAND, ID_UNKNOWN), nullptr);
    EXPECT_EQ(check->getCheck(), CHECK_MAYBE);
    check->handle(&target, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    EXPECT_EQ(check->getCheck(), CHECK_OFF);
    EXPECT_TRUE(check->grabbed());
    // Crossing while pressed shows the new value inside, the old one outside.
    check->handle(&target, FXSEL(SEL_LEAVE, 0), &event);
    EXPECT_EQ(check->getCheck(), CHECK_MAYBE);
    check->handle(&target, FXSEL(SEL_ENTER, 0), &event);
    EXPECT_EQ(check->getCheck(), CHECK_OFF);
    check->handle(&target, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    ASSERT_EQ(target.commands().size(), 1u);
    EXPECT_EQ(target.commands()[0].argument, nullptr);
    EXPECT_FALSE(check->grabbed());
    // Released outside: the value goes back and nothing is sent.
    target.got.clear();
    check->handle(&target, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    check->handle(&target, FXSEL(SEL_LEAVE, 0), &event);
    check->handle(&target, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    EXPECT_EQ(check->getCheck(), CHECK_OFF);
    EXPECT_TRUE(target.commands().empty());
    // A lost grab puts the old value back.
    check->handle(&target, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    check->handle(&target, FXSEL(SEL_UNGRABBED, 0), &event);
    EXPECT_EQ(check->getCheck(), CHECK_OFF);
    EXPECT_EQ(check->flags() & FLAG_PRESSED, 0u);
    // The hot key toggles on press and tells on release.
    target.got.clear();
    check->handle(&target, FXSEL(SEL_KEY_PRESS, ID_HOTKEY), &event);
    check->handle(&target, FXSEL(SEL_KEY_RELEASE, ID_HOTKEY), &event);
    EXPECT_EQ(check->getCheck(), CHECK_ON);
    ASSERT_EQ(target.commands().size(), 1u);
    EXPECT_EQ(target.commands()[0].argument, reinterpret_cast<void*>(1));
    // Values through commands.
    int32_t value = 2;
    check->handle(&target, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &value);
    EXPECT_EQ(check->getCheck(), CHECK_MAYBE);
    check->handle(&target, FXSEL(SEL_COMMAND, ID_SETVALUE), reinterpret_cast<void*>(1));
    check->handle(&target, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 1);
    // The box is the label's icon: the skinned look's check box skin, 16 pixels (13 in the plain
    // look).
    EXPECT_EQ(check->getIconWidth(), 16);
    EXPECT_EQ(check->getDefaultWidth(), 16 + 4 + check->getFont()->getTextWidth(FXString(u"Box")));
}

// Created twice or destroyed when not created, a button counts once; the last destroy releases
// the strips, and the next drawn button loads them again.
TEST_F(Buttons, LastDestroyReleasesTheStrips) {
    const int32_t before = FXButtonStrips::count();
    const int decodedBefore = ToolkitTesting::DecodedStrips();
    auto* a =
        Place(new FXButton(shell, FXString(u"A"), nullptr, &target, 1, FRAME_RAISED), 0, 0, 40, 23);
    auto* b = new FXButton(shell, FXString(u"B"), nullptr, &target, 2, FRAME_RAISED);
    b->destroy();  // not created: no change
    EXPECT_EQ(FXButtonStrips::count(), before + 1);
    b->create();
    b->create();
    EXPECT_EQ(FXButtonStrips::count(), before + 2);
    ASSERT_NE(FXButtonStrips::get(&screen.app, false), nullptr);
    EXPECT_EQ(ToolkitTesting::DecodedStrips(), decodedBefore + 1);
    a->destroy();
    a->destroy();
    EXPECT_EQ(FXButtonStrips::count(), before + 1);
    EXPECT_EQ(ToolkitTesting::DecodedStrips(), decodedBefore + 1);
    delete b;
    EXPECT_EQ(FXButtonStrips::count(), before);
    // Released: asking again decodes anew.
    auto* c =
        Place(new FXButton(shell, FXString(u"C"), nullptr, &target, 3, FRAME_RAISED), 0, 0, 40, 23);
    ASSERT_NE(FXButtonStrips::get(&screen.app, false), nullptr);
    EXPECT_EQ(ToolkitTesting::DecodedStrips(), decodedBefore + 2);
    delete c;
    delete a;
}

// A button of the strip's own size shows the frame of its state: every pixel but the middle
// row (the stretched edge) is the strip's pixel of that frame, or the back colour where the
// strip is see-through.
TEST_F(Buttons, StripFramePerState) {
    const gr_testing::RgbaPicture push =
        gr_testing::ReadPng(std::string(CORVALEN_BUTTON_ART_DIR) + "/push_strip.png");
    const gr_testing::RgbaPicture tool =
        gr_testing::ReadPng(std::string(CORVALEN_BUTTON_ART_DIR) + "/tool_strip.png");
    ASSERT_EQ(push.width, 20);
    ASSERT_EQ(push.height, 115);
    ASSERT_EQ(tool.width, 20);
    ASSERT_EQ(tool.height, 138);
    const FXColor kBack = 0xFF336699;
    auto* normal =
        Place(new FXButton(shell, FXString(), nullptr, &target, 1, FRAME_RAISED), 0, 0, 20, 23);
    auto* toolButton =
        Place(new FXButton(shell, FXString(), nullptr, &target, 2, FRAME_RAISED | BUTTON_TOOLBAR),
              30, 0, 20, 23);
    for (FXButton* b : {normal, toolButton}) {
        b->setBackColor(kBack);
    }
    const struct {
        const char* name;
        FXButton* button;
        std::function<void()> setUp;
        const gr_testing::RgbaPicture* strip;
        int frame;
    } kCases[] = {
        {"normal", normal, [] {}, &push, 0},
        {"pressed", normal, [&] { normal->setState(STATE_DOWN); }, &push, 2},
        {"engaged", normal, [&] { normal->setState(STATE_ENGAGED); }, &push, 2},
        {"disabled", normal,
         [&] {
             normal->setState(STATE_UP);
             normal->disable();
         },
         &push, 3},
        {"focused", normal,
         [&] {
             normal->enable();
             screen.app.core()->setFocusWindow(shell);
             normal->setFocus();
             normal->handle(normal, FXSEL(SEL_FOCUS_IN, 0), nullptr);
         },
         &push, 4},
        {"tool pressed", toolButton, [&] { toolButton->setState(STATE_DOWN); }, &tool, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        bool usesTool = false;
        ASSERT_EQ(c.button->skinFrame(usesTool), c.frame);
        FXImage canvas(&screen.app, nullptr, 0, 20, 23);
        canvas.create();
        FXPaintDevice* dc = FXPaintDevice::beginDrawable(&canvas);
        c.button->draw(dc, FXRectangle{0, 0, 20, 23});
        int compared = 0;
        for (int y = 0; y < 23; ++y) {
            if (y == 11) {
                continue;
            }
            for (int x = 0; x < 20; ++x) {
                const uint8_t* p = c.strip->rgba.data() + ((c.frame * 23 + y) * 20 + x) * 4;
                const FXColor want = p[3] == 255 ? fxrgb(p[0], p[1], p[2]) : kBack;
                if (p[3] != 0 && p[3] != 255) {
                    continue;
                }
                // Opaque pixels pass the layer's blend, which may lose a level or two.
                EXPECT_TRUE(Near(dc->readPixel(x, y), want))
                    << x << "," << y << ": " << std::hex << dc->readPixel(x, y) << " " << want;
                ++compared;
            }
        }
        EXPECT_GT(compared, 400);
        FXPaintDevice::endAndDelete(dc);
    }
    // A tool button at rest has no frame: the back colour.
    toolButton->setState(STATE_UP);
    bool usesTool = false;
    EXPECT_EQ(toolButton->skinFrame(usesTool), -1);
    EXPECT_TRUE(usesTool);
}

// The box: shadow, border, highlight and base bands, the interior in the box colour (the base
// colour when maybe or disabled), and the mark in the text colour, or the shadow colour when
// maybe.
TEST_F(Buttons, CheckBoxDrawing) {
    auto* check = Place(new FXCheckButton(shell, FXString(u"Box"), &target, 8), 0, 0, 60, 20);
    check->setBackColor(0xFF101010);
    check->setShadowColor(0xFF202020);
    check->setBorderColor(0xFF303030);
    check->setHiliteColor(0xFF404040);
    check->setBaseColor(0xFF505050);
    check->setBoxColor(0xFF606060);
    check->setTextColor(FXResourceRef(FXColor{0xFF707070}));
    check->layout();
    const int x = check->iconX();
    const int y = check->iconY();
    const struct {
        uint8_t check;
        bool enabled;
        FXColor interior;
        FXColor mark;  // 0: no mark
    } kCases[] = {
        {CHECK_OFF, true, 0xFF606060, 0},
        {CHECK_ON, true, 0xFF606060, 0xFF707070},
        {CHECK_MAYBE, true, 0xFF505050, 0xFF202020},
        {CHECK_ON, false, 0xFF505050, 0xFF202020},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.check) + (c.enabled ? " enabled" : " disabled"));
        check->setCheck(c.check);
        if (c.enabled) {
            check->enable();
        } else {
            check->disable();
        }
        FXImage canvas(&screen.app, nullptr, 0, 60, 20);
        canvas.create();
        FXPaintDevice* dc = FXPaintDevice::beginDrawable(&canvas);
        check->drawDefault(dc, FXRectangle{0, 0, 60, 20});
        const auto at = [&](int px, int py) { return dc->readPixel(px, py) | 0xFF000000u; };
        EXPECT_EQ(at(x, y), 0xFF202020u);
        EXPECT_EQ(at(x + 1, y + 1), 0xFF303030u);
        EXPECT_EQ(at(x, y + 12), 0xFF404040u);
        EXPECT_EQ(at(x + 12, y + 6), 0xFF404040u);
        EXPECT_EQ(at(x + 11, y + 6), 0xFF505050u);
        EXPECT_EQ(at(x + 8, y + 9), c.interior);
        EXPECT_EQ(at(x + 3, y + 5), c.mark != 0 ? c.mark : c.interior);
        EXPECT_EQ(at(x + 9, y + 4), c.mark != 0 ? c.mark : c.interior);
        FXPaintDevice::endAndDelete(dc);
    }
}

// The frame looks of drawDefault: raised when up, sunken when pressed, the highlight colour for
// an engaged face, the dark outline of a default button; a link button underlines its caption
// while the pointer is inside; an autogray button whose target does not answer the update is
// disabled.
TEST_F(Buttons, FrameLooksLinkAndAutogray) {
    const FXColor kBack = 0xFF101010;
    const FXColor kHilite = 0xFF404040;
    const FXColor kShadow = 0xFF202020;
    const FXColor kBorder = 0xFF303030;
    const struct {
        const char* name;
        uint32_t options;
        uint8_t state;
        FXColor topLeft, bottomRight, inside;
    } kCases[] = {
        {"raised", FRAME_RAISED, STATE_UP, kHilite, kShadow, kBack},
        {"pressed", FRAME_RAISED, STATE_DOWN, kShadow, kHilite, kBack},
        {"engaged", FRAME_RAISED, STATE_ENGAGED, kShadow, kHilite, kHilite},
        {"no frame, engaged", 0, STATE_ENGAGED, kHilite, kHilite, kHilite},
        {"default", FRAME_RAISED | BUTTON_DEFAULT, STATE_UP, kBorder, kBorder, kBack},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* button =
            Place(new FXButton(shell, FXString(), nullptr, &target, 1, c.options), 0, 0, 20, 12);
        button->setBackColor(kBack);
        button->setHiliteColor(kHilite);
        button->setShadowColor(kShadow);
        button->setBorderColor(kBorder);
        button->setState(c.state);
        FXImage canvas(&screen.app, nullptr, 0, 20, 12);
        canvas.create();
        FXPaintDevice* dc = FXPaintDevice::beginDrawable(&canvas);
        button->drawDefault(dc, FXRectangle{0, 0, 20, 12});
        EXPECT_EQ(dc->readPixel(0, 0) | 0xFF000000u, c.topLeft);
        EXPECT_EQ(dc->readPixel(19, 11) | 0xFF000000u, c.bottomRight);
        EXPECT_EQ(dc->readPixel(8, 6) | 0xFF000000u, c.inside);
        FXPaintDevice::endAndDelete(dc);
        delete button;
    }
    auto* link = Place(new FXButton(shell, FXString(u"Site"), nullptr, &target, 2, BUTTON_LINK), 0,
                       0, 60, 20);
    EXPECT_EQ(link->getBackColor(), 0xFFFFFFFFu);
    FXEvent event;
    link->handle(link, FXSEL(SEL_ENTER, 0), &event);
    EXPECT_NE(link->getLabelState() & LABEL_HOVER_UNDERLINE, 0u);
    link->handle(link, FXSEL(SEL_LEAVE, 0), &event);
    EXPECT_EQ(link->getLabelState() & LABEL_HOVER_UNDERLINE, 0u);

    auto* gray = Place(
        new FXButton(shell, FXString(u"Gray"), nullptr, &target, 3, FRAME_RAISED | BUTTON_AUTOGRAY),
        0, 0, 60, 20);
    gray->setFlags(FLAG_UPDATE);
    EXPECT_EQ(gray->handle(&screen.app, FXSEL(SEL_UPDATE, 0), nullptr), 1);
    EXPECT_FALSE(gray->isEnabled());
    // The target answering the update keeps it as it is.
    gray->enable();
    target.takes = {SEL_UPDATE};
    EXPECT_EQ(gray->handle(&screen.app, FXSEL(SEL_UPDATE, 0), nullptr), 1);
    EXPECT_TRUE(gray->isEnabled());
    target.takes.clear();
}

}  // namespace CORVALEN_UNIT
}  // namespace
