// The start page in a text view on a real console, run by hand inside the Linux guest
// (scripts/guest-toolkit-check): the page of the fixture file named by CORVALEN_GUEST_PAGE in a
// view of 800 x 600 at (112, 84), painted by the event loop on the guest's framebuffer, with the
// red ready mark in the top right corner. The host takes a screendump, moves the pointer onto the
// first link (one screendump), types Tab (another) and compares them with the same view over the
// stand-in display, which DISABLED_StartPageOverTheStandIn writes to CORVALEN_STAND_IN_PNG with
// the suffixes "", ".hover" and ".tab" before the extension, and the pointer's path onto the link
// to the suffix ".moves". Escape ends the program. Disabled, so that they run only where the
// script starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/xml/xml_parse.h"
#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/region/gr_region.h"
#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"

namespace {
namespace CORVALEN_UNIT {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The view's target: Escape stops the application, the time limit too; every link is declined,
// so that it stays on the page.
class Stopper : public FXObject {
public:
    explicit Stopper(FXApp* app) : app(app) {}
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_KEY_PRESS && static_cast<const FXEvent*>(argument)->code == 0xFF1B) {
            app->stop(0);
            return 1;
        }
        if (type == SEL_TIMEOUT) {
            std::printf("no Escape came\n");
            std::fflush(stdout);
            app->stop(1);
            return 1;
        }
        return 0;
    }
    FXApp* app;
};

struct Scene {
    XmlRoot page;
    FXQTextView* view = nullptr;
};

// The view over the root with the fixture's start page, created, shown and focused.
bool Build(FXApp* app, FXWindow* root, FXObject* target, Scene& scene) {
    std::ifstream in(Env("CORVALEN_GUEST_PAGE"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    MemoryXmlInput input(xml);
    int line = 0, column = 0;
    if (!XmlParse(scene.page, input, line, column) || !scene.page) {
        return false;
    }
    const XmlNode* page = scene.page->findChildWith("vad:text", "id", u"local_tasks");
    if (page == nullptr) {
        return false;
    }
    scene.view = new FXQTextView(root, target, 0, 0, 112, 84, 800, 600);
    scene.view->setFlags(FLAG_SHELL);
    scene.view->create();
    scene.view->position(112, 84, 800, 600);
    if (!scene.view->setContent(page)) {
        return false;
    }
    scene.view->show();
    app->core()->setFocusWindow(scene.view);
    return true;
}

// Runs the update pass and the exposes until nothing is left, then draws the ready mark; the
// first time the cursor goes (afterwards it shows as the pointer's moves make it).
void SettleAndMark(FXApp& app, bool hideCursor) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    while (app.peekEvent()) {
        app.runOneEvent();
    }
    if (hideCursor) {
        GrSetCursor(nullptr);
    }
    GrContext* context = GrScreenContext();
    context->setForeground(0x0000FF);
    context->fillRegion(GrRegion(GrRect{1024 - 24, 0, 1024, 16}));
}

// Where the pointer goes: the middle of the first link's rectangle, on the screen.
std::pair<int32_t, int32_t> LinkTarget(const Scene& scene) {
    FXQTextLayout::PageRect rect;
    FXQTextLayoutView* layout = scene.view->getLayout();
    for (int32_t record = 1; record < static_cast<int32_t>(layout->links().size()); ++record) {
        if (layout->getLinkRect(record, rect)) {
            break;
        }
    }
    int32_t x = rect.x + rect.w / 2;
    int32_t y = rect.y + rect.h / 2;
    scene.view->contentToView(x, y);
    return {scene.view->getX() + x, scene.view->getY() + y};
}

TEST(FXQTextViewGuest, DISABLED_StartPageOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    auto* screen =
        new FXWindow(&app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    Stopper stopper(&app);
    app.core()->setRootWindow(screen);
    char name[] = "guest";
    char defaults[] = "-defaults";
    char* argv[] = {name, defaults, nullptr};
    int32_t argc = 2;
    app.init(argc, argv);
    screen->layout();
    app.create();
    Scene scene;
    ASSERT_TRUE(Build(&app, screen, &stopper, scene));
    (void)app.addTimeout(240000, &stopper, 1);
    SettleAndMark(app, true);
    std::printf("start page ready %dx%d\n", screen->getWidth(), screen->getHeight());
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete screen;
}

// The same view over the stand-in display at 16 bits; the pointer moved onto the first link
// through the scripted mouse in the steps the script sends, then Tab typed on the recorded
// console.
TEST(FXQTextViewGuest, DISABLED_StartPageOverTheStandIn) {
    const std::string png = Env("CORVALEN_STAND_IN_PNG");
    ASSERT_FALSE(png.empty());
    const std::string stem = png.substr(0, png.size() - 4);
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 1024, 768));
    screen.app.create();
    Stopper stopper(&screen.app);
    Scene scene;
    ASSERT_TRUE(Build(&screen.app, screen.root, &stopper, scene));
    SettleAndMark(screen.app, true);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(png));
    // Steps of at most 3 pixels from the screen's centre, where the pointer starts (the guest's
    // mouse accelerates only moves beyond 5).
    const auto [tx, ty] = LinkTarget(scene);
    int32_t x = 512;
    int32_t y = 384;
    std::FILE* moves = std::fopen((stem + ".moves").c_str(), "w");
    ASSERT_NE(moves, nullptr);
    while (x != tx || y != ty) {
        const int32_t dx = std::clamp(tx - x, -3, 3);
        const int32_t dy = std::clamp(ty - y, -3, 3);
        std::fprintf(moves, "mouse_move %d %d;", dx, dy);
        x += dx;
        y += dy;
    }
    std::fprintf(moves, "\n");
    std::fclose(moves);
    screen.PointerTo(tx, ty);
    SettleAndMark(screen.app, false);
    EXPECT_NE(scene.view->getLayout()->getActive(), nullptr);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(stem + ".hover.png"));
    ASSERT_TRUE(screen.display.console.Type({0x0F, 0x8F}));
    screen.RunQueued();
    SettleAndMark(screen.app, false);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(stem + ".tab.png"));
    delete scene.view;
}

}  // namespace CORVALEN_UNIT
}  // namespace
