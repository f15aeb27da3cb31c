// A scroll bar and a slider on a real console, run by hand inside the Linux guest
// (scripts/guest-toolkit-check), on a black screen with the red ready mark in the top right
// corner. A horizontal bar (range 40, page 10, line 1) lies with its forward arrow under the
// pointer, which starts at the screen's centre. The host holds the mouse button twice for two
// seconds with the monitor's mouse_button: the program prints every position the bar reports
// with the milliseconds since the first ("bar changed 3 at 680"), whether a repeat timer was
// left when the bar reached its end ("bar end timer 0") and each command ("bar command 19").
// After the second command the bar gives way to a slider over the whole 32-bit range whose head
// (at its low end) is under the pointer; the host presses, moves the pointer far to the right
// with mouse_move and releases, and the program prints the slider's command ("slider command
// 2147483647 high 2147483647") and ends. Disabled, so that it runs only where the script starts
// it; the guest's devices come from the environment as in toolkit/app/fx_app_guest_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>

#include "graphics/context/gr_context.h"
#include "graphics/region/gr_region.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/layout/fx_slider.h"
#include "toolkit/window/fx_paint_device.h"

namespace {
namespace CORVALEN_UNIT {

// Prints what the bar and the slider report; the second bar command brings the slider up.
class Reporter : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        const auto value = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
        if (sender == bar && type == SEL_CHANGED) {
            const auto now = std::chrono::steady_clock::now();
            if (changes++ == 0) {
                first = now;
            }
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - first).count();
            std::printf("bar changed %d at %lld\n", value, static_cast<long long>(ms));
            if (value == bar->getRange() - bar->getPage()) {
                std::printf("bar end timer %d\n", bar->timerPending() ? 1 : 0);
            }
        } else if (sender == bar && type == SEL_COMMAND) {
            std::printf("bar command %d\n", value);
            if (++commands == 2) {
                bar->hide();
                slider->show();
                slider->raise();
            }
        } else if (sender == slider && type == SEL_COMMAND) {
            std::printf("slider command %d high %d\n", value, slider->high);
            slider->getApp()->stop(0);
        } else if (type == SEL_TIMEOUT) {
            std::printf("the checks did not end\n");
            app->stop(1);
        } else {
            // The raw mouse messages offered first are left to the widgets.
            return 0;
        }
        std::fflush(stdout);
        return 1;
    }

    FXApp* app = nullptr;
    FXScrollbar* bar = nullptr;
    FXSlider* slider = nullptr;
    int changes = 0;
    int commands = 0;
    std::chrono::steady_clock::time_point first;
};

TEST(FXScrollGuest, DISABLED_ScrollingOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    FXWindow* root = ToolkitTesting::StartOnNewRoot(app);
    app.core()->setFocusWindow(root);

    Reporter reporter;
    reporter.app = &app;
    // The forward arrow (504 to 519) under the pointer at (512, 384).
    auto* bar = new FXScrollbar(root, &reporter, 1, SCROLLBAR_HORIZONTAL);
    bar->create();
    bar->position(280, 376, 240, 16);
    bar->setRange(40);
    bar->setPage(10);
    bar->setLine(1);
    bar->layout();
    bar->show();
    // The head at the low end: 507 to 517, around the pointer.
    auto* slider = new FXSlider(root, &reporter, 2);
    slider->create();
    slider->position(505, 369, 300, 30);
    slider->setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    slider->setValue(std::numeric_limits<int32_t>::min());
    slider->layout();
    slider->hide();
    reporter.bar = bar;
    reporter.slider = slider;
    (void)app.addTimeout(240000, &reporter, 1);

    FXPaintDevice* dc = FXPaintDevice::beginWindow(root);
    dc->setForeground(0xFF000000);
    dc->fillRectangle(0, 0, 1024, 768);
    FXPaintDevice::endAndDelete(dc);
    ToolkitTesting::SettleOnConsole(app);
    ToolkitTesting::ShowReadyMark();
    std::printf("scroll ready delay %u speed %u\n", app.getScrollDelay(), app.getScrollSpeed());
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete bar;
    delete slider;
    delete root;
}

}  // namespace CORVALEN_UNIT
}  // namespace
