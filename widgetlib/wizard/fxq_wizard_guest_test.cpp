// A wizard on a real console, run by hand inside the Linux guest (scripts/guest-app-check): three
// pages with Back, Next and Cancel, framed on the root MDI client at the screen's centre, with no
// pointer drawn. A second after its modal run begins the red ready mark shows in the top right
// corner (and again every half second); the host then types "n" (Next), "b" (Back) and Escape,
// taking a screendump before the first key and after each of the two others, and the program prints
// the wizard's result and the steps its history holds. DISABLED_WizardOverTheStandIn runs the same
// wizard over the stand-in display, types the same keys on its recorded console and writes the
// three states to CORVALEN_STAND_IN_PNG with the suffixes ".start", ".next" and ".back". Disabled,
// so that they run only where the script starts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/widgets/testing/guest_scene.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"
#include "widgetlib/wizard/fxq_wizard_page.h"

namespace {
namespace CORVALEN_UNIT {

constexpr int32_t kScreenW = 1024;
constexpr int32_t kScreenH = 768;
// The host's keys come well within this; the wizard then ends by itself.
constexpr uint32_t kGiveUpMilliseconds = 60000;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class GuestPage : public FXQWizardPage {
    FXDECLARE(GuestPage)
};
FXIMPLEMENT(GuestPage, FXQWizardPage, nullptr, 0)

// Three pages titled by their number.
class GuestWizard : public FXQWizardDialog {
public:
    explicit GuestWizard(FXApp* app)
        : FXQWizardDialog(
              app, u"Wizard", nullptr, nullptr, nullptr, FXString(), FXString(), 0,
              WIZARD_BACK | WIZARD_NEXT | WIZARD_CANCEL | DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE,
              0, 0, 600, 450) {
        const char16_t* titles[] = {u"First page", u"Second page", u"Third page"};
        for (int32_t id = 0; id < 3; ++id) {
            FXQWizardPageInfo page;
            page.id = id;
            page.kind = FXQWizardPageInfo::PAGE_OBJECT;
            page.metaClass = &GuestPage::metaClass;
            page.title = FXString(titles[id]);
            (void)addPage(page);
        }
    }
    int32_t onCmdPageControl(FXObject*, int32_t, void*) override { return 1; }
};

// Calls its steps one after the other from the wizard's modal loop: a set time apart on the
// console, and on the stand-in (whose clock stands still) after a number of idle rounds, by
// which the loop has painted what the step before brought.
class Steps : public FXObject {
public:
    Steps(FXApp* app, bool realClock, std::vector<std::function<void()>> steps)
        : app(app), realClock(realClock), steps(std::move(steps)) {}
    void start() {
        rounds = kIdleRounds;
        if (realClock) {
            (void)app->addTimeout(1000, this, 1);
        } else {
            (void)app->addChore(this, 1);
        }
    }
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        const uint32_t type = FXSELTYPE(selector);
        if ((type != SEL_TIMEOUT && type != SEL_CHORE) || next >= steps.size()) {
            return 0;
        }
        if (type == SEL_CHORE && --rounds > 0) {
            (void)app->addChore(this, 1);
            return 1;
        }
        steps[next++]();
        if (next < steps.size()) {
            start();
        }
        return 1;
    }

private:
    static constexpr int kIdleRounds = 20;
    FXApp* app;
    bool realClock;
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    int rounds = 0;
};

// Shows the ready mark again every half second: the wizard's own painting may cover it before
// the host has looked.
class ReadyMark : public FXObject {
public:
    explicit ReadyMark(FXApp* app) : app(app) {}
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) != SEL_TIMEOUT) {
            return 0;
        }
        ToolkitTesting::ShowReadyMark();
        (void)app->addTimeout(500, this, 1);
        return 1;
    }

private:
    FXApp* app;
};

void PrintEnd(int32_t result, const GuestWizard& wizard) {
    std::string history;
    for (const int32_t id : wizard.historyIds()) {
        history += " " + std::to_string(id);
    }
    std::printf("wizard result %d history%s\n", result, history.c_str());
    std::fflush(stdout);
}

TEST(FXQWizardGuest, DISABLED_WizardOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    WidgetlibTesting::TestApp app;
    auto* screen =
        new FXWindow(&app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    ToolkitTesting::StartOnRoot(app, screen);
    {
        MdiTesting::ScopedRootMdiClient desktop(screen, kScreenW, kScreenH);
        GuestWizard wizard(&app);
        GrSetCursor(nullptr);
        ReadyMark mark(&app);
        Steps steps(&app, true,
                    {[&mark] {
                         GrSetCursor(nullptr);
                         (void)mark.handle(nullptr, FXSEL(SEL_TIMEOUT, 1), nullptr);
                         std::printf("wizard ready\n");
                         std::fflush(stdout);
                     },
                     [&app] {
                         // Nothing came from the host: the wizard ends by itself.
                         (void)app.addTimeout(kGiveUpMilliseconds, &app, FXApp::ID_QUIT);
                     }});
        steps.start();
        PrintEnd(wizard.execute(PLACEMENT_SCREEN), wizard);
    }
    delete screen;
}

// The same wizard over the stand-in display at 16 bits, with the host's keys typed on the
// recorded console: the three states as pictures.
TEST(FXQWizardGuest, DISABLED_WizardOverTheStandIn) {
    const std::string png = Env("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    WidgetlibTesting::QuelmarOnScreen screen(
        Platform::FramebufferMode::Standard(16, kScreenW, kScreenH));
    MdiTesting::ScopedRootMdiClient desktop(screen.root, kScreenW, kScreenH);
    GuestWizard wizard(&screen.app);
    constexpr uint8_t kN = 49;
    constexpr uint8_t kB = 48;
    constexpr uint8_t kEscape = 1;
    constexpr uint8_t kRelease = 0x80;
    const auto shot = [&](const char* suffix) {
        EXPECT_TRUE(screen.display.framebuffer.WritePng(png + suffix)) << suffix;
    };
    Steps steps(&screen.app, false,
                {[&] {
                     GrSetCursor(nullptr);
                     ToolkitTesting::ShowReadyMark();
                     shot(".start");
                     ASSERT_TRUE(screen.display.console.Type({kN, kN | kRelease}));
                 },
                 [&] {
                     shot(".next");
                     ASSERT_TRUE(screen.display.console.Type({kB, kB | kRelease}));
                 },
                 [&] {
                     shot(".back");
                     ASSERT_TRUE(screen.display.console.Type({kEscape, kEscape | kRelease}));
                 }});
    GrSetCursor(nullptr);
    steps.start();
    const int32_t result = wizard.execute(PLACEMENT_SCREEN);
    PrintEnd(result, wizard);
    EXPECT_EQ(result, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
