// Arrow buttons: a click, held repeats on the manual clock (first after the scroll delay, then at
// the scroll speed, none at release, none while the pointer is outside), a refused second
// press; and the plain look of every direction and justification, plain, pressed and disabled,
// on the memory framebuffer against the picture ImageMagick draws (the triangle filled point by
// point by the graphics layer's polygon rule), AE 0; a set state repainted, and the size setters
// of arrow buttons and their neighbours laying out only for a new value.
#include "toolkit/widgets/fx_arrow_button.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/shell_scene.h"

namespace {
namespace CORVALEN_UNIT {

class Target : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND) {
            commands.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)));
        }
        return 0;
    }
    std::vector<int32_t> commands;
};

class Arrows : public ::testing::Test, public ToolkitTesting::ShellScene {
protected:
    // The skinned look is the default at this depth; theme 2 chooses the plain look.
    explicit Arrows(std::vector<std::string> arguments = {})
        : ShellScene(32, std::move(arguments)) {
        shell->create();
        shell->show();
    }
    FXArrowButton* Make(uint32_t options) {
        auto* button = new FXArrowButton(shell, &target, 5, options);
        button->create();
        button->position(10, 10, 20, 16);
        button->show();
        return button;
    }
    int32_t Send(FXWindow* window, uint32_t type) {
        FXEvent event;
        event.win_x = 5;
        event.win_y = 5;
        return window->handle(&target, FXSEL(type, 0), &event);
    }

    Target target;
};

TEST_F(Arrows, ClickSendsOneCommand) {
    for (const uint32_t repeat : {0u, ARROW_REPEAT}) {
        SCOPED_TRACE(repeat);
        target.commands.clear();
        FXArrowButton* button = Make(ARROW_UP | FRAME_RAISED | repeat);
        EXPECT_EQ(Send(button, SEL_LEFT_BUTTON_PRESS), 1);
        EXPECT_TRUE(button->getState());
        EXPECT_TRUE(target.commands.empty());
        // A second press while pressed is refused.
        EXPECT_EQ(Send(button, SEL_LEFT_BUTTON_PRESS), 0);
        screen.AdvanceClock(screen.app.getScrollDelay() - 1);
        EXPECT_TRUE(target.commands.empty());
        EXPECT_EQ(Send(button, SEL_LEFT_BUTTON_RELEASE), 1);
        EXPECT_EQ(target.commands, std::vector<int32_t>{1});
        EXPECT_FALSE(button->getState());
        EXPECT_FALSE(button->repeating());
        // A release without a press sends nothing.
        EXPECT_EQ(Send(button, SEL_LEFT_BUTTON_RELEASE), 0);
        EXPECT_EQ(target.commands, std::vector<int32_t>{1});
        delete button;
    }
}

// Held: the first command after the scroll delay, then one per scroll-speed period; leaving
// the button stops the commands but not the timer, coming back resumes them; none at release.
TEST_F(Arrows, HeldButtonRepeatsOnTheClock) {
    const uint32_t delay = screen.app.getScrollDelay();
    const uint32_t speed = screen.app.getScrollSpeed();
    ASSERT_EQ(delay, 600u);
    ASSERT_EQ(speed, 80u);
    FXArrowButton* button = Make(ARROW_DOWN | FRAME_RAISED | ARROW_REPEAT);
    Send(button, SEL_LEFT_BUTTON_PRESS);
    screen.AdvanceClock(delay - 1);
    EXPECT_EQ(target.commands.size(), 0u);
    screen.AdvanceClock(1);
    EXPECT_EQ(target.commands.size(), 1u);
    for (size_t n = 2; n <= 4; ++n) {
        screen.AdvanceClock(speed - 1);
        EXPECT_EQ(target.commands.size(), n - 1);
        screen.AdvanceClock(1);
        EXPECT_EQ(target.commands.size(), n);
    }
    Send(button, SEL_LEAVE);
    EXPECT_FALSE(button->getState());
    screen.AdvanceClock(speed * 3);
    EXPECT_EQ(target.commands.size(), 4u) << "no commands while the pointer is outside";
    EXPECT_TRUE(button->repeating());
    Send(button, SEL_ENTER);
    EXPECT_TRUE(button->getState());
    screen.AdvanceClock(speed);
    EXPECT_EQ(target.commands.size(), 5u);
    Send(button, SEL_LEFT_BUTTON_RELEASE);
    EXPECT_EQ(target.commands.size(), 5u) << "no command at release after repeats";
    EXPECT_FALSE(button->repeating());
    screen.AdvanceClock(speed * 3);
    EXPECT_EQ(target.commands, std::vector<int32_t>(5, 1));
    // A release outside the button sends nothing either.
    target.commands.clear();
    Send(button, SEL_LEFT_BUTTON_PRESS);
    Send(button, SEL_LEAVE);
    Send(button, SEL_LEFT_BUTTON_RELEASE);
    EXPECT_TRUE(target.commands.empty());
    // A disabled button forgets its timer when it fires.
    Send(button, SEL_ENTER);
    Send(button, SEL_LEFT_BUTTON_PRESS);
    button->disable();
    screen.AdvanceClock(delay);
    EXPECT_FALSE(button->repeating());
    EXPECT_TRUE(target.commands.empty());
    delete button;
}

