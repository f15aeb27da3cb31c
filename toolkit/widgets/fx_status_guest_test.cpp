// A tooltip and a drag corner on a real console, run by hand inside the Linux guest
// (scripts/guest-toolkit-check): a dialog of 240 x 140 in its frame at the screen's centre, on
// the root MDI client, with a button that offers a tip and a drag corner at its bottom right,
// the red ready mark in the top right corner and no pointer drawn. The host moves the pointer
// onto the button (steps of at most 3 pixels, the button entered only by the last one) and
// waits: the tip shows, and a screendump is taken. Then it moves onto the corner, drags it 60
// right and 40 down with mouse_button and mouse_move, releases and sends Escape: the program
// prints "execute 0 size W H" and ends. DISABLED_TipAndCornerOverTheStandIn runs the same scene
// and input on the host (scripted mouse, manual clock), writes the tip's picture to
// CORVALEN_STAND_IN_PNG, the paths as monitor commands to the suffix ".moves" and the size
// after the drag to ".size". The guest tests are disabled, so that they run only where the
// script starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_drag_corner.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/window/fx_dialog_box.h"
#include "toolkit/window/fx_tooltip.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

using Step = std::pair<int32_t, int32_t>;
constexpr int32_t kDragX = 60;
constexpr int32_t kDragY = 40;

struct Scene {
    FXDialogBox* dialog = nullptr;
    FXButton* button = nullptr;
    FXDragCorner* corner = nullptr;
    FXTooltip* tip = nullptr;
};

Scene Build(FXApp* app) {
    Scene scene;
    scene.dialog =
        new FXDialogBox(app, u"Tips", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE, 0, 0, 240, 140);
    scene.button = new FXButton(
        scene.dialog, u"Button\tA tip on the console", nullptr, nullptr, 0,
        FRAME_RAISED | LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 30, 30,
        100, 30);
    scene.corner = new FXDragCorner(scene.dialog);
    scene.corner->setLayoutHints(LAYOUT_SIDE_BOTTOM | LAYOUT_RIGHT);
    scene.tip = new FXTooltip(app);
    scene.tip->create();
    scene.dialog->create();
    scene.dialog->showPlacement(PLACEMENT_SCREEN);
    return scene;
}

void Delete(Scene& scene) {
    delete scene.tip;
    delete scene.dialog;
}

Step OnScreen(FXWindow* window, int32_t x, int32_t y) {
    int16_t sx = static_cast<int16_t>(x);
    int16_t sy = static_cast<int16_t>(y);
    window->mapToRoot(sx, sy);
    return {sx, sy};
}

// From the screen's centre, where the pointer starts, to a point 10 left of the button and
// across into it; then onto the corner; then the drag.
std::vector<std::vector<Step>> Paths(const Scene& scene) {
    int32_t x = 512;
    int32_t y = 384;
    const Step inside = OnScreen(scene.button, 1, 15);
    std::vector<Step> onto = ToolkitTesting::GuestStepsTo(x, y, {inside.first - 11, inside.second});
    for (const Step& s : ToolkitTesting::GuestStepsTo(x, y, inside)) {
        onto.push_back(s);
    }
    const Step corner = OnScreen(scene.corner, 8, 8);
    std::vector<Step> toCorner = ToolkitTesting::GuestStepsTo(x, y, corner);
    std::vector<Step> drag =
        ToolkitTesting::GuestStepsTo(x, y, {corner.first + kDragX, corner.second + kDragY});
    return {onto, toCorner, drag};
}

TEST(FXStatusGuest, DISABLED_TipAndCornerOverTheStandIn) {
    const std::string png = ToolkitTesting::GuestEnv("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    auto* client = new FXRootMDIClient(screen.root, 0x78000, 0, 0, 1024, 768);
    client->setBackColor(0xffa56e3a);
    client->create();
    client->show();
    screen.app.core()->setRootMDIClient(client);
    Scene scene = Build(&screen.app);
    screen.Settle();
    GrSetCursor(nullptr);
    const std::vector<std::vector<Step>> paths = Paths(scene);
    const std::string stem = png.substr(0, png.size() - 4);
    ASSERT_TRUE(ToolkitTesting::WriteGuestMoves(stem + ".moves", paths));
    const auto move = [&](uint32_t buttons, int32_t dx, int32_t dy) {
        screen.SendPacket(buttons, dx, dy);
    };
    for (const auto& [dx, dy] : paths[0]) {
        move(0, dx, dy);
    }
    screen.clock.Advance(screen.app.getTipPause());
    screen.app.core()->handleTimeouts();
    screen.Settle();
    ASSERT_TRUE(scene.tip->shown());
    ToolkitTesting::ShowReadyMark();
    ASSERT_TRUE(screen.display.framebuffer.WritePng(png));
    for (const auto& [dx, dy] : paths[1]) {
        move(0, dx, dy);
    }
    move(Platform::kMouseLeft, 0, 0);
    for (const auto& [dx, dy] : paths[2]) {
        move(Platform::kMouseLeft, dx, dy);
    }
    move(0, 0, 0);
    screen.Settle();
    std::FILE* size = std::fopen((stem + ".size").c_str(), "w");
    ASSERT_NE(size, nullptr);
    std::fprintf(size, "size %d %d\n", scene.dialog->getWidth(), scene.dialog->getHeight());
    std::fclose(size);
    Delete(scene);
    delete screen.app.core()->getWindowMenu();
    screen.app.core()->setRootMDIClient(nullptr);
    delete client;
}

// Ends the modal loop when no Escape came.
class Timer : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) == SEL_TIMEOUT) {
            std::printf("no Escape came\n");
            std::fflush(stdout);
            dialog->getApp()->core()->stopModal(dialog, 7);
            return 1;
        }
        return 0;
    }
    FXDialogBox* dialog = nullptr;
};

TEST(FXStatusGuest, DISABLED_TipAndCornerOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    ToolkitTesting::InitWithDefaults(app);
    app.create();
    ASSERT_NE(app.core()->getRootMDIClient(), nullptr);
    Scene scene = Build(&app);
    Timer timer;
    timer.dialog = scene.dialog;
    (void)app.addTimeout(240000, &timer, 1);
    ToolkitTesting::SettleOnConsole(app);
    GrSetCursor(nullptr);
    ToolkitTesting::ShowReadyMark();
    std::printf("tips ready\n");
    std::fflush(stdout);
    const int32_t result = scene.dialog->execute(PLACEMENT_SCREEN);
    std::printf("execute %d size %d %d\n", result, scene.dialog->getWidth(),
                scene.dialog->getHeight());
    std::fflush(stdout);
    EXPECT_EQ(result, 0);
    Delete(scene);
}

}  // namespace CORVALEN_UNIT
}  // namespace
