// A spinner and a radio group on a real console, run by hand inside the Linux guest
// (scripts/guest-toolkit-check): a spinner (0 to 999, at 0) above a group box of three radio
// buttons, the first checked, on a black screen with the red ready mark in the top right corner
// and no pointer drawn. The host moves the pointer onto the spinner's up arrow, holds the mouse
// button for two seconds and lets go, then moves onto the second radio button and clicks. The
// program prints when the arrow went down and up and every value the spinner reports with the
// milliseconds since the arrow went down ("spin changed 3 at 760"), whether a repeat timer was
// left at the release, each radio button's command ("radio 12 command 1") and, after the click,
// the three check states ("radio states 0 1 0"); it ends three seconds later. Screendumps are
// taken after the hold and after the click. DISABLED_SpinnerRadioOverTheStandIn builds the same
// scene on the host (scripted mouse, manual clock): it writes the pointer's two paths as monitor
// commands to CORVALEN_STAND_IN_PNG's ".moves", and, given CORVALEN_SPIN_STEPS (the steps the
// guest took), holds the arrow on the manual clock for exactly that many steps and writes the
// two states with the suffixes ".held" and ".radio".
// Disabled, so that they run only where the script starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/region/gr_region.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/widgets/fx_arrow_button.h"
#include "toolkit/widgets/fx_group_box.h"
#include "toolkit/widgets/fx_radio_button.h"
#include "toolkit/widgets/fx_spinner.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

constexpr uint32_t kSpinnerId = 100;
constexpr uint32_t kFirstRadioId = 11;
constexpr uint32_t kWatchId = 1;
constexpr uint32_t kEndId = 2;
constexpr uint32_t kGiveUpId = 3;
// How often the arrow's state is looked at, to know when the button went down and up.
constexpr uint32_t kWatchMs = 5;

struct Scene {
    FXShell* shell = nullptr;
    FXSpinner* spinner = nullptr;
    FXGroupBox* box = nullptr;
    FXRadioButton* radios[3] = {};
};

// A black shell over the screen below the ready mark's rows; the spinner at (400, 300) of the
// shell, the group box below it. The cursor does not blink, so pictures are steady.
void Build(FXApp* app, FXObject* target, Scene& scene) {
    app->setBlinkSpeed(100000000);
    scene.shell = ToolkitTesting::NewSceneShell(app);
    scene.spinner = new FXSpinner(scene.shell, 5, target, kSpinnerId);
    scene.spinner->setRange(0, 999);
    scene.spinner->setValue(0);
    scene.box = new FXGroupBox(scene.shell, FXString(u"Copy"), FRAME_GROOVE);
    const char16_t* labels[] = {u"Whole disk", u"Used sectors", u"Nothing"};
    for (uint32_t i = 0; i < 3; ++i) {
        scene.radios[i] =
            new FXRadioButton(scene.box, FXString(labels[i]), target, kFirstRadioId + i);
    }
    scene.radios[0]->setCheck(1);
    scene.shell->create();
    scene.shell->show();
    scene.spinner->position(400, 300, 100, 24);
    scene.box->show();
    scene.box->position(400, 340, 200, 100);
    app->core()->setFocusWindow(scene.shell);
}

// The two targets on the screen: the up arrow's centre, then the second radio button's
// indicator.
std::pair<int32_t, int32_t> ArrowTarget(const Scene& scene) {
    FXArrowButton* up = scene.spinner->getUpButton();
    return {scene.shell->getX() + scene.spinner->getX() + up->getX() + up->getWidth() / 2,
            scene.shell->getY() + scene.spinner->getY() + up->getY() + up->getHeight() / 2};
}
std::pair<int32_t, int32_t> RadioTarget(const Scene& scene) {
    FXRadioButton* radio = scene.radios[1];
    return {scene.shell->getX() + scene.box->getX() + radio->getX() + 8,
            scene.shell->getY() + scene.box->getY() + radio->getY() + radio->getHeight() / 2};
}

