// The shell window on a real console, run by hand inside the Linux guest
// (scripts/guest-toolkit-check): the test window of 800 x 600 with every part, its menu bar and
// category view, its tool bars and task bar loaded from the program's own resource document
// (resources/dravo.xml) as the application loads them, framed on the root MDI client at the
// screen's centre and painted by the event loop on the guest's framebuffer, with the red ready mark
// in the top right corner. The host takes a screendump, which must equal the same window over the
// stand-in display; the program ends by itself a while later. DISABLED_ShellWindowOverTheStandIn
// writes the stand-in's picture to CORVALEN_STAND_IN_PNG. Disabled, so that they run only where the
// script starts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/widgets/testing/guest_scene.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/shell/fxq_shell_layout.h"
#include "widgetlib/shell/testing/test_shell_window.h"

namespace {
namespace CORVALEN_UNIT {

using ShellTesting::TestShellWindow;

constexpr int32_t kScreenW = 1024;
constexpr int32_t kScreenH = 768;
constexpr int32_t kW = 800;
constexpr int32_t kH = 600;
// How long the window stays after the ready mark: the host's screendump comes well before.
constexpr uint32_t kShowMilliseconds = 20000;
constexpr uint32_t kParts = FXQShellWindow::SHELL_TOP_PACKER | FXQShellWindow::SHELL_LEFT_FRAME |
                            FXQShellWindow::SHELL_MAIN_FRAME | FXQShellWindow::SHELL_BOTTOM_FRAME;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Ends the program when the window has been shown long enough.
class Ender : public FXObject {
public:
    explicit Ender(FXApp* app) : app(app) {}
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) != SEL_TIMEOUT) {
            return 0;
        }
        std::printf("shell window shown\n");
        std::fflush(stdout);
        app->stop(0);
        return 1;
    }
    FXApp* app;
};

// The window with every part, a layout named "main", the menu bar (with its link button), the
// category view (with its background picture) and the bars of the program's document, created
// and shown at the screen's centre.
TestShellWindow* Build(FXApp* app) {
    auto* window = new TestShellWindow(app, DECOR_MASK | kParts, kW, kH);
    (void)window->addLayout("main", new FXQShellLayoutBase(window, 0xFE0000));
    window->onCreateMenus = [](TestShellWindow& shell) {
        (void)shell.makeMenubar();
        (void)shell.makeCategoryView();
        std::unique_ptr<XmlNode> document = FXQXMLShellWindow::loadResourceDocument(nullptr);
        if (document == nullptr) {
            return;
        }
        (void)shell.loadToolbars(document.get(), "main_toolbar");
        (void)shell.loadTaskbar(document.get(), shell.currentLayoutName() + "_taskbar");
        FXQXMLShellWindow::freeResourceDocument(std::move(document));
    };
    window->create();
    window->showPlacement(PLACEMENT_SCREEN);
    return window;
}

// Runs the update passes and the exposes until nothing is left, then shows the ready mark.
void SettleAndMark(FXApp& app) {
    for (int round = 0; round < 4; ++round) {
        app.core()->refresh();
        while (app.core()->updatePass()) {
        }
        while (app.peekEvent()) {
            app.runOneEvent();
        }
    }
    ToolkitTesting::ShowReadyMark();
}

TEST(FXQShellWindowGuest, DISABLED_ShellWindowOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    WidgetlibTesting::TestApp app;
    auto* screen =
        new FXWindow(&app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    ToolkitTesting::StartOnRoot(app, screen);
    {
        MdiTesting::ScopedRootMdiClient desktop(screen, kScreenW, kScreenH);
        TestShellWindow* window = Build(&app);
        Ender ender(&app);
        SettleAndMark(app);
        GrSetCursor(nullptr);
        std::printf("shell window ready %dx%d at %d,%d\n", window->getWidth(), window->getHeight(),
                    window->getX(), window->getY());
        std::fflush(stdout);
        (void)app.addTimeout(kShowMilliseconds, &ender, 1);
        EXPECT_EQ(app.run(), 0);
        delete window;
    }
    delete screen;
}

// The same window over the stand-in display at 16 bits.
TEST(FXQShellWindowGuest, DISABLED_ShellWindowOverTheStandIn) {
    const std::string png = Env("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    WidgetlibTesting::QuelmarOnScreen screen(
        Platform::FramebufferMode::Standard(16, kScreenW, kScreenH));
    MdiTesting::ScopedRootMdiClient desktop(screen.root, kScreenW, kScreenH);
    TestShellWindow* window = Build(&screen.app);
    SettleAndMark(screen.app);
    GrSetCursor(nullptr);
    std::printf("shell window ready %dx%d at %d,%d\n", window->getWidth(), window->getHeight(),
                window->getX(), window->getY());
    ASSERT_TRUE(screen.display.framebuffer.WritePng(png));
    delete window;
}

}  // namespace CORVALEN_UNIT
}  // namespace
