// A confirmation box on a real console, run by hand inside the Linux guest
// (scripts/guest-app-check): Yes and No, at the screen's centre over the root MDI client. A
// second after its modal run begins the red ready mark shows in the top right corner (and again
// every half second); the host then types Alt+N, and the program prints the box's answer
// ("box result 8" for No). Disabled, so that it runs only where the script starts it.
#include <gtest/gtest.h>

#include <cstdio>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/widgets/testing/guest_scene.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

// Shows the ready mark once the box's loop has run a second, and again every half second: the
// box's own painting may cover it before the host has looked.
class ReadyMark : public FXObject {
public:
    explicit ReadyMark(FXApp* app) : app(app) {}
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) != SEL_TIMEOUT) {
            return 0;
        }
        ToolkitTesting::ShowReadyMark();
        if (!shown) {
            shown = true;
            std::printf("box ready\n");
            std::fflush(stdout);
        }
        (void)app->addTimeout(500, this, 1);
        return 1;
    }

private:
    FXApp* app;
    bool shown = false;
};

TEST(FXQMessageBoxGuest, DISABLED_ConfirmationOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    WidgetlibTesting::TestApp app;
    auto* screen =
        new FXWindow(&app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    ToolkitTesting::StartOnRoot(app, screen);
    {
        MdiTesting::ScopedRootMdiClient desktop(screen, 1024, 768);
        ReadyMark mark(&app);
        (void)app.addTimeout(1000, &mark, 1);
        FXQMessageBox::Request request;
        request.options = FXQMessageBox::KIND_CONFIRMATION;
        request.text = FXString(u"Do you want to go on?");
        request.buttons = FXQMessageBox::BUTTON_YES | FXQMessageBox::BUTTON_NO;
        const int32_t result = FXQMessageBox::showNow(request);
        std::printf("box result %d\n", result);
        std::fflush(stdout);
    }
    delete screen;
}

}  // namespace CORVALEN_UNIT
}  // namespace
