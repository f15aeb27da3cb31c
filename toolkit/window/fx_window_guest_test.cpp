// A window tree on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-
// check): the windows are created, shown, laid out by the update pass and painted through the
// paint device on the guest's framebuffer, with the red ready mark in the top right corner, so
// that the host can compare a screendump with the same tree painted over the stand-in display
// (DISABLED_TreeOverTheStandIn writes that picture to CORVALEN_STAND_IN_PNG). The windows print
// their pointer crossings ("enter inner", "leave side"); Escape ends the program. Disabled, so
// that they run only where the script starts them; the guest's devices come from the
// environment as in toolkit/app/fx_app_guest_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/context/gr_context.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/window/fx_paint_device.h"

namespace {
namespace CORVALEN_UNIT {

// The target of one window: prints the crossings the window forwards; Escape stops the
// application.
class Printer : public FXObject {
public:
    Printer(FXApp* app, const char* name) : app(app), name(name) {}
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_ENTER || type == SEL_LEAVE) {
            std::printf("%s %s\n", type == SEL_ENTER ? "enter" : "leave", name);
        } else if (type == SEL_KEY_PRESS && static_cast<const FXEvent*>(argument)->code == 0xFF1B) {
            app->stop(0);
        } else if (type == SEL_TIMEOUT) {
            std::printf("no Escape came\n");
            app->stop(1);
        }
        std::fflush(stdout);
        return 1;
    }
    FXApp* app;
    const char* name;
};

// A window whose target prints its name.
class NamedWindow : public FXWindow {
public:
    NamedWindow(FXWindow* parent, const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
        : FXWindow(parent, 0, x, y, w, h), printer(parent->getApp(), name) {
        setTarget(&printer);
    }
    NamedWindow(FXApp* app, const char* name)
        : FXWindow(app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE),
          printer(app, name) {
        setTarget(&printer);
    }
    Printer printer;
};

// The tree on a 1024 x 768 screen: a side window on the left, and three windows nested in each
// other on the right, the screen's centre inside the innermost. Colours whose channels are 0 or
// 255 look the same at every depth.
void BuildAndPaint(FXApp& app, FXWindow* root) {
    auto* side = new NamedWindow(root, "side", 0, 0, 300, 768);
    auto* outer = new NamedWindow(root, "outer", 300, 0, 724, 768);
    auto* middle = new NamedWindow(outer, "middle", 20, 20, 684, 728);
    auto* inner = new NamedWindow(middle, "inner", 20, 20, 644, 688);
    const FXColor colors[] = {0xFFFF0000, 0xFF00FF00, 0xFFFF00FF, 0xFFFFFFFF};
    int i = 0;
    for (FXWindow* window : {static_cast<FXWindow*>(side), static_cast<FXWindow*>(outer),
                             static_cast<FXWindow*>(middle), static_cast<FXWindow*>(inner)}) {
        window->setBackColor(colors[i++]);
        window->create();
        window->show();
    }
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    // The exposes the windows' mapping left are painted first, so that none comes after the
    // ready mark.
    while (app.peekEvent()) {
        app.runOneEvent();
    }
    for (FXWindow* window : {root, static_cast<FXWindow*>(side), static_cast<FXWindow*>(outer),
                             static_cast<FXWindow*>(middle), static_cast<FXWindow*>(inner)}) {
        FXPaintDevice* dc = FXPaintDevice::beginWindow(window);
        dc->setForeground(window == root ? 0xFF000000 : window->getBackColor());
        dc->fillRectangle(0, 0, 1024, 768);
        FXPaintDevice::endAndDelete(dc);
    }
    // The ready mark.
    ToolkitTesting::ShowReadyMark();
}

TEST(FXWindowGuest, DISABLED_TreeOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);

    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    auto* screen = new NamedWindow(&app, "root");
    ToolkitTesting::StartOnRoot(app, screen);
    app.core()->setFocusWindow(screen);
    (void)app.addTimeout(240000, &screen->printer, 1);
    BuildAndPaint(app, screen);
    std::printf("tree ready %dx%d\n", screen->getWidth(), screen->getHeight());
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete screen;
}

TEST(FXWindowGuest, DISABLED_TreeOverTheStandIn) {
    const std::string png = ToolkitTesting::GuestEnv("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    BuildAndPaint(screen.app, screen.root);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(png));
}

}  // namespace CORVALEN_UNIT
}  // namespace
