// The category look of the icon list on a real console, run by hand inside the Linux guest
// (scripts/guest-toolkit-check): three tasks with large icons in a list of 800 x 600 at
// (112, 84), painted by the event loop on the guest's framebuffer, with the red ready mark in
// the top right corner. The host moves the pointer onto the second task (one screendump, which
// must equal the same hover over the stand-in display) and clicks once: the list's target hears
// one double click, prints it and the count a moment later, and the program ends.
// DISABLED_CategoryOverTheStandIn writes the stand-in's pictures to CORVALEN_STAND_IN_PNG and
// to its ".hover" twin, and the pointer's path to the suffix ".moves". Disabled, so that they
// run only where the script starts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/widgets/testing/guest_scene.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

constexpr int32_t kX = 112;
constexpr int32_t kY = 84;
constexpr int32_t kW = 800;
constexpr int32_t kH = 600;
constexpr uint32_t kLimitTimer = 1;
constexpr uint32_t kCountTimer = 2;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The list's target: counts the double clicks and ends the program a moment after the first
// (so that a second one would be counted too), or at the time limit.
class Counter : public FXObject {
public:
    explicit Counter(FXApp* app) : app(app) {}
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_DOUBLE_CLICKED) {
            if (++doubles == 1) {
                std::printf("double click on %d\n",
                            ViewsTesting::IdOf(static_cast<const FXQBrowserItem*>(argument)));
                std::fflush(stdout);
                (void)app->addTimeout(1500, this, kCountTimer);
            }
            return 1;
        }
        if (type == SEL_CLICKED) {
            ++clicks;
            return 0;
        }
        if (type == SEL_TIMEOUT) {
            std::printf("double clicks %d clicks %d%s\n", doubles, clicks,
                        FXSELID(selector) == kLimitTimer ? " (time limit)" : "");
            std::fflush(stdout);
            app->stop(FXSELID(selector) == kLimitTimer ? 1 : 0);
            return 1;
        }
        return 0;
    }
    FXApp* app;
    int doubles = 0;
    int clicks = 0;
};

struct Scene {
    FXShell* shell = nullptr;
    Processor::ObjectRef<IconListTesting::TitledBrowser> browser;
    IconListTesting::TestList* list = nullptr;
    std::vector<int> ids;
};

// The list of three tasks in the category look, created and shown.
void Build(FXQuelmarApp* app, FXObject* target, Scene& scene) {
    scene.shell = new FXShell(app, 0, kX, kY, kW, kH);
    scene.browser = Processor::MakeObject<IconListTesting::TitledBrowser>(app);
    scene.browser->withIcons = true;
    const int folder = scene.browser->add(0, true);
    for (const char16_t* title : {u"Copy a disk", u"Resize a volume", u"Format a volume"}) {
        const int id = scene.browser->add(folder, false);
        scene.browser->titles[id] = FXString(title);
        scene.ids.push_back(id);
    }
    scene.list = new IconListTesting::TestList(scene.shell, scene.browser, 0);
    scene.list->setTarget(target);
    const std::unique_ptr<ViewsTesting::ScriptItem> item(scene.browser->make(folder));
    scene.browser->setCurrentFolder(item.get(), false);
    scene.list->addViewStyle(FXQIconList::VIEW_CATEGORY);
    scene.shell->create();
    scene.shell->show();
    scene.shell->position(kX, kY, kW, kH);
    scene.list->position(0, 0, kW, kH);
}

// Runs the update pass and the exposes until nothing is left, then shows the ready mark.
void SettleAndMark(FXApp& app) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    while (app.peekEvent()) {
        app.runOneEvent();
    }
    ToolkitTesting::ShowReadyMark();
}

// The middle of the second task on the screen.
FXQPoint Target(const Scene& scene) {
    const std::unique_ptr<ViewsTesting::ScriptItem> task(scene.browser->make(scene.ids[1]));
    FXQTerminal* item = scene.list->findObject(task.get());
    FXQRect r{0, 0, item != nullptr ? item->getWidth() : 0,
              item != nullptr ? item->getHeight() : 0};
    if (item != nullptr) {
        item->rectToView(r);
    }
    return FXQPoint{kX + r.x + r.w / 2, kY + r.y + r.h / 2};
}

TEST(FXQIconListGuest, DISABLED_CategoryOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    WidgetlibTesting::TestApp app;
    auto* screen =
        new FXWindow(&app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    ToolkitTesting::StartOnRoot(app, screen);
    Counter counter(&app);
    Scene scene;
    Build(&app, &counter, scene);
    (void)app.addTimeout(240000, &counter, kLimitTimer);
    SettleAndMark(app);
    GrSetCursor(nullptr);
    std::printf("category ready %dx%d\n", screen->getWidth(), screen->getHeight());
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(counter.doubles, 1);
    delete scene.shell;
    delete screen;
}

// The same list over the stand-in display at 16 bits; the pointer moved onto the second task
// through the scripted mouse in the steps the script sends.
TEST(FXQIconListGuest, DISABLED_CategoryOverTheStandIn) {
    const std::string png = Env("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    const std::string stem = png.substr(0, png.size() - 4);
    WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    screen.app.create();
    Counter counter(&screen.app);
    Scene scene;
    Build(&screen.app, &counter, scene);
    SettleAndMark(screen.app);
    GrSetCursor(nullptr);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(png));
    // From the screen's centre, where the pointer starts.
    const FXQPoint to = Target(scene);
    int32_t x = 512;
    int32_t y = 384;
    std::FILE* moves = std::fopen((stem + ".moves").c_str(), "w");
    ASSERT_NE(moves, nullptr);
    for (const auto& [dx, dy] : ToolkitTesting::GuestStepsTo(x, y, {to.x, to.y})) {
        std::fprintf(moves, "mouse_move %d %d;", dx, dy);
    }
    std::fprintf(moves, "\n");
    std::fclose(moves);
    ToolkitTesting::StepPointerTo(
        *screen.display.mouse,
        [&] { ToolkitTesting::RunQueuedInput([&] { SettleAndMark(screen.app); }); }, to.x, to.y, 0);
    SettleAndMark(screen.app);
    EXPECT_NE(scene.list->getHotItem(), nullptr);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(stem + ".hover.png"));
    delete scene.shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