TEST_F(Arrows, SpaceKeyPressesAndReleases) {
    FXArrowButton* button = Make(ARROW_LEFT | FRAME_RAISED);
    FXEvent key;
    key.code = 0x41;
    EXPECT_EQ(button->handle(&target, FXSEL(SEL_KEY_PRESS, 0), &key), 0);
    key.code = 0x20;
    EXPECT_EQ(button->handle(&target, FXSEL(SEL_KEY_PRESS, 0), &key), 1);
    EXPECT_TRUE(button->getState());
    key.code = 0x7F80;
    EXPECT_EQ(button->handle(&target, FXSEL(SEL_KEY_RELEASE, 0), &key), 1);
    EXPECT_EQ(target.commands, std::vector<int32_t>{1});
    delete button;
}

class PlainArrows : public Arrows {
protected:
    PlainArrows() : Arrows({"-theme", "2"}) {}
};

// A pressed state set from the program shows on the screen without anything else asking for a
// repaint, and the released state brings back the very same pixels.
TEST_F(PlainArrows, SetStateRepaintsTheButton) {
    FXArrowButton* button = Make(ARROW_UP | FRAME_RAISED);
    screen.app.core()->refresh();
    screen.Settle();
    const std::vector<uint8_t> released = screen.display.framebuffer.VisibleBytes();
    button->setState(true);
    screen.Settle();
    EXPECT_TRUE(button->getState());
    EXPECT_NE(screen.display.framebuffer.VisibleBytes(), released) << "the press did not show";
    button->setState(false);
    screen.Settle();
    EXPECT_EQ(screen.display.framebuffer.VisibleBytes(), released);
    delete button;
}

std::string Fill(FXColor color, int x, int y, int w, int h) {
    return gr_testing::FilledRectangle(color, x, y, w, h);
}

