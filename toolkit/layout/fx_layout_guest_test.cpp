// A dialog-shaped tree of packers, frames and separators on a real console, run by hand inside
// the Linux guest (scripts/guest-toolkit-check): laid out by the update pass and painted by the
// event loop on the guest's framebuffer, with the red ready mark in the top right corner. The
// host takes a screendump, types Tab twice (taking one after each) and compares them with the
// same dialog over the stand-in display, which DISABLED_DialogOverTheStandIn writes to
// CORVALEN_STAND_IN_PNG with the suffixes "", ".tab1" and ".tab2" before the extension.
// Escape ends the program. Disabled, so that they run only where the script starts them; the
// guest's devices come from the environment as in toolkit/app/fx_app_guest_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/context/gr_context.h"
#include "graphics/region/gr_region.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/paint/fx_dc.h"

namespace {
namespace CORVALEN_UNIT {

// A raised frame standing for a button: it takes the focus and shows it with the focus
// rectangle inside its border.
class FocusFrame : public FXFrame {
public:
    explicit FocusFrame(FXWindow* parent)
        : FXFrame(parent, FRAME_RAISED | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 120, 32) {}
    bool canFocus() const override { return true; }
    void setFocus() override {
        FXFrame::setFocus();
        update();
    }
    void killFocus() override {
        FXFrame::killFocus();
        update();
    }
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override {
        FXFrame::drawDefault(dc, rectangle);
        if (getParent()->getFocusChild() == this) {
            drawFocusRectangle(dc, 4, 4, getWidth() - 8, getHeight() - 8);
        }
    }
};

// The dialog's target: Escape stops the application, the time limit too.
class Stopper : public FXObject {
public:
    explicit Stopper(FXApp* app) : app(app) {}
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_KEY_PRESS && static_cast<const FXEvent*>(argument)->code == 0xFF1B) {
            app->stop(0);
        } else if (type == SEL_TIMEOUT) {
            std::printf("no Escape came\n");
            std::fflush(stdout);
            app->stop(1);
        }
        return 1;
    }
    FXApp* app;
};

// The dialog at (112, 84), 800 x 600 on the 1024 x 768 screen: a raised shell packer; at its
// bottom a row of three buttons and a groove separator above it; filling the rest a sunken
// packer holding a grooved, a ridged and a double-sunken frame side by side with a vertical
// line separator between the first two. Answers the shell.
FXPacker* BuildDialog(FXWindow* root) {
    auto* shell = new FXPacker(root, FRAME_RAISED, 112, 84, 800, 600, 8, 8, 8, 8, 6, 6);
    shell->setFlags(FLAG_SHELL);
    auto* row = new FXHorizontalFrame(shell, LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X | LAYOUT_RIGHT, 0,
                                      0, 0, 0, 4, 4, 4, 4, 10, 0);
    for (int i = 0; i < 3; ++i) {
        (void)new FocusFrame(row);
    }
    (void)new FXHorizontalSeparator(shell, SEPARATOR_GROOVE | LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X);
    auto* content = new FXPacker(shell, FRAME_SUNKEN | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 6,
                                 6, 6, 6, 6, 6);
    (void)new FXFrame(content, FRAME_GROOVE | LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y, 0, 0, 0, 0, 100,
                      100);
    (void)new FXVerticalSeparator(content, SEPARATOR_LINE | LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y);
    (void)new FXFrame(content, FRAME_RIDGE | LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y, 0, 0, 0, 0, 120,
                      120);
    (void)new FXFrame(content, FRAME_DOUBLE_SUNKEN | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    shell->create();
    for (FXWindow* window = shell; window != nullptr;) {
        window->show();
        if (window->getFirst() != nullptr) {
            window = window->getFirst();
            continue;
        }
        while (window != shell && window->getNext() == nullptr) {
            window = window->getParent();
        }
        window = window == shell ? nullptr : window->getNext();
    }
    return shell;
}

// Runs the update pass and the exposes until nothing is left, then draws the ready mark.
void SettleAndMark(FXApp& app) {
    ToolkitTesting::SettleOnConsole(app);
    ToolkitTesting::ShowReadyMark();
}

TEST(FXLayoutGuest, DISABLED_DialogOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);

    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    Stopper stopper(&app);
    FXWindow* screen = ToolkitTesting::StartOnNewRoot(app);
    FXPacker* shell = BuildDialog(screen);
    shell->setTarget(&stopper);
    app.core()->setFocusWindow(shell);
    (void)app.addTimeout(240000, &stopper, 1);
    SettleAndMark(app);
    std::printf("dialog ready %dx%d\n", screen->getWidth(), screen->getHeight());
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete screen;
}

// The same dialog over the stand-in display at 16 bits, with Tab typed twice on the recorded
// console; the focus goes to the first button, then to the second.
TEST(FXLayoutGuest, DISABLED_DialogOverTheStandIn) {
    const std::string png = ToolkitTesting::GuestEnv("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    const std::string stem = png.substr(0, png.size() - 4);
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    FXPacker* shell = BuildDialog(screen.root);
    screen.app.core()->setFocusWindow(shell);
    SettleAndMark(screen.app);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(png));
    FXWindow* row = shell->getFirst();
    for (int tab = 1; tab <= 2; ++tab) {
        ASSERT_TRUE(screen.display.console.Type({0x0F, 0x8F}));
        screen.RunQueued();
        SettleAndMark(screen.app);
        EXPECT_EQ(row->getFocusChild(), row->childAtIndex(tab - 1));
        ASSERT_TRUE(
            screen.display.framebuffer.WritePng(stem + ".tab" + std::to_string(tab) + ".png"));
    }
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
