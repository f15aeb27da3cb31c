// The combo button: the shared skins live while a combo button is created (counted on the
// change of the created state only), a body click sends the command, the drop-down part posts
// the menu, the kept state ignores clicks, and the arrow painted on the memory framebuffer equals
// ImageMagick's picture of its triangle, filled point by point by the graphics layer's rule.
#include "widgetlib/widgets/fxq_combo_button.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/window/fx_popup.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr uint32_t kSelector = 91;

class Target : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND && FXSELID(selector) == kSelector) {
            commands.push_back(reinterpret_cast<uintptr_t>(argument));
        }
        return 0;
    }
    std::vector<uintptr_t> commands;
};

FXEvent At(int32_t x, int32_t y) {
    FXEvent event;
    event.win_x = static_cast<int16_t>(x);
    event.win_y = static_cast<int16_t>(y);
    return event;
}

struct Fixture {
    Fixture() : screen(FramebufferMode::Standard(32, 200, 100)) {
        holder = screen.Child(0, 0, 200, 100);
        popup = new FXPopup(holder);
        button = new FXQComboButton(holder, u"", nullptr, popup, &target, kSelector);
        popup->create();
        button->create();
        button->position(10, 10, 60, 24);
        button->layout();
    }
    ~Fixture() {
        delete button;
        delete popup;
    }
    void press(int32_t x, int32_t y) {
        FXEvent event = At(x, y);
        button->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
    }
    void release(int32_t x, int32_t y) {
        FXEvent event = At(x, y);
        button->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    }
    AppOnScreen screen;
    Target target;
    FXWindow* holder = nullptr;
    FXPopup* popup = nullptr;
    FXQComboButton* button = nullptr;
};

TEST(FXQComboButton, ConstructionWidensThePaddingsForTheDropDownPart) {
    Fixture f;
    EXPECT_EQ(f.button->getPadLeft(), 3);
    EXPECT_EQ(f.button->getPadTop(), 3);
    EXPECT_EQ(f.button->getPadBottom(), 3);
    EXPECT_EQ(f.button->getPadRight(), 17);
    EXPECT_EQ(f.button->bodyWidth(), 60 - 15);
    EXPECT_EQ(f.button->getTarget(), &f.target);
    EXPECT_EQ(f.button->getSelector(), kSelector);
    EXPECT_NE(f.button->flags() & FLAG_BUFFERED, 0u);
    f.button->setPadding(4, 5, 6, 7);
    EXPECT_EQ(f.button->getPadLeft(), 5);
    EXPECT_EQ(f.button->getPadRight(), 20);
    EXPECT_EQ(f.button->getPadTop(), 7);
    EXPECT_EQ(f.button->getPadBottom(), 8);
}

TEST(FXQComboButton, TheSkinsLiveWhileAComboButtonIsCreated) {
    Fixture f;
    ASSERT_EQ(FXQComboButton::createdCount(), 1);
    FXImage* body = FXQComboButton::bodySkin();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(FXQComboButton::dropSkin(), nullptr);
    EXPECT_EQ(body->getWidth(), 24);
    EXPECT_EQ(body->getHeight(), 138);
    EXPECT_EQ(FXQComboButton::dropSkin()->getWidth(), 11);
    EXPECT_EQ(FXQComboButton::dropSkin()->getHeight(), 138);
    // A second create of a created button takes no second share.
    f.button->create();
    EXPECT_EQ(FXQComboButton::createdCount(), 1);
    auto* second = new FXQComboButton(f.holder, u"Two", nullptr, nullptr, nullptr, 0);
    // Destroying a button that was never created gives nothing back.
    second->destroy();
    EXPECT_EQ(FXQComboButton::createdCount(), 1);
    second->create();
    EXPECT_EQ(FXQComboButton::createdCount(), 2);
    EXPECT_EQ(FXQComboButton::bodySkin(), body);
    f.button->destroy();
    f.button->destroy();
    EXPECT_EQ(FXQComboButton::createdCount(), 1);
    EXPECT_NE(FXQComboButton::bodySkin(), nullptr);
    // The last one frees them; deleting a created button counts as destroying it.
    delete second;
    EXPECT_EQ(FXQComboButton::createdCount(), 0);
    EXPECT_EQ(FXQComboButton::bodySkin(), nullptr);
    EXPECT_EQ(FXQComboButton::dropSkin(), nullptr);
    f.button->create();
    EXPECT_EQ(FXQComboButton::createdCount(), 1);
    EXPECT_NE(FXQComboButton::bodySkin(), nullptr);
}

TEST(FXQComboButton, ABodyClickSendsTheCommandEvenWhenReleasedOutside) {
    Fixture f;
    f.press(10, 10);
    EXPECT_EQ(f.button->getState(), COMBOBUTTON_PRESSED);
    EXPECT_NE(f.button->flags() & FLAG_PRESSED, 0u);
    EXPECT_TRUE(f.button->grabbed());
    EXPECT_TRUE(f.target.commands.empty());
    // Released far outside the button.
    f.release(150, 80);
    EXPECT_EQ(f.target.commands, std::vector<uintptr_t>{1});
    EXPECT_EQ(f.button->getState(), COMBOBUTTON_NORMAL);
    EXPECT_EQ(f.button->flags() & FLAG_PRESSED, 0u);
    EXPECT_FALSE(f.button->grabbed());
}