// The plain look: a raised (back colour inside) or, pressed, sunken (hilite inside) one-pixel
// frame; the triangle of the direction sized to the inner box and placed by the justification.
TEST_F(PlainArrows, PlainLookAgainstTheDrawnPicture) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    const uint32_t directions[] = {ARROW_UP, ARROW_DOWN, ARROW_LEFT, ARROW_RIGHT, ARROW_NONE};
    const uint32_t justifications[] = {0, JUSTIFY_LEFT | JUSTIFY_TOP,
                                       JUSTIFY_RIGHT | JUSTIFY_BOTTOM};
    const int kW = 21;
    const int kH = 14;
    const int kPad = 2;
    for (int look = 0; look < 3; ++look) {  // plain, pressed, disabled
        SCOPED_TRACE(look);
        std::vector<FXArrowButton*> buttons;
        std::string picture =
            " -size 320x200 xc:'" + gr_testing::MagickColor(shell->getBackColor()) + "'";
        std::string triangles;
        int index = 0;
        for (const uint32_t direction : directions) {
            for (const uint32_t justify : justifications) {
                auto* button =
                    new FXArrowButton(shell, &target, 5, direction | justify | FRAME_RAISED, 0, 0,
                                      0, 0, kPad, kPad + 1, kPad, kPad);
                button->create();
                const int x = 10 + (index % 5) * 30;
                const int y = 10 + (index / 5) * 24;
                button->position(x, y, kW + index % 2, kH + index % 3);
                button->show();
                if (look == 1) {
                    button->setState(true);
                } else if (look == 2) {
                    button->disable();
                }
                buttons.push_back(button);
                const int w = button->getWidth();
                const int h = button->getHeight();
                const bool pressed = look == 1;
                picture +=
                    Fill(pressed ? button->getHiliteColor() : button->getBackColor(), x, y, w, h);
                const FXColor shadow = button->getShadowColor();
                const FXColor hilite = button->getHiliteColor();
                if (pressed) {
                    picture += Fill(shadow, x, y, w, 1) + Fill(shadow, x, y, 1, h) +
                               Fill(hilite, x, y + h - 1, w, 1) + Fill(hilite, x + w - 1, y, 1, h);
                } else {
                    picture += Fill(shadow, x, y + h - 1, w, 1) + Fill(shadow, x + w - 1, y, 1, h) +
                               Fill(hilite, x, y, w, 1) + Fill(hilite, x, y, 1, h);
                }
                // The triangle's box, from the inner width and height.
                const int ww = w - 2 * kPad - 1 - 2;
                const int hh = h - 2 * kPad - 2;
                const bool vertical = direction == ARROW_UP || direction == ARROW_DOWN;
                const int aw =
                    vertical ? std::min(ww | 1, 2 * hh - 1) : std::min(hh | 1, 2 * ww - 1) / 2;
                const int ah = vertical ? aw / 2 : std::min(hh | 1, 2 * ww - 1);
                int64_t ax = (justify & JUSTIFY_LEFT) != 0    ? kPad + 1
                             : (justify & JUSTIFY_RIGHT) != 0 ? w - aw - kPad - 1 - 1
                                                              : (w - aw) / 2;
                int64_t ay = (justify & JUSTIFY_TOP) != 0      ? kPad + 1
                             : (justify & JUSTIFY_BOTTOM) != 0 ? h - ah - kPad - 1
                                                               : (h - ah) / 2;
                ax += x + (pressed ? 1 : 0);
                ay += y + (pressed ? 1 : 0);
                std::vector<gr_testing::FillCorner> corners;
                if (direction == ARROW_UP) {
                    corners = {{ax + aw / 2, ay - 1}, {ax, ay + ah}, {ax + aw, ay + ah}};
                } else if (direction == ARROW_DOWN) {
                    corners = {{ax + 1, ay}, {ax + aw - 1, ay}, {ax + aw / 2, ay + ah}};
                } else if (direction == ARROW_LEFT) {
                    corners = {{ax + aw, ay}, {ax + aw, ay + ah - 1}, {ax, ay + ah / 2}};
                } else if (direction == ARROW_RIGHT) {
                    corners = {{ax, ay}, {ax, ay + ah - 1}, {ax + aw, ay + ah / 2}};
                }
                if (!corners.empty()) {
                    const FXColor colour = look == 2 ? shadow : button->getArrowColor();
                    triangles += " -fill '" + gr_testing::MagickColor(colour) + "' -draw '" +
                                 gr_testing::FilledPoints(corners) + "'";
                }
                ++index;
            }
        }
        screen.app.core()->refresh();
        screen.Settle();
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
        gr_testing::Convert(picture + " +antialias" + triangles + " " + files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") + "' -alpha off " +
                            files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
        for (FXArrowButton* button : buttons) {
            delete button;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The largest difference of any channel between two pictures, in 8-bit levels.
int MaxLevelDifference(const std::string& a, const std::string& b) {
    std::string output;
    TestSupport::Shell("convert '" + a + "' '" + b +
                           "' -compose difference -composite -channel RGB -separate "
                           "-evaluate-sequence max -format '%[fx:round(maxima*255)]' info: 2>&1",
                       &output);
    try {
        return std::stoi(output);
    } catch (...) {
        ADD_FAILURE() << "convert printed " << output;
        return 256;
    }
}

// The skinned look at the skin's own size: the state's background frame flattened on the back
// colour with the glyph frame centred on it, for every kind of button and every state.
TEST_F(Arrows, SkinnedLookIsTheBackgroundWithTheGlyphCentred) {
    CORVALEN_REQUIRE_TOOL("convert");
    ASSERT_EQ(fxpaintentry(), FXPaintEntry::kDraw);
    TestSupport::Sandbox files;
    for (int slot = 0; slot < kArrowButtonArtCount; ++slot) {
        std::ofstream(files.File("art" + std::to_string(slot) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(fxArrowButtonArt[slot].data),
                   static_cast<std::streamsize>(fxArrowButtonArt[slot].size));
    }
    const struct {
        uint32_t options;
        int background, glyph, glyphFrame;  // glyph frame of state 0
        int w, h, gw, gh;
    } kCases[] = {
        {ARROW_DOWN, 0, 1, 0, 15, 16, 7, 6},
        {ARROW_UP, 2, 3, 0, 15, 16, 7, 6},
        {ARROW_LEFT, 4, 5, 0, 15, 16, 6, 7},
        {ARROW_RIGHT, 6, 7, 0, 15, 16, 6, 7},
        {ARROW_NONE, 6, 7, 0, 15, 16, 6, 7},
        {ARROW_UP | ARROW_DOWN, 6, 7, 0, 15, 16, 6, 7},
        {ARROW_LEFT | ARROW_TOOLBAR, 8, 10, 8, 14, 26, 10, 10},
        {ARROW_RIGHT | ARROW_TOOLBAR, 9, 10, 12, 14, 26, 10, 10},
        {ARROW_UP | ARROW_TOOLBAR, 0, 10, 0, 15, 16, 10, 10},
    };
    EXPECT_EQ(FXArrowButton::instances(), 0);
    for (const auto& c : kCases) {
        for (int state = 0; state < 4; ++state) {
            SCOPED_TRACE(testing::Message()
                         << "options " << std::hex << c.options << " state " << state);
            FXArrowButton* button = Make(c.options | FRAME_RAISED);
            EXPECT_EQ(FXArrowButton::instances(), 1);
            button->position(40, 30, c.w, c.h);
            screen.Settle();
            if (state == 2) {
                button->setState(true);
            } else if (state == 3) {
                button->disable();
            }
            // Entering and leaving repaint the button by themselves, for the hover look.
            screen.PointerTo(state == 1 ? 45 : 300, state == 1 ? 35 : 190);
            screen.Settle();
            ASSERT_EQ(button->underCursor(), state == 1);
            ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
            gr_testing::Convert("'" + files.File("screen.png") + "' -alpha off -crop " +
                                std::to_string(c.w) + "x" + std::to_string(c.h) +
                                "+40+30 +repage " + files.File("shown.png"));
            const int frame = c.glyphFrame + state;
            gr_testing::Convert(
                "'" + files.File("art" + std::to_string(c.background) + ".png") + "' -crop " +
                std::to_string(c.w) + "x" + std::to_string(c.h) + "+0+" +
                std::to_string(state * c.h) + " +repage -background '" +
                gr_testing::MagickColor(button->getBackColor()) + "' -flatten '(' '" +
                files.File("art" + std::to_string(c.glyph) + ".png") + "' -crop " +
                std::to_string(c.gw) + "x" + std::to_string(c.gh) + "+0+" +
                std::to_string(frame * c.gh) + " +repage ')' -geometry +" +
                std::to_string((c.w - c.gw) / 2) + "+" + std::to_string((c.h - c.gh) / 2) +
                " -composite -alpha off " + files.File("expected.png"));
            // The skin painter lays the background over the back colour and then blends that
            // over the button, and the device's blend gives an opaque pixel colour x 255 / 256
            // each time: two levels at most.
            EXPECT_LE(MaxLevelDifference(files.File("shown.png"), files.File("expected.png")), 2);
            delete button;
            // The last button gone, the shared images go with it.
            EXPECT_EQ(FXArrowButton::instances(), 0);
            for (int slot = 0; slot < FXArrowButton::kSharedImageCount; ++slot) {
                EXPECT_EQ(FXArrowButton::sharedImage(slot), nullptr) << slot;
            }
        }
    }
}

// The images are made once and shared: a second button of the same kind reuses them.
TEST_F(Arrows, SkinImagesAreSharedWhileButtonsLive) {
    FXArrowButton* first = Make(ARROW_DOWN | FRAME_RAISED);
    FXArrowButton* second = Make(ARROW_DOWN | FRAME_RAISED);
    second->position(40, 10, 15, 16);
    screen.app.core()->refresh();
    screen.Settle();
    FXImage* background = FXArrowButton::sharedImage(0);
    ASSERT_NE(background, nullptr);
    ASSERT_NE(FXArrowButton::sharedImage(1), nullptr);
    EXPECT_EQ(FXArrowButton::sharedImage(2), nullptr) << "only the slots painted are filled";
    EXPECT_EQ(FXArrowButton::instances(), 2);
    delete first;
    EXPECT_EQ(FXArrowButton::sharedImage(0), background);
    screen.app.core()->refresh();
    screen.Settle();
    EXPECT_EQ(FXArrowButton::sharedImage(0), background);
    delete second;
    EXPECT_EQ(FXArrowButton::sharedImage(0), nullptr);
    EXPECT_EQ(FXArrowButton::instances(), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The default size: the arrow size, paddings and border; the skinned look is 13 wide.
TEST_F(Arrows, DefaultSizeOfTheSkinnedLook) {
    auto* button =
        new FXArrowButton(shell, &target, 5, ARROW_UP | FRAME_RAISED, 0, 0, 0, 0, 2, 3, 1, 4);
    EXPECT_EQ(button->getDefaultWidth(), 13);
    EXPECT_EQ(button->getDefaultHeight(), 7 + 1 + 4 + 2);
    button->setArrowSize(11);
    EXPECT_EQ(button->getDefaultWidth(), 13);
    EXPECT_EQ(button->getDefaultHeight(), 11 + 1 + 4 + 2);
    delete button;
}

TEST_F(PlainArrows, DefaultSizeOfThePlainLook) {
    auto* button =
        new FXArrowButton(shell, &target, 5, ARROW_UP | FRAME_RAISED, 0, 0, 0, 0, 2, 3, 1, 4);
    EXPECT_EQ(button->getDefaultWidth(), 7 + 2 + 3 + 2);
    EXPECT_EQ(button->getDefaultHeight(), 7 + 1 + 4 + 2);
    delete button;
}

// The size setters of the arrow button and its neighbours: a new value changes the default size
// and marks the widget and its parent for layout; the value the widget has already changes
// nothing, so that a caller repeating it costs no layout.
TEST_F(Arrows, SizeSettersLayOutOnlyForANewValue) {
    const struct {
        const char* name;
        FXWindow* (*make)(FXComposite*);
        void (*set)(FXWindow*, int32_t);
        int32_t start, next;
    } kCases[] = {
        {"arrow size", [](FXComposite* p) -> FXWindow* { return new FXArrowButton(p); },
         [](FXWindow* w, int32_t v) { static_cast<FXArrowButton*>(w)->setArrowSize(v); }, 9, 13},
        {"bar size",
         [](FXComposite* p) -> FXWindow* { return new FXProgressBar(p, nullptr, 0, FRAME_SUNKEN); },
         [](FXWindow* w, int32_t v) { static_cast<FXProgressBar*>(w)->setBarSize(v); }, 5, 12},
        {"visible rows",
         [](FXComposite* p) -> FXWindow* {
             auto* list = new FXList(p, 3);
             for (int i = 0; i < 20; ++i) {
                 list->appendItem(FXString(u"row"));
             }
             return list;
         },
         [](FXWindow* w, int32_t v) { static_cast<FXList*>(w)->setNumVisible(v); }, 3, 6},
        {"columns", [](FXComposite* p) -> FXWindow* { return new FXTextField(p, 8); },
         [](FXWindow* w, int32_t v) { static_cast<FXTextField*>(w)->setNumColumns(v); }, 8, 12},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FXWindow* widget = c.make(shell);
        widget->create();
        c.set(widget, c.start);
        const auto laidOut = [&] {
            widget->clearFlags(FLAG_DIRTY);
            shell->clearFlags(FLAG_DIRTY);
        };
        laidOut();
        const int32_t w = widget->getDefaultWidth();
        const int32_t h = widget->getDefaultHeight();
        c.set(widget, c.start);
        EXPECT_EQ(widget->flags() & FLAG_DIRTY, 0u) << "the same value asked for a layout";
        EXPECT_EQ(shell->flags() & FLAG_DIRTY, 0u);
        EXPECT_EQ(widget->getDefaultWidth(), w);
        EXPECT_EQ(widget->getDefaultHeight(), h);
        c.set(widget, c.next);
        EXPECT_NE(widget->flags() & FLAG_DIRTY, 0u) << "a new value asked for no layout";
        EXPECT_NE(shell->flags() & FLAG_DIRTY, 0u);
        EXPECT_NE(std::pair(widget->getDefaultWidth(), widget->getDefaultHeight()),
                  std::pair(w, h));
        delete widget;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
