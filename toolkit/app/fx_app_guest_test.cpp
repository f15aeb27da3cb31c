// The application on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-
// check): the toolkit opens the display on the guest's framebuffer, console and kernel mouse,
// prints "toolkit ready" and paints a red mark in the screen's top right corner (the guest's
// output reaches the host only at the end, so the host watches the screen for it), then prints
// every button press with its click count and every key press with its text:
//   press button=1 count=2
//   key code=0x0061 text=61
// (text: the code units in hexadecimal, joined by commas, or "-"). Escape ends it with a fatal
// error, after which the console must be back in the mode it had. Disabled, so that it runs only
// where the script starts it, told by the environment:
//   CORVALEN_GUEST_FB    the framebuffer device (/dev/fb0), linked as dev/fb0 under the path root
//   CORVALEN_GUEST_TTY   the console (/dev/tty0), linked as dev/tty0
//   CORVALEN_GUEST_MICE  the kernel's mouse (/dev/input/mice), linked where udev makes it
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/context/gr_context.h"
#include "graphics/region/gr_region.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/core/fx_error.h"

namespace {
namespace CORVALEN_UNIT {

// The screen's target: prints the presses and keys the window forwards; Escape is the end.
class Printer : public FXObject {
public:
    explicit Printer(FXApp* app) : app(app) {}
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        const auto* event = static_cast<const FXEvent*>(argument);
        if (type == SEL_LEFT_BUTTON_PRESS || type == SEL_MIDDLE_BUTTON_PRESS ||
            type == SEL_RIGHT_BUTTON_PRESS) {
            std::printf("press button=%u count=%d\n", event->code, event->click_count);
        } else if (type == SEL_KEY_PRESS) {
            std::string text;
            for (int32_t i = 0; i < event->text.length(); ++i) {
                char unit[16];
                std::snprintf(unit, sizeof unit, "%s%X", i == 0 ? "" : ",",
                              static_cast<unsigned>(event->text[i]));
                text += unit;
            }
            std::printf("key code=0x%04X text=%s\n", event->code,
                        text.empty() ? "-" : text.c_str());
            if (event->code == 0xFF1B) {
                std::fflush(stdout);
                fxerror("FXGuest::run: Escape ends the check.\n");
            }
        } else if (type == SEL_TIMEOUT) {
            std::printf("no Escape came\n");
            app->stop(1);
        }
        std::fflush(stdout);
        return 1;
    }
    FXApp* app;
};

TEST(FXAppGuest, DISABLED_ToolkitOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);

    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    auto* screen =
        new FXWindow(&app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    Printer printer(&app);
    screen->setTarget(&printer);
    ToolkitTesting::StartOnRoot(app, screen);
    app.core()->setFocusWindow(screen);
    (void)app.addTimeout(240000, &printer, 1);
    while (app.peekEvent()) {
        app.runOneEvent();
    }
    // The first exposes paint the window in its colour; the ready mark comes after them, so
    // nothing covers it.
    GrContext* context = GrScreenContext();
    ASSERT_NE(context, nullptr);
    context->setForeground(0x0000FF);
    context->fillRegion(GrRegion(GrRect{screen->getWidth() - 24, 0, screen->getWidth(), 16}));
    // The console's keyboard mode while the program runs, for the host to compare with the one
    // before and the one after the fatal error.
    std::fflush(stdout);
    (void)!std::system("echo \"kbd_mode during: $(kbd_mode -C /dev/tty1)\"");
    std::printf("toolkit ready %ux%u\n", static_cast<unsigned>(screen->getWidth()),
                static_cast<unsigned>(screen->getHeight()));
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete screen;
}

}  // namespace CORVALEN_UNIT
}  // namespace