TEST(FXQComboButton, APressInTheDropDownPartPostsTheMenuAndSendsNoCommand) {
    Fixture f;
    // The rightmost padding-right pixels: 43 ... 59 of 60.
    for (const int32_t x : {43, 50, 59}) {
        SCOPED_TRACE(x);
        f.press(x, 12);
        EXPECT_EQ(f.button->getState(), COMBOBUTTON_POSTED);
        EXPECT_TRUE(f.button->isPosted());
        f.release(x, 12);
        EXPECT_TRUE(f.target.commands.empty());
        // Pressing again takes the menu down.
        f.press(x, 12);
        EXPECT_FALSE(f.button->isPosted());
        EXPECT_EQ(f.button->getState(), COMBOBUTTON_NORMAL);
        f.release(x, 12);
        EXPECT_TRUE(f.target.commands.empty());
    }
    // The body's last pixel is still the body.
    f.press(42, 12);
    f.release(42, 12);
    EXPECT_EQ(f.target.commands.size(), 1u);
}

TEST(FXQComboButton, TheKeptStateIgnoresBodyClicksAndLetsThePointerGo) {
    Fixture f;
    f.button->setState(COMBOBUTTON_KEPT);
    f.press(10, 10);
    EXPECT_EQ(f.button->getState(), COMBOBUTTON_KEPT);
    f.release(10, 10);
    EXPECT_EQ(f.button->getState(), COMBOBUTTON_KEPT);
    EXPECT_TRUE(f.target.commands.empty());
    EXPECT_FALSE(f.button->grabbed());
    EXPECT_EQ(f.button->flags() & FLAG_PRESSED, 0u);
}

TEST(FXQComboButton, ADisabledButtonTakesNoBodyPressAndItsOwnCommandGoesToTheTarget) {
    Fixture f;
    f.button->disable();
    f.press(10, 10);
    EXPECT_EQ(f.button->getState(), COMBOBUTTON_NORMAL);
    EXPECT_FALSE(f.button->grabbed());
    f.button->enable();
    f.button->handle(&f.screen.app, FXSEL(SEL_COMMAND, 0), reinterpret_cast<void*>(7));
    EXPECT_EQ(f.target.commands, std::vector<uintptr_t>{7});
}

TEST(FXQComboButton, ThePressedAndPostedLooksDrawTheirSkinRows) {
    TestSupport::Sandbox files;
    Fixture f;
    GrSetCursor(nullptr);
    // The top edge of a skin row is its border colour (the rounded corner pixel excepted); the
    // flat look has none.
    const auto topEdge = [&](int32_t x) {
        f.screen.Settle();
        GrSetCursor(nullptr);
        EXPECT_TRUE(f.screen.display.framebuffer.WritePng(files.File("screen.png")));
        const gr_testing::RgbaPicture picture = gr_testing::ReadPng(files.File("screen.png"));
        const uint8_t* p = &picture.rgba[(static_cast<size_t>(10) * picture.width + 10 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> border{0, 60, 116};
    const uint32_t back = f.button->getBackColor();
    const std::vector<int> flat{static_cast<int>(back & 0xFF), static_cast<int>((back >> 8) & 0xFF),
                                static_cast<int>((back >> 16) & 0xFF)};
    // The skins are blended through their alpha by the device's rule, which takes an opaque
    // pixel to colour x 255 / 256: within a few steps of the border colour.
    const auto near = [](const std::vector<int>& seen, const std::vector<int>& want) {
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(seen[i], want[i], 3) << "channel " << i;
        }
    };
    EXPECT_EQ(topEdge(5), flat);
    EXPECT_EQ(topEdge(50), flat);
    f.button->setState(COMBOBUTTON_PRESSED);
    near(topEdge(5), border);
    near(topEdge(50), border);
    f.button->setState(COMBOBUTTON_POSTED);
    near(topEdge(5), border);
    near(topEdge(50), border);
    f.button->setState(COMBOBUTTON_KEPT);
    EXPECT_EQ(topEdge(5), flat);
}

TEST(FXQComboButton, TheArrowEqualsImageMagicksTriangle) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    Fixture f;
    GrSetCursor(nullptr);
    TestSupport::Sandbox files;
    constexpr int kX = 10;
    constexpr int kY = 10;
    constexpr int kW = 60;
    constexpr int kH = 24;
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        if (enabled) {
            f.button->enable();
        } else {
            f.button->disable();
        }
        f.screen.Settle();
        GrSetCursor(nullptr);
        ASSERT_TRUE(f.screen.display.framebuffer.WritePng(files.File("screen.png")));
        // x = body width + (padding right - 13) / 2, y = (height - 5) / 2.
        const int x = (kW - 15) + (17 - 13) / 2;
        const int y = (kH - 5) / 2;
        const uint32_t ink = enabled ? f.button->getTextColor() : f.button->getShadowColor();
        // The polygon's pixels by the graphics layer's fill rule (ImageMagick's own polygon also
        // takes the right edge and the bottom row, which the layer leaves out).
        const std::string polygon =
            gr_testing::FilledPoints({{x + 1, y}, {x + 10, y}, {x + 5, y + 5}});
        gr_testing::Convert("-size " + std::to_string(kW) + "x" + std::to_string(kH) + " xc:'" +
                            gr_testing::MagickColor(f.button->getBackColor()) +
                            "' +antialias -fill '" + gr_testing::MagickColor(ink) + "' -draw '" +
                            polygon + "' " + files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") + "' -crop " + std::to_string(kW) + "x" +
                            std::to_string(kH) + "+" + std::to_string(kX) + "+" +
                            std::to_string(kY) + " +repage -alpha off " + files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
