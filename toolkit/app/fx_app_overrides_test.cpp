// The program's application class derives from FXApp: wherever the toolkit calls one of the
// application's virtual steps (the loop's cycle, the dispatcher's hook, the registry, the
// built-in resources, forgetting a window, suspension), the derived class's version runs.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "graphics/display/testing/open_display.h"
#include "platform/testing/manual_clock.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/testing/scoped_env.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;

// Counts every call of the steps it overrides and passes it on to the toolkit's own version.
class CountingApp : public FXApp {
public:
    void runOneEvent() override {
        ++calls["runOneEvent"];
        FXApp::runOneEvent();
    }
    bool peekEvent() override {
        ++calls["peekEvent"];
        return FXApp::peekEvent();
    }
    bool hasIdleWork() override {
        ++calls["hasIdleWork"];
        return idle || FXApp::hasIdleWork();
    }
    int32_t dispatchEvent(const GrEvent& event) override {
        ++calls["dispatchEvent"];
        return FXApp::dispatchEvent(event);
    }
    int32_t handleTimeouts() override {
        ++calls["handleTimeouts"];
        return FXApp::handleTimeouts();
    }
    int32_t handleChore() override {
        ++calls["handleChore"];
        return FXApp::handleChore();
    }
    int32_t handleSignals() override {
        ++calls["handleSignals"];
        return FXApp::handleSignals();
    }
    void forgetWindow(FXWindow* window) override {
        ++calls["forgetWindow"];
        FXApp::forgetWindow(window);
    }
    FXRegistry* createRegistry() override {
        ++calls["createRegistry"];
        return FXApp::createRegistry();
    }
    bool getSystemColor(uint32_t index, FXColor& color) override {
        ++calls["getSystemColor"];
        return FXApp::getSystemColor(index, color);
    }
    bool getSystemFont(uint32_t index, FXFontDesc& desc) override {
        ++calls["getSystemFont"];
        return FXApp::getSystemFont(index, desc);
    }
    void suspend() override {
        ++calls["suspend"];
        FXApp::suspend();
    }
    void resume() override {
        ++calls["resume"];
        FXApp::resume();
    }

    std::map<std::string, int> calls;
    bool idle = false;
};

// Stops the loop at its chore.
class Stopper : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) == SEL_CHORE) {
            app->stop(7);
        }
        return 1;
    }
    FXApp* app = nullptr;
};

TEST(FXAppOverrides, TheToolkitCallsTheProgramsSteps) {
    Platform::ScopedManualClock clock{100000};
    gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                    gr_testing::MouseSource::kNone, false);
    ToolkitTesting::ScopedEnv noDir{"FXDIR", nullptr};
    CountingApp app;
    auto* root =
        new FXWindow(&app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    app.core()->setRootWindow(root);
    char name[] = "test";
    char defaults[] = "-defaults";
    char* argv[] = {name, defaults, nullptr};
    int32_t argc = 2;
    app.init(argc, argv);
    EXPECT_EQ(app.calls["createRegistry"], 1);
    EXPECT_GT(app.calls["getSystemColor"], 0);
    EXPECT_GT(app.calls["getSystemFont"], 0);

    // A window's creation reaches the dispatcher through the graphics layer's hook.
    root->layout();
    root->create();
    auto* child = new FXWindow(&app, root, nullptr, FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE);
    child->position(0, 0, 20, 20);
    child->create();
    EXPECT_GT(app.calls["dispatchEvent"], 0);

    // The loop's cycle: the steps of one cycle, then the wait is asked about.
    Stopper stopper;
    stopper.app = &app;
    app.addSignal(SIGUSR2, &stopper, 0);
    (void)app.addChore(&stopper, 1);
    EXPECT_EQ(app.run(), 7);
    EXPECT_GT(app.calls["runOneEvent"], 0);
    EXPECT_GT(app.calls["handleTimeouts"], 0);
    EXPECT_GT(app.calls["handleSignals"], 0);
    EXPECT_GT(app.calls["handleChore"], 0);
    app.removeSignal(SIGUSR2);
    (void)app.runWhileEvents(nullptr);
    EXPECT_GT(app.calls["peekEvent"], 0);
    // With nothing left to do the cycle asks before it waits, and a true answer skips the wait.
    app.idle = true;
    for (int i = 0; i < 20 && app.calls["hasIdleWork"] == 0; ++i) {
        app.runOneEvent();
    }
    EXPECT_GT(app.calls["hasIdleWork"], 0);
    app.idle = false;

    // The entry points call suspend and resume only when they change something.
    app.suspendApp();
    app.suspendApp();
    app.resumeApp();
    app.resumeApp();
    EXPECT_EQ(app.calls["suspend"], 1);
    EXPECT_EQ(app.calls["resume"], 1);

    // A window going away is forgotten through the application.
    const int forgottenBefore = app.calls["forgetWindow"];
    app.deleteRootWindow();
    EXPECT_EQ(app.core()->getRootWindow(), nullptr);
    EXPECT_GT(app.calls["forgetWindow"], forgottenBefore);

    EXPECT_FALSE(app.hasHelp());
    EXPECT_FALSE(app.showHelp(nullptr));
}

}  // namespace CORVALEN_UNIT
}  // namespace