// Prints what the spinner and the radio buttons report, and when the up arrow went down and up.
class Reporter : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        const uint32_t id = FXSELID(selector);
        const auto value = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
        if (type == SEL_TIMEOUT && id == kWatchId) {
            watch();
            (void)app->addTimeout(kWatchMs, this, kWatchId);
            return 1;
        }
        if (type == SEL_TIMEOUT && id == kEndId) {
            app->stop(0);
            return 1;
        }
        if (type == SEL_TIMEOUT && id == kGiveUpId) {
            std::printf("the checks did not end\n");
            std::fflush(stdout);
            app->stop(1);
            return 1;
        }
        if (sender == scene->spinner && type == SEL_COMMAND) {
            std::printf("spin changed %d at %lld\n", value, since());
        } else if (type == SEL_COMMAND && kFirstRadioId <= id && id < kFirstRadioId + 3) {
            std::printf("radio %u command %d\n", id, value);
            if (value == 1) {
                std::printf("radio states %d %d %d\n", scene->radios[0]->getCheck(),
                            scene->radios[1]->getCheck(), scene->radios[2]->getCheck());
                (void)app->addTimeout(3000, this, kEndId);
            }
        } else {
            return 0;
        }
        std::fflush(stdout);
        return 1;
    }

    void watch() {
        FXArrowButton* up = scene->spinner->getUpButton();
        const bool down = up->getState();
        if (down && !down_) {
            pressed_ = std::chrono::steady_clock::now();
            std::printf("spin pressed\n");
            std::fflush(stdout);
        } else if (!down && down_) {
            std::printf("spin released at %lld repeating %d\n", since(), up->repeating() ? 1 : 0);
            std::fflush(stdout);
        }
        down_ = down;
    }

    long long since() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - pressed_)
            .count();
    }

    FXApp* app = nullptr;
    Scene* scene = nullptr;

private:
    bool down_ = false;
    std::chrono::steady_clock::time_point pressed_ = std::chrono::steady_clock::now();
};

TEST(FXSpinnerGuest, DISABLED_SpinnerRadioOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    FXWindow* root = ToolkitTesting::StartOnNewRoot(app);
    Reporter reporter;
    reporter.app = &app;
    ToolkitTesting::PaintBlack(root);
    Scene scene;
    reporter.scene = &scene;
    Build(&app, &reporter, scene);
    (void)app.addTimeout(240000, &reporter, kGiveUpId);
    (void)app.addTimeout(kWatchMs, &reporter, kWatchId);
    ToolkitTesting::ShowSceneReady(app, scene.shell);
    std::printf("spin ready delay %u speed %u\n", app.getScrollDelay(), app.getScrollSpeed());
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete scene.shell;
    delete root;
}

TEST(FXSpinnerGuest, DISABLED_SpinnerRadioOverTheStandIn) {
    ToolkitTesting::GuestStandIn stand;
    ASSERT_FALSE(stand.png.empty());
    ToolkitTesting::AppOnScreen& screen = stand.screen;
    ASSERT_TRUE(screen.display.console.ready());
    Reporter reporter;
    reporter.app = &screen.app;
    Scene scene;
    reporter.scene = &scene;
    Build(&screen.app, &reporter, scene);
    screen.Settle();
    GrSetCursor(nullptr);
    int32_t x = 512;
    int32_t y = 384;
    const auto onto = ArrowTarget(scene);
    const auto path = ToolkitTesting::GuestStepsTo(x, y, onto);
    const auto radio = RadioTarget(scene);
    const auto second = ToolkitTesting::GuestStepsTo(x, y, radio);
    ASSERT_TRUE(ToolkitTesting::WriteGuestMoves(stand.stem + ".moves", {path, second}));
    const std::string held = ToolkitTesting::GuestEnv("CORVALEN_SPIN_STEPS");
    if (held.empty()) {
        return;
    }
    const int steps = std::atoi(held.c_str());
    ASSERT_GE(steps, 1);
    screen.PointerTo(onto.first, onto.second);
    screen.SendPacket(Platform::kMouseLeft);
    // The first step after the scroll delay, each further one after the scroll speed.
    for (int i = 0; i < steps; ++i) {
        screen.clock.Advance(i == 0 ? screen.app.getScrollDelay() : screen.app.getScrollSpeed());
        screen.app.core()->handleTimeouts();
        screen.Settle();
    }
    screen.SendPacket(0);
    ASSERT_EQ(scene.spinner->getValue(), steps);
    stand.Write(".held");
    screen.PointerTo(radio.first, radio.second);
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
    ASSERT_EQ(scene.radios[1]->getCheck(), 1);
    stand.Write(".radio");
    delete scene.shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
