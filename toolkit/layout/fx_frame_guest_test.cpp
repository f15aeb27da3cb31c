// A framed dialog on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-
// check): a dialog of 200 x 120 in its frame at the screen's centre, on the root MDI client,
// with the red ready mark in the top right corner and no pointer drawn. The host moves the
// pointer onto the title bar, drags it 150 left and 100 up with mouse_button and mouse_move
// (steps of at most 3 pixels, which the mouse does not accelerate), releases, takes a
// screendump and sends Escape: the program prints "execute 0" and ends.
// DISABLED_FramedDialogOverTheStandIn paints the same dialog after the same drag over the
// stand-in display to CORVALEN_STAND_IN_PNG and writes the two paths as monitor commands to
// the suffix ".moves"; FramedDialogDraggedByItsTitle runs the drag on the host and checks where
// the dialog and its frame end. The guest tests are disabled, so that they run only where the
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
#include "graphics/event/gr_mouse.h"
#include "graphics/screen/gr_display_facts.h"
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/layout/fx_top_mdi_child.h"
#include "toolkit/window/fx_dialog_box.h"

namespace {
namespace CORVALEN_UNIT {

using Step = std::pair<int32_t, int32_t>;

constexpr int32_t kDragX = -150;
constexpr int32_t kDragY = -100;

FXDialogBox* Build(FXApp* app) {
    auto* dialog =
        new FXDialogBox(app, u"Frame", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE, 0, 0, 200, 120);
    dialog->setBackColor(0xFF00FF00);
    dialog->create();
    dialog->showPlacement(PLACEMENT_SCREEN);
    return dialog;
}

FXTopMDIChild* FrameOf(FXDialogBox* dialog) {
    return static_cast<FXTopMDIChild*>(dialog->frame());
}

// A point in the middle of the title bar, on the screen.
Step TitlePoint(FXDialogBox* dialog) {
    FXTopMDIChild* frame = FrameOf(dialog);
    int16_t x = 0;
    int16_t y = 0;
    frame->mapToRoot(x, y);
    return {x + frame->getWidth() / 2, y + frame->getBorder() + 4};
}

// From the screen's centre, where the pointer starts, onto the title bar; then the drag.
std::pair<std::vector<Step>, std::vector<Step>> Paths(FXDialogBox* dialog) {
    int32_t x = 512;
    int32_t y = 384;
    const Step title = TitlePoint(dialog);
    std::vector<Step> onto = ToolkitTesting::GuestStepsTo(x, y, title);
    std::vector<Step> drag =
        ToolkitTesting::GuestStepsTo(x, y, {title.first + kDragX, title.second + kDragY});
    return {onto, drag};
}

// The desktop of the stand-in screen: the root MDI client the application's root window holds
// (the theme paints its logo on it), over the test's root, in the root client's colour.
FXMDIClient* Desktop(ToolkitTesting::AppOnScreen& screen) {
    auto* client = new FXRootMDIClient(screen.root, 0x78000, 0, 0, 1024, 768);
    client->setBackColor(0xffa56e3a);
    client->create();
    client->show();
    screen.app.core()->setRootMDIClient(client);
    return client;
}

void Dismantle(ToolkitTesting::AppOnScreen& screen, FXDialogBox* dialog, FXMDIClient* client) {
    delete dialog;
    // As the root window does: the shared window menu, which sends to the client, goes before
    // the client.
    delete screen.app.core()->getWindowMenu();
    screen.app.core()->setRootMDIClient(nullptr);
    delete client;
}

void Drag(ToolkitTesting::AppOnScreen& screen, FXDialogBox* dialog) {
    const auto [onto, drag] = Paths(dialog);
    for (const auto& [dx, dy] : onto) {
        screen.SendPacket(0, dx, dy);
    }
    screen.SendPacket(Platform::kMouseLeft);
    for (const auto& [dx, dy] : drag) {
        screen.SendPacket(Platform::kMouseLeft, dx, dy);
    }
    screen.SendPacket(0);
    screen.Settle();
}

TEST(FXFrameGuest, FramedDialogDraggedByItsTitle) {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    FXMDIClient* client = Desktop(screen);
    FXDialogBox* dialog = Build(&screen.app);
    screen.Settle();
    const int32_t x = dialog->getX();
    const int32_t y = dialog->getY();
    const int32_t frameX = FrameOf(dialog)->getX();
    const int32_t frameY = FrameOf(dialog)->getY();
    Drag(screen, dialog);
    EXPECT_EQ(FrameOf(dialog)->getX(), frameX + kDragX);
    EXPECT_EQ(FrameOf(dialog)->getY(), frameY + kDragY);
    EXPECT_EQ(dialog->getX(), x + kDragX);
    EXPECT_EQ(dialog->getY(), y + kDragY);
    EXPECT_EQ(dialog->getWidth(), 200);
    EXPECT_EQ(dialog->getHeight(), 120);
    // The content's surface went along with the frame.
    EXPECT_EQ(dialog->surface()->rect.x1, x + kDragX);
    EXPECT_EQ(dialog->surface()->rect.y1, y + kDragY);
    // Closed and destroyed, the dialog keeps the place it was dragged to.
    (void)dialog->handle(nullptr, FXSEL(SEL_CLOSE, 0), nullptr);
    dialog->destroy();
    EXPECT_EQ(dialog->getX(), x + kDragX);
    EXPECT_EQ(dialog->getY(), y + kDragY);
    Dismantle(screen, dialog, client);
}

// The same drag while execute runs the dialog's modal loop, then Escape: execute answers 0 and
// the dialog knows where it was dragged.
TEST(FXFrameGuest, FramedDialogDraggedWhileExecuteRuns) {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    FXMDIClient* client = Desktop(screen);
    FXDialogBox* dialog = Build(&screen.app);
    screen.Settle();
    const int32_t x = dialog->getX();
    const int32_t y = dialog->getY();
    const auto [onto, drag] = Paths(dialog);
    for (const auto& [dx, dy] : onto) {
        ASSERT_TRUE(screen.mouse().SendPs2(0, dx, dy));
    }
    ASSERT_TRUE(screen.mouse().SendPs2(Platform::kMouseLeft, 0, 0));
    for (const auto& [dx, dy] : drag) {
        ASSERT_TRUE(screen.mouse().SendPs2(Platform::kMouseLeft, dx, dy));
    }
    ASSERT_TRUE(screen.mouse().SendPs2(0, 0, 0));
    // The packets are in the event ring before the key.
    for (int i = 0; i < 200 && !screen.app.peekEvent(); ++i) {
        gr_testing::WaitAMoment();
    }
    for (int i = 0; i < 100; ++i) {
        gr_testing::WaitAMoment();
    }
    ASSERT_TRUE(screen.display.console.Type({1, 1 | 0x80}));
    EXPECT_EQ(dialog->execute(PLACEMENT_SCREEN), 0);
    EXPECT_EQ(dialog->getX(), x + kDragX);
    EXPECT_EQ(dialog->getY(), y + kDragY);
    Dismantle(screen, dialog, client);
}

TEST(FXFrameGuest, DISABLED_FramedDialogOverTheStandIn) {
    const std::string png = ToolkitTesting::GuestEnv("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    FXMDIClient* client = Desktop(screen);
    FXDialogBox* dialog = Build(&screen.app);
    screen.Settle();
    GrSetCursor(nullptr);
    const auto [onto, drag] = Paths(dialog);
    ASSERT_TRUE(
        ToolkitTesting::WriteGuestMoves(png.substr(0, png.size() - 4) + ".moves", {onto, drag}));
    Drag(screen, dialog);
    ToolkitTesting::ShowReadyMark();
    ASSERT_TRUE(screen.display.framebuffer.WritePng(png));
    Dismantle(screen, dialog, client);
}

// Ends the modal loop when no Escape came; prints where the dialog and its frame are when it is
// closed (and lets the close cancel it).
class Timer : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) == SEL_CLOSE) {
            std::printf("close at %d,%d, frame at %d,%d\n", dialog->getX(), dialog->getY(),
                        FrameOf(dialog)->getX(), FrameOf(dialog)->getY());
            std::fflush(stdout);
            return 0;
        }
        if (FXSELTYPE(selector) == SEL_TIMEOUT) {
            std::printf("no Escape came\n");
            std::fflush(stdout);
            dialog->getApp()->core()->stopModal(dialog, 7);
            return 1;
        }
        // The places as they change, for the guest's log.
        if (dialog->frame() != nullptr) {
            char text[96];
            std::snprintf(text, sizeof text, "trace dialog %d,%d frame %d,%d", dialog->getX(),
                          dialog->getY(), FrameOf(dialog)->getX(), FrameOf(dialog)->getY());
            if (last != text) {
                last = text;
                std::printf("%s\n", text);
                std::fflush(stdout);
            }
        }
        // Keys and the rest are the dialog's own.
        return 0;
    }
    FXDialogBox* dialog = nullptr;
    std::string last;
};

TEST(FXFrameGuest, DISABLED_FramedDialogOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    ToolkitTesting::InitWithDefaults(app);
    app.create();
    FXWindow* client = app.core()->getRootMDIClient();
    ASSERT_NE(client, nullptr);
    FXDialogBox* dialog = Build(&app);
    Timer timer;
    timer.dialog = dialog;
    dialog->setTarget(&timer);
    (void)app.addTimeout(240000, &timer, 1);
    ToolkitTesting::SettleOnConsole(app);
    GrSetCursor(nullptr);
    ToolkitTesting::ShowReadyMark();
    std::printf("frame ready at %d,%d\n", dialog->getX(), dialog->getY());
    std::fflush(stdout);
    const int32_t result = dialog->execute(PLACEMENT_SCREEN);
    std::printf("execute %d at %d,%d\n", result, dialog->getX(), dialog->getY());
    std::fflush(stdout);
    EXPECT_EQ(result, 0);
    delete dialog;
}

}  // namespace CORVALEN_UNIT
}  // namespace
